#pragma once

#include "backend/auth/token_store.h"
#include "platform/http_types.h"

#include <QJsonValue>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

// How failures of the interceptor-based backend clients become the shared error types. The
// mapped error keeps request, response and kind; the error type travels as its cause.

// The body's "message", else its "error" (each when present and not null, as text), else `fallback`.
QString apiErrorMessage(const QJsonValue &body, const QString &fallback);

// The decoded body of a failed answer as JSON; undefined when no answer or an empty one came.
QJsonValue apiErrorDetails(const HttpException &error);

// Node API: every failure gets an ApiException cause with the node messages.
HttpException mapNodeApiError(const HttpException &error);

struct ApiClientErrorContext
{
    TokenStore tokenStore;
    // Run when an expired session leaves nothing to continue with (the tenant client signs out).
    std::function<QCoro::Task<>()> onUnauthorized;
};

// Runs when the tenant or app API gives up on the session: clears the maker platform's token and
// runs `onUnauthorized`, unless a JWT credential remains or the session changed meanwhile.
QCoro::Task<> handleApiSessionExpiry(ApiClientErrorContext context);

// Tenant and app API: InvalidCredentialsException for refused sign-ins, AuthExpiredException
// (after the session-expiry handling) for token problems, ApiException otherwise; cancels and
// 401s of protected cloud requests pass unchanged.
QCoro::Task<HttpException> mapApiClientError(HttpException error, ApiClientErrorContext context);
