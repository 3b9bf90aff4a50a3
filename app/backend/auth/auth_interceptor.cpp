/*
 * Puts the bearer on outgoing requests and repairs a 401 by one refresh and one retry. Both paths
 * go through refreshTokens, which starts runRefresh via m_refresh, and runRefresh hands the new
 * pair to the controller to be stored. An empty result means there was no pair or the session
 * changed during the renewal; an exception means the renewal failed. A failed renewal ends in a
 * sign-out on either path.
 */
#include "backend/auth/auth_interceptor.h"

#include "backend/auth/auth_api.h"
#include "backend/auth/auth_controller.h"
#include "core/logging.h"
#include "platform/secure_storage.h"

namespace {
// Must match the mark that AuthApi::refresh sets on its own request.
const QString kSkipToken = QStringLiteral("auth_skip_token");
const QString kRetried = QStringLiteral("authRetried");
const QString kInterceptorAuthorization = QStringLiteral("Authorization");
} // namespace

AuthInterceptor::AuthInterceptor(std::weak_ptr<HttpClient> client, std::shared_ptr<TokenStorage> storage,
                                 std::shared_ptr<auth::AuthApi> api, QPointer<AuthController> controller, AuthConfig config)
    : m_client(std::move(client)), m_storage(std::move(storage)), m_api(std::move(api)), m_controller(controller),
      m_config(std::move(config))
{
}

QCoro::Task<HttpRequestStep> AuthInterceptor::onRequest(HttpRequestOptions options)
{
    if (options.extra.value(kSkipToken).toBool())
        co_return HttpRequestStep::next(std::move(options));
    // Keeps the interceptor alive across the waits, which requires that it is owned by a
    // shared_ptr.
    const std::shared_ptr<AuthInterceptor> self = shared_from_this();
    bool failed = false;
    try {
        if (const std::optional<AuthTokens> pair = co_await self->getValidToken())
            options.headers.set(kInterceptorAuthorization, QStringLiteral("Bearer ") + pair->accessToken);
    } catch (...) {
        qCWarning(lcStartup).noquote() << "[auth] Token refresh before request failed:" << describeError(std::current_exception());
        // The sign-out has to wait until after the handler, where co_await is allowed.
        failed = true;
    }
    // The request still goes out, without a bearer.
    if (failed)
        co_await self->signOut();
    co_return HttpRequestStep::next(std::move(options));
}

QCoro::Task<std::optional<AuthTokens>> AuthInterceptor::getValidToken()
{
    std::optional<AuthTokens> pair = m_controller ? m_controller->tokens() : std::nullopt;
    // Covers a request sent while the controller holds no pair, or when there is no controller.
    if (!pair)
        pair = co_await m_storage->readTokens();
    if (!pair)
        co_return std::nullopt;
    // Renews ahead of the expiry by the margin, so a token about to lapse is not sent.
    if (pair->willExpireSoon(kRefreshMargin)) {
        if (std::optional<AuthTokens> fresh = co_await refreshTokens(pair))
            co_return fresh;
        // The renewal was dropped because the session changed: send what is held now, if anything.
        pair = m_controller ? m_controller->tokens() : std::nullopt;
        if (!pair)
            pair = co_await m_storage->readTokens();
    }
    co_return pair;
}

// An empty argument means "use what is held now": the controller's pair, or else the stored one.
// onError calls it that way.
QCoro::Task<std::optional<AuthTokens>> AuthInterceptor::refreshTokens(std::optional<AuthTokens> current)
{
    std::optional<AuthTokens> pair = std::move(current);
    if (!pair && m_controller)
        pair = m_controller->tokens();
    if (!pair)
        pair = co_await m_storage->readTokens();
    if (!pair)
        co_return std::nullopt;
    const std::shared_ptr<auth::AuthApi> api = m_api;
    const QPointer<AuthController> controller = m_controller;
    const AuthTokens start = *pair;
    // The lambda captures copies and not this, so the renewal itself does not depend on the
    // interceptor's life.
    co_return co_await m_refresh.run([api, controller, start] { return runRefresh(api, controller, start); });
}

QCoro::Task<std::optional<AuthTokens>> AuthInterceptor::runRefresh(std::shared_ptr<auth::AuthApi> api,
                                                                   QPointer<AuthController> controller, AuthTokens pair)
{
    // The renewal belongs to the session it started in: a sign-out meanwhile cancels it, and an
    // answer that still arrives is dropped, so a signed-out device never holds a pair again.
    const quint64 generation = controller ? controller->generation() : 0;
    // The controller gets a copy of this token, and the check after the request relies on a
    // sign-out's cancel showing here too.
    HttpCancelToken cancel;
    const int renewal = controller ? controller->renewalStarted(cancel) : 0;
    std::exception_ptr failure;
    std::optional<AuthTokens> fresh;
    try {
        fresh = co_await api->refresh(pair.refreshToken, cancel);
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs after success and failure alike, so no finished renewal stays registered. The pointer
    // is tested again because the controller may have gone during the request.
    if (controller)
        controller->renewalEnded(renewal);
    // Comes before the failure check: a cancelled request may also throw, and that must not be
    // reported as a failed renewal.
    if (cancel.isCancelled())
        co_return std::nullopt;
    if (failure)
        std::rethrow_exception(failure);
    if (!controller)
        co_return fresh;
    // Starts as true so that a storage failure still counts as kept: setTokens takes the pair into
    // memory before it writes. Other exceptions, such as a failed validation, pass on to the
    // caller.
    bool kept = true;
    try {
        kept = co_await controller->storeRenewed(*fresh, generation, pair.refreshToken);
    } catch (const SecureStorageException &) {
        // Held for this run; the stored pair stays usable and the next start renews it.
        qCWarning(lcStartup).noquote() << "[auth] The renewed tokens could not be stored";
    }
    if (!kept) {
        qCInfo(lcStartup).noquote() << "[auth] A renewal answered after the session changed was dropped";
        co_return std::nullopt;
    }
    co_return fresh;
}

QCoro::Task<> AuthInterceptor::signOut()
{
    if (m_controller)
        co_await m_controller->signOut();
}

// An error without a response, such as a lost connection, says nothing about the token and is
// passed on unchanged.
bool AuthInterceptor::shouldAttemptRefresh(const HttpException &error)
{
    const HttpRequestOptions &request = error.requestOptions();
    return error.response() && error.response()->statusCode == 401 && !request.extra.value(kSkipToken).toBool()
        && !request.extra.value(kRetried).toBool();
}

QCoro::Task<HttpErrorStep> AuthInterceptor::onError(HttpException error)
{
    if (!shouldAttemptRefresh(error))
        co_return HttpErrorStep::next(std::move(error));
    const std::shared_ptr<AuthInterceptor> self = shared_from_this();
    std::optional<HttpResponse> retried;
    try {
        if (const std::optional<AuthTokens> fresh = co_await self->refreshTokens(std::nullopt)) {
            const std::shared_ptr<HttpClient> client = self->m_client.lock();
            if (client) {
                HttpRequestOptions request = error.requestOptions();
                request.headers.set(kInterceptorAuthorization, QStringLiteral("Bearer ") + fresh->accessToken);
                // Without this mark, a retry answered with another 401 would start a refresh and
                // retry of its own, over and over.
                request.extra.insert(kRetried, true);
                retried = co_await client->fetch(std::move(request));
            }
        }
    } catch (...) {
        qCWarning(lcStartup).noquote() << "[auth] Refresh after 401 failed:" << describeError(std::current_exception());
        // A failed refresh and a failed retry end alike: no response, so the sign-out below
        // follows.
        retried.reset();
    }
    if (retried)
        co_return HttpErrorStep::resolve(std::move(*retried));
    // Unrepairable: the caller sees the first 401.
    co_await self->signOut();
    co_return HttpErrorStep::next(std::move(error));
}
