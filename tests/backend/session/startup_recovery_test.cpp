/*
 * Checks how StartupRecovery sorts a failed start into network, authentication or fatal, which
 * message a network failure gets, and how the exception types word themselves. Two helpers build
 * the failures as std::exception_ptr, the form in which classify and networkMessage take them, so
 * that different exception types and their causes can stand in one data table. A slot with a _data
 * partner runs once for each row that partner adds. The slots share no state, so their order does
 * not matter.
 */
#include "test_environment.h"
#include "test_metatypes.h"

#include "backend/api/api_exceptions.h"
#include "core/app_exception.h"
#include "backend/session/startup_recovery.h"
#include "platform/http_types.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QTest>

#include <stdexcept>

// Lets the enum be a column type for addColumn and QFETCH. The macro must stand at global scope,
// ahead of the first table that uses the type.
Q_DECLARE_METATYPE(StartupFailureKind)

namespace {
HttpRequestOptions request()
{
    HttpRequestOptions options;
    options.method = "POST";
    options.path = QStringLiteral("/auth/login");
    return options;
}

// Without a status the response stays empty, which is how a request that got no answer looks. With
// one, the response carries that code and nothing else is set on it.
std::exception_ptr transport(HttpErrorKind kind, std::optional<int> status = std::nullopt, QString networkText = {},
                             std::exception_ptr cause = {})
{
    std::optional<HttpResponse> response;
    if (status) {
        response = HttpResponse();
        response->statusCode = *status;
    }
    return std::make_exception_ptr(HttpException(kind, request(), response, std::move(networkText), std::move(cause)));
}

// make_exception_ptr stores the static type E, so pass the concrete exception: a reference to a
// base class would be sliced and classified as the base.
template<typename E>
std::exception_ptr error(E e)
{
    return std::make_exception_ptr(std::move(e));
}
} // namespace

class StartupRecoveryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void classify_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<StartupFailureKind>("expected");
        using K = StartupFailureKind;
        const auto gateway = [](int status) { return error(GatewayHttpException(status, QStringLiteral("GET"), QStringLiteral("/app/bootstrap"), {})); };

        QTest::newRow("time-out") << error(TimeoutException(QStringLiteral("restore"))) << K::network;
        QTest::newRow("socket error") << transport(HttpErrorKind::connectionError, std::nullopt, QStringLiteral("ConnectionRefusedError")) << K::network;
        QTest::newRow("gateway 401") << gateway(401) << K::authentication;
        QTest::newRow("gateway 500") << gateway(500) << K::network;
        QTest::newRow("gateway 503") << gateway(503) << K::network;
        QTest::newRow("gateway 404") << gateway(404) << K::fatal;
        // 499 and 500 mark the edge: 401 apart, the tested 4xx codes of the gateway are fatal, and
        // from 500 on the failure counts as a network one.
        QTest::newRow("gateway 499") << gateway(499) << K::fatal;
        QTest::newRow("transport 401") << transport(HttpErrorKind::badResponse, 401) << K::authentication;
        QTest::newRow("transport 401 with cause") << transport(HttpErrorKind::badResponse, 401, {}, error(ApiException(401, QStringLiteral("no")))) << K::authentication;
        QTest::newRow("transport 502") << transport(HttpErrorKind::badResponse, 502) << K::network;
        // Without a response the kind makes no difference: even badResponse and cancel must come
        // out as network.
        for (HttpErrorKind kind : {HttpErrorKind::connectionError, HttpErrorKind::connectionTimeout, HttpErrorKind::sendTimeout,
                                   HttpErrorKind::receiveTimeout, HttpErrorKind::badResponse, HttpErrorKind::cancel, HttpErrorKind::unknown}) {
            QTest::addRow("no response, %s", qPrintable(httpErrorKindName(kind))) << transport(kind) << K::network;
        }
        // A refused request never got an answer, whatever its cause.
        QTest::newRow("no response, session expired cause")
            << transport(HttpErrorKind::unknown, std::nullopt, {}, error(AuthExpiredException())) << K::network;
        QTest::newRow("400 bad response") << transport(HttpErrorKind::badResponse, 400) << K::fatal;
        QTest::newRow("404 unknown") << transport(HttpErrorKind::unknown, 404) << K::fatal;
        // The same 400 is fatal two rows up; here the receive time-out outweighs the status.
        QTest::newRow("400 receive time-out") << transport(HttpErrorKind::receiveTimeout, 400) << K::network;
        QTest::newRow("session expired") << error(AuthExpiredException()) << K::authentication;
        QTest::newRow("invalid credentials") << error(InvalidCredentialsException()) << K::authentication;
        // The type decides, not the number alone: 503 is a network failure from the gateway or the
        // transport, but fatal in an ApiException.
        QTest::newRow("api exception") << error(ApiException(503, QStringLiteral("down"))) << K::fatal;
        QTest::newRow("state error") << error(StateError(QStringLiteral("Your account changed."))) << K::fatal;
        QTest::newRow("std error") << error(std::runtime_error("boom")) << K::fatal;
        // A null pointer must be accepted and classified, not rethrown, since rethrowing a null
        // exception_ptr is undefined behaviour.
        QTest::newRow("no error") << std::exception_ptr() << K::fatal;
    }

    void classify()
    {
        // This local hides the helper template of the same name for the rest of the slot.
        QFETCH(std::exception_ptr, error);
        QFETCH(StartupFailureKind, expected);
        // Comparing the names instead of the enum values makes a mismatch print readable words.
        QCOMPARE(startupFailureKindName(StartupRecovery::classify(error)), startupFailureKindName(expected));
    }

    void networkMessage_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("expected");
        const QString secure = StartupRecovery::kSecureConnectionMessage;
        const QString slow = StartupRecovery::kTimeoutMessage;
        const QString unreachable = StartupRecovery::kUnreachableMessage;

        QTest::newRow("time-out") << error(TimeoutException(QStringLiteral("gateway bootstrap"))) << slow;
        // The word in the text wins over the type: a TimeoutException would otherwise get the slow
        // message, as in the row above.
        QTest::newRow("time-out naming a certificate") << error(TimeoutException(QStringLiteral("certificate check"))) << secure;
        QTest::newRow("TLS handshake of the transport") << transport(HttpErrorKind::connectionError, std::nullopt, QStringLiteral("SslHandshakeFailedError")) << secure;
        QTest::newRow("refused connection") << transport(HttpErrorKind::connectionError, std::nullopt, QStringLiteral("ConnectionRefusedError")) << unreachable;
        // A time-out reported by the transport reads as unreachable; the slow message belongs to
        // TimeoutException.
        QTest::newRow("transport receive time-out") << transport(HttpErrorKind::receiveTimeout) << unreachable;
        // The exception itself has no telling text here, so the words must be found in its cause,
        // and in capitals.
        QTest::newRow("cause names the certificate")
            << transport(HttpErrorKind::unknown, std::nullopt, {}, error(std::runtime_error("CERTIFICATE_VERIFY_FAILED"))) << secure;
        QTest::newRow("server error") << transport(HttpErrorKind::badResponse, 503) << unreachable;
    }

    void networkMessage()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, expected);
        QCOMPARE(StartupRecovery::networkMessage(error), expected);
    }

    void clockOrCertificateWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("handshake") << "Handshake failed" << true;
        QTest::newRow("certificate") << "bad CERTIFICATE" << true;
        QTest::newRow("tls") << "TLS alert" << true;
        QTest::newRow("secure channel") << "could not establish a Secure Channel" << true;
        QTest::newRow("not yet valid") << "the cert is not yet valid" << true;
        QTest::newRow("expired certificate") << "expired certificate" << true;
        QTest::newRow("plain refusal") << "Connection refused" << false;
        // "secure" counts only as part of a longer phrase such as "secure channel", while letter
        // case is ignored throughout the table.
        QTest::newRow("secure alone") << "secure" << false;
        QTest::newRow("empty") << "" << false;
    }

    void clockOrCertificateWords()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(StartupRecovery::looksLikeClockOrCertificateFailure(error(std::runtime_error(text.toStdString()))), expected);
    }

    void errorTypesReadAsTheirOwnWords()
    {
        QCOMPARE(InvalidCredentialsException().toString(), QStringLiteral("User not recognised by our system, or email and password is wrong."));
        QCOMPARE(QString::fromUtf8(InvalidCredentialsException().what()), InvalidCredentialsException::kMessage);
        QCOMPARE(AuthExpiredException(QStringLiteral("Session expired.")).message(), QStringLiteral("Session expired."));

        const ApiException api(409, QStringLiteral("Taken"), QJsonObject{{QStringLiteral("code"), QStringLiteral("X")}});
        QCOMPARE(api.statusCode(), std::optional<int>(409));
        QCOMPARE(api.message(), QStringLiteral("Taken"));
        QCOMPARE(api.details().toObject().value(QStringLiteral("code")).toString(), QStringLiteral("X"));
        // A missing status stays empty and does not turn into 0.
        QVERIFY(!ApiException(std::nullopt, QStringLiteral("m")).statusCode());
    }

    void gatewayTextShowsTheStartOfTheBody_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("shown");
        QTest::newRow("200") << 200 << QString(200, QLatin1Char('b'));
        // Up to 200 characters are shown whole. With 201, the first 197 and three dots are shown,
        // which again makes 200.
        QTest::newRow("201") << 201 << QString(197, QLatin1Char('b')) + QStringLiteral("...");
        QTest::newRow("empty") << 0 << QString();
    }

    void gatewayTextShowsTheStartOfTheBody()
    {
        QFETCH(int, length);
        QFETCH(QString, shown);
        const QString body = QString(length, QLatin1Char('b'));
        // The path is already percent-encoded and must appear in the text as it is, neither
        // decoded nor encoded twice.
        const GatewayHttpException e(502, QStringLiteral("PATCH"), QStringLiteral("/v1/learners/a%20b"), body);
        QCOMPARE(e.toString(), QStringLiteral("GatewayHttpException(502 PATCH /v1/learners/a%20b): ") + shown);
        // The cut applies to the text alone; body() still returns every character.
        QCOMPARE(e.body(), body);
        QCOMPARE(e.statusCode(), 502);
    }
};

KESTROVA_GUILESS_TEST_MAIN(StartupRecoveryTest)
#include "startup_recovery_test.moc"
