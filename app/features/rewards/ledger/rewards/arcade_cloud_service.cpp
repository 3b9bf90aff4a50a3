/*
 * Settles who is signed in and sends the rewards parts' requests under that identity.
 * readSession() derives it from the stored tokens, session() accepts it only for an unchanged
 * session revision, and checkAccount() compares a caller's copy with it. request() repeats that
 * check around its waits, because the account can change while a coroutine is suspended. The parts
 * hold a reference to this object and share its state.
 */
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"

#include "features/rewards/ledger/rewards/arcade_cloud_leaderboards.h"
#include "features/rewards/ledger/rewards/arcade_cloud_store.h"
#include "features/rewards/ledger/rewards/arcade_player_sync.h"
#include "features/rewards/ledger/rewards/arcade_reward_accounts.h"
#include "features/rewards/ledger/rewards/arcade_reward_rounds.h"

#include "backend/api/gateway_config.h"
#include "backend/api/kestrova_authenticated_client.h"
#include "backend/auth/token_store.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "features/rewards/ledger/progress_changes.h"
#include "features/rewards/ledger/rewards/arcade_cloud_rules.h"
#include "features/rewards/ledger/rewards/local_lesson_reward_factory.h"
#include "features/rewards/ledger/rewards/word_reward_journal.h"
#include "core/utils/exact_json.h"
#include "core/utils/json_read.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {
ArcadeCloudService *s_instance = nullptr;

const QString kOfflineAuthoritative
    = QStringLiteral("Connect and sign in to sync rewards. Your progress is saved on this device.");
const QString kCouldNotConnect
    = QStringLiteral("Could not connect to your online games. Your progress is saved on this device.");

// The claims of a token: its second "."-part as base64url (padding restored), UTF-8 and a JSON
// object. Two parts are enough.
std::optional<QVariantMap> arcadeTokenClaims(const QString &token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() < 2)
        return std::nullopt;
    const QString &payload = parts.at(1);
    for (const QChar c : payload) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
    }
    QByteArray encoded = payload.toLatin1();
    // Four characters carry three bytes, so a single one left over holds just 6 bits and cannot be
    // valid. Otherwise 6 characters get two '=', 7 get one and 8 stay as they are.
    if (encoded.size() % 4 == 1)
        return std::nullopt;
    while (encoded.size() % 4 != 0)
        encoded.append('=');
    // Without the abort flag Qt skips characters outside the alphabet and would pass on a damaged
    // payload as decoded.
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        encoded, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const std::optional<QVariant> value = ExactJson::parse(*decoded);
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value->toMap();
}

// A JSON null counts as absent, so the caller's fallback applies. request() reads error answers
// with it too.
bool arcadeClaimPresent(const QVariantMap &claims, const QString &key)
{
    return claims.contains(key) && !ExactJson::isNull(claims.value(key));
}

// A failing token store is told as none, so readSession() treats it like a missing token.
QCoro::Task<std::optional<QString>> readArcadeToken(bool node)
{
    try {
        const TokenStore store;
        if (node)
            co_return co_await store.readNodeToken();
        co_return co_await store.readToken();
    } catch (...) {
        co_return std::nullopt;
    }
}
} // namespace

ArcadeCloudService &ArcadeCloudService::instance()
{
    if (!s_instance)
        s_instance = new ArcadeCloudService(Timing());
    return *s_instance;
}

void ArcadeCloudService::resetForTesting()
{
    resetForTesting(Timing());
}

void ArcadeCloudService::resetForTesting(Timing timing)
{
    delete s_instance;
    s_instance = new ArcadeCloudService(timing);
}

// The parts come last, when the shared members are built but this constructor is still running.
// The QObject base deletes them as children after this class's own members are gone, so their
// destructors must not use those.
ArcadeCloudService::ArcadeCloudService(Timing timing)
    : m_timing(timing)
    , m_client(std::make_unique<KestrovaAuthenticatedClient>())
    , m_missionJournal(std::make_shared<WordRewardJournal>(WordRewardJournalKind{.missions = true}))
    , m_wordJournal(std::make_shared<WordRewardJournal>())
    , m_memoryJournal(std::make_shared<WordRewardJournal>(WordRewardJournalKind{.memory = true}))
    , m_localLessonRewards(std::make_unique<LocalLessonRewardFactory>())
    , m_players(new ArcadePlayerSync(*this))
    , m_accounts(new ArcadeRewardAccounts(*this))
    , m_rounds(new ArcadeRewardRounds(*this))
    , m_store(new ArcadeCloudStore(*this))
    , m_leaderboards(new ArcadeCloudLeaderboards(*this))
{
}

ArcadeCloudService::~ArcadeCloudService() = default;

QCoro::Task<std::optional<ArcadeCloudSession>> ArcadeCloudService::readSession()
{
    std::optional<QString> token = co_await readArcadeToken(false);
    if (!token || token->isEmpty())
        co_return std::nullopt;
    // A token without exactly three parts is passed over for the node token, which may have two:
    // "a.b" fails here yet is accepted as a node token.
    if (token->split(QLatin1Char('.')).size() != 3) {
        token = co_await readArcadeToken(true);
        if (!token)
            co_return std::nullopt;
    }
    const std::optional<QVariantMap> claims = arcadeTokenClaims(*token);
    if (!claims)
        co_return std::nullopt;
    const QString uid = arcadeClaimPresent(*claims, QStringLiteral("uid")) ? textOf(claims->value(QStringLiteral("uid"))) : QString();
    if (uid.isEmpty())
        co_return std::nullopt;
    ArcadeCloudSession session;
    session.token = *token;
    session.uid = uid;
    session.tenantId = arcadeClaimPresent(*claims, QStringLiteral("tenantId"))
                           ? textOf(claims->value(QStringLiteral("tenantId")))
                           : QString(QLatin1String(""));
    // centreId wins over franchiseSlug even when its text is empty. With neither, the centre stays
    // none, which sameAccount() does not treat as equal to an empty one.
    if (arcadeClaimPresent(*claims, QStringLiteral("centreId")))
        session.centreId = textOf(claims->value(QStringLiteral("centreId")));
    else if (arcadeClaimPresent(*claims, QStringLiteral("franchiseSlug")))
        session.centreId = textOf(claims->value(QStringLiteral("franchiseSlug")));
    co_return session;
}

QCoro::Task<std::optional<ArcadeCloudSession>> ArcadeCloudService::session()
{
    // Taken before the wait, so a sign-in change during the token read is noticed: with revision 7
    // here and 8 afterwards, the result is dropped, not cached.
    const int revision = SessionScopeChanges::revision();
    if (!SessionScopeChanges::steady())
        co_return std::nullopt;
    QPointer<ArcadeCloudService> self(this);
    const std::optional<ArcadeCloudSession> current = co_await readSession();
    if (!self || !SessionScopeChanges::steady() || SessionScopeChanges::revision() != revision)
        co_return std::nullopt;
    // The same revision with the same identity, or none both times, keeps the account state. Since
    // sameAccount() includes the token, a renewed token also falls through and empties it.
    if (m_cachedRevision == revision
        && ((m_cachedSession && m_cachedSession->sameAccount(current)) || (!m_cachedSession && !current)))
        co_return current;
    m_cachedSession = current;
    m_cachedRevision = revision;
    m_accountState = AccountSyncState();
    co_return current;
}

QCoro::Task<> ArcadeCloudService::checkAccount(ArcadeCloudSession session)
{
    // session() gives none while the scope is unsettled or the service is gone, and sameAccount()
    // is false for none, so those cases fail here as well.
    const std::optional<ArcadeCloudSession> current = co_await this->session();
    if (!session.sameAccount(current))
        throw SessionChangedError();
}

QCoro::Task<QVariantMap> ArcadeCloudService::claimRequest(ArcadeCloudSession session, QString path, QVariantMap body)
{
    std::exception_ptr failure;
    try {
        co_return co_await request(session, path, body);
    } catch (...) {
        // A handler cannot contain co_await, so the failure is kept and the account check runs
        // after it. If that check throws, its SessionChangedError replaces the kept failure.
        failure = std::current_exception();
    }
    co_await checkAccount(session);
    std::rethrow_exception(failure);
}

QCoro::Task<QVariantMap> ArcadeCloudService::request(ArcadeCloudSession session, QString path,
                                                     std::optional<QVariantMap> body)
{
    QPointer<ArcadeCloudService> self(this);
    co_await checkAccount(session);
    if (body) {
        const bool allowed = co_await KestrovaSessionAuth::instance().allowAuthoritativeWork(session.token);
        if (!allowed)
            throw ArcadeCloudException(kOfflineAuthoritative, std::nullopt, QStringLiteral("OFFLINE_AUTHORITATIVE"));
    }
    if (!self)
        throw SessionChangedError();
    co_await checkAccount(session);

    const HttpHeaders headers{{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + session.token},
                              {QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    const QString url = GatewayConfig::baseUrl() + QStringLiteral("/app/arcade") + path;
    HttpRequestOptions options = body ? HttpRequestOptions::plain("POST", url, headers, ExactJson::write(*body))
                                      : HttpRequestOptions::plain("GET", url, headers);
    if (body)
        options.contentType = QStringLiteral("application/json");
    // The abandoned request ends by itself too.
    options.receiveTimeout = m_timing.requestLimit;
    HttpCancelToken cancel;
    options.cancelToken = cancel;
    // This limit covers the whole send, not just receiving. The lambda keeps its own copy of the
    // cancel token, as options is moved away.
    const HttpResponse answer = co_await withTimeLimit(
        m_client->send(std::move(options)), m_timing.requestLimit, QStringLiteral("arcade cloud request"),
        [cancel]() mutable { cancel.cancel(); });

    // A body that is not a JSON object counts as an empty map. A 200 carrying a JSON list
    // therefore returns an empty map, and callers must check the fields they need.
    const std::optional<QVariant> decoded = ExactJson::parse(answer.body);
    const QVariantMap map = decoded && decoded->typeId() == QMetaType::QVariantMap ? decoded->toMap() : QVariantMap();
    if (!self)
        throw SessionChangedError();
    // Comes before the status is judged, so an answer arriving under another account is neither
    // returned nor reported as a service error.
    co_await checkAccount(session);
    if (answer.statusCode >= 200 && answer.statusCode <= 299)
        co_return map;
    // A 409 with error "Busy" and code "X1" throws that text with 409 and X1. A 502 whose body is
    // no JSON object throws the fallback text with 502 and no code.
    const QString message = arcadeClaimPresent(map, QStringLiteral("error")) ? textOf(map.value(QStringLiteral("error")))
                                                                             : kCouldNotConnect;
    std::optional<QString> code;
    if (arcadeClaimPresent(map, QStringLiteral("code")))
        code = textOf(map.value(QStringLiteral("code")));
    throw ArcadeCloudException(message, answer.statusCode, code);
}

void ArcadeCloudService::status(const QString &playerKey, ArcadeSyncStatus status)
{
    // Slots receive this local copy, so one that calls status() again does not change the map
    // being delivered.
    QHash<QString, ArcadeSyncStatus> next = m_statuses;
    next.insert(playerKey, status);
    m_statuses = next;
    Q_EMIT statusesChanged(next);
}

// The pointer is tested again after the wait, since the service may be deleted meanwhile; an
// exception counts as false.
QCoro::Task<bool> ArcadeCloudService::stillSignedIn(QPointer<ArcadeCloudService> service, ArcadeCloudSession account)
{
    if (!service)
        co_return false;
    try {
        const std::optional<ArcadeCloudSession> current = co_await service->session();
        co_return service && account.sameAccount(current);
    } catch (...) {
        co_return false;
    }
}

// The revision makes entries from before a sign-in change miss. User u1, tenant t1, no centre,
// revision 7 and player p1 give u1:t1:null:7:p1.
QString ArcadeCloudService::refreshKey(const ArcadeCloudSession &session, const QString &playerKey)
{
    return QStringList{session.uid, session.tenantId, session.centreId.value_or(QStringLiteral("null")),
                       QString::number(SessionScopeChanges::revision()), playerKey}
        .join(QLatin1Char(':'));
}

#include "moc_arcade_cloud_service.cpp"
