/*
 * Pairs a device to a child and then serves that child's home, lesson start and cached home.
 * Pairing runs from the typed or scanned text through pairingSecret() to one POST, whose token
 * becomes the stored session token if the session has not changed meanwhile. The repository
 * methods go through FamilyRepository's request(), while the pair request uses a plain HTTP client
 * directly, as no token exists yet. The cache key is built from the current credential's claims,
 * so pairing must come before playerCacheKey() can return one.
 */
#include "features/family/client/player_repository.h"

#include "backend/api/gateway_config.h"
#include "backend/auth/token_store.h"
#include "core/logging.h"
#include "platform/plain_http_client.h"
#include "platform/preferences.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/local_session_cleanup.h"
#include "backend/session/player_credential.h"
#include "backend/session/session_scope_changes.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>

namespace {
const QString kEnterCode = QStringLiteral("Enter the 10-digit code and a device name.");
const QString kLogOutFirst = QStringLiteral("Log out before pairing a Player.");
const QString kTooMany = QStringLiteral("Too many attempts. Wait a minute and try again.");
const QString kCodeUnavailable = QStringLiteral("This code is unavailable or expired. Ask your guardian for a new code.");
const QString kConnectToPair = QStringLiteral("Connect to pair this device. If the code was used, ask for a new one.");
// Counted in UTF-16 code units after trimming, so a character outside the basic plane takes two of
// the 60.
constexpr qsizetype kDeviceNameLimit = 60;

// The pair request and its checks (steps 5 to 8); failures other than the family ones are the
// caller's to translate.
QCoro::Task<> sendPairRequest(std::shared_ptr<PlainHttpClient> client, QString secret, QString deviceName, int revision,
                              std::chrono::milliseconds limit)
{
    HttpRequestOptions request;
    request.method = "POST";
    request.path = GatewayConfig::baseUrl() + QStringLiteral("/player/pair");
    request.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    request.contentType = QStringLiteral("application/json");
    // The device id is newly generated for each call, so a second attempt with the same code sends
    // a different one.
    request.data = QJsonDocument(QJsonObject{{QStringLiteral("secret"), secret},
                                             {QStringLiteral("deviceName"), deviceName},
                                             {QStringLiteral("deviceId"), QUuid::createUuid().toString(QUuid::WithoutBraces)}})
                       .toJson(QJsonDocument::Compact);
    request.responseType = HttpResponseType::bytes;
    // Accepting any status here leaves the mapping to the check below, which needs the number to
    // tell 429 from the rest.
    request.validateStatus = [](int) { return true; };
    // The total limit bounds the whole exchange: with 15000 ms the three phases cannot add up to
    // 45 seconds.
    request.connectTimeout = limit;
    request.sendTimeout = limit;
    request.receiveTimeout = limit;
    request.totalTimeout = limit;
    const HttpResponse answer = co_await client->send(std::move(request));
    qCInfo(lcFamily).noquote() << "[pairing] pair request answered" << answer.statusCode;
    // Only 200 counts as success; a 201 or a 500 ends with the code-unavailable message.
    if (answer.statusCode != 200)
        throw FamilyRequestException(answer.statusCode == 429 ? kTooMany : kCodeUnavailable, answer.statusCode);
    const QJsonDocument document = QJsonDocument::fromJson(answer.body);
    const QJsonValue token = document.object().value(QStringLiteral("token"));
    // object() of a non-object document is empty, so reading the token before this test does no
    // harm. The exception reaches the user as pairPlayer()'s connect message.
    if (!document.isObject() || !token.isString())
        throw FormatException(QStringLiteral("The pair answer has no token."));
    // Checked after the answer because the session may have changed while the request was waiting.
    // A token that is no player credential, a moved revision or a session token that has appeared
    // stops the save, so a newer sign-in is not overwritten.
    if (!playerCredential(token.toString()) || SessionScopeChanges::revision() != revision
        || co_await KestrovaSessionAuth::currentToken())
        throw SessionChangedError();
    co_await TokenStore().saveToken(token.toString());
    KestrovaSessionAuth::instance().requireStartupValidation();
}
} // namespace

PlayerRepository::PlayerRepository() : PlayerRepository(Options()) {}

// The options are adjusted before the base is built, so the child credential's scope is in place
// when the first request binds the instance.
PlayerRepository::PlayerRepository(Options options)
    : FamilyRepository(QStringLiteral("/player"), scopedByTheChildCredential(std::move(options)))
{
}

QCoro::Task<QJsonObject> PlayerRepository::home() const
{
    const QJsonObject first = family_json::playerHome(co_await request(QStringLiteral("/home")));
    if (!needsHomeRewards(first))
        co_return first;
    // The empty object makes this a POST; std::nullopt would make it a GET. If it throws, the
    // first answer is dropped and the caller gets the failure. At most three requests are sent,
    // since the second read is returned whatever it says.
    co_await request(QStringLiteral("/home-rewards-v1"), std::nullopt, QJsonObject());
    co_return family_json::playerHome(co_await request(QStringLiteral("/home")));
}

QCoro::Task<QJsonObject> PlayerRepository::startLesson(std::optional<QString> assignmentId) const
{
    // The key is present even without an assignment, with null as its value. This exact path also
    // selects the longer lessonStart time-out.
    return request(QStringLiteral("/lesson/start"), std::nullopt,
                   QJsonObject{{QStringLiteral("assignmentId"), assignmentId ? QJsonValue(*assignmentId) : QJsonValue()}});
}

std::optional<QString> pairingSecret(const QString &text)
{
    static const QRegularExpression code(QStringLiteral("^[0-9]{10}$"));
    static const QRegularExpression qr(QStringLiteral("^kestrova-player:v1:([0-9a-f]{64})$"));
    // Trimming comes first because both patterns are anchored: " 0123456789 " passes, but "01234
    // 56789" does not, as inner spaces stay.
    const QString trimmed = text.trimmed();
    if (code.match(trimmed).hasMatch())
        return trimmed;
    const QRegularExpressionMatch match = qr.match(trimmed);
    if (match.hasMatch())
        return match.captured(1);
    return std::nullopt;
}

QCoro::Task<> pairPlayer(QString code, QString deviceName, PairPlayerOptions options)
{
    const std::optional<QString> secret = pairingSecret(code);
    const QString name = deviceName.trimmed();
    if (!secret || name.isEmpty() || name.size() > kDeviceNameLimit)
        throw FamilyRequestException(kEnterCode);
    // Must precede the clean-up below, which would otherwise clear the session of someone still
    // signed in.
    if (co_await KestrovaSessionAuth::currentToken())
        throw FamilyRequestException(kLogOutFirst);
    if (options.clearLocal)
        co_await options.clearLocal();
    else
        co_await LocalSessionCleanup::clearAuthSession();
    // Read after the clean-up, so that a revision change made by the clean-up itself is not taken
    // for a session change during the request.
    const int revision = SessionScopeChanges::revision();
    const bool ownClient = !options.client;
    const std::shared_ptr<PlainHttpClient> client = ownClient ? std::make_shared<PlainHttpClient>() : options.client;

    // The failure is kept rather than thrown at once, so that a client created here is closed on
    // both paths. Family failures keep their own message; others, such as a time-out, a malformed
    // answer or a failed token save, become the connect message.
    std::exception_ptr failure;
    try {
        co_await sendPairRequest(client, *secret, name, revision, options.timeLimit);
    } catch (const SessionChangedError &) {
        failure = std::current_exception();
    } catch (const FamilyRequestException &) {
        failure = std::current_exception();
    } catch (...) {
        qCInfo(lcFamily).noquote() << "[pairing] pair request failed";
        failure = std::make_exception_ptr(FamilyRequestException(kConnectToPair));
    }
    if (ownClient)
        client->close();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<std::optional<QString>> playerCacheKey()
{
    const std::optional<QJsonObject> claims = playerCredential(co_await KestrovaSessionAuth::currentToken());
    if (!claims)
        co_return std::nullopt;
    const QString tenantId = claims->value(QStringLiteral("tenantId")).toString();
    QString playerId = claims->value(QStringLiteral("playerId")).toString();
    // Without a playerId claim the id is taken from uid by dropping the length of "player:", so
    // "player:42" gives "42".
    if (playerId.isEmpty())
        playerId = claims->value(QStringLiteral("uid")).toString().mid(QStringLiteral("player:").size());
    // The two-argument arg() replaces both places in one pass, so a "%2" inside the tenant id
    // stays as it is.
    co_return QStringLiteral("player_home:%1:%2").arg(tenantId, playerId);
}

std::optional<QJsonObject> cachedPlayerHome(const QString &key, Preferences *preferences)
{
    // Exceptions from reading the preferences count as a missing entry, so a damaged cache looks
    // the same to the caller as an empty one.
    try {
        const Preferences &prefs = preferences ? *preferences : Preferences::instance();
        const std::optional<QString> stored = prefs.getString(key);
        if (!stored)
            return std::nullopt;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return std::nullopt;
        return document.object();
    } catch (...) {
        return std::nullopt;
    }
}
