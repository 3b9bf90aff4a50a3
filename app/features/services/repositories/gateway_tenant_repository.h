#pragma once

#include "backend/tenant/active_tenant_store.h"
#include "data/models/centre_vm.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class GatewayClient;

// The centres and configuration of a tenant as the gateway gives them. Keeps no state between
// calls; calls may outlive the repository.
class GatewayTenantRepository
{
public:
    // A null client: a new one. A null store: the process-wide store at each call.
    explicit GatewayTenantRepository(std::shared_ptr<GatewayClient> client = nullptr, ActiveTenantStore *store = nullptr);

    // The active tenant store refreshed from the gateway profile; its failure reaches the caller.
    QCoro::Task<ActiveTenantContext> refreshContext();
    // Fails when the refresh fails; no active tenant gives [].
    QCoro::Task<QList<CentreVm>> listCentresForActiveTenant();
    // The admin and the tenant centres routes (failures passed over), then the configuration's
    // "centres"; a failing configuration read fails the call.
    QCoro::Task<QList<CentreVm>> listCentresForTenant(QString tenantId);
    // {} for a blank tenant id; the request's failure reaches the caller.
    QCoro::Task<QJsonObject> getTenantConfig(QString tenantId);

    // None for a centre object without any usable id.
    static std::optional<CentreVm> mapCentreVm(const QJsonObject &centre);

private:
    static QCoro::Task<QList<CentreVm>> centresOfActiveTenant(std::shared_ptr<GatewayClient> client, ActiveTenantStore *store);
    static QCoro::Task<QList<CentreVm>> centresOfTenant(std::shared_ptr<GatewayClient> client, QString tenantId);
    static QCoro::Task<QJsonObject> configOfTenant(std::shared_ptr<GatewayClient> client, QString tenantId);
    static QList<CentreVm> mapCentres(const QList<QJsonObject> &centres);

    std::shared_ptr<GatewayClient> m_client;
    ActiveTenantStore *m_store;
};
