/*
 * Collapses a record list so that each trimmed, non-blank slug appears once.
 */
#pragma once

// Record-list helpers shared by the timetable state and its controller.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace timetable_controller_detail {

template<typename Record>
QList<Record> dedupeBySlug(const QList<Record> &records)
{
    QStringList keys;
    QHash<QString, Record> byKey;
    for (const Record &record : records) {
        const QString key = record.slug.trimmed();
        if (key.isEmpty())
            continue;
        if (!byKey.contains(key))
            keys.append(key);
        // A repeated slug keeps its first position but takes the later record: slugs A, B, A give
        // the second A record, then B.
        byKey.insert(key, record);
    }
    QList<Record> deduped;
    deduped.reserve(keys.size());
    for (const QString &key : std::as_const(keys))
        deduped.append(byKey.value(key));
    return deduped;
}

} // namespace timetable_controller_detail
