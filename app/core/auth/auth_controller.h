#pragma once

#include "core/auth/jwt_claim_validator.h"
#include "core/auth/token_storage.h"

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
    QCoro::Task<> signOut();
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

    static QPointer<AuthController> s_current;
};
