#pragma once

#include <QList>

// A built-in content table cut into its consecutive groups of `size` (tiers, levels), in order.
template<typename T>
QList<QList<T>> arcadeContentGroups(const QList<T> &items, qsizetype size)
{
    QList<QList<T>> groups;
    for (qsizetype start = 0; start < items.size(); start += size)
        groups.append(items.mid(start, size));
    return groups;
}
