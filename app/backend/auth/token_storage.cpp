/*
 * Loads, saves and deletes the tenant token pair and its expiry as three keychain entries, reached
 * through HeldSessionTokens so that repeated reads can be answered from memory. Reads and writes
 * first consult the sign-out flag in preferences, and while it is set nothing is restored or
 * saved. Keychain errors are sorted by classify into unavailable, refused or not a platform error,
 * and that kind decides whether a read gives up quietly, clears the entries or rethrows. An
 * incomplete or unreadable set is cleared and reported as no tokens.
 */
#include "backend/auth/token_storage.h"

#include "backend/auth/held_session_tokens.h"
#include "core/app_config.h"
#include "backend/auth/token_store.h"
#include "core/clock.h"
#include "core/logging.h"
#include "backend/session/shared_phone_vault.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"


// HeldSessionTokens prefetches these same keys at start-up. Changing a text leaves entries saved
// under the old one unread.
const QString TokenStorage::kAccessTokenKey = QStringLiteral("jwt_access_token");
const QString TokenStorage::kRefreshTokenKey = QStringLiteral("jwt_refresh_token");
const QString TokenStorage::kExpiresAtKey = QStringLiteral("jwt_access_expires_at");

QJsonObject AuthTokens::toJson() const
{
    return QJsonObject{{QStringLiteral("accessToken"), accessToken},
                       {QStringLiteral("refreshToken"), refreshToken},
                       {QStringLiteral("expiresAt"), expiresAt.toUTC().toString(Qt::ISODateWithMs)}};
}

bool AuthTokens::isExpired() const
{
    return Clock::nowUtc() > expiresAt;
}

// With a margin of 90 seconds and an expiry at 12:00:00, this turns true just after 11:58:30. An
// already expired token also counts.
bool AuthTokens::willExpireSoon(std::chrono::seconds margin) const
{
    return Clock::nowUtc() > expiresAt.addSecs(-margin.count());
}

TokenStorage::TokenStorage(std::shared_ptr<SecureStoreBackend> backend, Preferences *preferences)
    : m_backend(std::move(backend)), m_preferences(preferences)
{
}

// The default is looked up on each call rather than kept, so an instance built without a backend
// follows whichever default is in force.
std::shared_ptr<SecureStoreBackend> TokenStorage::backend() const
{
    return m_backend ? m_backend : SecureStorage::defaultBackend();
}

// The platform layer names the keychain's error in its message; "no backend" means the storage
// does not exist here at all, anything else is a refusal.
// A platform failure of a write or a clear is logged; anything else reaches the caller.
void TokenStorage::logOrRethrow(const std::exception_ptr &failure, const QString &operation)
{
    QString detail;
    const Failure kind = classify(failure, &detail);
    if (kind == Failure::none)
        std::rethrow_exception(failure);
    qCWarning(lcStartup).noquote() << QStringLiteral("Secure storage %1 %2:")
                                          .arg(operation, kind == Failure::unavailable ? QStringLiteral("unavailable")
                                                                                       : QStringLiteral("failed"))
                                   << detail;
}

// Rethrows the stored exception to recover its type. The detail is filled in only for a
// SecureStorageException; for none it stays untouched and the caller still has to deal with the
// error.
TokenStorage::Failure TokenStorage::classify(const std::exception_ptr &error, QString *detail)
{
    try {
        std::rethrow_exception(error);
    } catch (const SecureStorageException &e) {
        if (e.unavailable()) {
            *detail = e.toString();
            return Failure::unavailable;
        }
        *detail = e.code().isEmpty() ? QStringLiteral("unknown") : e.code();
        return Failure::refused;
    } catch (...) {
        return Failure::none;
    }
}

QCoro::Task<std::optional<AuthTokens>> TokenStorage::readTokens() const
{
    // The coroutine works on a copy in its own frame, so it can resume after the object it was
    // called on is gone. The preferences are held by plain pointer and must outlive the read.
    const TokenStorage self = *this;
    Preferences &preferences = self.m_preferences ? *self.m_preferences : Preferences::instance();
    if (SharedPhoneVault(&preferences, SecureStorage(self.m_backend)).locked())
        co_return std::nullopt;

    // Signed out: nothing is restored until the next sign-in lifts the barrier.
    if (preferences.getBool(TokenStore::kReauthenticationRequiredKey).value_or(false))
        co_return std::nullopt;

    const std::shared_ptr<SecureStoreBackend> store = self.backend();
    const QString service = AppConfig::secureStorageService();
    // C++ forbids co_await inside a catch handler, and the refused case has to await clear(), so
    // the exception is carried out of the handler first.
    std::exception_ptr failure;
    std::optional<QString> access, refresh, expiry;
    try {
        // One trip to the keychain for the three.
        const std::vector<std::optional<QString>> values =
            co_await HeldSessionTokens::read(store, service, {kAccessTokenKey, kRefreshTokenKey, kExpiresAtKey});
        // The values come back in the order the keys were passed, so these indexes must follow any
        // change to that list.
        access = values.at(0);
        refresh = values.at(1);
        expiry = values.at(2);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        QString detail;
        switch (classify(failure, &detail)) {
        // Absent storage is no evidence against the saved entries, so nothing is deleted, unlike
        // after a refusal.
        case Failure::unavailable:
            qCWarning(lcStartup).noquote() << "Secure storage read unavailable:" << detail;
            co_return std::nullopt;
        case Failure::refused:
            qCWarning(lcStartup).noquote() << "Secure storage read failed:" << detail;
            co_await self.clear();
            co_return std::nullopt;
        case Failure::none:
            std::rethrow_exception(failure);
        }
    }

    // No entry at all leaves nothing to clear: skipping the three deletes saves as many keychain
    // round trips on every start without a saved sign-in.
    if (!access && !refresh && !expiry)
        co_return std::nullopt;
    // A partial set, such as an access token without its expiry, cannot be used as a pair, so what
    // remains is removed.
    if (!access || !refresh || !expiry) {
        co_await self.clear();
        co_return std::nullopt;
    }
    // The form with milliseconds is what writeTokens saves; the plain ISO form is tried as a
    // fallback.
    QDateTime expiresAt = QDateTime::fromString(*expiry, Qt::ISODateWithMs);
    if (!expiresAt.isValid())
        expiresAt = QDateTime::fromString(*expiry, Qt::ISODate);
    // Trimming serves only this blank check; the tokens are returned exactly as stored.
    if (access->trimmed().isEmpty() || refresh->trimmed().isEmpty() || !expiresAt.isValid()) {
        co_await self.clear();
        co_return std::nullopt;
    }
    // An expired pair is returned too, since its refresh token may still renew it; callers check
    // isExpired or willExpireSoon themselves.
    co_return AuthTokens{*access, *refresh, expiresAt};
}

QCoro::Task<> TokenStorage::writeTokens(AuthTokens tokens) const
{
    const Preferences &preferences = m_preferences ? *m_preferences : Preferences::instance();
    // Keeps a renewal that finishes after a sign-out from saving its pair again. The caller sees a
    // normal return, not an error.
    if (preferences.getBool(TokenStore::kReauthenticationRequiredKey).value_or(false)) {
        qCInfo(lcStartup).noquote() << "Secure storage write skipped: signed out";
        co_return;
    }
    const std::shared_ptr<SecureStoreBackend> store = backend();
    const QString service = AppConfig::secureStorageService();
    // Each key is replaced in place, never deleted first. The refresh token goes first: it is
    // what keeps the session renewable once the service has rotated it. The access token
    // follows, so a failed write leaves a usable pair whatever point it stops at.
    const std::pair<QString, QString> entries[] = {
        {kRefreshTokenKey, tokens.refreshToken},
        {kAccessTokenKey, tokens.accessToken},
        {kExpiresAtKey, tokens.expiresAt.toUTC().toString(Qt::ISODateWithMs)},
    };
    std::exception_ptr failure;
    try {
        // The writes run one after another and the first failure ends the loop: if the second
        // fails, the new refresh token sits beside the old access token and old expiry.
        for (const auto &[key, value] : entries)
            co_await HeldSessionTokens::write(store, service, key, value);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    QString detail;
    const Failure kind = classify(failure, &detail);
    if (kind != Failure::none)
        qCWarning(lcStartup).noquote() << QStringLiteral("Secure storage write %1:")
                                              .arg(kind == Failure::unavailable ? QStringLiteral("unavailable")
                                                                                : QStringLiteral("failed"))
                                       << detail;
    // Unlike a failed clear, a failed write always reaches the caller, who must know that the new
    // pair was not fully stored.
    std::rethrow_exception(failure);
}

// Drops the result, so a platform failure shows up only in the log; other exceptions still
// propagate.
QCoro::Task<> TokenStorage::clear() const
{
    co_await clearReporting();
}

QCoro::Task<bool> TokenStorage::clearReporting() const
{
    const std::shared_ptr<SecureStoreBackend> store = backend();
    const QString service = AppConfig::secureStorageService();
    std::exception_ptr failure;
    try {
        for (const QString &key : {kAccessTokenKey, kRefreshTokenKey, kExpiresAtKey})
            co_await HeldSessionTokens::remove(store, service, key);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return true;
    logOrRethrow(failure, QStringLiteral("clear"));
    QString detail;
    // Unavailable storage counts as cleared and gives true; only a refusal gives false. Failures
    // of kind none were already rethrown by logOrRethrow above.
    co_return classify(failure, &detail) != Failure::refused;
}
