/*
 * Answers sign-up, sign-in, profile update, password reset and token refresh requests from
 * accounts kept in memory by e-mail. The constructor registers one handler per route; a handler
 * checks the request, answers through error() on a refusal, and otherwise, except for the password
 * reset, gets new tokens from session(). session() records which e-mail a token belongs to, and
 * update() and refresh() later use those records to find the account again. An account therefore
 * has to exist before session() runs for it.
 */
#include "local/fake_firebase.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

const QString FakeFirebase::kApiKey = QStringLiteral("web-key-1");

// The handlers capture this, so the object must stay alive and at the same address for as long as
// the backend can call them.
FakeFirebase::FakeFirebase(FakeBackend &backend)
{
    backend.route("POST", QStringLiteral("/v1/accounts:signUp"), [this](const FakeRequest &r) { return signUp(r); });
    backend.route("POST", QStringLiteral("/v1/accounts:signInWithPassword"), [this](const FakeRequest &r) { return signIn(r); });
    backend.route("POST", QStringLiteral("/v1/accounts:update"), [this](const FakeRequest &r) { return update(r); });
    backend.route("POST", QStringLiteral("/v1/accounts:sendOobCode"), [this](const FakeRequest &r) { return sendOob(r); });
    backend.route("POST", QStringLiteral("/v1/accounts:signInWithIdp"), [this](const FakeRequest &r) { return idp(r); });
    backend.route("POST", QStringLiteral("/v1/accounts:signInWithCustomToken"), [this](const FakeRequest &r) { return custom(r); });
    backend.route("POST", QStringLiteral("/securetoken/v1/token"), [this](const FakeRequest &r) { return refresh(r); });
}

void FakeFirebase::clear()
{
    m_accounts.clear();
    m_idTokens.clear();
    m_refreshTokens.clear();
    customTokens.clear();
    // Numbering restarts together with the emptied token maps, so the next session gets
    // "id-token-1" again. Custom tokens are gone too and must be set anew before a custom sign-in.
    m_counter = 0;
}

void FakeFirebase::addAccount(const QString &email, const QString &password)
{
    // The uid comes from the account count before the insert: the first account gets "uid-1", the
    // next "uid-2". Accounts added by custom() and idp() count as well. An e-mail that is already
    // present has its account replaced.
    m_accounts.insert(email, Account{QStringLiteral("uid-%1").arg(m_accounts.size() + 1), password, {}});
}

// The status goes both into the body's "code" and to the reply itself, so the two agree.
FakeReply FakeFirebase::error(const QString &message, int status)
{
    return FakeReply::json(
        QJsonObject{{QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), status}, {QStringLiteral("message"), message}}}},
        status);
}

// The caller words the refusal: signUp() reports the key, while custom() and refresh() give the
// same code as for a bad token.
bool FakeFirebase::keyed(const FakeRequest &request)
{
    return request.queryValue(QStringLiteral("key")) == kApiKey;
}

// Issues a token pair sharing one number, such as "id-token-3" and "refresh-token-3". Earlier
// pairs stay valid until clear(), so one account can hold several sessions. For an unknown e-mail
// the uid would be empty.
QJsonObject FakeFirebase::session(const QString &email)
{
    const Account account = m_accounts.value(email);
    const QString idToken = QStringLiteral("id-token-%1").arg(++m_counter);
    const QString refreshToken = QStringLiteral("refresh-token-%1").arg(m_counter);
    m_idTokens.insert(idToken, email);
    m_refreshTokens.insert(refreshToken, email);
    return QJsonObject{{QStringLiteral("localId"), account.uid},
                       {QStringLiteral("email"), email},
                       {QStringLiteral("displayName"), account.displayName},
                       {QStringLiteral("idToken"), idToken},
                       {QStringLiteral("refreshToken"), refreshToken},
                       {QStringLiteral("expiresIn"), QStringLiteral("3600")}};
}

FakeReply FakeFirebase::signUp(const FakeRequest &request)
{
    if (!keyed(request))
        return error(QStringLiteral("API key not valid. Please pass a valid API key."));
    const QJsonObject body = request.json().toObject();
    const QString email = body.value(QLatin1String("email")).toString();
    // The e-mail is checked before the password, so a known e-mail with a short password answers
    // EMAIL_EXISTS. Five characters are refused, six are accepted.
    if (m_accounts.contains(email))
        return error(QStringLiteral("EMAIL_EXISTS"));
    if (body.value(QLatin1String("password")).toString().size() < 6)
        return error(QStringLiteral("WEAK_PASSWORD : Password should be at least 6 characters"));
    addAccount(email, body.value(QLatin1String("password")).toString());
    return FakeReply::json(session(email));
}

FakeReply FakeFirebase::custom(const FakeRequest &request)
{
    const QString token = request.json().toObject().value(QLatin1String("token")).toString();
    if (!keyed(request) || !customTokens.contains(token))
        return error(QStringLiteral("INVALID_CUSTOM_TOKEN"));
    const QString email = QStringLiteral("custom-%1@family.test").arg(customTokens.value(token));
    m_accounts.insert(email, Account{customTokens.value(token), {}, {}});
    QJsonObject answer = session(email);
    // Like the real service: the user is named only inside the ID token.
    answer.remove(QStringLiteral("localId"));
    // The token has the three dot-separated parts of a JWT, and its middle part is the claims in
    // unpadded Base64url, so a client can read "user_id" from it. The last part is fixed text, not
    // a computed signature.
    const QByteArray claims = QJsonDocument(QJsonObject{{QStringLiteral("user_id"), customTokens.value(token)}}).toJson(QJsonDocument::Compact);
    const QString idToken = QStringLiteral("eyJhbGciOiJub25lIn0.") + QString::fromLatin1(claims.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) + QStringLiteral(".sig");
    // session() knows only its numbered token, so the replacement must be recorded here for
    // update() and emailOfIdToken() to find the account.
    m_idTokens.insert(idToken, email);
    answer.insert(QStringLiteral("idToken"), idToken);
    return FakeReply::json(answer);
}

FakeReply FakeFirebase::signIn(const FakeRequest &request)
{
    const QJsonObject body = request.json().toObject();
    const QString email = body.value(QLatin1String("email")).toString();
    // An unknown e-mail and a wrong password get the same answer, so a client cannot tell them
    // apart.
    if (!m_accounts.contains(email) || m_accounts.value(email).password != body.value(QLatin1String("password")).toString())
        return error(QStringLiteral("INVALID_LOGIN_CREDENTIALS"));
    return FakeReply::json(session(email));
}

FakeReply FakeFirebase::update(const FakeRequest &request)
{
    const QJsonObject body = request.json().toObject();
    const QString email = m_idTokens.value(body.value(QLatin1String("idToken")).toString());
    if (email.isEmpty())
        return error(QStringLiteral("INVALID_ID_TOKEN"));
    // A body without "displayName" empties the name. The answer carries a new token pair along
    // with the new name.
    m_accounts[email].displayName = body.value(QLatin1String("displayName")).toString();
    return FakeReply::json(session(email));
}

// Nothing is sent or stored; the answer only repeats the e-mail.
FakeReply FakeFirebase::sendOob(const FakeRequest &request)
{
    const QJsonObject body = request.json().toObject();
    const QString email = body.value(QLatin1String("email")).toString();
    if (body.value(QLatin1String("requestType")).toString() != QLatin1String("PASSWORD_RESET"))
        return error(QStringLiteral("INVALID_REQ_TYPE"));
    if (!m_accounts.contains(email))
        return error(QStringLiteral("EMAIL_NOT_FOUND"));
    return FakeReply::json(QJsonObject{{QStringLiteral("email"), email}});
}

FakeReply FakeFirebase::idp(const FakeRequest &request)
{
    // "postBody" is a URL-encoded form held in a JSON string. The tokens are read fully decoded so
    // that percent-escaped characters match the plain configured values.
    const QUrlQuery postBody(request.json().toObject().value(QLatin1String("postBody")).toString());
    if (postBody.queryItemValue(QStringLiteral("providerId")) != QLatin1String("google.com")
        || postBody.queryItemValue(QStringLiteral("id_token"), QUrl::FullyDecoded) != googleIdToken
        || postBody.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded) != googleAccessToken)
        return error(QStringLiteral("INVALID_IDP_RESPONSE : Invalid Idp Response"));
    // Only the first sign-in creates the account. Later ones keep what is there, including a name
    // set through update() or a uid given by addAccount().
    if (!m_accounts.contains(googleEmail))
        m_accounts.insert(googleEmail, Account{googleUid, {}, googleName});
    return FakeReply::json(session(googleEmail));
}

FakeReply FakeFirebase::refresh(const FakeRequest &request)
{
    // This route takes a form body instead of JSON and answers with snake_case names, so the
    // session's fields are renamed below. The refresh token used is not withdrawn and can be used
    // again.
    const QUrlQuery form(QString::fromUtf8(request.body));
    const QString email = m_refreshTokens.value(form.queryItemValue(QStringLiteral("refresh_token")));
    if (!keyed(request) || form.queryItemValue(QStringLiteral("grant_type")) != QLatin1String("refresh_token") || email.isEmpty())
        return error(QStringLiteral("INVALID_REFRESH_TOKEN"));
    const QJsonObject fresh = session(email);
    return FakeReply::json(QJsonObject{{QStringLiteral("id_token"), fresh.value(QLatin1String("idToken"))},
                                       {QStringLiteral("refresh_token"), fresh.value(QLatin1String("refreshToken"))},
                                       {QStringLiteral("expires_in"), QStringLiteral("3600")},
                                       {QStringLiteral("user_id"), fresh.value(QLatin1String("localId"))}});
}
