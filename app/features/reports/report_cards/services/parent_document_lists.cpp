#include "features/reports/report_cards/services/parent_document_lists.h"

#include "backend/api/api_exceptions.h"
#include "backend/api/node_api_client.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"
#include "platform/http_types.h"

#include <QUrl>

#include <algorithm>

namespace {

std::optional<int> failureStatus(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpException &http) {
        if (http.response())
            return http.response()->statusCode;
        if (const auto *api = http.findCause<ApiException>())
            return api->statusCode();
    } catch (const ApiException &api) {
        return api.statusCode();
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace

void ParentDocumentListCache::checkRevision()
{
    if (m_revision == SessionScopeChanges::revision() && SessionScopeChanges::steady())
        return;
    m_saved.clear();
    m_loads.clear();
    m_revision = SessionScopeChanges::revision();
}

QCoro::Task<ParentDocumentListCache::Identity> ParentDocumentListCache::identity()
{
    checkRevision();
    const int revision = m_revision;
    std::optional<QString> owner = co_await resolveCurrentSyncScope();
    if (!SessionScopeChanges::steady() || SessionScopeChanges::revision() != revision)
        throw SessionChangedError();
    co_return Identity{std::move(owner), revision};
}

const ParentDocumentListCache::Saved *ParentDocumentListCache::savedEntry(const QString &fullKey) const
{
    const auto found = std::find_if(m_saved.cbegin(), m_saved.cend(),
                                    [&](const Saved &saved) { return saved.fullKey == fullKey; });
    return found == m_saved.cend() ? nullptr : &*found;
}

void ParentDocumentListCache::save(const QString &fullKey, std::any value)
{
    dropSaved(fullKey);
    m_saved.append(Saved{fullKey, Clock::now(), std::move(value)});
    while (m_saved.size() > kMaxSaved)
        m_saved.removeFirst();
}

void ParentDocumentListCache::dropSaved(const QString &fullKey)
{
    m_saved.removeIf([&](const Saved &saved) { return saved.fullKey == fullKey; });
}

bool ParentDocumentListCache::isCurrentLoad(const QString &fullKey, quint64 id) const
{
    const auto running = m_loads.constFind(fullKey);
    return running != m_loads.constEnd() && running->id == id;
}

void ParentDocumentListCache::endLoad(const QString &fullKey, quint64 id)
{
    if (isCurrentLoad(fullKey, id))
        m_loads.remove(fullKey);
}

bool ParentDocumentListCache::dropsSavedList(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SessionChangedError &) {
        return true;
    } catch (...) {
    }
    const std::optional<int> status = failureStatus(error);
    return status && (*status == 401 || *status == 403 || *status == 404);
}

QStringList ParentDocumentListCache::savedKeys() const
{
    QStringList keys;
    for (const Saved &saved : m_saved)
        keys << saved.fullKey;
    return keys;
}

QCoro::Task<> ParentDocumentListCache::forget(QString listKey)
{
    const Identity current = co_await identity();
    if (!current.owner)
        co_return;
    const QString fullKey = *current.owner + QLatin1Char(':') + listKey;
    dropSaved(fullKey);
    m_loads.remove(fullKey);
}

void ParentDocumentListCache::resetForTesting()
{
    m_saved.clear();
    m_loads.clear();
    m_revision = -1;
}

ParentDocumentListCache &ParentDocumentLists::cache()
{
    static ParentDocumentListCache instance;
    return instance;
}

QString ParentDocumentLists::key(const QString &kind, const QString &childId)
{
    const QUrl base(NodeApiClient::baseUrl());
    const QString origin =
        base.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
            .toString(QUrl::FullyEncoded | QUrl::StripTrailingSlash);
    return origin + QLatin1Char(':') + kind + QLatin1Char(':') + childId.trimmed();
}

QCoro::Task<QList<ParentInvoice>> ParentDocumentLists::invoices(ParentInvoiceRepository repository, QString childId,
                                                                bool forceRefresh)
{
    std::function<QCoro::Task<QList<ParentInvoice>>()> loader = [repository, childId] {
        return repository.listForStudent(childId);
    };
    co_return co_await cache().load<QList<ParentInvoice>>(key(QStringLiteral("invoices"), childId),
                                                          std::move(loader), forceRefresh);
}

QCoro::Task<ReportCardListResult> ParentDocumentLists::reports(ReportCardRepository repository, QString childId,
                                                               bool forceRefresh)
{
    std::function<QCoro::Task<ReportCardListResult>()> loader = [repository, childId] {
        return repository.listForStudent(childId);
    };
    co_return co_await cache().load<ReportCardListResult>(key(QStringLiteral("reports"), childId), std::move(loader),
                                                          forceRefresh);
}

QCoro::Task<std::optional<ReportCardListResult>> ParentDocumentLists::savedReports(QString childId)
{
    co_return co_await cache().peek<ReportCardListResult>(key(QStringLiteral("reports"), childId));
}

QCoro::Task<std::optional<QList<ParentInvoice>>> ParentDocumentLists::savedInvoices(QString childId)
{
    co_return co_await cache().peek<QList<ParentInvoice>>(key(QStringLiteral("invoices"), childId));
}

QCoro::Task<> ParentDocumentLists::forgetReports(QString childId)
{
    co_await cache().forget(key(QStringLiteral("reports"), childId));
}

QCoro::Task<> ParentDocumentLists::forgetInvoices(QString childId)
{
    co_await cache().forget(key(QStringLiteral("invoices"), childId));
}

void ParentDocumentLists::resetForTesting()
{
    cache().resetForTesting();
}
