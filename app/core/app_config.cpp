#include "core/app_config.h"

#include "core/app_config_defaults.h"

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
    values.lowPowerSetting = QStringLiteral(KESTROVA_LOW_POWER_UI);
    values.secureStorageService = QStringLiteral("Kestrova");
    values.enrolmentContactNumber = QStringLiteral(KESTROVA_ENROLMENT_CONTACT_NUMBER).trimmed();
    values.enrolmentContactNumberLocal = QStringLiteral(KESTROVA_ENROLMENT_CONTACT_NUMBER_LOCAL).trimmed();
    values.centreWebsiteHost = QStringLiteral(KESTROVA_CENTRE_WEBSITE_HOST).trimmed();
    values.centreTagline = QStringLiteral(KESTROVA_CENTRE_TAGLINE).trimmed();
    values.firebaseAuthBase = withoutTrailingSlash(QStringLiteral(KESTROVA_FIREBASE_AUTH_BASE));
    values.firebaseTokenBase = withoutTrailingSlash(QStringLiteral(KESTROVA_FIREBASE_TOKEN_BASE));
    values.firebaseWebApiKey = QStringLiteral(KESTROVA_FIREBASE_WEB_API_KEY).trimmed();
    values.firestoreBase = withoutTrailingSlash(QStringLiteral(KESTROVA_FIRESTORE_BASE));
    values.googleClientId = QStringLiteral(KESTROVA_GOOGLE_CLIENT_ID).trimmed();
    values.googleClientSecret = QStringLiteral(KESTROVA_GOOGLE_CLIENT_SECRET).trimmed();
    values.googleAuthorizationUrl = QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth");
    values.googleTokenUrl = QStringLiteral("https://oauth2.googleapis.com/token");
    values.zentaroWebBase = withoutTrailingSlash(QStringLiteral(KESTROVA_ZENTARO_WEB_BASE));
    values.narrationBase = withoutTrailingSlash(QStringLiteral(KESTROVA_NARRATION_BASE));
    values.recordingsHost = QStringLiteral(KESTROVA_RECORDINGS_HOST).trimmed().toLower();
    values.supportServiceOrigin = QStringLiteral(KESTROVA_SUPPORT_ORIGIN).trimmed();
    values.retiredIdentityHosts = {QStringLiteral("identity.kestrova.app"), QStringLiteral("id.kestrova.app")};
    return values;
}

QString AppConfig::cloudApiOrigin() { return current().cloudApiOrigin; }
QString AppConfig::tenantApiBase() { return current().tenantApiBase; }
QString AppConfig::lowPowerSetting() { return current().lowPowerSetting; }
QString AppConfig::secureStorageService() { return current().secureStorageService; }
QString AppConfig::enrolmentContactNumber() { return current().enrolmentContactNumber; }
QString AppConfig::enrolmentContactNumberLocal()
{
    return current().enrolmentContactNumberLocal.isEmpty() ? current().enrolmentContactNumber
                                                           : current().enrolmentContactNumberLocal;
}
QString AppConfig::centreWebsiteHost() { return current().centreWebsiteHost; }
QString AppConfig::centreTagline() { return current().centreTagline; }
QString AppConfig::firebaseAuthBase() { return current().firebaseAuthBase; }
QString AppConfig::firebaseTokenBase() { return current().firebaseTokenBase; }
QString AppConfig::firebaseWebApiKey() { return current().firebaseWebApiKey; }
QString AppConfig::firestoreBase() { return current().firestoreBase; }
QString AppConfig::googleClientId() { return current().googleClientId; }
QString AppConfig::googleClientSecret() { return current().googleClientSecret; }
QString AppConfig::googleAuthorizationUrl() { return current().googleAuthorizationUrl; }
QString AppConfig::googleTokenUrl() { return current().googleTokenUrl; }
QString AppConfig::zentaroWebBase() { return current().zentaroWebBase; }
QString AppConfig::narrationBase() { return current().narrationBase; }
QString AppConfig::recordingsHost() { return current().recordingsHost; }
QString AppConfig::supportServiceOrigin() { return current().supportServiceOrigin; }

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
    current().firebaseAuthBase = withoutTrailingSlash(values.firebaseAuthBase);
    current().firebaseTokenBase = withoutTrailingSlash(values.firebaseTokenBase);
    current().firestoreBase = withoutTrailingSlash(values.firestoreBase);
    current().zentaroWebBase = withoutTrailingSlash(values.zentaroWebBase);
    current().narrationBase = withoutTrailingSlash(values.narrationBase);
    current().recordingsHost = values.recordingsHost.trimmed().toLower();
}

void AppConfig::resetForTesting()
{
    current() = buildDefaults();
}
