/*
 * Reads outbox payloads leniently: a value of the wrong kind yields none or an empty container
 * instead of an exception. payloadOf parses the row's text, and the other readers then work on the
 * resulting object or its fields.
 */
#include "backend/sync/outbox_payload.h"

#include "core/utils/json_read.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace outbox_payload {

std::optional<QJsonObject> payloadOf(const QVariant &payloadJson)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payloadJson.toString().toUtf8(), &error);
    // An array is valid JSON but is refused too, since the readers look fields up by key.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QJsonValue stampOf(const QJsonObject &payload)
{
    const QJsonValue value = payload.value(kSyncScopeKey);
    return value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
}

bool stampedWith(const QJsonObject &payload, const std::optional<QString> &scope)
{
    // A missing scope matches nothing, not even a row whose stamp is null.
    const QJsonValue stamp = payload.value(kSyncScopeKey);
    return scope && stamp.isString() && stamp.toString() == *scope;
}

std::optional<QString> str(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const QString text = textOf(value).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<qint64> asInt(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (value.isDouble()) {
        // 3.9 becomes 3 and -3.9 becomes -3.
        const double number = std::trunc(value.toDouble());
        // Converting a double outside the 64-bit range is undefined behaviour, not a clamp.
        constexpr double kLimit = 9223372036854775808.0; // 2^63
        // The bounds differ because -2^63 fits in qint64 and 2^63 does not.
        if (!std::isfinite(number) || number >= kLimit || number < -kLimit)
            return std::nullopt;
        return static_cast<qint64>(number);
    }
    bool ok = false;
    // Text must be a whole number: "12" gives 12, while "12.5" gives none although the number 12.5
    // gives 12.
    const qint64 parsed = textOf(value).toLongLong(&ok);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

QJsonObject mapOf(const QJsonValue &value)
{
    return value.isObject() ? value.toObject() : QJsonObject();
}

QJsonArray mapListOf(const QJsonValue &value)
{
    QJsonArray maps;
    if (!value.isArray())
        return maps;
    for (const QJsonValue &element : value.toArray()) {
        if (element.isObject())
            maps.append(element);
    }
    return maps;
}

} // namespace outbox_payload
