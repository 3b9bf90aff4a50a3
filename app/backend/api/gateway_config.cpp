#include "backend/api/gateway_config.h"

#include "core/app_config.h"

QString GatewayConfig::baseUrl()
{
    return baseUrlFor(AppConfig::cloudApiOrigin());
}

QString GatewayConfig::baseUrlFor(QString origin)
{
    QString base = std::move(origin);
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (!base.endsWith(QLatin1String("/v1")))
        base += QLatin1String("/v1");
    return base;
}
