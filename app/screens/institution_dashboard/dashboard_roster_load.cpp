#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "backend/tenant/active_tenant_store.h"
#include "data/database/db_write_lock.h"
#include "features/centre/dashboard/roster/data/weekly_roster_cache.h"
#include "features/centre/dashboard/roster/domain/exact_roster_layout.h"
#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "features/centre/dashboard/views/institution_dashboard_dialogs.h"
#include "backend/sync/node_sync_service.h"
#include "core/utils/json_read.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>

// The roster day load: which centre ids the day is stored under, the read of the day's rows, and
// the slot grid and learner entries made from them; also changing and picking the day.

namespace {
const QStringList kRosterWeekdayLabels = {
    QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"), QStringLiteral("Thu"),
    QStringLiteral("Fri"), QStringLiteral("Sat"), QStringLiteral("Sun"),
};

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

std::optional<int> wholeSlotPart(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}
} // namespace

QString InstitutionDashboardState::isoDate(const QDateTime &day)
{
    return rosterIsoDate(day.date());
}

QString InstitutionDashboardState::actualWeekDayLabelForDay(const QDateTime &day)
{
    return kRosterWeekdayLabels.value(day.date().dayOfWeek() - 1);
}

QString InstitutionDashboardState::weekdayKey(int weekday)
{
    return kRosterWeekdayLabels.at(std::clamp(weekday - 1, 0, 4));
}

QString InstitutionDashboardState::scheduleKeyForDay(const QDateTime &day)
{
    const int weekday = day.date().dayOfWeek();
    return weekday >= 1 && weekday <= 5 ? weekdayKey(weekday) : QString();
}

QString InstitutionDashboardState::scheduleKey() const
{
    return scheduleKeyForDay(m_selectedDay);
}

int InstitutionDashboardState::weekOfYear(const QDateTime &day)
{
    return day.date().weekNumber();
}

std::optional<QString> InstitutionDashboardState::normalizeSlot(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QStringList parts = trimmed.split(QLatin1Char(':'));
    if (parts.size() >= 2) {
        const std::optional<int> hour = wholeSlotPart(parts.at(0).trimmed());
        const std::optional<int> minute = wholeSlotPart(parts.at(1).trimmed());
        if (hour && minute)
            return QStringLiteral("%1:%2")
                .arg(std::clamp(*hour, 0, 23), 2, 10, QLatin1Char('0'))
                .arg(std::clamp(*minute, 0, 59), 2, 10, QLatin1Char('0'));
    }
    const bool digitsOnly = std::all_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    if (digitsOnly && (trimmed.size() == 3 || trimmed.size() == 4)) {
        const QString padded = trimmed.rightJustified(4, QLatin1Char('0'));
        return padded.left(2) + QLatin1Char(':') + padded.right(2);
    }
    return trimmed;
}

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
    const QString source = textOf(map.value(QStringLiteral("source")));
    if (source != QLatin1String("zentaro_student_schedules") && source != QLatin1String("kestrova_roster_override"))
        return std::nullopt;
    return map;
}

QString InstitutionDashboardState::scheduleStorageFranchiseId() const
{
    return resolveCanonicalFranchiseId(m_franchiseId);
}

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
    if (ids.isEmpty())
        co_return ids;
    const QString placeholders = sqlPlaceholders(ids.size());
    QVariantList args;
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
    const QStringList steps = {
        QStringLiteral("ALTER TABLE schedule ADD COLUMN teaching_space_slug TEXT DEFAULT ''"),
        QStringLiteral("ALTER TABLE schedule ADD COLUMN class_session_slug TEXT DEFAULT ''"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_schedule_space ON schedule(teaching_space_slug)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_schedule_session ON schedule(class_session_slug)"),
    };
    for (const QString &step : steps) {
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
    auto databaseTask = m_facade->database();
    qCDebug(lcRoster).noquote() << QStringLiteral("[roster] read day centre=%1 weekday=%2 date=%3")
                                       .arg(m_franchiseId, weekdayKey, dayIso);
    const SqliteDatabase database = co_await std::move(databaseTask);
    co_await WeeklyRosterCache::ensure(database);
    const QList<QVariantMap> stored = co_await WeeklyRosterCache::read(database, ids, dayIso, space);
    QList<QVariantMap> entries;
    entries.reserve(stored.size());
    for (const QVariantMap &row : stored) {
        const QString slotText = textOf(row.value(QStringLiteral("slot")));
        const std::optional<QVariant> booking = [&]() -> std::optional<QVariant> {
            const std::optional<QVariantMap> decoded = decodeZentaroBooking(row.value(QStringLiteral("zentaro_booking")));
            return decoded ? std::optional<QVariant>(*decoded) : std::nullopt;
        }();
        entries.append(QVariantMap{
            {QStringLiteral("slot"), normalizeSlot(slotText).value_or(slotText)},
            {QStringLiteral("studentNumber"), textOf(row.value(QStringLiteral("student_slug")))},
            {QStringLiteral("_rosterSessionSlug"), textOf(row.value(QStringLiteral("class_session_slug")))},
            {QStringLiteral("zentaro_booking"), booking.value_or(QVariant())},
        });
    }
    co_return entries;
}

QCoro::Task<> InstitutionDashboardState::migrateLegacyScheduleFranchiseIds(SqliteDatabase database, QStringList ids)
{
    if (m_legacyScheduleMigrationDone)
        co_return;
    // Set first: a failed run is not tried again while the dashboard lives.
    m_legacyScheduleMigrationDone = true;
    const QString canonical = scheduleStorageFranchiseId().trimmed();
    if (!canonical.contains(QLatin1Char('-')))
        co_return;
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

void InstitutionDashboardState::queueRosterCloudSeed(QString dayIso, SqliteDatabase database, QStringList ids,
                                                     QString space, QString weekdayLabel)
{
    const QString key = dayIso + QLatin1Char('|') + space.trimmed();
    if (m_rosterCloudSeedKeys.contains(key))
        return;
    m_rosterCloudSeedKeys.insert(key);
    ErrorZone::launch(runRosterCloudSeed(std::move(dayIso), std::move(database), std::move(ids), std::move(space),
                                         std::move(weekdayLabel)),
                      this);
}

QCoro::Task<> InstitutionDashboardState::runRosterCloudSeed(QString dayIso, SqliteDatabase database, QStringList ids,
                                                            QString space, QString weekdayLabel)
{
    QPointer<InstitutionDashboardState> self(this);
    bool seeded = false;
    try {
        seeded = co_await seedRosterFromFirestore(database, ids, dayIso, space, weekdayLabel);
    } catch (...) {
        co_return;
    }
    if (!self || !seeded || !isMounted() || selectedDayIso() != dayIso || activeScheduleTeachingSpaceSlug() != space)
        co_return;
    co_await loadRoster(false);
}

QCoro::Task<> InstitutionDashboardState::loadRoster(bool refreshCatchups, bool refreshFromCloud, bool background)
{
    QPointer<InstitutionDashboardState> self(this);
    const int generation = ++m_rosterLoadGeneration;
    const int revision = m_rosterEditRevision;
    const QDateTime day(m_selectedDay.toLocalTime().date(), QTime(0, 0));
    const QString dayIso = isoDate(day);
    const QString weekdayLabel = actualWeekDayLabelForDay(day);
    const QString weekdayKey = scheduleKeyForDay(day);
    const QString space = activeScheduleTeachingSpaceSlug();
    const InstitutionDashboardOptions &options = m_options;
    const auto databaseWait = options.rosterDatabaseWait;
    const auto idsWait = options.rosterCentreIdsWait;
    const auto migrationWait = options.rosterMigrationWait;
    const auto readWait = options.rosterDayReadWait;

    if (m_slotAssignments.isEmpty() && !background) {
        m_rosterLoading = true;
        Q_EMIT changed();
    }

    try {
        const SqliteDatabase database =
            co_await withTimeLimit(m_facade->database(), databaseWait, QStringLiteral("roster database"));
        if (!self)
            co_return;
        const QStringList fallbacks = scheduleFranchiseIdFallbacks();
        QStringList ids;
        try {
            ids = co_await withTimeLimit(resolveScheduleFranchiseIds(database, fallbacks), idsWait,
                                         QStringLiteral("roster centre ids"));
        } catch (const TimeoutException &) {
            ids = fallbacks;
        }
        if (!self)
            co_return;
        if (!ids.isEmpty()) {
            if (refreshFromCloud) {
                try {
                    co_await NodeSyncService::instance().drainPending();
                    if (self)
                        co_await seedRosterFromFirestore(database, ids, dayIso, space, weekdayLabel);
                } catch (...) {
                    // The local rows are shown without the cloud's.
                }
                if (!self)
                    co_return;
            }
            try {
                co_await withTimeLimit(migrateLegacyScheduleFranchiseIds(database, ids), migrationWait,
                                       QStringLiteral("roster centre id migration"));
            } catch (const TimeoutException &) {
                // It may still finish; the read below sees the rows wherever they are.
            }
            if (!self)
                co_return;
            QList<QVariantMap> rows;
            bool read = true;
            try {
                rows = co_await withTimeLimit(fetchScheduleFromAws(day, ids, space, weekdayKey, weekdayLabel), readWait,
                                              QStringLiteral("roster day read"));
            } catch (const TimeoutException &) {
                // A read that did not end in time says nothing about the day: the roster on screen
                // stays, and the cloud is not asked to fill a day that may hold rows.
                read = false;
            }
            if (!self)
                co_return;
            if (read && rows.isEmpty())
                queueRosterCloudSeed(dayIso, database, ids, space, weekdayLabel);
            const bool stillWanted = read && isMounted() && m_pendingRosterSaves == 0 && m_rosterEditRevision == revision
                && m_rosterLoadGeneration == generation && selectedDayIso() == dayIso
                && activeScheduleTeachingSpaceSlug() == space;
            if (stillWanted) {
                applyRosterRows(day, rows);
                if (refreshCatchups)
                    ErrorZone::launch(loadCatchups(), this);
            }
        }
    } catch (...) {
        // A load never reports: the roster on screen stays as it was.
    }
    if (!self)
        co_return;
    finishRosterLoad(generation);
}

void InstitutionDashboardState::applyRosterRows(const QDateTime &day, const QList<QVariantMap> &rows)
{
    m_slotAssignments.clear();
    m_studentSlotIndex.clear();

    const QList<QDateTime> starts = buildDaySlots(day);
    const ExactRosterLayout layout = ExactRosterLayout::build(starts, day.date(), m_rosterSlotLength, rows);
    m_exactSlots = layout.exactSlots;
    m_unplacedRowCount = int(layout.unplacedRows.size());
    m_slots.clear();
    for (const ExactRosterSlotPtr &slot : std::as_const(m_exactSlots))
        m_slots.append(slot->start);

    for (int index = 0; index < m_exactSlots.size(); ++index) {
        for (const QVariantMap &row : m_exactSlots.at(index)->rows) {
            const QString key = firstRosterText(row, {"studentNumber", "student_number", "slug"});
            const QString slotText = firstRosterText(row, {"slot", "time"});
            if (key.isEmpty() || slotText.isEmpty())
                continue;
            m_studentSlotIndex.insert(key, index);
            QVariantMap entry{{QStringLiteral("slug"), key}, {QStringLiteral("name"), key}};
            for (const StudentRow &student : std::as_const(m_students)) {
                if (student && firstRosterText(*student, {"slug", "studentNumber"}) == key) {
                    entry = *student;
                    break;
                }
            }
            entry.insert(QStringLiteral("_rosterSessionSlug"), textOf(row.value(QStringLiteral("_rosterSessionSlug"))));
            entry.insert(QStringLiteral("_zentaroBooking"), row.value(QStringLiteral("zentaro_booking")));
            m_slotAssignments[index].append(entry);
        }
    }

    if (!m_students.isEmpty())
        hydrateSlotAssignmentsWithStudents();
    for (const StudentRow &student : std::as_const(m_students)) {
        if (!student)
            continue;
        const QString key = firstRosterText(*student, {"slug", "studentNumber"});
        const auto found = m_studentSlotIndex.constFind(key);
        if (found != m_studentSlotIndex.constEnd())
            student->insert(QStringLiteral("scheduledSlot"), rosterClockLabel(m_slots.value(*found)));
        else
            student->remove(QStringLiteral("scheduledSlot"));
    }
    // The Students tab's search stays: a person may have typed it while the roster loaded.
    if (!m_students.isEmpty() && slotAssignmentsContainFallbackNames() && hydrateSlotAssignmentsWithStudents())
        updateStudentScheduledTags();
    cacheCurrentRosterAssignments();
}

void InstitutionDashboardState::finishRosterLoad(int generation)
{
    const std::optional<QString> firstSlug = computeFirstRosterSlug();
    if (m_rosterLoadGeneration != generation)
        return;
    m_rosterLoading = false;
    pruneRosterSelection();
    m_firstRosterSlug = firstSlug;
    if (isMounted())
        Q_EMIT changed();
}

void InstitutionDashboardState::pruneRosterSelection()
{
    QSet<QString> keys;
    for (const QList<QVariantMap> &entries : std::as_const(m_slotAssignments)) {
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

void InstitutionDashboardState::beginRosterSave()
{
    ++m_rosterEditRevision;
    ++m_pendingRosterSaves;
}

void InstitutionDashboardState::endRosterSave()
{
    m_pendingRosterSaves = std::max(0, m_pendingRosterSaves - 1);
}

void InstitutionDashboardState::toggleRosterSelectionMode()
{
    m_rosterSelectionMode = !m_rosterSelectionMode;
    if (!m_rosterSelectionMode)
        m_rosterSelection.clear();
    Q_EMIT changed();
}

void InstitutionDashboardState::toggleRosterStudentSelection(const QString &key)
{
    if (key.isEmpty())
        return;
    if (m_rosterSelection.removeOne(key)) {
        if (m_rosterSelection.isEmpty())
            m_rosterSelectionMode = false;
    } else {
        m_rosterSelection.append(key);
    }
    Q_EMIT changed();
}

void InstitutionDashboardState::changeRosterDay(const QDateTime &date)
{
    cacheCurrentRosterAssignments();
    const std::optional<RosterViewSnapshot> cached = m_rosterViewCache.read(rosterCacheKeyFor(date));
    if (cached) {
        m_exactSlots = cached->exactSlots;
        m_slotAssignments = cached->slotAssignments;
        m_slots.clear();
        for (const ExactRosterSlotPtr &slot : std::as_const(m_exactSlots))
            m_slots.append(slot->start);
    } else {
        m_exactSlots.clear();
        m_slotAssignments.clear();
        m_slots = buildDaySlots(date);
    }
    m_selectedDay = date;
    Q_EMIT changed();
    bindScheduleDayStream();
    ErrorZone::launch(loadRoster(false), this);
    ErrorZone::launch(loadCatchups(), this);
}

QCoro::Task<> InstitutionDashboardState::pickDay()
{
    QPointer<InstitutionDashboardState> self(this);
    const QDate today = Clock::now().date();
    dialogs();
    const std::shared_ptr<InstitutionDashboardDialogs> dialogs = m_dialogs;
    const std::optional<QDate> picked = co_await dialogs->pickDate(m_selectedDay.toLocalTime().date(),
                                                                   QDate(today.year() - 1, 1, 1),
                                                                   QDate(today.year() + 1, 12, 31));
    if (!self || !picked || !isMounted())
        co_return;
    changeRosterDay(QDateTime(*picked, QTime(0, 0)));
}
