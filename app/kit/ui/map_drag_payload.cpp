/*
 * Packs a map into a drag as compact JSON under one MIME type and reads it back.
 */
#include "kit/ui/map_drag_payload.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>

QMimeData *MapDragPayload::toMimeData(const QVariantMap &map)
{
    auto *mime = new QMimeData();
    mime->setData(QString::fromLatin1(kMimeType),
                  QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
    return mime;
}

std::optional<QVariantMap> MapDragPayload::fromMimeData(const QMimeData *mime)
{
    const QString type = QString::fromLatin1(kMimeType);
    // A drag from elsewhere may carry other formats, or no data at all.
    if (!mime || !mime->hasFormat(type))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(mime->data(type), &error);
    // Valid JSON is not enough: an array, for example, also gives no payload.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object().toVariantMap();
}
