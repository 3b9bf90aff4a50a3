#pragma once

class SessionManager;

// Holds the one SessionManager of the run once the first gateway bootstrap made it, and turns each
// change of the signed-in identity it publishes into one session revision step.
class SessionRuntime
{
public:
    // Stops listening to the manager bound before; `manager` is not owned.
    static void bind(SessionManager *manager);
    static SessionManager *manager();

    static void resetForTesting();

private:
    static void sessionChanged();
};
