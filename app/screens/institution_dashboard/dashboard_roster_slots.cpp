/*
 * Changes what a roster slot holds: its learners, its class session, the linked teaching space and
 * the timing behind the slots. Learner changes update the slot lists and the learner-to-slot index
 * in memory, announce the change and then save. Session, space and time changes go through a
 * timetable profile, which is saved and applied to the roster. Dialogs suspend these coroutines,
 * so they check afterwards that the roster still exists and is mounted, and they read the
 * timetable again before writing.
 */
#include "screens/institution_dashboard/dashboard_roster.h"

#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "backend/tenant/active_tenant_store.h"
#include "data/database/db_values.h"
#include "data/database/db_write_lock.h"
#include "features/centre/dashboard/roster/data/weekly_roster_cache.h"
#include "features/centre/dashboard/roster/domain/exact_roster_layout.h"
#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "features/centre/dashboard/views/institution_dashboard_dialogs.h"
#include "core/utils/json_read.h"


// Adding learners to a slot, moving them between slots, a slot's class session, the roster's
// teaching-space link and the roster time.

namespace {
// Upper limit on learners in a slot. The add dialog offers only the places left under it, and
// assignStudentsToSlot checks it again.
constexpr int kSlotCapacity = 10;

QString slotEntryKey(const QVariantMap &entry)
{
    // This key identifies a learner in slot lists and in the learner-to-slot index alike: the
    // slug, or the student number when there is no slug. It is empty when the entry has neither,
    // so callers skip such learners.
    const QString slug = textOf(entry.value(QStringLiteral("slug")));
    return slug.isEmpty() ? textOf(entry.value(QStringLiteral("studentNumber"))) : slug;
}

} // namespace

QCoro::Task<> DashboardRoster::openAddToSlotDialog(int slotIndex)
{
    if (slotIndex < 0 || slotIndex >= m_state.daySlots().size())
        co_return;
    const std::optional<ClassSessionSummary> session = rosterSessionForSlot(m_state.timetableState(), slotIndex);
    const QList<QVariantMap> current = m_state.slotAssignments().value(slotIndex);
    // Seven learners leave 3 places. The clamp turns an overfull slot, say 12 learners, into 0
    // instead of -2.
    const int remaining = std::clamp(kSlotCapacity - int(current.size()), 0, kSlotCapacity);
    QSet<QString> inSlot;
    for (const QVariantMap &entry : current)
        inSlot.insert(slotEntryKey(entry));
    QList<RosterSlotCandidate> candidates;
    for (const StudentRow &row : std::as_const(m_state.students())) {
        if (!row)
            continue;
        const QString id = slotEntryKey(*row);
        if (id.isEmpty())
            continue;
        // Learners already in this slot stay on the list, marked as such, while those booked in
        // another slot are left out.
        const bool here = inSlot.contains(id);
        if (!here && m_state.studentSlotIndex().contains(id))
            continue;
        candidates.append({id, textOf(row->value(QStringLiteral("name"))), here});
    }
    QString title = QStringLiteral("Add students • ") + slotTimeString(slotIndex);
    if (session)
        title += QStringLiteral(" • ") + session->name;
    QPointer<DashboardRoster> self(this);
    // The shared pointer keeps the dialogs object alive across the await, even if the roster
    // closes in the meantime.
    const std::shared_ptr<InstitutionDashboardDialogs> shown = m_state.sharedDialogs();
    // Looks at the live index each time it is called, since bookings can change while the dialog
    // is open. It answers false once the roster has gone.
    const auto bookedElsewhere = [self, slotIndex](const QString &id) {
        if (!self)
            return false;
        const auto found = self->m_state.studentSlotIndex().constFind(id);
        return found != self->m_state.studentSlotIndex().constEnd() && *found != slotIndex;
    };
    const std::optional<QStringList> chosen =
        co_await shown->addStudentsToSlot(title, remaining, candidates, bookedElsewhere);
    if (!self || !chosen || !m_state.isMounted())
        co_return;
    // Cuts a longer choice down to the places counted when the dialog opened; mid returns a
    // shorter list whole.
    co_await assignStudentsToSlot(slotIndex, chosen->mid(0, remaining));
}

QCoro::Task<> DashboardRoster::assignStudentsToSlot(int slotIndex, QStringList ids)
{
    if (ids.isEmpty() || slotIndex < 0 || slotIndex >= m_state.daySlots().size())
        co_return;
    // Works on a copy that is written back once after the loop, so the slot's stored list does not
    // change learner by learner.
    QList<QVariantMap> list = m_state.slotAssignments().value(slotIndex);
    QSet<QString> present;
    for (const QVariantMap &entry : std::as_const(list))
        present.insert(slotEntryKey(entry));
    for (const QString &id : std::as_const(ids)) {
        if (id.isEmpty())
            continue;
        // Checked before a learner is taken out of another slot, so someone who does not fit keeps
        // the old place. With 9 present and three new ids, the first is added and the other two
        // stay where they are.
        if (list.size() >= kSlotCapacity)
            break;
        // The set grows with each addition, so an id repeated in the request is added once.
        if (present.contains(id))
            continue;
        const auto elsewhere = m_state.studentSlotIndex().constFind(id);
        // A learner booked elsewhere is moved: the entry leaves the other slot's list here, and
        // the index is pointed at this slot below.
        if (elsewhere != m_state.studentSlotIndex().constEnd() && *elsewhere != slotIndex) {
            const int other = *elsewhere;
            if (m_state.slotAssignments().contains(other)) {
                QList<QVariantMap> kept = m_state.slotAssignments().value(other);
                kept.removeIf([&id](const QVariantMap &entry) { return slotEntryKey(entry) == id; });
                m_state.setSlotLearners(other, std::move(kept));
            }
        }
        // Stands in when the student list has no such learner, with the id doubling as the name;
        // otherwise the full row replaces it.
        QVariantMap added{{QStringLiteral("slug"), id}, {QStringLiteral("name"), id}};
        for (const StudentRow &row : std::as_const(m_state.students())) {
            if (row && slotEntryKey(*row) == id) {
                added = *row;
                break;
            }
        }
        list.append(added);
        present.insert(id);
        m_state.setLearnerSlot(id, slotIndex);
    }
    // The scheduled tags and first roster slug are recomputed after the new list is stored. The
    // change is announced before the save, so the screen does not wait for it.
    m_state.setSlotLearners(slotIndex, list);
    m_state.updateStudentScheduledTags();
    m_state.setFirstRosterSlug(m_state.computeFirstRosterSlug());
    Q_EMIT m_state.changed();
    QPointer<DashboardRoster> self(this);
    co_await saveSlotAssignmentsToAws(slotIndex, true);
    if (self && m_state.isMounted())
        Q_EMIT m_state.changed();
}

QCoro::Task<> DashboardRoster::moveStudentToSlot(QString id, int from, int to)
{
    // Equal slots are refused along with bad indexes, because the steps below would take the
    // learner out of a slot only to put them back.
    if (id.isEmpty() || from == to || from < 0 || to < 0 || from >= m_state.daySlots().size()
        || to >= m_state.daySlots().size())
        co_return;
    if (m_state.slotAssignments().contains(from)) {
        QList<QVariantMap> kept = m_state.slotAssignments().value(from);
        kept.removeIf([&id](const QVariantMap &entry) { return slotEntryKey(entry) == id; });
        m_state.setSlotLearners(from, std::move(kept));
    }
    QList<QVariantMap> target = m_state.slotAssignments().value(to);
    // A learner already listed in the target must not be entered there twice.
    const bool there = std::any_of(target.cbegin(), target.cend(),
                                   [&id](const QVariantMap &entry) { return slotEntryKey(entry) == id; });
    if (!there && target.size() < kSlotCapacity) {
        QVariantMap moved{{QStringLiteral("slug"), id}, {QStringLiteral("name"), id}};
        for (const StudentRow &row : std::as_const(m_state.students())) {
            if (row && slotEntryKey(*row) == id) {
                moved = *row;
                break;
            }
        }
        target.append(moved);
    }
    m_state.setSlotLearners(to, target);
    m_state.setLearnerSlot(id, to);
    m_state.updateStudentScheduledTags();
    m_state.setFirstRosterSlug(m_state.computeFirstRosterSlug());
    Q_EMIT m_state.changed();
    // Both saves start together. The source's save is silent and leaves the cloud to the target's
    // save, which sends the whole day.
    QCoro::Task<bool> fromSave = saveSlotAssignmentsToAws(from, /*showFeedback=*/false, /*syncCloud=*/false);
    QCoro::Task<bool> toSave = saveSlotAssignmentsToAws(to, /*showFeedback=*/true);
    // QCoro tasks start when called, so these awaits only collect the results. No member is
    // touched after them, which is why this method needs no QPointer.
    co_await fromSave;
    co_await toSave;
}

QCoro::Task<> DashboardRoster::openSlotSessionSheet(int slotIndex)
{
    const InstitutionTimetableState state = m_state.timetableState();
    const std::optional<TeachingSpaceSummary> space = rosterLinkedTeachingSpace(state);
    // Sessions are chosen from the linked space, so without one the user is sent to link a space
    // first. The session sheet is not reopened afterwards.
    if (!space) {
        co_await openRosterTeachingSpaceLinkSheet();
        co_return;
    }
    if (slotIndex < 0 || slotIndex >= m_state.daySlots().size())
        co_return;
    RosterSlotSessionRequest request;
    request.slotLabel = slotTimeString(slotIndex);
    request.spaceName = space->name;
    if (const std::optional<ClassSessionSummary> current = rosterSessionForSlot(state, slotIndex))
        request.currentSession = current->name + QStringLiteral(" • ") + current->code;
    request.sessions = sessionsForTeachingSpace(state, space->slug);
    QPointer<DashboardRoster> self(this);
    const std::shared_ptr<InstitutionDashboardDialogs> shown = m_state.sharedDialogs();
    const std::optional<RosterSlotSessionChoice> chosen = co_await shown->chooseSlotSession(request);
    if (!self || !chosen || !m_state.isMounted())
        co_return;
    // The sheet may have been open for a while, so the assignment is based on the timetable as it
    // stands now, not on the state read at the start.
    if (!chosen->createSession) {
        co_await saveRosterSlotSessionAssignment(m_state.timetableState(), slotIndex, chosen->slug);
        co_return;
    }
    // A new session for the slot, named and coded after its clock text; once made it is the slot's.
    auto created = std::make_shared<std::optional<QString>>();
    // The result is shared with the callback instead of captured by reference, so the callback
    // stays valid however long the sheet keeps it.
    DashboardTimetableSetup::SessionSheetOptions options;
    options.initialTeachingSpaceSlug = space->slug;
    options.initialDurationMinutes = m_state.rosterSlotLengthMinutes();
    options.initialName = QStringLiteral("Session ") + request.slotLabel;
    // A slot labelled "09:30" suggests the name "Session 09:30" and the code "0930".
    options.initialCode = QString(request.slotLabel).remove(QLatin1Char(':'));
    options.initialColour = space->colour;
    options.onCreated = [created](const ClassSessionSummary &session) { *created = session.slug; };
    co_await m_state.timetableSetup().openSessionSheet(std::move(options));
    // An empty result means the sheet closed without creating a session, and the slot is left as
    // it was.
    if (!self || !*created || !m_state.isMounted())
        co_return;
    co_await saveRosterSlotSessionAssignment(m_state.timetableState(), slotIndex, **created);
}

QCoro::Task<> DashboardRoster::saveRosterSlotSessionAssignment(InstitutionTimetableState state, int slotIndex,
                                                               QString sessionSlug)
{
    if (slotIndex < 0 || slotIndex >= m_state.daySlots().size())
        co_return;
    QPointer<DashboardRoster> self(this);
    // Day, space and slot are fixed before the first await, so each later write goes to the slot
    // that was chosen even if the user moves to another day.
    const QDateTime shownDay = m_state.selectedDay();
    const QString day = InstitutionDashboardState::isoDate(shownDay);
    const QString space = m_state.activeRosterTeachingSpaceSlug(state).trimmed();
    const std::optional<TimetableProfile> profile = InstitutionDashboardState::rosterTimingProfile(state);
    const QString slot = slotTimeString(slotIndex).trimmed();
    const QString key = day + QLatin1Char('|') + slot;
    const QString session = sessionSlug.trimmed();

    // Starts from the profile's whole map, so the other slots and days keep their assignments.
    QMap<QString, QString> assignments = profile ? profile->slotSessionAssignments : QMap<QString, QString>();
    // A chosen session replaces any entry under the bare clock text with one under day and slot. A
    // blank choice stores an empty value under the dated key and leaves the bare entry alone.
    if (!session.isEmpty()) {
        assignments.remove(slot);
        assignments.insert(key, session);
    } else {
        assignments.insert(key, QString());
    }
    TimetableProfileChanges changes;
    changes.startTime = profile ? profile->startTime : m_state.rosterStartTime();
    changes.durationMinutes = profile ? profile->durationMinutes : m_state.rosterSlotLengthMinutes();
    changes.slotSessionAssignments = assignments;
    // The profile is saved before any schedule row is touched, so if this throws, the rows keep
    // their old session.
    const TimetableProfile saved =
        co_await saveTimetableProfile(profileForSaving(state, activeRosterProfileId(state), changes));
    if (!self)
        co_return;

    const QStringList fallbacks = m_state.scheduleFranchiseIdFallbacks();
    const QString canonical = resolveCanonicalFranchiseId(m_state.scheduleStorageFranchiseId().trimmed());
    const QString weekdayLabel = InstitutionDashboardState::actualWeekDayLabelForDay(shownDay);
    InstitutionDashboardFacade *facade = &m_state.facade();
    // Paired with endRosterSave on both the normal and the failing path, so a failed write does
    // not leave the save open. The exception then goes on to the caller.
    beginRosterSave();
    try {
        // Going through the queue keeps this write from interleaving with slot saves. The texts
        // are captured by value because the job may start later, when the roster shows something
        // else.
        co_await m_rosterSaveQueue.run([facade, fallbacks, canonical, day, slot, space, session] {
            return writeSlotSessionRows(facade, fallbacks, canonical, day, slot, space, session);
        });
    } catch (...) {
        if (self)
            endRosterSave();
        throw;
    }
    if (self)
        endRosterSave();
    if (!self)
        co_return;
    // Runs once the rows are written, and for the day and space captured at the start, not those
    // now on screen.
    co_await syncStoredScheduleScope(day, space, weekdayLabel);
    if (!self)
        co_return;
    // The saved profile is applied only while the same day and space are shown; otherwise it would
    // overwrite the timing of a different view.
    if (m_state.isMounted() && InstitutionDashboardState::isoDate(m_state.selectedDay()) == day
        && activeScheduleTeachingSpaceSlug().trimmed() == space) {
        co_await applyRosterTimingFromProfile(saved, true);
        if (self)
            Q_EMIT m_state.changed();
    }
}

QCoro::Task<> DashboardRoster::writeSlotSessionRows(InstitutionDashboardFacade *facade, QStringList fallbacks,
                                                    QString canonical, QString day, QString slot, QString space,
                                                    QString session)
{
    const SqliteDatabase database = co_await facade->database();
    // The schedule may be stored under more than one franchise id, so the ids are resolved first
    // and the update is repeated for each.
    const QStringList ids = co_await InstitutionDashboardState::resolveScheduleFranchiseIds(database, fallbacks);
    co_await InstitutionDashboardState::ensureScheduleWriteSchema(database);
    co_await withDbWriteLock([database, ids, canonical, day, slot, space, session](DbWriteScope) -> QCoro::Task<> {
        co_await database.transaction([ids, canonical, day, slot, space, session](SqliteTransaction transaction) -> QCoro::Task<> {
            // UPDATE changes existing rows only, so materialize has to come first in the
            // transaction.
            co_await WeeklyRosterCache::materialize(transaction, ids, canonical, day, space);
            for (const QString &id : ids) {
                // In SQL a NULL never equals '', so COALESCE is what lets rows without a teaching
                // space match an empty one.
                co_await transaction.execute(
                    QStringLiteral("UPDATE schedule SET class_session_slug = ? WHERE franchise_id = ? AND day = ? "
                                   "AND slot = ? AND COALESCE(teaching_space_slug, '') = ?"),
                    {dbvalues::storedText(session), id, dbvalues::storedText(day), dbvalues::storedText(slot),
                     dbvalues::storedText(space)});
            }
            // Marking inside the same transaction makes the mark and the changed rows commit or
            // roll back together.
            co_await WeeklyRosterCache::mark(transaction, ids, canonical, day, space, true);
        });
    });
}

QCoro::Task<> DashboardRoster::openRosterTeachingSpaceLinkSheet()
{
    const InstitutionTimetableState state = m_state.timetableState();
    RosterSpaceLinkRequest request;
    if (const std::optional<TeachingSpaceSummary> linked = rosterLinkedTeachingSpace(state))
        request.selectedSpaceName = linked->name;
    // The dialog answers with an index into this list. The request is kept until then, so the
    // index is looked up in the same list the user saw, even if the timetable has changed since.
    request.spaces = state.dedupedTeachingSpaces();
    QPointer<DashboardRoster> self(this);
    const std::shared_ptr<InstitutionDashboardDialogs> shown = m_state.sharedDialogs();
    const std::optional<RosterSpaceLinkChoice> chosen = co_await shown->chooseTeachingSpace(request);
    if (!self || !chosen || !m_state.isMounted())
        co_return;
    if (chosen->createSpace) {
        auto created = std::make_shared<std::optional<TeachingSpaceSummary>>();
        DashboardTimetableSetup::TeachingSpaceSheetOptions options;
        options.onCreated = [created](const TeachingSpaceSummary &space) { *created = space; };
        co_await m_state.timetableSetup().openTeachingSpaceSheet(std::move(options));
        if (!self || !*created || !m_state.isMounted())
            co_return;
        // Linked with the timetable as it is once the space exists.
        co_await saveRosterTeachingSpaceLink(m_state.timetableState(), **created);
        co_return;
    }
    if (chosen->index < 0 || chosen->index >= request.spaces.size())
        co_return;
    co_await saveRosterTeachingSpaceLink(m_state.timetableState(), request.spaces.at(chosen->index));
}

QCoro::Task<> DashboardRoster::saveRosterTeachingSpaceLink(InstitutionTimetableState state, TeachingSpaceSummary space)
{
    InstitutionTimetableController *controller = m_state.timetableController();
    if (!controller)
        throw StateError(QStringLiteral("The timetable is not ready yet."));
    QPointer<DashboardRoster> self(this);
    // The switch happens in memory before anything is awaited. The generation moves on, so a load
    // that compares it can tell it began for the previous space, and the layout is emptied except
    // for the day slots so that space's learners are not shown under the new one.
    controller->selectTeachingSpace(space.slug);
    ++m_rosterLoadGeneration;
    m_state.setRosterLayout({}, m_state.daySlots(), {});
    m_unplacedRowCount = 0;
    m_rosterSessionFocus.reset();
    Q_EMIT m_state.changed();

    if (const std::optional<TimetableProfile> existing = state.rosterProfileForSpace(space.slug)) {
        // Activation is launched and not awaited, so the stored timing is applied without waiting
        // for it to finish.
        ErrorZone::launch(controller->activateTimetableProfile(*existing), controller);
        co_await applyRosterTimingFromProfile(existing, true);
    } else {
        // A space without a roster profile starts with 45-minute slots from 08:00, so the second
        // slot would begin at 08:45. It has no session, special sessions or slot assignments yet.
        TimetableProfileChanges changes;
        changes.profileName = QStringLiteral("Roster ") + space.name;
        changes.teachingSpaceSlug = space.slug;
        changes.teachingSpaceName = space.name;
        changes.teachingSpaceCapacity = space.capacity;
        changes.teachingSpaceColour = space.colour;
        changes.therapistSlug = space.therapistSlug;
        changes.startTime = QStringLiteral("08:00");
        changes.durationMinutes = 45;
        changes.classSessionColour = QStringLiteral("#5FBF3F");
        changes.classSessionSlug = QString();
        changes.classSessionName = QString();
        changes.classSessionCode = QString();
        changes.languageKey = QStringLiteral("english");
        changes.levelCode = QStringLiteral("grade 2");
        changes.specialSessions = QList<TimetableSpecialSession>();
        changes.slotSessionAssignments = QMap<QString, QString>();
        // The id comes from the new space, not from activeRosterProfileId, because state was read
        // before the switch and may still lead to another space's profile.
        const TimetableProfile made =
            profileForSaving(state, rosterProfileIdForTeachingSpace(space.slug), std::move(changes));
        // The save is started first and runs alongside applying the timing, which uses the profile
        // just built. A failed save is thrown from the last await.
        QCoro::Task<TimetableProfile> save = saveTimetableProfile(made);
        co_await applyRosterTimingFromProfile(made, true);
        co_await save;
    }
    // The focus is cleared a second time because it may have been set again while the steps above
    // were waiting.
    if (self && m_state.isMounted()) {
        m_rosterSessionFocus.reset();
        Q_EMIT m_state.changed();
    }
}

QCoro::Task<> DashboardRoster::openRosterTimeSheet()
{
    const InstitutionTimetableState state = m_state.timetableState();
    const std::optional<TimetableProfile> profile = InstitutionDashboardState::rosterTimingProfile(state);
    RosterTimeRequest request;
    if (const std::optional<TeachingSpaceSummary> space = rosterLinkedTeachingSpace(state))
        request.spaceName = space->name;
    // Without a profile the request keeps its own defaults, and the sheet opens with those.
    if (profile) {
        request.startTime = profile->startTime;
        request.durationMinutes = profile->durationMinutes;
        request.colour = profile->classSessionColour;
        request.specialSessions = sortSpecialSessions(profile->specialSessions);
    }
    QPointer<DashboardRoster> self(this);
    // The suggestion reads the sheet's values as they stand, saved or not.
    request.suggestNextStart = [self, fallbackLength = request.durationMinutes](const RosterTimeValues &draft) {
        // With the roster gone there is nothing to compute from, so the draft's start is handed
        // back unchanged.
        if (!self)
            return draft.startTime;
        const InstitutionTimetableState now = self->m_state.timetableState();
        TimetableProfileChanges changes;
        changes.classSessionColour = draft.colour;
        // A length of zero or less, as while the field is being edited, falls back to the length
        // the sheet opened with.
        changes.durationMinutes = draft.durationMinutes > 0 ? draft.durationMinutes : fallbackLength;
        changes.specialSessions = draft.specialSessions;
        changes.startTime = draft.startTime;
        // profileForSaving is used here to turn the draft into a complete profile for the
        // calculation; the result is not passed to saveTimetableProfile.
        return self->suggestNextSpecialSessionStart(
            self->profileForSaving(now, self->activeRosterProfileId(now), std::move(changes)));
    };
    request.editSpecialSession = [self](std::optional<TimetableSpecialSession> initial,
                                        std::optional<QString> suggestion) -> QCoro::Task<std::optional<TimetableSpecialSession>> {
        if (!self)
            co_return std::nullopt;
        co_return co_await self->openSpecialSessionEditor(std::move(initial), std::move(suggestion));
    };
    const std::shared_ptr<InstitutionDashboardDialogs> shown = m_state.sharedDialogs();
    const std::optional<RosterTimeValues> values = co_await shown->editRosterTime(request);
    if (!self || !values || !m_state.isMounted())
        co_return;
    // A failed save is reported in a snack bar instead of thrown, and only while there is still a
    // mounted dashboard to show it.
    try {
        const InstitutionTimetableState now = m_state.timetableState();
        TimetableProfileChanges changes;
        changes.startTime = values->startTime;
        changes.durationMinutes = values->durationMinutes;
        changes.classSessionColour = values->colour;
        changes.specialSessions = values->specialSessions;
        const TimetableProfile saved = co_await saveTimetableProfile(
            profileForSaving(now, activeRosterProfileId(now), changes));
        if (self)
            co_await applyRosterTimingFromProfile(saved, true);
    } catch (...) {
        if (self && m_state.isMounted())
            m_state.showDashboardSnackBar(QStringLiteral("Failed to save roster time: ")
                                          + describeError(std::current_exception()));
    }
}

QCoro::Task<std::optional<TimetableSpecialSession>> DashboardRoster::openSpecialSessionEditor(
    std::optional<TimetableSpecialSession> initial, std::optional<QString> suggestedStart)
{
    const std::shared_ptr<InstitutionDashboardDialogs> shown = m_state.sharedDialogs();
    co_return co_await shown->editSpecialSession(std::move(initial), std::move(suggestedStart),
                                                 m_state.rosterStartTime());
}

QString DashboardRoster::suggestNextSpecialSessionStart(const TimetableProfile &profile) const
{
    const qint64 length = clampRosterSlotLength(profile.durationMinutes);
    const QList<QDateTime> starts = m_state.buildDaySlots(m_state.selectedDay(), profile);
    // With no slots to measure against, the profile's own start time is the suggestion.
    if (starts.isEmpty())
        return m_state.normalizeRosterStartTime(profile.startTime);
    const QList<RosterSpecialSessionAt> specials = m_state.specialSessionsForDay(m_state.selectedDay(), profile);
    // With no special sessions yet, the suggestion is one slot length after the first start: 08:00
    // with 45-minute slots gives 08:45.
    if (specials.isEmpty())
        return rosterClockLabel(starts.first().addSecs(length * 60));
    // The latest end is searched for across all the sessions because the one starting last need
    // not end last: 09:00 for 120 minutes ends at 11:00, after one from 10:00 for 30 minutes.
    QDateTime latestEnd;
    for (const RosterSpecialSessionAt &special : specials) {
        const QDateTime end = special.start.addSecs(special.session.durationMinutes * 60);
        if (!latestEnd.isValid() || end > latestEnd)
            latestEnd = end;
    }
    // Takes the first slot at or after that end and adds one slot length, leaving an ordinary slot
    // in between. With starts at 09:30 and 10:15, 45-minute slots and a latest end of 10:00, the
    // slot is 10:15 and the suggestion 11:00.
    for (const QDateTime &slot : starts) {
        if (slot >= latestEnd)
            return rosterClockLabel(slot.addSecs(length * 60));
    }
    // Reached when the special sessions end after the last slot starts; the next one may then
    // follow directly.
    return rosterClockLabel(latestEnd);
}
