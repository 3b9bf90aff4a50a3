/*
 * Fills the Students tab from the backend, the rows stored on this device, the live roster stream
 * and the explicit refresh. Apart from the first seed and a failed fallback, the rows pass through
 * applyStudents, which reuses the row objects already shown, updates the state and publishes them.
 * The main load takes a new number from m_studentsLoadGeneration, and results of an older load are
 * dropped before they are applied. m_apiStudentSlugs, left by the last backend answer, tells the
 * stream and the refresh which shown learners to keep. Coroutines test a QPointer after waiting,
 * before they touch a member again.
 */
#include "screens/institution_dashboard/dashboard_students.h"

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
#include "features/centre/dashboard/views/institution_dashboard_dialogs.h"
#include "features/records/student_sync/centre_roster_repository.h"
#include "features/services/repositories/gateway_parent_repository.h"
#include "features/services/repositories/gateway_student_repository.h"
#include "core/utils/json_read.h"

#include <algorithm>
#include <utility>
#include <vector>

// The Students tab's learner loads: the main load from the backend merged with the rows on this
// device, the stored-row fallbacks, the live roster stream and the explicit refresh; the tab's
// search and filter, and deleting a learner.

namespace {
const QString kOfflineNotice = QStringLiteral("Offline mode — showing last synced students.");
const QString kGuardianEmptyNotice = QStringLiteral("No students linked to this guardian account online yet.");

// Gives each row an object of its own. The tab tells an unchanged learner by its pointer staying
// the same, so keepingShownRows later swaps these fresh objects for the shown ones where the
// contents are equal.
StudentRows copiesOfStudentRows(const QList<QVariantMap> &rows)
{
    StudentRows copies;
    copies.reserve(rows.size());
    for (const QVariantMap &row : rows)
        copies.append(std::make_shared<QVariantMap>(row));
    return copies;
}

// Lower-cased so that slugs differing only in case meet under one key; an empty result means the
// row can't be matched.
QString matchKeyOf(const QVariantMap &row)
{
    return InstitutionDashboardState::studentSlug(row).toLower();
}

// The key a stored row answers a backend learner with: "slug", else "studentNumber".
QString storedMatchKeyOf(const QVariantMap &row)
{
    // The first field that holds a value decides: with the slug "Ann-1" the key is "ann-1", and
    // studentNumber is not looked at.
    for (const QString &key : {QStringLiteral("slug"), QStringLiteral("studentNumber")}) {
        const QVariant value = row.value(key);
        if (!dbvalues::isNone(value))
            return textOf(value).trimmed().toLower();
    }
    // A row with neither field answers no backend learner, since blank backend keys are skipped
    // where the two are compared.
    return QString();
}

// Keys in first-seen order; a later row under a key replaces the earlier one.
struct StudentIndex
{
    QStringList order;
    QHash<QString, QVariantMap> rows;

    void put(const QString &key, const QVariantMap &row)
    {
        // A key enters the order once: putting a, b, a leaves the order a, b, with the second row
        // under a.
        if (!rows.contains(key))
            order.append(key);
        rows.insert(key, row);
    }
    bool isEmpty() const { return order.isEmpty(); }
};

// Sorts by lower-cased name, or by slug where a row has no name. The names are paired with row
// indexes and the pairs are sorted, so the maps themselves move just once, into their final order.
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
    // Compares the names alone. The stable sort keeps learners of the same name in the order they
    // came in.
    std::stable_sort(names.begin(), names.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<QVariantMap> sorted;
    sorted.reserve(rows.size());
    // Each index occurs once in the pairs, so no row is moved from twice.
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
    // The answer and the guardian flag are what the memo was made from; the load makes a new memo
    // as soon as either differs, because the other members derive from them.
    QList<StudentDto> backend;
    bool guardian = false;
    QList<std::pair<QString, QVariantMap>> indexed;
    QStringList backendSlugs;
    std::optional<QString> chosen;
    std::optional<CombinedRows> device;
    std::optional<CombinedRows> stored;

    // The slot is the memo's device or stored member, one for each read of a load, so the two
    // reads don't push out each other's result. The returned reference holds until that slot is
    // filled again; a caller that goes on to wait needs a copy.
    const QList<QVariantMap> &combine(std::optional<CombinedRows> &slot, const QList<QVariantMap> &rows) const
    {
        // Equal lists that share their data compare at once.
        if (!slot || slot->rows != rows)
            slot = CombinedRows{rows, DashboardStudents::combineStudentRows(indexed, rows)};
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

DashboardStudents::DashboardStudents(InstitutionDashboardState &state)
    : m_state(state), m_studentsSource(std::make_unique<GatewayStudentRepository>())
{
}

// Defined here because the header only forward-declares the types its unique_ptr members own, and
// destroying them needs the complete types.
DashboardStudents::~DashboardStudents() = default;

QList<QVariantMap> DashboardStudents::combineStudentRows(const QList<std::pair<QString, QVariantMap>> &backend,
                                                         const QList<QVariantMap> &stored)
{
    // Backend records are keyed by trimmed, lower-cased slug, and blank slugs are left out. With
    // backend records Ann and bob and stored rows bob and cid, the result is bob merged, cid as
    // stored, then Ann.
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
    // Two stored rows under one key both stay, each merged with the same backend record.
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

void DashboardStudents::resetStudentsTab()
{
    setInstitutionStudentsSearchQuery(QStringLiteral(""), true);
    setInstitutionStudentFilterMode(QStringLiteral("all"), true);
}

void DashboardStudents::setInstitutionStudentsSearchQuery(const QString &text, bool defer)
{
    // Holds the text by value, since a deferred call runs after the caller's string may be gone,
    // and asks isMounted when it runs, not when it is queued.
    auto apply = [this, text] {
        if (m_state.isMounted())
            m_state.studentsProviders().institutionStudentsSearchQueryProvider().setValue(text);
    };
    if (defer)
        m_state.afterFrame(std::move(apply));
    else
        apply();
}

void DashboardStudents::setInstitutionStudentFilterMode(const QString &mode, bool defer)
{
    auto apply = [this, mode] {
        if (m_state.isMounted())
            m_state.studentsProviders().institutionStudentFilterModeProvider().setValue(mode);
    };
    if (defer)
        m_state.afterFrame(std::move(apply));
    else
        apply();
}

void DashboardStudents::filterStudents(const QString &text)
{
    setInstitutionStudentsSearchQuery(text);
}

void DashboardStudents::publishStudents(const StudentRows &rows)
{
    // The rows go first, so whoever reacts to the end of loading already finds them.
    m_state.studentsProviders().institutionStudentsSourceProvider().setValue(rows);
    m_state.studentsProviders().institutionStudentsLoadingProvider().setValue(false);
}

// Indexes the shown rows by match key and takes the shown object wherever its contents equal those
// of the new row. The whole map is compared, so a learner with a single changed field gets the new
// object.
StudentRows DashboardStudents::keepingShownRows(const StudentRows &rows) const
{
    if (m_state.students().isEmpty())
        return rows;
    QHash<QString, StudentRow> shown;
    shown.reserve(m_state.students().size());
    for (const StudentRow &row : std::as_const(m_state.students())) {
        if (row)
            shown.insert(matchKeyOf(*row), row);
    }
    StudentRows kept;
    kept.reserve(rows.size());
    for (const StudentRow &row : rows) {
        // A null row finds nothing and is passed on as it is.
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

// The state's rows and the guardian fields are all set before changed() is emitted, so a listener
// reads them as one set. Without fields, as from the stream and the refresh, the guardian view,
// the selection and the notice stay as they were.
void DashboardStudents::applyStudents(const StudentRows &fresh, std::optional<GuardianFields> fields)
{
    // A learner whose row is as shown keeps its row, and with it its tile; a list as shown tells nobody.
    const StudentRows rows = keepingShownRows(fresh);
    // Held until every holder has the new rows, then freed on the pool: a large centre's rows
    // took 30-60 ms of the GUI thread to free.
    StudentRows replaced = m_state.students();
    // The lists hold shared pointers, so this compares objects and not contents; it can be true
    // only because keepingShownRows put the shown objects back. A changed learner, a new order or
    // another notice makes it false.
    const bool same = rows == m_state.students()
        && (!fields
            || (fields->guardianView == m_guardianView && fields->selectedSlug == m_guardianSelectedSlug
                && fields->notice == m_studentsNotice));
    m_state.setStudents(rows);
    if (fields) {
        m_guardianView = fields->guardianView;
        m_guardianSelectedSlug = fields->selectedSlug;
        m_studentsNotice = fields->notice;
    }
    if (!same)
        Q_EMIT m_state.changed();
    // Published even when nothing changed, because this also ends the loading state that a load
    // began.
    publishStudents(rows);
    releaseOnPool(std::move(replaced));
}

// The roster refresh is queued only when there are learners, while hydration runs for an empty
// list too.
void DashboardStudents::followUpRosterAfterStudents()
{
    if (!m_state.students().isEmpty())
        m_state.queueRosterRefreshAfterStudents();
    m_state.hydrateRosterWithStudents();
}

// Takes no load generation: whether the state already has rows decides if the seed may set its
// own. A failure is logged and goes no further.
QCoro::Task<> DashboardStudents::seedStudentsFromLocalCache()
{
    QPointer<DashboardStudents> self(this);
    try {
        const QList<QVariantMap> stored = co_await m_state.facade().getStudentsForFranchise(m_state.franchiseId());
        if (!self || stored.isEmpty() || !m_state.isMounted())
            co_return;
        const StudentRows rows = copiesOfStudentRows(stored);
        // A list that a load already applied stays; the published list is replaced either way.
        if (m_state.students().isEmpty()) {
            // Set without applyStudents: no shown row exists to be reused, and the guardian fields
            // and the notice stay untouched.
            m_state.setStudents(rows);
            Q_EMIT m_state.changed();
        }
        publishStudents(rows);
        m_state.queueRosterRefreshAfterStudents();
    } catch (...) {
        warnInstitution(QStringLiteral("❌ Failed seeding local students: ") + describeError(std::current_exception()));
    }
}

void DashboardStudents::bindRosterStudentsStream()
{
    // Dropping the watch disconnects it.
    m_rosterStudentsSubscription.reset();
    m_rosterStudentsSubscription = m_state.facade().watchStudentsForFranchise(m_state.franchiseId());
    // Without a watch there are no live updates, and the tab shows what the loads and the refresh
    // apply.
    if (!m_rosterStudentsSubscription)
        return;
    // With this object as the receiver, Qt drops the connection when either it or the watch is
    // destroyed.
    connect(m_rosterStudentsSubscription.get(), &RosterWatch::changed, this,
            ErrorZone::guarded([this](const QList<QVariantMap> &rows) { applyRosterStudents(rows); }));
    connect(m_rosterStudentsSubscription.get(), &RosterWatch::failed, this, [](const QString &error) {
        warnInstitution(QStringLiteral("⚠️ live centre roster watch failed: ") + error);
    });
}

void DashboardStudents::unbindRosterStudentsStream()
{
    m_rosterStudentsSubscription.reset();
}

// Builds the list from the streamed rows plus the shown rows that must stay. With ann, bob and cid
// shown, the backend slugs ann and bob, and only ann streamed, the result is the streamed ann and
// the shown bob, while cid goes.
void DashboardStudents::applyRosterStudents(const QList<QVariantMap> &streamed)
{
    // The stream follows the centre's learners, not those of one guardian, so a guardian's tab is
    // left as the load made it.
    if (!m_state.isMounted() || m_guardianView)
        return;
    StudentIndex index;
    for (const QVariantMap &row : streamed) {
        const QString key = matchKeyOf(row);
        if (!key.isEmpty())
            index.put(key, row);
    }
    for (const StudentRow &row : std::as_const(m_state.students())) {
        const QString key = matchKeyOf(*row);
        if (m_apiStudentSlugs.contains(key) && !index.rows.contains(key))
            index.put(key, *row);
    }
    // With no usable streamed row and no backend slugs to go by, the shown rows stay; otherwise an
    // empty stream would clear learners that came from stored rows.
    if (index.isEmpty() && m_apiStudentSlugs.isEmpty() && !m_state.students().isEmpty()) {
        for (const StudentRow &row : std::as_const(m_state.students())) {
            const QString key = matchKeyOf(*row);
            if (!key.isEmpty())
                index.put(key, *row);
        }
    }
    QList<QVariantMap> list;
    for (const QString &key : std::as_const(index.order))
        list.append(index.rows.value(key));
    sortStudentsByName(list);
    // No fields are passed, so a notice such as the offline one stays above the streamed rows.
    applyStudents(copiesOfStudentRows(list), std::nullopt);
    followUpRosterAfterStudents();
}

// A row is merged with the shown row of its key, or taken as read when none is shown. Shown
// learners absent from the rows stay only if the backend named them: with ann and cid shown, the
// backend slug ann and a row for bob, the result is ann and bob.
void DashboardStudents::applySharedRosterRows(const QList<QVariantMap> &rows)
{
    if (!m_state.isMounted())
        return;
    QHash<QString, QVariantMap> current;
    for (const StudentRow &row : std::as_const(m_state.students()))
        current.insert(matchKeyOf(*row), *row);
    QList<QVariantMap> list;
    QSet<QString> keys;
    for (const QVariantMap &row : rows) {
        const QString key = matchKeyOf(row);
        keys.insert(key);
        const auto found = current.constFind(key);
        list.append(found != current.constEnd() ? InstitutionDashboardState::mergeStudentRows(*found, row) : row);
    }
    for (const QString &key : std::as_const(m_apiStudentSlugs)) {
        const auto found = current.constFind(key);
        if (!keys.contains(key) && found != current.constEnd()) {
            list.append(*found);
            keys.insert(key);
        }
    }
    // The backend slugs were walked in the set's own order, which is not fixed; sorting puts those
    // learners in their places among the others.
    sortStudentsByName(list);
    applyStudents(copiesOfStudentRows(list), std::nullopt);
    // Unlike followUpRosterAfterStudents, this queues no roster refresh.
    m_state.hydrateRosterWithStudents();
}

// Raising the generation makes this the newest load. If loads 1 and 2 overlap and the answer to 1
// comes last, 1 no longer equals the member and its rows are dropped, whatever the order of the
// answers.
QCoro::Task<> DashboardStudents::loadStudentsByFranchise()
{
    QPointer<DashboardStudents> self(this);
    const int generation = ++m_studentsLoadGeneration;
    // Reset as the load starts: a search typed while the learners load stays and filters them.
    resetStudentsTab();
    // Emptied with the start of the load; refreshHomeLessonEligibility fills it again unless a
    // guardian is signed in.
    m_state.setHomeLessonEligibleSlugs({});
    m_guardianView = false;
    m_studentsNotice.reset();
    m_guardianSelectedSlug.reset();
    Q_EMIT m_state.changed();
    // publishStudents ends this state. A path that publishes nothing has to end it itself, as the
    // franchise cache does when its read fails.
    m_state.studentsProviders().institutionStudentsLoadingProvider().setValue(true);

    SessionData session = co_await SessionStorage().read();
    if (!self)
        co_return;
    const SessionManager *manager = SessionRuntime::manager();
    // The stored session is not signed in, yet the runtime manager holds a gateway session.
    // Building the session from the manager lets the load ask the backend instead of stopping at
    // the local cache.
    if (!session.signedIn && manager && manager->hasGatewaySession()) {
        const AppSession &app = manager->session();
        session = SessionData();
        session.hydrated = true;
        session.signedIn = true;
        session.role = userRoleName(app.role);
        const QString centre = app.centreId.value_or(QString()).trimmed();
        session.centreSlug = centre.isEmpty() ? m_state.franchiseId() : centre;
        // The guardian's id when it is not empty, else the user's. The same test covers the
        // dereference, since an unset id reads as empty.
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
    if (!m_state.isMounted() || generation != m_studentsLoadGeneration)
        co_return;
    // Neither source has a signed-in session, so stored rows are shown and the backend is not
    // asked.
    if (!session.signedIn) {
        logInstitution(QStringLiteral("📦 institution dashboard session not ready yet; using local cache for franchise=")
                       + m_state.franchiseId());
        co_await loadStudentsFromFranchiseCache(m_state.franchiseId());
        co_return;
    }

    // C++ allows no co_await inside a catch handler, so the handler sets this flag and the
    // fallback runs after it.
    bool failed = false;
    try {
        const QString role = session.role.toLower();
        const bool guardian = role == QLatin1String("guardian");
        std::optional<QString> tenant;
        // An empty tenant id is passed on as no tenant.
        if (manager && manager->session().activeTenantId && !manager->session().activeTenantId->isEmpty())
            tenant = manager->session().activeTenantId;
        const QList<StudentDto> backend = co_await m_studentsSource->listStudents(tenant, m_state.franchiseId());
        if (!self)
            co_return;
        logInstitution(QStringLiteral("💾 Institution dashboard upserted %1/%1 students").arg(backend.size()));

        // A share of its own: an overlapping load may replace the member during the waits below,
        // and the references taken into the memo must stay valid.
        std::shared_ptr<StudentsLoadMemo> memo = m_studentsLoadMemo;
        if (!memo || memo->guardian != guardian || memo->backend != backend) {
            memo = std::make_shared<StudentsLoadMemo>();
            memo->backend = backend;
            memo->guardian = guardian;
            for (const StudentDto &dto : backend) {
                const QVariantMap raw = dto.raw.toVariantMap();
                const QString slug = dto.slug.trimmed();
                if (guardian) {
                    // Rows are asked for a named selection until one gives it, but a row flagged
                    // as selected overrides that with its own slug. If the first row names ann and
                    // the row of bob is flagged, bob is chosen; among several flagged rows the
                    // last wins.
                    if (!memo->chosen)
                        memo->chosen = InstitutionDashboardState::guardianSelectedSlugFromRow(raw);
                    if (InstitutionDashboardState::guardianSelectionFlag(raw, slug) == std::optional<bool>(true))
                        memo->chosen = slug;
                }
                // A record without a slug could still name the selection above, but it can't be
                // matched with a stored row and is left out of the list.
                if (slug.isEmpty())
                    continue;
                // The index holds the trimmed slug, while the lookups on this device get the slug
                // as the backend wrote it.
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
            const QList<QVariantMap> local = co_await m_state.facade().getStoredStudentsBySlugs(backendSlugs);
            if (!self)
                co_return;
            list = memo->combine(memo->device, local);
            // Rows are shown early only if there are some, so an empty first read doesn't blank
            // the tab. The generation is tested again because another load may have started during
            // the read.
            if (!list.isEmpty() && m_state.isMounted() && generation == m_studentsLoadGeneration) {
                applyStudents(copiesOfStudentRows(list), fields);
                shown = list;
            }
            const QList<QVariantMap> stored = co_await m_state.facade().getStudentsBySlugs(backendSlugs);
            if (!self)
                co_return;
            list = memo->combine(memo->stored, stored);
        }
        // Reached with an empty list only if the backend gave no learner with a slug, since
        // otherwise the combined list holds at least the backend records. A guardian's list stays
        // empty rather than being filled with the centre's learners.
        if (!guardian && list.isEmpty()) {
            QStringList centres;
            // Both ids are tried in turn, without blanks or repeats, and the first one with stored
            // rows wins.
            for (const QString &id : {m_state.franchiseId(), session.centreSlug}) {
                if (!id.isEmpty() && !centres.contains(id))
                    centres.append(id);
            }
            for (const QString &id : std::as_const(centres)) {
                const QList<QVariantMap> stored = co_await m_state.facade().getStudentsForFranchise(id);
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
        // Replaced as a whole, so slugs from an earlier answer don't linger and keep learners that
        // the backend no longer names.
        m_apiStudentSlugs = apiSlugs;

        // Finds backend learners that no row in the list answers, by slug or else by student
        // number. They are only logged and dumped; the list itself is not changed.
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
                co_await m_state.facade().studentStore().debugDumpStudent(key);
                if (!self)
                    co_return;
            }
        }

        if (m_state.isMounted() && generation == m_studentsLoadGeneration) {
            if (fields.selectedSlug)
                logInstitution(QStringLiteral("🎯 Guardian selected student: ") + *fields.selectedSlug);
            // An unset optional is unequal to any list, so when nothing was shown early even an
            // empty list is applied, which ends the loading state. An equal list was already
            // applied and is skipped.
            if (shown != list)
                applyStudents(copiesOfStudentRows(list), fields);
            // Launched rather than awaited, so a slow answer doesn't hold up the learners; the
            // generation goes along so that a late one can be dropped.
            if (!guardian)
                ErrorZone::launch(refreshHomeLessonEligibility(generation), this);
            followUpRosterAfterStudents();
        }
    } catch (...) {
        failed = true;
        warnInstitution(QStringLiteral("❌ Failed to load students from API: ") + describeError(std::current_exception()));
    }
    // If a newer load has started, showing learners is its task, and this failure leads to no
    // fallback.
    if (failed && self && generation == m_studentsLoadGeneration)
        co_await loadStudentsFromLocal(session);
}

// Takes the first centre id that is not empty: the running session's, the dashboard's own, then
// the one in the session passed in.
QCoro::Task<> DashboardStudents::loadStudentsFromLocal(SessionData session)
{
    QPointer<DashboardStudents> self(this);
    // Read and not raised: the fallback belongs to the load that failed, and a newer load makes it
    // stale.
    const int generation = m_studentsLoadGeneration;
    QString centre;
    if (const SessionManager *manager = SessionRuntime::manager())
        centre = manager->session().centreId.value_or(QString()).trimmed();
    if (centre.isEmpty())
        centre = m_state.franchiseId().trimmed();
    if (centre.isEmpty())
        centre = session.centreSlug;
    if (centre.isEmpty())
        centre = QStringLiteral("-1");
    try {
        const QList<QVariantMap> stored = co_await m_state.facade().getStudentsForFranchise(centre);
        if (!self || !m_state.isMounted() || generation != m_studentsLoadGeneration)
            co_return;
        // The selection stays unset, so applying these fields also drops one that the failed load
        // had already shown.
        GuardianFields fields;
        fields.guardianView = session.role.toLower() == QLatin1String("guardian");
        fields.notice = kOfflineNotice;
        // An empty result is applied too, leaving no learners under the offline notice.
        applyStudents(copiesOfStudentRows(stored), fields);
        followUpRosterAfterStudents();
    } catch (...) {
        warnInstitution(QStringLiteral("❌ Failed to load local students: ") + describeError(std::current_exception()));
        // With the stored rows unreadable as well, the list and the notice are cleared, and
        // publishing the empty list ends the loading state.
        if (self && m_state.isMounted() && generation == m_studentsLoadGeneration) {
            m_state.setStudents({});
            m_studentsNotice.reset();
            Q_EMIT m_state.changed();
            publishStudents({});
        }
    }
}

// The id is taken by value because the coroutine may outlive the string it was called with.
QCoro::Task<> DashboardStudents::loadStudentsFromFranchiseCache(QString centreId)
{
    QPointer<DashboardStudents> self(this);
    const int generation = m_studentsLoadGeneration;
    try {
        const QList<QVariantMap> stored = co_await m_state.facade().getStudentsForFranchise(centreId);
        if (!self || !m_state.isMounted() || generation != m_studentsLoadGeneration)
            co_return;
        // Default fields mean no guardian view, no selection and no notice.
        applyStudents(copiesOfStudentRows(stored), GuardianFields{});
        if (!m_state.students().isEmpty())
            m_state.queueRosterRefreshAfterStudents();
    } catch (...) {
        warnInstitution(QStringLiteral("❌ Failed to load franchise cache students: ")
                        + describeError(std::current_exception()));
        // The rows shown stay as they are; only the loading state ends.
        if (self && m_state.isMounted() && generation == m_studentsLoadGeneration)
            m_state.studentsProviders().institutionStudentsLoadingProvider().setValue(false);
    }
}

QCoro::Task<> DashboardStudents::refreshHomeLessonEligibility(int generation)
{
    QPointer<DashboardStudents> self(this);
    try {
        GatewayParentRepository parents;
        const QList<GatewayParent> answer = co_await parents.listParents(true);
        if (!self || !m_state.isMounted() || generation != m_studentsLoadGeneration)
            co_return;
        // Named first so that begin and end below belong to the same list.
        const QStringList slugs = signedInLinkedStudentSlugs(answer);
        m_state.setHomeLessonEligibleSlugs(QSet<QString>(slugs.begin(), slugs.end()));
        Q_EMIT m_state.changed();
    } catch (...) {
        // Eligibility is a hint; without it no learner is marked.
    }
}

// The order matters: the main load sets the backend slugs that applySharedRosterRows relies on,
// and the stored rows are read only after the sync, so that they include what it brought.
QCoro::Task<> DashboardStudents::refreshStudentsByFranchise(bool refreshCatchups, bool showFeedback)
{
    QPointer<DashboardStudents> self(this);
    co_await loadStudentsByFranchise();
    if (!self)
        co_return;
    co_await m_state.facade().syncStudentsForFranchise(m_state.franchiseId());
    if (!self)
        co_return;
    const QList<QVariantMap> rows = co_await m_state.facade().getStudentsForFranchise(m_state.franchiseId());
    if (!self)
        co_return;
    applySharedRosterRows(rows);
    if (refreshCatchups) {
        co_await m_state.catchups().load();
        if (!self)
            co_return;
    }
    if (m_state.isMounted() && showFeedback)
        m_state.showDashboardSnackBar(QStringLiteral("Students saved and synced"));
}

QCoro::Task<> DashboardStudents::confirmAndDeleteStudent(QVariantMap row)
{
    const QString name = textOf(row.value(QStringLiteral("name")));
    const QString slug = textOf(row.value(QStringLiteral("slug")));
    QPointer<DashboardStudents> self(this);
    // The dialogs may outlive the state while the question is open.
    const std::shared_ptr<InstitutionDashboardDialogs> dialogs = m_state.sharedDialogs();
    const bool confirmed =
        co_await dialogs->confirm(QStringLiteral("Confirm Delete"),
                                  QStringLiteral("Are you sure you want to delete \"%1\"?").arg(name),
                                  QStringLiteral("Cancel"), QStringLiteral("Delete"));
    // A row without a slug still gets the question, but confirming it deletes nothing.
    if (!confirmed || !self || slug.trimmed().isEmpty())
        co_return;
    co_await m_state.facade().deleteStudentBySlug(slug);
    // Launched on its own, so the caller is done once the learner is deleted and doesn't wait for
    // the reload.
    if (self && !m_state.isDisposed())
        ErrorZone::launch(loadStudentsByFranchise(), this);
}
