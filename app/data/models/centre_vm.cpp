/*
 * Converts between loosely typed maps and CentreVm. The JSON overload of fromMap goes through a
 * QVariantMap, so both sources share the same rules for absent values, the fallback key and
 * coordinates. toMap writes the fields back under the names fromMap reads, so its output can be
 * read again.
 */
#include "data/models/centre_vm.h"

#include "core/app_exception.h"
#include "core/utils/json_read.h"

namespace {
// Missing keys arrive as invalid variants and JSON nulls as nullptr ones; both count as absent.
bool centreVmAbsent(const QVariant &value)
{
    return !value.isValid() || value.isNull() || value.typeId() == QMetaType::Nullptr;
}

std::optional<QString> centreVmText(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (centreVmAbsent(value))
        return std::nullopt;
    return textOf(value);
}

QVariant centreVmOrNull(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant centreVmOrNull(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant();
}
} // namespace

std::optional<double> CentreVm::parseDouble(const QVariant &value)
{
    if (centreVmAbsent(value))
        return std::nullopt;
    if (isNumberVariant(value))
        return value.toDouble();
    const QString text = textOf(value);
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok)
        throw FormatException(QStringLiteral("Invalid double: %1").arg(text));
    return number;
}

CentreVm CentreVm::fromMap(const QVariantMap &map)
{
    CentreVm centre;
    centre.slug = centreVmText(map, QStringLiteral("slug"));
    centre.franchiseId = centreVmText(map, QStringLiteral("franchise_id"));
    centre.id = centreVmText(map, QStringLiteral("id"));
    // An empty slug is passed over here but kept in its field: slug "" with franchise_id "F7"
    // gives the key "F7".
    if (centre.slug && !centre.slug->isEmpty())
        centre.key = *centre.slug;
    else if (centre.franchiseId && !centre.franchiseId->isEmpty())
        centre.key = *centre.franchiseId;
    else
        centre.key = centre.id.value_or(QString());
    // The default is for an absent name only; an empty one stays empty.
    centre.name = centreVmText(map, QStringLiteral("name")).value_or(QStringLiteral("Centre"));
    centre.city = centreVmText(map, QStringLiteral("city"));
    centre.province = centreVmText(map, QStringLiteral("province"));
    centre.latitude = parseDouble(map.value(QStringLiteral("latitude")));
    centre.longitude = parseDouble(map.value(QStringLiteral("longitude")));
    return centre;
}

CentreVm CentreVm::fromMap(const QJsonObject &map)
{
    return fromMap(map.toVariantMap());
}

OrderedJsonObject CentreVm::toMap() const
{
    OrderedJsonObject map;
    map.insert(QStringLiteral("slug"), centreVmOrNull(slug));
    map.insert(QStringLiteral("franchise_id"), centreVmOrNull(franchiseId));
    // When a centre without an id is written and read again, its id therefore holds the key.
    map.insert(QStringLiteral("id"), id ? *id : key);
    map.insert(QStringLiteral("name"), name);
    map.insert(QStringLiteral("city"), centreVmOrNull(city));
    map.insert(QStringLiteral("province"), centreVmOrNull(province));
    map.insert(QStringLiteral("latitude"), centreVmOrNull(latitude));
    map.insert(QStringLiteral("longitude"), centreVmOrNull(longitude));
    map.insert(QStringLiteral("distance"), centreVmOrNull(distance));
    map.insert(QStringLiteral("distance_available"), false);
    return map;
}
