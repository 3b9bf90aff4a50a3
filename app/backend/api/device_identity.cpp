/*
 * Stamps one device id on a request under several header, query and body spellings. The three
 * switches choose the places, and each place has its own rule for values already there.
 * GatewayClient uses the same name lists to build its requests by itself.
 */
#include "backend/api/device_identity.h"

#include <QJsonObject>
#include <QUrlQuery>

const QStringList DeviceIdentityStamp::kHeaderNames = {
    QStringLiteral("x-device-id"), QStringLiteral("device-id"),   QStringLiteral("x-deviceid"),
    QStringLiteral("x-device-uuid"), QStringLiteral("device_uuid"), QStringLiteral("deviceUuid"),
};
const QStringList DeviceIdentityStamp::kQueryKeys = {
    QStringLiteral("deviceId"), QStringLiteral("device_id"), QStringLiteral("deviceUuid"), QStringLiteral("device_uuid"),
};
// Copied during static initialisation, so this line must stay below kQueryKeys in this file; above
// it, the list would be copied before it is filled.
const QStringList DeviceIdentityStamp::kBodyKeys = DeviceIdentityStamp::kQueryKeys;

namespace {
// Keys already in the query written into the path count as present too.
QUrlQuery queryOfPath(const QString &path)
{
    const qsizetype mark = path.indexOf(QLatin1Char('?'));
    if (mark < 0)
        return {};
    QString query = path.mid(mark + 1);
    // The fragment is cut off, or it would become part of the last value: "/a?device_id=7#top"
    // gives device_id=7.
    const qsizetype fragment = query.indexOf(QLatin1Char('#'));
    if (fragment >= 0)
        query.truncate(fragment);
    return QUrlQuery(query);
}
} // namespace

void DeviceIdentityStamp::apply(HttpRequestOptions &request, const QString &deviceId) const
{
    const QString id = deviceId.trimmed();
    if (id.isEmpty())
        return;
    if (headers) {
        for (const QString &name : kHeaderNames)
            request.headers.set(name, id);
    }
    if (query) {
        const QUrlQuery inPath = queryOfPath(request.path);
        QVariantMap stamped = request.query;
        for (const QString &key : kQueryKeys) {
            // Each spelling is checked by itself. With "/a?device_id=7" that key keeps 7, while
            // deviceId, deviceUuid and device_uuid are added with the stamped id.
            if (!stamped.contains(key) && !inPath.hasQueryItem(key))
                stamped.insert(key, id);
        }
        request.query = stamped;
    }
    if (body) {
        // The body's type decides: a variant map, a JSON object or a JSON value holding an object
        // gets the keys. Text, bytes, arrays and an empty body pass unchanged.
        if (request.data.typeId() == QMetaType::QVariantMap) {
            QVariantMap map = request.data.toMap();
            for (const QString &key : kBodyKeys) {
                if (!map.contains(key))
                    map.insert(key, id);
            }
            request.data = map;
        } else if (request.data.typeId() == QMetaType::QJsonObject
                   || (request.data.typeId() == QMetaType::QJsonValue && request.data.toJsonValue().isObject())) {
            QJsonObject object = request.data.typeId() == QMetaType::QJsonObject ? request.data.toJsonObject()
                                                                                  : request.data.toJsonValue().toObject();
            for (const QString &key : kBodyKeys) {
                if (!object.contains(key))
                    object.insert(key, id);
            }
            // A JSON value that held an object comes back as a plain QJsonObject.
            request.data = object;
        }
    }
}
