/*
 * Turns a failed HTTP exchange into an exception whose cause tells callers what happened. The body
 * is first brought into JSON form, then the message, the status and the request's path and flags
 * select the cause. The node mapping only relabels the failure, while the tenant and app mapping
 * can also end the session, and does so before it returns. Ending the session suspends several
 * times, so it compares the session revision after each wait that precedes a further step.
 */
#include "backend/api/api_error_mapping.h"

#include "backend/api/api_exceptions.h"
#include "backend/api/kestrova_protected_request.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "core/utils/json_read.h"

#include <QJsonObject>

namespace {
const QString kNodeDefault = QStringLiteral("Node request failed. Please try again.");
const QString kNodeUnavailable = QStringLiteral("Feature unavailable on this backend.");
const QString kApiDefault = QStringLiteral("Request failed. Please try again.");

// Empty when no answer came, as on a lost connection; comparing it with 401 or 404 is then simply
// false.
std::optional<int> statusOf(const HttpException &error)
{
    if (error.response())
        return error.response()->statusCode;
    return std::nullopt;
}

// Builds a new exception because the cause is handed over at construction; the rest is carried
// over.
HttpException withCause(const HttpException &error, std::exception_ptr cause)
{
    return HttpException(error.kind(), error.requestOptions(), error.response(), error.errorMessage(), std::move(cause));
}

bool containsAny(const QString &text, std::initializer_list<QLatin1String> parts)
{
    for (const QLatin1String part : parts) {
        if (text.contains(part))
            return true;
    }
    return false;
}

bool optionFlagged(const HttpRequestOptions &request, const char *flag)
{
    return request.extra.value(QLatin1String(flag)).toBool();
}

// False as well while a credential change is still under way, when the revision alone might not
// show it yet.
bool sessionUnchangedSince(int revision)
{
    return SessionScopeChanges::revision() == revision && !SessionScopeChanges::credentialChangeInProgress();
}
} // namespace

// A body that is plain text or undefined gives the fallback, so a proxy's HTML page never becomes
// the user's message. {"message": null, "error": "Closed"} gives "Closed".
QString apiErrorMessage(const QJsonValue &body, const QString &fallback)
{
    if (!body.isObject())
        return fallback;
    const QJsonObject object = body.toObject();
    const QJsonValue value = json::firstPresent(object, {"message", "error"});
    return json::isPresent(value) ? textOf(value) : fallback;
}

QJsonValue apiErrorDetails(const HttpException &error)
{
    if (!error.response())
        return QJsonValue(QJsonValue::Undefined);
    const QVariant &data = error.response()->data;
    if (!data.isValid())
        return QJsonValue(QJsonValue::Undefined);
    if (data.typeId() == QMetaType::QJsonValue)
        return data.toJsonValue();
    // Bytes become a JSON string and are not parsed, so the mappers treat them as a body without
    // message or code.
    if (data.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(data.toByteArray());
    return data.toString();
}

HttpException mapNodeApiError(const HttpException &error)
{
    const std::optional<int> status = statusOf(error);
    const QJsonValue body = apiErrorDetails(error);
    QString message = kNodeDefault;
    if (body.isObject()) {
        // A JSON object keeps the server's own wording, even on a 404; the "unavailable" text
        // below is for 404s with any other body.
        message = apiErrorMessage(body, kNodeDefault);
    } else if (status == 404) {
        const QString bodyText = body.isString() ? body.toString() : textOf(body);
        const QString &path = error.requestOptions().path;
        if (bodyText.contains(QLatin1String("/v1/app/"))
            || containsAny(path, {QLatin1String("/schedule"), QLatin1String("/catchup-assignments"),
                                  QLatin1String("/schedule-requests"), QLatin1String("/students")}))
            message = kNodeUnavailable;
    }
    return withCause(error, std::make_exception_ptr(ApiException(status, message, body)));
}

QCoro::Task<> handleApiSessionExpiry(ApiClientErrorContext context)
{
    // Taken before the first co_await; read later, it could already belong to a new sign-in.
    const int revision = SessionScopeChanges::revision();
    if (!co_await KestrovaSessionAuth::instance().secondarySessionEndedRequiresLogin())
        co_return;
    // If the user signed in again during the wait, clearing now would delete the new session's
    // token.
    if (!sessionUnchangedSince(revision))
        co_return;
    co_await context.tokenStore.clearZentaroToken();
    // Checked again because clearing suspends too, and the callback must not sign out a session
    // that began meanwhile.
    if (!sessionUnchangedSince(revision))
        co_return;
    if (context.onUnauthorized)
        co_await context.onUnauthorized();
}

QCoro::Task<HttpException> mapApiClientError(HttpException error, ApiClientErrorContext context)
{
    if (error.kind() == HttpErrorKind::cancel)
        co_return error;
    // Both flags and path come from the request as sent, so a sign-in call is recognised without
    // relying on the answer.
    const HttpRequestOptions &request = error.requestOptions();
    const bool skip = optionFlagged(request, "skipAuth") || optionFlagged(request, "auth_skip_token");
    const bool authCall = containsAny(request.path, {QLatin1String("/auth/login"), QLatin1String("/auth/register"),
                                                     QLatin1String("/auth/login-or-register")});
    const std::optional<int> status = statusOf(error);
    const QJsonValue body = apiErrorDetails(error);

    QString message = kApiDefault;
    std::optional<QString> code;
    if (body.isObject()) {
        message = apiErrorMessage(body, kApiDefault);
        const QJsonValue codeValue = body.toObject().value(QLatin1String("code"));
        if (json::isPresent(codeValue))
            code = textOf(codeValue);
    }
    // Lower-cased for the phrase checks; the exceptions keep the original wording. The default
    // message holds none of these phrases, so a body that is not an object cannot raise a token
    // problem by itself.
    const QString lower = message.toLower();
    const bool tokenProblem = code == QLatin1String("BAD_TOKEN")
        || containsAny(lower, {QLatin1String("session expired"), QLatin1String("expired token"), QLatin1String("invalid token")});
    const bool badCredentials =
        containsAny(lower, {QLatin1String("invalid credentials"), QLatin1String("wrong password"), QLatin1String("email and password")});

    // Comes before the checks below, so a refused sign-in gets this type even when it was sent
    // with skipAuth or to a protected address. A 401 sign-in without one of the phrases ends as
    // ApiException.
    if (status == 401 && authCall && badCredentials)
        co_return withCause(error, std::make_exception_ptr(InvalidCredentialsException()));
    // The session interceptor has already reported it.
    if (status == 401 && isKestrovaProtectedRequest(request.url()))
        co_return error;
    // What passes this line ends the session: a 401 with any message, or another status except 403
    // with a token problem. A 400 saying "Invalid token" goes on to expiry, a 403 with the same
    // text stays an ApiException. Requests sent without a token and sign-in calls never reach
    // expiry, as their failure says nothing about the stored session.
    if (skip || authCall || (status != 401 && (status == 403 || !tokenProblem)))
        co_return withCause(error, std::make_exception_ptr(ApiException(status, message, body)));
    co_await handleApiSessionExpiry(std::move(context));
    co_return withCause(error, std::make_exception_ptr(AuthExpiredException(message)));
}
