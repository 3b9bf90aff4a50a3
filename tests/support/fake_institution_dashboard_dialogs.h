/*
 * Lets tests run the centre dashboard without real windows. A dialog call with arguments stores
 * them in a list, then takes the front entry of the answer queue for that dialog and finishes
 * without waiting for anything. Tests fill the queues before the action and read the lists after
 * it. The queues are independent, so the order of calls between different dialogs is not recorded.
 */
#pragma once

#include "features/centre/dashboard/views/institution_dashboard_dialogs.h"

#include <QList>
#include <QStringList>

#include <functional>

// Answers the centre dashboard's dialogs from a scripted queue (no once it runs dry) and records
// what each was shown.
class FakeInstitutionDashboardDialogs : public InstitutionDashboardDialogs
{
public:
    // The four texts of one question, as the caller passed them. confirm() fills the fields by
    // position and all are strings, so changing their order here would mix them up without a
    // compile error.
    struct Confirmation
    {
        QString title;
        QString text;
        QString cancelLabel;
        QString okLabel;
    };

    // Used from the front: with {true, false} the first question gets yes, the second no, and the
    // third and later ones no as well.
    QList<bool> confirmAnswers;

    // Answers of pickDate, in order; none once it runs dry.
    QList<std::optional<QDate>> dateAnswers;
    // The start date and the limits the picker was given. They are recorded for checking; a
    // scripted date outside first and last is still returned.
    struct DateRequest
    {
        QDate initial;
        QDate first;
        QDate last;
    };
    QList<DateRequest> dateRequests;

    // A plain count is enough, as this dialog takes no arguments and gives no answer.
    int centreBadgeShown = 0;
    QList<Confirmation> confirmationsShown;
    // The language of the page the dialogs stand for.
    QString pageLanguage = QStringLiteral("en");

    QString language() const override { return pageLanguage; }

    QCoro::Task<> showCentreBadge() override
    {
        ++centreBadgeShown;
        co_return;
    }

    QCoro::Task<bool> confirm(QString title, QString text, QString cancelLabel, QString okLabel) override
    {
        // Recorded before the answer is chosen, so a question asked after the queue ran dry still
        // shows up in the list.
        confirmationsShown.append({title, text, cancelLabel, okLabel});
        co_return confirmAnswers.isEmpty() ? false : confirmAnswers.takeFirst();
    }

    QCoro::Task<std::optional<QDate>> pickDate(QDate initial, QDate first, QDate last) override
    {
        dateRequests.append({initial, first, last});
        // An empty queue and a scripted nullopt look the same to the caller: no date was picked.
        co_return dateAnswers.isEmpty() ? std::nullopt : dateAnswers.takeFirst();
    }

    // The roster's slot sheets: what each was asked, and scripted answers (none once dry).
    struct AddToSlotRequest
    {
        QString title;
        int remaining = 0;
        QList<RosterSlotCandidate> candidates;
    };
    QList<AddToSlotRequest> addToSlotRequests;
    // An empty list and nullopt are different answers: the first returns a choice of no students,
    // the second no choice at all.
    QList<std::optional<QStringList>> addToSlotAnswers;
    QList<RosterSlotSessionRequest> slotSessionRequests;
    QList<std::optional<RosterSlotSessionChoice>> slotSessionAnswers;
    QList<RosterSpaceLinkRequest> spaceLinkRequests;
    QList<std::optional<RosterSpaceLinkChoice>> spaceLinkAnswers;
    QList<RosterTimeRequest> rosterTimeRequests;
    QList<std::optional<RosterTimeValues>> rosterTimeAnswers;

    // The function parameter has no name because it is neither called nor recorded. Scripted
    // answers are not checked against it, nor against remaining: with remaining at 1, a list of
    // two students is returned unchanged.
    QCoro::Task<std::optional<QStringList>> addStudentsToSlot(QString title, int remaining,
                                                              QList<RosterSlotCandidate> candidates,
                                                              std::function<bool(const QString &)>) override
    {
        addToSlotRequests.append({title, remaining, candidates});
        co_return addToSlotAnswers.isEmpty() ? std::nullopt : addToSlotAnswers.takeFirst();
    }

    QCoro::Task<std::optional<RosterSlotSessionChoice>> chooseSlotSession(RosterSlotSessionRequest request) override
    {
        // The whole request is stored, so a test can check whatever the dashboard put in it.
        slotSessionRequests.append(request);
        co_return slotSessionAnswers.isEmpty() ? std::nullopt : slotSessionAnswers.takeFirst();
    }

    QCoro::Task<std::optional<RosterSpaceLinkChoice>> chooseTeachingSpace(RosterSpaceLinkRequest request) override
    {
        // Space links have their own queue, so answers meant for chooseSlotSession are not used up
        // here.
        spaceLinkRequests.append(request);
        co_return spaceLinkAnswers.isEmpty() ? std::nullopt : spaceLinkAnswers.takeFirst();
    }

    // The timetable sheets: the forms they opened with; an answer is a function of the form
    // (none once dry).
    QList<ClassSessionForm> sessionForms;
    // Each answer receives the form as the dashboard opened it, so a script can change one field
    // and return the rest untouched, or return nullopt to give no result.
    QList<std::function<std::optional<ClassSessionForm>(ClassSessionForm)>> sessionAnswers;
    QList<TeachingSpaceForm> spaceForms;
    QList<std::function<std::optional<TeachingSpaceForm>(TeachingSpaceForm)>> spaceAnswers;

    QCoro::Task<std::optional<ClassSessionForm>> editClassSession(ClassSessionForm form) override
    {
        sessionForms.append(form);
        // The function is taken off the queue before it runs and gets its own copy of the form;
        // the copy in sessionForms keeps the opening values. A queued function must not be empty,
        // since calling an empty std::function throws.
        co_return sessionAnswers.isEmpty() ? std::nullopt : sessionAnswers.takeFirst()(form);
    }

    QCoro::Task<std::optional<TeachingSpaceForm>> editTeachingSpace(TeachingSpaceForm form) override
    {
        spaceForms.append(form);
        // Works like editClassSession, with the teaching space queue and form.
        co_return spaceAnswers.isEmpty() ? std::nullopt : spaceAnswers.takeFirst()(form);
    }

    QCoro::Task<std::optional<RosterTimeValues>> editRosterTime(RosterTimeRequest request) override
    {
        rosterTimeRequests.append(request);
        // Unlike the two form sheets above, this one returns fixed values, so a script has to give
        // the complete result and cannot build it from the request.
        co_return rosterTimeAnswers.isEmpty() ? std::nullopt : rosterTimeAnswers.takeFirst();
    }

    // The special session dialog: what it was opened with, and scripted answers (none once dry).
    struct SpecialSessionRequest
    {
        // The optional fields stay optional, so a test can tell a value that was not passed from
        // one that was passed empty.
        std::optional<TimetableSpecialSession> initial;
        std::optional<QString> suggestedStart;
        QString rosterStart;
    };
    QList<SpecialSessionRequest> specialSessionRequests;
    QList<std::optional<TimetableSpecialSession>> specialSessionAnswers;

    QCoro::Task<std::optional<TimetableSpecialSession>> editSpecialSession(std::optional<TimetableSpecialSession> initial,
                                                                           std::optional<QString> suggestedStart,
                                                                           QString rosterStart) override
    {
        // Filled by position, so the order has to match the fields of SpecialSessionRequest.
        specialSessionRequests.append({initial, suggestedStart, rosterStart});
        co_return specialSessionAnswers.isEmpty() ? std::nullopt : specialSessionAnswers.takeFirst();
    }
};
