#pragma once

#include "core/utils/ordered_json.h"

#include <QString>

// A read-only view of one stored developmental progress row; keys beyond the getters are read from
// the row itself.
class DevelopmentalProgress
{
public:
    explicit DevelopmentalProgress(OrderedJsonObject row) : m_row(std::move(row)) {}

    QString gameId() const { return m_row.value(QStringLiteral("gameId")).toString(); }
    QString language() const { return m_row.value(QStringLiteral("language")).toString(); }
    int selectedStep() const { return m_row.value(QStringLiteral("selectedStep")).toInt(); }
    qint64 evidenceCount() const { return m_row.value(QStringLiteral("evidenceCount")).toLongLong(); }
    QVariant value(const QString &key) const { return m_row.value(key); }
    const OrderedJsonObject &row() const { return m_row; }

    bool operator==(const DevelopmentalProgress &) const = default;

private:
    OrderedJsonObject m_row;
};
