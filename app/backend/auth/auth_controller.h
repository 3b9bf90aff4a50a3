#pragma once

#include "backend/auth/jwt_claim_validator.h"
#include "backend/auth/token_storage.h"

#include "platform/http_types.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// Holds the tenant token pair of this run. The latest one made is the process-wide current
// controller, which sign-out reaches.
class AuthController : public QObject
{
    Q_OBJECT

public:
    explicit AuthController(AuthConfig config, std::shared_ptr<TokenStorage> storage, QObject *parent = nullptr);
    ~AuthController() override;

    static AuthController *current();

    // Loads the stored pair unless one is held; an expired stored pair is deleted.
    QCoro::Task<> initFromStorage();
    // Validates the access token first: on failure nothing changes and the error reaches the caller.
    // A valid pair is held for this run; a failure to store it then reaches the caller.
    QCoro::Task<> setTokens(AuthTokens tokens);
    // Ends the session: the pair goes, the session generation moves and a renewal in flight is
    // cancelled. False when the keychain refused to delete the stored pair.
    QCoro::Task<bool> signOut();

    // Moves with every sign-out and every new pair.
    quint64 generation() const { return m_generation; }
    // A renewal that started at `generation` from the refresh token `startedFrom` stores its pair
    // only while both still hold (a sign-out or another pair came meanwhile: false, nothing kept).
    QCoro::Task<bool> storeRenewed(AuthTokens tokens, quint64 generation, QString startedFrom);
    // A renewal request in flight, cancelled by a sign-out; the key ends it.
    int renewalStarted(HttpCancelToken cancel);
    void renewalEnded(int key);
    // A restore that start-up stopped waiting for: its late answer counts for nothing.
    void cancelRestore() { ++m_restoreSerial; }
    // Start-up gave up restoring: no pair, loading finished, listeners told.
    void abandonRestore();

    bool isAuthenticated() const;
    bool isLoading() const { return m_loading; }
    const std::optional<AuthTokens> &tokens() const { return m_tokens; }
    std::shared_ptr<TokenStorage> storage() const { return m_storage; }

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<TokenStorage> m_storage;
    JwtClaimValidator m_validator;
    std::optional<AuthTokens> m_tokens;
    bool m_loading = true;
    quint64 m_generation = 0;
    quint64 m_restoreSerial = 0;
    QHash<int, HttpCancelToken> m_renewals;
    int m_nextRenewal = 0;

    static QPointer<AuthController> s_current;
};
