#pragma once

#include "data/database/sqlite_database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

// The centre's weekly roster over the tables `schedule` (booked learners per date, slot and
// teaching space) and `schedule_weekly_days` (which dates have a roster of their own).
class WeeklyRosterCache
{
public:
    // Schema: adds the booking column to an existing `schedule` and creates
    // `schedule_weekly_days` when missing. Works on the handle or inside a transaction; safe to
    // run any number of times, also concurrently.
    static QCoro::Task<> ensure(SqliteExecutor executor);

    // The roster of `day` (yyyy-MM-dd) for the space: the rows of the latest same-weekday date on
    // or before it that has a roster of its own (rows or a marker) under any of the centre ids,
    // ordered by slot text, each presented with `day` set to the asked date. Empty without ids.
    static QCoro::Task<QList<QVariantMap>> read(SqliteExecutor executor, QStringList centreIds, QString day,
                                                QString space);
    // Gives `day` its own copy of the roster it shows, under the canonical id. Writes no marker.
    static QCoro::Task<> materialize(SqliteTransaction transaction, QStringList centreIds, QString canonicalId,
                                     QString day, QString space);
    // Writes the marker of `day`. An authored mark first lets later same-weekday dates that have
    // a marker, but no authored one, inherit again; a cloud mark never lowers an authored date.
    static QCoro::Task<> mark(SqliteTransaction transaction, QStringList centreIds, QString canonicalId,
                              QString day, QString space, bool authored = true);
};
