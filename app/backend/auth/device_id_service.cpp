/*
 * Supplies the installation's device id from preferences: a stored value is reused while it has
 * the 8-4-4-4-12 hex shape, and otherwise a fresh UUID replaces it together with its creation
 * time.
 */
#include "backend/auth/device_id_service.h"

#include "core/clock.h"
#include "platform/preferences.h"

#include <QRegularExpression>
#include <QUuid>

const QString DeviceIdService::kDeviceIdKey = QStringLiteral("install_device_id");
const QString DeviceIdService::kCreatedAtKey = QStringLiteral("install_device_created_at");

bool DeviceIdService::looksLikeUuid(const QString &text)
{
    static const QRegularExpression s_uuid(QStringLiteral(
        "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    return s_uuid.match(text).hasMatch();
}

QString DeviceIdService::getDeviceId(Preferences *preferences)
{
    Preferences &prefs = preferences ? *preferences : Preferences::instance();
    // A missing entry becomes an empty string, so absent, blank and malformed values all end in a
    // new id being stored.
    const QString stored = prefs.getString(kDeviceIdKey).value_or(QString()).trimmed();
    if (!stored.isEmpty() && looksLikeUuid(stored))
        return stored;

    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    prefs.setString(kDeviceIdKey, id);
    prefs.setString(kCreatedAtKey, Clock::nowUtc().toString(Qt::ISODateWithMs));
    return id;
}

QString DeviceIdService::defaultDeviceLabel()
{
    return QStringLiteral("kestrova-macos");
}
