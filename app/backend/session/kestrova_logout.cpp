/*
 * Carries out a sign-out in a fixed order: it opens a credential change, tells the gateway within
 * a time limit, runs the caller's clean-up and closes the change. A gateway failure is only
 * logged, while a clean-up failure is held back until the change is closed and then rethrown. The
 * gateway comes first because its request needs the credential that is still stored.
 */
#include "backend/session/kestrova_logout.h"

#include "backend/api/gateway_config.h"
#include "core/async.h"
#include "core/logging.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "platform/plain_http_client.h"

#include <exception>
#include <memory>

namespace {

// Counts parts without decoding them: "a.b.c" passes, "a.b" does not.
bool isJwtShaped(const QString &credential)
{
    return credential.split(QLatin1Char('.')).size() == 3;
}

} // namespace

KestrovaLogout::KestrovaLogout(std::chrono::milliseconds requestLimit, CredentialReader currentToken, QString logoutUrl)
    : m_requestLimit(requestLimit), m_currentToken(std::move(currentToken)), m_logoutUrl(std::move(logoutUrl))
{
    if (!m_currentToken)
        m_currentToken = [] { return KestrovaSessionAuth::currentToken(); };
    if (m_logoutUrl.isEmpty())
        m_logoutUrl = GatewayConfig::baseUrl() + QStringLiteral("/auth/logout");
}

QCoro::Task<> KestrovaLogout::run(Cleanup cleanup) const
{
    return runWith(m_requestLimit, m_currentToken, m_logoutUrl, std::move(cleanup));
}

// Static and with everything passed by value, so a sign-out under way does not depend on the
// KestrovaLogout object that started it.
QCoro::Task<> KestrovaLogout::runWith(std::chrono::milliseconds requestLimit, CredentialReader currentToken,
                                      QString logoutUrl, Cleanup cleanup)
{
    SessionScopeChanges::beginCredentialChange({.signingOut = true});
    try {
        co_await withTimeLimit(notifyServer(std::move(currentToken), std::move(logoutUrl), requestLimit), requestLimit,
                               QStringLiteral("gateway sign-out"));
    } catch (...) {
        // The server side of a sign-out is a courtesy; the local clean-up must happen regardless.
        qCDebug(lcStartup).noquote() << "[session] gateway sign-out skipped:" << describeError(std::current_exception());
    }

    // Held instead of thrown, since leaving here would keep the credential change open, and the
    // session authority ignores backend answers while one is in progress.
    std::exception_ptr failure;
    try {
        if (cleanup)
            co_await cleanup();
    } catch (...) {
        failure = std::current_exception();
    }
    SessionScopeChanges::endCredentialChange({.signedOut = true});
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> KestrovaLogout::notifyServer(CredentialReader currentToken, QString logoutUrl,
                                           std::chrono::milliseconds limit)
{
    auto client = std::make_shared<PlainHttpClient>();
    const std::optional<QString> credential = co_await currentToken();
    // A credential of another shape, such as a node token without three parts, is not announced to
    // the gateway; the local clean-up still follows.
    if (!credential || !isJwtShaped(*credential)) {
        client->close();
        co_return;
    }
    HttpRequestOptions request;
    request.method = "POST";
    request.path = logoutUrl;
    request.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *credential);
    // The outer limit stops the wait; this one makes the abandoned request end as well.
    request.connectTimeout = limit;
    request.sendTimeout = limit;
    request.receiveTimeout = limit;
    try {
        co_await client->send(std::move(request));
    } catch (...) {
        client->close();
        throw;
    }
    client->close();
}
