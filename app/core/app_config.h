#pragma once

#include <QString>
#include <QStringList>

// The build-time settings of the app, in one place. Values come from the CMake cache
// (KESTROVA_CLOUD_API_ORIGIN, KESTROVA_TENANT_API_BASE, KESTROVA_LOW_POWER, ...); tests override
// them through setForTesting.
class AppConfig
{
public:
    struct Values
    {
        QString cloudApiOrigin;
        QString tenantApiBase;
        // The low-power UI setting as built, untrimmed; UiCapabilities reads it.
        QString lowPowerSetting;
        QString secureStorageService;
        // The host's native Firebase configuration file; empty: "firebase-config.json" beside the program.
        QString firebaseConfigPath;
        // Identity hosts that were retired: an override naming one is ignored.
        QStringList retiredIdentityHosts;
        // Hosts an https identity override may name; empty: the built-in cloud host only.
        QStringList identityOverrideHosts;
        // The franchise's WhatsApp enrolment number in international form ("+27 12 345 6789"), for the
        // chat link.
        QString enrolmentContactNumber;
        // The same number as parents dial it locally ("012 345 6789"), for the texts; empty: the
        // international form is shown.
        QString enrolmentContactNumberLocal;
        // The franchise centre's website host ("www.example.org") and its short tagline; empty: none.
        QString centreWebsiteHost;
        QString centreTagline;
        // Firebase Authentication's REST endpoints and the project's Web API key.
        QString firebaseAuthBase;
        QString firebaseTokenBase;
        QString firebaseWebApiKey;
        // Cloud Firestore's REST base ("https://firestore.googleapis.com/v1").
        QString firestoreBase;
        // Google sign-in of the desktop client: its OAuth client and the two Google endpoints.
        QString googleClientId;
        QString googleClientSecret;
        QString googleAuthorizationUrl;
        QString googleTokenUrl;
        // The school-management service's web application, where a learner's evaluation page lives.
        QString zentaroWebBase;
        // The narration service that voices the spelling bee's words; empty: none.
        QString narrationBase;
        // The one host approved spelling-bee recordings are served from (over https).
        QString recordingsHost;
        // The support service behind the help chat, as built; the support client decides whether it
        // is usable. Empty: none.
        QString supportServiceOrigin;
    };

    static QString cloudApiOrigin();
    static QString tenantApiBase();
    static QString lowPowerSetting();
    // Service name under which secure values are kept ("Kestrova"; tests use their own).
    static QString secureStorageService();
    static QString firebaseConfigPath();
    static QString enrolmentContactNumber();
    // The local form, else the international one.
    static QString enrolmentContactNumberLocal();
    static QString centreWebsiteHost();
    static QString centreTagline();
    static QString firebaseAuthBase();
    static QString firebaseTokenBase();
    static QString firebaseWebApiKey();
    static QString firestoreBase();
    static QString googleClientId();
    static QString googleClientSecret();
    static QString googleAuthorizationUrl();
    static QString googleTokenUrl();
    static QString zentaroWebBase();
    static QString narrationBase();
    static QString recordingsHost();
    static QString supportServiceOrigin();
    // Navigation moves by named routes alone while this is off (it is built off).
    static bool useGoRouter();

    static const Values &values();
    static void setForTesting(const Values &values);
    static void resetForTesting();
    static Values buildDefaults();
};
