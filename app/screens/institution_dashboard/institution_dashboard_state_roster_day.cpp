/*
 * Holds the day's slots, assignments and timing, and derives dates, labels and storage rows from
 * them. The timetable comes through a handle keyed by centre: timetableController() obtains it,
 * followTimetableController() binds to the controller it currently holds, and each state change is
 * passed on as changed, with the timing applied again once a load ends. An explicit timing profile
 * wins over the stored start time and slot length. Stored days are read by a list of centre ids
 * and turned into uniform maps, with slot text and booking checked on the way.
 */
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "backend/tenant/active_tenant_store.h"
#include "core/clock.h"
#include "core/logging.h"
#include "data/database/sqlite_database.h"
#include "features/centre/dashboard/roster/data/weekly_roster_cache.h"
#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "core/utils/json_read.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

// The roster day the tabs share: its timing and slot starts, the timetable it is timed by, the
// centre ids and rows it is stored under, and the day and slot text rules.

namespace {
// Monday is index 0, so Qt's weekday numbers 1 to 7 need one taken off.
const QStringList kRosterWeekdayLabels = {
    QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"), QStringLiteral("Thu"),
    QStringLiteral("Fri"), QStringLiteral("Sat"), QStringLiteral("Sun"),
};

// The whole text must be a number: "08" gives 8, while "8a" and an empty part give nothing.
std::optional<int> wholeSlotPart(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}
} // namespace

QList<QDateTime> InstitutionDashboardState::buildDaySlots(const QDateTime &day,
                                                          const std::optional<TimetableProfile> &timingProfile) const
{
    // Without a given profile, the breaks come from the timetable's own profile, while start time
    // and slot length fall back to the stored members.
    const QList<RosterSpecialSessionAt> breaks =
        specialSessionsForDay(day, timingProfile ? timingProfile : rosterTimingProfile(timetableState()));
    return buildRosterDaySlots(day.date(), effectiveRosterStartTime(timingProfile), effectiveRosterSlotLength(timingProfile),
                               breaks);
}

void InstitutionDashboardState::setRosterTiming(const QString &startTime, qint64 slotLengthMinutes,
                                                const QList<QDateTime> &starts)
{
    m_rosterStartTime = startTime;
    m_rosterSlotLength = slotLengthMinutes;
    // With an exact layout present the starts belong to it and stay as they are; start time and
    // length are stored either way.
    if (m_exactSlots.isEmpty())
        m_slots = starts;
}

// The three are replaced together because a position in m_slots is also the key into
// m_slotAssignments. Like the other setters here, this does not emit changed.
void InstitutionDashboardState::setRosterLayout(QList<ExactRosterSlotPtr> exactSlots, QList<QDateTime> starts,
                                                RosterSlotAssignments assignments)
{
    m_exactSlots = std::move(exactSlots);
    m_slots = std::move(starts);
    m_slotAssignments = std::move(assignments);
}

void InstitutionDashboardState::setStudentSlotIndex(QHash<QString, int> index)
{
    m_studentSlotIndex = std::move(index);
}

void InstitutionDashboardState::setSlotLearners(int slotIndex, QList<QVariantMap> entries)
{
    // Replaces the slot's whole list rather than adding to it, and leaves m_studentSlotIndex
    // alone; that index is changed through setLearnerSlot() or setStudentSlotIndex().
    m_slotAssignments.insert(slotIndex, std::move(entries));
}

void InstitutionDashboardState::setLearnerSlot(const QString &key, std::optional<int> slotIndex)
{
    // No slot means the key is removed, so a lookup never meets a placeholder index.
    if (slotIndex)
        m_studentSlotIndex.insert(key, *slotIndex);
    else
        m_studentSlotIndex.remove(key);
}

void InstitutionDashboardState::setFirstRosterSlug(std::optional<QString> slug)
{
    m_firstRosterSlug = std::move(slug);
}

// Takes the handle on first use and again when the centre id no longer equals its key. The result
// is null while the handle has no value, so callers must test it.
InstitutionTimetableController *InstitutionDashboardState::timetableController()
{
    if (!m_timetableHandle || m_timetableHandle->key() != m_franchiseId) {
        m_timetableHandle = timetableControllerProvider(m_franchiseId);
        // A new account replaces the controller: the state follows the new one.
        disconnect(m_timetableHandleConnection);
        m_timetableHandleConnection = connect(m_timetableHandle.get(), &AutoDisposeEntryBase::changed, this,
                                              [this] { followTimetableController(); });
        // Called at once as well as on the signal, because the handle may already hold its
        // controller and then have no change to announce.
        followTimetableController();
    }
    const TimetableControllerPtr *controller = m_timetableHandle->value().valueOrNull();
    return controller ? controller->get() : nullptr;
}

InstitutionTimetableState InstitutionDashboardState::timetableState() const
{
    // Being const, this does not obtain a handle: until timetableController() has run, readers get
    // a default state.
    if (!m_timetableHandle)
        return {};
    const TimetableControllerPtr *controller = m_timetableHandle->value().valueOrNull();
    return controller && *controller ? (*controller)->state() : InstitutionTimetableState();
}

QList<RosterSpecialSessionAt> InstitutionDashboardState::specialSessionsForDay(
    const QDateTime &day, const std::optional<TimetableProfile> &profile) const
{
    // The leading :: picks the free function; without it the name would find this member. The same
    // holds for the other wrappers that share a name with their rule.
    return ::specialSessionsForDay(day.date(), profile ? profile : rosterTimingProfile(timetableState()),
                                   m_rosterStartTime);
}

QString InstitutionDashboardState::normalizeRosterStartTime(const QString &text) const
{
    return ::normalizeRosterStartTime(text, m_rosterStartTime);
}

QString InstitutionDashboardState::effectiveRosterStartTime(const std::optional<TimetableProfile> &profile) const
{
    return profile ? normalizeRosterStartTime(profile->startTime) : m_rosterStartTime;
}

qint64 InstitutionDashboardState::effectiveRosterSlotLength(const std::optional<TimetableProfile> &profile) const
{
    // Only the profile's length is clamped here; the stored one is returned as setRosterTiming()
    // left it.
    return profile ? clampRosterSlotLength(profile->durationMinutes) : m_rosterSlotLength;
}

std::optional<TimetableProfile> InstitutionDashboardState::rosterTimingProfile(const InstitutionTimetableState &state)
{
    return ::rosterTimingProfile(state);
}

bool InstitutionDashboardState::isRosterProfileId(const QString &profileId)
{
    return isRosterTimingProfileId(profileId);
}

QString InstitutionDashboardState::activeRosterTeachingSpaceSlug(
    const std::optional<InstitutionTimetableState> &state) const
{
    return ::activeRosterTeachingSpaceSlug(state ? *state : timetableState());
}

bool InstitutionDashboardState::isSameCalendarDay(const QDateTime &a, const QDateTime &b)
{
    // Both are turned to local time before the dates are compared: at UTC+2, 22:30 UTC on Monday
    // is already Tuesday. Invalid times match nothing, not even each other.
    return a.isValid() && b.isValid() && a.toLocalTime().date() == b.toLocalTime().date();
}

bool InstitutionDashboardState::isViewingToday() const
{
    const QDateTime now = Clock::now();
    // On a Saturday or Sunday this is false whichever day is selected.
    return now.date().dayOfWeek() <= 5 && isSameCalendarDay(m_selectedDay, now);
}

void InstitutionDashboardState::followTimetableController()
{
    if (m_disposed || !m_timetableHandle)
        return;
    const TimetableControllerPtr *held = m_timetableHandle->value().valueOrNull();
    InstitutionTimetableController *controller = held ? held->get() : nullptr;
    // The handle can signal without a new controller; stopping here avoids a needless reconnect
    // and an extra changed.
    if (controller == m_followedTimetableController)
        return;
    // The old connection goes before the null test, so losing the controller also ends the
    // following. In that case changed is not emitted.
    disconnect(m_timetableStateConnection);
    m_followedTimetableController = controller;
    if (!controller)
        return;
    // Taken from the current state so that a load already under way is recognised as finished when
    // the next state arrives.
    m_timetableWasLoading = controller->state().loading;
    m_timetableStateConnection = connect(controller, &InstitutionTimetableController::stateChanged, this,
                                         &InstitutionDashboardState::timetableStateChanged);
    Q_EMIT changed();
}

void InstitutionDashboardState::timetableStateChanged(const InstitutionTimetableState &state)
{
    if (m_disposed)
        return;
    // True only on the step from loading to not loading, so it must be worked out before the flag
    // is overwritten. Two states in a row that are not loading give false.
    const bool finishedLoading = m_timetableWasLoading && !state.loading;
    m_timetableWasLoading = state.loading;
    Q_EMIT changed();
    // The timing waits until after the frame that changed may have caused, and the profile is then
    // read afresh instead of from this signal's state.
    if (finishedLoading)
        afterFrame([this] {
            ErrorZone::launch(m_roster->applyRosterTimingFromProfile(rosterTimingProfile(timetableState()), true),
                              this);
        });
}

QString InstitutionDashboardState::isoDate(const QDateTime &day)
{
    return rosterIsoDate(day.date());
}

QString InstitutionDashboardState::actualWeekDayLabelForDay(const QDateTime &day)
{
    // value() gives an empty label for an invalid date, whose weekday 0 becomes index -1.
    return kRosterWeekdayLabels.value(day.date().dayOfWeek() - 1);
}

QString InstitutionDashboardState::weekdayKey(int weekday)
{
    // The clamp keeps the index within Monday to Friday: 6 gives "Fri" and 0 gives "Mon".
    return kRosterWeekdayLabels.at(std::clamp(weekday - 1, 0, 4));
}

QString InstitutionDashboardState::scheduleKeyForDay(const QDateTime &day)
{
    const int weekday = day.date().dayOfWeek();
    // The range is tested first because weekdayKey() would turn a Saturday into "Fri". A weekend
    // or invalid day gives an empty key.
    return weekday >= 1 && weekday <= 5 ? weekdayKey(weekday) : QString();
}

int InstitutionDashboardState::weekOfYear(const QDateTime &day)
{
    // This is the ISO week, so the first days of January can give 52 or 53, and an invalid date
    // gives 0.
    return day.date().weekNumber();
}

// Gives nothing only for blank text. Text that fits neither time form comes back trimmed, so named
// slots survive.
std::optional<QString> InstitutionDashboardState::normalizeSlot(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QStringList parts = trimmed.split(QLatin1Char(':'));
    // Only the first two parts are read, each clamped to the clock: "8:5" gives "08:05", "8:05:30"
    // gives "08:05" and "25:70" gives "23:59".
    if (parts.size() >= 2) {
        const std::optional<int> hour = wholeSlotPart(parts.at(0).trimmed());
        const std::optional<int> minute = wholeSlotPart(parts.at(1).trimmed());
        if (hour && minute)
            return QStringLiteral("%1:%2")
                .arg(std::clamp(*hour, 0, 23), 2, 10, QLatin1Char('0'))
                .arg(std::clamp(*minute, 0, 59), 2, 10, QLatin1Char('0'));
    }
    const bool digitsOnly = std::all_of(trimmed.cbegin(), trimmed.cend(),
                                        [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    // "830" is padded to "0830" and becomes "08:30". Shorter digit runs such as "12" do not show
    // whether they are hours or minutes and stay as they are.
    if (digitsOnly && (trimmed.size() == 3 || trimmed.size() == 4)) {
        const QString padded = trimmed.rightJustified(4, QLatin1Char('0'));
        return padded.left(2) + QLatin1Char(':') + padded.right(2);
    }
    return trimmed;
}

// Accepts JSON text, a variant map or a JSON object and brings each to a map. Broken JSON, a JSON
// array or another type gives nothing.
std::optional<QVariantMap> InstitutionDashboardState::decodeZentaroBooking(const QVariant &value)
{
    QVariantMap map;
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return std::nullopt;
        map = document.object().toVariantMap();
    } else if (value.typeId() == QMetaType::QVariantMap) {
        map = value.toMap();
    } else if (value.typeId() == QMetaType::QJsonObject) {
        map = value.toJsonObject().toVariantMap();
    } else {
        return std::nullopt;
    }
    // Being well formed is not enough: a map with no source, or with one other than these two, is
    // refused.
    const QString source = textOf(map.value(QStringLiteral("source")));
    if (source != QLatin1String("zentaro_student_schedules") && source != QLatin1String("kestrova_roster_override"))
        return std::nullopt;
    return map;
}

QString InstitutionDashboardState::scheduleStorageFranchiseId() const
{
    return resolveCanonicalFranchiseId(m_franchiseId);
}

// Aliases come first in their given order, and the canonical id is added last if not yet there.
// Aliases " 12", "12" and "" with canonical "north" give "12", "north".
QStringList InstitutionDashboardState::scheduleFranchiseIdFallbacks() const
{
    QStringList ids;
    for (const QString &alias : resolveFranchiseAliasIds(m_franchiseId)) {
        const QString trimmed = alias.trimmed();
        if (!trimmed.isEmpty() && !ids.contains(trimmed))
            ids.append(trimmed);
    }
    const QString canonical = scheduleStorageFranchiseId().trimmed();
    if (!canonical.isEmpty() && !ids.contains(canonical))
        ids.append(canonical);
    return ids;
}

QCoro::Task<QStringList> InstitutionDashboardState::resolveScheduleFranchiseIds(SqliteDatabase database,
                                                                                QStringList fallbacks)
{
    QStringList ids = fallbacks;
    // With no ids the query would have empty IN lists and nothing to find.
    if (ids.isEmpty())
        co_return ids;
    const QString placeholders = sqlPlaceholders(ids.size());
    QVariantList args;
    // The placeholder list stands three times in the query, so the ids are bound three times: two
    // ids make six arguments.
    for (int list = 0; list < 3; ++list) {
        for (const QString &id : std::as_const(fallbacks))
            args.append(id);
    }
    try {
        const QList<QVariantMap> rows = co_await database.rawQuery(
            QStringLiteral("SELECT id, franchise_id, slug FROM franchises WHERE CAST(id AS TEXT) IN (%1) "
                           "OR franchise_id IN (%1) OR slug IN (%1)")
                .arg(placeholders),
            args);
        // New ids go behind the fallbacks, and empty or repeated ones are skipped, so the order of
        // the known ids holds.
        auto add = [&ids](const QString &id) {
            if (!id.isEmpty() && !ids.contains(id))
                ids.append(id);
        };
        for (const QVariantMap &row : rows) {
            add(textOf(row.value(QStringLiteral("id"))));
            add(textOf(row.value(QStringLiteral("franchise_id"))));
            add(textOf(row.value(QStringLiteral("slug"))));
        }
    } catch (...) {
        // An unreadable centre table leaves the ids known without it.
    }
    co_return ids;
}

QCoro::Task<> InstitutionDashboardState::ensureScheduleWriteSchema(SqliteDatabase database)
{
    co_await WeeklyRosterCache::ensure(database);
    // The columns come before the indexes built on them. SQLite has no "if not exists" for adding
    // a column, so those steps throw on a table that already has them.
    const QStringList steps = {
        QStringLiteral("ALTER TABLE schedule ADD COLUMN teaching_space_slug TEXT DEFAULT ''"),
        QStringLiteral("ALTER TABLE schedule ADD COLUMN class_session_slug TEXT DEFAULT ''"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_schedule_space ON schedule(teaching_space_slug)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_schedule_session ON schedule(class_session_slug)"),
    };
    for (const QString &step : steps) {
        // Each step has its own try, so a column that is already there does not keep the later
        // indexes from being made.
        try {
            co_await database.execute(step);
        } catch (...) {
            // Most often the column or index is there already.
        }
    }
}

QCoro::Task<QList<QVariantMap>> InstitutionDashboardState::fetchScheduleFromAws(QDateTime date, QStringList ids,
                                                                                QString space, QString weekdayKey,
                                                                                QString)
{
    // Nothing of the state is read after the first wait: a timed-out read may end after it.
    const QString dayIso = isoDate(date);
    // Started before the first wait because it goes through m_facade; the log line below reads
    // m_franchiseId here for the same reason. Later steps use only locals, parameters and static
    // functions.
    auto databaseTask = m_facade->database();
    qCDebug(lcRoster).noquote()
        << QStringLiteral("[roster] read day centre=%1 weekday=%2 date=%3").arg(m_franchiseId, weekdayKey, dayIso);
    const SqliteDatabase database = co_await std::move(databaseTask);
    co_await WeeklyRosterCache::ensure(database);
    // Errors are not caught here, so a failed read reaches whoever awaits the task and is not
    // mistaken for an empty day.
    const QList<QVariantMap> stored = co_await WeeklyRosterCache::read(database, ids, dayIso, space);
    QList<QVariantMap> entries;
    entries.reserve(stored.size());
    for (const QVariantMap &row : stored) {
        const QString slotText = textOf(row.value(QStringLiteral("slot")));
        const std::optional<QVariant> booking = [&]() -> std::optional<QVariant> {
            const std::optional<QVariantMap> decoded =
                decodeZentaroBooking(row.value(QStringLiteral("zentaro_booking")));
            return decoded ? std::optional<QVariant>(*decoded) : std::nullopt;
        }();
        // The session key is written even when its text is empty, and scheduleRequestQuery() goes
        // by the key's presence. A refused booking leaves an invalid value, and a blank slot keeps
        // its stored text.
        entries.append(QVariantMap{
            {QStringLiteral("slot"), normalizeSlot(slotText).value_or(slotText)},
            {QStringLiteral("studentNumber"), textOf(row.value(QStringLiteral("student_slug")))},
            {QStringLiteral("_rosterSessionSlug"), textOf(row.value(QStringLiteral("class_session_slug")))},
            {QStringLiteral("zentaro_booking"), booking.value_or(QVariant())},
        });
    }
    co_return entries;
}
