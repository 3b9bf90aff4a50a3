/*
 * Decides whether the stored credential still stands for a live session. Backend answers arrive
 * through observe() or from the authority's own validation request and meet in observeAnswer(),
 * where a 401 ends the session and a success can confirm the credential. Concurrent validations
 * share one run, and concurrent rejections wait for one session end. An ended session opens again
 * when credentialStored() accepts a credential other than the rejected one.
 */
#include "backend/session/kestrova_session_auth.h"

#include "backend/api/gateway_config.h"
#include "core/app_exception.h"
#include "platform/auth/jwt_claims.h"
#include "backend/auth/token_store.h"
#include "core/logging.h"
#include "backend/session/player_credential.h"
#include "backend/session/session_scope_changes.h"
#include "platform/http_types.h"
#include "platform/plain_http_client.h"

#include <algorithm>
#include <exception>

KestrovaSessionAuth::KestrovaSessionAuth(std::chrono::milliseconds validationLimit, QObject *parent)
    : QObject(parent), m_validationLimit(validationLimit)
{
}

KestrovaSessionAuth &KestrovaSessionAuth::instance()
{
    // Lives for the whole run: pending checks resume on it after the app's objects are gone.
    static auto *s_instance = new KestrovaSessionAuth();
    return *s_instance;
}

// Resets the fields in place, because the instance is never replaced and references to it stay
// valid.
void KestrovaSessionAuth::resetForTesting(std::chrono::milliseconds validationLimit)
{
    KestrovaSessionAuth &authority = instance();
    authority.m_validationLimit = validationLimit;
    authority.m_cleanup = nullptr;
    authority.m_sessionEnded = false;
    authority.m_endedSessionWasPlayer = false;
    authority.m_startupValidationRequired = false;
    authority.m_validatedCredential.reset();
    authority.m_rejectedCredential.reset();
    authority.m_lastStoredCredential.reset();
    authority.m_credentialGeneration = 0;
    authority.m_rejectionsUnderConfirmation = 0;
    authority.m_rejection.reset();
    authority.m_validation.reset();
}

void KestrovaSessionAuth::setSessionCleanup(SessionCleanup cleanup)
{
    m_cleanup = std::move(cleanup);
}

QCoro::Task<std::optional<QString>> KestrovaSessionAuth::currentToken()
{
    const TokenStore store;
    std::optional<QString> token = co_await store.readToken();
    if (token && jwt::hasThreeParts(*token))
        co_return token;
    co_return co_await store.readNodeToken();
}

// Forgets an earlier confirmation as well, so the next validation has to ask the backend again.
void KestrovaSessionAuth::requireStartupValidation()
{
    m_startupValidationRequired = true;
    m_validatedCredential.reset();
}

// Storing the same credential again keeps its confirmation and generation; a different one raises
// the generation and needs a new confirmation. Starting at 0, storing A, A, B gives 1, 1, 2. The
// rejected credential is turned away before anything changes, so it cannot reopen the session it
// ended.
bool KestrovaSessionAuth::credentialStored(const QString &credential)
{
    if (m_rejectedCredential == credential)
        return false;
    m_sessionEnded = false;
    m_endedSessionWasPlayer = false;
    if (m_lastStoredCredential != credential) {
        m_lastStoredCredential = credential;
        ++m_credentialGeneration;
        m_validatedCredential.reset();
    }
    return true;
}

bool KestrovaSessionAuth::rejectsCredential(const QString &credential) const
{
    return m_rejectedCredential == credential;
}

QCoro::Task<CachedSessionValidation> KestrovaSessionAuth::validateCachedSession()
{
    return m_validation.run([this] { return validateShared(); });
}

QCoro::Task<CachedSessionValidation> KestrovaSessionAuth::validateShared()
{
    const CachedSessionValidation result = co_await validate();
    // SingleFlight reads its run back after starting it: a run that finished without ever
    // waiting (an ended session, no credential) would already be gone by then.
    co_await yieldToEventLoop();
    co_return result;
}

QCoro::Task<CachedSessionValidation> KestrovaSessionAuth::validate()
{
    if (SessionScopeChanges::protectedReturnPending())
        co_return CachedSessionValidation::offline;
    // Needed before the request goes out: observeAnswer() ignores a success while this flag is
    // off, and the confirmation would not be recorded.
    m_startupValidationRequired = true;
    if (m_sessionEnded)
        co_return CachedSessionValidation::invalid;
    const std::optional<QString> token = co_await currentToken();
    if (!token || token->isEmpty())
        co_return CachedSessionValidation::invalid;
    // Already confirmed, so no request is sent.
    if (m_validatedCredential == token)
        co_return CachedSessionValidation::valid;

    try {
        HttpRequestOptions request;
        request.path = GatewayConfig::baseUrl()
            + (playerCredential(token) ? QStringLiteral("/player/home") : QStringLiteral("/app/bootstrap"));
        request.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token);
        HttpCancelToken cancel;
        request.cancelToken = cancel;
        PlainHttpClient client;
        HttpResponse answer;
        try {
            answer = co_await withTimeLimit(client.send(request), m_validationLimit, QStringLiteral("session validation"));
        } catch (...) {
            // Nobody waits for a late answer: free the connection.
            cancel.cancel(QStringLiteral("session validation ended"));
            throw;
        }
        // The verdict is read from the state this call leaves behind. A 200 records the credential
        // and gives valid, a 401 ends the session and gives invalid, and a 500 changes nothing and
        // gives offline.
        co_await observeAnswer(answer.statusCode, *token, true);
        const std::optional<QString> now = co_await currentToken();
        if (!m_sessionEnded && now == token) {
            co_return m_validatedCredential == token ? CachedSessionValidation::valid : CachedSessionValidation::offline;
        }
        co_return CachedSessionValidation::invalid;
    } catch (...) {
        qCDebug(lcStartup).noquote() << "[session] credential not confirmed:" << describeError(std::current_exception());
    }
    // A clean-up that throws during a session end also lands here. The session has ended all the
    // same, so the result is invalid, not offline.
    co_return m_sessionEnded ? CachedSessionValidation::invalid : CachedSessionValidation::offline;
}

QCoro::Task<> KestrovaSessionAuth::observe(int status, QString credential)
{
    return observeAnswer(status, std::move(credential), false);
}

QCoro::Task<> KestrovaSessionAuth::observeAnswer(int status, QString credential, bool ownCheck)
{
    if (SessionScopeChanges::credentialChangeInProgress() || SessionScopeChanges::protectedReturnPending())
        co_return;
    const bool rejected = status == 401;
    const bool confirmed = status >= 200 && status < 300;
    // Other statuses, such as 403 or 500, say nothing about the credential. A success matters only
    // while a confirmation is required.
    if (!rejected && !(confirmed && m_startupValidationRequired))
        co_return;

    const int revision = SessionScopeChanges::revision();
    const quint64 generation = m_credentialGeneration;
    std::optional<QString> current;
    try {
        current = co_await currentToken();
    } catch (...) {
        co_return;
    }
    // Repeats the checks after the wait and ties the answer to the credential it was sent with. A
    // late 401 for credential A therefore cannot end the session once B has been stored.
    if (SessionScopeChanges::credentialChangeInProgress() || SessionScopeChanges::protectedReturnPending()
        || credential.isEmpty() || current != credential || SessionScopeChanges::revision() != revision
        || m_credentialGeneration != generation)
        co_return;

    if (rejected) {
        co_await endSession(credential);
        co_return;
    }
    if (m_sessionEnded)
        co_return;
    // Another request's success does not answer a refusal under confirmation (it may have been
    // sent before the refusal, or served by another service): recorded, it would let the
    // confirmation pass without asking the gateway.
    if (m_rejectionsUnderConfirmation > 0 && !ownCheck)
        co_return;
    if (SessionScopeChanges::steady())
        m_validatedCredential = credential;
}

// Records the end first, then runs the clean-up, then announces it. The order lets calls that
// arrive during the clean-up see an ended session.
QCoro::Task<> KestrovaSessionAuth::endSession(QString credential)
{
    if (m_rejection) {
        // A copy, because the member is reset when the first caller finishes while others may
        // still be waiting on it.
        const SharedResult<> running = *m_rejection;
        co_await running;
        co_return;
    }
    if (m_sessionEnded)
        co_return;

    m_sessionEnded = true;
    m_endedSessionWasPlayer = playerCredential(credential).has_value();
    m_rejectedCredential = credential;
    m_validatedCredential.reset();
    qCWarning(lcStartup).noquote() << "⚠️ [session] the backend rejected the session credential; ending the session";
    SessionScopeChanges::sessionChanged(false);

    SharedResult<> rejection;
    m_rejection = rejection;
    std::exception_ptr failure;
    // Copied so that the callable stays alive for the whole wait, even if setSessionCleanup()
    // replaces it meanwhile.
    if (const SessionCleanup cleanup = m_cleanup) {
        try {
            co_await cleanup();
        } catch (...) {
            failure = std::current_exception();
            qCWarning(lcStartup).noquote() << "⚠️ [session] clean-up after the session end failed:" << describeError(failure);
        }
    }
    Q_EMIT changed();
    // Reached after a failed clean-up too, because the failure is held until the end; otherwise
    // callers waiting on this rejection would not resume.
    rejection.complete();
    m_rejection.reset();
    if (failure)
        std::rethrow_exception(failure);
}

// Does not trust the reported 401 by itself: it starts or joins a validation, and only the answer
// to that request can end the session. A report about a credential that is no longer current is
// dropped.
QCoro::Task<> KestrovaSessionAuth::confirmRejection(QString credential)
{
    const int revision = SessionScopeChanges::revision();
    const quint64 generation = m_credentialGeneration;
    if (m_sessionEnded || SessionScopeChanges::credentialChangeInProgress())
        co_return;
    const std::optional<QString> current = co_await currentToken();
    if (credential.isEmpty() || current != credential || SessionScopeChanges::revision() != revision
        || m_credentialGeneration != generation || SessionScopeChanges::credentialChangeInProgress())
        co_return;
    m_startupValidationRequired = true;
    // Without this, validate() would find the earlier confirmation and return valid without asking
    // the backend.
    m_validatedCredential.reset();
    ++m_rejectionsUnderConfirmation;
    std::exception_ptr failure;
    try {
        co_await validateCachedSession();
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs after a failed validation as well. The lower bound of 0 matters if resetForTesting()
    // cleared the counter during the wait.
    m_rejectionsUnderConfirmation = std::max(0, m_rejectionsUnderConfirmation - 1);
    if (failure)
        std::rethrow_exception(failure);
}

// Answers without a request when no validation is required or this credential is already
// confirmed. Otherwise it waits for the shared validation.
QCoro::Task<bool> KestrovaSessionAuth::allowAuthoritativeWork(QString credential)
{
    if (m_sessionEnded || !SessionScopeChanges::steady())
        co_return false;
    if (!m_startupValidationRequired)
        co_return true;
    if (m_validatedCredential == credential)
        co_return true;
    const CachedSessionValidation validation = co_await validateCachedSession();
    // The validation covers the stored credential, which may differ from the caller's: a valid
    // result for B does not admit work for A.
    if (validation == CachedSessionValidation::valid && m_validatedCredential == credential)
        co_return SessionScopeChanges::steady();
    co_return false;
}

// True only when no stored credential with three parts remains, so a lone node token of another
// shape still requires a login. An unreadable store or an identity change during the wait gives
// false, so neither forces a login.
QCoro::Task<bool> KestrovaSessionAuth::secondarySessionEndedRequiresLogin()
{
    if (m_sessionEnded || !SessionScopeChanges::steady())
        co_return false;
    const int revision = SessionScopeChanges::revision();
    const quint64 generation = m_credentialGeneration;
    std::optional<QString> current;
    try {
        current = co_await currentToken();
    } catch (...) {
        co_return false;
    }
    if (m_sessionEnded || !SessionScopeChanges::steady() || SessionScopeChanges::revision() != revision
        || m_credentialGeneration != generation)
        co_return false;
    co_return !current || current->isEmpty() || !jwt::hasThreeParts(*current);
}

#include "moc_kestrova_session_auth.cpp"
