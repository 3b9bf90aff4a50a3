/*
 * Signs a user in against a short list of addresses and turns the first usable answer into an
 * AuthSession. loginWith posts the same body to one address after another; readSession picks the
 * fields out of the JSON, and persistSessionToken stores the token before the session is returned.
 * A failure either moves on to the next address or ends the walk, as movesOn decides from the
 * status. When the whole list fails, a 401 or 403 is reported in preference to other failures. The
 * remaining helpers read names, slugs and messages from answers of differing shape.
 */
#include "api/auth_api.h"

#include "api/api_client.h"
#include "core/app_config.h"
#include "core/logging.h"
#include "utils/json_read.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QStringList>

#include <exception>
#include <optional>

namespace api {

namespace {

const QString kPathLogin = QStringLiteral("/auth/login");

QString trimmedText(const QJsonValue &value)
{
    return textOf(value).trimmed();
}

// Only the first present key counts: an empty value there is not passed over for a later key.
QString firstPresentText(const QJsonObject &object, std::initializer_list<const char *> keys)
{
    return trimmedText(json::firstPresent(object, keys));
}

// A name is joined only when both halves are there, and "name" then counts as the given name: name
// "Ana" with surname "Silva" gives "Ana Silva".
QString readCombinedName(const QJsonObject &candidate)
{
    const QString first = firstPresentText(candidate, {"name", "first_name", "firstName", "given_name", "givenName"});
    const QString last = firstPresentText(candidate, {"surname", "last_name", "lastName", "family_name", "familyName"});
    if (!first.isEmpty() && !last.isEmpty())
        return first + QLatin1Char(' ') + last;
    // With a half missing, a ready-made full name is looked for. "name" comes last here, so an
    // answer holding only name "Ana Silva" still gives that text.
    return firstPresentText(candidate, {"display_name", "displayName", "full_name", "fullName", "guardian_name",
                                        "parent_name", "guardian_full_name", "parent_full_name", "name"});
}

// Last resort for a name: the part before "@" is split at runs of dots, underscores and hyphens,
// and the first letter of each word is raised. "maria.lopez-cruz" gives "Maria Lopez Cruz"; a
// blank part gives an empty name.
QString displayNameFromEmail(const QString &email)
{
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    const QString local = (at < 0 ? email : email.left(at)).trimmed();
    if (local.isEmpty())
        return {};
    static const QRegularExpression s_separators(QStringLiteral("[._-]+"));
    QStringList words;
    for (const QString &part : local.split(s_separators)) {
        const QString word = part.trimmed();
        // A separator at either end leaves an empty piece, as in "_ana".
        if (word.isEmpty())
            continue;
        words.append(word.left(1).toUpper() + word.mid(1));
    }
    // A part made of separators alone, such as "__", yields no words and is shown as it stands.
    return words.isEmpty() ? local : words.join(QLatin1Char(' '));
}

// Statuses after which the next address is worth trying.
bool movesOn(std::optional<int> status)
{
    // There is no status when the error carries no response, as with the blank-token error raised
    // in loginWith.
    if (!status)
        return true;
    static const QList<int> s_statuses{301, 302, 307, 308, 400, 401, 403, 404, 405, 408, 422, 429};
    return *status >= 500 || s_statuses.contains(*status);
}

QStringList studentSlugsOf(const QJsonObject &answer)
{
    const QJsonValue value = json::firstPresent(answer, {"studentSlugs", "student_slugs"});
    QStringList slugs;
    // toArray gives an empty array for a missing value or one of another type, so the result is
    // then an empty list. Blank slugs are dropped, duplicates stay.
    for (const QJsonValue &item : value.toArray()) {
        const QString slug = trimmedText(item);
        if (!slug.isEmpty())
            slugs.append(slug);
    }
    return slugs;
}

QList<QJsonObject> linkedStudentsOf(const QJsonObject &answer)
{
    const QJsonValue value = json::firstPresent(answer, {"linkedStudents", "linked_students"});
    QList<QJsonObject> students;
    for (const QJsonValue &item : value.toArray()) {
        if (item.isObject())
            students.append(item.toObject());
    }
    return students;
}

// Only the number of dots matters: "a.b.c" passes and "a.b" does not. The parts are not decoded.
bool hasThreeParts(const QString &token)
{
    return token.split(QLatin1Char('.')).size() == 3;
}

} // namespace

AuthApi::AuthApi(std::shared_ptr<ApiClient> client, TokenStore tokenStore, std::chrono::milliseconds requestTimeout)
    : m_client(std::move(client)), m_tokenStore(std::move(tokenStore)), m_requestTimeout(requestTimeout)
{
}

QCoro::Task<AuthSession> AuthApi::login(QString deviceId, QString deviceName, QString email, QString password) const
{
    // The coroutine gets a copy of this object, so it does not need the AuthApi it was called on
    // to stay alive while it waits.
    return loginWith(*this, std::move(deviceId), std::move(deviceName), std::move(email), std::move(password));
}

QCoro::Task<AuthSession> AuthApi::loginWith(AuthApi self, QString deviceId, QString deviceName, QString email,
                                            QString password)
{
    // Only the email is trimmed; the password is sent exactly as given.
    const QString trimmedEmail = email.trimmed();
    QJsonObject body{{QStringLiteral("email"), trimmedEmail},
                     {QStringLiteral("password"), password},
                     {QStringLiteral("device_name"), deviceName},
                     {QStringLiteral("deviceName"), deviceName}};
    const QString device = deviceId.trimmed();
    // A blank device id is left out altogether; any other is sent under four spellings of the key.
    if (!device.isEmpty()) {
        for (const char *key : {"deviceId", "device_id", "deviceUuid", "device_uuid"})
            body.insert(QLatin1String(key), device);
    }

    const QString cloud = AppConfig::cloudApiOrigin();
    // The order matters: the first address that gives a usable token ends the walk.
    const QStringList endpoints{cloud + QStringLiteral("/v1/auth/login"), AppConfig::tenantApiBase() + kPathLogin,
                                cloud + kPathLogin};

    HttpRequestOptions options;
    options.extra.insert(QStringLiteral("skipAuth"), true);
    options.connectTimeout = self.m_requestTimeout;
    options.sendTimeout = self.m_requestTimeout;
    options.receiveTimeout = self.m_requestTimeout;
    // A redirect reaches the walk as a status: the credentials are never posted to its target.
    options.followRedirects = false;

    QStringList tried;
    std::exception_ptr lastError;
    std::exception_ptr lastRefusal;
    for (const QString &address : endpoints) {
        // Two entries are equal when the tenant base is the same as the cloud origin; posting
        // again would only repeat the attempt.
        if (tried.contains(address))
            continue;
        tried.append(address);
        // An HttpException from any step in this block, storing the token included, lands in the
        // catch below and may lead to the next address. Other exception types leave the coroutine
        // at once.
        try {
            const HttpResponse response = co_await self.m_client->postJson(address, body, options);
            const QJsonObject answer = asMap(response.json());
            AuthSession session = readSession(answer, trimmedEmail);
            // A blank token is no credential: storing it would report a failed sign-in as success.
            if (session.token.trimmed().isEmpty()) {
                HttpRequestOptions failed = options;
                failed.method = "POST";
                failed.path = address;
                throw HttpException(HttpErrorKind::unknown, failed, std::nullopt,
                                    QStringLiteral("Invalid auth response: missing kestrovaJwt"));
            }
            co_await persistSessionToken(self, session.token);
            co_return session;
        } catch (const HttpException &error) {
            std::optional<int> status;
            if (error.response())
                status = error.response()->statusCode;
            // The pointer keeps the original exception together with its response, so it can be
            // rethrown unchanged after the loop.
            lastError = std::current_exception();
            // A refusal is remembered apart because a later address may fail for a less telling
            // reason: 401 from the first and 404 from the second is reported as 401.
            if (status == 401 || status == 403)
                lastRefusal = lastError;
            const QString message = error.errorMessage().isEmpty() ? error.message() : error.errorMessage();
            qCWarning(lcStartup).noquote() << QStringLiteral("Login failed: %1 status=%2 message=%3 error=%4")
                                                  .arg(address, status ? QString::number(*status) : QStringLiteral("none"),
                                                       serverMessage(error), message);
            // A status that movesOn rejects, such as 409, ends the walk here, even when an earlier
            // address answered 401.
            if (!movesOn(status))
                throw;
        }
    }
    if (lastRefusal)
        std::rethrow_exception(lastRefusal);
    if (lastError)
        std::rethrow_exception(lastError);
    HttpRequestOptions none = options;
    none.method = "POST";
    none.path = kPathLogin;
    throw HttpException(HttpErrorKind::unknown, none, std::nullopt, QStringLiteral("No auth endpoint available."));
}

AuthSession AuthApi::readSession(const QJsonObject &answer, const QString &email)
{
    const QJsonObject user = asMap(answer.value(QLatin1String("user")));
    const auto a = [&answer](const char *key) { return answer.value(QLatin1String(key)); };
    const auto u = [&user](const char *key) { return user.value(QLatin1String(key)); };

    AuthSession session;
    // A "role" in either place comes before a "platformRole" in either place.
    session.role = firstNonEmptyString({a("role"), u("role"), a("platformRole"), u("platformRole")});
    session.centreId = firstNonEmptyString({a("franchise_slug"), a("franchiseSlug"), a("centreId"), u("franchise_slug"),
                                            u("franchiseSlug"), u("franchiseId"), u("centreId")});
    // Has to be set before guardianId, which falls back to it.
    session.userSlug = firstNonEmptyString(
        {a("user_slug"), a("userSlug"), u("user_slug"), u("userSlug"), u("guardian_slug"), u("guardianSlug")});
    // A top-level user slug comes before the guardian fields inside "user": with user_slug "g-7"
    // at the top and guardianId "42" inside, the result is "g-7".
    session.guardianId = firstNonEmptyString({a("guardianId"), a("guardian_id"), a("user_slug"), a("userSlug"),
                                              u("guardianId"), u("guardian_id"), u("guardian_slug"), u("guardianSlug"),
                                              QJsonValue(session.userSlug)});
    session.centreName =
        firstNonEmptyString({a("franchise_name"), a("franchiseName"), u("franchise_name"), u("franchiseName")});
    session.displayName = readDisplayName(answer, email);
    session.studentSlugs = studentSlugsOf(answer);
    session.linkedStudents = linkedStudentsOf(answer);
    // A present "kestrovaJwt" wins even when empty: an older "token" beside it is not the credential.
    if (answer.contains(QLatin1String("kestrovaJwt")))
        session.token = textOf(a("kestrovaJwt"));
    else
        session.token = textOf(a("token"));
    return session;
}

QCoro::Task<> AuthApi::persistSessionToken(AuthApi self, QString token)
{
    const QString trimmed = token.trimmed();
    // A token of three parts goes straight to the token store, under both entries, and the Zentaro
    // token is cleared. Any other token is handed to the client's setToken instead.
    if (hasThreeParts(trimmed)) {
        co_await self.m_tokenStore.saveToken(trimmed);
        co_await self.m_tokenStore.saveNodeToken(trimmed);
        co_await self.m_tokenStore.clearZentaroToken();
    } else {
        co_await self.m_client->setToken(trimmed);
    }
}

QString AuthApi::readDisplayName(const QJsonObject &answer, const QString &email)
{
    // The order is the priority: the answer itself, then its nested objects, with those inside
    // "data" last. The first one to yield a name wins, and the email is used only when none does.
    QList<QJsonObject> candidates{answer};
    const QJsonObject data = asMap(answer.value(QLatin1String("data")));
    const QJsonValue nested[] = {answer.value(QLatin1String("user")),   answer.value(QLatin1String("profile")),
                                 answer.value(QLatin1String("guardian")), answer.value(QLatin1String("parent")),
                                 answer.value(QLatin1String("data")),   data.value(QLatin1String("user")),
                                 data.value(QLatin1String("guardian")), data.value(QLatin1String("parent"))};
    for (const QJsonValue &value : nested) {
        if (value.isObject())
            candidates.append(value.toObject());
    }
    for (const QJsonObject &candidate : candidates) {
        const QString name = readCombinedName(candidate);
        if (!name.isEmpty())
            return name;
    }
    return displayNameFromEmail(email);
}

// Unlike firstPresentText, this passes over blank values, so an empty field does not hide a filled
// one further on.
QString AuthApi::firstNonEmptyString(std::initializer_list<QJsonValue> values)
{
    for (const QJsonValue &value : values) {
        const QString text = trimmedText(value);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

QJsonObject AuthApi::asMap(const QJsonValue &value)
{
    return value.isObject() ? value.toObject() : QJsonObject();
}

// Takes the most specific text first: a field of the response body, then the underlying cause,
// then the error's own message. loginWith uses the result for its log line.
QString AuthApi::serverMessage(const HttpException &error)
{
    if (error.response()) {
        const QJsonValue body = error.response()->json();
        if (body.isObject()) {
            const QJsonObject object = body.toObject();
            const auto o = [&object](const char *key) { return object.value(QLatin1String(key)); };
            const QString message = firstNonEmptyString({o("message"), o("error"), o("detail"), o("reason")});
            if (!message.isEmpty())
                return message;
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
