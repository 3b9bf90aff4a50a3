#pragma once

#include <memory>

class Preferences;
class SessionNotifier;

// The root of the app's state: one per run of the entry, holding the notifiers every screen
// shares. Each is made on first read.
class RootScope
{
public:
    // `preferences` (tests) must outlive the scope; by default the app's preferences.
    explicit RootScope(Preferences *preferences = nullptr);
    ~RootScope();
    RootScope(const RootScope &) = delete;
    RootScope &operator=(const RootScope &) = delete;

    // The scope of the running app; null when none exists.
    static RootScope *current();

    // The one SessionNotifier, made over a new SessionStorage with the not-hydrated record;
    // hydrate() starts at once.
    SessionNotifier &sessionNotifierProvider();

private:
    Preferences *m_preferences;
    std::unique_ptr<SessionNotifier> m_sessionNotifier;
};
