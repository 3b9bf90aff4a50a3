/*
 * Turns the failures of the family account's forms into one sentence for the user, and checks the
 * form of an e-mail address. Thrown errors arrive as an exception_ptr, so their type is found by
 * rethrowing them into catch clauses; the first match wins and the last line gives a general text.
 * Known types are tried before the error's wording, which is searched only when no type has
 * settled the answer. The Google texts hand identity service errors on to the identity texts, so
 * both ways of signing in word them alike.
 */
#include "screens/family_sign_in_feedback.h"

#include "core/app_exception.h"
#include "backend/auth/token_store.h"
#include "backend/identity/identity_types.h"
#include "backend/session/startup_recovery.h"
#include "platform/firebase/firebase_app.h"
#include "platform/google_sign_in.h"
#include "platform/http_types.h"

#include <QRegularExpression>

namespace {
// Texts returned from more than one place; a text with a single use stays at its return.
const QString kAlreadyRegistered = QStringLiteral("This email is already registered. Please log in.");
const QString kValidEmail = QStringLiteral("Please enter a valid email.");
const QString kWrongCredentials = QStringLiteral("Email or password is incorrect.");
const QString kRequestTimedOut = QStringLiteral("Request timed out. Please check your connection and try again.");
const QString kGoogleCancelled = QStringLiteral("Google sign-in cancelled.");
const QString kGoogleNoNetwork = QStringLiteral("Google sign-in failed because network is unavailable.");
const QString kGoogleTimedOut = QStringLiteral("Google sign-in timed out. Please try again.");

// This stack's socket error: the transport could not connect and no answer came.
bool isConnectionFailure(const std::exception_ptr &error)
{
    // An exception_ptr shows its type only when rethrown. It must not be null, which
    // std::rethrow_exception does not allow.
    try {
        std::rethrow_exception(error);
    } catch (const HttpException &e) {
        // A connection error that still carries a response means the server was reached, so it
        // gives false.
        return e.kind() == HttpErrorKind::connectionError && !e.response();
    } catch (...) {
        return false;
    }
}

bool containsAny(const QString &text, std::initializer_list<QLatin1String> needles)
{
    // The search is case-sensitive, so each needle has to be spelled as it stands in the error
    // text.
    for (const QLatin1String &needle : needles) {
        if (text.contains(needle))
            return true;
    }
    return false;
}
} // namespace

bool FamilySignInFeedback::isValidEmail(const QString &text)
{
    static const QRegularExpression s_rule(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    // Only the copy under test is trimmed; a caller that sends the address has to trim its own.
    return s_rule.match(text.trimmed()).hasMatch();
}

QString FamilySignInFeedback::friendlyPublicAuthError(const FirebaseException &error)
{
    const QString &code = error.code();
    if (code == QLatin1String("email-already-in-use"))
        return kAlreadyRegistered;
    if (code == QLatin1String("invalid-email"))
        return kValidEmail;
    if (code == QLatin1String("weak-password"))
        return QStringLiteral("Password is too weak. Use at least 8 characters.");
    // Three codes share one text, so the user is not told whether the address or the password was
    // wrong.
    if (code == QLatin1String("user-not-found") || code == QLatin1String("wrong-password")
        || code == QLatin1String("invalid-credential"))
        return kWrongCredentials;
    if (code == QLatin1String("network-request-failed"))
        return QStringLiteral("Cannot connect right now. Check your internet and try again.");
    if (code == QLatin1String("too-many-requests"))
        return QStringLiteral("Too many attempts. Please wait a moment and try again.");
    // An unlisted code shows the error's own message, and the general text stands in when that
    // message is blank.
    const QString own = error.message().trimmed();
    return own.isEmpty() ? QStringLiteral("Authentication failed. Please try again.") : own;
}

QString FamilySignInFeedback::friendlyIdentityError(const std::exception_ptr &error)
{
    // Asked before the types below, so a time-out gets its own text whatever class carries it.
    if (StartupRecovery::isTimeout(error))
        return kRequestTimedOut;
    try {
        std::rethrow_exception(error);
    } catch (const TokenSaveException &e) {
        return e.message();
    } catch (const IdentityApiException &e) {
        // Each status returns from here, so an identity service error never reaches the text
        // search further down. A 500, for instance, takes the default.
        switch (e.statusCode()) {
        case 401:
        case 403:
            return kWrongCredentials;
        case 404:
            return QStringLiteral("Sign-in is temporarily unavailable. Please try again or contact support.");
        case 409:
            return kAlreadyRegistered;
        default:
            return QStringLiteral("Could not complete this request. Please try again.");
        }
    } catch (const IdentityNotSignedInException &) {
        return QStringLiteral("Session expired. Please log in again.");
    } catch (...) {
    }
    // A failure from outside the program says what it is only in its text.
    const QString text = foreignErrorText(error);
    // Lower-cased first, so "Timed out" matches too. This comes before the connection test:
    // "SocketException: Connection timed out" is reported here as a time-out.
    if (text.toLower().contains(QLatin1String("timed out")))
        return kRequestTimedOut;
    if (isConnectionFailure(error)
        || containsAny(text, {QLatin1String("SocketException"), QLatin1String("Failed host lookup"),
                              QLatin1String("Connection refused")}))
        return QStringLiteral("Cannot connect to server. Check your internet or server status.");
    return QStringLiteral("Request failed. Please try again.");
}

QString FamilySignInFeedback::friendlyGoogleError(const std::exception_ptr &error)
{
    try {
        // These three types carry a text fit for the screen and go first. A StateError thrown by
        // the Google flow, such as the one for a blank ID token, reaches the user word for word
        // this way.
        std::rethrow_exception(error);
    } catch (const StateError &e) {
        return e.message();
    } catch (const TokenSaveException &e) {
        return e.message();
    } catch (const GoogleSignInUnavailableException &e) {
        return e.message();
    } catch (...) {
    }
    if (StartupRecovery::isTimeout(error))
        return kGoogleTimedOut;
    try {
        // The first pass matched none of its types, so the same error is thrown again to be sorted
        // by the remaining ones.
        std::rethrow_exception(error);
    } catch (const GoogleCancelledException &) {
        return kGoogleCancelled;
    } catch (const GoogleCallbackTimeoutException &) {
        return QStringLiteral("Google sign-in did not return to Kestrova. Please reopen the app and try again.");
    } catch (const GoogleSignInNetworkException &) {
        return kGoogleNoNetwork;
    } catch (const IdentityApiException &) {
        return friendlyIdentityError(error);
    } catch (const FirebaseException &e) {
        // Codes are read only for errors of this plugin. A FirebaseException of another plugin
        // returns nothing here, leaves the try block and is judged by its text below.
        if (e.plugin() == QLatin1String("firebase_auth")) {
            const QString &code = e.code();
            if (code == QLatin1String("popup-closed-by-user") || code == QLatin1String("canceled")
                || code == QLatin1String("web-context-cancelled"))
                return kGoogleCancelled;
            if (code == QLatin1String("network-request-failed"))
                return kGoogleNoNetwork;
            return QStringLiteral("Could not sign in with Google. Please try again.");
        }
    } catch (...) {
    }
    // A failure from outside the program says what it is only in its text.
    const QString text = foreignErrorText(error);
    const QString lower = text.toLower();
    if (lower.contains(QLatin1String("canceled")))
        return kGoogleCancelled;
    if (text.contains(QLatin1String("not supported on the MacOS platform")))
        return QStringLiteral("Google sign-in is not yet supported on this macOS build.");
    // Network comes before time-out here, the reverse of the identity texts: "SocketException:
    // Connection timed out" gives the no-network text.
    if (isConnectionFailure(error)
        || containsAny(text, {QLatin1String("network_error"), QLatin1String("SocketException"),
                              QLatin1String("Failed host lookup")}))
        return kGoogleNoNetwork;
    if (lower.contains(QLatin1String("timed out")))
        return kGoogleTimedOut;
    return QStringLiteral("Google sign-in failed. Please try again.");
}

QString FamilySignInFeedback::friendlyPasswordResetError(const QString &code)
{
    if (code == QLatin1String("user-not-found"))
        return QStringLiteral("No parent or individual account found for that email.");
    if (code == QLatin1String("invalid-email"))
        return kValidEmail;
    if (code == QLatin1String("too-many-requests"))
        return QStringLiteral("Too many reset attempts. Try again later.");
    if (code == QLatin1String("network-request-failed"))
        return QStringLiteral("Password reset failed because network is unavailable.");
    // An unlisted code gets this fixed text; with only the code at hand there is no message to
    // fall back on.
    return QStringLiteral("Password reset failed. Please try again.");
}

QString FamilySignInFeedback::alreadyRegisteredText()
{
    return kAlreadyRegistered;
}
