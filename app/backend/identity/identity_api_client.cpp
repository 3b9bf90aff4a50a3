/*
 * Turns a method, path and optional body into one HTTP call for the identity service and sorts out
 * how it ends. A call goes from request() to the static send(), which resolves the address, merges
 * headers, reads the stored token when sign-in is required, and awaits the transport under a time
 * limit. Both kinds of timeout become one exception type. A 401 on an authenticated call ends the
 * session, while other statuses go back to the caller to judge. Tokens are compared and sent
 * without their "Bearer " prefix, so a stored value works with or without it.
 */
#include "backend/identity/identity_api_client.h"

#include "backend/api/kestrova_authenticated_client.h"
#include "core/async.h"

#include <QVariant>

namespace {

// The scheme word is matched in any case, so "bearer abc" and " Bearer  abc " both give "abc".
// Callers add their own prefix afterwards and so never send it twice.
QString withoutBearerPrefix(QString token)
{
    token = token.trimmed();
    if (token.startsWith(QLatin1String("bearer "), Qt::CaseInsensitive))
        token = token.mid(7).trimmed();
    return token;
}

QString joinBase(QString base, const QString &path)
{
    base = base.trimmed();
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base.endsWith(QLatin1String("/v1")) && path.startsWith(QLatin1String("/v1/")))
        base.chop(3);
    return base + path;
}

} // namespace

const QString IdentityAuthStore::kKey = QStringLiteral("identity_parent_token");

// Without a transport the client creates its own, so m_transport is set before the first request.
IdentityApiClient::IdentityApiClient(QString baseUrl, IdentityAuthStore authStore, IdentityMode mode,
                                     std::chrono::milliseconds requestLimit,
                                     std::shared_ptr<KestrovaAuthenticatedClient> transport)
    : m_baseUrl(std::move(baseUrl)), m_authStore(std::move(authStore)), m_mode(mode), m_requestLimit(requestLimit),
      m_transport(transport ? std::move(transport) : std::make_shared<KestrovaAuthenticatedClient>())
{
}

QString IdentityApiClient::resolveIdentityUrlPath(QString path)
{
    // The comparisons below expect a leading slash, so it is added first: "me" becomes "/me" and
    // then "/v1/me".
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    if (path == QLatin1String("/health"))
        return QStringLiteral("/healthz");
    if (path == QLatin1String("/healthz") || path.startsWith(QLatin1String("/v1/")))
        return path;
    return QStringLiteral("/v1") + path;
}

QString IdentityApiClient::urlFor(const QString &path) const
{
    return joinBase(m_baseUrl, resolveIdentityUrlPath(path));
}

HttpHeaders IdentityApiClient::buildHeaders(const QString &token)
{
    HttpHeaders headers{{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                        {QStringLiteral("Accept"), QStringLiteral("application/json")}};
    const QString bare = withoutBearerPrefix(token);
    if (!bare.isEmpty())
        headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + bare);
    return headers;
}

QCoro::Task<HttpResponse> IdentityApiClient::request(QString method, QString path, std::optional<QJsonValue> body,
                                                     HttpHeaders headers, bool requireAuth,
                                                     std::optional<HttpCancelToken> cancel) const
{
    // Everything send() needs is copied into Setup. The coroutine's frame then owns its data, and
    // the client may be destroyed while the request is still waiting.
    return send(Setup{m_baseUrl, m_authStore, m_mode, m_requestLimit, m_transport}, std::move(method), std::move(path),
                std::move(body), std::move(headers), requireAuth, std::move(cancel));
}

QCoro::Task<HttpResponse> IdentityApiClient::send(Setup setup, QString method, QString path,
                                                  std::optional<QJsonValue> body, HttpHeaders headers,
                                                  bool requireAuth, std::optional<HttpCancelToken> cancel)
{
    HttpRequestOptions request;
    request.path = joinBase(setup.baseUrl, resolveIdentityUrlPath(path));
    request.headers = HttpHeaders{{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                                  {QStringLiteral("Accept"), QStringLiteral("application/json")}};
    // Caller headers are set after the JSON defaults, and the stored bearer after both, so an
    // authenticated request carries the stored token even if the caller passed an Authorization
    // header.
    for (const auto &[name, value] : headers.entries())
        request.headers.set(name, value);

    QString sentToken;
    if (requireAuth) {
        const std::optional<QString> stored = co_await setup.authStore.readToken();
        sentToken = stored ? withoutBearerPrefix(*stored) : QString();
        if (sentToken.isEmpty())
            throw IdentityNotSignedInException();
        request.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + sentToken);
    }

    // The method is checked before the cancel subscription is made, so this throw leaves nothing
    // to unsubscribe. Lower case is accepted: "get" is sent as "GET".
    const QString upper = method.toUpper();
    if (upper != QLatin1String("GET") && upper != QLatin1String("POST") && upper != QLatin1String("PUT")
        && upper != QLatin1String("DELETE"))
        throw AppException(QStringLiteral("Unsupported method: ") + method);
    request.method = upper.toLatin1();
    // Only an absent body leaves the data unset; a JSON null counts as a body.
    if (body)
        request.data = QVariant::fromValue(*body);
    request.contentType = QStringLiteral("application/json");
    request.receiveTimeout = setup.requestLimit;
    // Ended when the limit below passes, or with the caller's own cancel.
    HttpCancelToken ownCancel;
    request.cancelToken = ownCancel;
    // The caller's token is linked to ownCancel rather than handed to the transport, so the time
    // limit can end this request without cancelling the caller's token. The -1 is a filler that is
    // never passed to unsubscribe().
    const int callerSubscription = cancel ? cancel->subscribe([ownCancel]() mutable {
        ownCancel.cancel(QStringLiteral("identity request cancelled"));
    })
                                          : -1;

    HttpResponse response;
    // The failure is held back so that the unsubscribe below runs on success and on error alike.
    std::exception_ptr failure;
    try {
        response = co_await withTimeLimit(setup.transport->send(std::move(request)), setup.requestLimit,
                                          QStringLiteral("identity request"), [ownCancel]() mutable {
                                              ownCancel.cancel(QStringLiteral("identity request timed out"));
                                          });
    } catch (...) {
        failure = std::current_exception();
    }
    if (cancel)
        cancel->unsubscribe(callerSubscription);
    if (failure) {
        // The transport's receive timeout and the outer limit use the same duration, so either may
        // fire first; both become the same exception. It carries the path as the caller gave it,
        // such as "/me", not the resolved one. Other failures, cancellation included, pass through
        // unchanged.
        try {
            std::rethrow_exception(failure);
        } catch (const TimeoutException &) {
            throw IdentityRequestTimeoutException(path, setup.requestLimit);
        } catch (const HttpException &error) {
            if (error.kind() == HttpErrorKind::receiveTimeout)
                throw IdentityRequestTimeoutException(path, setup.requestLimit);
            throw;
        }
    }

    // The exception is thrown whether or not the token is cleared. If A was sent and B has been
    // saved since, B stays stored, but this call still reports an expired session.
    if (requireAuth && response.statusCode == 401) {
        const std::optional<QString> current = co_await setup.authStore.readToken();
        // A newer sign-in may have saved another token meanwhile: keep that one.
        if (current && withoutBearerPrefix(*current) == sentToken)
            co_await setup.authStore.clearToken();
        throw IdentitySessionExpiredException(QStringLiteral("Identity %1 session expired. Please sign in again.")
                                                  .arg(identityModeWord(setup.mode)));
    }
    co_return response;
}
