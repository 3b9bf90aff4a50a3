/*
 * Reads a tenant's centres and configuration from the gateway and turns centre objects into
 * CentreVm values. The public calls pass the client on to static coroutines; the active-tenant
 * listing refreshes the tenant store first and then shares the by-tenant path. That path tries two
 * routes and then the configuration, and stops at the first list of centres that is not empty.
 */
#include "features/services/repositories/gateway_tenant_repository.h"

#include "backend/api/gateway_client.h"
#include "core/app_exception.h"
#include "core/logging.h"
#include "core/utils/json_read.h"
#include "core/utils/uri_component.h"

#include <QJsonArray>

namespace {
// The text of the first of `keys` whose value is present and not blank.
std::optional<QString> tenantRepoText(const QJsonObject &map, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QJsonValue value = map.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            continue;
        const QString text = textOf(value);
        // Blankness is judged on the trimmed text, but the value is returned as received, with any
        // surrounding spaces.
        if (!text.trimmed().isEmpty())
            return text;
    }
    return std::nullopt;
}

ActiveTenantStore &tenantRepoStore(ActiveTenantStore *store)
{
    return store ? *store : ActiveTenantStore::instance();
}
} // namespace

GatewayTenantRepository::GatewayTenantRepository(std::shared_ptr<GatewayClient> client, ActiveTenantStore *store)
    : m_client(client ? std::move(client) : std::make_shared<GatewayClient>())
    , m_store(store)
{
}

QCoro::Task<ActiveTenantContext> GatewayTenantRepository::refreshContext()
{
    return tenantRepoStore(m_store).refreshFromMe(m_client);
}

QCoro::Task<QList<CentreVm>> GatewayTenantRepository::listCentresForActiveTenant()
{
    return centresOfActiveTenant(m_client, m_store);
}

QCoro::Task<QList<CentreVm>> GatewayTenantRepository::listCentresForTenant(QString tenantId)
{
    return centresOfTenant(m_client, std::move(tenantId));
}

QCoro::Task<QJsonObject> GatewayTenantRepository::getTenantConfig(QString tenantId)
{
    return configOfTenant(m_client, std::move(tenantId));
}

QCoro::Task<QList<CentreVm>> GatewayTenantRepository::centresOfActiveTenant(std::shared_ptr<GatewayClient> client,
                                                                            ActiveTenantStore *store)
{
    // Refreshed before the id is read, so the centres belong to the tenant the gateway profile
    // names now.
    const ActiveTenantContext context = co_await tenantRepoStore(store).refreshFromMe(client);
    const QString tenantId = context.activeTenantId.value_or(QString());
    if (tenantId.trimmed().isEmpty())
        co_return QList<CentreVm>();
    co_return co_await centresOfTenant(client, tenantId);
}

QCoro::Task<QList<CentreVm>> GatewayTenantRepository::centresOfTenant(std::shared_ptr<GatewayClient> client, QString tenantId)
{
    if (tenantId.trimmed().isEmpty())
        co_return QList<CentreVm>();
    // One path segment, so an id holding "/", "?" or "#" cannot reach another route.
    const QString segment = encodePathSegment(tenantId);
    const QStringList paths{QStringLiteral("/admin/tenants/") + segment + QStringLiteral("/centres"),
                            QStringLiteral("/tenants/") + segment + QStringLiteral("/centres")};
    // An empty answer moves on just as a failed one does, so the configuration is read only when
    // neither route gave a centre.
    for (const QString &path : paths) {
        QList<QJsonObject> centres;
        try {
            centres = co_await client->getJsonList(path);
        } catch (...) {
            qCDebug(lcSync).noquote() << QStringLiteral("[gateway-tenant] centres path failed: ") + describeError(std::current_exception());
            continue;
        }
        if (!centres.isEmpty())
            co_return mapCentres(centres);
    }
    // Outside the try block, unlike the two routes above.
    const QJsonObject config = co_await configOfTenant(client, tenantId);
    const QJsonValue listed = config.value(QLatin1String("centres"));
    if (!listed.isArray())
        co_return QList<CentreVm>();
    QList<QJsonObject> centres;
    for (const QJsonValue &entry : listed.toArray()) {
        // Entries that are not objects are skipped without failing the rest of the list.
        if (entry.isObject())
            centres.append(entry.toObject());
    }
    co_return mapCentres(centres);
}

QCoro::Task<QJsonObject> GatewayTenantRepository::configOfTenant(std::shared_ptr<GatewayClient> client, QString tenantId)
{
    // An empty id would otherwise build the path "/tenants//config".
    if (tenantId.trimmed().isEmpty())
        co_return QJsonObject();
    co_return co_await client->getJson(QStringLiteral("/tenants/") + encodePathSegment(tenantId) + QStringLiteral("/config"));
}

QList<CentreVm> GatewayTenantRepository::mapCentres(const QList<QJsonObject> &centres)
{
    QList<CentreVm> out;
    for (const QJsonObject &centre : centres) {
        // Centres without an id are dropped, so the result can be shorter than the input, even
        // empty.
        if (std::optional<CentreVm> mapped = mapCentreVm(centre))
            out.append(std::move(*mapped));
    }
    return out;
}

std::optional<CentreVm> GatewayTenantRepository::mapCentreVm(const QJsonObject &centre)
{
    // This id fills key, franchiseId and id, and stands in for a missing slug. {"id": "c12",
    // "name": "North"} gives key and slug "c12" with name "North", and an object without a name is
    // called "Centre".
    const QString id = tenantRepoText(centre, {"centreId", "id", "franchise_id", "slug"}).value_or(QString());
    if (id.isEmpty())
        return std::nullopt;
    CentreVm vm;
    vm.key = id;
    vm.name = tenantRepoText(centre, {"displayName", "name", "franchiseName"}).value_or(QStringLiteral("Centre"));
    vm.slug = tenantRepoText(centre, {"franchiseSlug", "slug"}).value_or(id);
    vm.franchiseId = id;
    vm.id = id;
    // City and province have no default: a blank or absent one stays nullopt.
    vm.city = tenantRepoText(centre, {"city"});
    vm.province = tenantRepoText(centre, {"province"});
    return vm;
}
