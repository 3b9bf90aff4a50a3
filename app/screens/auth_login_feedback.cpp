/*
 * Turns a failed sign-in into one sentence for the user. The message function tests the app's
 * settings, then the text of the error chain, then the error's type, and the first match decides.
 * Errors that carry an HTTP status end in the shared status function, so both kinds of account get
 * the same treatment there. Apart from the not-connected notice the sentences are English, and
 * AuthCopy::message translates those it has a row for.
 */
#include "screens/auth_login_feedback.h"

#include "backend/api/api_exceptions.h"
#include "core/app_exception.h"
#include "platform/auth/sign_in_credential.h"
#include "backend/auth/token_store.h"
#include "backend/identity/identity_types.h"
#include "core/app_config.h"
#include "kit/ui/copy_rows.h"
#include "platform/firebase/firebase_app.h"
#include "platform/http_types.h"

#include <QLocale>
#include <QStringList>
#include <QUrl>

const QString AuthLoginFeedback::kGeneralText =
    QStringLiteral("Could not sign in right now. Please try again. If this continues, contact support.");

namespace {
const QString kCannotConnect =
    QStringLiteral("Cannot connect right now. Check your internet connection and try again.");
const QString kTooManyAttempts = QStringLiteral("Too many attempts. Please wait a moment and try again.");

// Kept in both languages here because message may choose either one before any widget is known.
constexpr detail::CopyRow kNotConnectedRows[] = {
    {"notConnected",
     "This copy of Kestrova is not connected to a centre’s services, so nobody can sign in with it. Your internet "
     "connection is not the cause.",
     "Hierdie kopie van Kestrova is nie aan ’n sentrum se dienste gekoppel nie, dus kan niemand daarmee aanmeld nie. "
     "Jou internetverbinding is nie die oorsaak nie."},
};

// Whether the build, or the settings it runs with, name the services every sign-in goes to.
bool servicesNamed()
{
    const QUrl origin(AppConfig::cloudApiOrigin());
    // Both parts are needed: a bare host name without a scheme fails the first test, and a scheme
    // with nothing after it fails the second.
    return (origin.scheme() == QLatin1String("https") || origin.scheme() == QLatin1String("http")) && !origin.host().isEmpty();
}

// The error's own text and, for a transport error, the network's failure text and its causes:
// a TLS failure is only named there.
QString errorChainText(const std::exception_ptr &error)
{
    QStringList parts{describeError(error)};
    std::exception_ptr current = error;
    // Each HttpException adds its own text and hands over to its cause. The walk ends at a null
    // cause or at another type, whose text has been added by then.
    while (current) {
        try {
            std::rethrow_exception(current);
        } catch (const HttpException &e) {
            parts.append(e.errorMessage());
            current = e.cause();
            if (current)
                parts.append(describeError(current));
            continue;
        } catch (...) {
        }
        break;
    }
    // Lower case, because namesSecureChannel searches with lower-case words: "Handshake failed"
    // has to match "handshake".
    return parts.join(QLatin1Char(' ')).toLower();
}

bool namesSecureChannel(const std::exception_ptr &error)
{
    const QString text = errorChainText(error);
    for (const char *word : {"handshake", "certificate", "tls", "secure channel"}) {
        if (text.contains(QLatin1String(word)))
            return true;
    }
    return false;
}
} // namespace

QString AuthLoginFeedback::wrongCredentials(bool centreAccount)
{
    return centreAccount
        ? QStringLiteral("Email or password is incorrect. Use your Yarla Halvery / Zentaro login, or ask your centre for help.")
        : QStringLiteral("Email or password is incorrect. Use your Kestrova login, or continue with Google if that is how you signed up.");
}

QString AuthLoginFeedback::status(int status, bool centreAccount)
{
    // A 401 reads like a wrong password, and a status without a case, such as 500, gets the
    // general text.
    switch (status) {
    case 401:
        return wrongCredentials(centreAccount);
    case 403:
        return centreAccount ? QStringLiteral("This account cannot sign in right now. Ask your centre to check your access.")
                             : QStringLiteral("This account cannot sign in right now. Contact support for help.");
    case 429:
        return kTooManyAttempts;
    default:
        return kGeneralText;
    }
}

QString AuthLoginFeedback::notConnected(const QString &language)
{
    static const detail::OrderedCopyTable table = detail::buildCopyTable(kNotConnectedRows);
    const auto &rows = language == QLatin1String("af") ? table.afrikaans : table.english;
    // The table has one row. An unknown language code falls back to English.
    return rows.value(0).second;
}

QString AuthLoginFeedback::message(const std::exception_ptr &error, bool centreAccount)
{
    // Comes before the null check, so a build without services gets this notice whatever the error
    // is. A locale named af_ZA gives the Afrikaans form.
    if (!servicesNamed())
        return notConnected(QLocale().name().startsWith(QLatin1String("af")) ? QStringLiteral("af") : QStringLiteral("en"));
    // Rethrowing a null exception_ptr is undefined, so it must not get past this line.
    if (!error)
        return kGeneralText;
    // Tested before the type, since a TLS failure that arrives as an HttpException without a
    // response would otherwise read as a missing connection.
    if (namesSecureChannel(error))
        return QStringLiteral("Could not make a secure connection. Check that your device date and time are automatic, then try again.");
    try {
        // Rethrown to sort it by type. Handlers are tried from the top, so a derived type has to
        // stand above its base.
        std::rethrow_exception(error);
    } catch (const TokenSaveException &e) {
        return e.message();
    } catch (const TimeoutException &) {
        return QStringLiteral("Sign-in took too long. Check your connection and try again.");
    } catch (const IdentityRequestTimeoutException &) {
        return QStringLiteral("Sign-in took too long. Check your connection and try again.");
    } catch (const AuthExpiredException &) {
        return QStringLiteral("Your session has expired. Please sign in again.");
    } catch (const InvalidCredentialsException &) {
        return wrongCredentials(centreAccount);
    } catch (const FirebaseException &e) {
        if (e.plugin() != QLatin1String("firebase_auth"))
            return kGeneralText;
        const QString &code = e.code();
        // An unknown address and a wrong password share one answer, which does not say which of
        // them was at fault.
        if (code == QLatin1String("user-not-found") || code == QLatin1String("wrong-password")
            || code == QLatin1String("invalid-credential"))
            return wrongCredentials(centreAccount);
        if (code == QLatin1String("invalid-email"))
            return QStringLiteral("Please enter a valid email address.");
        if (code == QLatin1String("user-disabled"))
            return QStringLiteral("This account is disabled. Contact support for help.");
        if (code == QLatin1String("too-many-requests"))
            return kTooManyAttempts;
        if (code == QLatin1String("network-request-failed"))
            return kCannotConnect;
        return kGeneralText;
    } catch (const HttpException &e) {
        // Looked for first: an answer that came but could not be used is not a connection problem,
        // even if the exception holds no response.
        if (e.findCause<InvalidSignInAnswerException>())
            return kGeneralText;
        // The transport's connection error is this stack's socket error: it never has a status.
        if (e.kind() == HttpErrorKind::cancel)
            return QStringLiteral("Sign-in was cancelled. Try again when you are ready.");
        // Has to stay above the next return, which reads the status through the response.
        if (!e.response())
            return kCannotConnect;
        return status(e.response()->statusCode, centreAccount);
    } catch (const IdentityApiException &e) {
        return status(e.statusCode(), centreAccount);
    } catch (const ApiException &e) {
        // The status is optional here and is read only when present.
        if (e.statusCode())
            return status(*e.statusCode(), centreAccount);
        return kGeneralText;
    } catch (...) {
        return kGeneralText;
    }
}
