#include "features/family/calendar/shared_calendar_store.h"

namespace {
int s_calendarRevision = 0;
}

int SharedCalendarStore::calendarRevision()
{
    return s_calendarRevision;
}

void SharedCalendarStore::invalidateRecent()
{
    ++s_calendarRevision;
}
