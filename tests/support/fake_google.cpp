/*
 * Plays Google and the browser in a sign-in that runs over loopback HTTP. FakeBrowser fetches the
 * address the app wants opened, consent() stores the query and redirects to the app, and the app
 * then posts its code to token(). That method checks the form against the stored query, so a token
 * request succeeds only after a consent request. Both classes keep what they saw in public fields
 * until reset().
 */
#include "fake_google.h"

#include "local/unsigned_jwt.h"

#include "platform/google_sign_in.h"

#include <QCryptographicHash>
#include <QJsonObject>
#include <QNetworkReply>

const QString FakeGoogle::kClientId = QStringLiteral("desktop-client.apps.test");
const QString FakeGoogle::kClientSecret = QStringLiteral("desktop-secret");
const QString FakeGoogle::kCode = QStringLiteral("4/0Ab-code_1");
const QString FakeGoogle::kAccessToken = QStringLiteral("google-access-token");
const QString FakeGoogle::kAuthorizationPath = QStringLiteral("/o/oauth2/v2/auth");
const QString FakeGoogle::kTokenPath = QStringLiteral("/token");

// The routes capture this object, so it has to stay alive and in place for as long as the backend
// may call them.
FakeGoogle::FakeGoogle(FakeBackend &backend)
{
    backend.route("GET", kAuthorizationPath, [this](const FakeRequest &r) { return consent(r); });
    backend.route("POST", kTokenPath, [this](const FakeRequest &r) { return token(r); });
}

QString FakeGoogle::idToken()
{
    // The e-mail has a space on either side, so a test can tell whether the app trims it.
    return mintJwt(QJsonObject{{QStringLiteral("aud"), kClientId},
                               {QStringLiteral("email"), QStringLiteral(" pat@family.test ")},
                               {QStringLiteral("name"), QStringLiteral("Pat Parent")}});
}

// Restores the granting script and forgets the recorded requests; the routes stay registered in
// the backend.
void FakeGoogle::reset()
{
    mode = Consent::grant;
    refuseToken = false;
    authorization.clear();
    tokenForm.clear();
}

FakeReply FakeGoogle::consent(const FakeRequest &request)
{
    authorization = request.query;
    QUrl back(request.queryValue(QStringLiteral("redirect_uri")));
    QUrlQuery answer;
    // addQueryItem expects encoded text, so the state is decoded from the request and encoded
    // again. In the same way kCode travels as "4%2F0Ab-code_1" and reads as "4/0Ab-code_1" once
    // decoded.
    const QString state = QString::fromLatin1(QUrl::toPercentEncoding(request.queryValue(QStringLiteral("state"))));
    switch (mode) {
    case Consent::grant:
        answer.addQueryItem(QStringLiteral("code"), QString::fromLatin1(QUrl::toPercentEncoding(kCode)));
        answer.addQueryItem(QStringLiteral("state"), state);
        break;
    case Consent::deny:
        answer.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
        answer.addQueryItem(QStringLiteral("state"), state);
        break;
    // The code is the right one and just the state differs, so an app that refuses this answer
    // does so because of the state.
    case Consent::forgeState:
        answer.addQueryItem(QStringLiteral("code"), QString::fromLatin1(QUrl::toPercentEncoding(kCode)));
        answer.addQueryItem(QStringLiteral("state"), QStringLiteral("forged"));
        break;
    // A page without a redirect: the app's listener hears nothing, as when the user leaves the
    // consent page open.
    case Consent::ignore:
        return FakeReply::raw("<html>Choose an account</html>", "text/html");
    }
    // Replaces any query that the redirect address already had.
    back.setQuery(answer);
    return FakeReply::redirect(back.toString(QUrl::FullyEncoded));
}

FakeReply FakeGoogle::token(const FakeRequest &request)
{
    tokenForm = QUrlQuery(QString::fromUtf8(request.body));
    const QByteArray verifier = tokenForm.queryItemValue(QStringLiteral("code_verifier"), QUrl::FullyDecoded).toLatin1();
    // The S256 rule of PKCE: the SHA-256 of the verifier in URL-safe Base64 without padding, so 32
    // bytes become 43 characters. It must equal the code_challenge sent to the consent page.
    const QString challenge = QString::fromLatin1(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                                                      .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // An empty verifier is refused by itself, because its hash would still match a challenge made
    // from an empty string. Values that may hold escapes are compared decoded, as the two requests
    // may escape them differently. Whichever check fails, the app gets the same invalid_grant
    // reply.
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
    return FakeReply::json(QJsonObject{{QStringLiteral("access_token"), kAccessToken},
                                       {QStringLiteral("expires_in"), 3599},
                                       {QStringLiteral("id_token"), idToken()},
                                       {QStringLiteral("scope"), QStringLiteral("openid email")},
                                       {QStringLiteral("token_type"), QStringLiteral("Bearer")}});
}

void FakeBrowser::install()
{
    // The opener returns before the page has loaded; the rest happens in the event loop, where Qt
    // 6 follows the redirect by default. The lambda holds this object, so uninstall() has to run
    // before it is destroyed.
    GoogleSignIn::setBrowserOpener([this](const QUrl &url) {
        openedUrl = url;
        QNetworkReply *reply = m_network.get(QNetworkRequest(url));
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            // Runs after a failed request too, with whatever body arrived. Under Consent::ignore
            // there is no redirect, so this is the consent page's own HTML.
            page = QString::fromUtf8(reply->readAll());
            reply->deleteLater();
        });
        return true;
    });
}

void FakeBrowser::uninstall()
{
    GoogleSignIn::setBrowserOpener({});
}

void FakeBrowser::reset()
{
    openedUrl.clear();
    page.clear();
}

#include "moc_fake_google.cpp"
