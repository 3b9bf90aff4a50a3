#pragma once

#include "features/family/school_records/school_record_editor.h"

#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <utility>

class ZoriPanel;

// The form helpers and the entry fields the school record editor's files share.

inline void setLines(QPlainTextEdit *edit, int lines)
{
    edit->setFixedHeight(edit->fontMetrics().lineSpacing() * lines + 18);
}

// A multi-line field that stops taking text at `max` characters.
inline void limitPlainText(QPlainTextEdit *edit, int max)
{
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, max] {
        const QString text = edit->toPlainText();
        if (text.size() <= max)
            return;
        edit->setPlainText(text.left(max));
        QTextCursor cursor = edit->textCursor();
        cursor.movePosition(QTextCursor::End);
        edit->setTextCursor(cursor);
    });
}

inline QString inputText(const QWidget *input)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(input))
        return line->text();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(input))
        return plain->toPlainText();
    return QString();
}

// The fields of one entry: subject, kind, value (or observation), out-of, scale and notes.
class SchoolRecordEditor::EntryFields
{
public:
    EntryFields(SchoolRecordEditor *editor, const QJsonObject &entry);
    ~EntryFields();

    void setKind(const QString &next, const QString &valueText);
    // Shows the fields of the kind and the labels of the stage.
    void sync();

    bool blank() const { return subject->text().trimmed().isEmpty() && value->text().trimmed().isEmpty(); }
    bool filled() const { return !blank(); }

    static const QList<std::pair<QString, QString>> kKinds;
    static const QList<std::pair<QString, QString>> kObservations;

    QWidget *card;
    ZoriPanel *panel;
    QLabel *subjectLabel;
    QLineEdit *subject;
    QComboBox *kindChoice;
    QLabel *observationLabel;
    QComboBox *observation;
    QLabel *valueLabel;
    QLineEdit *value;
    QLabel *outOfLabel;
    QLineEdit *outOf;
    QLabel *scaleLabel;
    QLineEdit *scale;
    QLabel *scaleError;
    QPlainTextEdit *notes;
    QPushButton *remove;
    QString kind;

private:
    static QLineEdit *lineEdit(QWidget *parent, const QString &name, int max);

    SchoolRecordEditor *m_editor;
};
