#pragma once

#include "core/utils/ordered_json.h"

#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// A centre as screens show it, built from a centres source (a gateway centre object, a local
// `franchises` row or the preference cache).
struct CentreVm
{
    // Never absent, possibly empty.
    QString key;
    QString name;
    std::optional<QString> slug;
    std::optional<QString> franchiseId;
    std::optional<QString> id;
    std::optional<QString> city;
    std::optional<QString> province;
    std::optional<double> latitude;
    std::optional<double> longitude;
    // No source fills it.
    std::optional<double> distance;

    // A JSON object or a database row. Throws FormatException when a latitude or longitude is
    // present but not a number.
    static CentreVm fromMap(const QVariantMap &map);
    static CentreVm fromMap(const QJsonObject &map);

    // "slug", "franchise_id", "id" (the key when there is no id), "name", "city", "province",
    // "latitude", "longitude", "distance", "distance_available" (always false); absent values null.
    OrderedJsonObject toMap() const;

    // Absent (missing or null) gives none; a number as is; anything else read from its text.
    static std::optional<double> parseDouble(const QVariant &value);

    bool operator==(const CentreVm &) const = default;
};
