#pragma once

// Stored arcade documents as the readers get them: compact text through ExactJson, with one part
// changed at a time.

#include "core/app_exception.h"
#include "core/utils/exact_json.h"
#include "core/utils/ordered_json.h"

#include <QStringList>
#include <QVariantMap>

namespace arcade_json {

inline QVariantMap exactMap(const QByteArray &text)
{
    const std::optional<QVariant> value = ExactJson::parse(text);
    if (!value || value->typeId() != QMetaType::QVariantMap)
        qFatal("test JSON does not parse: %s", text.constData());
    return value->toMap();
}

// What a store keeps of a record and gives back.
inline QVariantMap storedForm(const OrderedJsonObject &json)
{
    return exactMap(ExactJson::write(QVariant::fromValue(json)));
}

// `map` with the keys of the JSON object `patch` set over it.
inline QVariantMap merged(QVariantMap map, const QByteArray &patch)
{
    const QVariantMap changes = exactMap(patch);
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

inline QStringList keysOf(const OrderedJsonObject &json)
{
    QStringList keys;
    for (const auto &entry : json.entries())
        keys.append(entry.first);
    return keys;
}

// The sentence of the FormatException that `read` throws; empty when it reads.
template<typename Read>
QString formatErrorOf(Read read)
{
    try {
        read();
        return QString();
    } catch (const FormatException &error) {
        return error.message();
    }
}

} // namespace arcade_json
