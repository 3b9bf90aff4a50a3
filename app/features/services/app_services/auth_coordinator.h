#pragma once

#include "backend/api/auth_api.h"
#include "backend/api/students_api.h"
#include "core/app_exception.h"
#include "platform/auth/sign_in_attempt.h"
#include "backend/auth/token_store.h"
#include "backend/session/session_data.h"

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class Preferences;

// The outcome of one centre sign-in.
struct AuthCoordinatorResult
{
    AuthSession session;
    // A node service token was stored (the preference "cloud_connected").
    bool nodeConnected = false;
    // "parent" or "institution".
    QString persona;
};

struct AuthCoordinatorLimits
{
    static constexpr std::chrono::milliseconds kDeviceId{8000};
    static constexpr std::chrono::milliseconds kLogin{55000};
    static constexpr std::chrono::milliseconds kGuardianStudents{12000};
    static constexpr std::chrono::milliseconds kNodeSession{12000};
    static constexpr std::chrono::milliseconds kExchangeRequest{15000};
    static constexpr std::chrono::milliseconds kSaveLoginState{12000};

    std::chrono::milliseconds deviceId = kDeviceId;
    std::chrono::milliseconds login = kLogin;
    std::chrono::milliseconds guardianStudents = kGuardianStudents;
    std::chrono::milliseconds nodeSession = kNodeSession;
    // Connect, send and receive limit of each token exchange request.
    std::chrono::milliseconds exchangeRequest = kExchangeRequest;
    std::chrono::milliseconds saveLoginState = kSaveLoginState;
};

// A step of the centre sign-in ran past its limit; the message is the one the user reads.
class SignInTimeoutException : public TimeoutException
{
public:
    static const QString kLoginTimedOut;
    static const QString kSavingTimedOut;

    explicit SignInTimeoutException(QString message) : TimeoutException(message) { setMessage(std::move(message)); }
};

// Runs one whole centre account sign-in around AuthApi::login: device id, persona, a parent's
// learners, the node service session, the local identity record and the cloud-connection
// preferences. A cheap value: a sign-in may outlive the instance that started it.
class AuthCoordinator
{
public:
    using Limits = AuthCoordinatorLimits;

    static const QString kPersonaParent;
    static const QString kPersonaInstitution;

    // `preferences` (which must outlive the calls) defaults to the app's preferences.
    AuthCoordinator(api::AuthApi authApi, StudentsApi studentsApi, TokenStore tokenStore = TokenStore(),
                    Preferences *preferences = nullptr, Limits limits = {});

    // Everything this sign-in stores is stored only while `attempt` is current (by default a new
    // attempt): a limit that passes abandons it, and a newer sign-in supersedes it.
    QCoro::Task<AuthCoordinatorResult> signInWithZentaro(QString email, QString password,
                                                         std::optional<SignInAttempt> attempt = std::nullopt) const;

    const Limits &limits() const { return m_limits; }

private:
    static QCoro::Task<AuthCoordinatorResult> signIn(AuthCoordinator self, QString email, QString password,
                                                     SignInAttempt attempt);
    static bool isGuardianLikeRole(const QString &role);
    static bool looksLikeJwt(const QString &token);
    // True when a node service token was stored; never fails.
    static QCoro::Task<bool> connectNodeSession(AuthCoordinator self, QString deviceId, QString email, QString token,
                                                SignInAttempt attempt);
    static QCoro::Task<bool> exchangeZentaroTokenForGatewaySession(AuthCoordinator self, QString deviceId, QString email,
                                                                   QString token, SignInAttempt attempt);
    static QCoro::Task<> saveCloudPrefs(AuthCoordinator self, bool connected, QString centreId, QString guardianId,
                                        QString persona, QStringList studentSlugs);

    api::AuthApi m_authApi;
    StudentsApi m_studentsApi;
    TokenStore m_tokenStore;
    Preferences *m_preferences;
    Limits m_limits;
};
