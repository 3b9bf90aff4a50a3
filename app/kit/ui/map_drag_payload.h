#pragma once

#include <QVariantMap>

#include <optional>

class QMimeData;

// The drag-and-drop payload of a JSON object (a learner card's data, for example): one MIME type
// for every such drag in the app.
class MapDragPayload
{
public:
    static constexpr const char *kMimeType = "application/vnd.kestrova.map+json";

    // Owned by the caller (a QDrag takes it).
    static QMimeData *toMimeData(const QVariantMap &map);
    // The payload's object, or none when the drag carries no object of this type.
    static std::optional<QVariantMap> fromMimeData(const QMimeData *mime);
};
