/*
 * Sends the family service's requests for one signed-in session and turns the answers into records
 * or messages ready to show. The public calls build a Send and pass it to sendWith(), directly or
 * through objectWith(), which also requires a JSON object. The first request that passes the entry
 * test binds the instance to its sync scope and session revision. Later steps compare against that
 * binding, so an instance does not carry over to another account: a new session needs a new
 * instance. After close() requests are refused.
 */
#include "features/family/client/family_repository.h"

#include "backend/api/gateway_config.h"
#include "backend/api/kestrova_authenticated_client.h"
#include "core/logging.h"
#include "core/performance/app_performance.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"
#include "core/utils/uri_component.h"

#include <QHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

const QString FamilyRepository::kSignIn = QStringLiteral("Please sign in to open My Family.");
const QString FamilyRepository::kOffline =
    QStringLiteral("Connect to refresh My Family. Your learning data is still saved.");
const QString FamilyRepository::kInvalidSchoolFile = QStringLiteral("Invalid school file.");
const QString FamilyRepository::kSchoolFileTooLarge = QStringLiteral("School file too large.");

// Held by shared_ptr and handed to the static coroutines by value, so a request already running
// can finish even if the repository object is destroyed meanwhile.
struct FamilyRepository::State
{
    QString basePath;
    TextProvider token;
    TextProvider scope;
    BlockedCheck blocked;
    Timeouts timeouts;
    std::shared_ptr<KestrovaAuthenticatedClient> transport;
    // Both bindings are empty until the first request gets past the entry test and are not changed
    // afterwards.
    std::optional<QString> boundScope;
    std::optional<int> boundRevision;
    bool closed = false;
};

namespace {

QString withoutQuery(const QString &path)
{
    const qsizetype mark = path.indexOf(QLatin1Char('?'));
    return mark < 0 ? path : path.left(mark);
}

QString conflictMessage(const std::optional<QJsonObject> &body)
{
    static const QHash<QString, QString> messages{
        {QStringLiteral("ZORI_ACTIVITY_UNAVAILABLE"),
         QStringLiteral("This game, level or language is no longer available for a Zori mission. Refresh the available games.")},
        {QStringLiteral("ZORI_ALLOWANCE_INSUFFICIENT"),
         QStringLiteral("Your family needs more available Reduz for this reward. Check the parent Zori wallet.")},
        {QStringLiteral("ZORI_BALANCE_INSUFFICIENT"),
         QStringLiteral("There are not enough available Reduz. Pending Team orders may have reserved some.")},
        {QStringLiteral("TEAM_CATALOGUE_CHANGED"),
         QStringLiteral("The reward collection changed. Refresh and review its prices before buying stock.")},
        {QStringLiteral("TEAM_FIXED_REWARD"),
         QStringLiteral("This ready-made reward has a fixed price. Choose Add stock to buy more.")},
        {QStringLiteral("TEAM_OUT_OF_STOCK"), QStringLiteral("This reward has sold out. Your parent can add more stock.")},
        {QStringLiteral("TEAM_OFFER_CHANGED"), QStringLiteral("This reward changed. Refresh the shop before buying.")},
        {QStringLiteral("TEAM_ORDER_PENDING"), QStringLiteral("You already requested this reward. Check your orders below.")},
        {QStringLiteral("TEAM_ORDER_CLOSED"),
         QStringLiteral("This order has already been reviewed. Refresh to see its result.")},
        {QStringLiteral("TEAM_COMMAND_CONFLICT"),
         QStringLiteral("This request was already used. Refresh your shop before trying another action.")},
        {QStringLiteral("TEAM_STOCK_LIMIT"), QStringLiteral("Use the existing stock before adding more of this reward.")},
        {QStringLiteral("TEAM_CATALOGUE_LIMIT"), QStringLiteral("Your Team shop has reached its item limit.")},
        {QStringLiteral("ZORI_REQUEST_CONFLICT"),
         QStringLiteral("This mission request already exists. Check the player\u2019s missions before sending another.")},
        {QStringLiteral("ZORI_ITEM_CONFLICT"),
         QStringLiteral("This mission request already exists. Check the player\u2019s missions before sending another.")},
        {QStringLiteral("ZORI_MISSION_EXPIRED"), QStringLiteral("This mission\u2019s deadline has passed. No Reduz were awarded.")},
        {QStringLiteral("ZORI_EVIDENCE_PENDING"),
         QStringLiteral("A matching completed game has not been confirmed yet. The saved result can be checked again online.")},
        {QStringLiteral("ZORI_GRANT_USED"),
         QStringLiteral("Your family has already received its starter Reduz. Check the parent Zori wallet.")},
        {QStringLiteral("REWARDS_INSUFFICIENT_FUNDS"), QStringLiteral("There is not enough Revez for this transfer or reward.")},
        {QStringLiteral("REWARDS_ACCOUNT_CHANGED"), QStringLiteral("The balance changed. Refresh and review the award.")},
        {QStringLiteral("REWARDS_EVENT_CONFLICT"),
         QStringLiteral("This request was used for another transfer. Refresh before continuing.")},
        {QStringLiteral("FUNDING_PLAYER_UNAVAILABLE"), QStringLiteral("This Player needs a reviewed reward-account migration.")},
        {QStringLiteral("FAMILY_FUNDING_UNAVAILABLE"),
         QStringLiteral("Revez approval is not available yet. No balance was changed.")},
        {QStringLiteral("FAMILY_EVIDENCE_REQUIRED"),
         QStringLiteral("Complete a verified Arcade mission after the challenge was created, then try again.")},
        {QStringLiteral("FAMILY_EVIDENCE_USED"),
         QStringLiteral("That mission already completed a challenge. Complete another mission.")},
        {QStringLiteral("FAMILY_REDEMPTION_PENDING"), QStringLiteral("This reward already has a pending request.")},
    };
    // Without a body, or with a code that is not text, the lookup uses an empty key and falls back
    // to the general sentence, as it does for an unlisted code.
    const QJsonValue code = body ? body->value(QStringLiteral("code")) : QJsonValue();
    return messages.value(code.toString(), QStringLiteral("This item has changed. Refresh before trying again."));
}

// The answer of a failed request as the exception the screens show.
FamilyRequestException failureOf(const QString &basePath, const QString &path, const HttpResponse &response)
{
    // Builds the exception without throwing it; the caller throws. The body may be anything,
    // including HTML or nothing, so a parse failure just means there is no body to consult.
    const int status = response.statusCode;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
    const std::optional<QJsonObject> body = parseError.error == QJsonParseError::NoError && document.isObject()
                                                ? std::optional<QJsonObject>(document.object())
                                                : std::nullopt;
    std::optional<QString> code;
    if (body && body->value(QStringLiteral("code")).isString())
        code = body->value(QStringLiteral("code")).toString();
    // An HTML 404 page with text such as "Cannot GET /x" means the server has no such route, which
    // differs from a missing family or player. It gets a code of its own so that
    // routeUnavailable() can tell the two apart. A code sent by the service is kept.
    static const QRegularExpression cannot(QStringLiteral("Cannot (GET|POST|PUT) "));
    if (status == 404 && !code
        && response.headers.value(QStringLiteral("content-type")).contains(QLatin1String("text/html"))
        && cannot.match(QString::fromUtf8(response.body)).hasMatch())
        code = QStringLiteral("API_ROUTE_UNAVAILABLE");

    const bool invalid = status == 400 || status == 422;
    // The first matching test wins, so the order matters: general statuses, then school records,
    // then the calendar, then the other conflicts. A 409 on a "/school-records-v1" path gets the
    // school sentence and never reaches the general 409 one.
    const auto message = [&]() -> QString {
        if (status == 401)
            return QStringLiteral("Your session has expired. Please sign in again.");
        if (status == 403)
            return QStringLiteral("This Family or Player is no longer available to your account.");
        if (status == 404 && code == QStringLiteral("API_ROUTE_UNAVAILABLE"))
            return QStringLiteral(
                "This feature needs the Kestrova service update. Open the player\u2019s existing tools meanwhile.");
        if (status == 404)
            return QStringLiteral("My Family or this Player is not available yet.");
        const bool school = path.contains(QLatin1String("/school-records-v1"));
        if (status == 409 && school)
            return QStringLiteral("This school record changed. Refresh before trying again.");
        if (invalid && school)
            return QStringLiteral("Check the marks, symbols, dates and original file.");
        const bool calendar = path.contains(QLatin1String("/calendar"));
        if (status == 409 && calendar)
            return QStringLiteral("This calendar item changed or needs review. Refresh before trying again.");
        if (invalid && calendar)
            return QStringLiteral("Check the Player, date, times and reminder, then try again.");
        // For these areas a 409 carries a code worth explaining, so the body decides the sentence.
        // Elsewhere, for example on "/f1/players/link" under another base path, the link sentence
        // below is used.
        if (status == 409
            && (basePath == QLatin1String("/player") || basePath == QLatin1String("/centre-rewards")
                || path.contains(QLatin1String("/engagement")) || path.contains(QLatin1String("/zori"))
                || path.contains(QLatin1String("/funding")) || path.contains(QLatin1String("/shared-device"))
                || path.contains(QLatin1String("/team-shop"))))
            return conflictMessage(body);
        if (status == 409)
            return QStringLiteral("This Player link needs review. Please contact your centre.");
        if (invalid && path.endsWith(QLatin1String("/shared-device")))
            return QStringLiteral("Could not start Kid Mode. Try again from your child\u2019s card.");
        if (invalid && path.endsWith(QLatin1String("/zori/commands")))
            return code == QStringLiteral("ZORI_DEADLINE_INVALID")
                       ? QStringLiteral("This mission\u2019s deadline has passed. Choose a new deadline.")
                       : QStringLiteral(
                             "The mission could not be accepted. Check its game, level and reward, then try again.");
        if (status == 429)
            return QStringLiteral("Please wait a minute before trying again.");
        // Catches the remaining failures of Kid Mode, such as a 500; its 400 and 422 were answered
        // above.
        if (path.endsWith(QLatin1String("/shared-device")))
            return QStringLiteral("Kid Mode could not connect. Please try again.");
        return QStringLiteral("My Family could not refresh. Please try again.");
    };
    return FamilyRequestException(message(), status, code);
}

// Passes only while the instance still belongs to the scope and revision it was bound to.
QCoro::Task<> stepCheck(const std::shared_ptr<FamilyRepository::TextProvider> scopeProvider,
                        std::function<bool()> current, QString scope)
{
    // Tested before and after the await: the first test avoids a needless scope read, and the
    // second notices a change that happened during it. The provider is held by shared_ptr so that
    // it outlives the suspension.
    if (!current())
        throw SessionChangedError();
    const std::optional<QString> again = co_await (*scopeProvider)();
    // A scope that has become empty also differs from the expected text and ends the request.
    if (!current() || again != scope)
        throw SessionChangedError();
}

} // namespace

FamilyRepository::Options FamilyRepository::scopedByTheChildCredential(Options options)
{
    // A scope provider given by the caller is kept. The fallback first takes the scope that is
    // already known and resolves one only when there is none, whereas the constructor's own
    // default never resolves.
    if (!options.scope) {
        options.scope = []() -> QCoro::Task<std::optional<QString>> {
            if (std::optional<QString> scope = currentSyncScope())
                co_return scope;
            co_return co_await resolveCurrentSyncScope();
        };
    }
    return options;
}

FamilyRepository::FamilyRepository(QString basePath) : FamilyRepository(std::move(basePath), Options())
{
}

// Each provider left out of the options gets a default tied to the live session; tests or other
// callers can replace them one by one. By default, requests are blocked while the session scope is
// not steady.
FamilyRepository::FamilyRepository(QString basePath, Options options) : m_state(std::make_shared<State>())
{
    m_state->basePath = std::move(basePath);
    m_state->token = options.token ? std::move(options.token) : TextProvider(&KestrovaSessionAuth::currentToken);
    m_state->scope = options.scope ? std::move(options.scope)
                                   : TextProvider([]() -> QCoro::Task<std::optional<QString>> { co_return currentSyncScope(); });
    m_state->blocked = options.blocked ? std::move(options.blocked) : BlockedCheck([] { return !SessionScopeChanges::steady(); });
    m_state->timeouts = options.timeouts;
    m_state->transport = std::make_shared<KestrovaAuthenticatedClient>(std::move(options.http));
}

const QString &FamilyRepository::basePath() const
{
    return m_state->basePath;
}

// Segments are encoded one by one and then joined, so {"f1", "players"} gives "/f1/players". An
// empty list gives an empty path, which addresses the base path itself.
QString FamilyRepository::path(const QStringList &segments)
{
    QString result;
    for (const QString &segment : segments)
        result += QLatin1Char('/') + encodePathSegment(segment);
    return result;
}

// Can be called more than once. The flag is set before the transport closes, so a request that
// wakes up because of the closing already sees the instance as closed and ends with
// SessionChangedError.
void FamilyRepository::close() const
{
    if (m_state->closed)
        return;
    m_state->closed = true;
    m_state->transport->close();
}

bool FamilyRepository::isClosed() const
{
    return m_state->closed;
}

// The query is cut off first, so "/x/file?after=1" still gets the file limit. The lesson start
// limit applies under the "/player" base path alone.
std::chrono::milliseconds FamilyRepository::limitFor(const State &state, const QString &path)
{
    const QString bare = withoutQuery(path);
    if (bare.endsWith(QLatin1String("/file")))
        return state.timeouts.file;
    if (state.basePath == QLatin1String("/player") && bare == QLatin1String("/lesson/start"))
        return state.timeouts.lessonStart;
    return state.timeouts.standard;
}

std::chrono::milliseconds FamilyRepository::timeLimitFor(const QString &path) const
{
    return limitFor(*m_state, path);
}

// The first match wins, so narrow areas must stay ahead of broader ones: "/p1/zori/home" is
// labelled "player.home" because that test precedes the Zori one. "/f1/players/p1/home-rewards-v1"
// does not end with "/home" and becomes "family.command" when it has a body.
QString FamilyRepository::stageLabel(const QString &path, bool withBody)
{
    const QString bare = withoutQuery(path);
    const auto pick = [withBody](const char *command, const char *read) {
        return QString::fromLatin1(withBody ? command : read);
    };
    if (bare.contains(QLatin1String("/school-records-v1")))
        return pick("school.command", "school.read");
    if (bare.contains(QLatin1String("/team-shop")))
        return pick("team_shop.command", "team_shop.read");
    if (bare.contains(QLatin1String("/calendar")))
        return pick("calendar.command", "calendar.read");
    if (bare.endsWith(QLatin1String("/lesson/start")))
        return QStringLiteral("lesson.start");
    if (bare.endsWith(QLatin1String("/home")))
        return QStringLiteral("player.home");
    if (bare.endsWith(QLatin1String("/learning/workspace")))
        return QStringLiteral("mission.workspace");
    if (bare.contains(QLatin1String("/zori")))
        return pick("zori.command", "zori.read");
    if (bare.endsWith(QLatin1String("/players")))
        return QStringLiteral("team.players");
    if (bare.endsWith(QLatin1String("/devices")))
        return QStringLiteral("player.devices");
    return pick("family.command", "family.read");
}

// True for a personal player marked with version 1 whose progress does not come from a rewards
// account yet. Missing progress counts as not yet; a version sent as the text "1" does not count
// as 1.
bool FamilyRepository::needsHomeRewards(const QJsonObject &player)
{
    const QJsonValue progress = player.value(QStringLiteral("progress"));
    return player.value(QStringLiteral("homeRewardsVersion")) == QJsonValue(1)
           && player.value(QStringLiteral("sourceKind")) == QLatin1String("personal")
           && (!progress.isObject()
               || progress.toObject().value(QStringLiteral("source")) != QLatin1String("rewards_account"));
}

// Passes the shared state instead of this, so the task does not depend on the repository's
// lifetime.
QCoro::Task<HttpResponse> FamilyRepository::send(Send request) const
{
    return sendWith(m_state, std::move(request));
}

QCoro::Task<QJsonObject> FamilyRepository::sendForObject(Send request) const
{
    return objectWith(m_state, std::move(request));
}

QCoro::Task<HttpResponse> FamilyRepository::sendWith(std::shared_ptr<State> state, Send request)
{
    // 1-2: the entry test. A closed instance asks nothing.
    if (state->closed)
        throw FamilyRequestException(kSignIn);
    // Awaiting the scope gives other code a chance to run, so the revision is read afterwards and
    // the closed flag is tested a second time below.
    const std::optional<QString> scope = co_await state->scope();
    const int revision = SessionScopeChanges::revision();
    if (state->closed || state->blocked() || !scope)
        throw FamilyRequestException(kSignIn);
    // 3: the first request that passes binds the instance.
    if (!state->boundScope)
        state->boundScope = scope;
    // Once bound, a request made in another scope or revision changes nothing here: its own values
    // differ from the bound ones, so the first stepCheck() throws SessionChangedError.
    if (!state->boundRevision)
        state->boundRevision = revision;
    const auto scopeProvider = std::make_shared<TextProvider>(state->scope);
    // Captures the state and this request's values by copy, because it is called again after each
    // suspension. It needs no await, so stepCheck() can use it on both sides of the scope read.
    const std::function<bool()> current = [state, scope, revision] {
        return !state->closed && !state->blocked() && state->boundScope == scope && state->boundRevision == revision
               && SessionScopeChanges::revision() == revision;
    };
    // Checked before and after the token is read. Without the second check, a token belonging to a
    // newly signed-in account could be sent with a request begun for the previous one.
    co_await stepCheck(scopeProvider, current, *scope);
    const std::optional<QString> token = co_await state->token();
    co_await stepCheck(scopeProvider, current, *scope);
    if (!token || token->isEmpty())
        throw FamilyRequestException(kSignIn);

    // The address: the query becomes exactly "after=<cursor>" when a cursor is given.
    QString address = GatewayConfig::baseUrl() + state->basePath;
    // With a cursor "a+b" the path "/f1/players?x=1" becomes "/f1/players?after=a%2Bb": the old
    // query is dropped and the cursor is encoded so that its "+" survives. Without a cursor the
    // path keeps its own query.
    if (request.after) {
        address += withoutQuery(request.path) + QStringLiteral("?after=")
                   + QString::fromLatin1(QUrl::toPercentEncoding(*request.after));
    } else {
        address += request.path;
    }
    HttpRequestOptions options;
    options.path = address;
    options.headers = HttpHeaders{{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token},
                                  {QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                                  {QStringLiteral("X-Home-Rewards"), QStringLiteral("1")},
                                  {QStringLiteral("X-Family-Features"), QStringLiteral("zori-v1")}};
    // Raw bytes take precedence over a JSON body, and ready-made JSON text over an object. Uploads
    // also replace the JSON content type set in the headers above. With none of the three, the
    // method stays as HttpRequestOptions has it.
    if (request.bytes) {
        options.method = "PUT";
        options.data = *request.bytes;
        options.contentType = request.contentType;
        options.headers.set(QStringLiteral("Content-Type"), request.contentType);
    } else if (request.body || request.json) {
        options.method = "POST";
        options.data = request.json ? *request.json : QJsonDocument(*request.body).toJson(QJsonDocument::Compact);
        options.contentType = QStringLiteral("application/json");
    }
    options.responseType = HttpResponseType::bytes;
    // Every status counts as an answer here, so error statuses reach failureOf() with their body
    // and code instead of surfacing as transport errors.
    options.validateStatus = [](int) { return true; };
    const std::chrono::milliseconds limit = limitFor(*state, request.path);
    options.connectTimeout = limit;
    options.sendTimeout = limit;
    options.receiveTimeout = limit;
    // The total limit equals that of each phase, so connecting, sending and receiving share one
    // allowance instead of adding up to three.
    options.totalTimeout = limit;
    if (request.maxResponseBytes)
        options.maxResponseBytes = request.maxResponseBytes;

    // Logged without its query, so cursors stay out of the log.
    const QString logged = state->basePath + withoutQuery(request.path);
    const QString stage = request.stage.value_or(QStringLiteral("school.file"));
    HttpResponse response;
    // The handlers only set flags because C++ does not allow co_await inside a catch block, and
    // the session has to be checked before the failure is reported.
    bool failed = false;
    bool tooLarge = false;
    try {
        if (request.stage) {
            // The lambda holds its own copies of the transport pointer and the options; it is
            // mutable so that it can move the options into the call. Requests without a stage skip
            // the measuring.
            const auto transport = state->transport;
            response = co_await AppPerformance::measure(*request.stage, [transport, options]() mutable {
                return transport->send(std::move(options));
            });
        } else {
            response = co_await state->transport->send(std::move(options));
        }
    } catch (const HttpException &error) {
        failed = true;
        tooLarge = error.kind() == HttpErrorKind::tooLarge;
    } catch (const AppException &) {
        failed = true;
    }
    if (failed) {
        qCInfo(lcFamily).noquote() << "[family]" << stage << logged << "was not answered";
        // A session change takes priority: if the request failed because the account switched, the
        // caller gets SessionChangedError and not the offline message.
        co_await stepCheck(scopeProvider, current, *scope);
        // Reported as a large file only when the caller set a limit itself; otherwise an oversized
        // answer falls under the offline message.
        if (tooLarge && request.maxResponseBytes)
            throw FamilyRequestException(kSchoolFileTooLarge);
        throw FamilyRequestException(kOffline);
    }
    qCInfo(lcFamily).noquote() << "[family]" << stage << logged << response.statusCode;
    // A 401 carries no data, and the session authority has just ended the session on it (which
    // moves the revision): the expiry is what the user must read, not an account change.
    if (response.statusCode == 401)
        throw failureOf(state->basePath, request.path, response);
    // Guards the answer as well: data fetched for the previous account is dropped instead of being
    // returned to a screen of the new one.
    co_await stepCheck(scopeProvider, current, *scope);
    if (response.statusCode >= 200 && response.statusCode <= 299)
        co_return response;
    // Whatever is neither 2xx nor 401 ends here, redirects included.
    throw failureOf(state->basePath, request.path, response);
}

// A successful answer with an empty body, such as a 204, throws FormatException here. Callers that
// do not need the body use sendWith() directly.
QCoro::Task<QJsonObject> FamilyRepository::objectWith(std::shared_ptr<State> state, Send request)
{
    const HttpResponse response = co_await sendWith(std::move(state), std::move(request));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw FormatException(QStringLiteral("The family service answer is not a JSON object."));
    co_return document.object();
}

QCoro::Task<QJsonObject> FamilyRepository::request(QString path, std::optional<QString> after,
                                                   std::optional<QJsonObject> body) const
{
    Send send;
    // Must come before the path is moved from on the next line.
    send.stage = stageLabel(path, body.has_value());
    send.path = std::move(path);
    send.after = std::move(after);
    if (body)
        send.body = *body;
    return objectWith(m_state, std::move(send));
}

// The bytes are sent exactly as given, without being parsed or written out again, so a caller can
// repeat a command with an identical body.
QCoro::Task<QJsonObject> FamilyRepository::post(QString path, QByteArray json) const
{
    Send send;
    send.stage = stageLabel(path, true);
    send.path = std::move(path);
    send.json = std::move(json);
    return objectWith(m_state, std::move(send));
}

QCoro::Task<FamilyPage<FamilySummary>> FamilyRepository::families(std::optional<QString> after) const
{
    // The empty path asks the base path itself for the list of families.
    const QJsonObject answer = co_await request(QString(), std::move(after));
    co_return FamilyPage<FamilySummary>::fromJson(answer);
}

QCoro::Task<FamilySummary> FamilyRepository::create() const
{
    // The empty object still counts as a body, which makes this a POST of "{}" to the same address
    // that families() reads.
    const QJsonObject answer = co_await request(QString(), std::nullopt, QJsonObject());
    co_return FamilySummary::fromJson(answer);
}

// Reads, opens the missing home rewards accounts and, if there were some, reads again. With three
// children of whom one needs an account, that is one read, one POST and a second read; with none,
// the first answer is returned. The second answer is not examined again, so a player who still
// looks unmigrated cannot cause a loop.
QCoro::Task<QJsonObject> FamilyRepository::migratedWith(std::shared_ptr<State> state, QString readPath,
                                                        std::optional<QString> after, QString familyId, bool page)
{
    // Copies the path and cursor on each call, so the second read asks for the same page as the
    // first. The references are valid because the parameters live in this coroutine's frame until
    // it ends.
    const auto read = [&]() {
        Send send;
        send.path = readPath;
        send.after = after;
        send.stage = stageLabel(readPath, false);
        return objectWith(state, std::move(send));
    };
    const QJsonObject first = co_await read();
    const QList<QJsonObject> items = page ? family_json::pageItems(first) : QList<QJsonObject>{first};
    bool migrated = false;
    for (const QJsonObject &item : items) {
        if (!needsHomeRewards(item))
            continue;
        // The full record is parsed for its id alone, so a malformed player throws before anything
        // is posted for it.
        const QString playerId = FamilyPlayer::fromJson(item).playerId();
        Send send;
        send.path = path({familyId, QStringLiteral("players"), playerId, QStringLiteral("home-rewards-v1")});
        send.body = QJsonObject();
        send.stage = stageLabel(send.path, true);
        // The accounts are opened one after another. A failure ends the whole read with its
        // exception, but accounts already opened stay open, and the next read finds fewer left to
        // do. The answer's body is not used.
        co_await sendWith(state, std::move(send));
        migrated = true;
    }
    if (!migrated)
        co_return first;
    co_return co_await read();
}

QCoro::Task<FamilyPage<FamilyPlayer>> FamilyRepository::players(QString familyId, std::optional<QString> after) const
{
    const QString readPath = path({familyId, QStringLiteral("players")});
    // The page flag makes migratedWith() look through "items"; progress() passes false because its
    // answer is a single player.
    const QJsonObject answer = co_await migratedWith(m_state, readPath, std::move(after), familyId, true);
    co_return FamilyPage<FamilyPlayer>::fromJson(answer);
}

QCoro::Task<FamilyPlayer> FamilyRepository::progress(QString familyId, QString playerId) const
{
    const QString readPath = path({familyId, QStringLiteral("players"), playerId, QStringLiteral("progress")});
    const QJsonObject answer = co_await migratedWith(m_state, readPath, std::nullopt, familyId, false);
    co_return FamilyPlayer::fromJson(answer);
}

QCoro::Task<FamilyPage<FamilyLinkCandidate>> FamilyRepository::candidates(std::optional<QString> after) const
{
    const QJsonObject answer = co_await request(QStringLiteral("/linkable-players"), std::move(after));
    co_return FamilyPage<FamilyLinkCandidate>::fromJson(answer);
}

QCoro::Task<> FamilyRepository::link(QString familyId, FamilyLinkCandidate candidate) const
{
    // The candidate's source is sent back unchanged. The answer is ignored but must still be a
    // JSON object, as request() demands.
    co_await request(path({familyId, QStringLiteral("players"), QStringLiteral("link")}), std::nullopt,
                     candidate.source);
}

QCoro::Task<bool> FamilyRepository::enabled() const
{
    const QJsonObject answer = co_await request(QStringLiteral("/capabilities"));
    // Anything but the boolean true, including a missing key, means the hub is off.
    co_return answer.value(QStringLiteral("familyHub")) == QJsonValue(true);
}

QCoro::Task<QByteArray> FamilyRepository::schoolFile(QString path, std::optional<QByteArray> bytes,
                                                     QString contentType) const
{
    return schoolFileWith(m_state, std::move(path), std::move(bytes), std::move(contentType));
}

// Without bytes the file is fetched; with bytes it is uploaded, and the answer's body is returned
// in both cases.
QCoro::Task<QByteArray> FamilyRepository::schoolFileWith(std::shared_ptr<State> state, QString path,
                                                         std::optional<QByteArray> bytes, QString contentType)
{
    // The id must be 36 characters of hex digits or hyphens, and the path must end in "/file".
    // Text before "/school-records-v1" is allowed, so a family prefix fits.
    static const QRegularExpression filePath(QStringLiteral("/school-records-v1/[0-9a-fA-F-]{36}/file$"));
    // Refused before anything is sent. An upload of exactly kSchoolFileLimit bytes passes; one
    // byte more does not.
    if (!filePath.match(path).hasMatch() || path.contains(QLatin1String("..")) || path.contains(QLatin1Char('?'))
        || (bytes && bytes->size() > kSchoolFileLimit))
        throw FamilyRequestException(kInvalidSchoolFile);
    Send send;
    // No stage is set on this request, so sendWith() logs it as "school.file" and does not measure
    // it.
    send.path = std::move(path);
    send.bytes = std::move(bytes);
    send.contentType = std::move(contentType);
    // Past the limit by one byte, so a larger file is cut off early and reported as too large.
    send.maxResponseBytes = kSchoolFileLimit + 1;
    const HttpResponse response = co_await sendWith(std::move(state), std::move(send));
    // The transport's limit is one byte above the real one, so a body of exactly that size can
    // arrive whole and has to be refused here.
    if (response.body.size() > kSchoolFileLimit)
        throw FamilyRequestException(kSchoolFileTooLarge);
    co_return response.body;
}
