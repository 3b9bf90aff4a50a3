#pragma once

#include "core/async.h"

#include <memory>

// What start-up learnt while it restored the saved tokens.
struct StartupOutcome
{
    // The restore and the session checks that follow it ran to their end; false when the start-up
    // stopped before them (its window went, or the local data cannot be used).
    bool completed = false;
    // A tenant token pair was held once the restore ended.
    bool authenticated = false;
};

// The one point where start-up says that the saved tokens are ready. The view tree is built and
// painted while start-up restores them; whatever reads the tokens or the session record first
// awaits the gate of the latest start-up. With no start-up restoring, the gate is open. A run's
// gate opens once, also when the restore failed. GUI thread only.
class StartupGate
{
public:
    // Shuts a fresh gate for a new run of the start-up and makes it the one readers await.
    static std::shared_ptr<StartupGate> shutForNewRun();

    // The gate of the latest run (an open one when no run shut one).
    static StartupGate &current();
    // Awaits the current gate; does not suspend when it is open.
    static SharedResult<StartupOutcome> passed() { return current().m_opened; }

    // Awaits this gate; its outcome once open.
    SharedResult<StartupOutcome> opened() const { return m_opened; }
    bool isOpen() const { return m_opened.isDone(); }
    // The first call opens the gate; later calls change nothing and return false.
    bool open(StartupOutcome outcome);

    // Tests: an open gate again.
    static void resetForTesting();

private:
    SharedResult<StartupOutcome> m_opened;
};
