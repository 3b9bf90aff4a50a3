/*
 * A form widget that displays booking state and forwards input, while its controller holds the
 * data and does the saving. The values that identify the parent and franchise are fixed at
 * construction and exposed as constant properties. The pickers are replaceable functions returning
 * tasks, so the code that waits for a choice is the same for real dialogs and substitutes. The
 * accessors hand out the live widgets, which remain owned by Qt's parent chain.
 */
#pragma once

#include <QDate>
#include <QTime>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class EvaluationBookingScreenController;
class KestrovaShell;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The parents' form for preparing an assessment request, kept on this device only.
class EvaluationBookingScreen : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QVariant parentId READ parentIdValue CONSTANT)
    Q_PROPERTY(QString franchiseId READ franchiseId CONSTANT)
    Q_PROPERTY(QString franchiseName READ franchiseName CONSTANT)
public:
    // The chosen day or time, or none when the picker was dismissed.
    using DatePicker = std::function<QCoro::Task<std::optional<QDate>>(QWidget *parent, QDate initial, QDate first,
                                                                      QDate last)>;
    using TimePicker = std::function<QCoro::Task<std::optional<QTime>>(QWidget *parent, QTime initial)>;

    // The player's slug and name go straight to the controller and are not kept here; the screen
    // only asks it for the resulting summary.
    EvaluationBookingScreen(std::optional<int> parentId, QString franchiseId, QString franchiseName,
                            std::optional<QString> playerSlug = std::nullopt,
                            std::optional<QString> playerName = std::nullopt, QWidget *parent = nullptr);

    const std::optional<int> &parentId() const { return m_parentId; }
    const QString &franchiseId() const { return m_franchiseId; }
    const QString &franchiseName() const { return m_franchiseName; }

    // Tests replace the dialogs.
    void setDatePicker(DatePicker picker) { m_datePicker = std::move(picker); }
    // Applies from the next click, as a pick already under way runs on its own copy. The function
    // must not be empty, or calling it throws std::bad_function_call.
    void setTimePicker(TimePicker picker) { m_timePicker = std::move(picker); }

    // Callers must not delete this or the widgets below, nor keep the pointers beyond the life of
    // the screen.
    EvaluationBookingScreenController *controller() const { return m_controller; }
    KestrovaShell *shell() const { return m_shell; }
    QLabel *localOnlyLabel() const { return m_localOnly; }
    // Null when there is no summary.
    QLabel *summaryLabel() const { return m_summary; }
    QLabel *dateHeading() const { return m_dateHeading; }
    QPushButton *dateButton() const { return m_dateButton; }
    QPushButton *timeButton() const { return m_timeButton; }
    QLabel *notesLabel() const { return m_notesLabel; }
    QPlainTextEdit *notesField() const { return m_notes; }
    QPushButton *saveButton() const { return m_saveButton; }
    QProgressBar *saveSpinner() const { return m_spinner; }

    // The real dialogs.
    static QCoro::Task<std::optional<QDate>> pickDateWithCalendar(QWidget *parent, QDate initial, QDate first, QDate last);
    // Gives the hour and minute on OK, and none on Cancel or when the dialog is destroyed first.
    static QCoro::Task<std::optional<QTime>> pickTimeWithEditor(QWidget *parent, QTime initial);

private:
    static QCoro::Task<> pickDate(QPointer<EvaluationBookingScreen> self);
    static QCoro::Task<> pickTime(QPointer<EvaluationBookingScreen> self);
    void retranslate();
    void showMoment();
    void showSaving(bool saving);
    void showMessage(const QString &text);
    void closeSaved();

    // An absent id reads as an invalid QVariant, so it cannot be mistaken for an id of 0.
    QVariant parentIdValue() const { return m_parentId ? QVariant::fromValue(*m_parentId) : QVariant(); }
    // This and m_franchiseId must stay declared above m_controller: members are initialised in
    // declaration order, and the controller's construction reads both.
    std::optional<int> m_parentId;
    QString m_franchiseId;
    QString m_franchiseName;
    // Created with the screen as its parent, so Qt deletes it along with the screen.
    EvaluationBookingScreenController *m_controller;
    DatePicker m_datePicker;
    TimePicker m_timePicker;
    // The pointers from here on are filled in the constructor body; all but m_summary are set once
    // it ends.
    KestrovaShell *m_shell = nullptr;
    QLabel *m_localOnly = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_dateHeading = nullptr;
    QPushButton *m_dateButton = nullptr;
    QPushButton *m_timeButton = nullptr;
    QLabel *m_notesLabel = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QPushButton *m_saveButton = nullptr;
    QProgressBar *m_spinner = nullptr;
};
