#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <optional>

// Tolerant reading of backend JSON. Each field is looked up under every name the caller lists,
// each in its camelCase and snake_case spelling; the first non-empty value wins (null, missing
// and blank text count as empty).
namespace json {

// "studentNumber" -> "student_number"; a name without capitals is returned unchanged.
QString snakeCase(const QString &name);
// "student_number" -> "studentNumber"; a name without underscores is returned unchanged.
QString camelCase(const QString &name);

bool isEmptyValue(const QJsonValue &value);
// There and not null; blank text counts as present.
bool isPresent(const QJsonValue &value);
// The value of the first of `keys` that is present: a blank value there is not passed over for a
// later key. Undefined when none is.
QJsonValue firstPresent(const QJsonObject &object, std::initializer_list<const char *> keys);

// The first non-empty value under any of `names` (each also in its other spelling).
QJsonValue pick(const QJsonObject &object, std::initializer_list<QString> names);
QJsonValue pick(const QJsonObject &object, const QStringList &names);

// Typed readers over pick(). Text is trimmed; numbers written as text are accepted.
std::optional<QString> text(const QJsonObject &object, std::initializer_list<QString> names);
QString textOr(const QJsonObject &object, std::initializer_list<QString> names, const QString &fallback = {});
std::optional<qint64> integer(const QJsonObject &object, std::initializer_list<QString> names);
std::optional<double> number(const QJsonObject &object, std::initializer_list<QString> names);
std::optional<bool> boolean(const QJsonObject &object, std::initializer_list<QString> names);
QJsonObject object(const QJsonObject &object, std::initializer_list<QString> names);
QJsonArray array(const QJsonObject &object, std::initializer_list<QString> names);

// A list answer: a bare array, or the array under "items", "data", "results" or "rows"
// (first present array wins; a nested {"data": {"items": [...]}} is followed one level).
QJsonArray listOf(const QJsonValue &body);
// The objects of listOf(body); anything that is not an object is skipped.
QList<QJsonObject> objectsOf(const QJsonValue &body);
// Paging cursor of a list answer ("nextCursor", "next_cursor"); empty when there is none.
QString nextCursor(const QJsonValue &body);

// Compact JSON text of any value; a scalar is written bare ("1", "\"x\"", "null").
QByteArray compact(const QJsonValue &value);

// Value conversions shared by every reader.
std::optional<qint64> toInteger(const QJsonValue &value);
std::optional<double> toNumber(const QJsonValue &value);
std::optional<bool> toBoolean(const QJsonValue &value);

} // namespace json

// The value as text: integers in decimal, booleans "true"/"false", null as the empty text,
// other numbers in their shortest form, lists and maps as compact JSON.
QString textOf(const QVariant &value);

QString textOf(const QJsonValue &value);

// A real number in its shortest form that reads back to the same value, an integral value
// keeping ".0" ("80.0", "0.1", "1e+21").
QString realNumberText(double value);

// The text of the first of `keys` the map holds a value for (not null); empty when none.
QString firstPresentText(const QVariantMap &map, std::initializer_list<const char *> keys);
// The first of `keys` whose value's text is not blank, trimmed; empty when none.
QString firstNonBlankText(const QVariantMap &map, std::initializer_list<const char *> keys);

// Whether a value holds one of Qt's integer types (bool excluded).
bool isIntegerVariant(const QVariant &value);
// Whether a value holds an integer or a floating-point number (bool and text excluded).
bool isNumberVariant(const QVariant &value);
