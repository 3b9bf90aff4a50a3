/*
 * Fetches a centre's catch-up assignments and home-lesson results from the node API and joins them
 * into one list. A reader keeps two refreshed lists, and the list of open assignments is built on
 * the full one, so a short full list serves both without another request. The account key ties
 * what is held to one sync scope, session revision and centre. The two providers hand out readers
 * per centre id over one shared API client, while loadCentreCatchupSources takes its two sources
 * as plain functions and tolerates the failure of one.
 */
#include "features/centre/dashboard/services/centre_assignment_reader.h"

#include "backend/api/node_api_client.h"
#include "backend/api/node_backend_api.h"
#include "backend/auth/token_store.h"
#include "core/app_exception.h"
#include "core/async.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"

#include <QJsonObject>

namespace {

QList<QVariantMap> assignmentVariantRows(const QList<QJsonObject> &rows)
{
    QList<QVariantMap> out;
    out.reserve(rows.size());
    for (const QJsonObject &row : rows)
        out.append(row.toVariantMap());
    return out;
}

// Starts `read` at once under the time limit; the answer waits in the result.
SharedResult<QList<QVariantMap>> startSourceRead(const CentreRowsRead &read, std::chrono::milliseconds limit, const QString &label)
{
    SharedResult<QList<QVariantMap>> result;
    feedSharedResult<QList<QVariantMap>>(withTimeLimit(read(), limit, label), result);
    return result;
}

// Turns a failed read into an empty list and a count, so the caller can await its sources one
// after another without a throw cutting the sequence short. The counter lives in the awaiting
// caller's frame, which must outlast this task.
QCoro::Task<QList<QVariantMap>> sourceRowsOr(SharedResult<QList<QVariantMap>> result, int &failures)
{
    try {
        co_return co_await result;
    } catch (...) {
        ++failures;
    }
    co_return QList<QVariantMap>();
}

} // namespace

// m_all must stay declared before m_active, because the loader of m_active copies it during
// construction. With 299 rows the active list is the full list as it came; with 300 the three
// status requests are made.
CentreAssignmentReader::CentreAssignmentReader(Fetch fetch, AccountKey accountKey, std::chrono::milliseconds lifetime)
    : m_all(accountKey, [fetch] { return fetch(std::nullopt); }, lifetime),
      m_active(accountKey,
               // The loader holds the shared state of the full list, never this reader.
               [all = m_all, fetch]() mutable -> QCoro::Task<QList<QVariantMap>> {
                   const QList<QVariantMap> rows = co_await all.read();
                   if (rows.size() < kActiveByStatusFrom)
                       co_return rows;
                   const QStringList statuses{QStringLiteral("assigned"), QStringLiteral("in_progress"), QStringLiteral("started")};
                   QList<SharedResult<QList<QVariantMap>>> reads;
                   // All three requests are started before the first one is awaited, so they
                   // overlap instead of queueing.
                   for (const QString &status : statuses) {
                       SharedResult<QList<QVariantMap>> result;
                       feedSharedResult<QList<QVariantMap>>(fetch(status), result);
                       reads.append(result);
                   }
                   QList<QVariantMap> joined;
                   std::exception_ptr failure;
                   // Each read is awaited even after one has failed. The first failure in status
                   // order is kept and rethrown afterwards, so a partly joined list never passes
                   // for the whole one.
                   for (SharedResult<QList<QVariantMap>> &read : reads) {
                       try {
                           joined.append(co_await read);
                       } catch (...) {
                           if (!failure)
                               failure = std::current_exception();
                       }
                   }
                   if (failure)
                       std::rethrow_exception(failure);
                   co_return joined;
               },
               lifetime)
{
}

QCoro::Task<QList<QVariantMap>> CentreAssignmentReader::all()
{
    return m_all.read();
}

QCoro::Task<QList<QVariantMap>> CentreAssignmentReader::active()
{
    return m_active.read();
}

// Both lists have to go: the loader of m_active reads through m_all, so dropping only the active
// list could rebuild it from full rows that are still held.
void CentreAssignmentReader::invalidate()
{
    m_all.invalidate();
    m_active.invalidate();
}

// The revision is taken before the scope is resolved and compared again afterwards, since the
// session can change during the wait. If it goes from 7 to 8 meanwhile, there is no key; if it
// stays at 7, the key is the scope, then ":7:" and the centre id.
CentreAssignmentReader::AccountKey CentreAssignmentReader::accountKeyFor(QString centreId)
{
    return [centreId]() -> QCoro::Task<std::optional<QString>> {
        const int revision = SessionScopeChanges::revision();
        if (!SessionScopeChanges::steady())
            co_return std::nullopt;
        const std::optional<QString> scope = co_await resolveCurrentSyncScope();
        if (!scope || SessionScopeChanges::revision() != revision || !SessionScopeChanges::steady())
            co_return std::nullopt;
        co_return *scope + QLatin1Char(':') + QString::number(revision) + QLatin1Char(':') + centreId;
    };
}

namespace {
// The client is rebuilt when the base URL differs from the one it was made for. Callers get a
// shared pointer, so a request that holds one keeps its client alive across such a replacement.
std::shared_ptr<NodeBackendApi> sharedCentreAssignmentApi()
{
    static std::shared_ptr<NodeBackendApi> s_api;
    static QString s_baseUrl;
    const QString baseUrl = NodeApiClient::baseUrl();
    if (!s_api || baseUrl != s_baseUrl) {
        NodeApiClientOptions options;
        options.tokenStore = TokenStore();
        s_api = std::make_shared<NodeBackendApi>(std::make_shared<NodeApiClient>(std::move(options)));
        s_baseUrl = baseUrl;
    }
    return s_api;
}
} // namespace

NodeBackendApi &centreAssignmentApiProvider()
{
    return *sharedCentreAssignmentApi();
}

CentreKeyedFamily<CentreAssignmentReader> &centreAssignmentReaderProvider()
{
    static CentreKeyedFamily<CentreAssignmentReader> s_family([](const QString &centreId) {
        // The request carries only the status. The centre id enters through the account key, not
        // through the API call.
        CentreAssignmentReader::Fetch fetch = [](std::optional<QString> status) -> QCoro::Task<QList<QVariantMap>> {
            const std::shared_ptr<NodeBackendApi> api = sharedCentreAssignmentApi();
            co_return assignmentVariantRows(co_await api->getCatchupAssignments(std::nullopt, status));
        };
        return std::make_shared<CentreAssignmentReader>(std::move(fetch), CentreAssignmentReader::accountKeyFor(centreId));
    });
    return s_family;
}

CentreKeyedFamily<CentreRowsRead> &centreHomeResultsReaderProvider()
{
    // The centre id only selects the entry in the family; the result request takes no centre.
    static CentreKeyedFamily<CentreRowsRead> s_family([](const QString &) {
        return std::make_shared<CentreRowsRead>([]() -> QCoro::Task<QList<QVariantMap>> {
            const std::shared_ptr<NodeBackendApi> api = sharedCentreAssignmentApi();
            co_return assignmentVariantRows(co_await api->getCentreHomeLessonResults());
        });
    });
    return s_family;
}

QCoro::Task<ReportCardSection<QList<QVariantMap>>> loadCentreCatchupSources(CentreRowsRead assignments, CentreRowsRead homeResults,
                                                                            std::chrono::milliseconds limit)
{
    int failures = 0;
    // Both reads are started before either is awaited, so the two limits run side by side and the
    // total wait is about one `limit`, not two.
    const SharedResult<QList<QVariantMap>> assignmentRead = startSourceRead(assignments, limit, QStringLiteral("centre assignments"));
    const SharedResult<QList<QVariantMap>> homeRead = startSourceRead(homeResults, limit, QStringLiteral("centre home results"));
    ReportCardSection<QList<QVariantMap>> section;
    section.value = co_await sourceRowsOr(assignmentRead, failures);
    section.value.append(co_await sourceRowsOr(homeRead, failures));
    // No failure gives a plain section, one gives the other source's rows with refreshFailed set,
    // and two throw, so an empty list is not mistaken for a centre without lessons.
    if (failures == 2)
        throw StateError(QStringLiteral("Centre lessons unavailable"));
    section.refreshFailed = failures == 1;
    co_return section;
}
