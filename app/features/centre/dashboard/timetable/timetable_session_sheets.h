#pragma once

#include "features/centre/dashboard/timetable/timetable_models.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "#673AB7" and "AARRGGBB" read as a colour, deep purple for blank or unreadable text.
QColor parseHexColor(const QString &text);

// The six colour swatches of the timetable sheets.
const QStringList &timetableColourSwatches();

// A class session's form, without widgets: the values as typed and chosen, and their checks.
struct ClassSessionForm
{
    static const QStringList &languageKeys();
    static const QStringList &levelCodes();

    bool editing = false;
    QString name;
    QString code;
    QString duration;
    QString colour;
    QString languageKey;
    QString levelCode;
    // Empty while no space is chosen.
    QString teachingSpaceSlug;
    // The spaces on offer, in order.
    QList<TeachingSpaceSummary> spaces;

    // Field name ("name", "code", "duration", "colour", "teachingSpace") to message; empty when
    // every field is valid.
    QMap<QString, QString> errors() const;
    // Only a space on offer can be chosen; an empty choice is ignored.
    void chooseTeachingSpace(const QString &slug);
    void chooseLanguageKey(const QString &key);
    void chooseLevelCode(const QString &code);
};

// A teaching space's form, without widgets.
struct TeachingSpaceForm
{
    bool editing = false;
    QString name;
    QString capacity;
    QString colour;

    QMap<QString, QString> errors() const;
};

// The round colour swatches under a colour field: a click writes its value into the field, and the
// one equal to the field's trimmed text has a strong ring.
class TimetableSwatchRow : public QWidget
{
    Q_OBJECT
public:
    TimetableSwatchRow(QLineEdit *field, QWidget *parent = nullptr);
    // The swatches of `values`, in that order.
    TimetableSwatchRow(QLineEdit *field, const QStringList &values, QWidget *parent = nullptr);

    QList<QPushButton *> swatches() const { return m_swatches; }
    // The swatch drawn with the strong ring, or null.
    QPushButton *ringed() const;

private:
    void redraw();

    QLineEdit *m_field;
    QList<QPushButton *> m_swatches;
};

// "Create Session" or "Edit Session": the form's fields, swatches and choices; the button checks
// the form and, when it passes, reports it through `submitted`.
class ClassSessionSheet : public QWidget
{
    Q_OBJECT
public:
    explicit ClassSessionSheet(ClassSessionForm form, QWidget *parent = nullptr);

    QString title() const;
    // The form as the sheet holds it now.
    ClassSessionForm form() const;
    QLineEdit *field(const QString &name) const;
    QComboBox *choice(const QString &name) const;
    QPushButton *submitButton() const { return m_submit; }
    TimetableSwatchRow *swatchRow() const { return m_swatchRow; }
    // The message shown under a field; empty when none.
    QString errorText(const QString &name) const;

Q_SIGNALS:
    void submitted(const ClassSessionForm &form);

private:
    void submit();

    ClassSessionForm m_form;
    QMap<QString, QLineEdit *> m_fields;
    QMap<QString, QComboBox *> m_choices;
    QMap<QString, QLabel *> m_errors;
    TimetableSwatchRow *m_swatchRow = nullptr;
    QPushButton *m_submit = nullptr;
};

// "Create Teaching Space" or "Edit Teaching Space": name, capacity and colour with the swatches.
class TeachingSpaceSheet : public QWidget
{
    Q_OBJECT
public:
    explicit TeachingSpaceSheet(TeachingSpaceForm form, QWidget *parent = nullptr);

    QString title() const;
    TeachingSpaceForm form() const;
    QLineEdit *field(const QString &name) const;
    QPushButton *submitButton() const { return m_submit; }
    QString errorText(const QString &name) const;

Q_SIGNALS:
    void submitted(const TeachingSpaceForm &form);

private:
    void submit();

    TeachingSpaceForm m_form;
    QMap<QString, QLineEdit *> m_fields;
    QMap<QString, QLabel *> m_errors;
    QPushButton *m_submit = nullptr;
};
