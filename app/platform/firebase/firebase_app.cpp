#include "platform/firebase/firebase_app.h"

#include "core/app_config.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

#include <optional>

namespace {
// A configuration file is a few hundred bytes; anything far larger is not one.
constexpr qint64 kMaxConfigBytes = 64 * 1024;

std::optional<FirebaseOptions> &defaultOptions()
{
    static std::optional<FirebaseOptions> s_options;
    return s_options;
}

QString requiredText(const QJsonObject &json, const QString &key)
{
    const QString value = json.value(key).toString().trimmed();
    if (value.isEmpty())
        throw FirebaseException(QStringLiteral("core"), QStringLiteral("invalid-config"),
                                QStringLiteral("The Firebase configuration lacks \"%1\".").arg(key));
    return value;
}
} // namespace

FirebaseException::FirebaseException(QString plugin, QString code, QString message)
    : AppException(std::move(message)), m_plugin(std::move(plugin)), m_code(std::move(code))
{
}

QString FirebaseException::toString() const
{
    return QStringLiteral("[%1/%2] %3").arg(m_plugin, m_code, message());
}

FirebaseOptions FirebaseOptions::fromJson(const QJsonObject &json)
{
    FirebaseOptions options;
    options.apiKey = requiredText(json, QStringLiteral("apiKey"));
    options.appId = requiredText(json, QStringLiteral("appId"));
    options.projectId = requiredText(json, QStringLiteral("projectId"));
    options.messagingSenderId = json.value(QLatin1String("messagingSenderId")).toString();
    options.storageBucket = json.value(QLatin1String("storageBucket")).toString();
    options.authDomain = json.value(QLatin1String("authDomain")).toString();
    return options;
}

const QString FirebaseApp::kDefaultName = QStringLiteral("[DEFAULT]");

FirebaseApp FirebaseApp::app()
{
    if (!defaultOptions())
        throw FirebaseException(QStringLiteral("core"), QStringLiteral("no-app"),
                                QStringLiteral("No Firebase App '[DEFAULT]' has been created."));
    return FirebaseApp(kDefaultName, *defaultOptions());
}

bool FirebaseApp::hasDefaultApp()
{
    return defaultOptions().has_value();
}

FirebaseApp FirebaseApp::initializeApp()
{
    if (defaultOptions())
        return app();
    const QString path = AppConfig::firebaseConfigPath();
    QFile file(path);
    if (!QFileInfo(path).isFile())
        throw FirebaseException(QStringLiteral("core"), QStringLiteral("not-found"),
                                QStringLiteral("No Firebase configuration file at %1.").arg(path));
    if (file.size() > kMaxConfigBytes)
        throw FirebaseException(QStringLiteral("core"), QStringLiteral("invalid-config"),
                                QStringLiteral("The Firebase configuration file %1 is too large.").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw FirebaseException(QStringLiteral("core"), QStringLiteral("invalid-config"),
                                QStringLiteral("The Firebase configuration file %1 could not be read: %2").arg(path, file.errorString()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.read(kMaxConfigBytes), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw FirebaseException(QStringLiteral("core"), QStringLiteral("invalid-config"),
                                QStringLiteral("The Firebase configuration file %1 is not a JSON object.").arg(path));
    defaultOptions() = FirebaseOptions::fromJson(document.object());
    return app();
}

void FirebaseApp::resetForTesting()
{
    defaultOptions().reset();
}
