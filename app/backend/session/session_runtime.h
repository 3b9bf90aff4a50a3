#pragma once

#include <qcoro/qcorotask.h>

class SessionManager;

// Holds the one SessionManager of the run once the first gateway bootstrap made it, and turns each
// change of the signed-in identity it publishes into one session revision step.
class SessionRuntime
{
public:
    // Stops listening to the manager bound before; `manager` is not owned.
    static void bind(SessionManager *manager);
    static SessionManager *manager();
    // The bound manager; without one, a new manager started from the saved quick-start record is
    // bound first. Every sign-in path goes through here, so the session's scope is known after it.
    static QCoro::Task<SessionManager *> ensureManager();

    static void resetForTesting();

private:
    static void sessionChanged();
};
