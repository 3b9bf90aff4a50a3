/*
 * Resolves the app's settings once and serves them from a single shared object. The first getter
 * call builds that object through buildDefaults(), where each configurable value comes from the
 * environment or else from the build, and is then mostly trimmed or stripped of trailing slashes.
 * Later calls read the stored result, so a variable changed afterwards goes unnoticed until
 * resetForTesting() builds the values again. Two getters add a fallback when their stored value is
 * empty. setForTesting() swaps in another set of values and repeats the clean-up of addresses that
 * callers rely on.
 */
#include "core/app_config.h"

#include "core/app_config_defaults.h"
#include "core/app_config_environment.h"

#include <QCoreApplication>

namespace {
// Built on first use rather than at program start, so it does not depend on the order in which
// static objects are initialised. The language guards that first construction between threads, but
// the later writes of the two testing methods have no lock.
AppConfig::Values &current()
{
    static AppConfig::Values s_values = AppConfig::buildDefaults();
    return s_values;
}

// A run-time setting of the same name takes the place of the value the build was given, so one
// build can be pointed at other services (the local services, a test centre) without rebuilding.
QString setting(const char *name, const char *built)
{
    // Presence decides, not content: a variable that is set but empty still replaces the built
    // value, which lets a run switch an optional setting off.
    if (qEnvironmentVariableIsSet(name))
        return qEnvironmentVariable(name);
    return QString::fromUtf8(built);
}

QString withoutTrailingSlash(QString text)
{
    // Trimming comes first, since a trailing space would hide the slash from the loop.
    text = text.trimmed();
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}
} // namespace

// Reads the environment afresh at each call and leaves the shared object alone.
// identityOverrideHosts is not filled here and so stays empty.
AppConfig::Values AppConfig::buildDefaults()
{
    Values values;
    values.cloudApiOrigin = withoutTrailingSlash(setting("KESTROVA_CLOUD_API_ORIGIN", KESTROVA_CLOUD_API_ORIGIN));
    values.tenantApiBase = withoutTrailingSlash(setting("KESTROVA_TENANT_API_BASE", KESTROVA_TENANT_API_BASE));
    // The variable and the built constant have different names here; names() lists the variable's.
    values.lowPowerSetting = setting("KESTROVA_LOW_POWER", KESTROVA_LOW_POWER_UI);
    values.secureStorageService = QStringLiteral("Kestrova");
    values.enrolmentContactNumber = setting("KESTROVA_ENROLMENT_CONTACT_NUMBER", KESTROVA_ENROLMENT_CONTACT_NUMBER).trimmed();
    values.enrolmentContactNumberLocal = setting("KESTROVA_ENROLMENT_CONTACT_NUMBER_LOCAL", KESTROVA_ENROLMENT_CONTACT_NUMBER_LOCAL).trimmed();
    values.centreWebsiteHost = setting("KESTROVA_CENTRE_WEBSITE_HOST", KESTROVA_CENTRE_WEBSITE_HOST).trimmed();
    values.centreTagline = setting("KESTROVA_CENTRE_TAGLINE", KESTROVA_CENTRE_TAGLINE).trimmed();
    values.firebaseAuthBase = withoutTrailingSlash(setting("KESTROVA_FIREBASE_AUTH_BASE", KESTROVA_FIREBASE_AUTH_BASE));
    values.firebaseTokenBase = withoutTrailingSlash(setting("KESTROVA_FIREBASE_TOKEN_BASE", KESTROVA_FIREBASE_TOKEN_BASE));
    values.firebaseWebApiKey = setting("KESTROVA_FIREBASE_WEB_API_KEY", KESTROVA_FIREBASE_WEB_API_KEY).trimmed();
    values.firestoreBase = withoutTrailingSlash(setting("KESTROVA_FIRESTORE_BASE", KESTROVA_FIRESTORE_BASE));
    values.googleClientId = setting("KESTROVA_GOOGLE_CLIENT_ID", KESTROVA_GOOGLE_CLIENT_ID).trimmed();
    values.googleClientSecret = setting("KESTROVA_GOOGLE_CLIENT_SECRET", KESTROVA_GOOGLE_CLIENT_SECRET).trimmed();
    values.googleAuthorizationUrl = QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth");
    values.googleTokenUrl = QStringLiteral("https://oauth2.googleapis.com/token");
    values.zentaroWebBase = withoutTrailingSlash(setting("KESTROVA_ZENTARO_WEB_BASE", KESTROVA_ZENTARO_WEB_BASE));
    values.narrationBase = withoutTrailingSlash(setting("KESTROVA_NARRATION_BASE", KESTROVA_NARRATION_BASE));
    // Host names ignore letter case, so one lower-case form is kept for comparing.
    values.recordingsHost = setting("KESTROVA_RECORDINGS_HOST", KESTROVA_RECORDINGS_HOST).trimmed().toLower();
    // Only trimmed: a trailing slash survives here, unlike in the base addresses above.
    values.supportServiceOrigin = setting("KESTROVA_SUPPORT_ORIGIN", KESTROVA_SUPPORT_ORIGIN).trimmed();
    // No built value exists for this one; unless the variable is set it stays empty, and
    // firebaseConfigPath() supplies the fallback.
    values.firebaseConfigPath = setting("KESTROVA_FIREBASE_CONFIG", "").trimmed();
    values.retiredIdentityHosts = {QStringLiteral("identity.kestrova.app"), QStringLiteral("id.kestrova.app")};
    return values;
}

// Kept by hand: a variable newly read in buildDefaults() has to be added here too. The last name,
// KESTROVA_POLICY_SITE_HOST, is listed although buildDefaults() does not read it.
QStringList AppConfigEnvironment::names()
{
    return {QStringLiteral("KESTROVA_CLOUD_API_ORIGIN"), QStringLiteral("KESTROVA_TENANT_API_BASE"),
            QStringLiteral("KESTROVA_LOW_POWER"), QStringLiteral("KESTROVA_ENROLMENT_CONTACT_NUMBER"),
            QStringLiteral("KESTROVA_ENROLMENT_CONTACT_NUMBER_LOCAL"), QStringLiteral("KESTROVA_CENTRE_WEBSITE_HOST"),
            QStringLiteral("KESTROVA_CENTRE_TAGLINE"), QStringLiteral("KESTROVA_FIREBASE_AUTH_BASE"),
            QStringLiteral("KESTROVA_FIREBASE_TOKEN_BASE"), QStringLiteral("KESTROVA_FIREBASE_WEB_API_KEY"),
            QStringLiteral("KESTROVA_FIRESTORE_BASE"), QStringLiteral("KESTROVA_GOOGLE_CLIENT_ID"),
            QStringLiteral("KESTROVA_GOOGLE_CLIENT_SECRET"), QStringLiteral("KESTROVA_ZENTARO_WEB_BASE"),
            QStringLiteral("KESTROVA_NARRATION_BASE"), QStringLiteral("KESTROVA_RECORDINGS_HOST"),
            QStringLiteral("KESTROVA_SUPPORT_ORIGIN"), QStringLiteral("KESTROVA_FIREBASE_CONFIG"),
            QStringLiteral("KESTROVA_POLICY_SITE_HOST")};
}

QString AppConfig::cloudApiOrigin() { return current().cloudApiOrigin; }
QString AppConfig::tenantApiBase() { return current().tenantApiBase; }
QString AppConfig::lowPowerSetting() { return current().lowPowerSetting; }
QString AppConfig::secureStorageService() { return current().secureStorageService; }
QString AppConfig::enrolmentContactNumber() { return current().enrolmentContactNumber; }
QString AppConfig::enrolmentContactNumberLocal()
{
    // The fallback is applied on reading, so values() still shows the local number as empty when
    // none was given.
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
    // A configured path is returned as given, without checking that the file exists. The fallback
    // needs the QCoreApplication to exist already, because applicationDirPath() depends on it.
    if (!current().firebaseConfigPath.isEmpty())
        return current().firebaseConfigPath;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/firebase-config.json");
}

bool AppConfig::useGoRouter()
{
    // Fixed in the source: neither the environment nor setForTesting() changes it.
    static const QString s_built = QStringLiteral("false");
    return s_built.toLower() == QLatin1String("true");
}

// Hands out the shared object itself, so a reference kept by a caller shows later test overrides,
// whereas the getters return separate strings.
const AppConfig::Values &AppConfig::values() { return current(); }

void AppConfig::setForTesting(const Values &values)
{
    // The whole set is copied first, then the fields below are overwritten with their cleaned
    // form. Fields not named below, such as the tagline or the contact numbers, stay exactly as
    // the test gave them, spaces included.
    current() = values;
    current().cloudApiOrigin = withoutTrailingSlash(values.cloudApiOrigin);
    current().tenantApiBase = withoutTrailingSlash(values.tenantApiBase);
    current().firebaseAuthBase = withoutTrailingSlash(values.firebaseAuthBase);
    current().firebaseTokenBase = withoutTrailingSlash(values.firebaseTokenBase);
    current().firestoreBase = withoutTrailingSlash(values.firestoreBase);
    current().zentaroWebBase = withoutTrailingSlash(values.zentaroWebBase);
    current().narrationBase = withoutTrailingSlash(values.narrationBase);
    // Same form as in buildDefaults(): " Media.Example.ORG " is stored as "media.example.org".
    current().recordingsHost = values.recordingsHost.trimmed().toLower();
}

void AppConfig::resetForTesting()
{
    // Goes back to the environment and the built values, not to whatever was stored before
    // setForTesting().
    current() = buildDefaults();
}
