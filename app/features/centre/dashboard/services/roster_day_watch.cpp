/*
 * Base cancel of the watch: sets the flag and completes.
 */
#include "features/centre/dashboard/services/roster_day_watch.h"

QCoro::Task<> RosterDayWatch::cancel()
{
    m_cancelled = true;
    co_return;
}
