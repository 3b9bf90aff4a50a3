#pragma once

#include "core/app_exception.h"

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class Preferences;
class SecureStoreBackend;

// A token could not be written to the system keyring; the value stored before is still there.
class TokenSaveException : public AppException
{
public:
    static const QString kMessage;
    TokenSaveException() : AppException(kMessage) {}
    QString toString() const override { return QStringLiteral("TokenSaveException: ") + message(); }
};

// The one front over secure storage for every bearer token the app holds except the tenant
// sign-in pair. It keeps no state of its own: any number of instances see the same tokens, held
// in memory for the process by HeldSessionTokens, through which every read and write goes.
// Besides storing it guards the re-authentication barrier after a sign-out, the Kid Mode child
// lock on reads, and the session revision whenever a write changes the identity the tokens name.
// A platform error of the secure storage is logged; a read then gives absent and a delete leaves
// the entry as it was, while a failed write reaches the caller as TokenSaveException: a sign-in
// must not report success without its token. Writes replace the value in place, so the value
// stored before survives a failed write. Instances are cheap values: calls may outlive them.
class TokenStore
{
public:
    static const QString kMainTokenKey;
    static const QString kNodeTokenKey;
    static const QString kZentaroTokenKey;
    static const QString kIdentityParentTokenKey;
    static const QString kIdentityTokenKey;
    static const QString kIdentityInstitutionTokenKey;
    static const QString kNodeTokenExpiryKey;
    static const QString kReauthenticationRequiredKey;
    static const QString kSkipAutoRestoreOnceKey;

    // `preferences` (tests) must outlive the calls; by default the app's preferences. A null
    // backend means the platform keychain in force at each call.
    explicit TokenStore(Preferences *preferences = nullptr, std::shared_ptr<SecureStoreBackend> backend = nullptr);

    QCoro::Task<std::optional<QString>> readToken() const;
    QCoro::Task<> saveToken(QString token) const;
    QCoro::Task<> clearToken() const;

    QCoro::Task<std::optional<QString>> readNodeToken() const;
    QCoro::Task<> saveNodeToken(QString token) const;
    QCoro::Task<> clearNodeToken() const;

    QCoro::Task<std::optional<QString>> readZentaroToken() const;
    QCoro::Task<std::optional<QString>> readZentaroTokenPreferred() const;
    QCoro::Task<> saveZentaroToken(QString token) const;
    QCoro::Task<> clearZentaroToken() const;

    QCoro::Task<std::optional<QString>> readIdentityParentToken() const;
    QCoro::Task<> saveIdentityParentToken(QString token) const;
    QCoro::Task<> clearIdentityParentToken() const;

    QCoro::Task<std::optional<QString>> readIdentityInstitutionToken() const;
    QCoro::Task<> clearIdentityInstitutionToken() const;

    // One token of the Firebase session exchange as main, node and parent identity token at once.
    QCoro::Task<> saveFirebaseSession(QString token) const;
    // Deletes every token as one signing-out credential change.
    QCoro::Task<> clearAllAuthTokens(bool clearIdentityTokens = true) const;
    // The token for node service calls: the main token when it is JWT-shaped, else the node
    // token; absent while the session is changing. Never writes.
    QCoro::Task<std::optional<QString>> ensureNodeTokenFromMainToken() const;

    // The same front: the session's tokens are held once for the whole process
    // (HeldSessionTokens), so a run of calls (an outbox drain) asks the platform once anyway.
    TokenStore withRememberedReads() const;

    // Tests: forget which keychain errors were already logged.
    static void resetForTesting();

private:
    using WriteStep = std::function<QCoro::Task<>(TokenStore)>;
    // New values of "main_api_token" / "node_api_token"; absent for a deletion.
    using TokenChanges = QHash<QString, std::optional<QString>>;

    Preferences &preferences() const;
    std::shared_ptr<SecureStoreBackend> backend() const;
    bool barrierRaised() const;
    bool childLocked() const;

    QCoro::Task<std::optional<QString>> readSecureValue(QString key, QString label) const;
    QCoro::Task<> writeSecureValue(QString key, QString value, QString label) const;
    // False when the platform refused.
    QCoro::Task<bool> deleteSecureValue(QString key, QString label) const;
    static void logSecureStorageError(const QString &operation, const QString &error);

    // Reads under the barrier and child-lock rules.
    static QCoro::Task<std::optional<QString>> readGuarded(TokenStore self, QString key, QString label);
    static QCoro::Task<std::optional<QString>> readUnlessLocked(TokenStore self, QString key, QString label);

    static QCoro::Task<> changeRewardScope(TokenStore self, TokenChanges changes, WriteStep write);
    static QCoro::Task<> persistMainToken(TokenStore self, QString token);
    static QCoro::Task<> persistNodeToken(TokenStore self, QString token);
    void clearReauthenticationBarrier() const;
    static bool looksLikeJwt(const std::optional<QString> &value);

    static QCoro::Task<std::optional<QString>> readZentaroTokenOf(TokenStore self);
    static QCoro::Task<std::optional<QString>> readIdentityInstitutionTokenOf(TokenStore self);
    static QCoro::Task<> writeOf(TokenStore self, QString key, QString value, QString label);
    static QCoro::Task<> deleteOf(TokenStore self, QString key, QString label);
    static QCoro::Task<> clearNodeTokenPair(TokenStore self);
    static QCoro::Task<> clearIdentityInstitutionPair(TokenStore self);
    static QCoro::Task<> saveFirebaseSessionOf(TokenStore self, QString token);
    static QCoro::Task<> clearAllAuthTokensOf(TokenStore self, bool clearIdentityTokens);
    static QCoro::Task<std::optional<QString>> ensureNodeTokenOf(TokenStore self);

    Preferences *m_preferences;
    std::shared_ptr<SecureStoreBackend> m_backend;
};
