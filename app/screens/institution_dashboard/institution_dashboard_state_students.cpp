#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "core/pool_work.h"
#include "core/logging.h"
#include "backend/session/app_session.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_storage.h"
#include "data/database/db_values.h"
#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "features/records/student_sync/centre_roster_repository.h"
#include "features/services/repositories/gateway_parent_repository.h"
#include "features/services/repositories/gateway_student_repository.h"
#include "core/utils/json_read.h"

#include <algorithm>
#include <utility>
#include <vector>

// The centre's learners: the main load from the backend merged with the rows on this device, the
// stored-row fallbacks, the live roster stream and the explicit refresh.

namespace {
const QString kOfflineNotice = QStringLiteral("Offline mode — showing last synced students.");
const QString kGuardianEmptyNotice = QStringLiteral("No students linked to this guardian account online yet.");

const QStringList kLessonProfileKeys{
    "avatar", "narration_enabled", "narration_language", "preferred_wpm", "learning_language",
    "online_language", "online_level", "online_story", "online_story_label", "online_reading_speed",
    "online_reading_method", "online_spelling_speed", "online_percep_reading", "online_percep_reading_speed",
    "online_percep_reading_method", "online_percep_spelling", "online_percep_spelling_speed",
    "online_percep_spelling_adv", "online_percep_spelling_adv_speed", "online_ticket_group", "online_ticket_speed",
    "online_ticket_type", "online_ticket_selected", "online_columns", "online_percep_columns",
};
const QStringList kGuardianFlagKeys{
    "online_selected",    "online_selected_flag",     "is_online_selected",       "selected_online",
    "online_is_selected", "guardian_online_selected", "guardian_selected_online",
};
const QStringList kGuardianSelectedKeys{
    "online_selected_student", "online_selected_student_slug", "selected_online_student",
    "selected_online_student_slug", "selected_student_slug", "guardian_selected_student",
};

StudentRows copiesOfStudentRows(const QList<QVariantMap> &rows)
{
    StudentRows copies;
    copies.reserve(rows.size());
    for (const QVariantMap &row : rows)
        copies.append(std::make_shared<QVariantMap>(row));
    return copies;
}

QString matchKeyOf(const QVariantMap &row)
{
    return InstitutionDashboardState::studentSlug(row).toLower();
}

// The key a stored row answers a backend learner with: "slug", else "studentNumber".
QString storedMatchKeyOf(const QVariantMap &row)
{
    for (const QString &key : {QStringLiteral("slug"), QStringLiteral("studentNumber")}) {
        const QVariant value = row.value(key);
        if (!dbvalues::isNone(value))
            return textOf(value).trimmed().toLower();
    }
    return QString();
}

bool isBlankValue(const QVariant &value)
{
    if (dbvalues::isNone(value))
        return true;
    return value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty();
}

// Keys in first-seen order; a later row under a key replaces the earlier one.
struct StudentIndex
{
    QStringList order;
    QHash<QString, QVariantMap> rows;

    void put(const QString &key, const QVariantMap &row)
    {
        if (!rows.contains(key))
            order.append(key);
        rows.insert(key, row);
    }
    bool isEmpty() const { return order.isEmpty(); }
};

void sortStudentsByName(QList<QVariantMap> &rows)
{
    auto nameOf = [](const QVariantMap &row) {
        const QVariant name = row.value(QStringLiteral("name"));
        return (dbvalues::isNone(name) ? InstitutionDashboardState::studentSlug(row) : textOf(name)).toLower();
    };
    // Each name lowered once, not at every comparison.
    std::vector<std::pair<QString, qsizetype>> names;
    names.reserve(size_t(rows.size()));
    for (qsizetype index = 0; index < rows.size(); ++index)
        names.emplace_back(nameOf(rows.at(index)), index);
    std::stable_sort(names.begin(), names.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<QVariantMap> sorted;
    sorted.reserve(rows.size());
    for (const auto &name : names)
        sorted.append(std::move(rows[name.second]));
    rows = std::move(sorted);
}

// Rows combined with the answer, kept with the rows they came from.
struct CombinedRows
{
    QList<QVariantMap> rows;
    QList<QVariantMap> combined;
};
} // namespace

// An answer as the load turned it into rows, and its rows combined with the stored ones: a load
// that gets the same answer and reads the same rows again makes nothing of them again.
struct StudentsLoadMemo
{
    QList<StudentDto> backend;
    bool guardian = false;
    QList<std::pair<QString, QVariantMap>> indexed;
    QStringList backendSlugs;
    std::optional<QString> chosen;
    std::optional<CombinedRows> device;
    std::optional<CombinedRows> stored;

    const QList<QVariantMap> &combine(std::optional<CombinedRows> &slot, const QList<QVariantMap> &rows) const
    {
        // Equal lists that share their data compare at once.
        if (!slot || slot->rows != rows)
            slot = CombinedRows{rows, InstitutionDashboardState::combineStudentRows(indexed, rows)};
        return slot->combined;
    }
};

namespace {
void logInstitution(const QString &line)
{
    qCDebug(lcInstitution).noquote() << line;
}

void warnInstitution(const QString &line)
{
    qCWarning(lcInstitution).noquote() << line;
}
} // namespace

QList<QVariantMap> InstitutionDashboardState::combineStudentRows(const QList<std::pair<QString, QVariantMap>> &backend,
                                                                 const QList<QVariantMap> &stored)
{
    StudentIndex index;
    for (const auto &[slug, row] : backend) {
        const QString key = slug.trimmed().toLower();
        if (!key.isEmpty())
            index.put(key, row);
    }
    QList<QVariantMap> list;
    if (stored.isEmpty()) {
        for (const QString &key : index.order)
            list.append(index.rows.value(key));
        return list;
    }
    QSet<QString> noted;
    for (const QVariantMap &row : stored) {
        const QString key = matchKeyOf(row);
        noted.insert(key);
        const auto found = index.rows.constFind(key);
        list.append(found != index.rows.constEnd() ? InstitutionDashboardState::mergeStudentRows(row, *found) : row);
    }
    for (const QString &key : index.order) {
        if (!noted.contains(key))
            list.append(index.rows.value(key));
    }
    return list;
}

QString InstitutionDashboardState::studentSlug(const QVariantMap &row)
{
    for (const QString &key : {QStringLiteral("slug"), QStringLiteral("student_slug"), QStringLiteral("studentNumber")}) {
        const QVariant value = row.value(key);
        if (!dbvalues::isNone(value))
            return textOf(value).trimmed();
    }
    return QString();
}

std::optional<bool> InstitutionDashboardState::coerceBool(const QVariant &value)
{
    if (dbvalues::isNone(value))
        return std::nullopt;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::UInt
        || value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::Double)
        return value.toDouble() != 0.0;
    const QString text = textOf(value).trimmed().toLower();
    static const QStringList yes{"1", "true", "yes", "y", "selected", "online"};
    static const QStringList no{"0", "false", "no", "n", "unselected", "offline"};
    if (yes.contains(text))
        return true;
    if (no.contains(text))
        return false;
    return std::nullopt;
}

QVariantMap InstitutionDashboardState::mergeStudentRows(const QVariantMap &first, const QVariantMap &second)
{
    QVariantMap merged = first;
    for (auto it = second.constBegin(); it != second.constEnd(); ++it)
        merged.insert(it.key(), it.value());
    for (const QString &key : kLessonProfileKeys) {
        if (second.contains(key) && !isBlankValue(second.value(key)))
            continue;
        const QVariant kept = first.value(key);
        if (dbvalues::isNone(kept))
            continue;
        if (kept.typeId() != QMetaType::QString || !kept.toString().trimmed().isEmpty())
            merged.insert(key, kept);
    }
    return merged;
}

std::optional<bool> InstitutionDashboardState::guardianSelectionFlag(const QVariantMap &row, const QString &slug)
{
    for (const QString &key : kGuardianFlagKeys) {
        if (!row.contains(key))
            continue;
        if (const std::optional<bool> flag = coerceBool(row.value(key)))
            return flag;
    }
    for (const QString &key : kGuardianSelectedKeys) {
        if (!row.contains(key))
            continue;
        const QVariant value = row.value(key);
        if (const std::optional<bool> flag = coerceBool(value))
            return flag;
        const QString named = textOf(value).trimmed();
        if (!named.isEmpty() && !slug.isEmpty())
            return named.compare(slug, Qt::CaseInsensitive) == 0;
    }
    return std::nullopt;
}

std::optional<QString> InstitutionDashboardState::guardianSelectedSlugFromRow(const QVariantMap &row)
{
    for (const QString &key : kGuardianSelectedKeys) {
        const QVariant value = row.value(key);
        if (dbvalues::isNone(value))
            continue;
        const std::optional<bool> flag = coerceBool(value);
        if (!flag) {
            const QString named = textOf(value).trimmed();
            if (!named.isEmpty())
                return named;
        } else if (*flag) {
            QVariant own = row.value(QStringLiteral("student_slug"));
            if (dbvalues::isNone(own))
                own = row.value(QStringLiteral("slug"));
            const QString slug = textOf(own).trimmed();
            if (!slug.isEmpty())
                return slug;
        }
    }
    return std::nullopt;
}

void InstitutionDashboardState::publishStudents(const StudentRows &rows)
{
    m_studentsProviders->institutionStudentsSourceProvider().setValue(rows);
    m_studentsProviders->institutionStudentsLoadingProvider().setValue(false);
}

StudentRows InstitutionDashboardState::keepingShownRows(const StudentRows &rows) const
{
    if (m_students.isEmpty())
        return rows;
    QHash<QString, StudentRow> shown;
    shown.reserve(m_students.size());
    for (const StudentRow &row : std::as_const(m_students)) {
        if (row)
            shown.insert(matchKeyOf(*row), row);
    }
    StudentRows kept;
    kept.reserve(rows.size());
    for (const StudentRow &row : rows) {
        const auto found = row ? shown.find(matchKeyOf(*row)) : shown.end();
        if (found != shown.end() && **found == *row) {
            // Once: a list naming a learner twice holds two rows.
            kept.append(*found);
            shown.erase(found);
        } else {
            kept.append(row);
        }
    }
    return kept;
}

void InstitutionDashboardState::applyStudents(const StudentRows &fresh, std::optional<GuardianFields> fields)
{
    // A learner whose row is as shown keeps its row, and with it its tile; a list as shown tells nobody.
    const StudentRows rows = keepingShownRows(fresh);
    // Held until every holder has the new rows, then freed on the pool: a large centre's rows
    // took 30-60 ms of the GUI thread to free.
    StudentRows replaced = m_students;
    const bool same = rows == m_students
        && (!fields
            || (fields->guardianView == m_guardianView && fields->selectedSlug == m_guardianSelectedSlug
                && fields->notice == m_studentsNotice));
    m_students = rows;
    if (fields) {
        m_guardianView = fields->guardianView;
        m_guardianSelectedSlug = fields->selectedSlug;
        m_studentsNotice = fields->notice;
    }
    if (!same)
        Q_EMIT changed();
    publishStudents(rows);
    releaseOnPool(std::move(replaced));
}

void InstitutionDashboardState::followUpRosterAfterStudents()
{
    if (!m_students.isEmpty())
        queueRosterRefreshAfterStudents();
    if (hydrateSlotAssignmentsWithStudents() && isMounted()) {
        updateStudentScheduledTags();
        m_firstRosterSlug = computeFirstRosterSlug();
        Q_EMIT changed();
    }
}

bool InstitutionDashboardState::hydrateSlotAssignmentsWithStudents()
{
    QList<QVariantMap> rows;
    rows.reserve(m_students.size());
    for (const StudentRow &row : std::as_const(m_students)) {
        if (row)
            rows.append(*row);
    }
    return hydrateRosterAssignments(m_slotAssignments, rows);
}

void InstitutionDashboardState::updateStudentScheduledTags()
{
    for (const StudentRow &row : std::as_const(m_students)) {
        if (!row)
            continue;
        QString key = textOf(row->value(QStringLiteral("slug")));
        if (key.isEmpty())
            key = textOf(row->value(QStringLiteral("studentNumber")));
        const auto found = key.isEmpty() ? m_studentSlotIndex.constEnd() : m_studentSlotIndex.constFind(key);
        if (found != m_studentSlotIndex.constEnd() && *found >= 0 && *found < m_slots.size())
            row->insert(QStringLiteral("scheduledSlot"), rosterClockLabel(m_slots.at(*found)));
        else
            row->remove(QStringLiteral("scheduledSlot"));
    }
}

std::optional<QString> InstitutionDashboardState::computeFirstRosterSlug()
{
    // Only the first learner of each slot counts: the tour points at a slot's first pill.
    for (auto it = m_slotAssignments.constBegin(); it != m_slotAssignments.constEnd(); ++it) {
        if (it->isEmpty())
            continue;
        const QVariantMap &first = it->first();
        QString key = textOf(first.value(QStringLiteral("slug")));
        if (key.isEmpty())
            key = textOf(first.value(QStringLiteral("studentNumber")));
        if (!key.isEmpty())
            return key;
    }
    return std::nullopt;
}

QCoro::Task<> InstitutionDashboardState::seedStudentsFromLocalCache()
{
    QPointer<InstitutionDashboardState> self(this);
    try {
        const QList<QVariantMap> stored = co_await m_facade->getStudentsForFranchise(m_franchiseId);
        if (!self || stored.isEmpty() || !isMounted())
            co_return;
        const StudentRows rows = copiesOfStudentRows(stored);
        // A list that a load already applied stays; the published list is replaced either way.
        if (m_students.isEmpty()) {
            m_students = rows;
            Q_EMIT changed();
        }
        publishStudents(rows);
        queueRosterRefreshAfterStudents();
    } catch (...) {
        warnInstitution(QStringLiteral("❌ Failed seeding local students: ") + describeError(std::current_exception()));
    }
}

void InstitutionDashboardState::bindRosterStudentsStream()
{
    // Dropping the watch disconnects it.
    m_rosterStudentsSubscription.reset();
    m_rosterStudentsSubscription = m_facade->watchStudentsForFranchise(m_franchiseId);
    if (!m_rosterStudentsSubscription)
        return;
    connect(m_rosterStudentsSubscription.get(), &RosterWatch::changed, this,
            ErrorZone::guarded([this](const QList<QVariantMap> &rows) { applyRosterStudents(rows); }));
    connect(m_rosterStudentsSubscription.get(), &RosterWatch::failed, this, [](const QString &error) {
        warnInstitution(QStringLiteral("⚠️ live centre roster watch failed: ") + error);
    });
}

void InstitutionDashboardState::applyRosterStudents(const QList<QVariantMap> &streamed)
{
    if (!isMounted() || m_guardianView)
        return;
    StudentIndex index;
    for (const QVariantMap &row : streamed) {
        const QString key = matchKeyOf(row);
        if (!key.isEmpty())
            index.put(key, row);
    }
    for (const StudentRow &row : std::as_const(m_students)) {
        const QString key = matchKeyOf(*row);
        if (m_apiStudentSlugs.contains(key) && !index.rows.contains(key))
            index.put(key, *row);
    }
    if (index.isEmpty() && m_apiStudentSlugs.isEmpty() && !m_students.isEmpty()) {
        for (const StudentRow &row : std::as_const(m_students)) {
            const QString key = matchKeyOf(*row);
            if (!key.isEmpty())
                index.put(key, *row);
        }
    }
    QList<QVariantMap> list;
    for (const QString &key : std::as_const(index.order))
        list.append(index.rows.value(key));
    sortStudentsByName(list);
    applyStudents(copiesOfStudentRows(list), std::nullopt);
    followUpRosterAfterStudents();
}

void InstitutionDashboardState::applySharedRosterRows(const QList<QVariantMap> &rows)
{
    if (!isMounted())
        return;
    QHash<QString, QVariantMap> current;
    for (const StudentRow &row : std::as_const(m_students))
        current.insert(matchKeyOf(*row), *row);
    QList<QVariantMap> list;
    QSet<QString> keys;
    for (const QVariantMap &row : rows) {
        const QString key = matchKeyOf(row);
        keys.insert(key);
        const auto found = current.constFind(key);
        list.append(found != current.constEnd() ? mergeStudentRows(*found, row) : row);
    }
    for (const QString &key : std::as_const(m_apiStudentSlugs)) {
        const auto found = current.constFind(key);
        if (!keys.contains(key) && found != current.constEnd()) {
            list.append(*found);
            keys.insert(key);
        }
    }
    sortStudentsByName(list);
    applyStudents(copiesOfStudentRows(list), std::nullopt);
    if (hydrateSlotAssignmentsWithStudents() && isMounted()) {
        updateStudentScheduledTags();
        m_firstRosterSlug = computeFirstRosterSlug();
        Q_EMIT changed();
    }
}

QCoro::Task<> InstitutionDashboardState::loadStudentsByFranchise()
{
    QPointer<InstitutionDashboardState> self(this);
    const int generation = ++m_studentsLoadGeneration;
    // Reset as the load starts: a search typed while the learners load stays and filters them.
    resetStudentsTab();
    m_homeLessonEligibleSlugs.clear();
    m_guardianView = false;
    m_studentsNotice.reset();
    m_guardianSelectedSlug.reset();
    Q_EMIT changed();
    m_studentsProviders->institutionStudentsLoadingProvider().setValue(true);

    SessionData session = co_await SessionStorage().read();
    if (!self)
        co_return;
    const SessionManager *manager = SessionRuntime::manager();
    if (!session.signedIn && manager && manager->hasGatewaySession()) {
        const AppSession &app = manager->session();
        session = SessionData();
        session.hydrated = true;
        session.signedIn = true;
        session.role = userRoleName(app.role);
        const QString centre = app.centreId.value_or(QString()).trimmed();
        session.centreSlug = centre.isEmpty() ? m_franchiseId : centre;
        session.userSlug = app.guardianId.value_or(QString()).isEmpty() ? app.userId : *app.guardianId;
        session.centreName = app.displayName;
        session.displayName = app.displayName;
        session.guardianId = app.guardianId.value_or(QString());
        session.studentSlugs = app.studentSlugs;
        if (app.bootstrap)
            session.linkedStudents = app.bootstrap->linkedStudents;
        logInstitution(QStringLiteral("🧭 institution dashboard using runtime session fallback role=") + session.role
                       + QStringLiteral(" tenant=") + session.centreSlug);
    }
    if (!isMounted() || generation != m_studentsLoadGeneration)
        co_return;
    if (!session.signedIn) {
        logInstitution(QStringLiteral("📦 institution dashboard session not ready yet; using local cache for franchise=")
                       + m_franchiseId);
        co_await loadStudentsFromFranchiseCache(m_franchiseId);
        co_return;
    }

    bool failed = false;
    try {
        const QString role = session.role.toLower();
        const bool guardian = role == QLatin1String("guardian");
        std::optional<QString> tenant;
        if (manager && manager->session().activeTenantId && !manager->session().activeTenantId->isEmpty())
            tenant = manager->session().activeTenantId;
        const QList<StudentDto> backend = co_await m_studentsSource->listStudents(tenant, m_franchiseId);
        if (!self)
            co_return;
        logInstitution(QStringLiteral("💾 Institution dashboard upserted %1/%1 students").arg(backend.size()));

        std::shared_ptr<StudentsLoadMemo> memo = m_studentsLoadMemo;
        if (!memo || memo->guardian != guardian || memo->backend != backend) {
            memo = std::make_shared<StudentsLoadMemo>();
            memo->backend = backend;
            memo->guardian = guardian;
            for (const StudentDto &dto : backend) {
                const QVariantMap raw = dto.raw.toVariantMap();
                const QString slug = dto.slug.trimmed();
                if (guardian) {
                    if (!memo->chosen)
                        memo->chosen = guardianSelectedSlugFromRow(raw);
                    if (guardianSelectionFlag(raw, slug) == std::optional<bool>(true))
                        memo->chosen = slug;
                }
                if (slug.isEmpty())
                    continue;
                memo->indexed.append({slug, raw});
                memo->backendSlugs.append(dto.slug);
            }
            m_studentsLoadMemo = memo;
        }
        const QStringList &backendSlugs = memo->backendSlugs;
        const std::optional<QString> &chosen = memo->chosen;
        GuardianFields fields;
        fields.guardianView = guardian;
        if (guardian && chosen && !chosen->isEmpty())
            fields.selectedSlug = chosen;
        if (guardian && backend.isEmpty())
            fields.notice = kGuardianEmptyNotice;

        QList<QVariantMap> list;
        std::optional<QList<QVariantMap>> shown;
        if (!memo->indexed.isEmpty()) {
            // The device's rows are shown while the cloud roster is read; its rows follow.
            const QList<QVariantMap> local = co_await m_facade->getStoredStudentsBySlugs(backendSlugs);
            if (!self)
                co_return;
            list = memo->combine(memo->device, local);
            if (!list.isEmpty() && isMounted() && generation == m_studentsLoadGeneration) {
                applyStudents(copiesOfStudentRows(list), fields);
                shown = list;
            }
            const QList<QVariantMap> stored = co_await m_facade->getStudentsBySlugs(backendSlugs);
            if (!self)
                co_return;
            list = memo->combine(memo->stored, stored);
        }
        if (!guardian && list.isEmpty()) {
            QStringList centres;
            for (const QString &id : {m_franchiseId, session.centreSlug}) {
                if (!id.isEmpty() && !centres.contains(id))
                    centres.append(id);
            }
            for (const QString &id : std::as_const(centres)) {
                const QList<QVariantMap> stored = co_await m_facade->getStudentsForFranchise(id);
                if (!self)
                    co_return;
                if (!stored.isEmpty()) {
                    list = stored;
                    logInstitution(QStringLiteral("📦 Institution dashboard local fallback franchise_id=%1 count=%2")
                                       .arg(id)
                                       .arg(stored.size()));
                    break;
                }
            }
        }

        QSet<QString> apiSlugs;
        for (const StudentDto &dto : backend) {
            const QString key = dto.slug.trimmed().toLower();
            if (!key.isEmpty())
                apiSlugs.insert(key);
        }
        m_apiStudentSlugs = apiSlugs;

        QSet<QString> present;
        for (const QVariantMap &row : std::as_const(list))
            present.insert(storedMatchKeyOf(row));
        QStringList missing;
        for (const StudentDto &dto : backend) {
            const QString key = dto.slug.trimmed().toLower();
            if (!key.isEmpty() && !present.contains(key) && !missing.contains(key))
                missing.append(key);
        }
        if (!missing.isEmpty()) {
            warnInstitution(QStringLiteral("⚠️ Dashboard missing %1 students locally: ").arg(missing.size())
                            + missing.mid(0, 5).join(QStringLiteral(", ")));
            for (const QString &key : std::as_const(missing)) {
                co_await m_facade->studentStore().debugDumpStudent(key);
                if (!self)
                    co_return;
            }
        }

        if (isMounted() && generation == m_studentsLoadGeneration) {
            if (fields.selectedSlug)
                logInstitution(QStringLiteral("🎯 Guardian selected student: ") + *fields.selectedSlug);
            if (shown != list)
                applyStudents(copiesOfStudentRows(list), fields);
            if (!guardian)
                ErrorZone::launch(refreshHomeLessonEligibility(generation), this);
            followUpRosterAfterStudents();
        }
    } catch (...) {
        failed = true;
        warnInstitution(QStringLiteral("❌ Failed to load students from API: ") + describeError(std::current_exception()));
    }
    if (failed && self && generation == m_studentsLoadGeneration)
        co_await loadStudentsFromLocal(session);
}

QCoro::Task<> InstitutionDashboardState::loadStudentsFromLocal(SessionData session)
{
    QPointer<InstitutionDashboardState> self(this);
    const int generation = m_studentsLoadGeneration;
    QString centre;
    if (const SessionManager *manager = SessionRuntime::manager())
        centre = manager->session().centreId.value_or(QString()).trimmed();
    if (centre.isEmpty())
        centre = m_franchiseId.trimmed();
    if (centre.isEmpty())
        centre = session.centreSlug;
    if (centre.isEmpty())
        centre = QStringLiteral("-1");
    try {
        const QList<QVariantMap> stored = co_await m_facade->getStudentsForFranchise(centre);
        if (!self || !isMounted() || generation != m_studentsLoadGeneration)
            co_return;
        GuardianFields fields;
        fields.guardianView = session.role.toLower() == QLatin1String("guardian");
        fields.notice = kOfflineNotice;
        applyStudents(copiesOfStudentRows(stored), fields);
        followUpRosterAfterStudents();
    } catch (...) {
        warnInstitution(QStringLiteral("❌ Failed to load local students: ") + describeError(std::current_exception()));
        if (self && isMounted() && generation == m_studentsLoadGeneration) {
            m_students.clear();
            m_studentsNotice.reset();
            Q_EMIT changed();
            publishStudents({});
        }
    }
}

QCoro::Task<> InstitutionDashboardState::loadStudentsFromFranchiseCache(QString centreId)
{
    QPointer<InstitutionDashboardState> self(this);
    const int generation = m_studentsLoadGeneration;
    try {
        const QList<QVariantMap> stored = co_await m_facade->getStudentsForFranchise(centreId);
        if (!self || !isMounted() || generation != m_studentsLoadGeneration)
            co_return;
        applyStudents(copiesOfStudentRows(stored), GuardianFields{});
        if (!m_students.isEmpty())
            queueRosterRefreshAfterStudents();
    } catch (...) {
        warnInstitution(QStringLiteral("❌ Failed to load franchise cache students: ")
                        + describeError(std::current_exception()));
        if (self && isMounted() && generation == m_studentsLoadGeneration)
            m_studentsProviders->institutionStudentsLoadingProvider().setValue(false);
    }
}

QCoro::Task<> InstitutionDashboardState::refreshHomeLessonEligibility(int generation)
{
    QPointer<InstitutionDashboardState> self(this);
    try {
        GatewayParentRepository parents;
        const QList<GatewayParent> answer = co_await parents.listParents(true);
        if (!self || !isMounted() || generation != m_studentsLoadGeneration)
            co_return;
        const QStringList slugs = signedInLinkedStudentSlugs(answer);
        m_homeLessonEligibleSlugs = QSet<QString>(slugs.begin(), slugs.end());
        Q_EMIT changed();
    } catch (...) {
        // Eligibility is a hint; without it no learner is marked.
    }
}

QCoro::Task<> InstitutionDashboardState::refreshStudentsByFranchise(bool refreshCatchups, bool showFeedback)
{
    QPointer<InstitutionDashboardState> self(this);
    co_await loadStudentsByFranchise();
    if (!self)
        co_return;
    co_await m_facade->syncStudentsForFranchise(m_franchiseId);
    if (!self)
        co_return;
    const QList<QVariantMap> rows = co_await m_facade->getStudentsForFranchise(m_franchiseId);
    if (!self)
        co_return;
    applySharedRosterRows(rows);
    if (refreshCatchups) {
        co_await loadCatchups();
        if (!self)
            co_return;
    }
    if (isMounted() && showFeedback)
        showDashboardSnackBar(QStringLiteral("Students saved and synced"));
}
