#pragma once

#include "platform/auth/sign_in_attempt.h"
#include "backend/identity/identity_api_client.h"
#include "backend/identity/identity_types.h"

#include <QJsonObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

// The identity service of the cloud API: Firebase session exchange, "/me", usernames, the
// guardian link and the health check. Cheap; made per use.
class IdentityApi
{
public:
    static constexpr std::chrono::milliseconds kHealthLimit{800};

    explicit IdentityApi(std::chrono::milliseconds requestLimit = IdentityApiClient::kRequestLimit,
                         TokenStore tokens = TokenStore());

    // Exchanges a Firebase ID token for the app's JWT and stores it; answers the decoded object.
    // The JWT must be token text (else InvalidSignInAnswerException and nothing is stored). With an
    // attempt, the request ends when it is abandoned and the JWT is stored only while it is current.
    QCoro::Task<QJsonObject> resolveFirebaseSession(QString deviceId, QString displayName, QString idToken,
                                                    std::optional<SignInAttempt> attempt = std::nullopt) const;
    QCoro::Task<MeResponse> me() const;
    QCoro::Task<UsernameCheckResponse> checkUsername(QString name) const;
    QCoro::Task<> setUsername(QString username) const;
    QCoro::Task<> attachGuardianMapping(QString guardianSlug) const;
    // Never fails: true only for a 2xx answer within the limit.
    static QCoro::Task<bool> healthCheck(std::chrono::milliseconds limit = kHealthLimit);

    const IdentityApiClient &client() const { return *m_client; }

private:
    struct Parts
    {
        std::shared_ptr<IdentityApiClient> client;
        IdentityAuthStore authStore;
    };
    static void ensureHostLoaded();
    static QCoro::Task<QJsonObject> resolveFirebaseSessionWith(Parts parts, QString deviceId, QString displayName,
                                                               QString idToken, std::optional<SignInAttempt> attempt);
    static QCoro::Task<MeResponse> meWith(Parts parts);
    static QCoro::Task<UsernameCheckResponse> checkUsernameWith(Parts parts, QString name);
    static QCoro::Task<> setUsernameWith(Parts parts, QString username);
    static QCoro::Task<> attachGuardianMappingWith(Parts parts, QString guardianSlug);

    Parts parts() const { return Parts{m_client, m_authStore}; }

    std::shared_ptr<IdentityApiClient> m_client;
    IdentityAuthStore m_authStore;
};
