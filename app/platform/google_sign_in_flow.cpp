// The Google sign-in library: the OAuth flow of Qt Network Authorization behind App's
// GoogleSignInBackend, loaded by App on the first Google sign-in.
#include "platform/google_sign_in_backend.h"

#include "core/async.h"
#include "core/logging.h"
#include "platform/auth/jwt_claims.h"
#include "platform/auth/sign_in_credential.h"
#include "platform/http_client_codec.h"
#include "platform/libraries/app_library.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthHttpServerReplyHandler>
#include <QRandomGenerator>
#include <QTimer>

#include <memory>

namespace {
QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray randomBase64Url(int byteCount)
{
    QByteArray bytes(byteCount, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return base64Url(bytes);
}

QString claimText(const QJsonObject &claims, const QString &name)
{
    const QJsonValue value = claims.value(name);
    return value.isString() ? value.toString().trimmed() : QString();
}

bool sameEndpoint(const QUrl &a, const QUrl &b)
{
    return a.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash)
        == b.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash);
}

// One sign-in: its own loopback listener, flow and network manager, all gone when it ends.
class Attempt : public QObject
{
public:
    static constexpr int kLingerMs = 2000;

    Attempt(const GoogleSignInSettings &settings, std::chrono::milliseconds limit, GoogleSignIn::BrowserOpener opener)
        : m_flow(&m_network), m_tokenUrl(settings.tokenUrl), m_opener(std::move(opener))
    {
        m_handler = new QOAuthHttpServerReplyHandler(QHostAddress(QHostAddress::LocalHost), 0, this);
        m_handler->setCallbackText(QStringLiteral("Kestrova received your Google sign-in. You can close this page."));

        m_flow.setClientIdentifier(settings.clientId);
        if (!settings.clientSecret.isEmpty())
            m_flow.setClientIdentifierSharedKey(settings.clientSecret);
        m_flow.setAuthorizationUrl(settings.authorizationUrl);
        m_flow.setAccessTokenUrl(settings.tokenUrl);
        m_flow.setScope(QStringLiteral("openid email"));
        // The flow drops a return whose state differs from this one; a URL-safe value survives every
        // encoding on the way.
        m_flow.setState(QString::fromLatin1(randomBase64Url(24)));
        m_flow.setReplyHandler(m_handler);

        const QByteArray verifierBytes = randomBase64Url(48);
        const QString challenge = QString::fromLatin1(base64Url(QCryptographicHash::hash(verifierBytes, QCryptographicHash::Sha256)));
        const QString verifier = QString::fromLatin1(verifierBytes);
        m_flow.setModifyParametersFunction([challenge, verifier](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant> *parameters) {
            if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
                parameters->replace(QStringLiteral("code_challenge"), challenge);
                parameters->replace(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
            } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
                parameters->replace(QStringLiteral("code_verifier"), verifier);
                // Qt 6.4 hands the code over still percent-encoded and encodes it once more when it
                // builds the form, so Google would receive "4%252F..." for "4/...".
                const QString code = parameters->value(QStringLiteral("code")).toString();
                if (code.contains(QLatin1Char('%')))
                    parameters->replace(QStringLiteral("code"), QUrl::fromPercentEncoding(code.toUtf8()));
            }
        });

        connect(&m_flow, &QAbstractOAuth::authorizeWithBrowser, this, &Attempt::openBrowser);
        connect(&m_flow, &QAbstractOAuth::granted, this, &Attempt::onGranted);
        connect(&m_flow, &QAbstractOAuth2::error, this, &Attempt::onRedirectError);
        // The flow only warns when the token request fails; watch the answer to end at once.
        connect(&m_network, &QNetworkAccessManager::finished, this, &Attempt::onNetworkReply);
        // The token request carries the code, the verifier and the client secret: a redirect is a
        // failed answer, never a reason to post them elsewhere.
        m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);

        m_limit.setSingleShot(true);
        m_limit.setInterval(limit);
        connect(&m_limit, &QTimer::timeout, this, [this] {
            qCWarning(lcStartup).noquote() << "⚠️ [google] the browser did not return in time";
            fail(std::make_exception_ptr(GoogleCallbackTimeoutException()));
        });
    }

    SharedResult<GoogleSignInAccount> result() const { return m_result; }

    void start()
    {
        if (!m_handler->isListening()) {
            fail(std::make_exception_ptr(GoogleSignInException(QStringLiteral("Could not listen for the browser's return on 127.0.0.1."))));
            return;
        }
        m_limit.start();
        m_flow.grant();
    }

    // Ends the attempt but lets the browser's page be delivered before the listener goes away.
    void retire()
    {
        finish();
        QTimer::singleShot(kLingerMs, this, &QObject::deleteLater);
    }

    // Stops listening at once; later answers are ignored.
    void finish()
    {
        m_limit.stop();
        m_handler->close();
        m_network.disconnect(this);
        m_flow.disconnect(this);
    }

private:
    void openBrowser(const QUrl &url)
    {
        const bool opened = m_opener ? m_opener(url) : QDesktopServices::openUrl(url);
        if (!opened)
            fail(std::make_exception_ptr(GoogleSignInException(QStringLiteral("Could not open the browser for Google sign-in."))));
    }

    void onGranted()
    {
        GoogleSignInAccount account;
        account.accessToken = m_flow.token();
        account.idToken = m_flow.extraTokens().value(QStringLiteral("id_token")).toString().trimmed();
        for (const QString &token : {account.accessToken, account.idToken}) {
            if (!token.isEmpty() && !sign_in_credential::isTokenText(token)) {
                fail(std::make_exception_ptr(GoogleSignInException(InvalidSignInAnswerException::kMessage)));
                return;
            }
        }
        if (const std::optional<QJsonObject> claims = jwt::decodeClaims(account.idToken)) {
            account.email = claimText(*claims, QStringLiteral("email"));
            account.displayName = claimText(*claims, QStringLiteral("name"));
        }
        finish();
        m_result.complete(std::move(account));
    }

    void onRedirectError(const QString &error, const QString &description, const QUrl &)
    {
        if (error == QLatin1String("access_denied")) {
            qCDebug(lcStartup).noquote() << "[google] the user cancelled";
            fail(std::make_exception_ptr(GoogleCancelledException()));
            return;
        }
        // What came back through the browser is outside text, and the error's text is logged.
        const QString code = loggableServerText(error, 64);
        const QString detail = loggableServerText(description);
        qCWarning(lcStartup).noquote() << "⚠️ [google] sign-in refused:" << code;
        fail(std::make_exception_ptr(GoogleSignInException(
            detail.isEmpty() ? QStringLiteral("Google refused the sign-in: ") + code
                             : QStringLiteral("Google refused the sign-in: %1 (%2)").arg(code, detail))));
    }

    void onNetworkReply(QNetworkReply *reply)
    {
        if (!sameEndpoint(reply->url(), m_tokenUrl))
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() == QNetworkReply::NoError) {
            if (status >= 300 && status < 400) {
                qCWarning(lcStartup).noquote() << "⚠️ [google] token request redirected:" << status;
                fail(std::make_exception_ptr(GoogleSignInException(
                    QStringLiteral("The Google token request was redirected (HTTP %1).").arg(status))));
            }
            return;
        }
        if (status == 0) {
            qCWarning(lcStartup).noquote() << "⚠️ [google] the token endpoint could not be reached";
            fail(std::make_exception_ptr(GoogleSignInNetworkException(QStringLiteral("network_error: the Google token endpoint could not be reached."))));
            return;
        }
        // Only Google's error code: the rest of the answer is not for logs or screens.
        const QString code =
            loggableServerText(QJsonDocument::fromJson(reply->peek(4096)).object().value(QLatin1String("error")).toString(), 64);
        qCWarning(lcStartup).noquote() << "⚠️ [google] token request refused:" << status << code;
        fail(std::make_exception_ptr(GoogleSignInException(
            QStringLiteral("The Google token request was refused (HTTP %1%2).").arg(status).arg(code.isEmpty() ? QString() : QStringLiteral(", ") + code))));
    }

    void fail(std::exception_ptr error)
    {
        finish();
        m_result.fail(std::move(error));
    }

    QNetworkAccessManager m_network;
    QOAuth2AuthorizationCodeFlow m_flow;
    QOAuthHttpServerReplyHandler *m_handler = nullptr;
    QUrl m_tokenUrl;
    GoogleSignIn::BrowserOpener m_opener;
    QTimer m_limit;
    SharedResult<GoogleSignInAccount> m_result;
};

struct RetireAttempt
{
    void operator()(Attempt *attempt) const { attempt->retire(); }
};

class QtGoogleSignInBackend : public GoogleSignInBackend
{
public:
    QCoro::Task<GoogleSignInAccount> signIn(GoogleSignInSettings settings, std::chrono::milliseconds callbackLimit,
                                            GoogleSignIn::BrowserOpener opener) override
    {
        // Owned by this frame: when the caller drops the task, the listener goes with it.
        const std::unique_ptr<Attempt, RetireAttempt> attempt(new Attempt(settings, callbackLimit, std::move(opener)));
        const SharedResult<GoogleSignInAccount> result = attempt->result();
        attempt->start();
        co_return co_await result;
    }
};
} // namespace

KESTROVA_LIBRARY_ENTRY void *kestrovaGoogleSignInBackend(int version)
{
    return app_library::libraryBackend<GoogleSignInBackend, QtGoogleSignInBackend>(version);
}
