/*
 * Brings the local SQLite schema to the shape the weekly roster needs, and can be run repeatedly.
 * It adds a missing booking column to schedule, then creates the weekly days table; an error left
 * from the first step stops the second.
 */
#include "features/affiliated/institution_dashboard/roster/data/weekly_roster_cache.h"

#include <exception>

QCoro::Task<> WeeklyRosterCache::ensure(SqliteExecutor executor)
{
    const QString schedule = QStringLiteral("schedule");
    const QString booking = QStringLiteral("zentaro_booking");
    const QStringList columns = co_await executor.tableColumns(schedule);
    if (!columns.isEmpty() && !columns.contains(booking)) {
        // The exception is carried out of the handler because C++ does not allow co_await inside a
        // catch block, and the recheck below needs one.
        std::exception_ptr failure;
        try {
            co_await executor.execute(QStringLiteral("ALTER TABLE schedule ADD COLUMN zentaro_booking TEXT"));
        } catch (...) {
            failure = std::current_exception();
        }
        // Another caller may have added it meanwhile; only a still-missing column is an error.
        if (failure && !(co_await executor.tableColumns(schedule)).contains(booking))
            std::rethrow_exception(failure);
    }
    // An empty slug stands in for no teaching space because SQLite treats NULLs in such a key as
    // distinct, which would let duplicate rows in for one franchise and day.
    co_await executor.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS schedule_weekly_days ("
                                             "franchise_id TEXT NOT NULL, "
                                             "day TEXT NOT NULL, "
                                             "teaching_space_slug TEXT NOT NULL DEFAULT '', "
                                             "authored INTEGER NOT NULL DEFAULT 0, "
                                             "PRIMARY KEY (franchise_id, day, teaching_space_slug))"));
}
