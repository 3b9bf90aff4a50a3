/*
 * Gathers what the parent dashboard lists: the students of a session and their home tasks. Home
 * tasks are asked of the backend first; when that request fails, local catch-ups are merged with
 * the tenant's cloud assignments instead. Records from the backend and the cloud are normalised to
 * one map shape, which local catch-ups are built to match, so that the merge can compare them. The
 * coroutines work on a shared State rather than on the facade, so they can finish after the facade
 * is gone. Disposing marks that State, drops its cached refreshes and cancels requests on the
 * shared transport.
 */
#include "features/family/public/parent_dashboard/parent_dashboard_facade.h"

#include "backend/api/idle_closing_network.h"
#include "backend/api/node_api_client.h"
#include "backend/api/node_backend_api.h"
#include "backend/app_contract/kestrova_firestore_store.h"
#include "backend/app_contract/kestrova_repository.h"
#include "backend/auth/token_store.h"
#include "core/app_exception.h"
#include "features/notifications/inbox/parent_notification_rules.h"
#include "features/services/repositories/gateway_student_repository.h"
#include "features/services/repositories/stores/student_store.h"
#include "backend/session/app_session.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"
#include "backend/tenant/active_tenant_store.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

namespace {

const QString kDisposed = QStringLiteral("Parent dashboard is disposed");
const QString kDefaultTitle = QStringLiteral("Home lesson requested");

// Missing and null values both give an empty string, so callers need a single emptiness test.
QString textOf(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    return value.isNull() ? QString() : value.toString();
}

// The first key whose value is present (not null); none when all are missing.
QVariant firstPresent(const QVariantMap &map, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QVariant value = map.value(QLatin1String(key));
        if (value.isValid() && !value.isNull())
            return value;
    }
    return {};
}

// Milliseconds since the epoch, from the assignment time or else the creation time. Without a
// readable time it is 0, which ranks the task as older than one with a present-day date when
// duplicates are merged.
qint64 taskTime(const QVariantMap &task)
{
    const QString text = firstPresent(task, {"assigned_at", "created_at"}).toString();
    if (text.isEmpty())
        return 0;
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (time.isValid())
        return time.toMSecsSinceEpoch();
    // A bare day (local catch-ups) counts from its local midnight.
    const QDate day = QDate::fromString(text, Qt::ISODate);
    return day.isValid() ? day.startOfDay().toMSecsSinceEpoch() : 0;
}

// Builds the map shape that normalizeTenantTasks gives to tenant records. A missing or empty
// status becomes "assigned", and the catch-up's day serves as both assignment and creation time.
QVariantMap taskFromCatchup(const Catchup &catchup)
{
    const QString status = catchup.status().value_or(QString()).isEmpty() ? QStringLiteral("assigned")
                                                                          : *catchup.status();
    // Any status but "completed" counts as new here; tenant records take this flag from the
    // notification rules instead.
    const bool fresh = status != QLatin1String("completed");
    const QString title = catchup.title().value_or(QString()).isEmpty() ? kDefaultTitle : *catchup.title();
    return QVariantMap{
        {QStringLiteral("id"), catchup.id()},
        {QStringLiteral("student_slug"), catchup.studentSlug()},
        {QStringLiteral("status"), status},
        {QStringLiteral("assigned_at"), catchup.day()},
        {QStringLiteral("created_at"), catchup.day()},
        {QStringLiteral("task_type"), QStringLiteral("catchup_lesson")},
        {QStringLiteral("title"), title},
        {QStringLiteral("payload"),
         QVariantMap{{QStringLiteral("day"), catchup.day()},
                     {QStringLiteral("slot"), catchup.slot()},
                     {QStringLiteral("target"), catchup.target()}}},
        {QStringLiteral("notification_id"), QVariant::fromValue(nullptr)},
        {QStringLiteral("is_new"), fresh},
        {QStringLiteral("isNew"), fresh},
        {QStringLiteral("target"), catchup.target()},
        {QStringLiteral("day"), catchup.day()},
        {QStringLiteral("slot"), catchup.slot()},
    };
}

} // namespace

// Held by shared pointer: a running coroutine keeps its own reference, so State can outlive the
// facade.
struct ParentDashboardFacade::State
{
    Parts parts;
    Options options;
    bool disposed = false;
    // Insertion-ordered: `keys` holds the order, `refreshes` the entries.
    QStringList keys;
    // Entries are shared so that a read in progress keeps its Refresh when the entry is erased.
    std::map<QString, std::shared_ptr<Refresh>> refreshes;
    // Created by the first backend load and reused by later ones; null before that and after
    // dispose().
    std::shared_ptr<NodeApiClient> transport;
};

// Fills in each part the caller left null, so the other methods use the parts without null checks.
ParentDashboardFacade::ParentDashboardFacade(Parts parts, Options options) : m_state(std::make_shared<State>())
{
    if (!parts.students)
        parts.students = std::make_shared<StudentStore>();
    if (!parts.tokens)
        parts.tokens = std::make_shared<TokenStore>();
    if (!parts.gatewayStudents)
        parts.gatewayStudents = std::make_shared<GatewayStudentRepository>();
    // The cloud store must be settled before the dashboard data, because the default repository is
    // built on the same store.
    if (!parts.cloudStore)
        parts.cloudStore = std::make_shared<KestrovaFirestoreStore>();
    if (!parts.dashboardData)
        parts.dashboardData = std::make_shared<KestrovaRepositoryImpl>(nullptr, parts.cloudStore);
    if (!parts.resolveScope)
        parts.resolveScope = [] { return resolveCurrentSyncScope(); };
    m_state->parts = std::move(parts);
    m_state->options = options;
}

// Destruction does not set the disposed flag or abort requests; for that, dispose() has to be
// called first.
ParentDashboardFacade::~ParentDashboardFacade() = default;

bool ParentDashboardFacade::disposed() const
{
    return m_state->disposed;
}

void ParentDashboardFacade::dispose()
{
    // The flag must be set before the aborts: abort() emits finished before it returns, so a
    // waiting load may resume inside the loop below, and loadHomeTasks rethrows only when it sees
    // the flag.
    m_state->disposed = true;
    m_state->keys.clear();
    m_state->refreshes.clear();
    // Closing the transport cancels its requests in flight; their loads fail instead of falling back.
    if (const std::shared_ptr<NodeApiClient> transport = std::exchange(m_state->transport, nullptr)) {
        if (IdleClosingNetwork *network = transport->idleNetwork()) {
            for (QNetworkReply *reply : network->findChildren<QNetworkReply *>())
                reply->abort();
        }
    }
}

// Picks one of three sources by role and centre: nothing for a public parent, the gateway's list
// for other roles, and the linked-students repository for parent roles.
QCoro::Task<StudentFetchResult> ParentDashboardFacade::fetchStudentsForSession(
    SessionData session, ParentLinkedStudentsRepository::EarlyList earlyList)
{
    const std::shared_ptr<State> state = m_state;
    // Role and centre are normalised copies, so " Parent " matches "parent" and both stay usable
    // after the session is moved on below.
    const QString role = session.role.trimmed().toLower();
    const QString centre = session.centreSlug.trimmed();
    // A parent with no centre, or with the centre "public", gets an empty result without any
    // request.
    if ((role == QLatin1String("parent") || role == QLatin1String("public_parent"))
        && (centre.isEmpty() || centre == QLatin1String("public")))
        co_return StudentFetchResult::empty();

    // For a role that is not a parent's, the same gateway list fills both student fields.
    if (!ParentLinkedStudentsRepository::isParentRole(role)) {
        const QList<StudentDto> learners = co_await state->parts.gatewayStudents->listStudents();
        StudentFetchResult result;
        result.students = learners;
        result.guardianStudents = learners;
        co_return result;
    }

    const ParentLinkedStudentsRepository repository({state->parts.gatewayStudents, state->parts.students,
                                                     state->parts.resolveScope, nullptr});
    // Awaiting here, rather than returning the inner task, keeps the local repository alive until
    // its fetch ends.
    co_return co_await repository.fetch(std::move(session), std::move(earlyList));
}

// Reads home tasks through a Refresh kept in State, which gets the freshness time from the
// options. Throws StateError once disposed.
QCoro::Task<HomeTasksResponse> ParentDashboardFacade::fetchIdentityHomeTasks(bool force)
{
    const std::shared_ptr<State> state = m_state;
    if (state->disposed)
        throw StateError(kDisposed);
    // Without a sync scope there is no identity to tie a kept result to, so the tasks are loaded
    // directly and no Refresh is involved.
    if (!currentSyncScope())
        co_return co_await loadHomeTasks(state);

    // The key is the constant text [null,null], so calls share a single entry; the identity is not
    // in the key but in what readScope returns.
    const QString key = QString::fromUtf8(QJsonDocument(QJsonArray{QJsonValue(), QJsonValue()}).toJson(QJsonDocument::Compact));
    auto found = state->refreshes.find(key);
    if (found == state->refreshes.end()) {
        // The callbacks hold State weakly, because State owns the Refresh that owns them; a strong
        // reference would form a cycle and keep State from being freed.
        const std::weak_ptr<State> weak = state;
        auto readScope = [weak]() -> QCoro::Task<std::optional<QString>> {
            const std::shared_ptr<State> held = weak.lock();
            // No scope is reported while the session is changing or after disposal, so a result is
            // not tied to an identity about to be replaced.
            if (!held || held->disposed || !SessionScopeChanges::steady())
                co_return std::nullopt;
            const std::optional<QString> scope = currentSyncScope();
            if (!scope)
                co_return std::nullopt;
            // Revision and scope are joined as JSON, so the text differs when either changes:
            // revision 3 with scope "a" gives [3,"a"].
            const QJsonArray parts{SessionScopeChanges::revision(), *scope};
            co_return QString::fromUtf8(QJsonDocument(parts).toJson(QJsonDocument::Compact));
        };
        auto load = [weak]() -> QCoro::Task<HomeTasksResponse> {
            const std::shared_ptr<State> held = weak.lock();
            if (!held)
                throw StateError(kDisposed);
            co_return co_await loadHomeTasks(held);
        };
        found = state->refreshes.emplace(key, std::make_shared<Refresh>(readScope, load, state->options.homeTaskFreshness))
                    .first;
        // The key list mirrors the map: each insertion appends here, and the oldest key is evicted
        // from both together.
        state->keys.append(key);
        while (state->keys.size() > state->options.maxRefreshKeys)
            state->refreshes.erase(state->keys.takeFirst());
    }
    // This copy keeps the Refresh alive during the await, since dispose() may clear the map
    // meanwhile.
    const std::shared_ptr<Refresh> refresh = found->second;
    co_return co_await refresh->read(force);
}

// Tries the backend first and uses the other sources only after an exception. State comes by
// value, so the coroutine's frame owns a reference across its awaits.
QCoro::Task<HomeTasksResponse> ParentDashboardFacade::loadHomeTasks(std::shared_ptr<State> state)
{
    // Checked here as well as in fetchIdentityHomeTasks, since a Refresh may call this later;
    // without it a new transport would be created after disposal.
    if (state->disposed)
        throw StateError(kDisposed);
    if (!state->transport) {
        NodeApiClient::Options options;
        options.tokenStore = *state->parts.tokens;
        options.connectionIdleTimeout = state->options.transportIdleTimeout;
        state->transport = std::make_shared<NodeApiClient>(std::move(options));
    }
    NodeBackendApi api(state->transport);
    try {
        const QList<QJsonObject> records = co_await api.getCatchupAssignments();
        QList<QVariantMap> maps;
        maps.reserve(records.size());
        for (const QJsonObject &record : records)
            maps << record.toVariantMap();
        // A successful answer is final even when it holds no records; an empty list does not start
        // the fallback.
        co_return HomeTasksResponse{normalizeTenantTasks(maps)};
    } catch (...) {
        // After disposal the cancelled request surfaces as an error to the caller, and no further
        // source is read.
        if (state->disposed)
            throw;
    }
    // The fallback stands after the handler because C++ does not allow co_await inside a catch
    // block.
    co_return HomeTasksResponse{co_await loadKestrovaHomeTasks(state)};
}

// Goes straight to local and cloud data, past the backend and the Refresh. It passes State by
// value, so the returned task does not depend on the facade.
QCoro::Task<QList<QVariantMap>> ParentDashboardFacade::fetchKestrovaHomeTasks()
{
    return loadKestrovaHomeTasks(m_state);
}

// Makes two attempts and swallows the failures of both, so a caller gets an empty list both when
// there are no tasks and when neither attempt worked.
QCoro::Task<QList<QVariantMap>> ParentDashboardFacade::loadKestrovaHomeTasks(std::shared_ptr<State> state)
{
    try {
        const QString tenantId = co_await resolveTenantId();
        const QList<Catchup> catchups = co_await state->parts.dashboardData->loadCatchups();
        QList<QVariantMap> local;
        for (const Catchup &catchup : catchups)
            local << taskFromCatchup(catchup);
        QList<QVariantMap> tenant;
        // Without a tenant the cloud is not asked, and the merge returns the local tasks
        // unchanged.
        if (!tenantId.isEmpty())
            tenant = co_await cloudTasks(state, tenantId);
        co_return mergeHomeTasks(local, tenant);
    } catch (...) {
        // Fall back to the tenant's cloud assignments alone.
    }
    // The tenant is resolved again, because the first attempt may have failed before it had one.
    try {
        const QString tenantId = co_await resolveTenantId();
        if (!tenantId.isEmpty())
            co_return co_await cloudTasks(state, tenantId);
    } catch (...) {
        // The cloud store logs its own failures; the dashboard shows no home tasks.
    }
    co_return QList<QVariantMap>{};
}

QCoro::Task<QList<QVariantMap>> ParentDashboardFacade::cloudTasks(std::shared_ptr<State> state, QString tenantId)
{
    const QVariantList records = co_await state->parts.cloudStore->loadTenantCatchupAssignments(tenantId);
    QList<QVariantMap> maps;
    for (const QVariant &record : records)
        maps << record.toMap();
    co_return normalizeTenantTasks(maps);
}

// Looks in three places, from the most specific: the active tenant store, the session's active
// tenant, then the session's bootstrap data. Blank values are passed over, and an empty result
// means no tenant is known.
QCoro::Task<QString> ParentDashboardFacade::resolveTenantId()
{
    ActiveTenantStore &tenants = ActiveTenantStore::instance();
    // Hydration has to finish before current() is read, or a stored tenant could be missed.
    co_await tenants.ensureHydrated();
    const QString active = tenants.current().activeTenantId.value_or(QString()).trimmed();
    if (!active.isEmpty())
        co_return active;
    if (const SessionManager *manager = SessionRuntime::manager()) {
        // The session is held by reference, which works because nothing is awaited between
        // fetching the manager and the last use.
        const AppSession &session = manager->session();
        const QString sessionTenant = session.activeTenantId.value_or(QString()).trimmed();
        if (!sessionTenant.isEmpty())
            co_return sessionTenant;
        if (session.bootstrap)
            co_return session.bootstrap->tenantId.trimmed();
    }
    co_return QString();
}

// Uses a client of its own instead of the shared transport, so dispose() does not cancel this
// request.
QCoro::Task<> ParentDashboardFacade::markHomeTaskViewed(QString assignmentId)
{
    const std::shared_ptr<State> state = m_state;
    NodeApiClient::Options options;
    options.tokenStore = *state->parts.tokens;
    NodeBackendApi api(std::make_shared<NodeApiClient>(std::move(options)));
    // The error is held back so that the invalidation below runs on failure too: a request that
    // ends in an error may still have reached the backend.
    std::exception_ptr failure;
    try {
        co_await api.markCatchupAssignmentViewed(assignmentId);
    } catch (...) {
        failure = std::current_exception();
    }
    // Every kept result is invalidated, since the viewed mark can change a task's status and its
    // new flag.
    for (const auto &entry : state->refreshes)
        entry.second->invalidate();
    if (failure)
        std::rethrow_exception(failure);
}

// Copies each record and overwrites the fields the dashboard reads, so unknown fields survive.
// Order and count stay the same; duplicates are left to mergeHomeTasks.
QList<QVariantMap> ParentDashboardFacade::normalizeTenantTasks(const QList<QVariantMap> &records)
{
    QList<QVariantMap> tasks;
    tasks.reserve(records.size());
    for (const QVariantMap &record : records) {
        // Only a real map is accepted as payload; a string or a list is replaced by an empty map,
        // so later lookups in it find nothing.
        const QVariant payloadValue = record.value(QStringLiteral("payload"));
        const QVariantMap payload =
            payloadValue.typeId() == QMetaType::QVariantMap ? payloadValue.toMap() : QVariantMap();
        const QString slug = firstPresent(record, {"studentSlug", "student_slug"}).toString().trimmed();
        QString status = textOf(record, QStringLiteral("status")).trimmed();
        if (status.isEmpty())
            status = QStringLiteral("assigned");
        // Judged on the untouched record, before the defaults below are filled in.
        const bool fresh = isParentNotificationUnread(record);

        QVariantMap task = record;
        // The slug is written under both spellings, so readers of either one see the same trimmed
        // value.
        task.insert(QStringLiteral("student_slug"), slug);
        task.insert(QStringLiteral("studentSlug"), slug);
        task.insert(QStringLiteral("status"), status);
        task.insert(QStringLiteral("assigned_at"), firstPresent(record, {"assignedAt", "assigned_at"}));
        task.insert(QStringLiteral("created_at"), firstPresent(record, {"createdAt", "created_at"}));
        const QVariant type = firstPresent(record, {"taskType", "task_type"});
        // The default replaces only a missing or null type; an empty string is kept. The title
        // below follows the same rule.
        task.insert(QStringLiteral("task_type"), type.isValid() ? type : QStringLiteral("catchup_lesson"));
        const QVariant title = firstPresent(record, {"title"});
        task.insert(QStringLiteral("title"), title.isValid() ? title : kDefaultTitle);
        task.insert(QStringLiteral("payload"), payload);
        task.insert(QStringLiteral("notification_id"), record.value(QStringLiteral("notification_id")));
        task.insert(QStringLiteral("is_new"), fresh);
        task.insert(QStringLiteral("isNew"), fresh);
        for (const char *name : {"target", "day", "slot"}) {
            const QString key = QLatin1String(name);
            // The payload wins over the record itself: with slot 2 in the payload and 1 outside,
            // the task gets 2; with no slot in the payload it gets 1.
            const QVariant fromPayload = payload.value(key);
            task.insert(key, fromPayload.isValid() && !fromPayload.isNull() ? fromPayload : record.value(key));
        }
        tasks << task;
    }
    return tasks;
}

// Gives the text by which two records count as the same task. The first non-empty ID wins,
// lower-cased, so a tenant record with assignmentId "A1" meets a local one with id "a1".
QString ParentDashboardFacade::homeTaskMergeKey(const QVariantMap &task)
{
    for (const char *name : {"assignmentId", "assignment_id", "notificationId", "notification_id", "id"}) {
        const QString id = textOf(task, QLatin1String(name)).trimmed();
        if (!id.isEmpty())
            return id.toLower();
    }
    const QVariantMap payload = task.value(QStringLiteral("payload")).toMap();
    const auto part = [&](const QVariant &value) { return (value.isNull() ? QString() : value.toString()).trimmed().toLower(); };
    const QVariant day = firstPresent(task, {"day"});
    const QVariant slot = firstPresent(task, {"slot"});
    // Without any ID the key is built from content: student "Mia", day "monday", slot 2, type
    // "catchup_lesson" and title "Fractions" give "mia|monday|2|catchup_lesson|fractions".
    const QStringList parts{
        part(firstPresent(task, {"student_slug", "studentSlug"})),
        part(day.isValid() ? day : payload.value(QStringLiteral("day"))),
        part(slot.isValid() ? slot : payload.value(QStringLiteral("slot"))),
        part(firstPresent(task, {"task_type", "taskType"})),
        part(task.value(QStringLiteral("title"))),
    };
    const QString joined = parts.join(QLatin1Char('|'));
    if (QString(joined).remove(QLatin1Char('|')).isEmpty()) {
        const QString id = textOf(task, QStringLiteral("id")).trimmed().toLower();
        if (!id.isEmpty())
            return id;
    }
    return joined;
}

// Keeps one record for each key, the newest, when both lists have entries. If one list is empty
// the other is returned as it is, with no duplicates removed.
QList<QVariantMap> ParentDashboardFacade::mergeHomeTasks(const QList<QVariantMap> &local, const QList<QVariantMap> &tenant)
{
    if (tenant.isEmpty())
        return local;
    if (local.isEmpty())
        return tenant;
    QStringList order;
    QHash<QString, QVariantMap> byKey;
    // Tenant records go first, so they lead the order, and the local ones compete against them.
    for (const QList<QVariantMap> *list : {&tenant, &local}) {
        for (const QVariantMap &record : *list) {
            const QString key = homeTaskMergeKey(record);
            const auto found = byKey.constFind(key);
            if (found == byKey.cend()) {
                order << key;
                byKey.insert(key, record);
            } else if (taskTime(record) >= taskTime(*found)) {
                byKey.insert(key, record);
            }
        }
    }
    QList<QVariantMap> merged;
    for (const QString &key : order)
        merged << byKey.value(key);
    return merged;
}
