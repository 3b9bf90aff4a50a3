#include "await_task.h"
#include "fake_backend.h"
#include "test_environment.h"
#include "test_jwt.h"

#include "core/auth/jwt_claims.h"
#include "platform/google_sign_in.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

namespace {
const QString kClientId = QStringLiteral("desktop-client.apps.test");
const QString kClientSecret = QStringLiteral("desktop-secret");
// Google's codes carry a "/": it must survive the trip through the browser and the token request.
const QString kCode = QStringLiteral("4/0Ab-code_1");

enum class Consent { grant, deny, forgeState, ignore };
} // namespace
Q_DECLARE_METATYPE(Consent)
namespace {

// Google's authorization and token endpoints: the consent page redirects at once as scripted, and
// the token endpoint checks the code, the client and the PKCE verifier.
class FakeGoogle
{
public:
    explicit FakeGoogle(FakeBackend &backend)
    {
        backend.route("GET", QStringLiteral("/o/oauth2/v2/auth"), [this](const FakeRequest &r) { return consent(r); });
        backend.route("POST", QStringLiteral("/token"), [this](const FakeRequest &r) { return token(r); });
    }

    Consent mode = Consent::grant;
    bool refuseToken = false;
    QUrlQuery authorization;
    QUrlQuery tokenForm;

private:
    FakeReply consent(const FakeRequest &request)
    {
        authorization = request.query;
        QUrl back(request.queryValue(QStringLiteral("redirect_uri")));
        QUrlQuery answer;
        const QString state = request.queryValue(QStringLiteral("state"));
        switch (mode) {
        case Consent::grant:
            answer.addQueryItem(QStringLiteral("code"), QString::fromLatin1(QUrl::toPercentEncoding(kCode)));
            answer.addQueryItem(QStringLiteral("state"), QString::fromLatin1(QUrl::toPercentEncoding(state)));
            break;
        case Consent::deny:
            answer.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
            answer.addQueryItem(QStringLiteral("state"), QString::fromLatin1(QUrl::toPercentEncoding(state)));
            break;
        case Consent::forgeState:
            answer.addQueryItem(QStringLiteral("code"), QString::fromLatin1(QUrl::toPercentEncoding(kCode)));
            answer.addQueryItem(QStringLiteral("state"), QStringLiteral("forged"));
            break;
        case Consent::ignore:
            return FakeReply::raw("<html>Choose an account</html>", "text/html");
        }
        back.setQuery(answer);
        return FakeReply::redirect(back.toString(QUrl::FullyEncoded));
    }

    FakeReply token(const FakeRequest &request)
    {
        tokenForm = QUrlQuery(QString::fromUtf8(request.body));
        const QByteArray verifier = tokenForm.queryItemValue(QStringLiteral("code_verifier"), QUrl::FullyDecoded).toLatin1();
        const QString challenge = QString::fromLatin1(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                                                          .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        const bool valid = !refuseToken && !verifier.isEmpty()
            && challenge == authorization.queryItemValue(QStringLiteral("code_challenge"))
            && tokenForm.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded) == kCode
            && tokenForm.queryItemValue(QStringLiteral("grant_type")) == QLatin1String("authorization_code")
            && tokenForm.queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded) == kClientId
            && tokenForm.queryItemValue(QStringLiteral("client_secret"), QUrl::FullyDecoded) == kClientSecret
            && tokenForm.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)
                == authorization.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
        if (!valid)
            return FakeReply::json(QJsonObject{{QStringLiteral("error"), QStringLiteral("invalid_grant")}}, 400);
        const QString idToken = mintJwt(QJsonObject{{QStringLiteral("aud"), kClientId},
                                                    {QStringLiteral("email"), QStringLiteral(" pat@family.test ")},
                                                    {QStringLiteral("name"), QStringLiteral("Pat Parent")}});
        return FakeReply::json(QJsonObject{{QStringLiteral("access_token"), QStringLiteral("google-access-token")},
                                           {QStringLiteral("expires_in"), 3599},
                                           {QStringLiteral("id_token"), idToken},
                                           {QStringLiteral("scope"), QStringLiteral("openid email")},
                                           {QStringLiteral("token_type"), QStringLiteral("Bearer")}});
    }
};

bool listensOn(const QUrl &url)
{
    QTcpSocket socket;
    socket.connectToHost(url.host(), quint16(url.port()));
    return socket.waitForConnected(1000);
}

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
    return QStringLiteral("signed in");
}
} // namespace

class GoogleSignInFlowTest : public QObject
{
    Q_OBJECT

    FakeBackend m_backend;
    FakeGoogle m_google{m_backend};
    QNetworkAccessManager m_browser;
    QUrl m_openedUrl;
    QString m_browserPage;

    GoogleSignIn signIn(std::chrono::milliseconds limit = std::chrono::seconds(10)) const
    {
        return GoogleSignIn(GoogleSignInSettings{kClientId, kClientSecret, m_backend.url(QStringLiteral("/o/oauth2/v2/auth")),
                                                 m_backend.url(QStringLiteral("/token"))},
                            limit);
    }

    QUrl redirectUri() const { return QUrl(QUrlQuery(m_openedUrl).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)); }

private Q_SLOTS:
    void initTestCase()
    {
        // The browser's part: open the consent page and follow its redirect back to the app.
        GoogleSignIn::setBrowserOpener([this](const QUrl &url) {
            m_openedUrl = url;
            QNetworkReply *reply = m_browser.get(QNetworkRequest(url));
            connect(reply, &QNetworkReply::finished, this, [this, reply] {
                m_browserPage = QString::fromUtf8(reply->readAll());
                reply->deleteLater();
            });
            return true;
        });
    }

    void cleanupTestCase() { GoogleSignIn::setBrowserOpener({}); }

    void init()
    {
        m_backend.reset();
        m_google.mode = Consent::grant;
        m_google.refuseToken = false;
        m_google.authorization.clear();
        m_google.tokenForm.clear();
        m_openedUrl.clear();
        m_browserPage.clear();
    }

    void grantGivesTheAccountFromTheIdToken()
    {
        const GoogleSignInAccount account = awaitTask(signIn().signIn());
        QCOMPARE(account.accessToken, QStringLiteral("google-access-token"));
        QCOMPARE(jwt::decodeClaims(account.idToken)->value(QLatin1String("aud")).toString(), kClientId);
        QCOMPARE(account.email, QStringLiteral("pat@family.test"));
        QCOMPARE(account.displayName, QStringLiteral("Pat Parent"));

        const QUrlQuery asked = m_google.authorization;
        QCOMPARE(asked.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded), QStringLiteral("openid email"));
        QCOMPARE(asked.queryItemValue(QStringLiteral("response_type")), QStringLiteral("code"));
        QCOMPARE(asked.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
        QVERIFY(!asked.queryItemValue(QStringLiteral("state")).isEmpty());
        QCOMPARE(redirectUri().host(), QStringLiteral("127.0.0.1"));
        QVERIFY(!m_google.tokenForm.hasQueryItem(QStringLiteral("code_challenge")));
        // The browser shows the app's page, and the one-off listener is gone once the sign-in ended.
        QTRY_VERIFY(m_browserPage.contains(QStringLiteral("You can close this page.")));
        QVERIFY(!listensOn(redirectUri()));
    }

    void failures_data()
    {
        QTest::addColumn<Consent>("consent");
        QTest::addColumn<bool>("refuseToken");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("tokenRequests");
        QTest::newRow("user cancels") << Consent::deny << false << "cancelled" << 0;
        QTest::newRow("browser never returns") << Consent::ignore << false << "GOOGLE_CALLBACK_TIMEOUT" << 0;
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
        const std::chrono::milliseconds limit(failure == QLatin1String("GOOGLE_CALLBACK_TIMEOUT") ? 400 : 8000);

        QElapsedTimer elapsed;
        elapsed.start();
        QCOMPARE(failureOf(signIn(limit).signIn()), failure);
        QVERIFY(elapsed.elapsed() < 8000);
        QCOMPARE(m_backend.requestCount("POST", QStringLiteral("/token")), tokenRequests);
        QVERIFY(!listensOn(redirectUri()));
    }
};

KESTROVA_GUILESS_TEST_MAIN(GoogleSignInFlowTest)
#include "google_sign_in_flow_test.moc"
