/*
 * Fetches stage content from the server and keeps the last valid answer per selection in the
 * player's journal. A load reads the stored record first, posts the selection, confirms the
 * journal's owner, and then either stores the answer, clears the record, retries with a smaller
 * selection or falls back to what was stored. The record is named after a digest of the selection,
 * so each selection has its own fallback.
 */
#include "features/arcade/hub/factory/arcade_native_content_cache.h"

#include "backend/api/node_api_client.h"
#include "features/arcade/hub/factory/education_digest.h"
#include "core/app_exception.h"
#include "core/utils/exact_json.h"

#include <exception>

namespace {

// These options reach only a client made here; a client passed in keeps its own, which is why
// loadIn sets the same timeouts on its request.
std::shared_ptr<NodeApiClient> factoryClient(std::shared_ptr<NodeApiClient> client)
{
    if (client)
        return client;
    NodeApiClient::Options options;
    options.sendTimeout = ArcadeNativeContentCache::kSendTimeout;
    options.receiveTimeout = ArcadeNativeContentCache::kReceiveTimeout;
    return std::make_shared<NodeApiClient>(options);
}

QVariantMap emptyContentRecord()
{
    // A null item means "no content": cachedContent finds no map in it and returns nothing, so
    // writing this record clears the cache.
    return {{QStringLiteral("item"), QVariant::fromValue(nullptr)}};
}

std::optional<ArcadeNativeContent> cachedContent(const std::optional<QVariantMap> &record, const QVariantMap &selection)
{
    if (!record)
        return std::nullopt;
    const QVariant item = record->value(QStringLiteral("item"));
    if (item.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return ArcadeNativeContent::parse(item.toMap(), selection);
}

// The content of a server answer; FormatException when the answer breaks the contract.
std::optional<ArcadeNativeContent> answeredContent(const QVariantMap &answer, const QVariantMap &selection)
{
    // The key itself must be present: value() alone would not tell a missing item, which breaks
    // the contract, from a null one, which is a valid "no content" answer.
    if (!ExactJson::isInteger(answer.value(QStringLiteral("contractVersion")))
        || answer.value(QStringLiteral("contractVersion")).toLongLong() != 1 || !answer.contains(QStringLiteral("item")))
        throw FormatException(ArcadeNativeContent::kIncompatible);
    const QVariant item = answer.value(QStringLiteral("item"));
    if (ExactJson::isNull(item))
        return std::nullopt;
    if (item.typeId() != QMetaType::QVariantMap)
        throw FormatException(ArcadeNativeContent::kIncompatible);
    return ArcadeNativeContent::parse(item.toMap(), selection).asFresh();
}

} // namespace

ArcadeNativeContentCache::ArcadeNativeContentCache(ArcadePlatformStore journal, std::shared_ptr<NodeApiClient> client)
    : m_journal(std::move(journal)), m_api(factoryClient(std::move(client)))
{
}

QString ArcadeNativeContentCache::recordName(const QVariantMap &selection)
{
    return QStringLiteral("arcade_content_") + educationDigest(selection).left(40);
}

// The journal and client are passed as copies to a static coroutine, so a running load does not
// depend on this object staying alive.
QCoro::Task<std::optional<ArcadeNativeContent>> ArcadeNativeContentCache::load(QVariantMap selection) const
{
    return loadIn(m_journal, m_api, std::move(selection));
}

QCoro::Task<std::optional<ArcadeNativeContent>> ArcadeNativeContentCache::loadIn(ArcadePlatformStore journal,
                                                                               FactoryCatalogueApi api,
                                                                               QVariantMap selection)
{
    const QString name = recordName(selection);
    const QString path = FactoryCatalogueApi::path(journal.playerKey()) + QStringLiteral("/native-content");
    const std::optional<QVariantMap> cached = co_await journal.factoryCheckpoint(name);

    HttpRequestOptions options;
    options.sendTimeout = kSendTimeout;
    options.receiveTimeout = kReceiveTimeout;
    options.followRedirects = false;

    // A catch block cannot co_await, so the failure is kept here and handled below. Status stays 0
    // when no HTTP status came back.
    std::exception_ptr failure;
    int status = 0;
    std::optional<ArcadeNativeContent> content;
    try {
        const QVariantMap answer = co_await api.post(path, selection, options);
        content = answeredContent(answer, selection);
    } catch (const HttpException &error) {
        status = error.statusCode();
        failure = std::current_exception();
    } catch (const AppException &) {
        failure = std::current_exception();
    }
    // Checked after success and failure alike, before the journal is written or anything is
    // returned.
    co_await journal.checkOwner()();

    if (!failure) {
        try {
            QVariantMap record = emptyContentRecord();
            if (content)
                record.insert(QStringLiteral("item"), content->item());
            co_await journal.saveFactoryCheckpoint(name, record);
            co_return content;
        } catch (const SessionChangedError &) {
            throw;
        } catch (const AppException &) {
            // The cache could not keep the answer: fall back as for any other failure.
        }
        co_await journal.checkOwner()();
    } else if (status == 401 || status == 403 || status == 410) {
        // Cleared before rethrowing, so refused content cannot come back from the cache on a later
        // failure.
        co_await journal.saveFactoryCheckpoint(name, emptyContentRecord());
        std::rethrow_exception(failure);
    } else if (status == 400 && ExactJson::isInteger(selection.value(QStringLiteral("gameBankVersion")))
               && selection.value(QStringLiteral("gameBankVersion")).toLongLong() == 1) {
        // The retry runs under another record name, as the digest changes with the selection. With
        // gameBankVersion gone it cannot enter this branch again, so there is at most one retry.
        selection.remove(QStringLiteral("gameBankVersion"));
        selection.remove(QStringLiteral("contentGrade"));
        co_return co_await loadIn(journal, api, std::move(selection));
    }
    co_return cachedContent(cached, selection);
}
