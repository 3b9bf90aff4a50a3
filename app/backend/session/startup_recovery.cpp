/*
 * Turns an exception into a failure class, a user message or a yes-or-no on time-outs. An
 * exception_ptr reveals its type only when rethrown, so the checks rethrow it inside a try and
 * answer from the matching catch. networkMessage() does not classify: it words whatever it gets as
 * a network problem, so it suits errors that classify() calls network. It and isTimeout() need a
 * non-null pointer, while classify() accepts null.
 */
#include "backend/session/startup_recovery.h"

#include "backend/api/api_exceptions.h"
#include "core/app_exception.h"
#include "backend/identity/identity_types.h"
#include "platform/http_types.h"

#include <QStringList>

const QString StartupRecovery::kSecureConnectionMessage = QStringLiteral(
    "Kestrova could not verify the secure connection. Check that your device date and time are set automatically, then try again.");
const QString StartupRecovery::kTimeoutMessage =
    QStringLiteral("Kestrova could not reach the server in time. Check your internet connection and try again.");
const QString StartupRecovery::kUnreachableMessage =
    QStringLiteral("Kestrova could not reach the server. Check your internet connection and try again.");

QString startupFailureKindName(StartupFailureKind kind)
{
    switch (kind) {
    case StartupFailureKind::network: return QStringLiteral("network");
    case StartupFailureKind::authentication: return QStringLiteral("authentication");
    case StartupFailureKind::fatal: return QStringLiteral("fatal");
    }
    // Reached only by a value outside the enumerators, which is named like the catch-all class.
    return QStringLiteral("fatal");
}

namespace {
// A time limit of our own ran out (not a transport time-out).
bool isTimeLimit(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TimeoutException &) {
        return true;
    } catch (...) {
        return false;
    }
}

bool isServerError(int status)
{
    return status >= 500;
}

// Everything the error says about itself: its text form and, for the transport error, the
// network's own failure text and the cause's text (a TLS failure is only named there).
QString fullText(const std::exception_ptr &error)
{
    // For an HttpException the parts are joined with spaces, so one search covers the outer error
    // and its cause; other types contribute only their description.
    QStringList parts{describeError(error)};
    try {
        std::rethrow_exception(error);
    } catch (const HttpException &e) {
        parts.append(e.errorMessage());
        if (e.cause())
            parts.append(describeError(e.cause()));
    } catch (...) {
    }
    return parts.join(QLatin1Char(' '));
}
} // namespace

StartupFailureKind StartupRecovery::classify(const std::exception_ptr &error)
{
    // Rethrowing a null pointer is undefined, so it is answered here as fatal.
    if (!error)
        return StartupFailureKind::fatal;
    try {
        std::rethrow_exception(error);
    } catch (const TimeoutException &) {
        return StartupFailureKind::network;
    } catch (const GatewayHttpException &e) {
        // 401 is the only status counted as authentication: 503 gives network, while 403 and 404
        // give fatal.
        if (e.statusCode() == 401)
            return StartupFailureKind::authentication;
        return isServerError(e.statusCode()) ? StartupFailureKind::network : StartupFailureKind::fatal;
    } catch (const HttpException &e) {
        // A connection error is the transport's socket failure.
        if (e.kind() == HttpErrorKind::connectionError)
            return StartupFailureKind::network;
        // Comes before the time-out kinds are looked at, so an answered 401 is a refused
        // credential even if the exchange then timed out.
        if (e.response() && e.response()->statusCode == 401)
            return StartupFailureKind::authentication;
        // Without a response there is no status to judge, so it counts as a network failure just
        // like a 5xx.
        if (!e.response() || isServerError(e.response()->statusCode))
            return StartupFailureKind::network;
        // Here a response exists with a status below 500 other than 401; only a time-out still
        // makes it network, so a plain 404 is fatal.
        switch (e.kind()) {
        case HttpErrorKind::connectionTimeout:
        case HttpErrorKind::receiveTimeout:
        case HttpErrorKind::sendTimeout:
            return StartupFailureKind::network;
        default:
            return StartupFailureKind::fatal;
        }
    } catch (const AuthExpiredException &) {
        return StartupFailureKind::authentication;
    } catch (const InvalidCredentialsException &) {
        return StartupFailureKind::authentication;
    } catch (...) {
        return StartupFailureKind::fatal;
    }
}

bool StartupRecovery::looksLikeClockOrCertificateFailure(const std::exception_ptr &error)
{
    if (!error)
        return false;
    // Lower-cased because the words below are lower case and matched as substrings:
    // "HandshakeException" matches "handshake".
    const QString text = fullText(error).toLower();
    static const QStringList kWords{QStringLiteral("handshake"),      QStringLiteral("certificate"),
                                    QStringLiteral("tls"),            QStringLiteral("secure channel"),
                                    QStringLiteral("not yet valid"),  QStringLiteral("expired certificate")};
    for (const QString &word : kWords) {
        if (text.contains(word))
            return true;
    }
    return false;
}

QString StartupRecovery::networkMessage(const std::exception_ptr &error)
{
    // Tested first, since a wrong device clock calls for different advice than a slow or absent
    // connection, even when both could match.
    if (looksLikeClockOrCertificateFailure(error))
        return kSecureConnectionMessage;
    if (isTimeLimit(error))
        return kTimeoutMessage;
    // Transport time-outs end here too, because isTimeLimit() knows only TimeoutException.
    return kUnreachableMessage;
}

bool StartupRecovery::isTimeout(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TimeoutException &) {
        return true;
    } catch (const IdentityRequestTimeoutException &) {
        return true;
    } catch (const HttpException &e) {
        return e.kind() == HttpErrorKind::connectionTimeout || e.kind() == HttpErrorKind::sendTimeout
            || e.kind() == HttpErrorKind::receiveTimeout;
    } catch (...) {
        return false;
    }
}
