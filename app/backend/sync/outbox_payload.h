#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <optional>

// Readers of the JSON payloads kept in the outbox rows ("sync_queue.payload_json"). The stored
// text comes back from the database and, through the rows' origin, from servers and imports, so
// every reader takes any value.
namespace outbox_payload {

// The key under which each row carries the sync scope it was written in.
inline const QString kSyncScopeKey = QStringLiteral("_syncScope");

// The payload of a row; none when it is not a JSON object.
std::optional<QJsonObject> payloadOf(const QVariant &payloadJson);

// "_syncScope" with absent read as null.
QJsonValue stampOf(const QJsonObject &payload);

// Whether the row was stamped with `scope`, a signed-in scope.
bool stampedWith(const QJsonObject &payload, const std::optional<QString> &scope);

// Text of a payload field, trimmed; none for null, absent or blank.
std::optional<QString> str(const QJsonValue &value);

// Integer of a payload field: numbers truncated toward zero, text parsed as a decimal integer;
// none when the value has no integer within the 64-bit range.
std::optional<qint64> asInt(const QJsonValue &value);

QJsonObject mapOf(const QJsonValue &value);

// The elements of a list that are objects.
QJsonArray mapListOf(const QJsonValue &value);

} // namespace outbox_payload
