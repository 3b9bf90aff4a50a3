#pragma once

#include "platform/auth/sign_in_attempt.h"
#include "backend/auth/token_store.h"
#include "backend/session/session_data.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class ApiClient;
class HttpException;

namespace api {

// Centre account sign-in with e-mail and password against the cloud and tenant sign-in endpoints.
// A cheap value: a call may outlive the instance that started it.
class AuthApi
{
public:
    static constexpr std::chrono::milliseconds kRequestTimeout{15000};

    AuthApi(std::shared_ptr<ApiClient> client, TokenStore tokenStore = TokenStore(),
            std::chrono::milliseconds requestTimeout = kRequestTimeout);

    // Tries the sign-in endpoints in order and stores the token of the first good answer. Fails
    // with the HTTP client's request error (a credential refusal wins over later failures), or
    // with TokenSaveException when the keyring refused the token. The token is stored only while
    // `attempt` is current (by default a new attempt, superseding every earlier sign-in), and its
    // requests end when the attempt is abandoned.
    QCoro::Task<AuthSession> login(QString deviceId, QString deviceName, QString email, QString password,
                                   std::optional<SignInAttempt> attempt = std::nullopt) const;

    std::chrono::milliseconds requestTimeout() const { return m_requestTimeout; }

private:
    static QCoro::Task<AuthSession> loginWith(AuthApi self, QString deviceId, QString deviceName, QString email,
                                              QString password, SignInAttempt attempt);
    static QCoro::Task<> persistSessionToken(AuthApi self, QString token);
    static QString serverMessage(const HttpException &error);

    std::shared_ptr<ApiClient> m_client;
    TokenStore m_tokenStore;
    std::chrono::milliseconds m_requestTimeout;
};

} // namespace api
