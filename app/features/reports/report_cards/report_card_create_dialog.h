#pragma once

#include "kit/ui/kestrova_copy.h"

#include <QDialog>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// What "Create Shared Report Card" answers: the card to make from a generated PDF.
struct ReportCardDraftInput
{
    QString title;
    std::optional<QString> term;
    std::optional<qint64> year;
    bool publish = false;
    QString reportType;
    QString source = QStringLiteral("kestrova_generate");

    // The dialog's answer from its field texts: none for a blank title; a blank term and a year
    // that is not a whole number are left out.
    static std::optional<ReportCardDraftInput> fromFields(const QString &title, const QString &term,
                                                          const QString &year, bool publish, const QString &reportType);
};

// "Create Shared Report Card": title, term, year and whether to approve and share at once, for a
// report of a fixed type.
class ReportCardCreateDialog : public QDialog
{
    Q_OBJECT
public:
    // Its texts in the language of `copy`.
    ReportCardCreateDialog(QString reportType, const QString &defaultTitle, QWidget *parent = nullptr,
                           const KestrovaCopy &copy = KestrovaCopy());

    // Opens the dialog over `parent`'s window, in `parent`'s language, and answers when it closes;
    // its fields go with it.
    static QCoro::Task<std::optional<ReportCardDraftInput>> ask(QWidget *parent, QString reportType,
                                                                QString defaultTitle);

    const std::optional<ReportCardDraftInput> &answer() const { return m_answer; }
    QComboBox *typeBox() const { return m_type; }
    QLineEdit *titleField() const { return m_title; }
    QLineEdit *termField() const { return m_term; }
    QLineEdit *yearField() const { return m_year; }
    QCheckBox *publishSwitch() const { return m_publish; }
    QPushButton *continueButton() const { return m_continue; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void continuePressed();

    QString m_reportType;
    QComboBox *m_type = nullptr;
    QLineEdit *m_title = nullptr;
    QLineEdit *m_term = nullptr;
    QLineEdit *m_year = nullptr;
    QCheckBox *m_publish = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_continue = nullptr;
    std::optional<ReportCardDraftInput> m_answer;
};
