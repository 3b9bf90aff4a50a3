#pragma once

// The local socket of the one running program per user: a small library of its own beside the
// program (Qt Network only), so that a second start talks to the first without loading App.
// Its one C entry, kHostInstanceEntry, takes the interface version and answers a pointer to this,
// or null when it was built for another version.
struct HostInstanceEntry
{
    // The first process: answers later starts under `name`, a socket only the same user may reach;
    // `activate(context)` runs on this thread for each "activate" received. False when it cannot
    // listen.
    bool (*listen)(const char *name, void (*activate)(void *context), void *context);
    // Stops answering.
    void (*stop)();
    // A later process: asks the first one under `name` to bring its window forward; false when
    // it did not answer within `timeoutMs`.
    bool (*askToActivate)(const char *name, int timeoutMs);
};

inline constexpr const char *kHostInstanceEntry = "kestrova_host_instance";
