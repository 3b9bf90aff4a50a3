/*
 * Brings JSON values to one canonical form and hashes it, so that equal content gives the same
 * digest whatever order its keys were inserted in.
 */
#include "features/arcade/hub/factory/education_digest.h"

#include "features/arcade/hub/platform/models/arcade_json_digest.h"
#include "core/utils/exact_json.h"
#include "core/utils/ordered_json.h"

#include <QVariantList>
#include <QVariantMap>

namespace {

QVariant frozenValue(const QVariant &value)
{
    // An ordered object {"b": 1, "a": 2} becomes a map with "a" before "b", just like a plain map.
    // Nested values are rebuilt the same way.
    if (value.canConvert<OrderedJsonObject>() && value.userType() == qMetaTypeId<OrderedJsonObject>()) {
        QVariantMap map;
        for (const auto &[key, entry] : value.value<OrderedJsonObject>().entries())
            map.insert(key, frozenValue(entry));
        return map;
    }
    if (value.typeId() == QMetaType::QVariantMap) {
        QVariantMap map;
        const QVariantMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it)
            map.insert(it.key(), frozenValue(it.value()));
        return map;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList list;
        for (const QVariant &entry : value.toList())
            list.append(frozenValue(entry));
        return list;
    }
    return value;
}

} // namespace

const QVariant freezeMission(const QVariant &value)
{
    return frozenValue(value);
}

QString educationDigest(const QVariant &value)
{
    // Freezing must come before writing, since the hash covers the written text, key order
    // included.
    return arcade_digest::sha256Hex(ExactJson::write(freezeMission(value)));
}
