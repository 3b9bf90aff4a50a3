#pragma once

#include "database/sqlite_database.h"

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
};
