#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <utility>

// A JSON object that keeps its keys in the order they were set, for files whose key order is
// part of their format (QJsonObject and QVariantMap sort their keys).
class OrderedJsonObject
{
public:
    // A key already present keeps its place and takes the new value.
    void insert(const QString &key, const QVariant &value);
    // Adds a key the object does not hold, without looking for it (readers that already refused
    // repeated keys; large objects would otherwise take quadratic time).
    void appendNew(const QString &key, const QVariant &value) { m_entries.append({key, value}); }
    bool contains(const QString &key) const;
    QVariant value(const QString &key) const;
    // A temporary object hands its entries over, so a loop over a read's entries() outlives it.
    const QList<std::pair<QString, QVariant>> &entries() const & { return m_entries; }
    QList<std::pair<QString, QVariant>> entries() && { return std::move(m_entries); }
    bool isEmpty() const { return m_entries.isEmpty(); }

    // The same data with sorted keys, nested ordered objects included, for stores that keep no order.
    QVariantMap toVariantMap() const;

    bool operator==(const OrderedJsonObject &) const = default;

private:
    QList<std::pair<QString, QVariant>> m_entries;
};

Q_DECLARE_METATYPE(OrderedJsonObject)

namespace ordered_json {

// UTF-8 JSON text indented by `indent` spaces per level: `"key": value`, one entry per line, an
// empty list as [] and an empty object as {}, no final line feed. Takes OrderedJsonObject,
// QVariantMap, QVariantList, QStringList, the QJson types, text, booleans, numbers and null (an
// invalid QVariant too). Throws FormatException for NaN, infinities and other value types.
QByteArray write(const QVariant &value, int indent = 2);

} // namespace ordered_json
