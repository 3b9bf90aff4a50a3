#include "platform/firebase/firebase_auth.h"

#include "core/app_config.h"
#include "platform/auth/jwt_claims.h"
#include "platform/auth/sign_in_credential.h"
#include "core/clock.h"
#include "core/logging.h"
#include "platform/http_client.h"
#include "core/utils/json_read.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QUrl>

namespace {
bool s_signOutLeavesUser = false;

const QString kPlugin = QStringLiteral("firebase_auth");
const QString kNetworkFailed = QStringLiteral("network-request-failed");
// A token this close to its expiry is refreshed before it is handed out.
constexpr qint64 kRefreshMarginMs = 5 * 60 * 1000;

namespace field {
const QString uid = QStringLiteral("uid");
const QString email = QStringLiteral("email");
const QString displayName = QStringLiteral("displayName");
const QString providerId = QStringLiteral("providerId");
const QString idToken = QStringLiteral("idToken");
const QString refreshToken = QStringLiteral("refreshToken");
const QString expiresAt = QStringLiteral("expiresAtMs");
} // namespace field

struct CodeRule
{
    QLatin1String serverCode;
    QLatin1String code;
};

constexpr CodeRule kCodeRules[] = {
    {QLatin1String("EMAIL_NOT_FOUND"), QLatin1String("user-not-found")},
    {QLatin1String("USER_NOT_FOUND"), QLatin1String("user-not-found")},
    {QLatin1String("INVALID_PASSWORD"), QLatin1String("wrong-password")},
    {QLatin1String("INVALID_LOGIN_CREDENTIALS"), QLatin1String("invalid-credential")},
    {QLatin1String("INVALID_IDP_RESPONSE"), QLatin1String("invalid-credential")},
    {QLatin1String("INVALID_EMAIL"), QLatin1String("invalid-email")},
    {QLatin1String("USER_DISABLED"), QLatin1String("user-disabled")},
    {QLatin1String("TOO_MANY_ATTEMPTS_TRY_LATER"), QLatin1String("too-many-requests")},
    {QLatin1String("EMAIL_EXISTS"), QLatin1String("email-already-in-use")},
    {QLatin1String("TOKEN_EXPIRED"), QLatin1String("user-token-expired")},
    {QLatin1String("INVALID_REFRESH_TOKEN"), QLatin1String("invalid-user-token")},
    {QLatin1String("INVALID_ID_TOKEN"), QLatin1String("invalid-user-token")},
};

// "WEAK_PASSWORD : Password should be at least 6 characters" -> the code and the detail.
std::pair<QString, QString> splitServerMessage(const QString &serverMessage)
{
    const qsizetype colon = serverMessage.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {serverMessage.trimmed(), QString()};
    return {serverMessage.left(colon).trimmed(), serverMessage.mid(colon + 1).trimmed()};
}

QString expectedApiKey()
{
    const QString key = AppConfig::firebaseWebApiKey().trimmed();
    if (key.isEmpty())
        throw FirebaseAuthException(QStringLiteral("invalid-api-key"),
                                    QStringLiteral("This build has no Firebase Web API key."));
    return key;
}

// A token of a Firebase answer; InvalidSignInAnswerException reaches the caller as Firebase's own
// "internal-error".
QString answerToken(const QJsonObject &answer, std::initializer_list<const char *> keys)
{
    try {
        return sign_in_credential::firstOf(answer, keys);
    } catch (const InvalidSignInAnswerException &invalid) {
        throw FirebaseAuthException(QStringLiteral("internal-error"), invalid.message());
    }
}

// The record of a user from a sign-in answer; absent when the answer names no user.
std::optional<QJsonObject> recordFromAnswer(const QJsonObject &answer, const QString &providerId)
{
    const QString uid = json::textOr(answer, {QStringLiteral("localId")});
    const QString idToken = answerToken(answer, {"idToken"});
    const QString refreshToken = answerToken(answer, {"refreshToken"});
    if (uid.isEmpty() || idToken.isEmpty())
        return std::nullopt;
    QJsonObject record;
    record.insert(field::uid, uid);
    record.insert(field::email, json::textOr(answer, {QStringLiteral("email")}));
    record.insert(field::displayName, json::textOr(answer, {QStringLiteral("displayName"), QStringLiteral("fullName")}));
    record.insert(field::providerId, providerId);
    record.insert(field::idToken, idToken);
    record.insert(field::refreshToken, refreshToken);
    const qint64 expiresIn = json::integer(answer, {QStringLiteral("expiresIn")}).value_or(3600);
    record.insert(field::expiresAt, double(Clock::nowMs() + expiresIn * 1000));
    return record;
}

QCoro::Task<> storeRecord(SecureStorage storage, QJsonObject record)
{
    co_await storage.write(FirebaseAuth::kCurrentUserKey,
                           QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
}
} // namespace

const QString FirebaseAuth::kCurrentUserKey = QStringLiteral("firebase_auth_current_user_v1");

FirebaseAuthException::FirebaseAuthException(QString code, QString message)
    : FirebaseException(kPlugin, std::move(code), std::move(message))
{
}

QString FirebaseAuthException::codeForServerMessage(const QString &serverMessage)
{
    const QString serverCode = splitServerMessage(serverMessage).first;
    if (serverCode.isEmpty())
        return QStringLiteral("internal-error");
    for (const CodeRule &rule : kCodeRules) {
        if (serverCode == rule.serverCode)
            return rule.code;
    }
    if (serverCode.startsWith(QLatin1String("WEAK_PASSWORD")))
        return QStringLiteral("weak-password");
    // The platform names the rest after the server's code: OPERATION_NOT_ALLOWED -> operation-not-allowed.
    return serverCode.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
}

std::optional<FirebaseUser> FirebaseUser::fromJson(const QJsonObject &json)
{
    const QString uid = json.value(field::uid).toString();
    if (uid.isEmpty())
        return std::nullopt;
    return FirebaseUser{uid, json.value(field::email).toString(), json.value(field::displayName).toString(), json};
}

FirebaseAuth::FirebaseAuth(SecureStorage secureStorage, std::chrono::milliseconds requestLimit)
    : m_secureStorage(std::move(secureStorage)), m_requestLimit(requestLimit)
{
}

QCoro::Task<std::optional<FirebaseUser>> FirebaseAuth::currentUser() const
{
    const std::optional<QString> stored = co_await m_secureStorage.read(kCurrentUserKey);
    if (!stored)
        co_return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcPlatform).noquote() << "⚠️ [firebase] stored user record could not be decoded";
        co_return std::nullopt;
    }
    co_return FirebaseUser::fromJson(document.object());
}

QCoro::Task<> FirebaseAuth::signOut() const
{
    if (s_signOutLeavesUser)
        co_return;
    co_await m_secureStorage.remove(kCurrentUserKey);
}

QCoro::Task<std::optional<FirebaseUser>> FirebaseAuth::signInWithEmailAndPassword(QString email, QString password,
                                                                                  std::optional<SignInAttempt> attempt) const
{
    return signInWith(setup(), QStringLiteral("signInWithPassword"),
                      QJsonObject{{QStringLiteral("email"), email},
                                  {QStringLiteral("password"), password},
                                  {QStringLiteral("returnSecureToken"), true}},
                      attempt);
}

QCoro::Task<std::optional<FirebaseUser>> FirebaseAuth::createUserWithEmailAndPassword(QString email, QString password,
                                                                                      std::optional<SignInAttempt> attempt) const
{
    return signInWith(setup(), QStringLiteral("signUp"),
                      QJsonObject{{QStringLiteral("email"), email},
                                  {QStringLiteral("password"), password},
                                  {QStringLiteral("returnSecureToken"), true}},
                      attempt);
}

QCoro::Task<std::optional<FirebaseUser>> FirebaseAuth::signInWithCustomToken(QString customToken) const
{
    return signInWith(setup(), QStringLiteral("signInWithCustomToken"),
                      QJsonObject{{QStringLiteral("token"), customToken}, {QStringLiteral("returnSecureToken"), true}},
                      std::nullopt);
}

QCoro::Task<std::optional<FirebaseUser>> FirebaseAuth::signInWithCredential(GoogleAuthCredential credential,
                                                                            std::optional<SignInAttempt> attempt) const
{
    QByteArray postBody = "providerId=google.com";
    if (!credential.idToken.isEmpty())
        postBody += "&id_token=" + QUrl::toPercentEncoding(credential.idToken);
    if (!credential.accessToken.isEmpty())
        postBody += "&access_token=" + QUrl::toPercentEncoding(credential.accessToken);
    return signInWith(setup(), QStringLiteral("signInWithIdp"),
                      QJsonObject{{QStringLiteral("postBody"), QString::fromLatin1(postBody)},
                                  {QStringLiteral("requestUri"), QStringLiteral("http://localhost")},
                                  {QStringLiteral("returnSecureToken"), true},
                                  {QStringLiteral("returnIdpCredential"), true}},
                      attempt);
}

QCoro::Task<FirebaseUser> FirebaseAuth::updateDisplayName(FirebaseUser user, QString displayName) const
{
    return updateProfile(setup(), std::move(user), std::move(displayName));
}

QCoro::Task<QString> FirebaseAuth::getIdToken(FirebaseUser user, bool forceRefresh) const
{
    return idTokenOf(setup(), std::move(user), forceRefresh);
}

QCoro::Task<> FirebaseAuth::sendPasswordResetEmail(QString email) const
{
    co_await callAccounts(setup(), QStringLiteral("sendOobCode"),
                          QJsonObject{{QStringLiteral("requestType"), QStringLiteral("PASSWORD_RESET")},
                                      {QStringLiteral("email"), email}});
}

void FirebaseAuth::setSignOutLeavesUserForTesting(bool leaves)
{
    s_signOutLeavesUser = leaves;
}

QCoro::Task<std::optional<FirebaseUser>> FirebaseAuth::signInWith(Setup setup, QString operation, QJsonObject body,
                                                                  std::optional<SignInAttempt> attempt)
{
    const bool google = operation == QLatin1String("signInWithIdp");
    if (attempt)
        attempt->ensureCurrent();
    const QJsonObject answer = co_await callAccounts(setup, operation, std::move(body),
                                                     attempt ? std::optional<HttpCancelToken>(attempt->cancelToken()) : std::nullopt);
    // Firebase accepts the Google credential but asks for a link when the e-mail already has
    // another sign-in method; that is no sign-in.
    if (google && json::boolean(answer, {QStringLiteral("needConfirmation")}).value_or(false))
        throw FirebaseAuthException(QStringLiteral("account-exists-with-different-credential"),
                                    QStringLiteral("An account already exists with the same email address but a different sign-in method."));
    const bool custom = operation == QLatin1String("signInWithCustomToken");
    QJsonObject named = answer;
    // The custom-token sign-in names its user only inside the ID token.
    if (custom && json::textOr(answer, {QStringLiteral("localId")}).isEmpty()) {
        if (const std::optional<QJsonObject> claims = jwt::decodeClaims(answerToken(answer, {"idToken"})))
            named.insert(QStringLiteral("localId"), json::textOr(*claims, {QStringLiteral("user_id"), QStringLiteral("sub")}));
    }
    const std::optional<QJsonObject> record = recordFromAnswer(
        named, google ? QStringLiteral("google.com") : (custom ? QStringLiteral("custom") : QStringLiteral("password")));
    if (!record) {
        qCWarning(lcPlatform).noquote() << "⚠️ [firebase]" << operation << "answered without a user";
        co_return std::nullopt;
    }
    if (attempt) {
        const SecureStorage storage = setup.storage;
        const QJsonObject stored = *record;
        co_await attempt->store([storage, stored] { return storeRecord(storage, stored); });
    } else {
        co_await storeRecord(setup.storage, *record);
    }
    co_return FirebaseUser::fromJson(*record);
}

QCoro::Task<FirebaseUser> FirebaseAuth::updateProfile(Setup setup, FirebaseUser user, QString displayName)
{
    const QString idToken = co_await idTokenOf(setup, user, false);
    const QJsonObject answer = co_await callAccounts(setup, QStringLiteral("update"),
                                                     QJsonObject{{QStringLiteral("idToken"), idToken},
                                                                 {QStringLiteral("displayName"), displayName},
                                                                 {QStringLiteral("returnSecureToken"), true}});
    QJsonObject record = user.record;
    record.insert(field::uid, user.uid);
    record.insert(field::displayName, json::textOr(answer, {QStringLiteral("displayName")}, displayName));
    // Changing the profile may issue new tokens; keep them together.
    const QString newIdToken = answerToken(answer, {"idToken"});
    if (!newIdToken.isEmpty()) {
        record.insert(field::idToken, newIdToken);
        const QString refreshToken = answerToken(answer, {"refreshToken"});
        if (!refreshToken.isEmpty())
            record.insert(field::refreshToken, refreshToken);
        const qint64 expiresIn = json::integer(answer, {QStringLiteral("expiresIn")}).value_or(3600);
        record.insert(field::expiresAt, double(Clock::nowMs() + expiresIn * 1000));
    } else {
        record.insert(field::idToken, idToken);
    }
    FirebaseUser updated = *FirebaseUser::fromJson(record);
    co_await storeIfCurrent(setup, updated);
    co_return updated;
}

QCoro::Task<QString> FirebaseAuth::idTokenOf(Setup setup, FirebaseUser user, bool forceRefresh)
{
    // The stored record of the same user may hold newer tokens than the copy in hand.
    QJsonObject record = user.record;
    if (const std::optional<FirebaseUser> current = co_await FirebaseAuth(setup.storage, setup.requestLimit).currentUser();
        current && current->uid == user.uid)
        record = current->record;

    const QString idToken = record.value(field::idToken).toString();
    const qint64 expiresAt = qint64(record.value(field::expiresAt).toDouble());
    if (!forceRefresh && !idToken.isEmpty() && Clock::nowMs() < expiresAt - kRefreshMarginMs)
        co_return idToken;

    const QString refreshToken = record.value(field::refreshToken).toString();
    if (refreshToken.isEmpty())
        throw FirebaseAuthException(QStringLiteral("user-token-expired"),
                                    QStringLiteral("The user's credential is no longer valid. The user must sign in again."));
    const QString url = AppConfig::firebaseTokenBase() + QStringLiteral("/v1/token");
    const QJsonObject answer =
        co_await send(setup, url, "application/x-www-form-urlencoded",
                      "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(refreshToken));
    const QString fresh = answerToken(answer, {"id_token", "idToken"});
    if (fresh.isEmpty())
        throw FirebaseAuthException(QStringLiteral("internal-error"), QStringLiteral("The token refresh returned no ID token."));
    const QString freshRefresh = answerToken(answer, {"refresh_token", "refreshToken"});
    record.insert(field::idToken, fresh);
    record.insert(field::refreshToken, freshRefresh.isEmpty() ? refreshToken : freshRefresh);
    const qint64 expiresIn = json::integer(answer, {QStringLiteral("expires_in"), QStringLiteral("expiresIn")}).value_or(3600);
    record.insert(field::expiresAt, double(Clock::nowMs() + expiresIn * 1000));
    co_await storeIfCurrent(setup, *FirebaseUser::fromJson(record));
    co_return fresh;
}

QCoro::Task<> FirebaseAuth::storeIfCurrent(Setup setup, FirebaseUser user)
{
    const std::optional<FirebaseUser> current = co_await FirebaseAuth(setup.storage, setup.requestLimit).currentUser();
    // Another sign-in may have replaced the user meanwhile: never bring the old one back.
    if (current && current->uid == user.uid)
        co_await storeRecord(setup.storage, user.record);
}

QCoro::Task<QJsonObject> FirebaseAuth::callAccounts(Setup setup, QString operation, QJsonObject body,
                                                   std::optional<HttpCancelToken> cancel)
{
    const QString url = AppConfig::firebaseAuthBase() + QStringLiteral("/v1/accounts:") + operation;
    co_return co_await send(setup, url, "application/json", QJsonDocument(body).toJson(QJsonDocument::Compact), cancel);
}

QCoro::Task<QJsonObject> FirebaseAuth::send(Setup setup, QString url, QByteArray contentType, QByteArray body,
                                            std::optional<HttpCancelToken> cancel)
{
    const QString key = expectedApiKey();
    HttpBaseOptions options;
    options.connectTimeout = setup.requestLimit;
    options.sendTimeout = setup.requestLimit;
    options.receiveTimeout = setup.requestLimit;
    options.followRedirects = false;
    options.validateStatus = [](int) { return true; };
    options.responseType = HttpResponseType::json;
    HttpClient client(std::move(options));

    HttpRequestOptions request;
    request.method = "POST";
    request.path = url;
    request.query.insert(QStringLiteral("key"), key);
    request.data = body;
    request.contentType = QString::fromLatin1(contentType);
    request.headers.set(QStringLiteral("Accept"), QStringLiteral("application/json"));
    request.cancelToken = cancel;

    HttpResponse response;
    try {
        response = co_await client.fetch(std::move(request));
    } catch (const HttpException &error) {
        qCWarning(lcPlatform).noquote() << "⚠️ [firebase] request failed:" << error.toString();
        // An abandoned sign-in: its caller has moved on; nothing of it may be stored.
        if (error.kind() == HttpErrorKind::cancel)
            throw SignInSupersededException();
        throw FirebaseAuthException(kNetworkFailed, QStringLiteral("A network error has occurred (no answer from Firebase Authentication)."));
    }

    const QJsonValue decoded = response.json();
    if (response.statusCode >= 200 && response.statusCode < 300) {
        if (!decoded.isObject())
            throw FirebaseAuthException(QStringLiteral("internal-error"),
                                        QStringLiteral("Firebase Authentication answered with an unreadable body."));
        co_return decoded.toObject();
    }
    const QString serverMessage = decoded.toObject().value(QLatin1String("error")).toObject().value(QLatin1String("message")).toString();
    const QString code = FirebaseAuthException::codeForServerMessage(serverMessage);
    qCDebug(lcPlatform).noquote() << "[firebase] refused:" << response.statusCode << loggableServerText(code);
    const auto [serverCode, detail] = splitServerMessage(serverMessage);
    QString message = !detail.isEmpty() ? detail : serverCode;
    if (message.isEmpty())
        message = QStringLiteral("Firebase Authentication refused the request (HTTP %1).").arg(response.statusCode);
    throw FirebaseAuthException(code, message);
}
