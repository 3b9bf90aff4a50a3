#pragma once

// The roster shows the whole day or one session at a time.
enum class RosterViewMode
{
    day,
    session,
};

// Where the roster's slot list was scrolled to; kept by the dashboard so a rebuilt card stays put.
struct RosterScrollMemory
{
    int value = 0;
};
