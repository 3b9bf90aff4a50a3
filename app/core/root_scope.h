#pragma once

#include <memory>

class ApiClient;
class Preferences;
class SessionNotifier;
class StudentsApi;

namespace api {
class AuthApi;
}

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
    // The shared tenant API client. When it finds the session expired it signs out and opens
    // sign-in with the stack cleared.
    std::shared_ptr<ApiClient> apiClientProvider();
    StudentsApi &studentsApiProvider();
    // Centre account sign-in over the shared tenant API client.
    api::AuthApi &authApiProvider();

private:
    Preferences *m_preferences;
    std::unique_ptr<SessionNotifier> m_sessionNotifier;
    std::shared_ptr<ApiClient> m_apiClient;
    std::unique_ptr<StudentsApi> m_studentsApi;
    std::unique_ptr<api::AuthApi> m_authApi;
};
