#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// One stored document: its id (the last segment of its name), its fields and when it last changed.
struct FirestoreDocument
{
    QString id;
    QVariantMap data;
    // Invalid when the server named none.
    QDateTime updateTime;
};

// Firestore's typed JSON values both ways. Written: null (an invalid or null QVariant), bool,
// integers (decimal text, exact to 64 bits), double (NaN and infinities spelled out), text,
// QDateTime (RFC 3339, UTC, milliseconds), lists and maps (QVariant and JSON forms alike); any
// other value that converts to text goes as text. Read: the same kinds back, time stamps as UTC
// QDateTime; a value of any other kind (bytes, geo points, references, ...) reads as its text
// and never fails.
class FirestoreCodec
{
public:
    // Throw AppException naming what cannot be stored (an integer beyond 64 bits, a date and time
    // that is invalid or outside the years 1 to 9999, an empty field name, a value without a text form).
    static QJsonObject encodeValue(const QVariant &value);
    static QJsonObject encodeFields(const QVariantMap &map);

    static QVariant decodeValue(const QJsonValue &typed);
    static QVariantMap decodeFields(const QJsonObject &fields);

    // The field paths of the leaves of `map`, for an update mask: a non-empty map gives its own
    // leaves, anything else (an empty map included) is a leaf.
    static QStringList leafFieldPaths(const QVariantMap &map);
    // A field name as one segment of a field path: back-quoted (with "`" and "\" escaped) unless
    // it is a plain identifier.
    static QString fieldPathSegment(const QString &name);

    static QString timestampText(const QDateTime &time);
    // RFC 3339 as Firestore writes it (fractions down to nanoseconds, any offset); invalid otherwise,
    // and outside the years 1 to 9999 that Firestore keeps.
    static QDateTime parseTimestamp(const QString &text);
    static bool isStorableTime(const QDateTime &time);

    // A document of a REST answer; none when the JSON is not one.
    static std::optional<FirestoreDocument> documentFromJson(const QJsonValue &value);

private:
    static std::optional<QVariantMap> mapOf(const QVariant &value);
    static void collectLeafPaths(const QVariantMap &map, const QString &prefix, QStringList &paths);
};
