#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class Preferences;
class SecureStoreBackend;

// The tenant API's access and refresh tokens.
struct AuthTokens
{
    QString accessToken;
    QString refreshToken;
    QDateTime expiresAt;

    QJsonObject toJson() const;
    bool isExpired() const;
    bool willExpireSoon(std::chrono::seconds margin) const;
};

// The tenant token pair in secure storage, held for the process by HeldSessionTokens. Platform errors of reads and
// clears are logged and never reach the caller; a failed write is logged and reaches it.
class TokenStorage
{
public:
    static const QString kAccessTokenKey;
    static const QString kRefreshTokenKey;
    static const QString kExpiresAtKey;

    explicit TokenStorage(std::shared_ptr<SecureStoreBackend> backend = nullptr, Preferences *preferences = nullptr);

    // Absent while Kid Mode locks the device (storage untouched). A missing key, an unreadable
    // expiry or a blank token deletes the whole pair.
    QCoro::Task<std::optional<AuthTokens>> readTokens() const;
    // Replaces each key in place (the refresh token first, the access token after it); a failure
    // stops there and reaches the caller, leaving a pair that still reads.
    QCoro::Task<> writeTokens(AuthTokens tokens) const;
    QCoro::Task<> clear() const;
    // clear(), answering false when the keychain refused a delete: the pair may still be stored.
    QCoro::Task<bool> clearReporting() const;

private:
    enum class Failure { none, unavailable, refused };
    static Failure classify(const std::exception_ptr &error, QString *detail);
    static void logOrRethrow(const std::exception_ptr &failure, const QString &operation);
    std::shared_ptr<SecureStoreBackend> backend() const;

    std::shared_ptr<SecureStoreBackend> m_backend;
    Preferences *m_preferences = nullptr;
};
