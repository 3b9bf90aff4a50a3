/*
 * Reads the selected day's rows from the local database, lays them out in slots and publishes the
 * result through the dashboard state. Each wait in a load has a time limit or a fallback, and a
 * load that fails or comes too late leaves the roster on screen alone. The load generation, the
 * edit revision and the count of pending saves decide whether a finished read may still be shown.
 * An empty day can start one cloud seed in the background, which loads the day again if it brought
 * rows. Changing the day shows a cached view first and then loads.
 */
#include "screens/institution_dashboard/dashboard_roster.h"

#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "data/database/db_write_lock.h"
#include "features/centre/dashboard/roster/domain/exact_roster_layout.h"
#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "features/centre/dashboard/views/institution_dashboard_dialogs.h"
#include "backend/sync/node_sync_service.h"
#include "core/utils/json_read.h"

#include <QPointer>

#include <algorithm>

// The roster day load: the read of the day's rows (after moving rows stored under the centre's old
// ids), and the slot grid and learner entries made from them; also changing and picking the day.

namespace {
// The first of `keys` that holds a non-empty text.
QString firstRosterText(const QVariantMap &row, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QString text = textOf(row.value(QString::fromLatin1(key)));
        if (!text.isEmpty())
            return text;
    }
    return {};
}

// Position i in the result is the start of slot i; the state is given both lists and the
// assignments under the same indexes.
QList<QDateTime> exactSlotStarts(const QList<ExactRosterSlotPtr> &exactSlots)
{
    QList<QDateTime> starts;
    starts.reserve(exactSlots.size());
    for (const ExactRosterSlotPtr &slot : exactSlots)
        starts.append(slot->start);
    return starts;
}
} // namespace

QString DashboardRoster::scheduleKey() const
{
    return InstitutionDashboardState::scheduleKeyForDay(m_state.selectedDay());
}

// Rewrites rows stored under the other ids to the canonical one, so that later reads and writes
// meet under a single id.
QCoro::Task<> DashboardRoster::migrateLegacyScheduleFranchiseIds(SqliteDatabase database, QStringList ids)
{
    if (m_legacyScheduleMigrationDone)
        co_return;
    // Set first: a failed run is not tried again while the dashboard lives.
    m_legacyScheduleMigrationDone = true;
    const QString canonical = m_state.scheduleStorageFranchiseId().trimmed();
    // A canonical id without a hyphen gets no rows moved to it, and the run still counts as done.
    if (!canonical.contains(QLatin1Char('-')))
        co_return;
    // The lock is held for the whole loop, but each update stands alone: ids already moved stay
    // moved when a later one fails.
    co_await withDbWriteLock([database, ids, canonical](DbWriteScope) -> QCoro::Task<> {
        for (const QString &id : ids) {
            if (id.isEmpty() || id == canonical)
                continue;
            try {
                co_await database.execute(QStringLiteral("UPDATE schedule SET franchise_id = ? WHERE franchise_id = ?"),
                                          {canonical, id});
            } catch (...) {
                // One id that cannot move leaves the others to move.
            }
        }
    });
}

// Asks the cloud once for each pair of day and space. Without the key, a day that is empty in the
// cloud too could go round for ever: empty load, seed, load again. The refresh clears the keys,
// which allows a new try.
void DashboardRoster::queueRosterCloudSeed(QString dayIso, SqliteDatabase database, QStringList ids, QString space,
                                           QString weekdayLabel)
{
    const QString key = dayIso + QLatin1Char('|') + space.trimmed();
    if (m_rosterCloudSeedKeys.contains(key))
        return;
    // Recorded before the launch, so another empty load of the same day that ends while the seed
    // runs does not start a second one.
    m_rosterCloudSeedKeys.insert(key);
    ErrorZone::launch(runRosterCloudSeed(std::move(dayIso), std::move(database), std::move(ids), std::move(space),
                                         std::move(weekdayLabel)),
                      this);
}

// Runs detached, so a failure simply ends it. The day is loaded again only if rows came and the
// same day and space are still on screen.
QCoro::Task<> DashboardRoster::runRosterCloudSeed(QString dayIso, SqliteDatabase database, QStringList ids,
                                                  QString space, QString weekdayLabel)
{
    QPointer<DashboardRoster> self(this);
    bool seeded = false;
    try {
        seeded = co_await seedRosterFromFirestore(database, ids, dayIso, space, weekdayLabel);
    } catch (...) {
        co_return;
    }
    if (!self || !seeded || !m_state.isMounted() || selectedDayIso() != dayIso
        || activeScheduleTeachingSpaceSlug() != space)
        co_return;
    co_await loadRoster(false);
}

QCoro::Task<> DashboardRoster::loadRoster(bool refreshCatchups, bool refreshFromCloud, bool background)
{
    QPointer<DashboardRoster> self(this);
    // Marks this load as the newest. If load 4 is still waiting when load 5 starts, load 4 later
    // finds 5 in the member and neither shows its rows nor ends the loading state.
    const int generation = ++m_rosterLoadGeneration;
    // Only remembered here; beginRosterSave raises it. It catches a save that began and ended
    // during the read, when the pending count is already back at zero.
    const int revision = m_rosterEditRevision;
    // Day, labels and space are fixed before the first await, so each later step works on the same
    // day even if another is picked meanwhile.
    const QDateTime day(m_state.selectedDay().toLocalTime().date(), QTime(0, 0));
    const QString dayIso = InstitutionDashboardState::isoDate(day);
    const QString weekdayLabel = InstitutionDashboardState::actualWeekDayLabelForDay(day);
    const QString weekdayKey = InstitutionDashboardState::scheduleKeyForDay(day);
    const QString space = activeScheduleTeachingSpaceSlug();
    const InstitutionDashboardOptions &options = m_state.options();
    // The limits are copied now because the options belong to the state, which may be gone after
    // an await.
    const auto databaseWait = options.rosterDatabaseWait;
    const auto idsWait = options.rosterCentreIdsWait;
    const auto migrationWait = options.rosterMigrationWait;
    const auto readWait = options.rosterDayReadWait;

    // The loading state is shown only over an empty roster, and not for background loads, so a
    // roster already visible does not flicker.
    if (m_state.slotAssignments().isEmpty() && !background) {
        m_rosterLoading = true;
        Q_EMIT m_state.changed();
    }

    try {
        // Nothing can be read without the database, so a timeout here goes to the outer catch and
        // ends the load.
        const SqliteDatabase database =
            co_await withTimeLimit(m_state.facade().database(), databaseWait, QStringLiteral("roster database"));
        if (!self)
            co_return;
        const QStringList fallbacks = m_state.scheduleFranchiseIdFallbacks();
        QStringList ids;
        // Without the centre's old ids their rows are neither moved nor read by this load.
        bool allIds = true;
        try {
            ids = co_await withTimeLimit(InstitutionDashboardState::resolveScheduleFranchiseIds(database, fallbacks),
                                         idsWait, QStringLiteral("roster centre ids"));
        } catch (const TimeoutException &) {
            // The fallback ids are known without the database, so the load can still find rows
            // stored under them.
            ids = fallbacks;
            allIds = false;
        }
        if (!self)
            co_return;
        if (!ids.isEmpty()) {
            if (refreshFromCloud) {
                try {
                    // Local changes waiting in the outbox are sent before the cloud's rows are
                    // fetched, so the fetch does not start from a state older than this device's
                    // own edits.
                    co_await NodeSyncService::instance().drainPending();
                    if (self)
                        co_await seedRosterFromFirestore(database, ids, dayIso, space, weekdayLabel);
                } catch (...) {
                    // The local rows are shown without the cloud's.
                }
                if (!self)
                    co_return;
            }
            // The move is left to a load that knows the old ids: it runs once.
            if (allIds) {
                try {
                    co_await withTimeLimit(migrateLegacyScheduleFranchiseIds(database, ids), migrationWait,
                                           QStringLiteral("roster centre id migration"));
                } catch (const TimeoutException &) {
                    // It may still finish; the read below sees the rows wherever they are.
                }
                if (!self)
                    co_return;
            }
            // Keeps two kinds of empty list apart: a day known to have no rows, and a day about
            // which nothing was learned.
            QList<QVariantMap> rows;
            bool read = true;
            try {
                rows = co_await withTimeLimit(m_state.fetchScheduleFromAws(day, ids, space, weekdayKey, weekdayLabel),
                                              readWait, QStringLiteral("roster day read"));
            } catch (const TimeoutException &) {
                // A read that did not end in time says nothing about the day: the roster on screen
                // stays, and the cloud is not asked to fill a day that may hold rows.
                read = false;
            }
            if (!self)
                co_return;
            // Nothing found under the ids known says nothing of the rows under the old ones: the
            // roster on screen stays and the cloud is not asked to fill the day.
            if (!allIds && rows.isEmpty())
                read = false;
            // Not awaited: the empty day is shown at once, and the seed brings its own reload.
            if (read && rows.isEmpty())
                queueRosterCloudSeed(dayIso, database, ids, space, weekdayLabel);
            // The rows are shown only if nothing overtook them: no save pending or begun since, no
            // newer load, and the same day and space. For example, a save during the read takes
            // the revision from 7 to 8, and these rows, which may lack the edit, are dropped.
            const bool stillWanted = read && m_state.isMounted() && m_pendingRosterSaves == 0
                && m_rosterEditRevision == revision && m_rosterLoadGeneration == generation
                && selectedDayIso() == dayIso && activeScheduleTeachingSpaceSlug() == space;
            if (stillWanted) {
                // An empty list is applied too, which clears a day that was read and has no rows.
                applyRosterRows(day, rows);
                if (refreshCatchups)
                    ErrorZone::launch(m_state.catchups().load(), this);
            }
        }
    } catch (...) {
        // A load never reports: the roster on screen stays as it was.
    }
    if (!self)
        co_return;
    // Reached after timeouts and failures as well, otherwise the loading state could stay on.
    finishRosterLoad(generation);
}

// Turns rows into slots, entries and a learner-to-slot index, then fills in names and tags. The
// layout has to be set first because the later steps work on the assignments held by the state.
void DashboardRoster::applyRosterRows(const QDateTime &day, const QList<QVariantMap> &rows)
{
    const QList<QDateTime> starts = m_state.buildDaySlots(day);
    // From here on an index is a position in the layout's exact slots, not in the list of regular
    // starts it was built from.
    const ExactRosterLayout layout =
        ExactRosterLayout::build(starts, day.date(), m_state.rosterSlotLengthMinutes(), rows);
    m_unplacedRowCount = int(layout.unplacedRows.size());

    RosterSlotAssignments assignments;
    QHash<QString, int> slotIndex;
    for (int index = 0; index < layout.exactSlots.size(); ++index) {
        for (const QVariantMap &row : layout.exactSlots.at(index)->rows) {
            const QString key = firstRosterText(row, {"studentNumber", "student_number", "slug"});
            const QString slotText = firstRosterText(row, {"slot", "time"});
            if (key.isEmpty() || slotText.isEmpty())
                continue;
            // A learner in several slots gets an entry in each, but the index keeps the last: with
            // slots 2 and 5 it holds 5.
            slotIndex.insert(key, index);
            // Stands in while the learner is not loaded, with the key as the name. A loaded
            // learner replaces it completely.
            QVariantMap entry{{QStringLiteral("slug"), key}, {QStringLiteral("name"), key}};
            for (const StudentRow &student : std::as_const(m_state.students())) {
                if (student && firstRosterText(*student, {"slug", "studentNumber"}) == key) {
                    entry = *student;
                    break;
                }
            }
            // Added after the learner was copied in, since that copy would wipe them out. They go
            // into the entry only; the shared learner row is not changed.
            entry.insert(QStringLiteral("_rosterSessionSlug"), textOf(row.value(QStringLiteral("_rosterSessionSlug"))));
            entry.insert(QStringLiteral("_zentaroBooking"), row.value(QStringLiteral("zentaro_booking")));
            assignments[index].append(entry);
        }
    }
    m_state.setRosterLayout(layout.exactSlots, exactSlotStarts(layout.exactSlots), std::move(assignments));
    m_state.setStudentSlotIndex(std::move(slotIndex));

    if (!m_state.students().isEmpty())
        m_state.hydrateSlotAssignmentsWithStudents();
    m_state.updateStudentScheduledTags();
    // The Students tab's search stays: a person may have typed it while the roster loaded.
    if (!m_state.students().isEmpty() && slotAssignmentsContainFallbackNames()
        && m_state.hydrateSlotAssignmentsWithStudents())
        m_state.updateStudentScheduledTags();
    // Comes last so that the cached view already has the names filled in above.
    cacheCurrentRosterAssignments();
}

// Only the newest load may end the loading state. An overtaken one returns early, as the newer
// load is still reading and will finish it.
void DashboardRoster::finishRosterLoad(int generation)
{
    const std::optional<QString> firstSlug = m_state.computeFirstRosterSlug();
    if (m_rosterLoadGeneration != generation)
        return;
    m_rosterLoading = false;
    // Done before the signal, so listeners do not see a selection of learners who have left the
    // roster.
    pruneRosterSelection();
    m_state.setFirstRosterSlug(firstSlug);
    if (m_state.isMounted())
        Q_EMIT m_state.changed();
}

void DashboardRoster::pruneRosterSelection()
{
    QSet<QString> keys;
    for (const QList<QVariantMap> &entries : std::as_const(m_state.slotAssignments())) {
        for (const QVariantMap &entry : entries) {
            const QString key = rosterLearnerKey(entry);
            if (!key.isEmpty())
                keys.insert(key);
        }
    }
    // Selection mode ends only when the learners chosen have all left the roster: a mode just
    // entered, with nobody chosen yet, stays through a reload.
    const qsizetype chosen = m_rosterSelection.size();
    m_rosterSelection.removeIf([&keys](const QString &key) { return !keys.contains(key); });
    if (chosen > 0 && m_rosterSelection.isEmpty())
        m_rosterSelectionMode = false;
}

// Has to be matched by one endRosterSave. The revision only rises, while the pending count falls
// again when the save ends.
void DashboardRoster::beginRosterSave()
{
    ++m_rosterEditRevision;
    ++m_pendingRosterSaves;
}

// The count stops at zero. A negative count would never equal zero in the load's check and would
// keep loaded rows off the screen.
void DashboardRoster::endRosterSave()
{
    m_pendingRosterSaves = std::max(0, m_pendingRosterSaves - 1);
}

void DashboardRoster::toggleRosterSelectionMode()
{
    m_rosterSelectionMode = !m_rosterSelectionMode;
    if (!m_rosterSelectionMode)
        m_rosterSelection.clear();
    Q_EMIT m_state.changed();
}

// Taking away the last chosen learner also ends selection mode; adding one does not switch the
// mode on.
void DashboardRoster::toggleRosterStudentSelection(const QString &key)
{
    if (key.isEmpty())
        return;
    if (m_rosterSelection.removeOne(key)) {
        if (m_rosterSelection.isEmpty())
            m_rosterSelectionMode = false;
    } else {
        m_rosterSelection.append(key);
    }
    Q_EMIT m_state.changed();
}

void DashboardRoster::changeRosterDay(const QDateTime &date)
{
    // Has to run before the selected day changes, while the roster on screen and the selected day
    // still belong together.
    cacheCurrentRosterAssignments();
    const std::optional<RosterViewSnapshot> cached = m_rosterViewCache.read(rosterCacheKeyFor(date));
    // A cached day appears at once and, if it has entries, loads without the loading state.
    // Otherwise the day starts with empty slots, and the empty assignments make the load show that
    // it is loading.
    if (cached)
        m_state.setRosterLayout(cached->exactSlots, exactSlotStarts(cached->exactSlots), cached->slotAssignments);
    else
        m_state.setRosterLayout({}, m_state.buildDaySlots(date), {});
    m_state.setSelectedDay(date);
    Q_EMIT m_state.changed();
    bindScheduleDayStream();
    // Started after the selected day is set, because the load takes its day from the state.
    ErrorZone::launch(loadRoster(false), this);
    ErrorZone::launch(m_state.catchups().load(), this);
}

QCoro::Task<> DashboardRoster::pickDay()
{
    QPointer<DashboardRoster> self(this);
    const QDate today = Clock::now().date();
    // The shared pointer keeps the dialogs alive while the picker is open, even if the dashboard
    // goes away.
    const std::shared_ptr<InstitutionDashboardDialogs> dialogs = m_state.sharedDialogs();
    // The range runs from the first day of last year to the last day of next year. No value comes
    // back when nothing was picked, and the day then stays.
    const std::optional<QDate> picked = co_await dialogs->pickDate(
        m_state.selectedDay().toLocalTime().date(), QDate(today.year() - 1, 1, 1), QDate(today.year() + 1, 12, 31));
    if (!self || !picked || !m_state.isMounted())
        co_return;
    changeRosterDay(QDateTime(*picked, QTime(0, 0)));
}
