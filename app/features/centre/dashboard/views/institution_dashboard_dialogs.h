#pragma once

#include "features/centre/dashboard/roster/roster_slot_sheets.h"
#include "features/centre/dashboard/timetable/timetable_session_sheets.h"
#include "kit/shared/dashboard/dashboard_confirm.h"

#include <QDate>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

// The centre dashboard's dialogs, behind one seam so the dashboard can be driven without real
// windows; its yes-or-no question is the one every dashboard asks.
class InstitutionDashboardDialogs : public DashboardConfirm
{
public:
    // The question on a dark background with its yes button in a destructive dark red; answered
    // as confirm() unless a front draws it apart.
    virtual QCoro::Task<bool> confirmDestructive(QString title, QString text, QString cancelLabel, QString okLabel)
    {
        return confirm(std::move(title), std::move(text), std::move(cancelLabel), std::move(okLabel));
    }

    // The language ("en" or "af") of the page the dialogs open over: callers write the texts they
    // hand in, in it.
    virtual QString language() const { return QStringLiteral("en"); }

    // "Centre badge": the badge picture and "Close"; completes when it has closed.
    virtual QCoro::Task<> showCentreBadge() = 0;
    // A date between `first` and `last`, starting on `initial`; none when dismissed.
    virtual QCoro::Task<std::optional<QDate>> pickDate(QDate initial, QDate first, QDate last) = 0;

    // The roster's slot sheets. Each answers none when dismissed.
    // The chosen learners' ids, in tick order. `bookedElsewhere` tells, when the list is drawn,
    // whether a learner has been booked in another slot since the dialog opened.
    virtual QCoro::Task<std::optional<QStringList>> addStudentsToSlot(
        QString title, int remaining, QList<RosterSlotCandidate> candidates,
        std::function<bool(const QString &)> bookedElsewhere) = 0;
    // The chosen session's slug (empty to clear the slot's session), or a new session.
    virtual QCoro::Task<std::optional<RosterSlotSessionChoice>> chooseSlotSession(RosterSlotSessionRequest request) = 0;
    // The index of the chosen space, or a new space.
    virtual QCoro::Task<std::optional<RosterSpaceLinkChoice>> chooseTeachingSpace(RosterSpaceLinkRequest request) = 0;
    virtual QCoro::Task<std::optional<RosterTimeValues>> editRosterTime(RosterTimeRequest request) = 0;
    // The special session dialog: the session made, or none when cancelled.
    virtual QCoro::Task<std::optional<TimetableSpecialSession>> editSpecialSession(
        std::optional<TimetableSpecialSession> initial, std::optional<QString> suggestedStart, QString rosterStart) = 0;
    // The class session and teaching space sheets: the checked form once its button is pressed
    // (the sheet has closed by then).
    virtual QCoro::Task<std::optional<ClassSessionForm>> editClassSession(ClassSessionForm form) = 0;
    virtual QCoro::Task<std::optional<TeachingSpaceForm>> editTeachingSpace(TeachingSpaceForm form) = 0;
};

// The real dialogs over `parent`'s window, each opened with open() and awaited through its end,
// so the event loop keeps running.
class WidgetInstitutionDashboardDialogs : public InstitutionDashboardDialogs
{
public:
    explicit WidgetInstitutionDashboardDialogs(QWidget *parent);

    QString language() const override;
    QCoro::Task<> showCentreBadge() override;
    QCoro::Task<bool> confirm(QString title, QString text, QString cancelLabel, QString okLabel) override;
    QCoro::Task<bool> confirmDestructive(QString title, QString text, QString cancelLabel, QString okLabel) override;
    QCoro::Task<std::optional<QDate>> pickDate(QDate initial, QDate first, QDate last) override;
    QCoro::Task<std::optional<QStringList>> addStudentsToSlot(
        QString title, int remaining, QList<RosterSlotCandidate> candidates,
        std::function<bool(const QString &)> bookedElsewhere) override;
    QCoro::Task<std::optional<RosterSlotSessionChoice>> chooseSlotSession(RosterSlotSessionRequest request) override;
    QCoro::Task<std::optional<RosterSpaceLinkChoice>> chooseTeachingSpace(RosterSpaceLinkRequest request) override;
    QCoro::Task<std::optional<RosterTimeValues>> editRosterTime(RosterTimeRequest request) override;
    QCoro::Task<std::optional<TimetableSpecialSession>> editSpecialSession(std::optional<TimetableSpecialSession> initial,
                                                                           std::optional<QString> suggestedStart,
                                                                           QString rosterStart) override;
    QCoro::Task<std::optional<ClassSessionForm>> editClassSession(ClassSessionForm form) override;
    QCoro::Task<std::optional<TeachingSpaceForm>> editTeachingSpace(TeachingSpaceForm form) override;

private:
    QPointer<QWidget> m_parent;
};
