/*
 * Signs a user in with e-mail and password by walking a short list of addresses until one gives a
 * usable token. login fixes the attempt and hands over to the static coroutine loginWith, which
 * posts the same body to each address, reads the answer and lets the attempt store the token
 * through persistSessionToken. Failures are logged with the text found by serverMessage, and
 * movesOn decides whether the walk continues. The attempt is checked before each address, so a
 * superseded sign-in stops there.
 */
#include "backend/api/auth_api.h"

#include "backend/api/api_client.h"
#include "backend/api/auth_answer.h"
#include "platform/auth/sign_in_credential.h"
#include "core/app_config.h"
#include "core/logging.h"
#include "core/utils/json_read.h"

#include <QStringList>

#include <exception>
#include <optional>

namespace api {

namespace {

const QString kPathLogin = QStringLiteral("/auth/login");

// Statuses after which the next address is worth trying.
bool movesOn(std::optional<int> status)
{
    // No status means that no response came with the error, as for a connection failure or an
    // answer without a usable token, so another address may still work.
    if (!status)
        return true;
    // A 401 or 404 moves on, and so does a 503 through the >= 500 test. A 409 is in neither group
    // and ends the walk with that error.
    static const QList<int> s_statuses{301, 302, 307, 308, 400, 401, 403, 404, 405, 408, 422, 429};
    return *status >= 500 || s_statuses.contains(*status);
}

// Tells the header.payload.signature shape of a JWT from other tokens by its dots alone; nothing
// is decoded. Empty parts count, so "a..c" has three parts as well.
bool hasThreeParts(const QString &token)
{
    return token.split(QLatin1Char('.')).size() == 3;
}

QString trimmedServerText(const QJsonValue &value)
{
    return textOf(value).trimmed();
}

} // namespace

AuthApi::AuthApi(std::shared_ptr<ApiClient> client, TokenStore tokenStore, std::chrono::milliseconds requestTimeout)
    : m_client(std::move(client)), m_tokenStore(std::move(tokenStore)), m_requestTimeout(requestTimeout)
{
}

QCoro::Task<AuthSession> AuthApi::login(QString deviceId, QString deviceName, QString email, QString password,
                                        std::optional<SignInAttempt> attempt) const
{
    // The static coroutine gets a copy of this object instead of a this pointer, so its frame owns
    // all it uses after a suspension.
    return loginWith(*this, std::move(deviceId), std::move(deviceName), std::move(email), std::move(password),
                     attempt ? *attempt : SignInAttempt::begin());
}

QCoro::Task<AuthSession> AuthApi::loginWith(AuthApi self, QString deviceId, QString deviceName, QString email,
                                            QString password, SignInAttempt attempt)
{
    // Only the e-mail is trimmed. The password goes out as typed, because spaces can be part of
    // it.
    const QString trimmedEmail = email.trimmed();
    QJsonObject body{{QStringLiteral("email"), trimmedEmail},
                     {QStringLiteral("password"), password},
                     {QStringLiteral("device_name"), deviceName},
                     {QStringLiteral("deviceName"), deviceName}};
    const QString device = deviceId.trimmed();
    // A blank device id adds no keys at all, rather than four empty ones.
    if (!device.isEmpty()) {
        for (const char *key : {"deviceId", "device_id", "deviceUuid", "device_uuid"})
            body.insert(QLatin1String(key), device);
    }

    const QString cloud = AppConfig::cloudApiOrigin();
    const QStringList endpoints{cloud + QStringLiteral("/v1/auth/login"), AppConfig::tenantApiBase() + kPathLogin,
                                cloud + kPathLogin};

    HttpRequestOptions options;
    options.extra.insert(QStringLiteral("skipAuth"), true);
    options.connectTimeout = self.m_requestTimeout;
    options.sendTimeout = self.m_requestTimeout;
    options.receiveTimeout = self.m_requestTimeout;
    // A redirect reaches the walk as a status: the credentials are never posted to its target.
    options.followRedirects = false;
    options.cancelToken = attempt.cancelToken();

    // The tenant base can be the same as the cloud origin. The second and third addresses are then
    // equal, and this list keeps the credentials from being posted there twice.
    QStringList tried;
    std::exception_ptr lastError;
    // Kept apart from lastError so that a later failure does not hide a refusal: with 401 from the
    // first address and 404 from the other two, the caller gets the 401.
    std::exception_ptr lastRefusal;
    for (const QString &address : endpoints) {
        if (tried.contains(address))
            continue;
        tried.append(address);
        // Abandoned or replaced by a newer sign-in: no further address is asked.
        attempt.ensureCurrent();
        try {
            const HttpResponse response = co_await self.m_client->postJson(address, body, options);
            const QJsonValue decoded = response.json();
            // An answer that is no JSON object is read as an empty one, so it ends as an invalid
            // answer below and not as a parse error here.
            const QJsonObject answer = decoded.isObject() ? decoded.toObject() : QJsonObject();
            HttpRequestOptions failed = options;
            failed.method = "POST";
            failed.path = address;
            AuthSession session;
            try {
                session = readAuthAnswer(answer, trimmedEmail);
            } catch (const InvalidSignInAnswerException &invalid) {
                // Rethrown as an HttpException so that the outer catch takes it. It has no
                // response, hence no status, and the walk goes on to the next address even though
                // this one answered with success.
                throw HttpException(HttpErrorKind::unknown, failed, std::nullopt,
                                    QStringLiteral("Invalid auth response: ") + invalid.message(), std::current_exception());
            }
            // A blank token is no credential: storing it would report a failed sign-in as success.
            if (session.token.isEmpty())
                throw HttpException(HttpErrorKind::unknown, failed, std::nullopt,
                                    QStringLiteral("Invalid auth response: missing kestrovaJwt"));
            const QString token = session.token;
            // The lambda holds its own copies of self and token, and the attempt decides whether
            // it runs. An exception other than HttpException, such as a failed token save, is not
            // caught below and ends the walk at once.
            co_await attempt.store([self, token] { return persistSessionToken(self, token); });
            co_return session;
        } catch (const HttpException &error) {
            std::optional<int> status;
            if (error.response())
                status = error.response()->statusCode;
            lastError = std::current_exception();
            // Of several refusals the last one is kept.
            if (status == 401 || status == 403)
                lastRefusal = lastError;
            const QString message = error.errorMessage().isEmpty() ? error.message() : error.errorMessage();
            qCWarning(lcStartup).noquote() << QStringLiteral("Login failed: %1 status=%2 message=%3 error=%4")
                                                  .arg(detail::loggablePath(address),
                                                       status ? QString::number(*status) : QStringLiteral("none"),
                                                       loggableServerText(serverMessage(error)), loggableServerText(message));
            if (!movesOn(status))
                throw;
        }
    }
    // Reached once every address was tried without success. A refusal says more about the
    // credentials than a later timeout or 404, so it goes first.
    if (lastRefusal)
        std::rethrow_exception(lastRefusal);
    if (lastError)
        std::rethrow_exception(lastError);
    HttpRequestOptions none = options;
    none.method = "POST";
    none.path = kPathLogin;
    throw HttpException(HttpErrorKind::unknown, none, std::nullopt, QStringLiteral("No auth endpoint available."));
}

// Files the token by its shape. A three-part token is saved as main and as node token and the
// Zentaro token is cleared, so that none from an earlier session stays beside it. Any other token
// goes through the client's setToken.
QCoro::Task<> AuthApi::persistSessionToken(AuthApi self, QString token)
{
    const QString trimmed = token.trimmed();
    if (hasThreeParts(trimmed)) {
        co_await self.m_tokenStore.saveToken(trimmed);
        co_await self.m_tokenStore.saveNodeToken(trimmed);
        co_await self.m_tokenStore.clearZentaroToken();
    } else {
        co_await self.m_client->setToken(trimmed);
    }
}

// Finds the most telling text for the log: the first non-blank field of a JSON object body, then
// the description of the cause, then the exception's own message. A body of {"message": " ",
// "error": "Locked"} gives "Locked".
QString AuthApi::serverMessage(const HttpException &error)
{
    if (error.response()) {
        const QJsonValue body = error.response()->json();
        if (body.isObject()) {
            const QJsonObject object = body.toObject();
            for (const char *key : {"message", "error", "detail", "reason"}) {
                const QString message = trimmedServerText(object.value(QLatin1String(key)));
                if (!message.isEmpty())
                    return message;
            }
        }
    }
    if (error.cause()) {
        const QString inner = describeError(error.cause()).trimmed();
        if (!inner.isEmpty())
            return inner;
    }
    return (error.errorMessage().isEmpty() ? error.message() : error.errorMessage()).trimmed();
}

} // namespace api
