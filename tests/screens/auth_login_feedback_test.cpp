/*
 * Checks which text AuthLoginFeedback::message picks for a failed sign-in, once with the centre
 * flag set and once without. The helpers wrap HTTP and Firebase failures in exception pointers,
 * the data functions pair such errors with the expected texts, and the test slots compare them. A
 * configuration override held by the test object supplies a usable cloud origin for the main
 * table. The withoutServices cases lay a second override with an unusable origin over it and
 * expect the not-connected text whatever the error is.
 */
#include "app_config_override.h"
#include "sign_in_messages.h"
#include "test_environment.h"
#include "test_metatypes.h"

#include "backend/api/api_exceptions.h"
#include "core/app_exception.h"
#include "backend/identity/identity_types.h"
#include "platform/firebase/firebase_app.h"
#include "platform/http_types.h"
#include "screens/auth_login_feedback.h"

#include <QTest>

#include <optional>
#include <stdexcept>

namespace {
const QString kCentreWrong =
    QStringLiteral("Email or password is incorrect. Use your Yarla Halvery / Zentaro login, or ask your centre for help.");
const QString kFamilyWrong = QStringLiteral(
    "Email or password is incorrect. Use your Kestrova login, or continue with Google if that is how you signed up.");
const QString kSecure =
    QStringLiteral("Could not make a secure connection. Check that your device date and time are automatic, then try again.");
const QString kCannotConnectNow = QStringLiteral("Cannot connect right now. Check your internet connection and try again.");
const QString kTooMany = QStringLiteral("Too many attempts. Please wait a moment and try again.");
const QString kCentreForbidden = QStringLiteral("This account cannot sign in right now. Ask your centre to check your access.");
const QString kFamilyForbidden = QStringLiteral("This account cannot sign in right now. Contact support for help.");

HttpRequestOptions loginRequest()
{
    HttpRequestOptions request;
    request.method = "POST";
    request.path = QStringLiteral("https://cloud.test/v1/auth/login");
    return request;
}

// Without a status the exception carries no response at all, as when no answer arrived; with one,
// the response holds just that status code. The cause travels inside the exception, so a row can
// hide the telling words one level down.
std::exception_ptr httpError(HttpErrorKind kind, std::optional<int> status, QString detail = {},
                             std::exception_ptr cause = {})
{
    std::optional<HttpResponse> response;
    if (status) {
        response.emplace();
        response->statusCode = *status;
    }
    return std::make_exception_ptr(HttpException(kind, loginRequest(), response, detail, cause));
}

// The plugin name is a parameter because a code counts only together with its plugin:
// "user-not-found" gives the wrong-password text under the default and the general text under
// "cloud_firestore".
std::exception_ptr firebasePluginError(const char *code, const char *plugin = "firebase_auth")
{
    return std::make_exception_ptr(FirebaseException(QString::fromLatin1(plugin), QString::fromLatin1(code), QStringLiteral("x")));
}
} // namespace

class AuthLoginFeedbackTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Needed before any row of message() runs: with an empty origin the not-connected text
        // would replace every text expected there.
        m_config.emplace([](AppConfig::Values &values) { values.cloudApiOrigin = QStringLiteral("https://cloud.test"); });
    }
    void cleanupTestCase() { m_config.reset(); }

    void message_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("centre");
        QTest::addColumn<QString>("family");

        // For failures worded alike for both account types; it fills the centre and family columns
        // with one text.
        const auto same = [](const char *name, std::exception_ptr error, const QString &text) {
            QTest::newRow(name) << error << text << text;
        };
        // The error kind is the same as in the "connection refused" row, so the words in the
        // detail alone must turn the answer from the cannot-connect text into the
        // secure-connection one.
        same("socket error naming a certificate",
             httpError(HttpErrorKind::connectionError, std::nullopt, QStringLiteral("SSL: certificate verify failed")), kSecure);
        // Kind and detail say nothing here, so the text can only be right if the nested cause is
        // looked into.
        same("handshake only in the cause",
             httpError(HttpErrorKind::unknown, std::nullopt, {},
                       std::make_exception_ptr(std::runtime_error("TLS Handshake aborted"))),
             kSecure);
        // No HTTP wrapper at all: the wording of an ordinary standard exception has to be enough.
        same("secure channel in a plain error", std::make_exception_ptr(std::runtime_error("Secure Channel failure")), kSecure);
        same("step time-out", std::make_exception_ptr(TimeoutException(QStringLiteral("Contacting login server"))),
             QStringLiteral("Sign-in took too long. Check your connection and try again."));
        same("expired session", std::make_exception_ptr(AuthExpiredException()),
             QStringLiteral("Your session has expired. Please sign in again."));
        QTest::newRow("invalid credentials") << std::make_exception_ptr(InvalidCredentialsException()) << kCentreWrong
                                             << kFamilyWrong;
        // Status and cause point to the same text, so this row holds whichever of them is looked
        // at first.
        QTest::newRow("invalid credentials inside a 401")
            << httpError(HttpErrorKind::badResponse, 401, {}, std::make_exception_ptr(InvalidCredentialsException()))
            << kCentreWrong << kFamilyWrong;
        for (const char *code : {"user-not-found", "wrong-password", "invalid-credential"})
            QTest::newRow(code) << firebasePluginError(code) << kCentreWrong << kFamilyWrong;
        same("invalid-email", firebasePluginError("invalid-email"), QStringLiteral("Please enter a valid email address."));
        same("user-disabled", firebasePluginError("user-disabled"), QStringLiteral("This account is disabled. Contact support for help."));
        same("too-many-requests", firebasePluginError("too-many-requests"), kTooMany);
        same("network-request-failed", firebasePluginError("network-request-failed"), kCannotConnectNow);
        same("other Firebase code", firebasePluginError("operation-not-allowed"), kGeneralSignInFailure);
        same("other Firebase plugin", firebasePluginError("user-not-found", "cloud_firestore"), kGeneralSignInFailure);
        same("cancelled request", httpError(HttpErrorKind::cancel, std::nullopt),
             QStringLiteral("Sign-in was cancelled. Try again when you are ready."));
        same("no status", httpError(HttpErrorKind::receiveTimeout, std::nullopt), kCannotConnectNow);
        same("connection refused", httpError(HttpErrorKind::connectionError, std::nullopt, QStringLiteral("Connection refused")),
             kCannotConnectNow);
        QTest::newRow("HTTP 401") << httpError(HttpErrorKind::badResponse, 401) << kCentreWrong << kFamilyWrong;
        QTest::newRow("HTTP 403") << httpError(HttpErrorKind::badResponse, 403) << kCentreForbidden << kFamilyForbidden;
        same("HTTP 429", httpError(HttpErrorKind::badResponse, 429), kTooMany);
        same("HTTP 500", httpError(HttpErrorKind::badResponse, 500), kGeneralSignInFailure);
        // The status is honoured for these exception types as it is for an HTTP response: 403 asks
        // for an access check, 401 blames the credentials and 429 asks for patience.
        QTest::newRow("identity 403") << std::make_exception_ptr(IdentityApiException(403, QStringLiteral("no")))
                                      << kCentreForbidden << kFamilyForbidden;
        QTest::newRow("ApiException 401") << std::make_exception_ptr(ApiException(401, QStringLiteral("no"))) << kCentreWrong
                                          << kFamilyWrong;
        same("ApiException 429", std::make_exception_ptr(ApiException(429, QStringLiteral("slow down"))), kTooMany);
        same("ApiException without status", std::make_exception_ptr(ApiException(std::nullopt, QStringLiteral("?"))), kGeneralSignInFailure);
        // The same 401 that means wrong credentials in an ApiException must not do so here, or a
        // refused gateway call would tell people that their password is wrong.
        same("gateway status is not a sign-in status",
             std::make_exception_ptr(GatewayHttpException(401, QStringLiteral("GET"), QStringLiteral("/app/bootstrap"), {})),
             kGeneralSignInFailure);
        same("login left signed out", std::make_exception_ptr(AppException(QStringLiteral("Login failed"))), kGeneralSignInFailure);
        // An int is not a std::exception, so handling that catches standard exceptions alone would
        // let this one escape instead of giving a text.
        same("non-standard error", std::make_exception_ptr(42), kGeneralSignInFailure);
    }

    void message()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, centre);
        QFETCH(QString, family);
        QCOMPARE(AuthLoginFeedback::message(error, true), centre);
        QCOMPARE(AuthLoginFeedback::message(error, false), family);
    }

    // Without a cloud origin every failure is the build's, not the connection's.
    void withoutServices_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<std::exception_ptr>("error");
        // With a usable origin this error would give the cannot-connect text. Expecting another
        // one shows that the origin is judged ahead of the error.
        const std::exception_ptr refused =
            httpError(HttpErrorKind::connectionError, std::nullopt, QStringLiteral("Not an http(s) address"));
        QTest::newRow("none") << QString() << refused;
        // Two spaces are not an empty string, so a bare emptiness test would take this for a
        // configured origin.
        QTest::newRow("blank") << QStringLiteral("  ") << refused;
        QTest::newRow("not http") << QStringLiteral("ftp://cloud.test") << refused;
        QTest::newRow("no host") << QStringLiteral("https://") << refused;
        QTest::newRow("Firebase without a key") << QString() << firebasePluginError("invalid-api-key");
        // Rethrowing a null exception pointer is undefined behaviour, so this row needs an answer
        // found without looking inside the error.
        QTest::newRow("no error object") << QString() << std::exception_ptr();
    }
    void withoutServices()
    {
        QFETCH(QString, origin);
        QFETCH(std::exception_ptr, error);
        // Lives for one row and is built while the override from initTestCase still exists.
        const AppConfigOverride none([&origin](AppConfig::Values &values) { values.cloudApiOrigin = origin; });
        const QString english = AuthLoginFeedback::notConnected(QStringLiteral("en"));
        QVERIFY(english.startsWith(QStringLiteral("This copy of Kestrova is not connected to a centre’s services")));
        QVERIFY(AuthLoginFeedback::notConnected(QStringLiteral("af")).startsWith(QStringLiteral("Hierdie kopie van Kestrova")));
        // The account flag makes no difference here, and the whole text is compared, where the
        // checks above pin only its opening words.
        QCOMPARE(AuthLoginFeedback::message(error, true), english);
        QCOMPARE(AuthLoginFeedback::message(error, false), english);
    }

private:
    // Optional so that the override starts in initTestCase and ends in cleanupTestCase rather than
    // living as long as the test object.
    std::optional<AppConfigOverride> m_config;
};

KESTROVA_GUILESS_TEST_MAIN(AuthLoginFeedbackTest)
#include "auth_login_feedback_test.moc"
