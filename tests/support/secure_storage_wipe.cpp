/*
 * Finds the stored items of one service over the session bus and deletes them one by one, counting
 * those that are gone at once. A result of 0 means the search worked but nothing was deleted,
 * unlike the -1 for a failed connection or search.
 */
#include "secure_storage_wipe.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QMap>

namespace {
const QString kSecretsService = QStringLiteral("org.freedesktop.secrets");
}

int wipeSecureStorageService(const QString &service)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return -1;
    // QtDBus needs the map type registered before it can send the attributes as an argument.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QDBusInterface secrets(kSecretsService, QStringLiteral("/org/freedesktop/secrets"),
                           QStringLiteral("org.freedesktop.Secret.Service"), bus);
    if (!secrets.isValid())
        return -1;
    // The secure store (QtKeychain over libsecret) tags each item with the service name under
    // "server" and the key under "user".
    QMap<QString, QString> attributes{{QStringLiteral("server"), service}};
    const QDBusMessage reply = secrets.call(QStringLiteral("SearchItems"), QVariant::fromValue(attributes));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        return -1;
    int deleted = 0;
    // SearchItems answers with two lists, the unlocked items and the locked ones, and both are
    // worked through.
    for (int i = 0; i < 2; ++i) {
        const auto paths = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(i));
        for (const QDBusObjectPath &path : paths) {
            QDBusInterface item(kSecretsService, path.path(), QStringLiteral("org.freedesktop.Secret.Item"), bus);
            // A delete that fails or needs a prompt is left out of the count without stopping the
            // loop: three items with one prompt give 2.
            const QDBusMessage done = item.call(QStringLiteral("Delete"));
            // A prompt path other than "/" means the item stays until a person confirms.
            if (done.type() == QDBusMessage::ReplyMessage && !done.arguments().isEmpty()
                && qdbus_cast<QDBusObjectPath>(done.arguments().constFirst()).path() == QStringLiteral("/"))
                ++deleted;
        }
    }
    return deleted;
}
