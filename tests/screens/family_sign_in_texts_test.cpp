/*
 * Checks the texts a family sees when sign-in, Google sign-in or a password reset fails, and the
 * rule for a valid e-mail address. Small helpers build the errors as exception pointers, the data
 * tables pair each with its expected text, and the test functions pass them to the static
 * functions of FamilySignInFeedback. The tables also fix the precedence: a known exception type,
 * status or code decides before words in a message do.
 */
#include "test_environment.h"
#include "test_metatypes.h"

#include "core/app_exception.h"
#include "backend/identity/identity_types.h"
#include "platform/firebase/firebase_auth.h"
#include "platform/google_sign_in.h"
#include "platform/http_types.h"
#include "screens/family_sign_in_feedback.h"

#include <QTest>

#include <stdexcept>

namespace {
// The pointer holds an object of the static type E, so the code under test can rethrow it and
// catch it by its class. Pass the concrete type; a reference to a base class would copy only the
// base part.
template<typename E>
std::exception_ptr error(E e)
{
    return std::make_exception_ptr(std::move(e));
}

// An error that carries nothing but its text, for the rows in which the words have to decide.
std::exception_ptr plain(const char *text)
{
    return std::make_exception_ptr(std::runtime_error(text));
}

// The message is empty unless a row gives one, so the result can rest only on the code.
std::exception_ptr firebaseAuthError(const char *code, const char *message = "")
{
    return error(FirebaseAuthException(QString::fromLatin1(code), QString::fromLatin1(message)));
}

// The request only fills the exception's constructor; the rows vary the kind, and neither the
// method nor the address may show up in the expected text.
std::exception_ptr transport(HttpErrorKind kind)
{
    HttpRequestOptions request;
    request.method = "POST";
    request.path = QStringLiteral("https://cloud.test/v1/app/session");
    return error(HttpException(kind, request));
}

// One text for an unknown user and for a wrong password, so the form doesn't reveal which of the
// two was wrong.
const QString kWrong = QStringLiteral("Email or password is incorrect.");
const QString kRegistered = QStringLiteral("This email is already registered. Please log in.");
const QString kRequestTimedOut = QStringLiteral("Request timed out. Please check your connection and try again.");
const QString kCannotConnectToServer = QStringLiteral("Cannot connect to server. Check your internet or server status.");
const QString kGoogleCancelled = QStringLiteral("Google sign-in cancelled.");
const QString kGoogleTimedOut = QStringLiteral("Google sign-in timed out. Please try again.");
const QString kGoogleNoNetwork = QStringLiteral("Google sign-in failed because network is unavailable.");
} // namespace

// Qt Test pairs each function with the table of the same name plus "_data". Rename both together,
// or the rows are no longer fed to the test.
class FamilySignInTextsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void emailRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "a@b.co" << true;
        // Blanks around the address are ignored, while a blank inside it makes it invalid, as a
        // later row shows.
        QTest::newRow("spaces around") << "  a@b.co  " << true;
        QTest::newRow("inner dots") << "first.last@mail.example.org" << true;
        QTest::newRow("domain without dot") << "a@bco" << false;
        // The dot in the domain needs at least one character on either side: "a@.co" fails here
        // and "a@b." further down.
        QTest::newRow("domain starts with its dot") << "a@.co" << false;
        QTest::newRow("space inside") << "a b@c.de" << false;
        QTest::newRow("no name") << "@b.co" << false;
        QTest::newRow("second at sign") << "a@b@c.de" << false;
        QTest::newRow("dot at the end") << "a@b." << false;
        // A tab counts as white space just like a blank.
        QTest::newRow("tab inside") << "a@b\t.co" << false;
        QTest::newRow("empty") << "" << false;
    }
    void emailRule()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(FamilySignInFeedback::isValidEmail(text), valid);
    }

    void publicAuthError_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        // The "x" is a marker: for a known code the exception's own message must not reach the
        // user.
        QTest::newRow("taken") << "email-already-in-use" << "x" << kRegistered;
        QTest::newRow("bad e-mail") << "invalid-email" << "x" << "Please enter a valid email.";
        QTest::newRow("weak") << "weak-password" << "x" << "Password is too weak. Use at least 8 characters.";
        QTest::newRow("unknown user") << "user-not-found" << "x" << kWrong;
        QTest::newRow("wrong password") << "wrong-password" << "x" << kWrong;
        QTest::newRow("bad credential") << "invalid-credential" << "x" << kWrong;
        QTest::newRow("offline") << "network-request-failed" << "x"
                                 << "Cannot connect right now. Check your internet and try again.";
        QTest::newRow("throttled") << "too-many-requests" << "x" << "Too many attempts. Please wait a moment and try again.";
        // An unlisted code is the case in which the exception's message is shown, trimmed. If
        // nothing is left after trimming, as in the next row, a general text takes its place.
        QTest::newRow("other, own message trimmed") << "operation-not-allowed" << "  Sign-up is closed.  " << "Sign-up is closed.";
        QTest::newRow("other, blank message") << "internal-error" << "   " << "Authentication failed. Please try again.";
    }
    void publicAuthError()
    {
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, text);
        QCOMPARE(FamilySignInFeedback::friendlyPublicAuthError(FirebaseAuthException(code, message)), text);
    }

    void identityError_data()
    {
        // QFETCH reads the column back by type, so std::exception_ptr must be known to Qt's
        // metatype system.
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("text");
        // Three unrelated exception classes stand for a time-out, and all of them must lead to the
        // same text.
        QTest::newRow("step time-out") << error(TimeoutException(QStringLiteral("Resolving Kestrova session"))) << kRequestTimedOut;
        QTest::newRow("identity time-out")
            << error(IdentityRequestTimeoutException(QStringLiteral("/v1/app/session"), std::chrono::seconds(20))) << kRequestTimedOut;
        QTest::newRow("receive time-out") << transport(HttpErrorKind::receiveTimeout) << kRequestTimedOut;
        QTest::newRow("401") << error(IdentityApiException(401, QStringLiteral("x"))) << kWrong;
        QTest::newRow("403") << error(IdentityApiException(403, QStringLiteral("x"))) << kWrong;
        QTest::newRow("404") << error(IdentityApiException(404, QStringLiteral("x")))
                             << "Sign-in is temporarily unavailable. Please try again or contact support.";
        QTest::newRow("409") << error(IdentityApiException(409, QStringLiteral("x"))) << kRegistered;
        // The message contains "timed out" on purpose. The status decides for this type, so the
        // general text is expected and not the time-out text.
        QTest::newRow("500") << error(IdentityApiException(500, QStringLiteral("timed out"))) << "Could not complete this request. Please try again.";
        QTest::newRow("not logged in") << error(IdentityNotSignedInException())
                                       << "Session expired. Please log in again.";
        // Upper case checks that the search in a plain error's text ignores case.
        QTest::newRow("text says timed out") << plain("Operation TIMED OUT") << kRequestTimedOut;
        QTest::newRow("connection refused") << plain("Connection refused") << kCannotConnectToServer;
        QTest::newRow("host lookup") << plain("Failed host lookup: 'cloud.test'") << kCannotConnectToServer;
        QTest::newRow("transport could not connect") << transport(HttpErrorKind::connectionError) << kCannotConnectToServer;
        QTest::newRow("anything else") << plain("boom") << "Request failed. Please try again.";
    }
    void identityError()
    {
        // The fetched variable hides the helper template of the same name inside this function.
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, text);
        QCOMPARE(FamilySignInFeedback::friendlyIdentityError(error), text);
    }

    void googleError_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("text");
        // The text of a StateError is shown as it is, so whoever throws one here writes for the
        // user.
        QTest::newRow("state error") << error(StateError(QStringLiteral("Google sign-in returned no ID token. Check Google auth setup.")))
                                     << "Google sign-in returned no ID token. Check Google auth setup.";
        // The same exception type as in the identity table, but Google sign-in has its own wording
        // for it.
        QTest::newRow("step time-out") << error(TimeoutException(QStringLiteral("Google sign-in"))) << kGoogleTimedOut;
        QTest::newRow("cancelled") << error(GoogleCancelledException()) << kGoogleCancelled;
        // An error of the identity service keeps its own wording even when it comes up during a
        // Google sign-in.
        QTest::newRow("identity 409") << error(IdentityApiException(409, QStringLiteral("x"))) << kRegistered;
        QTest::newRow("firebase popup closed") << firebaseAuthError("popup-closed-by-user") << kGoogleCancelled;
        // Both spellings, "canceled" and "cancelled", have to be understood.
        QTest::newRow("firebase canceled") << firebaseAuthError("canceled") << kGoogleCancelled;
        QTest::newRow("firebase web context") << firebaseAuthError("web-context-cancelled") << kGoogleCancelled;
        QTest::newRow("firebase offline") << firebaseAuthError("network-request-failed") << kGoogleNoNetwork;
        // The message looks like a callback time-out but is ignored: a Firebase error is judged by
        // its code, and this code has no text of its own here.
        QTest::newRow("firebase other") << firebaseAuthError("invalid-credential", "GOOGLE_CALLBACK_TIMEOUT")
                                        << "Could not sign in with Google. Please try again.";
        QTest::newRow("text canceled") << plain("Sign in CANCELED by user") << kGoogleCancelled;
        QTest::newRow("callback timeout") << error(GoogleCallbackTimeoutException())
                                          << "Google sign-in did not return to Kestrova. Please reopen the app and try again.";
        QTest::newRow("macOS") << plain("signIn is not supported on the MacOS platform")
                               << "Google sign-in is not yet supported on this macOS build.";
        QTest::newRow("token endpoint unreachable") << error(GoogleSignInNetworkException(QStringLiteral("network_error: unreachable")))
                                                    << kGoogleNoNetwork;
        // The program's own errors are known by type: their text decides nothing.
        QTest::newRow("own error that reads as cancelled")
            << error(GoogleSignInException(QStringLiteral("Google refused: canceled"))) << "Google sign-in failed. Please try again.";
        QTest::newRow("socket") << plain("SocketException: reset") << kGoogleNoNetwork;
        QTest::newRow("transport could not connect") << transport(HttpErrorKind::connectionError) << kGoogleNoNetwork;
        QTest::newRow("text timed out") << plain("request timed out") << kGoogleTimedOut;
        // This type passes its message through, unlike the general GoogleSignInException in the
        // next row, whose technical "invalid_client" stays hidden.
        QTest::newRow("sign-in library missing")
            << error(GoogleSignInUnavailableException(QStringLiteral("Google sign-in is not available: a part is missing.")))
            << "Google sign-in is not available: a part is missing.";
        QTest::newRow("anything else") << error(GoogleSignInException(QStringLiteral("Google refused the sign-in: invalid_client")))
                                       << "Google sign-in failed. Please try again.";
    }
    void googleError()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, text);
        QCOMPARE(FamilySignInFeedback::friendlyGoogleError(error), text);
    }

    void passwordResetError_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        // Unlike the sign-in, the reset does say that no account exists for the address.
        QTest::newRow("unknown user") << "user-not-found" << "No parent or individual account found for that email.";
        QTest::newRow("bad e-mail") << "invalid-email" << "Please enter a valid email.";
        QTest::newRow("throttled") << "too-many-requests" << "Too many reset attempts. Try again later.";
        QTest::newRow("offline") << "network-request-failed" << "Password reset failed because network is unavailable.";
        // A code that the sign-in table knows well is nothing special for a reset and gets the
        // general text.
        QTest::newRow("other") << "wrong-password" << "Password reset failed. Please try again.";
    }
    void passwordResetError()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        QCOMPARE(FamilySignInFeedback::friendlyPasswordResetError(code), text);
    }
};

// The functions under test only turn values into strings, so no widget is needed.
KESTROVA_GUILESS_TEST_MAIN(FamilySignInTextsTest)
#include "family_sign_in_texts_test.moc"
