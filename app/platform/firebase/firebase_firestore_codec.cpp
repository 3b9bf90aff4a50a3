/*
 * Turns Qt values into the JSON of Firestore's REST protocol, in which a value is an object whose
 * single key names its kind, and back again. Values and maps call each other recursively in both
 * directions, so nesting needs no code of its own. Encoding throws on what Firestore cannot hold,
 * while decoding falls back to text. Field paths for update masks rest on the same test for maps
 * as the encoding, so the two agree on what is a leaf.
 */
#include "platform/firebase/firebase_firestore_codec.h"

#include "core/app_exception.h"
#include "core/utils/json_read.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>
#include <limits>

QString FirestoreCodec::timestampText(const QDateTime &time)
{
    // Converting to UTC first is what makes the fixed Z true: 12:00 at +02:00 is written as
    // 10:00:00.000Z. The range is not checked here; encodeValue does that before calling.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

QDateTime FirestoreCodec::parseTimestamp(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[Tt](\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?(?:([Zz])|([+-])(\d{2}):(\d{2}))$)"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return {};
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // The fraction is padded and cut to three digits, so .5 gives 500 ms, .123456789 gives 123 and
    // a missing one gives 0. Digits past the millisecond are dropped, not rounded.
    const int ms = match.captured(7).leftJustified(3, QLatin1Char('0')).left(3).toInt();
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(), ms);
    // The pattern counts digits but not ranges; 30 February or hour 24 gets this far and is turned
    // away here.
    if (!date.isValid() || !time.isValid())
        return {};
    QDateTime result(date, time, Qt::UTC);
    if (!match.captured(9).isEmpty()) {
        const int offsetSecs = match.captured(10).toInt() * 3600 + match.captured(11).toInt() * 60;
        // The text holds local time, so the offset is taken away to reach UTC: 12:00+02:00 becomes
        // 10:00, 12:00-02:00 becomes 14:00.
        result = result.addSecs(match.captured(9) == QLatin1String("+") ? -offsetSecs : offsetSecs);
    }
    // Tested after the shift, which can cross the limit: 0001-01-01T00:00:00+01:00 falls before
    // year 1.
    return isStorableTime(result) ? result : QDateTime();
}

bool FirestoreCodec::isStorableTime(const QDateTime &time)
{
    if (!time.isValid())
        return false;
    const QDate date = time.toUTC().date();
    return date >= QDate(1, 1, 1) && date <= QDate(9999, 12, 31);
}

// None means not a map, which differs from an empty map. encodeValue and collectLeafPaths both
// rely on this answer; if they judged differently, a mask could name paths the written data lacks.
std::optional<QVariantMap> FirestoreCodec::mapOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
        return value.toMap();
    case QMetaType::QVariantHash: {
        QVariantMap map;
        const QVariantHash hash = value.toHash();
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            map.insert(it.key(), it.value());
        return map;
    }
    case QMetaType::QJsonObject:
        return value.toJsonObject().toVariantMap();
    case QMetaType::QJsonValue:
        if (value.toJsonValue().isObject())
            return value.toJsonValue().toObject().toVariantMap();
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

QJsonObject FirestoreCodec::encodeValue(const QVariant &value)
{
    // A null QString is still a valid variant with a type, so it goes as empty text rather than
    // null.
    if (!value.isValid() || value.typeId() == QMetaType::Nullptr)
        return QJsonObject{{QStringLiteral("nullValue"), QJsonValue::Null}};
    if (const std::optional<QVariantMap> map = mapOf(value)) {
        if (map->isEmpty())
            return QJsonObject{{QStringLiteral("mapValue"), QJsonObject()}};
        return QJsonObject{{QStringLiteral("mapValue"), QJsonObject{{QStringLiteral("fields"), encodeFields(*map)}}}};
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QJsonObject{{QStringLiteral("booleanValue"), value.toBool()}};
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        // Text rather than a JSON number, because a reader holding numbers as doubles loses
        // exactness above 2^53: 9007199254740993 would turn into 9007199254740992.
        return QJsonObject{{QStringLiteral("integerValue"), QString::number(value.toLongLong())}};
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong number = value.toULongLong();
        // Firestore integers are signed, so 9223372036854775807 is the last value accepted,
        // although qulonglong goes on to about twice that.
        if (number > qulonglong(std::numeric_limits<qint64>::max()))
            throw AppException(QStringLiteral("An integer beyond 64 bits cannot be stored."));
        return QJsonObject{{QStringLiteral("integerValue"), QString::number(number)}};
    }
    case QMetaType::Float:
    case QMetaType::Double: {
        const double number = value.toDouble();
        // JSON has no words for these; Firestore's protocol spells them out.
        if (std::isnan(number))
            return QJsonObject{{QStringLiteral("doubleValue"), QStringLiteral("NaN")}};
        if (std::isinf(number))
            return QJsonObject{{QStringLiteral("doubleValue"), number > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity")}};
        return QJsonObject{{QStringLiteral("doubleValue"), number}};
    }
    case QMetaType::QDateTime: {
        const QDateTime time = value.toDateTime();
        if (!isStorableTime(time))
            throw AppException(QStringLiteral("A date and time outside the years 1 to 9999 cannot be stored."));
        return QJsonObject{{QStringLiteral("timestampValue"), timestampText(time)}};
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
    case QMetaType::QJsonArray: {
        const QVariantList list = value.typeId() == QMetaType::QJsonArray ? value.toJsonArray().toVariantList() : value.toList();
        QJsonArray values;
        for (const QVariant &item : list)
            values.append(encodeValue(item));
        if (values.isEmpty())
            return QJsonObject{{QStringLiteral("arrayValue"), QJsonObject()}};
        return QJsonObject{{QStringLiteral("arrayValue"), QJsonObject{{QStringLiteral("values"), values}}}};
    }
    case QMetaType::QJsonValue:
        return encodeValue(value.toJsonValue().toVariant());
    case QMetaType::QString:
        return QJsonObject{{QStringLiteral("stringValue"), value.toString()}};
    default:
        // Catches types such as QUrl or QDate; they read back as QString, since the stored kind is
        // text.
        if (value.canConvert<QString>())
            return QJsonObject{{QStringLiteral("stringValue"), value.toString()}};
        throw AppException(QStringLiteral("A value of type %1 cannot be stored.").arg(QString::fromLatin1(value.metaType().name())));
    }
}

QJsonObject FirestoreCodec::encodeFields(const QVariantMap &map)
{
    QJsonObject fields;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.key().isEmpty())
            throw AppException(QStringLiteral("A field name may not be empty."));
        fields.insert(it.key(), encodeValue(it.value()));
    }
    return fields;
}

QVariant FirestoreCodec::decodeValue(const QJsonValue &typed)
{
    if (!typed.isObject())
        return textOf(typed);
    const QJsonObject object = typed.toObject();
    if (object.isEmpty())
        return QVariant::fromValue(nullptr);
    const QString kind = object.constBegin().key();
    const QJsonValue inner = object.constBegin().value();
    if (kind == QLatin1String("nullValue"))
        return QVariant::fromValue(nullptr);
    // From here on, a kind whose content has the wrong JSON type falls through to the final
    // textOf, so odd input costs the value its type, not the whole document.
    if (kind == QLatin1String("booleanValue") && inner.isBool())
        return inner.toBool();
    if (kind == QLatin1String("integerValue")) {
        if (inner.isString()) {
            bool ok = false;
            const qint64 number = inner.toString().toLongLong(&ok);
            if (ok)
                return number;
        } else if (const std::optional<qint64> number = json::toInteger(inner); number && inner.isDouble()) {
            return *number;
        }
    }
    if (kind == QLatin1String("doubleValue")) {
        if (inner.isDouble())
            return inner.toDouble();
        const QString word = inner.toString();
        if (word == QLatin1String("NaN"))
            return std::numeric_limits<double>::quiet_NaN();
        if (word == QLatin1String("Infinity"))
            return std::numeric_limits<double>::infinity();
        if (word == QLatin1String("-Infinity"))
            return -std::numeric_limits<double>::infinity();
    }
    if (kind == QLatin1String("stringValue") && inner.isString())
        return inner.toString();
    if (kind == QLatin1String("timestampValue")) {
        if (const QDateTime time = parseTimestamp(inner.toString()); time.isValid())
            return time;
    }
    if (kind == QLatin1String("arrayValue") && inner.isObject()) {
        QVariantList list;
        // encodeValue leaves out "values" for an empty list; a missing key reads as an empty array
        // here, so empty lists survive the round trip.
        const QJsonArray values = inner.toObject().value(QLatin1String("values")).toArray();
        for (const QJsonValue &item : values)
            list.append(decodeValue(item));
        return list;
    }
    if (kind == QLatin1String("mapValue") && inner.isObject())
        return decodeFields(inner.toObject().value(QLatin1String("fields")).toObject());
    return textOf(inner);
}

QVariantMap FirestoreCodec::decodeFields(const QJsonObject &fields)
{
    QVariantMap map;
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
        map.insert(it.key(), decodeValue(it.value()));
    return map;
}

// Quoting keeps a dot inside a name from being read as a step into a map: the field a.b becomes
// `a.b`, while due_at stays bare.
QString FirestoreCodec::fieldPathSegment(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z_0-9]*$"));
    if (plain.match(name).hasMatch())
        return name;
    QString escaped = name;
    // Backslashes go first; the other way round, the one put before each back quote would itself
    // be doubled.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('`'), QLatin1String("\\`"));
    return QLatin1Char('`') + escaped + QLatin1Char('`');
}

// Walks depth first with the parent's path and a dot as prefix: {a: {b: 1, c: {}}, d: 2} gives
// a.b, a.c and d. The empty map c is listed itself, as otherwise the mask would not name it and it
// would not be written.
void FirestoreCodec::collectLeafPaths(const QVariantMap &map, const QString &prefix, QStringList &paths)
{
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString path = prefix + fieldPathSegment(it.key());
        const std::optional<QVariantMap> nested = mapOf(it.value());
        if (nested && !nested->isEmpty())
            collectLeafPaths(*nested, path + QLatin1Char('.'), paths);
        else
            paths.append(path);
    }
}

QStringList FirestoreCodec::leafFieldPaths(const QVariantMap &map)
{
    QStringList paths;
    collectLeafPaths(map, QString(), paths);
    return paths;
}

std::optional<FirestoreDocument> FirestoreCodec::documentFromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    const QString name = object.value(QLatin1String("name")).toString();
    const QJsonValue fields = object.value(QLatin1String("fields"));
    // A missing fields entry is a document without fields and is accepted; one that is present but
    // no object makes the answer no document.
    if (!value.isObject() || name.isEmpty() || !(fields.isUndefined() || fields.isObject()))
        return std::nullopt;
    FirestoreDocument document;
    // The name is cut at its last slash before decoding, so tenants/a%2Fb gives the id a/b;
    // decoding first would leave just b.
    document.id = QUrl::fromPercentEncoding(name.section(QLatin1Char('/'), -1).toUtf8());
    document.data = decodeFields(fields.toObject());
    document.updateTime = parseTimestamp(object.value(QLatin1String("updateTime")).toString());
    return document;
}
