/*
 * Answers requests under /v1 from in-memory state, so a command sent by a client shows up in what
 * it reads next. Requests come in through the routes that the constructor, serveOn() and
 * serveRoutesOn() register, and they all end in handle(). That method tries scripted failures
 * first, then the feature routes, which return nullopt to pass a request on, and last the player
 * and family trees. Tests fill the public fields and setters beforehand, and queued replies are
 * used up one per request. reset() puts the shared state back, so a test scripts its data after
 * that call.
 */
#include "local/fake_family_service.h"

#include "local/unsigned_jwt.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

// Serves both as the pattern the routes are registered under and as the length handle() cuts from
// the path, so the two stay in step when it changes. decodedSegments() still counts it as one
// segment, so a gateway of two segments would shift the indexes in learningRoute().
const QString FakeFamilyService::kGateway = QStringLiteral("/v1");
// Key under which families() keeps the body of a link request inside the player object. The object
// is listed whole, so clients see this key too.
const QString FakeFamilyService::kLinkSource = QStringLiteral("linkSource");

namespace {
// A missing cursor leaves the key out rather than sending null, so the last page holds "items"
// alone.
QJsonObject pageOf(const QList<QJsonObject> &items, const std::optional<QString> &nextCursor = std::nullopt)
{
    QJsonArray array;
    for (const QJsonObject &item : items)
        array.append(item);
    QJsonObject page{{QStringLiteral("items"), array}};
    if (nextCursor)
        page.insert(QStringLiteral("nextCursor"), *nextCursor);
    return page;
}

// The segments of a raw request path without its query, each percent-decoded on its own, so an id
// holding "/" stays one segment.
QStringList decodedSegments(QByteArray raw)
{
    // The query goes first, because a "/" in it would otherwise add segments. An encoded "%3F" in
    // an id is not touched here, as decoding comes later.
    if (const qsizetype query = raw.indexOf('?'); query >= 0)
        raw.truncate(query);
    QStringList segments;
    // Splitting before decoding is what keeps ids whole: "/v1/families/a%2Fb" gives "v1",
    // "families", "a/b". Decoding first would give four segments.
    for (const QByteArray &part : raw.split('/')) {
        // The leading "/" yields an empty part, as does a doubled one. Dropping them keeps "v1" at
        // index 0, which the fixed indexes of the callers rely on.
        if (!part.isEmpty())
            segments.append(QUrl::fromPercentEncoding(part));
    }
    return segments;
}
} // namespace

FakeFamilyService::FakeFamilyService(QObject *parent) : QObject(parent)
{
    // The empty method matches any, so handle() and the methods below it check the method
    // themselves where it matters.
    m_backend.route("", kGateway + QStringLiteral("/*"), [this](const FakeRequest &request) { return handle(request); });
}

// Registered as a fallback, so routes a test puts on that backend win whenever they are added. The
// handler keeps a plain pointer to this object, which must therefore outlive the requests to
// `backend`. From here on requests() and reset() work on `backend` instead of the one used before.
void FakeFamilyService::serveOn(FakeBackend &backend)
{
    backend.fallbackRoute("", kGateway + QStringLiteral("/*"), [this](const FakeRequest &request) { return handle(request); });
    m_served = &backend;
}

// Adds an ordinary route on top of the fallback, for a path that another route of the backend
// would otherwise take. `prefix` is a route pattern: without a trailing "*" it matches that one
// path only. It must lie under the gateway, since handle() cuts that many characters from the path
// without comparing them.
void FakeFamilyService::serveRoutesOn(FakeBackend &backend, const QString &prefix)
{
    serveOn(backend);
    backend.route("", prefix, [this](const FakeRequest &request) { return handle(request); });
}

// Brings back the defaults between tests. A new piece of scripted state needs a line here, or it
// leaks into the next test. The backend keeps its scripted routes through its own reset(), so the
// service stays reachable, but only the backend served last is reset.
void FakeFamilyService::reset()
{
    m_served->reset();
    m_families.clear();
    m_players.clear();
    m_playerCursors.clear();
    m_candidates.clear();
    m_capabilities = {};
    m_familiesCursor.reset();
    m_candidatesCursor.reset();
    laterPages.clear();
    m_devices.clear();
    m_deviceCursors.clear();
    pairingExpiresAt.reset();
    m_failures.clear();
    parentProfiles.clear();
    engagement = {};
    olderMessages.clear();
    m_zori.reset();
    practiceWorkspaces.clear();
    learningDocuments.clear();
    learningCommands.clear();
    learningCommandReplies.clear();
    assignmentDocuments.clear();
    assignmentCommands.clear();
    assignmentReplies.clear();
    schoolRecords.clear();
    schoolCanManage = true;
    schoolCommands.clear();
    schoolFiles.clear();
    schoolReplies.clear();
    m_schoolAnswers.clear();
    calendarPages.clear();
    calendarReplies.clear();
    calendarSectionsRefused = false;
    commandReplies.clear();
    commandBodies.clear();
    appliedRequestIds.clear();
    m_teamShop.reset();
    pairSecret = QStringLiteral("0123456789");
    pairToken.clear();
    home = {};
    editSharedDevice = nullptr;
    parentPin.clear();
    returnProtection.clear();
    editUnlock = nullptr;
    editPrepare = nullptr;
    editComplete = nullptr;
    customToken = QStringLiteral("custom-token-1");
    learner = learnerAnswer();
    learningUploads.clear();
    editLearningResults = nullptr;
}

// The alias key is left out when there are none, so a test can tell "no aliases sent" from a list.
QJsonObject FakeFamilyService::learnerAnswer(const QStringList &aliases, const QJsonValue &learnerId)
{
    QJsonObject answer{{QStringLiteral("learnerId"), learnerId}};
    if (!aliases.isEmpty())
        answer.insert(QStringLiteral("learnerAliases"), QJsonArray::fromStringList(aliases));
    return answer;
}

// Mints the token of a paired child. The uid is derived from the player, "p1" giving "player:p1",
// while issuerUid keeps the adult who opened the session; sharedDevice() takes that and the tenant
// from the parent's own token.
QString FakeFamilyService::childToken(const QString &playerId, const QString &issuerUid, const QString &tenantId,
                                      const QString &sessionId, const QString &familyId)
{
    return mintJwt(QJsonObject{{QStringLiteral("role"), QStringLiteral("player")},
                               {QStringLiteral("familyId"), familyId},
                               {QStringLiteral("loginMode"), QStringLiteral("player-pairing")},
                               {QStringLiteral("uid"), QStringLiteral("player:") + playerId},
                               {QStringLiteral("playerId"), playerId},
                               {QStringLiteral("sessionId"), sessionId},
                               {QStringLiteral("tenantId"), tenantId},
                               {QStringLiteral("issuerUid"), issuerUid}});
}

void FakeFamilyService::setPlayers(const QString &familyId, QList<QJsonObject> players, std::optional<QString> nextCursor)
{
    m_players.insert(familyId, std::move(players));
    // The cursor is stored even when it is nullopt, so a second call without one clears the cursor
    // of the first.
    m_playerCursors.insert(familyId, std::move(nextCursor));
}

void FakeFamilyService::setDevices(const QString &familyId, const QString &playerId, QList<QJsonObject> devices,
                                   std::optional<QString> nextCursor)
{
    // Family and player together form the key, "f1/p1" for example, so one player id in two
    // families has two device lists. devicesRoute() must build the same key.
    const QString key = familyId + QLatin1Char('/') + playerId;
    m_devices.insert(key, std::move(devices));
    m_deviceCursors.insert(key, std::move(nextCursor));
}

QJsonObject FakeFamilyService::device(const QString &sessionId, const QString &deviceName, const QString &status)
{
    return QJsonObject{{QStringLiteral("sessionId"), sessionId},
                       {QStringLiteral("deviceName"), deviceName},
                       {QStringLiteral("status"), status}};
}

// The text is fixed and does not follow pairSecret, which is the only value playerRoute() compares
// a pairing request with.
QString FakeFamilyService::pairingQr()
{
    return QStringLiteral("kestrova-player:v1:") + QString(64, QLatin1Char('b'));
}

QJsonObject FakeFamilyService::pairingAnswer() const
{
    // Without a scripted value the code expires ten minutes after this very call, so a long test
    // run never gets a stale one. A scripted value is sent as it is, which allows a time in the
    // past.
    const QJsonValue expiresAt = pairingExpiresAt.value_or(
        QJsonValue(QDateTime::currentDateTimeUtc().addSecs(600).toString(Qt::ISODateWithMs)));
    return QJsonObject{{QStringLiteral("id"), QStringLiteral("code-1")},
                       {QStringLiteral("code"), pairSecret},
                       {QStringLiteral("qr"), pairingQr()},
                       {QStringLiteral("expiresAt"), expiresAt}};
}

// `rest` begins at "devices" or "pairing": for /families/f1/players/p1/devices/s1/revoke it is
// "devices", "s1", "revoke".
FakeReply FakeFamilyService::devicesRoute(const FakeRequest &request, const QString &familyId, const QString &playerId,
                                          const QStringList &rest)
{
    const QString key = familyId + QLatin1Char('/') + playerId;
    if (rest == QStringList{QStringLiteral("devices")} && request.method == "GET")
        return FakeReply::json(pageOf(m_devices.value(key), m_deviceCursors.value(key)));
    if (rest == QStringList{QStringLiteral("pairing")} && request.method == "POST")
        return FakeReply::json(pairingAnswer());
    // Revoking a code answers ok for any id and changes nothing; pairSecret goes on working.
    if (rest.size() == 3 && rest[0] == QLatin1String("pairing") && rest[2] == QLatin1String("revoke")
        && request.method == "POST")
        return FakeReply::json(QJsonObject{{QStringLiteral("ok"), true}});
    if (rest.size() == 3 && rest[0] == QLatin1String("devices") && rest[2] == QLatin1String("revoke")
        && request.method == "POST") {
        // Edits the stored list through a reference, so the next GET no longer shows the session.
        // An unknown session or player is answered ok as well, which makes a repeated revoke
        // harmless.
        QList<QJsonObject> &devices = m_devices[key];
        devices.removeIf([&](const QJsonObject &device) {
            return device.value(QStringLiteral("sessionId")).toString() == rest[1];
        });
        return FakeReply::json(QJsonObject{{QStringLiteral("ok"), true}});
    }
    return FakeReply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("Not found.")}}, 404);
}

// A new player starts with "legacy" progress; the home-rewards-v1 route in families() later
// replaces that object.
QJsonObject FakeFamilyService::player(const QString &playerId, const QString &displayName)
{
    return QJsonObject{{QStringLiteral("playerId"), playerId},
                       {QStringLiteral("displayName"), displayName},
                       {QStringLiteral("language"), QStringLiteral("en")},
                       {QStringLiteral("sourceKind"), QStringLiteral("personal")},
                       {QStringLiteral("homeRewardsVersion"), 1},
                       {QStringLiteral("progress"), QJsonObject{{QStringLiteral("source"), QStringLiteral("legacy")}}}};
}

// The reply is not used up: it answers every request whose path ends in `suffix`, whatever the
// method, until reset(). When several suffixes fit, the one added first wins, so add the longer
// one before the shorter.
void FakeFamilyService::failRoute(const QString &suffix, FakeReply reply)
{
    m_failures.append({suffix, std::move(reply)});
}

FakeReply FakeFamilyService::refusal(int status, const QString &code, const QString &message)
{
    return FakeReply::json(QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}, status);
}

// Reads the record of the backend being served, so it stays empty when that backend has recording
// switched off. The suffix is compared with the decoded path, and an empty method matches any.
QList<FakeRequest> FakeFamilyService::requests(const QString &suffix, const QByteArray &method) const
{
    QList<FakeRequest> matching;
    for (const FakeRequest &request : m_served->requests()) {
        if (request.path.endsWith(suffix) && (method.isEmpty() || request.method == method))
            matching.append(request);
    }
    return matching;
}

// The order of the checks decides who answers. A feature route that returns nullopt leaves the
// request to the ones below it, and what nobody takes ends as a JSON 404.
FakeReply FakeFamilyService::handle(const FakeRequest &request)
{
    // "/v1/player/home" becomes "/player/home", the form that the comparisons below and the
    // suffixes of failRoute() are matched against.
    const QString path = request.path.mid(kGateway.size());
    // Failures come before the routes, so a request that is made to fail leaves the service's
    // state as it was and can be tried again.
    for (const auto &[suffix, reply] : std::as_const(m_failures)) {
        if (path.endsWith(suffix))
            return reply;
    }
    // Calendar commands go to the scripted queue in any case, Zori commands only while replies are
    // queued for them; with an empty queue m_zori answers them itself. This has to stand before
    // m_zori.route(), which would otherwise get the request first. The queue is keyed without
    // "/player", as "/zori/commands".
    if (request.method == "POST"
        && (path == QLatin1String("/player/calendar/commands")
            || (path == QLatin1String("/player/zori/commands") && !commandReplies.value(QStringLiteral("/zori/commands")).isEmpty())))
        return commandRoute(request, path.mid(QStringLiteral("/player").size()));
    if (path == QLatin1String("/player/calendar") && request.method == "GET")
        return calendarRoute(request);
    if (std::optional<FakeReply> zori = m_zori.route(request, path))
        return *zori;
    if (std::optional<FakeReply> shop = m_teamShop.route(request, path))
        return *shop;
    // Asked before learningRoute(), so that assignment paths are answered from their own documents
    // even when learningDocuments holds the same path.
    if (std::optional<FakeReply> assignments = assignmentsRoute(request))
        return *assignments;
    if (std::optional<FakeReply> learning = learningRoute(request))
        return *learning;
    if (std::optional<FakeReply> school = schoolRoute(request))
        return *school;
    // Later pages are found by the cursor alone, whatever the path, so cursors must differ between
    // lists. The calendar was answered above and looks up its cursors in calendarPages instead. An
    // unknown cursor falls through and gets the first page of its list.
    const QString after = request.queryValue(QStringLiteral("after"));
    if (request.method == "GET" && !after.isEmpty() && laterPages.contains(after))
        return FakeReply::json(laterPages.value(after));
    if (path == QLatin1String("/app/bootstrap"))
        return FakeReply::json(QJsonObject{{QStringLiteral("tenantId"), QStringLiteral("t1")}});
    if (path == QLatin1String("/families/shared-device-return") && request.method == "POST")
        return sharedDeviceReturn(request);
    if (path.startsWith(QLatin1String("/player/")))
        return playerRoute(request, path.mid(QStringLiteral("/player").size()));
    if (path == QLatin1String("/families") || path.startsWith(QLatin1String("/families/")))
        return families(request, path.mid(QStringLiteral("/families").size()));
    return FakeReply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("Not found.")}}, 404);
}

FakeReply FakeFamilyService::families(const FakeRequest &request, const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        if (request.method == "POST") {
            // The id follows the number of families: the first one created on an empty list is
            // "f1", the next "f2". The request body is not read, so the name is the same each
            // time.
            const QJsonObject family{{QStringLiteral("id"), QStringLiteral("f%1").arg(m_families.size() + 1)},
                                     {QStringLiteral("name"), QStringLiteral("My Family")}};
            m_families.append(family);
            return FakeReply::json(family, 201);
        }
        return FakeReply::json(pageOf(m_families, m_familiesCursor));
    }
    if (parts == QStringList{QStringLiteral("capabilities")})
        return FakeReply::json(m_capabilities);
    if (parts == QStringList{QStringLiteral("linkable-players")})
        return FakeReply::json(pageOf(m_candidates, m_candidatesCursor));
    const QString familyId = parts.value(0);
    if (parts.size() == 2 && parts[1] == QLatin1String("parent-profile")) {
        // Indexing creates an empty profile for a family not seen before, so a GET answers {}
        // rather than 404.
        QJsonObject &profile = parentProfiles[familyId];
        if (request.method == "POST") {
            // Only the keys sent are overwritten and the rest of the profile stays. The answer
            // holds just those changes; a client that wants the merged profile has to GET it.
            const QJsonObject changes = request.json().toObject();
            for (auto it = changes.begin(); it != changes.end(); ++it)
                profile.insert(it.key(), it.value());
            return FakeReply::json(changes);
        }
        return FakeReply::json(profile);
    }
    // The family and player ids are dropped here: one engagement object serves every player, and
    // the child's own /family routes read the same one.
    if (parts.size() >= 4 && parts[1] == QLatin1String("players") && parts[3] == QLatin1String("engagement"))
        return engagementRoute(request, parts.mid(4).join(QLatin1Char('/')));
    if (parts.size() == 2 && parts[1] == QLatin1String("players"))
        return FakeReply::json(pageOf(m_players.value(familyId), m_playerCursors.value(familyId)));
    if (parts.size() == 3 && parts[1] == QLatin1String("players") && parts[2] == QLatin1String("link")
        && request.method == "POST") {
        const QJsonObject source = request.json().toObject();
        QList<QJsonObject> &players = m_players[familyId];
        // A child linked before is answered with the player it already is, as the service does.
        for (const QJsonObject &known : std::as_const(players)) {
            // The whole link source is compared, not just its id, so the same id with another
            // field beside it counts as another child.
            if (known.value(kLinkSource) == source)
                return FakeReply::json(QJsonObject{{QStringLiteral("ok"), true},
                                                   {QStringLiteral("playerId"), known.value(QStringLiteral("playerId"))}});
        }
        // The player takes the id of its source, or "linked" when that is missing or not a string.
        QJsonObject linked = player(source.value(QStringLiteral("id")).toString(QStringLiteral("linked")));
        linked.insert(QStringLiteral("sourceKind"), QStringLiteral("student"));
        linked.insert(kLinkSource, source);
        players.append(linked);
        return FakeReply::json(QJsonObject{{QStringLiteral("ok"), true},
                                           {QStringLiteral("playerId"), linked.value(QStringLiteral("playerId"))}});
    }
    // Has to come before the general four-part branch below, which knows no devices or pairing and
    // would let them end as 404.
    if (parts.size() >= 4 && parts[1] == QLatin1String("players")
        && (parts[3] == QLatin1String("devices") || parts[3] == QLatin1String("pairing")))
        return devicesRoute(request, familyId, parts[2], parts.mid(3));
    if (parts.size() == 4 && parts[1] == QLatin1String("players") && parts[3] == QLatin1String("shared-device")
        && request.method == "POST")
        return sharedDevice(request, familyId, parts[2]);
    if (parts.size() == 4 && parts[1] == QLatin1String("players")) {
        // A player that is not in the list leaves the loop without an answer and gets the 404 at
        // the end.
        QList<QJsonObject> &players = m_players[familyId];
        for (QJsonObject &player : players) {
            if (player.value(QStringLiteral("playerId")).toString() != parts[2])
                continue;
            if (parts[3] == QLatin1String("progress"))
                return FakeReply::json(player);
            if (parts[3] == QLatin1String("home-rewards-v1") && request.method == "POST") {
                // The loop variable is a reference into m_players, so the player list and the
                // progress route both show the new account from now on, with zero XP and a zero
                // balance.
                player.insert(QStringLiteral("progress"),
                              QJsonObject{{QStringLiteral("source"), QStringLiteral("rewards_account")},
                                          {QStringLiteral("xp"), QJsonObject{{QStringLiteral("total"), 0}}},
                                          {QStringLiteral("balanceRevezUnits"), 0}});
                return FakeReply::json(QJsonObject{{QStringLiteral("ok"), true}});
            }
        }
    }
    return FakeReply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("Not found.")}}, 404);
}

FakeReply FakeFamilyService::engagementRoute(const FakeRequest &request, const QString &rest)
{
    // Parents arrive with "messages", children with "/messages", because playerRoute() cuts only
    // "/family". Dropping one slash lets both share the comparisons below.
    const QString tail = rest.startsWith(QLatin1Char('/')) ? rest.mid(1) : rest;
    if (tail.isEmpty() && request.method == "GET")
        return FakeReply::json(engagement);
    if (tail == QLatin1String("commands") && request.method == "POST") {
        const QJsonObject command = request.json().toObject();
        if (command.value(QStringLiteral("kind")) == QLatin1String("message_read")) {
            // Qt's JSON containers hand out copies, so the items, then the messages, have to be
            // put back into `engagement`; without both inserts the read mark would be lost. An
            // unknown message id changes no item and is still answered ok.
            QJsonObject messages = engagement.value(QStringLiteral("messages")).toObject();
            QJsonArray items = messages.value(QStringLiteral("items")).toArray();
            for (qsizetype index = 0; index < items.size(); ++index) {
                QJsonObject item = items.at(index).toObject();
                // The time is fixed, so a test can compare it exactly.
                if (item.value(QStringLiteral("id")) == command.value(QStringLiteral("messageId")))
                    item.insert(QStringLiteral("readAt"), QStringLiteral("2026-03-02T09:00:00Z"));
                items.replace(index, item);
            }
            messages.insert(QStringLiteral("items"), items);
            engagement.insert(QStringLiteral("messages"), messages);
        }
        return FakeReply::json(QJsonObject{{QStringLiteral("ok"), true}});
    }
    // A cursor without a scripted page answers {}, not an error.
    if (tail == QLatin1String("messages") && request.method == "GET")
        return FakeReply::json(olderMessages.value(request.queryValue(QStringLiteral("after"))));
    return FakeReply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("Not found.")}}, 404);
}

namespace {
// Takes the claims from the middle part of "header.payload.signature". An unsigned token "a.b."
// still splits into three, the last one empty. Without a usable header the result is an empty
// object, and the claims read from it come out as empty strings.
QJsonObject bearerClaims(const FakeRequest &request)
{
    // Seven characters are "Bearer" and the space after it.
    const QByteArray bearer = request.header("Authorization").mid(7);
    const QList<QByteArray> parts = bearer.split('.');
    if (parts.size() != 3)
        return {};
    return QJsonDocument::fromJson(QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding)).object();
}
} // namespace

FakeReply FakeFamilyService::playerRoute(const FakeRequest &request, const QString &path)
{
    // The code is not used up by pairing, so the same secret gets the same token again. A wrong
    // secret answers 410, like a code that has run out.
    if (path == QLatin1String("/pair") && request.method == "POST") {
        if (request.json().toObject().value(QStringLiteral("secret")).toString() != pairSecret)
            return refusal(410, QStringLiteral("PAIRING_CODE_UNAVAILABLE"));
        return FakeReply::json(QJsonObject{{QStringLiteral("token"), pairToken}});
    }
    // Seven is the length of "/family": "/family/commands" goes on as "/commands".
    if (path == QLatin1String("/family") || path.startsWith(QLatin1String("/family/")))
        return engagementRoute(request, path.mid(7));
    if (path == QLatin1String("/home") && request.method == "GET")
        return FakeReply::json(home);
    if (path == QLatin1String("/home-rewards-v1") && request.method == "POST") {
        // Replaces the whole progress object in `home`, which the next GET of /home shows. The
        // players listed for the parent are separate data and do not change.
        home.insert(QStringLiteral("progress"), QJsonObject{{QStringLiteral("source"), QStringLiteral("rewards_account")}});
        return FakeReply::json(QJsonObject{{QStringLiteral("ok"), true}});
    }
    if (path == QLatin1String("/learning") && request.method == "GET")
        return FakeReply::json(learner);
    if (path == QLatin1String("/learning/results") && request.method == "POST") {
        const QJsonObject body = request.json().toObject();
        // The body is kept before an answer is made, so a test can inspect each upload that got
        // this far.
        learningUploads.append(body);
        QJsonArray accepted;
        // Each item is acknowledged as "kind:id": kind "word" with id "7" gives "word:7". All
        // items are accepted; a test that wants some left out changes the answer in
        // editLearningResults.
        for (const QJsonValue &item : body.value(QStringLiteral("items")).toArray())
            accepted.append(item.toObject().value(QStringLiteral("kind")).toString() + QLatin1Char(':')
                            + item.toObject().value(QStringLiteral("id")).toString());
        QJsonObject answer{{QStringLiteral("learnerId"), learner.value(QStringLiteral("learnerId"))},
                           {QStringLiteral("accepted"), accepted}};
        if (editLearningResults)
            editLearningResults(answer);
        return FakeReply::json(answer);
    }
    if (path == QLatin1String("/lesson/start") && request.method == "POST")
        return FakeReply::json(QJsonObject{{QStringLiteral("lessonSessionId"), QStringLiteral("lesson-1")}});
    if (path == QLatin1String("/adult-unlock") && request.method == "POST") {
        const QJsonObject body = request.json().toObject();
        // sharedDevice() sets both the protection and the PIN compared here, so the hand-over to
        // the child comes first. With "none" the PIN is not looked at.
        if (returnProtection != QLatin1String("none") && body.value(QStringLiteral("pin")).toString() != parentPin)
            return refusal(403, QStringLiteral("PARENT_PIN_INVALID"));
        QJsonObject answer{{QStringLiteral("unlocked"), true}, {QStringLiteral("parentSessionId"), QStringLiteral("parent-s1")}};
        if (editUnlock)
            editUnlock(answer);
        return FakeReply::json(answer);
    }
    return FakeReply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("Not found.")}}, 404);
}

// Hands the parent's device to a child. What it stores in returnProtection and parentPin decides
// later whether adult-unlock and the "prepare" stage of the return let the parent back in.
FakeReply FakeFamilyService::sharedDevice(const FakeRequest &request, const QString &familyId, const QString &playerId)
{
    const QJsonObject parent = bearerClaims(request);
    const QJsonObject body = request.json().toObject();
    // Stored before the check below, so it changes even when the request is refused with 409. A
    // request that names no protection means "pin".
    returnProtection = body.value(QStringLiteral("returnProtection")).toString(QStringLiteral("pin"));
    // A PIN is required only while none is known: after one request with "1234", later ones may
    // leave it out. One that is sent replaces the old one.
    if (returnProtection == QLatin1String("pin") && !body.contains(QStringLiteral("pin")) && parentPin.isEmpty())
        return refusal(409, QStringLiteral("PARENT_PIN_REQUIRED"));
    if (body.contains(QStringLiteral("pin")))
        parentPin = body.value(QStringLiteral("pin")).toString();
    // The child's token names the parent as issuer and stays in the parent's tenant, both read
    // from the bearer token of this request. The parent's session id is echoed, so the client can
    // match the return to it.
    QJsonObject answer{{QStringLiteral("token"), childToken(playerId, parent.value(QStringLiteral("uid")).toString(),
                                                            parent.value(QStringLiteral("tenantId")).toString(),
                                                            QStringLiteral("child-s1"), familyId)},
                       {QStringLiteral("parentSessionId"), parent.value(QStringLiteral("sessionId")).toString()},
                       {QStringLiteral("returnProtection"), returnProtection}};
    // Echoed only to a client that asked with the number 1; the string "1" does not match. Others
    // get an answer without the key.
    if (body.value(QStringLiteral("firebaseReturnVersion")) == QJsonValue(1))
        answer.insert(QStringLiteral("firebaseReturnVersion"), 1);
    if (editSharedDevice)
        editSharedDevice(answer);
    return FakeReply::json(answer);
}

// The return takes two calls: "prepare" checks the PIN and gives out the custom token and a grant,
// "complete" has to bring that grant back. Both must carry the parent's bearer token, as the
// session id in the answer comes from it, while the child's session id is echoed from the body.
FakeReply FakeFamilyService::sharedDeviceReturn(const FakeRequest &request)
{
    const QJsonObject parent = bearerClaims(request);
    const QJsonObject body = request.json().toObject();
    const QString stage = body.value(QStringLiteral("stage")).toString();
    // The same 64 characters on each call, so "complete" can compare the grant without anything
    // stored by "prepare".
    const QString grant = QString(64, QLatin1Char('a'));
    if (stage == QLatin1String("prepare")) {
        if (returnProtection != QLatin1String("none") && body.value(QStringLiteral("pin")).toString() != parentPin)
            return refusal(403, QStringLiteral("PARENT_PIN_INVALID"));
        QJsonObject answer{{QStringLiteral("prepared"), true},
                           {QStringLiteral("firebaseReturnVersion"), 1},
                           {QStringLiteral("parentSessionId"), parent.value(QStringLiteral("sessionId")).toString()},
                           {QStringLiteral("childSessionId"), body.value(QStringLiteral("childSessionId")).toString()},
                           {QStringLiteral("uid"), parent.value(QStringLiteral("uid")).toString()},
                           {QStringLiteral("customToken"), customToken},
                           {QStringLiteral("grant"), grant}};
        if (editPrepare)
            editPrepare(answer);
        return FakeReply::json(answer);
    }
    if (stage == QLatin1String("complete") && body.value(QStringLiteral("grant")).toString() == grant) {
        QJsonObject answer{{QStringLiteral("unlocked"), true},
                           {QStringLiteral("firebaseReturnVersion"), 1},
                           {QStringLiteral("parentSessionId"), parent.value(QStringLiteral("sessionId")).toString()},
                           {QStringLiteral("childSessionId"), body.value(QStringLiteral("childSessionId")).toString()}};
        if (editComplete)
            editComplete(answer);
        return FakeReply::json(answer);
    }
    // Reached by an unknown stage and by "complete" with another grant.
    return refusal(400, QStringLiteral("RETURN_INVALID"));
}

FakeReply FakeFamilyService::calendarRoute(const FakeRequest &request)
{
    const QString section = request.queryValue(QStringLiteral("section"));
    // Only requests that name a section are refused; one without still gets its calendar, so a
    // client can fall back to it.
    if (!section.isEmpty() && calendarSectionsRefused)
        return refusal(400, QStringLiteral("CALENDAR_SECTION_UNSUPPORTED"));
    // Scripted replies are looked up by section, the empty one standing for a request without any.
    // They are not used up.
    if (calendarReplies.contains(section))
        return calendarReplies.value(section);
    const QList<QJsonObject> pages = calendarPages.value(section);
    const QString after = request.queryValue(QStringLiteral("after"));
    // A cursor names the page after the one that carries it: if page 0 has nextCursor "c1", then
    // after=c1 gives index 1. Without a cursor the index stays 0, and -1 marks a cursor that no
    // page carries.
    qsizetype index = 0;
    if (!after.isEmpty()) {
        index = -1;
        for (qsizetype i = 0; i < pages.size(); ++i) {
            if (pages.at(i).value(QStringLiteral("nextCursor")) == QJsonValue(after)) {
                index = i + 1;
                break;
            }
        }
    }
    // Index 0 is out of range only when nothing is scripted, which is an empty calendar and not an
    // error. A cursor on the last page leads past the end and answers 404, like an unknown one.
    if (index < 0 || index >= pages.size())
        return index == 0 ? FakeReply::json(QJsonObject{{QStringLiteral("entries"), QJsonArray()}})
                          : refusal(404, QStringLiteral("CURSOR_UNKNOWN"));
    return FakeReply::json(pages.at(index));
}

FakeReply FakeFamilyService::commandRoute(const FakeRequest &request, const QString &path)
{
    const QJsonObject body = request.json().toObject();
    // Kept for each attempt, also those that are refused or dropped, so a test can compare a retry
    // with the first try.
    commandBodies.append(body);
    QList<FakeReply> &scripted = commandReplies[path];
    // Queued replies go out one per request; when the queue is empty the answer is a plain ok.
    const FakeReply reply = scripted.isEmpty() ? FakeReply::json(QJsonObject{{QStringLiteral("ok"), true}})
                                               : scripted.takeFirst();
    const QString requestId = body.value(QStringLiteral("requestId")).toString();
    // An id counts as applied only if its reply is a 2xx that really goes out. A dropped reply
    // does not count although its status is 200 by default. An id is listed once however often it
    // is sent, but a repeat still takes the next queued reply.
    if (reply.status >= 200 && reply.status < 300 && !reply.dropConnection && !reply.never
        && !appliedRequestIds.contains(requestId))
        appliedRequestIds.append(requestId);
    return reply;
}

// An HTML 404 instead of the JSON one, so a client also meets an error body it cannot parse as
// JSON.
FakeReply FakeFamilyService::cannotGet(const QString &path)
{
    return FakeReply::raw("<!DOCTYPE html><pre>Cannot GET " + path.toUtf8() + "</pre>", "text/html; charset=utf-8", 404);
}

std::optional<FakeReply> FakeFamilyService::learningRoute(const FakeRequest &request)
{
    const QStringList segments = decodedSegments(request.rawPath);
    if (request.method == "GET" && !segments.isEmpty()) {
        // The key is the decoded path without "v1" but with a leading slash:
        // "/v1/player/learning/x" is looked up as "/player/learning/x". Any GET path can be
        // scripted this way, and it wins over the workspace below and over the routes that
        // handle() asks later.
        const QString documentPath = QLatin1Char('/') + segments.mid(1).join(QLatin1Char('/'));
        if (learningDocuments.contains(documentPath))
            return FakeReply::json(learningDocuments.value(documentPath));
    }
    // v1 families <f> players <p> learning <route>
    if (segments.size() != 7 || segments[1] != QLatin1String("families") || segments[3] != QLatin1String("players")
        || segments[5] != QLatin1String("learning"))
        return std::nullopt;
    const QString playerId = segments[4];
    if (segments[6] == QLatin1String("workspace") && request.method == "GET") {
        // Answers here instead of returning nullopt, so a player without a workspace looks like a
        // route the server does not have.
        if (!practiceWorkspaces.contains(playerId))
            return cannotGet(request.path);
        return FakeReply::json(practiceWorkspaces.value(playerId));
    }
    if (segments[6] == QLatin1String("commands") && request.method == "POST") {
        // Recorded whether or not a scripted reply then refuses it.
        learningCommands.append(request.json().toObject());
        return learningCommandReplies.isEmpty() ? FakeReply::json(QJsonObject{{QStringLiteral("ok"), true}})
                                                : learningCommandReplies.takeFirst();
    }
    return std::nullopt;
}

std::optional<FakeReply> FakeFamilyService::assignmentsRoute(const FakeRequest &request)
{
    const QStringList segments = decodedSegments(request.rawPath);
    // Compares the end of the path, so the parent's and the child's own address both fit. The
    // minimum of four segments leaves at least one for the key.
    if (segments.size() < 4 || segments.last() != QLatin1String("assignments-v1") || segments.at(segments.size() - 2) != QLatin1String("learning"))
        return std::nullopt;
    // Drops "v1" and the last two segments. Of the seven in
    // /v1/families/f1/players/p1/learning/assignments-v1 it keeps four, "families/f1/players/p1";
    // /v1/player/learning/assignments-v1 keeps "player". The two are separate documents, so a
    // change to one does not show in the other.
    const QString key = segments.mid(1, segments.size() - 3).join(QLatin1Char('/'));
    if (request.method == "GET") {
        if (!assignmentDocuments.contains(key))
            return cannotGet(request.path);
        return FakeReply::json(assignmentDocuments.value(key));
    }
    if (request.method != "POST")
        return std::nullopt;
    const QJsonObject body = request.json().toObject();
    assignmentCommands.append(body);
    // A scripted reply leaves before the document is touched and before the id is noted, even when
    // it reports success.
    if (!assignmentReplies.isEmpty())
        return assignmentReplies.takeFirst();
    const QString requestId = body.value(QStringLiteral("requestId")).toString();
    // A retry with the same request id is answered ok but adds nothing. The list of ids is shared
    // with commandRoute().
    if (!appliedRequestIds.contains(requestId)) {
        appliedRequestIds.append(requestId);
        QJsonObject &document = assignmentDocuments[key];
        QJsonArray items = document.value(QStringLiteral("items")).toArray();
        if (body.value(QStringLiteral("kind")) == QLatin1String("create")) {
            // The new item is the command without its envelope, so further fields the client sends
            // are stored as they came.
            QJsonObject item = body;
            item.remove(QStringLiteral("kind"));
            item.remove(QStringLiteral("requestId"));
            item.remove(QStringLiteral("version"));
            // Two items already there give "as-3". Cancelling only marks an item, so the count
            // does not fall and the number is not given out twice.
            item.insert(QStringLiteral("id"), QStringLiteral("as-%1").arg(items.size() + 1));
            item.insert(QStringLiteral("status"), QStringLiteral("assigned"));
            item.insert(QStringLiteral("completedRounds"), 0);
            item.insert(QStringLiteral("centreName"), QStringLiteral("Bright Minds"));
            item.insert(QStringLiteral("assignedBy"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Ms Dlamini")}});
            // The newest assignment comes first in the list.
            items.prepend(item);
        } else if (body.value(QStringLiteral("kind")) == QLatin1String("cancel")) {
            for (qsizetype i = 0; i < items.size(); ++i) {
                QJsonObject item = items.at(i).toObject();
                if (item.value(QStringLiteral("id")) == body.value(QStringLiteral("assignmentId"))) {
                    item.insert(QStringLiteral("status"), QStringLiteral("cancelled"));
                    items.replace(i, item);
                }
            }
        }
        // `items` is a copy; the change reaches the stored document only through this insert.
        document.insert(QStringLiteral("items"), items);
    }
    return FakeReply::json(QJsonObject{{QStringLiteral("ok"), true}});
}

std::optional<FakeReply> FakeFamilyService::schoolRoute(const FakeRequest &request)
{
    const QStringList segments = decodedSegments(request.rawPath);
    // The marker may stand anywhere in the path, so parent and child addresses both work and share
    // one set of records. What follows it decides: nothing means the records, an id and "file"
    // mean an attachment.
    const qsizetype at = segments.indexOf(QStringLiteral("school-records-v1"));
    if (at < 0)
        return std::nullopt;
    const QStringList rest = segments.mid(at + 1);
    const bool records = rest.isEmpty();
    const bool file = rest.size() == 2 && rest[1] == QLatin1String("file");
    if (!records && !file)
        return std::nullopt;
    // Queued by method only, so a GET reply may go to the list or to a file, whichever asks first.
    // A scripted POST is not added to schoolCommands.
    if (!schoolReplies.value(request.method).isEmpty())
        return schoolReplies[request.method].takeFirst();
    if (records && request.method == "GET") {
        QJsonArray items;
        for (const QJsonObject &record : std::as_const(schoolRecords))
            items.append(record);
        // All records go out on one page, archived ones included, with nextCursor present as null.
        return FakeReply::json(QJsonObject{{QStringLiteral("version"), QStringLiteral("school-records-v1")},
                                           {QStringLiteral("items"), items},
                                           {QStringLiteral("nextCursor"), QJsonValue::Null},
                                           {QStringLiteral("canManage"), schoolCanManage}});
    }
    if (records && request.method == "POST") {
        const QJsonObject body = request.json().toObject();
        schoolCommands.append(body);
        const QString requestId = body.value(QStringLiteral("requestId")).toString();
        // A repeated request id gets its first answer again and stores nothing, so a retry does
        // not create a second record.
        if (m_schoolAnswers.contains(requestId))
            return FakeReply::json(m_schoolAnswers.value(requestId));
        QJsonObject answer;
        if (body.value(QStringLiteral("kind")) == QLatin1String("archive")) {
            answer = QJsonObject{{QStringLiteral("id"), body.value(QStringLiteral("recordId"))}, {QStringLiteral("status"), QStringLiteral("archived")}};
            for (QJsonObject &record : schoolRecords) {
                if (record.value(QStringLiteral("id")) == body.value(QStringLiteral("recordId")))
                    record.insert(QStringLiteral("status"), QStringLiteral("archived"));
            }
        } else {
            const QJsonObject record = body.value(QStringLiteral("record")).toObject();
            // A record with an attachment waits as "pending-file" until the PUT of its file turns
            // it to "saved"; one without is saved at once.
            const bool withFile = record.value(QStringLiteral("attachment")).isObject();
            answer = QJsonObject{{QStringLiteral("id"), requestId},
                                 {QStringLiteral("status"), withFile ? QStringLiteral("pending-file") : QStringLiteral("saved")}};
            // The request id becomes the record's id, which is what the client then uses in the
            // file address. replacesId and the attachment belong to the command and are not
            // listed, and the record being replaced is left as it is.
            QJsonObject stored = record;
            stored.insert(QStringLiteral("version"), QStringLiteral("school-records-v1"));
            stored.insert(QStringLiteral("id"), requestId);
            stored.insert(QStringLiteral("status"), answer.value(QStringLiteral("status")));
            stored.remove(QStringLiteral("replacesId"));
            stored.remove(QStringLiteral("attachment"));
            schoolRecords.append(stored);
        }
        // Keeps the status of this moment: a retry after the upload still reads "pending-file",
        // while the list already says "saved".
        m_schoolAnswers.insert(requestId, answer);
        return FakeReply::json(answer);
    }
    if (file && request.method == "PUT") {
        // A second upload for the same id replaces the first. The bytes are kept even when no
        // record has that id.
        schoolFiles.insert(rest[0], request.body);
        for (QJsonObject &record : schoolRecords) {
            if (record.value(QStringLiteral("id")) == QJsonValue(rest[0]))
                record.insert(QStringLiteral("status"), QStringLiteral("saved"));
        }
        return FakeReply::json(QJsonObject{{QStringLiteral("id"), rest[0]}, {QStringLiteral("status"), QStringLiteral("saved")}});
    }
    // Before an upload there is nothing to send, so the request goes on to the later routes in
    // handle().
    if (file && request.method == "GET" && schoolFiles.contains(rest[0]))
        return FakeReply::raw(schoolFiles.value(rest[0]), "application/octet-stream");
    return std::nullopt;
}
