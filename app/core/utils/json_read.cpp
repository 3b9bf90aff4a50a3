/*
 * Reads loosely shaped JSON objects and turns JSON or variant values into text. The typed readers
 * first let pick() choose a value by name and spelling, then convert it, so absence and failed
 * conversion both end as an empty optional. List answers are unwrapped by listOf(), on which
 * objectsOf() builds. The textOf() overloads pass values to each other, so a number has the same
 * text whether it arrives as JSON or as a variant. Nothing is kept between calls apart from a
 * constant key list.
 */
#include "core/utils/json_read.h"

#include <QJsonDocument>
#include <QLocale>

#include <cmath>
#include <limits>

namespace json {

// Every capital gets its own underscore, so "userID" becomes "user_i_d"; one at the start or right
// after an underscore gets none.
QString snakeCase(const QString &name)
{
    QString out;
    out.reserve(name.size() + 4);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.isUpper()) {
            if (i > 0 && name.at(i - 1) != QLatin1Char('_'))
                out += QLatin1Char('_');
            out += c.toLower();
        } else {
            out += c;
        }
    }
    return out;
}

QString camelCase(const QString &name)
{
    QString out;
    out.reserve(name.size());
    bool upperNext = false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // A leading underscore is kept as part of the name ("_my_key" gives "_myKey"), while a
        // trailing one is dropped.
        if (c == QLatin1Char('_') && i > 0) {
            upperNext = true;
            continue;
        }
        out += upperNext ? c.toUpper() : c;
        upperNext = false;
    }
    return out;
}

// Only null, undefined and blank text are empty: 0, false, [] and {} count as values and stop a
// search in pickFrom().
bool isEmptyValue(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return true;
    if (value.isString())
        return value.toString().trimmed().isEmpty();
    return false;
}

bool isPresent(const QJsonValue &value)
{
    return !value.isNull() && !value.isUndefined();
}

// Keys are matched exactly as given, without the second spelling that pick() tries.
QJsonValue firstPresent(const QJsonObject &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (isPresent(value))
            return value;
    }
    return QJsonValue(QJsonValue::Undefined);
}

namespace {
// The order of names outranks spelling: both spellings of the first name are tried before the
// second name. An empty value does not end the search, so {"studentNumber": "", "student_number":
// "7"} asked for "studentNumber" gives "7".
template<typename Names>
QJsonValue pickFrom(const QJsonObject &object, const Names &names)
{
    for (const QString &name : names) {
        const QString other = name.contains(QLatin1Char('_')) ? camelCase(name) : snakeCase(name);
        for (const QString &key : {name, other}) {
            const auto it = object.constFind(key);
            if (it != object.constEnd() && !isEmptyValue(*it))
                return *it;
        }
    }
    return QJsonValue(QJsonValue::Undefined);
}
} // namespace

QByteArray compact(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // Scalars: written inside an array, which is then taken off.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Drops the brackets: "[1]" becomes "1".
    return wrapped.mid(1, wrapped.size() - 2);
}

QJsonValue pick(const QJsonObject &object, std::initializer_list<QString> names)
{
    return pickFrom(object, names);
}

QJsonValue pick(const QJsonObject &object, const QStringList &names)
{
    return pickFrom(object, names);
}

std::optional<qint64> toInteger(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        // The bound lies just inside the 64-bit range (about 9.22e18), because casting a double
        // outside that range is undefined behaviour. Within it the cast cuts toward zero: 2.9
        // gives 2 and -2.9 gives -2.
        if (!std::isfinite(d) || d > 9.2e18 || d < -9.2e18)
            return std::nullopt;
        return static_cast<qint64>(d);
    }
    if (value.isString()) {
        bool ok = false;
        const QString t = value.toString().trimmed();
        // Whole numbers are parsed directly so that long ones keep every digit; only text such as
        // "12.7" or "1e3" goes on through double, giving 12 and 1000.
        const qint64 v = t.toLongLong(&ok);
        if (ok)
            return v;
        const double d = t.toDouble(&ok);
        if (ok && std::isfinite(d) && d < 9.2e18 && d > -9.2e18)
            return static_cast<qint64>(d);
    }
    return std::nullopt;
}

std::optional<double> toNumber(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        // Qt also parses "inf" and "nan" as doubles; the finite test turns those away.
        if (ok && std::isfinite(d))
            return d;
    }
    return std::nullopt;
}

// Any number but zero is true, whereas text must be one of the six words below, in any letter
// case; "2" as text therefore gives no answer.
std::optional<bool> toBoolean(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0;
    if (value.isString()) {
        const QString t = value.toString().trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("yes"))
            return true;
        if (t == QLatin1String("false") || t == QLatin1String("0") || t == QLatin1String("no"))
            return false;
    }
    return std::nullopt;
}

// The first non-empty value decides. If it is an array or object the result is none, even when a
// later name holds usable text.
std::optional<QString> text(const QJsonObject &object, std::initializer_list<QString> names)
{
    const QJsonValue v = pick(object, names);
    if (isEmptyValue(v))
        return std::nullopt;
    if (v.isString())
        return v.toString().trimmed();
    if (v.isDouble() || v.isBool())
        return textOf(v);
    return std::nullopt;
}

QString textOr(const QJsonObject &object, std::initializer_list<QString> names, const QString &fallback)
{
    return text(object, names).value_or(fallback);
}

std::optional<qint64> integer(const QJsonObject &object, std::initializer_list<QString> names)
{
    return toInteger(pick(object, names));
}

std::optional<double> number(const QJsonObject &object, std::initializer_list<QString> names)
{
    return toNumber(pick(object, names));
}

std::optional<bool> boolean(const QJsonObject &object, std::initializer_list<QString> names)
{
    return toBoolean(pick(object, names));
}

// Asks pick() for one name at a time, so a value of another type under an early name is passed
// over and the next name still gets its turn; array() does the same.
QJsonObject object(const QJsonObject &source, std::initializer_list<QString> names)
{
    for (const QString &name : names) {
        const QJsonValue v = pick(source, {name});
        if (v.isObject())
            return v.toObject();
    }
    return {};
}

QJsonArray array(const QJsonObject &source, std::initializer_list<QString> names)
{
    for (const QString &name : names) {
        const QJsonValue v = pick(source, {name});
        if (v.isArray())
            return v.toArray();
    }
    return {};
}

// Direct arrays under any key are tried before nested ones: {"data": {"items": [1]}, "rows": [2]}
// gives [2]. A body of any other shape gives an empty array, which callers cannot tell from an
// empty list.
QJsonArray listOf(const QJsonValue &body)
{
    if (body.isArray())
        return body.toArray();
    if (!body.isObject())
        return {};
    const QJsonObject obj = body.toObject();
    static const QStringList keys = {QStringLiteral("items"), QStringLiteral("data"),
                                     QStringLiteral("results"), QStringLiteral("rows")};
    for (const QString &key : keys) {
        const QJsonValue v = obj.value(key);
        if (v.isArray())
            return v.toArray();
    }
    // A wrapped page: {"data": {"items": [...]}}.
    for (const QString &key : keys) {
        const QJsonValue v = obj.value(key);
        if (v.isObject()) {
            const QJsonObject inner = v.toObject();
            for (const QString &innerKey : keys) {
                if (inner.value(innerKey).isArray())
                    return inner.value(innerKey).toArray();
            }
        }
    }
    return {};
}

QList<QJsonObject> objectsOf(const QJsonValue &body)
{
    QList<QJsonObject> out;
    const QJsonArray list = listOf(body);
    out.reserve(list.size());
    for (const QJsonValue &v : list) {
        if (v.isObject())
            out.append(v.toObject());
    }
    return out;
}

// The top level is tried before the three wrappers. Reading through text() also accepts
// "next_cursor" and turns a numeric cursor into text.
QString nextCursor(const QJsonValue &body)
{
    if (!body.isObject())
        return {};
    const QJsonObject obj = body.toObject();
    if (auto t = text(obj, {QStringLiteral("nextCursor")}))
        return *t;
    for (const QString &key : {QStringLiteral("data"), QStringLiteral("page"), QStringLiteral("meta")}) {
        if (obj.value(key).isObject()) {
            if (auto t = text(obj.value(key).toObject(), {QStringLiteral("nextCursor")}))
                return *t;
        }
    }
    return {};
}

} // namespace json

namespace {
// Below 2^53 every whole number is exact in a double, so it is printed as plain digits: 3.0 gives
// "3". Larger or fractional values use the shortest form that reads back the same, such as
// "1e+21".
QString numberText(double d)
{
    if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.007199254740992e15)
        return QString::number(static_cast<qint64>(d));
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}
} // namespace

QString realNumberText(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // 80 prints as "80" and gains ".0"; "0.1" and "1e+21" already read as real numbers. The finite
    // test keeps "inf" and "nan" from getting a suffix.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && std::isfinite(value))
        text += QStringLiteral(".0");
    return text;
}

// Strings come back untrimmed, unlike those from json::text().
QString textOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return {};
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return numberText(value.toDouble());
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

bool isIntegerVariant(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isNumberVariant(const QVariant &value)
{
    return isIntegerVariant(value) || value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

// Blank text ends the search here but not in firstNonBlankText(): for {"a": " ", "b": "x"} with
// keys a, b this gives " " and the other gives "x".
QString firstPresentText(const QVariantMap &map, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QVariant value = map.value(QString::fromLatin1(key));
        if (value.isValid() && !value.isNull())
            return textOf(value);
    }
    return {};
}

QString firstNonBlankText(const QVariantMap &map, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QString text = textOf(map.value(QString::fromLatin1(key))).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

QString textOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return QString::number(value.toLongLong());
    // Unsigned types are converted apart from signed ones, since values above the signed 64-bit
    // maximum would otherwise come out negative.
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return numberText(value.toDouble());
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    case QMetaType::QJsonValue:
        return textOf(value.toJsonValue());
    case QMetaType::QJsonObject:
    case QMetaType::QJsonArray:
    case QMetaType::QVariantMap:
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        // Containers go through QJsonValue to the other overload, which writes them as compact
        // JSON.
        return textOf(QJsonValue::fromVariant(value));
    default:
        return value.toString();
    }
}
