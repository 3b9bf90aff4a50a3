/*
 * Brings roster days from the cloud into the local schedule table and decides when they are read
 * again. A day event and a seed both end in the same replace step, which maps the rows to local
 * learners and rewrites the day in one transaction under the database write lock. Each of the two
 * first takes a snapshot of counters, sync scope and pending saves, wrapped in a check that is
 * repeated after waits and once more inside the lock. If an edit, a newer request or another scope
 * has come in between, the cloud rows are dropped. The two timed refreshes at the end limit
 * themselves with a running flag and the time of their last start.
 */
#include "screens/institution_dashboard/dashboard_roster.h"

#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "backend/app_contract/kestrova_api_error.h"
#include "core/app_exception.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "backend/session/sync_scope.h"
#include "backend/tenant/active_tenant_store.h"
#include "kit/ui/kestrova_copy.h"
#include "data/database/db_values.h"
#include "data/database/db_write_lock.h"
#include "features/centre/dashboard/roster/data/weekly_roster_cache.h"
#include "features/centre/dashboard/roster/domain/roster_student_index.h"
#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "backend/sync/node_sync_service.h"
#include "core/utils/json_read.h"

#include <QJsonDocument>
#include <QJsonObject>

// The cloud's roster days on this device: a day event of the binding, the cloud seed of an empty
// or refreshed day, replacing the stored day, and the due re-reads of the tick. Changes of this
// device that still wait in the outbox always win over the cloud.

namespace {
// Turns a booking into the text kept in its column: an object or map becomes compact JSON, for
// example {"a":1}, a missing or null booking stays a null value, and anything else goes through
// textOf.
QVariant cloudBookingText(const QVariant &booking)
{
    if (!booking.isValid() || booking.isNull())
        return QVariant();
    QJsonObject object;
    if (booking.typeId() == QMetaType::QJsonObject)
        object = booking.toJsonObject();
    else if (booking.typeId() == QMetaType::QVariantMap)
        object = QJsonObject::fromVariantMap(booking.toMap());
    else
        return textOf(booking);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Must run inside the caller's transaction, so that the delete, the inserts and the marks take
// effect together or not at all. An empty row list is valid: the day is cleared and still marked
// for the known spaces.
QCoro::Task<> writeCloudRosterDay(SqliteTransaction transaction, QStringList ids, QString canonical, QString dayIso,
                                  QList<QVariantMap> rows, QString space, QString weekdayLabel)
{
    QVariantList idArgs;
    for (const QString &id : std::as_const(ids))
        idArgs.append(id);
    const QString in = sqlPlaceholders(ids.size());
    QStringList spaces{space.trimmed()};
    // Read before the delete, since a space that occurs only in this day's rows could no longer be
    // found afterwards. The id list stands twice in the statement, so its values are bound twice:
    // two ids give four bound values.
    const QList<QVariantMap> known = co_await transaction.rawQuery(
        QStringLiteral("SELECT COALESCE(teaching_space_slug, '') AS space FROM schedule WHERE franchise_id IN (%1) "
                       "UNION SELECT COALESCE(teaching_space_slug, '') AS space FROM schedule_weekly_days "
                       "WHERE franchise_id IN (%1)")
            .arg(in),
        idArgs + idArgs);
    for (const QVariantMap &row : known)
        spaces.append(textOf(row.value(QStringLiteral("space"))));
    for (const QVariantMap &row : std::as_const(rows))
        spaces.append(firstNonBlankText(row, {"teaching_space_slug", "teachingSpaceSlug"}));
    spaces.removeDuplicates();

    // Clears the day under every id of the centre, while the new rows are stored under the
    // canonical id only. Rows left under another id would otherwise stand beside the new ones.
    co_await transaction.execute(QStringLiteral("DELETE FROM schedule WHERE franchise_id IN (%1) AND day = ?").arg(in),
                                 idArgs + QVariantList{dayIso});
    QList<QVariantList> inserts;
    for (const QVariantMap &row : std::as_const(rows)) {
        const QString learner = firstNonBlankText(row, {"student_slug", "studentSlug"});
        const QString slot = firstNonBlankText(row, {"slot", "time"});
        // A row without a learner or a slot is skipped, and the rest of the day is still stored.
        if (learner.isEmpty() || slot.isEmpty())
            continue;
        const QString weekDay = textOf(row.value(QStringLiteral("week_day")));
        const QString rowDay = textOf(row.value(QStringLiteral("day")));
        // The row's own weekday and day come first; the arguments only fill in blanks.
        inserts.append({canonical, weekDay.isEmpty() ? weekdayLabel : weekDay, rowDay.isEmpty() ? dayIso : rowDay, slot,
                        cloudBookingText(row.value(QStringLiteral("zentaro_booking"))), learner,
                        dbvalues::storedText(firstNonBlankText(row, {"teaching_space_slug", "teachingSpaceSlug"})),
                        dbvalues::storedText(firstNonBlankText(row, {"class_session_slug", "classSessionSlug"}))});
    }
    if (!inserts.isEmpty())
        co_await transaction.executeAll(
            QStringLiteral("INSERT OR REPLACE INTO schedule (franchise_id, week_day, day, slot, zentaro_booking, "
                           "student_slug, teaching_space_slug, class_session_slug) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            inserts);
    // Every space the centre stores becomes a day of its own here; an authored date stays authored.
    for (const QString &each : std::as_const(spaces))
        co_await WeeklyRosterCache::mark(transaction, ids, canonical, dayIso, dbvalues::storedText(each), false);
}
} // namespace

// Returns at once; the work goes on in the launched coroutine.
void DashboardRoster::handleScheduleDayEvent(const QList<QVariantMap> &rows)
{
    ErrorZone::launch(applyScheduleDayEvent(rows), this);
}

QCoro::Task<> DashboardRoster::applyScheduleDayEvent(QList<QVariantMap> rows)
{
    QPointer<DashboardRoster> self(this);
    // Raising the counter retires events still in progress: if event 4 is waiting when event 5
    // arrives, the counter reads 5 and the next check of event 4 fails.
    const int event = ++m_dayStreamEventGeneration;
    const int revision = m_rosterEditRevision;
    const int binding = m_dayStreamGeneration;
    const QString day = m_dayStreamDay;
    const QString space = m_dayStreamSpace;
    const std::optional<QString> scope = m_dayStreamScope;
    // True while the same binding, day, space and scope are in view, no newer event has come, no
    // save is pending and no edit was made since the start. The lambda holds the QPointer and
    // tests it first, so it may be called after the roster is gone.
    const std::function<bool()> current = [self, event, revision, binding, day, space, scope] {
        return self && self->m_state.isMounted() && self->m_dayStreamGeneration == binding
            && self->m_dayStreamEventGeneration == event && self->m_pendingRosterSaves == 0
            && self->m_rosterEditRevision == revision && currentSyncScope() == scope && self->selectedDayIso() == day
            && self->activeScheduleTeachingSpaceSlug() == space;
    };
    try {
        if (!current())
            co_return;
        // A change to this day still waiting to be sent ends the event, because the cloud rows do
        // not contain it yet and would overwrite it.
        if (co_await NodeSyncService::instance().hasPendingSchedule(day, m_state.scheduleStorageFranchiseId()))
            co_return;
        if (!current())
            co_return;
        const SqliteDatabase database = co_await m_state.facade().database();
        if (!current())
            co_return;
        const QStringList ids = co_await InstitutionDashboardState::resolveScheduleFranchiseIds(
            database, m_state.scheduleFranchiseIdFallbacks());
        if (!current())
            co_return;
        co_await replaceRosterRowsFromCloud(database, ids, day, rows, current, space,
                                            InstitutionDashboardState::actualWeekDayLabelForDay(m_state.selectedDay()));
        // Checked again because the view may have moved on during the write; the stored day is
        // then kept without a reload for it.
        if (current())
            ErrorZone::launch(loadRoster(false, false, true), this);
    } catch (...) {
        // An event that cannot be applied leaves the stored day as it is.
    }
}

QString DashboardRoster::rosterNotRefreshedText() const
{
    return KestrovaCopy::of(m_state.routePage()).text(QStringLiteral("roster.notRefreshed"));
}

// The flag is set even during a refresh or when unmounted, but the text and message are held back
// then. If the text already stands, repeated failures do not show the message again.
void DashboardRoster::rosterDayUnreadable()
{
    m_rosterDayUnreadable = true;
    if (m_rosterRefreshing || !m_state.isMounted())
        return;
    const QString failed = rosterNotRefreshedText();
    if (m_rosterStatusText == failed)
        return;
    setRosterStatusText(failed);
    m_state.showDashboardSnackBar(failed);
}

void DashboardRoster::rosterDayRead()
{
    m_rosterDayUnreadable = false;
    // Clears only the "not refreshed" text, so a status set by something else stays.
    if (!m_rosterRefreshing && m_rosterStatusText == rosterNotRefreshedText())
        setRosterStatusText(std::nullopt);
}

// Returns true only if the rows were handed to the replace step and the check still holds
// afterwards. Pending changes, no answer, an unreadable answer or any other exception give false.
QCoro::Task<bool> DashboardRoster::seedRosterFromFirestore(SqliteDatabase database, QStringList ids, QString dayIso,
                                                           QString space, QString weekdayLabel)
{
    QPointer<DashboardRoster> self(this);
    // Counted per day, so seeds of different days do not cancel each other. A day without an entry
    // counts as 0: its first seed is 1, and a second one raises it to 2 and makes the first
    // outdated.
    const int seed = m_rosterSeedGeneration.value(dayIso) + 1;
    m_rosterSeedGeneration.insert(dayIso, seed);
    const int revision = m_rosterEditRevision;
    // Together with the edit revision this reveals a change made during the cloud read, even one
    // that has already left the queue by the time of the next check.
    const int changes = NodeSyncService::instance().scheduleQueueRevision();
    const std::optional<QString> scope = currentSyncScope();
    const std::function<bool()> stillCurrent = [self, dayIso, seed, revision, changes, scope] {
        return self && self->m_state.isMounted() && self->m_rosterSeedGeneration.value(dayIso) == seed
            && self->m_pendingRosterSaves == 0 && self->m_rosterEditRevision == revision
            && NodeSyncService::instance().scheduleQueueRevision() == changes && currentSyncScope() == scope;
    };
    if (!stillCurrent())
        co_return false;
    const QString canonical = resolveCanonicalFranchiseId(m_state.franchiseId());
    try {
        if (co_await NodeSyncService::instance().hasPendingSchedule(dayIso, canonical) || !self)
            co_return false;
        std::optional<QList<QVariantMap>> rows;
        try {
            rows = co_await m_state.facade().loadScheduleDayFromCloud(dayIso, canonical);
        } catch (const KestrovaApiError &) {
            // Only an answer that arrived unreadable fails here; the stored day stays.
            if (self && stillCurrent())
                self->rosterDayUnreadable();
            co_return false;
        }
        if (!self)
            co_return false;
        // Comes before the currency check, because a readable answer ends the unreadable state
        // even when its rows are too old to store.
        if (rows)
            rosterDayRead();
        // No value means there is nothing to apply and the stored day stays. An empty list is a
        // value and goes on to clear the day.
        if (!rows || !stillCurrent())
            co_return false;
        // Asked a second time because an edit may have been queued while the cloud was answering.
        if (co_await NodeSyncService::instance().hasPendingSchedule(dayIso, canonical) || !stillCurrent())
            co_return false;
        co_await replaceRosterRowsFromCloud(database, ids, dayIso, *rows, stillCurrent, space, weekdayLabel);
        co_return stillCurrent();
    } catch (...) {
        co_return false;
    }
}

// The roster's state is read only before the first wait. The locked part works on captured copies,
// so it does not need the roster itself to stay alive.
QCoro::Task<> DashboardRoster::replaceRosterRowsFromCloud(SqliteDatabase database, QStringList ids, QString dayIso,
                                                          QList<QVariantMap> rows, std::function<bool()> stillCurrent,
                                                          QString space, QString weekdayLabel)
{
    // Without ids there is no centre whose rows could be replaced. Both callers catch this and
    // keep the stored day.
    if (ids.isEmpty())
        throw StateError(QStringLiteral("The centre of the roster is not known."));
    QList<QVariantMap> students;
    for (const StudentRow &student : std::as_const(m_state.students())) {
        if (student)
            students.append(*student);
    }
    const RosterStudentIndex index(students);
    QList<QVariantMap> localRows;
    localRows.reserve(rows.size());
    for (const QVariantMap &row : std::as_const(rows))
        localRows.append(index.localScheduleRow(row));
    const QString canonical = m_state.scheduleStorageFranchiseId();
    co_await withDbWriteLock([database, ids, canonical, dayIso, localRows, stillCurrent, space,
                              weekdayLabel](DbWriteScope) -> QCoro::Task<> {
        // Tested inside the lock, just before the write.
        if (!stillCurrent())
            co_return;
        co_await WeeklyRosterCache::ensure(database);
        co_await database.transaction(
            [ids, canonical, dayIso, localRows, space, weekdayLabel](SqliteTransaction transaction) {
                return writeCloudRosterDay(transaction, ids, canonical, dayIso, localRows, space, weekdayLabel);
            });
    });
}

QCoro::Task<> DashboardRoster::refreshAuthoritativeRosterIfDue()
{
    if (!m_state.dashboardVisible() || m_state.selectedTab() != InstitutionDashboardState::rosterTab
        || m_pendingRosterSaves > 0 || m_state.initialDataLoading() || m_authoritativeRosterRefreshing)
        co_return;
    const QDateTime now = Clock::now();
    // Without a stored time the first call runs at once. With an interval of 60000, a call 59999
    // ms after the last start returns and one at 60000 ms goes on.
    if (m_lastAuthoritativeRosterRefreshAt
        && m_lastAuthoritativeRosterRefreshAt->msecsTo(now) < m_state.options().authoritativeRosterInterval.count())
        co_return;
    QPointer<DashboardRoster> self(this);
    m_authoritativeRosterRefreshing = true;
    // Stored before the load, so a failed refresh also waits out the full interval instead of
    // retrying on the next call.
    m_lastAuthoritativeRosterRefreshAt = now;
    try {
        co_await loadRoster(false, true, true);
    } catch (...) {
        qCWarning(lcRoster).noquote() << QStringLiteral("⚠️ authoritative roster refresh failed: ")
                + describeError(std::current_exception());
    }
    // Placed after the catch so that failure clears the flag too; left set, it would block every
    // later refresh.
    if (self)
        m_authoritativeRosterRefreshing = false;
}

// Reloads only the catch-ups, and unlike the roster refresh it runs on any tab and during pending
// saves, as long as the dashboard is visible.
QCoro::Task<> DashboardRoster::refreshLiveRosterSignals()
{
    if (!m_state.dashboardVisible() || m_liveRosterSignalsRefreshing)
        co_return;
    const QDateTime now = Clock::now();
    if (m_lastLiveRosterSignalsAt
        && m_lastLiveRosterSignalsAt->msecsTo(now) < m_state.options().liveRosterSignalsInterval.count())
        co_return;
    QPointer<DashboardRoster> self(this);
    // Time and flag are set before the wait, so a second call arriving meanwhile returns early.
    m_lastLiveRosterSignalsAt = now;
    m_liveRosterSignalsRefreshing = true;
    try {
        co_await m_state.catchups().load();
    } catch (...) {
        qCWarning(lcRoster).noquote() << QStringLiteral("⚠️ live roster refresh failed: ")
                + describeError(std::current_exception());
    }
    if (self)
        m_liveRosterSignalsRefreshing = false;
}
