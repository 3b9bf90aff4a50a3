#pragma once

#include "core/app_exception.h"

#include <QJsonObject>
#include <QString>

// A failure of the Firebase layer, named like the platform's own: "[<plugin>/<code>] <message>".
class FirebaseException : public AppException
{
public:
    FirebaseException(QString plugin, QString code, QString message);
    const QString &plugin() const { return m_plugin; }
    const QString &code() const { return m_code; }
    QString toString() const override;

private:
    QString m_plugin;
    QString m_code;
};

// What identifies the app to Firebase, read from the host's native configuration file (JSON).
struct FirebaseOptions
{
    QString apiKey;
    QString appId;
    QString projectId;
    QString messagingSenderId;
    QString storageBucket;
    QString authDomain;

    // Throws FirebaseException [core/invalid-config] when a required entry is missing.
    static FirebaseOptions fromJson(const QJsonObject &json);
};

// The default Firebase app of the process: absent until initializeApp() succeeds.
class FirebaseApp
{
public:
    static const QString kDefaultName;

    const QString &name() const { return m_name; }
    const FirebaseOptions &options() const { return m_options; }

    // The default app; throws FirebaseException [core/no-app] when none was initialised.
    static FirebaseApp app();
    static bool hasDefaultApp();

    // Initialises the default app from the native configuration file (AppConfig::firebaseConfigPath()).
    // Throws FirebaseException when the file is missing, unreadable or incomplete; the default app
    // then stays absent.
    static FirebaseApp initializeApp();

    static void resetForTesting();

private:
    FirebaseApp(QString name, FirebaseOptions options) : m_name(std::move(name)), m_options(std::move(options)) {}

    QString m_name;
    FirebaseOptions m_options;
};
