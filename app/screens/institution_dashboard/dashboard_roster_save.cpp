/*
 * Stores one roster slot at a time and gets the stored day to the cloud. A save copies all it
 * needs when it is asked for, waits in the queue, and writes the slot and its outbox row in one
 * transaction; only then is sending tried. While saves are pending, loads may not replace the
 * roster, and the end of the last one starts a background load. The refresh waits for queued
 * saves, empties the outbox and then loads with the cloud's rows.
 */
#include "screens/institution_dashboard/dashboard_roster.h"

#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "backend/app_contract/kestrova_api_client.h"
#include "backend/app_contract/kestrova_api_error.h"
#include "core/app_exception.h"
#include "core/error_zone.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"
#include "backend/tenant/active_tenant_store.h"
#include "data/database/db_values.h"
#include "features/centre/dashboard/roster/data/weekly_roster_cache.h"
#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "backend/sync/node_sync_service.h"
#include "core/utils/json_read.h"

// Saving roster slots: the save queue, writing one slot of a date and space, sending the stored
// day through the outbox, and "Refresh roster".

namespace {
// Makes the slot hold exactly the given learners for that day and space; an empty key list clears
// it. It runs inside the caller's transaction, so the cache steps, the deletes and the inserts are
// stored together or not at all.
QCoro::Task<> writeRosterSlot(SqliteTransaction transaction, QStringList ids, QString canonicalId, QString day,
                              QString weekDay, QString slot, QString space, QStringList keys, QString sessionSlug)
{
    co_await WeeklyRosterCache::materialize(transaction, ids, canonicalId, day, space);
    const QString in = sqlPlaceholders(ids.size());
    // The ids are bound before the other values because the IN list stands first in both deletes.
    QVariantList slotArgs;
    for (const QString &id : std::as_const(ids))
        slotArgs.append(id);
    // Deletes under each known id, so a row stored under an old one does not survive beside the
    // new row. COALESCE makes a missing space equal to an empty one, so a save without a space
    // finds both forms.
    co_await transaction.execute(QStringLiteral("DELETE FROM schedule WHERE franchise_id IN (%1) AND day = ? AND slot = ? "
                                                "AND COALESCE(teaching_space_slug, '') = ?")
                                     .arg(in),
                                 slotArgs + QVariantList{dbvalues::storedText(day), dbvalues::storedText(slot), dbvalues::storedText(space)});
    // Removing the learner's other rows first keeps one slot for each learner in a day and space.
    // Saving a learner at 11:00 who was stored at 10:00 deletes the 10:00 row. A key listed twice
    // also ends as one row.
    for (const QString &key : std::as_const(keys)) {
        co_await transaction.execute(QStringLiteral("DELETE FROM schedule WHERE franchise_id IN (%1) AND day = ? "
                                                    "AND student_slug = ? AND COALESCE(teaching_space_slug, '') = ?")
                                         .arg(in),
                                     slotArgs + QVariantList{dbvalues::storedText(day), dbvalues::storedText(key), dbvalues::storedText(space)});
        // New rows go under the canonical id alone, whichever id the deleted ones had.
        co_await transaction.execute(
            QStringLiteral("INSERT INTO schedule (franchise_id, week_day, day, slot, student_slug, teaching_space_slug, "
                           "class_session_slug) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {dbvalues::storedText(canonicalId), dbvalues::storedText(weekDay), dbvalues::storedText(day), dbvalues::storedText(slot), dbvalues::storedText(key),
             dbvalues::storedText(space), dbvalues::storedText(sessionSlug)});
    }
    co_await WeeklyRosterCache::mark(transaction, ids, canonicalId, day, space, true);
}

// The stored rows of a date and space, as the day operation sends them.
QCoro::Task<QList<QVariantMap>> storedScheduleDayRows(SqliteExecutor executor, QStringList ids, QString day, QString space)
{
    QVariantList args;
    for (const QString &id : std::as_const(ids))
        args.append(id);
    // Through a transaction this sees the slot just written, before the commit. Through the
    // database handle it reads what is stored at that time.
    const QList<QVariantMap> stored = co_await executor.rawQuery(
        QStringLiteral("SELECT slot, student_slug, class_session_slug FROM schedule WHERE franchise_id IN (%1) "
                       "AND day = ? AND COALESCE(teaching_space_slug, '') = ?")
            .arg(sqlPlaceholders(ids.size())),
        args + QVariantList{dbvalues::storedText(day), dbvalues::storedText(space)});
    QList<QVariantMap> rows;
    rows.reserve(stored.size());
    for (const QVariantMap &row : stored) {
        // The space comes from the argument, so rows stored with a missing space are sent with the
        // same text as the others.
        rows.append(QVariantMap{
            {QStringLiteral("slot"), textOf(row.value(QStringLiteral("slot")))},
            {QStringLiteral("studentSlug"), textOf(row.value(QStringLiteral("student_slug")))},
            {QStringLiteral("teachingSpaceSlug"), space},
            {QStringLiteral("classSessionSlug"), textOf(row.value(QStringLiteral("class_session_slug")))},
        });
    }
    co_return rows;
}

// What a slot save queued with its rows: the day's outbox row and the rows it carries.
struct QueuedScheduleDay
{
    // Stays empty, like the rows, when the save is not to be synced.
    QString rowId;
    QList<QVariantMap> rows;
};
} // namespace

void DashboardRoster::rosterSaveEnded()
{
    endRosterSave();
    // With three saves waiting, the first two to end stop here, and the third gives the signal and
    // starts the load.
    if (m_pendingRosterSaves != 0)
        return;
    Q_EMIT m_state.rosterSavesSettled();
    // Loads that finished while saves were pending were not shown, so the day is read again now.
    // It is a background load and shows no loading state.
    if (m_state.isMounted())
        ErrorZone::launch(loadRoster(false, false, true), this);
}

// Ends the save's bookkeeping whether the job succeeds or fails. If a failure skipped it, the
// pending count would stay above zero and loaded rows would no longer be shown.
QCoro::Task<> DashboardRoster::followRosterSave(QPointer<DashboardRoster> self, QCoro::Task<> job)
{
    std::exception_ptr failure;
    try {
        co_await std::move(job);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        self->rosterSaveEnded();
    // Passed on only after the bookkeeping, so the caller still gets the original failure.
    if (failure)
        std::rethrow_exception(failure);
}

// Captures the slot as it is at the call. The save may wait its turn in the queue, and by then
// another day, space or centre may be on screen.
QCoro::Task<bool> DashboardRoster::saveSlotAssignmentsToAws(int slotIndex, bool showFeedback, bool syncCloud)
{
    RosterSlotSave save;
    save.self = this;
    // A copy of its own lets the save finish storing even if the dashboard is gone by then.
    save.facade = std::make_shared<InstitutionDashboardFacade>(m_state.facade());
    save.index = slotIndex;
    save.day = m_state.selectedDay();
    save.space = activeScheduleTeachingSpaceSlug();
    save.slot = slotTimeString(slotIndex);
    // A deep copy: later edits of the slot stay out of this save.
    save.entries = m_state.slotAssignments().value(slotIndex);
    save.timetable = m_state.timetableState();
    save.session = rosterSessionForSlot(save.timetable, slotIndex);
    // The account at the time of asking. It is compared again before the write, so the slot is not
    // stored for someone who signed in later.
    save.scope = currentSyncScope();
    save.fallbacks = m_state.scheduleFranchiseIdFallbacks();
    save.centreId = m_state.franchiseId();
    save.canonicalId = m_state.scheduleStorageFranchiseId();
    save.showFeedback = showFeedback;
    save.syncCloud = syncCloud;
    return saveRoster([save = std::move(save)]() { return saveSlotAssignmentsCaptured(save); });
}

// Does the queued work from the captured values and touches the dashboard only through the guarded
// pointer. True means stored with the dashboard still there; it does not mean that the cloud has
// the day.
QCoro::Task<bool> DashboardRoster::saveSlotAssignmentsCaptured(RosterSlotSave save)
{
    const QString day = InstitutionDashboardState::isoDate(save.day);
    const QString weekDay = InstitutionDashboardState::actualWeekDayLabelForDay(save.day);
    QStringList keys;
    // The slug identifies the learner, with the student number as fallback. An entry with neither
    // cannot be stored and is not counted in the message.
    for (const QVariantMap &entry : std::as_const(save.entries)) {
        QString key = textOf(entry.value(QStringLiteral("slug")));
        if (key.isEmpty())
            key = textOf(entry.value(QStringLiteral("studentNumber")));
        if (!key.isEmpty())
            keys.append(key);
    }
    // The reference capture holds because the save is this coroutine's own parameter and lives as
    // long as its frame.
    auto stillOnDay = [&save] {
        return save.self && save.self->m_state.isMounted() && save.self->m_state.selectedDay() == save.day
            && save.self->activeScheduleTeachingSpaceSlug() == save.space;
    };

    QString sessionSlug = save.session ? save.session->slug.trimmed() : QString();
    // A session is asked for only when there are learners to attach and the dashboard still shows
    // the captured day and space. Otherwise, or if none is returned, the rows are stored without
    // one.
    if (!save.session && !keys.isEmpty() && stillOnDay()) {
        const std::optional<ClassSessionSummary> ensured =
            co_await save.self->ensureSessionForSlot(save.timetable, save.index);
        if (ensured)
            sessionSlug = ensured->slug.trimmed();
    }

    try {
        // The outbox row is stamped with the account that asked; once another is signed in the
        // save is dropped, as its row could never be sent.
        const std::optional<QString> stamp = save.syncCloud ? co_await resolveCurrentSyncScope() : std::nullopt;
        if (save.syncCloud && currentSyncScope() != save.scope)
            throw SessionChangedError();
        const SqliteDatabase database = co_await save.facade->database();
        co_await InstitutionDashboardState::ensureScheduleWriteSchema(database);
        const QStringList ids =
            co_await InstitutionDashboardState::resolveScheduleFranchiseIds(database, save.fallbacks);
        // Without ids the deletes would have nothing to match on, so the save stops before the
        // transaction and ends in the failure message.
        if (ids.isEmpty())
            throw StateError(QStringLiteral("The centre of the roster is not known."));
        // The save queue and the handle's one transaction at a time keep slot writes apart. The
        // day's outbox row commits with the slot, so a stored save is never without the operation
        // that carries it (an authored date without one would be replaced by the next cloud read).
        const auto queued = std::make_shared<QueuedScheduleDay>();
        // The shared record carries the row id and the rows out of the transaction, so the send
        // after the commit uses exactly what was queued.
        co_await database.transaction([ids, save, day, weekDay, keys, sessionSlug, queued, stamp](SqliteTransaction transaction)
                                          -> QCoro::Task<> {
            // Checked again where the write begins: a sign-out while the save waited for its turn
            // leaves nothing stored.
            if (save.syncCloud && currentSyncScope() != save.scope)
                throw SessionChangedError();
            co_await writeRosterSlot(transaction, ids, save.canonicalId, day, weekDay, save.slot, save.space, keys,
                                     sessionSlug);
            // The slot still commits here, without an outbox row.
            if (!save.syncCloud)
                co_return;
            // Read after the write in the same transaction. The operation carries the whole day of
            // the space, not just this slot, so the new slot has to be in it.
            queued->rows = co_await storedScheduleDayRows(transaction, ids, day, save.space);
            queued->rowId = co_await NodeSyncService::instance().queueInTransaction(
                transaction, InstitutionDashboardFacade::scheduleDayRow(day, save.centreId, queued->rows, save.space,
                                                                        weekDay, stamp));
        });

        // Starts as true so that a save without syncing reports a plain success: three learners at
        // 10:00 give "Saved 10:00 (3)". Only a failed or declined send changes the message to
        // waiting.
        bool online = true;
        if (save.syncCloud) {
            try {
                online = co_await save.facade->sendQueuedScheduleDay(queued->rowId, stamp, day, save.centreId,
                                                                     queued->rows, save.space, weekDay);
            } catch (...) {
                // The save and its row are stored; the outbox sends it later.
                online = false;
            }
        }
        // The slot is stored by now; false tells only that no dashboard is left to report to.
        if (!save.self || !save.self->m_state.isMounted())
            co_return false;
        if (save.showFeedback) {
            save.self->m_state.showDashboardSnackBar(
                online ? QStringLiteral("Saved %1 (%2)").arg(save.slot).arg(keys.size())
                       : QStringLiteral("Saved on this device for %1. Waiting to sync online.").arg(save.slot));
        }
        co_return true;
    } catch (...) {
        // An account change ends here as well, with the same message as a database failure.
        if (save.self && save.self->m_state.isMounted())
            save.self->m_state.showDashboardSnackBar(QStringLiteral("Failed to save schedule"));
    }
    co_return false;
}

// Takes the facade and the ids from the state at the call, so the work that follows does not need
// the dashboard.
QCoro::Task<bool> DashboardRoster::syncStoredScheduleScope(QString day, QString space, QString weekDay)
{
    return sendStoredScheduleDay(std::make_shared<InstitutionDashboardFacade>(m_state.facade()),
                                 m_state.scheduleFranchiseIdFallbacks(), m_state.franchiseId(), std::move(day),
                                 std::move(space), std::move(weekDay));
}

// Sends the day as it is stored, not as it is on screen. A day without rows goes out as an empty
// list, and failures reach the caller.
QCoro::Task<bool> DashboardRoster::sendStoredScheduleDay(std::shared_ptr<InstitutionDashboardFacade> facade,
                                                         QStringList fallbacks, QString centreId, QString day,
                                                         QString space, QString weekDay)
{
    const SqliteDatabase database = co_await facade->database();
    const QStringList ids = co_await InstitutionDashboardState::resolveScheduleFranchiseIds(database, fallbacks);
    if (ids.isEmpty())
        throw StateError(QStringLiteral("The centre of the roster is not known."));
    const QList<QVariantMap> rows = co_await storedScheduleDayRows(database, ids, day, space);
    co_return co_await facade->syncScheduleDay(day, centreId, rows, space, weekDay);
}

namespace {
// An empty job: its turn in the queue is all that matters, since the saves ahead of it have to end
// first.
QCoro::Task<> rosterQueueReached()
{
    co_return;
}
} // namespace

QCoro::Task<> DashboardRoster::refreshKestrovaRoster()
{
    // A second request during a running refresh is dropped, not queued.
    if (m_rosterRefreshing || m_state.isDisposed())
        co_return;
    QPointer<DashboardRoster> self(this);
    setRosterRefreshing(true);
    setRosterStatusText(QStringLiteral("Loading the shared Kestrova roster..."));
    // Remembered so that a change of session during the awaits can be noticed. The result of one
    // session must not be announced in another.
    const int revision = SessionScopeChanges::revision();
    auto sessionCurrent = [revision] {
        return SessionScopeChanges::revision() == revision && !SessionScopeChanges::credentialChangeInProgress()
            && !SessionScopeChanges::signedOut() && !SessionScopeChanges::protectedReturnPending();
    };
    // Asked again after the awaits, since the dashboard or the session may have ended in the
    // meantime. It tests the pointer first, before reaching the state through it.
    auto goingOn = [&self, &sessionCurrent] { return self && self->m_state.isMounted() && sessionCurrent(); };
    try {
        co_await refreshTimetableProfilesIfDue(true);
        if (goingOn()) {
            // Every roster save asked for before this run has ended.
            co_await m_rosterSaveQueue.run(&rosterQueueReached);
            // Sends the edits of the saves that have just ended before the cloud's rows are
            // loaded.
            if (self)
                co_await NodeSyncService::instance().drainPending();
            if (goingOn()) {
                // Lets days that were already asked for and came back empty ask the cloud again.
                m_rosterCloudSeedKeys.clear();
                // Cleared before the load so that a value left by an earlier one is not taken for
                // this run's.
                m_rosterDayUnreadable = false;
                co_await loadRoster(false, true);
                // The load keeps its exceptions to itself, so an unreadable day is known here only
                // by this flag. Throwing leads to the failure text below in place of the success
                // one.
                if (self && m_rosterDayUnreadable)
                    throw KestrovaApiError(KestrovaApiClient::kUnreadableRosterDay, 200);
                if (goingOn()) {
                    const QString done = QStringLiteral("Latest available Kestrova roster loaded.");
                    setRosterStatusText(done);
                    m_state.showDashboardSnackBar(done);
                }
            }
        }
    } catch (...) {
        // A failure after a session change or after the dashboard has gone is not announced.
        if (goingOn()) {
            const QString failed = rosterNotRefreshedText();
            setRosterStatusText(failed);
            m_state.showDashboardSnackBar(failed);
        }
    }
    if (!self)
        co_return;
    // The status text belongs to the session that asked, so it is removed when that session is no
    // longer current.
    if (!sessionCurrent())
        setRosterStatusText(std::nullopt);
    // Reached after success and failure alike; while the flag stays set, the check at the top
    // turns each new refresh away.
    setRosterRefreshing(false);
}
