/*
 * Holds an object's entries in insertion order and writes variant trees as indented JSON that
 * keeps this order. orderedJsonValue() picks the form for each value; the object and list writers
 * call it back one level deeper, all appending to one buffer. Lookups in OrderedJsonObject scan
 * its entries from the front, so their cost grows with its size.
 */
#include "core/utils/ordered_json.h"

#include "core/app_exception.h"
#include "core/utils/json_read.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace {
// Replaces ordered objects at any depth by plain maps, calling toVariantMap(), which calls back
// here for each entry. The insertion order is lost, as QVariantMap sorts its keys.
QVariant orderedJsonPlain(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<OrderedJsonObject>())
        return value.value<OrderedJsonObject>().toVariantMap();
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList out;
        for (const QVariant &item : value.toList())
            out.append(orderedJsonPlain(item));
        return out;
    }
    if (value.typeId() == QMetaType::QVariantMap) {
        QVariantMap out;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            out.insert(it.key(), orderedJsonPlain(it.value()));
        return out;
    }
    return value;
}

void orderedJsonString(QByteArray &out, const QString &text)
{
    out.append('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"': out.append("\\\""); break;
        case u'\\': out.append("\\\\"); break;
        case u'\b': out.append("\\b"); break;
        case u'\f': out.append("\\f"); break;
        case u'\n': out.append("\\n"); break;
        case u'\r': out.append("\\r"); break;
        case u'\t': out.append("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out.append("\\u00").append(QByteArray::number(c.unicode(), 16).rightJustified(2, '0'));
            else
                out.append(QString(c).toUtf8());
        }
    }
    out.append('"');
}

// An indent of 0 still breaks the line; it only leaves out the spaces.
void orderedJsonNewLine(QByteArray &out, int indent, int depth)
{
    out.append('\n');
    out.append(QByteArray(indent * depth, ' '));
}

// Declared ahead because the object and list writers below and this function call each other.
void orderedJsonValue(QByteArray &out, const QVariant &value, int indent, int depth);

// The comma goes before every entry but the first, so none trails. Entries sit at depth + 1 and
// the closing brace at depth; an empty object stays on one line as "{}".
void orderedJsonEntries(QByteArray &out, const QList<std::pair<QString, QVariant>> &entries, int indent, int depth)
{
    if (entries.isEmpty()) {
        out.append("{}");
        return;
    }
    out.append('{');
    bool first = true;
    for (const auto &[key, item] : entries) {
        if (!first)
            out.append(',');
        first = false;
        orderedJsonNewLine(out, indent, depth + 1);
        orderedJsonString(out, key);
        out.append(": ");
        orderedJsonValue(out, item, indent, depth + 1);
    }
    orderedJsonNewLine(out, indent, depth);
    out.append('}');
}

void orderedJsonList(QByteArray &out, const QVariantList &items, int indent, int depth)
{
    if (items.isEmpty()) {
        out.append("[]");
        return;
    }
    out.append('[');
    bool first = true;
    for (const QVariant &item : items) {
        if (!first)
            out.append(',');
        first = false;
        orderedJsonNewLine(out, indent, depth + 1);
        orderedJsonValue(out, item, indent, depth + 1);
    }
    orderedJsonNewLine(out, indent, depth);
    out.append(']');
}

void orderedJsonValue(QByteArray &out, const QVariant &value, int indent, int depth)
{
    // Tested before the switch because a custom type gets its id at run time, so it cannot be a
    // case label.
    if (value.metaType() == QMetaType::fromType<OrderedJsonObject>()) {
        orderedJsonEntries(out, value.value<OrderedJsonObject>().entries(), indent, depth);
        return;
    }
    switch (value.typeId()) {
    // An invalid variant is written like an explicit null, so the two cannot be told apart in the
    // text.
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        out.append("null");
        return;
    case QMetaType::QJsonValue:
        orderedJsonValue(out, value.toJsonValue().toVariant(), indent, depth);
        return;
    case QMetaType::QJsonObject:
        orderedJsonValue(out, value.toJsonObject().toVariantMap(), indent, depth);
        return;
    case QMetaType::QJsonArray:
        orderedJsonValue(out, value.toJsonArray().toVariantList(), indent, depth);
        return;
    // A plain map has no insertion order left, so its entries are written in ascending key order.
    case QMetaType::QVariantMap: {
        QList<std::pair<QString, QVariant>> entries;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            entries.append({it.key(), it.value()});
        orderedJsonEntries(out, entries, indent, depth);
        return;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        orderedJsonList(out, value.toList(), indent, depth);
        return;
    case QMetaType::QString:
        orderedJsonString(out, value.toString());
        return;
    case QMetaType::Bool:
        out.append(value.toBool() ? "true" : "false");
        return;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // Checked here because Qt's JSON writer would quietly put null in place of NaN or an
        // infinity.
        if (!std::isfinite(number))
            throw FormatException(QStringLiteral("A JSON number must be finite."));
        out.append(json::compact(QJsonValue(number)));
        return;
    }
    default:
        // Integers are printed from their own type and never pass through double, so all 64 bits
        // survive.
        if (isIntegerVariant(value)) {
            out.append(textOf(value).toUtf8());
            return;
        }
        throw FormatException(QStringLiteral("No JSON form for a value of type %1.").arg(QString::fromLatin1(value.typeName())));
    }
}
} // namespace

// Keys stay unique, and replacing a value keeps the key's place: with a, b stored, inserting a
// again leaves the order a, b.
void OrderedJsonObject::insert(const QString &key, const QVariant &value)
{
    for (auto &entry : m_entries) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    m_entries.append({key, value});
}

bool OrderedJsonObject::contains(const QString &key) const
{
    for (const auto &entry : m_entries) {
        if (entry.first == key)
            return true;
    }
    return false;
}

// An absent key gives an invalid variant, which could also be a stored value; contains() tells the
// two apart.
QVariant OrderedJsonObject::value(const QString &key) const
{
    for (const auto &entry : m_entries) {
        if (entry.first == key)
            return entry.second;
    }
    return {};
}

QVariantMap OrderedJsonObject::toVariantMap() const
{
    QVariantMap out;
    for (const auto &[key, item] : m_entries)
        out.insert(key, orderedJsonPlain(item));
    return out;
}

// Starts at depth 0 and adds no final line break. A FormatException from any depth passes to the
// caller, and the partly filled buffer is dropped.
QByteArray ordered_json::write(const QVariant &value, int indent)
{
    QByteArray out;
    orderedJsonValue(out, value, indent, 0);
    return out;
}
