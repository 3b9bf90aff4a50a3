/*
 * Gives the models one rule for absent values: a missing key and a JSON null both read as an empty
 * result, and an empty optional is written back as null. The readers look the key up, test for
 * absence first and only then check the kind, handing a mismatch to the throwing helper. The
 * integer reader is built on the number reader, so it rejects the same input and then cuts off the
 * fraction.
 */
#pragma once
// Strict readers of the assessment's JSON form: a value of the wrong kind fails the whole read.

#include "core/app_exception.h"
#include "core/utils/json_read.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <limits>
#include <optional>

namespace evaluation_json {

// Both places are filled in one arg call, so a key that itself contains "%2" stays plain text.
// Because the function never returns, callers convert the value right after the check without an
// else.
[[noreturn]] inline void fail(const QString &key, const char *expected)
{
    throw FormatException(QStringLiteral("Invalid evaluation value for \"%1\": expected %2.").arg(key, QLatin1String(expected)));
}

// Missing or JSON null.
inline bool absent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// Towards zero, kept within int.
inline int truncated(double value)
{
    if (std::isnan(value))
        return 0;
    const double whole = std::trunc(value);
    // The limits are tested before the cast because converting a double outside int's range is
    // undefined. 3e9 and infinity give 2147483647, while -2.7 gives -2.
    if (whole >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (whole <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(whole);
}

inline std::optional<double> optionalNumber(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (absent(value))
        return std::nullopt;
    if (!value.isDouble())
        fail(key, "a number");
    return value.toDouble();
}

inline std::optional<int> optionalInteger(const QJsonObject &json, const QString &key)
{
    const std::optional<double> number = optionalNumber(json, key);
    return number ? std::optional<int>(truncated(*number)) : std::nullopt;
}

// A missing or null object is empty; anything else but an object fails.
inline QJsonObject optionalObject(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (absent(value))
        return {};
    if (!value.isObject())
        fail(key, "an object");
    return value.toObject();
}

inline QJsonArray optionalArray(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (absent(value))
        return {};
    if (!value.isArray())
        fail(key, "a list");
    return value.toArray();
}

inline QJsonValue orNull(const std::optional<double> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

inline QJsonValue orNull(const std::optional<int> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

inline QJsonValue orNull(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

inline QJsonValue orNull(const std::optional<bool> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

} // namespace evaluation_json
