#include "core/app_config.h"

#include "core/app_config_defaults.h"
#include "core/identity/identity_host_store.h"

#include <QCoreApplication>

namespace {
AppConfig::Values &current()
{
    static AppConfig::Values s_values = AppConfig::buildDefaults();
    return s_values;
}

QString withoutTrailingSlash(QString text)
{
    text = text.trimmed();
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}
} // namespace

AppConfig::Values AppConfig::buildDefaults()
{
    Values values;
    values.cloudApiOrigin = withoutTrailingSlash(QStringLiteral(KESTROVA_CLOUD_API_ORIGIN));
    values.tenantApiBase = withoutTrailingSlash(QStringLiteral(KESTROVA_TENANT_API_BASE));
    values.lowPower = KESTROVA_LOW_POWER;
    values.secureStorageService = QStringLiteral("Kestrova");
    values.retiredIdentityHosts = {QStringLiteral("identity.kestrova.app"), QStringLiteral("id.kestrova.app")};
    return values;
}

QString AppConfig::cloudApiOrigin() { return current().cloudApiOrigin; }
QString AppConfig::tenantApiBase() { return current().tenantApiBase; }
bool AppConfig::lowPower() { return current().lowPower; }
QString AppConfig::secureStorageService() { return current().secureStorageService; }

QString AppConfig::firebaseConfigPath()
{
    if (!current().firebaseConfigPath.isEmpty())
        return current().firebaseConfigPath;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/firebase-config.json");
}

bool AppConfig::useGoRouter()
{
    static const QString s_built = QStringLiteral("false");
    return s_built.toLower() == QLatin1String("true");
}

const AppConfig::Values &AppConfig::values() { return current(); }

void AppConfig::setForTesting(const Values &values)
{
    current() = values;
    current().cloudApiOrigin = withoutTrailingSlash(values.cloudApiOrigin);
    current().tenantApiBase = withoutTrailingSlash(values.tenantApiBase);
}

void AppConfig::resetForTesting()
{
    current() = buildDefaults();
}

QString kIdentityBaseUrl()
{
    if (const std::optional<QString> override = IdentityHostStore::honouredOverride())
        return *override;
    return AppConfig::cloudApiOrigin();
}
