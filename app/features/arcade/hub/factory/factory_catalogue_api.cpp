/*
 * Sends requests to the content factory through the shared node client and accepts only a JSON
 * object as an answer. Callers build the base path with path(), append their endpoint and await
 * get() or post().
 */
#include "features/arcade/hub/factory/factory_catalogue_api.h"

#include "backend/api/node_api_client.h"
#include "core/app_exception.h"
#include "core/utils/exact_json.h"
#include "core/utils/uri_component.h"

namespace {

QVariantMap factoryObjectOf(const HttpResponse &response)
{
    // Text that does not parse and valid JSON with another root, such as a list, fail alike.
    const std::optional<QVariant> parsed = ExactJson::parse(response.body);
    if (!parsed || parsed->typeId() != QMetaType::QVariantMap)
        throw FormatException(QStringLiteral("The content factory did not answer with an object."));
    return parsed->toMap();
}

} // namespace

FactoryCatalogueApi::FactoryCatalogueApi(std::shared_ptr<NodeApiClient> client) : m_client(std::move(client)) {}

QString FactoryCatalogueApi::path(const QString &playerId)
{
    return QStringLiteral("/arcade/students/") + encodePathSegment(playerId) + QStringLiteral("/factory/v1");
}

QCoro::Task<QVariantMap> FactoryCatalogueApi::get(QString path, HttpRequestOptions options) const
{
    // This copy lives in the coroutine, so the client outlasts the request even if this object is
    // destroyed meanwhile.
    const std::shared_ptr<NodeApiClient> client = m_client;
    // Replaces the caller's choice, because factoryObjectOf parses the raw body itself.
    options.responseType = HttpResponseType::bytes;
    co_return factoryObjectOf(co_await client->httpClient().get(std::move(path), std::move(options)));
}

QCoro::Task<QVariantMap> FactoryCatalogueApi::post(QString path, QVariantMap body, HttpRequestOptions options) const
{
    const std::shared_ptr<NodeApiClient> client = m_client;
    options.responseType = HttpResponseType::bytes;
    co_return factoryObjectOf(co_await client->httpClient().post(std::move(path), std::move(body), std::move(options)));
}
