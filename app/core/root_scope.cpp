/*
 * Builds the app's shared session and API objects on first request and publishes the latest scope
 * through one static pointer. Both API objects use the same ApiClient, whose expiry callback looks
 * the scope up when it runs instead of capturing it.
 */
#include "core/root_scope.h"

#include "api/api_client.h"
#include "api/auth_api.h"
#include "api/students_api.h"
#include "core/app_config.h"
#include "core/error_zone.h"
#include "core/routing/navigator.h"
#include "core/session/session_notifier.h"

namespace {
RootScope *s_current = nullptr;

QCoro::Task<> signOutAfterExpiry()
{
    // With no scope left the logout is skipped, but sign-in is still opened.
    if (RootScope *scope = RootScope::current())
        co_await scope->sessionNotifierProvider().logout();
    if (Navigator *navigator = appNavigatorKey().navigator())
        navigator->replaceAllNamed(QStringLiteral("/apiLogin"));
}
} // namespace

RootScope::RootScope(Preferences *preferences) : m_preferences(preferences)
{
    s_current = this;
}

RootScope::~RootScope()
{
    // A newer scope may have taken the pointer since, and it must stay reachable.
    if (s_current == this)
        s_current = nullptr;
}

RootScope *RootScope::current()
{
    return s_current;
}

SessionNotifier &RootScope::sessionNotifierProvider()
{
    if (!m_sessionNotifier) {
        // Stored before hydrate() is launched, so a nested request for the notifier finds this one
        // instead of building a second.
        m_sessionNotifier.reset(new SessionNotifier(SessionStorage(m_preferences), SessionData::notHydrated()));
        ErrorZone::launch(m_sessionNotifier->hydrate(), m_sessionNotifier.get());
    }
    return *m_sessionNotifier;
}

std::shared_ptr<ApiClient> RootScope::apiClientProvider()
{
    if (!m_apiClient) {
        ApiClient::Options options;
        options.onUnauthorized = [] { return signOutAfterExpiry(); };
        m_apiClient = std::make_shared<ApiClient>(AppConfig::tenantApiBase(), std::move(options));
    }
    return m_apiClient;
}

StudentsApi &RootScope::studentsApiProvider()
{
    if (!m_studentsApi)
        m_studentsApi = std::make_unique<StudentsApi>(apiClientProvider());
    return *m_studentsApi;
}

api::AuthApi &RootScope::authApiProvider()
{
    if (!m_authApi)
        m_authApi = std::make_unique<api::AuthApi>(apiClientProvider(), TokenStore(m_preferences));
    return *m_authApi;
}
