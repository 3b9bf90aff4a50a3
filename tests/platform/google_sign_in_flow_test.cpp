/*
 * Runs the Google sign-in from opening the browser to the finished account, with a fake browser
 * and a fake Google in place of the real ones. The fake's mode decides how the consent page
 * answers, and the sign-in either returns an account or throws, which failureOf turns into a word
 * that a table row can compare. The address the browser was told to open is kept, so that a test
 * can read the redirect address from it and check that nothing listens there once the sign-in is
 * over.
 */
#include "await_task.h"
#include "local/fake_backend.h"
#include "fake_google.h"
#include "test_environment.h"

#include "platform/auth/jwt_claims.h"
#include "platform/google_sign_in.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

using Consent = FakeGoogle::Consent;

namespace {
// Makes a real TCP connection to find out. It gives true when the connection is up within one
// second, and false when it is refused or takes longer.
bool listensOn(const QUrl &url)
{
    QTcpSocket socket;
    socket.connectToHost(url.host(), quint16(url.port()));
    return socket.waitForConnected(1000);
}

// Handlers are tried in order: the two Google exceptions become fixed words first, and another
// AppException gives its own message, such as GOOGLE_CALLBACK_TIMEOUT. The 10 second wait is
// longer than the 8 seconds a failure test allows at most, so the sign-in's own limit passes
// first.
QString failureOf(QCoro::Task<GoogleSignInAccount> task)
{
    try {
        awaitTask(std::move(task), 10000);
    } catch (const GoogleCancelledException &) {
        return QStringLiteral("cancelled");
    } catch (const GoogleSignInException &) {
        return QStringLiteral("refused");
    } catch (const AppException &e) {
        return e.message();
    }
    // No row expects this word, so a sign-in that succeeds by mistake fails the comparison.
    return QStringLiteral("signed in");
}
} // namespace

class GoogleSignInFlowTest : public QObject
{
    Q_OBJECT

    FakeBackend m_backend;
    FakeGoogle m_google{m_backend};
    FakeBrowser m_browser;

    // The returned object is used as a temporary. It lives to the end of the full expression, so
    // it is still there while awaitTask waits inside that expression.
    GoogleSignIn signIn(std::chrono::milliseconds limit = std::chrono::seconds(10)) const
    {
        return GoogleSignIn(GoogleSignInSettings{FakeGoogle::kClientId, FakeGoogle::kClientSecret,
                                                 m_backend.url(FakeGoogle::kAuthorizationPath), m_backend.url(FakeGoogle::kTokenPath)},
                            limit);
    }

    // Usable once a sign-in has opened the browser. The address is percent-encoded inside the
    // query, so it is decoded fully before it is parsed as a URL of its own.
    QUrl redirectUri() const
    {
        return QUrl(QUrlQuery(m_browser.openedUrl).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    }

private Q_SLOTS:
    void initTestCase() { m_browser.install(); }
    void cleanupTestCase() { m_browser.uninstall(); }

    void init()
    {
        m_backend.reset();
        m_google.reset();
        m_browser.reset();
    }

    void grantGivesTheAccountFromTheIdToken()
    {
        const GoogleSignInAccount account = awaitTask(signIn().signIn());
        QCOMPARE(account.accessToken, QStringLiteral("google-access-token"));
        // The aud claim names the client a token was issued for, so it has to equal the client id
        // of this sign-in.
        QCOMPARE(jwt::decodeClaims(account.idToken)->value(QLatin1String("aud")).toString(), FakeGoogle::kClientId);
        QCOMPARE(account.email, QStringLiteral("pat@family.test"));
        QCOMPARE(account.displayName, QStringLiteral("Pat Parent"));

        const QUrlQuery asked = m_google.authorization;
        QCOMPARE(asked.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded), QStringLiteral("openid email"));
        QCOMPARE(asked.queryItemValue(QStringLiteral("response_type")), QStringLiteral("code"));
        // S256 is the hashed form of PKCE. The challenge belongs to the authorization request,
        // which is why the token form is checked below not to contain it.
        QCOMPARE(asked.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
        QVERIFY(!asked.queryItemValue(QStringLiteral("state")).isEmpty());
        QCOMPARE(redirectUri().host(), QStringLiteral("127.0.0.1"));
        QVERIFY(!m_google.tokenForm.hasQueryItem(QStringLiteral("code_challenge")));
        // The browser shows the app's page, and the one-off listener is gone once the sign-in ended.
        QTRY_VERIFY(m_browser.page.contains(QStringLiteral("You can close this page.")));
        QVERIFY(!listensOn(redirectUri()));
    }

    void failures_data()
    {
        QTest::addColumn<Consent>("consent");
        QTest::addColumn<bool>("refuseToken");
        QTest::addColumn<QString>("failure");
        // Counts calls to the token endpoint: 0 where no usable code came back from the browser, 1
        // where consent was given and the exchange itself was refused.
        QTest::addColumn<int>("tokenRequests");
        QTest::newRow("user cancels") << Consent::deny << false << "cancelled" << 0;
        QTest::newRow("browser never returns") << Consent::ignore << false << "GOOGLE_CALLBACK_TIMEOUT" << 0;
        // An answer with the wrong state does not end the sign-in. It goes on waiting for the
        // right one, so this row ends just like a browser that never returns.
        QTest::newRow("forged state is ignored") << Consent::forgeState << false << "GOOGLE_CALLBACK_TIMEOUT" << 0;
        QTest::newRow("token endpoint refuses") << Consent::grant << true << "refused" << 1;
    }
    void failures()
    {
        QFETCH(Consent, consent);
        QFETCH(bool, refuseToken);
        QFETCH(QString, failure);
        QFETCH(int, tokenRequests);
        m_google.mode = consent;
        m_google.refuseToken = refuseToken;
        // The timeout rows have to sit out the whole limit, so they get 400 ms. The others get
        // 8000 ms, and finishing sooner proves that they ended for their own reason.
        const std::chrono::milliseconds limit(failure == QLatin1String("GOOGLE_CALLBACK_TIMEOUT") ? 400 : 8000);

        QElapsedTimer elapsed;
        elapsed.start();
        QCOMPARE(failureOf(signIn(limit).signIn()), failure);
        QVERIFY(elapsed.elapsed() < 8000);
        QCOMPARE(m_backend.requestCount("POST", QStringLiteral("/token")), tokenRequests);
        // The listener has to be gone after a failure as well, not just after a successful
        // sign-in.
        QVERIFY(!listensOn(redirectUri()));
    }
};

KESTROVA_GUILESS_TEST_MAIN(GoogleSignInFlowTest)
#include "google_sign_in_flow_test.moc"
