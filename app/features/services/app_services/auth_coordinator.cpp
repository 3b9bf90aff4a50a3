/*
 * Carries a centre sign-in through a fixed sequence of awaited steps, each under a time limit of
 * its own. The device id and the login come first; the role in the login's session then picks the
 * persona, which decides which identity token is cleared and whether learners are fetched. The
 * session token is next stored as the node token or exchanged for one, and the outcome goes into
 * the identity record and the preferences. Device id, login and preference saving end the sign-in
 * when they fail, while learners and the node session are optional. One SignInAttempt runs through
 * the sequence and guards the token writes.
 */
#include "features/services/app_services/auth_coordinator.h"

#include "core/app_config.h"
#include "core/async.h"
#include "backend/auth/device_id_service.h"
#include "platform/auth/sign_in_credential.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "data/database/sign_in_rows.h"
#include "platform/http_client.h"
#include "platform/preferences.h"
#include "core/utils/json_read.h"

#include <QJsonObject>

namespace {

const QString kAuthJsonType = QStringLiteral("application/json");

// Awaits `task` for at most `limit`; past it abandons `attempt` and fails with a
// SignInTimeoutException of `message`.
template<typename T>
QCoro::Task<T> withSignInLimit(QCoro::Task<T> task, std::chrono::milliseconds limit, QString message, SignInAttempt attempt)
{
    try {
        co_return co_await withTimeLimit(std::move(task), limit, message, [attempt] { attempt.abandon(); });
    } catch (const TimeoutException &timeout) {
        // Only the limit armed here is renamed; a time-out from inside the task passes as it is.
        if (timeout.label() != message)
            throw;
    }
    // Reached only when the caught label equals `message`: success has already returned and every
    // other exception has left the function.
    throw SignInTimeoutException(message);
}

// Wraps a plain synchronous call in a task, because withTimeLimit awaits tasks.
QCoro::Task<QString> readDeviceId(Preferences *preferences)
{
    co_return DeviceIdService::getDeviceId(preferences);
}

// Takes the API object by value so that the coroutine frame owns a copy and the request does not
// depend on the caller's object.
QCoro::Task<QList<StudentDto>> guardianStudents(StudentsApi students, QString guardianId)
{
    co_return co_await students.getGuardianStudents(std::move(guardianId));
}

} // namespace

// These texts serve twice: as the label that withSignInLimit compares to recognise its own limit,
// and as the message of the exception it then throws. They must therefore stay distinct from the
// labels of time limits used inside the awaited tasks.
const QString SignInTimeoutException::kLoginTimedOut = QStringLiteral("Credential login timed out.");
const QString SignInTimeoutException::kSavingTimedOut = QStringLiteral("Saving login state timed out.");

const QString AuthCoordinator::kPersonaParent = QStringLiteral("parent");
const QString AuthCoordinator::kPersonaInstitution = QStringLiteral("institution");

AuthCoordinator::AuthCoordinator(api::AuthApi authApi, StudentsApi studentsApi, TokenStore tokenStore,
                                 Preferences *preferences, Limits limits)
    : m_authApi(std::move(authApi)),
      m_studentsApi(std::move(studentsApi)),
      m_tokenStore(std::move(tokenStore)),
      m_preferences(preferences),
      m_limits(limits)
{
}

QCoro::Task<AuthCoordinatorResult> AuthCoordinator::signInWithZentaro(QString email, QString password,
                                                                   std::optional<SignInAttempt> attempt) const
{
    // Not a coroutine itself: `*this` is copied into the parameters of the static signIn before
    // the task is returned, so the running sign-in never reads this instance.
    return signIn(*this, std::move(email), std::move(password), attempt ? *attempt : SignInAttempt::begin());
}

QCoro::Task<AuthCoordinatorResult> AuthCoordinator::signIn(AuthCoordinator self, QString email, QString password,
                                                           SignInAttempt attempt)
{
    // This step uses withTimeLimit directly, so running late surfaces as a plain TimeoutException
    // rather than a SignInTimeoutException, and it abandons the attempt as well.
    const QString deviceId =
        co_await withTimeLimit(readDeviceId(self.m_preferences), self.m_limits.deviceId, QStringLiteral("reading the device id"),
                               [attempt] { attempt.abandon(); });
    const QString deviceName = DeviceIdService::defaultDeviceLabel();

    const AuthSession session = co_await withSignInLimit(self.m_authApi.login(deviceId, deviceName, email, password, attempt),
                                                         self.m_limits.login, SignInTimeoutException::kLoginTimedOut, attempt);

    const bool parent = isGuardianLikeRole(session.role);
    const QString persona = parent ? kPersonaParent : kPersonaInstitution;
    const TokenStore tokens = self.m_tokenStore;
    // Clears the token of the opposite persona, so a parent sign-in removes the institution token
    // and the reverse. The lambda captures copies, which keeps it independent of this frame's
    // locals.
    co_await attempt.store([tokens, parent] {
        return parent ? tokens.clearIdentityInstitutionToken() : tokens.clearIdentityParentToken();
    });

    QString guardianId;
    // A blank guardian id falls back to the user slug: guardianId "  " with userSlug "g-17 " gives
    // "g-17". For an institution the id stays empty, and that empty value is what gets saved
    // later.
    if (parent)
        guardianId = (session.guardianId.trimmed().isEmpty() ? session.userSlug : session.guardianId).trimmed();

    QStringList studentSlugs = session.studentSlugs;
    QList<QJsonObject> linkedStudents = session.linkedStudents;

    // Learners are requested only with a session token that is not JWT-shaped. No abandon callback
    // is passed to the limit, so running out of time here costs the learners and not the attempt.
    if (parent && !guardianId.isEmpty() && !session.token.trimmed().isEmpty() && !looksLikeJwt(session.token)) {
        try {
            const QList<StudentDto> learners =
                co_await withTimeLimit(guardianStudents(self.m_studentsApi, guardianId), self.m_limits.guardianStudents,
                                       QStringLiteral("guardian learners"));
            if (linkedStudents.isEmpty()) {
                for (const StudentDto &learner : learners)
                    linkedStudents.append(learner.toJson());
            }
            // Filled independently of linkedStudents, so a list that came with the login is kept
            // as it is. Slugs are trimmed, and blanks and repeats dropped: " ana", "ana" and ""
            // yield just "ana".
            if (studentSlugs.isEmpty()) {
                for (const StudentDto &learner : learners) {
                    const QString slug = learner.slug.trimmed();
                    if (!slug.isEmpty() && !studentSlugs.contains(slug))
                        studentSlugs.append(slug);
                }
            }
        } catch (...) {
            // The learners are a convenience for the first screen; the sign-in stands without them.
            qCDebug(lcStartup).noquote() << "[auth] guardian learners not loaded:" << describeError(std::current_exception());
        }
        // The catch above swallows every exception, so whether the attempt is still current has to
        // be checked again before going on.
        attempt.ensureCurrent();
    }

    AuthSession finalSession = session;
    finalSession.guardianId = guardianId;
    finalSession.studentSlugs = studentSlugs;
    finalSession.linkedStudents = linkedStudents;

    bool connected = false;
    // Its own limit: when it passes the sign-in goes on unconnected, and a late token is not stored.
    const SignInAttempt nodeStage = attempt.stage();
    try {
        connected = co_await withTimeLimit(connectNodeSession(self, deviceId, email, session.token, nodeStage),
                                           self.m_limits.nodeSession, QStringLiteral("node session"),
                                           [nodeStage] { nodeStage.abandon(); });
    } catch (...) {
        // Any failure, including the time limit, only means unconnected; the check that follows
        // concerns the whole attempt, not this stage.
        connected = false;
    }
    attempt.ensureCurrent();

    const QString centreId = session.centreId.trimmed();
    IdentityAuthState identity;
    identity.persona = persona;
    identity.userId = session.userSlug;
    identity.franchiseSlug = centreId;
    identity.guardianSlug = guardianId;
    identity.studentSlugs = studentSlugs;
    identity.cloudConnected = connected;
    // Logs and swallows its own failures; the sign-in does not wait for it.
    ErrorZone::launch(SignInRows::saveIdentityAuthState(identity));

    // Unlike the node session, a failure here propagates and no result is returned.
    co_await withSignInLimit(saveCloudPrefs(self, connected, centreId, guardianId, persona, studentSlugs),
                             self.m_limits.saveLoginState, SignInTimeoutException::kSavingTimedOut, attempt);
    attempt.ensureCurrent();

    co_return AuthCoordinatorResult{finalSession, connected, persona};
}

// Matches by substring, ignoring case: "Legal Guardian" and "parent_admin" both count, while an
// empty role falls to the institution persona.
bool AuthCoordinator::isGuardianLikeRole(const QString &role)
{
    const QString lower = role.trimmed().toLower();
    return lower.contains(QLatin1String("guardian")) || lower.contains(QLatin1String("parent"));
}

// Tests the shape only, without decoding or verifying: "a.b.c" passes, while "a.b" and "a..c" do
// not.
bool AuthCoordinator::looksLikeJwt(const QString &token)
{
    const QStringList parts = token.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 3)
        return false;
    for (const QString &part : parts) {
        if (part.trimmed().isEmpty())
            return false;
    }
    return true;
}

// A JWT-shaped session token is stored directly as the node token; anything else goes through the
// exchange request.
QCoro::Task<bool> AuthCoordinator::connectNodeSession(AuthCoordinator self, QString deviceId, QString email, QString token,
                                                      SignInAttempt attempt)
{
    const QString trimmed = token.trimmed();
    if (looksLikeJwt(trimmed)) {
        const TokenStore tokens = self.m_tokenStore;
        co_await attempt.store([tokens, trimmed] { return tokens.saveNodeToken(trimmed); });
        co_return true;
    }
    co_return co_await exchangeZentaroTokenForGatewaySession(self, std::move(deviceId), std::move(email), trimmed, attempt);
}

QCoro::Task<bool> AuthCoordinator::exchangeZentaroTokenForGatewaySession(AuthCoordinator self, QString deviceId,
                                                                         QString email, QString token, SignInAttempt attempt)
{
    try {
        HttpBaseOptions base;
        base.baseUrl = AppConfig::cloudApiOrigin();
        // With the default limits the node stage ends after 12000 ms, before any of these 15000 ms
        // limits is reached.
        base.connectTimeout = self.m_limits.exchangeRequest;
        base.sendTimeout = self.m_limits.exchangeRequest;
        base.receiveTimeout = self.m_limits.exchangeRequest;
        base.headers = HttpHeaders{{QStringLiteral("Accept"), kAuthJsonType}, {QStringLiteral("Content-Type"), kAuthJsonType}};
        // The body carries a credential: it is never re-posted to a redirect target.
        base.followRedirects = false;
        HttpClient client(std::move(base));

        QJsonObject body{{QStringLiteral("sanctumToken"), token.trimmed()}, {QStringLiteral("email"), email.trimmed()}};
        const QString device = deviceId.trimmed();
        // One id is sent under four key spellings; when it is blank, all four are left out.
        if (!device.isEmpty()) {
            for (const char *key : {"deviceId", "device_id", "deviceUuid", "device_uuid"})
                body.insert(QLatin1String(key), device);
        }
        HttpRequestOptions request;
        // Links the request to the stage's cancel token, so it can be cancelled along with the
        // stage.
        request.cancelToken = attempt.cancelToken();
        const HttpResponse response =
            co_await client.post(QStringLiteral("/v1/auth/exchange-zentaro-token"), QVariant::fromValue(body), request);
        const QJsonValue answer = response.json();
        // An answer that is not a JSON object becomes an empty one, which ends in the same false
        // result as an answer without a token.
        const QJsonObject object = answer.isObject() ? answer.toObject() : QJsonObject();
        const QString exchanged = sign_in_credential::firstOf(object, {"kestrovaJwt", "token"});
        if (exchanged.isEmpty())
            co_return false;
        const TokenStore tokens = self.m_tokenStore;
        co_await attempt.store([tokens, exchanged] { return tokens.saveNodeToken(exchanged); });
        co_return true;
    } catch (...) {
        qCDebug(lcStartup).noquote() << "[auth] token exchange failed:" << describeError(std::current_exception());
        co_return false;
    }
}

// Writes every value even when unconnected or empty, so nothing from an earlier account remains
// under these keys: an institution sign-in overwrites a former parent's guardian slug with an
// empty string. A null preferences pointer selects the shared instance.
QCoro::Task<> AuthCoordinator::saveCloudPrefs(AuthCoordinator self, bool connected, QString centreId, QString guardianId,
                                              QString persona, QStringList studentSlugs)
{
    Preferences &prefs = self.m_preferences ? *self.m_preferences : Preferences::instance();
    prefs.setBool(QStringLiteral("cloud_connected"), connected);
    prefs.setString(QStringLiteral("cloud_persona"), persona);
    prefs.setString(QStringLiteral("cloud_franchise_slug"), centreId);
    prefs.setString(QStringLiteral("cloud_guardian_slug"), guardianId);
    prefs.setStringList(QStringLiteral("cloud_student_slugs"), studentSlugs);
    prefs.remove(QStringLiteral("cloud_status_message"));
    // Nothing is awaited here, so this statement is what makes the function a coroutine.
    co_return;
}
