#pragma once

// The family calendar's store. For now only its process-wide revision of the recent entries: a
// recent copy made under another revision is never reused.
class SharedCalendarStore
{
public:
    static int calendarRevision();
    // Marks the cached recent calendar entries stale.
    static void invalidateRecent();
};
