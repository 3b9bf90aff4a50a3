/*
 * Keeps the token pair in memory and in step with the storage. Two counters guard against late
 * answers: the generation for renewals, the restore serial for start-up. The coroutines hold the
 * storage themselves and check that the controller still exists before touching members after a
 * wait.
 */
#include "backend/auth/auth_controller.h"

// The QPointer turns null when its controller is destroyed; an earlier controller does not take
// its place.
QPointer<AuthController> AuthController::s_current;

AuthController::AuthController(AuthConfig config, std::shared_ptr<TokenStorage> storage, QObject *parent)
    : QObject(parent), m_storage(storage ? std::move(storage) : std::make_shared<TokenStorage>()), m_validator(std::move(config))
{
    s_current = this;
}

AuthController::~AuthController() = default;

AuthController *AuthController::current()
{
    return s_current.data();
}

bool AuthController::isAuthenticated() const
{
    return m_tokens && !m_tokens->isExpired();
}

QCoro::Task<> AuthController::initFromStorage()
{
    const QPointer<AuthController> self(this);
    const std::shared_ptr<TokenStorage> storage = m_storage;
    const quint64 serial = m_restoreSerial;
    if (!m_tokens) {
        const std::optional<AuthTokens> stored = co_await storage->readTokens();
        // Either the controller is gone or start-up stopped waiting, so neither the pair nor the
        // loading state may be changed.
        if (!self || m_restoreSerial != serial)
            co_return;
        if (stored && stored->isExpired()) {
            m_tokens.reset();
            co_await storage->clear();
            if (!self || m_restoreSerial != serial)
                co_return;
        } else {
            m_tokens = stored;
        }
    }
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<> AuthController::setTokens(AuthTokens tokens)
{
    m_validator.validate(tokens.accessToken);
    const QPointer<AuthController> self(this);
    const std::shared_ptr<TokenStorage> storage = m_storage;
    // Pair and generation change before the first wait, so a renewal that answers during the write
    // already sees them.
    m_tokens = tokens;
    ++m_generation;
    // Kept for later so that listeners are told before the storage error is rethrown.
    std::exception_ptr failure;
    try {
        co_await storage->writeTokens(tokens);
    } catch (...) {
        failure = std::current_exception();
    }
    // This run holds the new pair whatever the storage did.
    if (self)
        Q_EMIT changed();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<bool> AuthController::storeRenewed(AuthTokens tokens, quint64 generation, QString startedFrom)
{
    // A renewal begun at generation 4 is refused once a sign-out has made it 5.
    if (generation != m_generation || (m_tokens && m_tokens->refreshToken != startedFrom))
        co_return false;
    co_await setTokens(std::move(tokens));
    co_return true;
}

int AuthController::renewalStarted(HttpCancelToken cancel)
{
    // Keys start at 1, so 0 never names a renewal.
    const int key = ++m_nextRenewal;
    m_renewals.insert(key, std::move(cancel));
    return key;
}

void AuthController::renewalEnded(int key)
{
    m_renewals.remove(key);
}

QCoro::Task<bool> AuthController::signOut()
{
    const QPointer<AuthController> self(this);
    const std::shared_ptr<TokenStorage> storage = m_storage;
    ++m_generation;
    // The member is emptied first, so a cancellation that leads to renewalEnded cannot alter the
    // hash being walked.
    const QHash<int, HttpCancelToken> renewals = std::exchange(m_renewals, {});
    for (HttpCancelToken cancel : renewals)
        cancel.cancel(QStringLiteral("signed out"));
    m_tokens.reset();
    const bool cleared = co_await storage->clearReporting();
    if (self)
        Q_EMIT changed();
    co_return cleared;
}

void AuthController::abandonRestore()
{
    m_tokens.reset();
    m_loading = false;
    Q_EMIT changed();
}

#include "moc_auth_controller.cpp"
