// The family's road through the real program: its own entry in a child process per run,
// offscreen, sharing one HOME and the test keychain across runs, the gateway, Firebase's sign-in,
// Firestore, the rewards service and the family service answered by the project's fakes on one
// loopback origin. The walks act only as a person does: clicks on controls found by their visible
// text or accessible name, typed keys and the window's close.
#include "road_family.h"
#include "road_walks.h"

#include "await_task.h"
#include "local/unsigned_jwt.h"
#include "test_environment.h"

#include "app_config_override.h"

#include "backend/auth/token_store.h"
#include "platform/firebase/firebase_auth.h"
#include "backend/session/shared_phone_vault.h"

#include "core/app_config.h"
#include "features/family/practice/player_practice_workspace_state.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <utility>

namespace {

// ---- a failure walk's own family ----
// The family's seed on fakes of its own, a HOME of its own and a keychain service of its own: what
// a failure walk does there leaves the road's balances, sign-in and rows as they are.
struct OwnFamily
{
    FamilyRoad::FamilyBackends backends;
    QTemporaryDir home;
    QString keychain = AppConfig::secureStorageService() + QStringLiteral(".family-failure-")
        + QFileInfo(home.path()).fileName();

    OwnFamily() { FamilyRoad::seedFamily(backends); }
    FakeZori &zori() { return backends.family.zori(); }
    void run(const char *phase) { Road::runProgramPhase(backends.backend.baseUrl(), phase, home.path(), keychain); }
    // The Zori commands of `kind` the family service received, in order.
    QList<QJsonObject> commands(const QString &kind) const
    {
        QList<QJsonObject> found;
        const QString path = QStringLiteral("/families/f1/players/%1/zori/commands").arg(FamilyRoad::kPlayerId);
        for (const FakeRequest &request : backends.family.requests(path, "POST")) {
            const QJsonObject body = request.json().toObject();
            if (body.value(QStringLiteral("kind")).toString() == kind)
                found.append(body);
        }
        return found;
    }
    std::optional<QString> secret(const QString &key)
    {
        const AppConfigOverride service([this](AppConfig::Values &values) { values.secureStorageService = keychain; });
        return awaitTask(backends.secure.read(key));
    }
};

// The family's sign-in secrets the keychain still holds under `read`.
template<typename Read>
QStringList familySecretsLeft(Read read)
{
    QStringList left;
    for (const QString &key : {TokenStore::kMainTokenKey, TokenStore::kNodeTokenKey, TokenStore::kIdentityParentTokenKey,
                               TokenStore::kIdentityTokenKey, FirebaseAuth::kCurrentUserKey, SharedPhoneVault::kVaultKey})
        if (read(key).has_value())
            left.append(key);
    return left;
}

} // namespace

class FamilyRoadTest : public QObject
{
    Q_OBJECT

    FamilyRoad::FamilyBackends m_backends;

    void run(const char *phase) { Road::runProgramPhase(m_backends, phase); }

private Q_SLOTS:
    void initTestCase() { FamilyRoad::seedFamily(m_backends); }

    // Before anyone signs in, the sign-in screen's support chat; its credential is the device's.
    void chatOnTheSignInScreen() { FamilyRoad::chatBeforeSignIn(m_backends); }

    // Sign-in through the family form, the home with the linked learner, a new player; a second
    // start opens the home without typing.
    void signInAndAddAPlayer()
    {
        run("familyHome");
        QCOMPARE(m_backends.backend.requestCount("POST", QStringLiteral("/v1/app/session")), 1);
        QVERIFY(m_backends.backend.requestCount("GET", QStringLiteral("/v1/app/students")) >= 1);
        QVERIFY(awaitTask(m_backends.secure.read(TokenStore::kMainTokenKey)).has_value());

        run("familyHomeAgain");
        QCOMPARE(m_backends.backend.requestCount("POST", QStringLiteral("/v1/app/session")), 1);
    }

    // The parent makes a login code on the child's devices page; the child's own computer (a HOME
    // and keychain of its own) pairs with that code and opens the child's home; the code is sent once.
    void childDevicePairsWithTheCode()
    {
        run("parentCreatesALoginCode");
        const QString pairing = QStringLiteral("/families/f1/players/%1/pairing").arg(FamilyRoad::kPlayerId);
        QCOMPARE(m_backends.family.requestCount(pairing, "POST"), 1);

        QTemporaryDir childComputer;
        QVERIFY(childComputer.isValid());
        // A keychain service of this computer alone: a fixed name would keep the credential a
        // previous run paired in the same keyring, and the "fresh" computer would start signed in.
        Road::runProgramPhase(m_backends.backend.baseUrl(), "childDevicePairs", childComputer.path(),
                              AppConfig::secureStorageService() + QStringLiteral(".child-device-")
                                  + QFileInfo(childComputer.path()).fileName());
        const QList<FakeRequest> pairs = m_backends.family.requests(QStringLiteral("/player/pair"), "POST");
        QCOMPARE(pairs.size(), 1);
        QCOMPARE(pairs.first().json().toObject().value(QStringLiteral("secret")).toString(), m_backends.family.pairSecret);
        // The child's own client read the home with the paired credential.
        bool homeRead = false;
        for (const FakeRequest &request : m_backends.family.requests(QStringLiteral("/player/home"), "GET"))
            homeRead = homeRead
                || (!request.header("X-Family-Features").isEmpty()
                    && request.header("Authorization") == "Bearer " + m_backends.family.pairToken.toUtf8());
        QVERIFY(homeRead);
    }

    // Kid Mode on this computer without a PIN, and back to the family with "Parent Mode": the
    // child's credential is issued once and the parent's session comes back.
    void kidModeStartsAndReturns()
    {
        run("kidModeStartsAndReturns");
        const QList<FakeRequest> entries = m_backends.family.requests(QStringLiteral("/shared-device"), "POST");
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().json().toObject().value(QStringLiteral("returnProtection")).toString(), QStringLiteral("none"));
        QVERIFY(awaitTask(m_backends.secure.read(TokenStore::kMainTokenKey)).has_value());
    }

    // The hub on Thandi from the devices page, funded with the starter Reduz: the claim is applied
    // once, as one move of 50 from the starter allowance to the parent's budget.
    void hubIsFundedWithStarterReduz()
    {
        run("hubIsFundedWithStarterReduz");
        const QList<FakeZori::Transfer> &ledger = m_backends.family.zori().ledger();
        QCOMPARE(ledger.size(), 1);
        QCOMPARE(ledger.first().from, QStringLiteral("starter"));
        QCOMPARE(ledger.first().to, QStringLiteral("allowance"));
        QCOMPARE(ledger.first().amount, 50);
        QCOMPARE(m_backends.family.zori().applications(ledger.first().requestId), 1);
        QCOMPARE(m_backends.family.zori().child(FamilyRoad::kPlayerId).allowance, 50);
    }

    // A family reward from the ideas: one "catalogue_activate" for "movie-night" at 4 Reduz; no
    // Reduz move.
    void rewardFromAnIdea()
    {
        const QString commands = QStringLiteral("/families/f1/players/%1/zori/commands").arg(FamilyRoad::kPlayerId);
        const qsizetype sent = m_backends.family.requests(commands, "POST").size();
        const qsizetype moves = m_backends.family.zori().ledger().size();
        run("rewardFromAnIdea");
        const QList<FakeRequest> after = m_backends.family.requests(commands, "POST");
        QCOMPARE(after.size(), sent + 1);
        const QJsonObject body = after.last().json().toObject();
        QCOMPARE(body.value(QStringLiteral("kind")).toString(), QStringLiteral("catalogue_activate"));
        QCOMPARE(body.value(QStringLiteral("catalogueId")).toString(), QStringLiteral("movie-night"));
        QCOMPARE(body.value(QStringLiteral("stars")).toInteger(), 4);
        QCOMPARE(m_backends.family.zori().ledger().size(), moves);
        // The envelope and the command's fields, each once, in the order the program writes them
        // (its JSON writer orders an object's keys by name).
        QCOMPARE(FamilyRoad::keysInOrder(after.last().body),
                 (QStringList{"catalogueId", "frequency", "kind", "maximumAwards", "requestId", "stars", "timeZone", "version"}));
        QCOMPARE(body.value(QStringLiteral("version")).toInteger(), 1);
        QCOMPARE(body.value(QStringLiteral("frequency")).toString(), QStringLiteral("once"));
        QCOMPARE(body.value(QStringLiteral("maximumAwards")).toInteger(), 1);
        QCOMPARE(body.value(QStringLiteral("timeZone")).toString(), QStringLiteral("Africa/Johannesburg"));
        QVERIFY(QUuid::fromString(body.value(QStringLiteral("requestId")).toString()).version() == QUuid::Random);
    }

    // Thandi plays "Rocket words" in Kid Mode: the rewards service settles one Word Rocket round of
    // her learner, and the hub confirms the mission by itself with one quiet "mission_verify" that
    // names no round; the ledger moves 5 Reduz from the allowance to her earned balance, once.
    void missionIsPlayedInKidMode()
    {
        FakeZori &zori = m_backends.family.zori();
        const QString commands = QStringLiteral("/player/zori/commands");
        const qsizetype moves = zori.ledger().size();
        run("missionIsPlayedInKidMode");
        const QList<FakeRewardsService::SettledMission> rounds = m_backends.rewards.settledMissions();
        QCOMPARE(rounds.size(), 1);
        QCOMPARE(rounds.first().learner, FamilyRoad::kArcadeLearner);
        QVERIFY(rounds.first().correct * 2 >= rounds.first().answered);
        QList<QJsonObject> verifies;
        for (const FakeRequest &request : m_backends.family.requests(commands, "POST"))
            if (request.json().toObject().value(QStringLiteral("kind")) == QStringLiteral("mission_verify"))
                verifies.append(request.json().toObject());
        QCOMPARE(verifies.size(), 1);
        QCOMPARE(verifies.first().value(QStringLiteral("missionId")).toString(), QStringLiteral("rocket-words"));
        QVERIFY(!verifies.first().contains(QStringLiteral("sessionId")));
        QCOMPARE(zori.ledger().size(), moves + 1);
        const FakeZori::Transfer award = zori.ledger().last();
        QCOMPARE(award.from, QStringLiteral("allowance"));
        QCOMPARE(award.to, QStringLiteral("earned"));
        QCOMPARE(award.amount, 5);
        QCOMPARE(zori.applications(award.requestId), 1);
        QCOMPARE(zori.child(FamilyRoad::kPlayerId).earned, 5);
        QCOMPARE(zori.child(FamilyRoad::kPlayerId).allowance, 45);
    }

    // The parent approves Thandi's waiting "Ice cream" request: 3 earned Reduz spent, once.
    void rewardRequestIsApproved()
    {
        FakeZori &zori = m_backends.family.zori();
        const qsizetype before = zori.ledger().size();
        run("rewardRequestIsApproved");
        QCOMPARE(zori.ledger().size(), before + 1);
        const FakeZori::Transfer spend = zori.ledger().last();
        QCOMPARE(spend.from, QStringLiteral("earned"));
        QCOMPARE(spend.to, QStringLiteral("spent"));
        QCOMPARE(spend.amount, 3);
        QCOMPARE(zori.applications(spend.requestId), 1);
        QCOMPARE(zori.child(FamilyRoad::kPlayerId).earned, 2);
        QCOMPARE(zori.child(FamilyRoad::kPlayerId).allowance, 45);
        // The whole ledger: the starter 50, the mission's 5 and the reward's 3, each applied once
        // under a request id of its own.
        const QList<FakeZori::Transfer> &ledger = zori.ledger();
        QCOMPARE(ledger.size(), 3);
        const QList<std::pair<QString, qint64>> moves{{QStringLiteral("starter"), 50},
                                                      {QStringLiteral("allowance"), 5},
                                                      {QStringLiteral("earned"), 3}};
        QSet<QString> requestIds;
        for (qsizetype i = 0; i < ledger.size(); ++i) {
            QCOMPARE(ledger.at(i).from, moves.at(i).first);
            QCOMPARE(ledger.at(i).amount, moves.at(i).second);
            QCOMPARE(zori.applications(ledger.at(i).requestId), 1);
            requestIds.insert(ledger.at(i).requestId);
        }
        QCOMPARE(requestIds.size(), 3);
    }

    // The activity history on the parent's hub shows the mission's +5 and the reward's −3; reading
    // it sends no command.
    void activityHistoryShowsTheMoves()
    {
        const QString commands = QStringLiteral("/families/f1/players/%1/zori/commands").arg(FamilyRoad::kPlayerId);
        const int sent = m_backends.family.requestCount(commands, "POST");
        run("activityHistoryShowsTheMoves");
        QCOMPARE(m_backends.family.requestCount(commands, "POST"), sent);
        QCOMPARE(m_backends.family.zori().ledger().size(), 3);
    }

    // A second run without signing out: the hub reads the balances the service holds (45 to give,
    // 2 earned) and no command leaves the program.
    void secondRunReadsTheBalances()
    {
        const QString commands = QStringLiteral("/families/f1/players/%1/zori/commands").arg(FamilyRoad::kPlayerId);
        const int sent = m_backends.family.requestCount(commands, "POST");
        QVERIFY(sent >= 2);
        const qsizetype moves = m_backends.family.zori().ledger().size();
        const int sessions = m_backends.backend.requestCount("POST", QStringLiteral("/v1/app/session"));
        run("hubReadsTheBalancesAgain");
        QCOMPARE(m_backends.family.requestCount(commands, "POST"), sent);
        QCOMPARE(m_backends.family.zori().ledger().size(), moves);
        QCOMPARE(m_backends.backend.requestCount("POST", QStringLiteral("/v1/app/session")), sessions);
    }

    // The parent's Team shop from the hub: one stock purchase of 30 from the parent budget, the
    // child's pending order approved, both applied once.
    void teamShopStockedAndApproved()
    {
        FakeTeamShop &shop = m_backends.family.teamShop();
        shop.items.clear();
        shop.catalogue = {FakeTeamShop::offer(QStringLiteral("iou"), QStringLiteral("IOU"), 30, 12)};
        shop.allowance = 100;
        shop.orders = {QJsonObject{{"id", "o1"}, {"itemId", "story"}, {"title", "Extra story"}, {"price", 2},
                                   {"playerName", FamilyRoad::kPlayer}, {"status", "PENDING"}}};
        run("teamShopStockAndApprove");
        QCOMPARE(shop.ledger().size(), 2);
        QCOMPARE(shop.ledger().at(0).kind, QStringLiteral("stock"));
        QCOMPARE(shop.ledger().at(0).amount, 30);
        QCOMPARE(shop.applications(shop.ledger().at(0).requestId), 1);
        QCOMPARE(shop.ledger().at(1).kind, QStringLiteral("approve"));
        QCOMPARE(shop.allowance, 70);
        QCOMPARE(shop.orders.first().value("status").toString(), QStringLiteral("APPROVED"));
    }

    // A school record typed by hand is saved (one save command, no file) and then archived.
    void schoolRecordSavedThenArchived()
    {
        run("schoolRecordSavedThenArchived");
        const QList<QJsonObject> &commands = m_backends.family.schoolCommands;
        QCOMPARE(commands.size(), 2);
        QCOMPARE(commands.at(0).value("kind").toString(), QStringLiteral("save"));
        const QJsonObject record = commands.at(0).value("record").toObject();
        QCOMPARE(record.value("title").toString(), QStringLiteral("Term 1 report"));
        QCOMPARE(record.value("entries").toArray().first().toObject().value("subject").toString(), QStringLiteral("Mathematics"));
        QCOMPARE(record.value("attachment"), QJsonValue(QJsonValue::Null));
        QCOMPARE(commands.at(1).value("kind").toString(), QStringLiteral("archive"));
    }

    // The guide to Vuvivovo Dereds and a bug report retried across a dropped answer and a restart.
    void guideAndBugReportAcrossARestart() { FamilyRoad::guideAndBugReportAcrossARestart(m_backends); }
    // A mission from the practice workspace: one "mission_create" of 2 Reduz for Meteor Maths at
    // its first level in English; no practice plan is posted in mission mode.
    void missionSentFromThePracticeWorkspace()
    {
        const QString level = QString::number(PlayerPracticeWorkspaceState::levels(QStringLiteral("meteor_maths")).value(0, 1));
        m_backends.family.practiceWorkspaces.insert(
            FamilyRoad::kPlayerId,
            QJsonObject{{"canManage", true},
                        {"player", QJsonObject{{"language", "en"}}},
                        {"focusPlan", QJsonArray()},
                        {"practiceActivities", QJsonArray{QJsonObject{{"game", "meteor_maths"}, {"band", level.toInt()}, {"language", "en"}}}},
                        {"allowance", QJsonObject{{"balance", 45}}}});
        const QString commands = QStringLiteral("/families/f1/players/%1/zori/commands").arg(FamilyRoad::kPlayerId);
        const auto created = [&] {
            QList<QJsonObject> bodies;
            for (const FakeRequest &request : m_backends.family.requests(commands, "POST"))
                if (request.json().toObject().value(QStringLiteral("kind")) == QStringLiteral("mission_create"))
                    bodies.append(request.json().toObject());
            return bodies;
        };
        const qsizetype before = created().size();
        run("missionFromTheWorkspace");
        const QList<QJsonObject> after = created();
        QCOMPARE(after.size(), before + 1);
        QCOMPARE(after.last().value(QStringLiteral("stars")).toInteger(), 2);
        const QJsonObject activity = after.last().value(QStringLiteral("activity")).toObject();
        QCOMPARE(activity.value(QStringLiteral("game")).toString(), QStringLiteral("meteor_maths"));
        QCOMPARE(activity.value(QStringLiteral("minimumAccuracyPercent")).toInteger(), 0);
        QCOMPARE(m_backends.family.requestCount(QStringLiteral("/families/f1/players/%1/learning/commands").arg(FamilyRoad::kPlayerId), "POST"), 0);
    }

    // The learning plan of the card action reads the child's results and starts Kid Mode once for
    // the game the parent chose.
    void learningPlanStartsKidMode()
    {
        const QString results = QStringLiteral("/families/f1/players/%1/learning/results").arg(FamilyRoad::kPlayerId);
        const int resultsBefore = m_backends.family.requestCount(results, "GET");
        const int entriesBefore = m_backends.family.requestCount(QStringLiteral("/shared-device"), "POST");
        run("learningPlanStartsKidMode");
        QVERIFY(m_backends.family.requestCount(results, "GET") > resultsBefore);
        QCOMPARE(m_backends.family.requestCount(QStringLiteral("/shared-device"), "POST"), entriesBefore + 1);
    }

    // "Sign out" from the hub's "More": the sign-in screen, no sign-in left in the keychain, and the
    // next start opens the sign-in screen. (Last: the family's later legs need the session.) The
    // device's support chat credential stays.
    void signOutEndsTheSession()
    {
        const std::optional<QString> guest = m_backends.token(FamilyRoad::supportGuestKey(m_backends));
        QVERIFY(guest.has_value());
        run("familySignsOutFromTheHub");
        QCOMPARE(familySecretsLeft([this](const QString &key) { return awaitTask(m_backends.secure.read(key)); }),
                 QStringList());
        QVERIFY2(m_backends.token(FamilyRoad::supportGuestKey(m_backends)) == guest, "the sign-out took the device's chat");
        const int sessions = m_backends.backend.requestCount("POST", QStringLiteral("/v1/app/session"));
        run("familyStartsSignedOut");
        QCOMPARE(m_backends.backend.requestCount("POST", QStringLiteral("/v1/app/session")), sessions);
    }

    // ---- failure walks, each on a family of its own ----
    // The family service refuses the starter claim while busy (503) and accepts its retry: one
    // request id throughout, applied once, one move of 50. Then "Log out" from the account sheet
    // on that computer: no sign-in left in its keychain, and its next start opens the sign-in screen.
    void starterClaimRefusedThenAccepted()
    {
        OwnFamily family;
        int refusals = 0;
        family.zori().refuseCommand = [&refusals](const QJsonObject &body) -> std::optional<FakeReply> {
            if (body.value(QStringLiteral("kind")).toString() != QLatin1String("allowance_claim") || refusals > 0)
                return std::nullopt;
            ++refusals;
            return FakeFamilyService::refusal(503, QStringLiteral("SERVICE_UNAVAILABLE"), QStringLiteral("Try again soon."));
        };
        family.run("starterClaimRetried");
        const QList<QJsonObject> claims = family.commands(QStringLiteral("allowance_claim"));
        QCOMPARE(refusals, 1);
        QCOMPARE(claims.size(), 2);
        const QString requestId = claims.first().value(QStringLiteral("requestId")).toString();
        QCOMPARE(claims.last().value(QStringLiteral("requestId")).toString(), requestId);
        const QList<FakeZori::Transfer> &ledger = family.zori().ledger();
        QCOMPARE(ledger.size(), 1);
        QCOMPARE(ledger.first().requestId, requestId);
        QCOMPARE(ledger.first().amount, 50);
        QCOMPARE(family.zori().applications(requestId), 1);
        QCOMPARE(family.zori().child(FamilyRoad::kPlayerId).allowance, 50);

        family.run("familySignsOut");
        QCOMPARE(familySecretsLeft([&family](const QString &key) { return family.secret(key); }), QStringList());
        const int sessions = family.backends.backend.requestCount("POST", QStringLiteral("/v1/app/session"));
        family.run("familyStartsSignedOut");
        QCOMPARE(family.backends.backend.requestCount("POST", QStringLiteral("/v1/app/session")), sessions);
    }

    // The approval of Thandi's "Ice cream" request is applied and its answer lost with the
    // connection; "Retry confirmation" sends the same request id, answered as a replay: one spend of
    // 3 in the ledger.
    void approvalAnswerLostThenReplayed()
    {
        OwnFamily family;
        // This family's Thandi has 5 earned Reduz (a mission settled before).
        family.zori().child(FamilyRoad::kPlayerId).earned = 5;
        // The first answer and the network stack's own second attempt at it are lost; the retry the
        // parent asks for is answered.
        int deliveries = 0;
        family.zori().dropAnswer = [&deliveries](const QJsonObject &body) {
            return body.value(QStringLiteral("kind")).toString() == QLatin1String("redemption_review") && ++deliveries <= 2;
        };
        family.run("approvalRetried");
        const QList<QJsonObject> approvals = family.commands(QStringLiteral("redemption_review"));
        QCOMPARE(approvals.size(), 3);
        for (const QJsonObject &approval : approvals)
            QCOMPARE(approval, approvals.first());
        const QString requestId = approvals.first().value(QStringLiteral("requestId")).toString();
        QCOMPARE(family.zori().applications(requestId), 1);
        const QList<FakeZori::Transfer> &ledger = family.zori().ledger();
        QCOMPARE(ledger.size(), 1);
        QCOMPARE(ledger.first().requestId, requestId);
        QCOMPARE(ledger.first().from, QStringLiteral("earned"));
        QCOMPARE(ledger.first().amount, 3);
        QCOMPARE(family.zori().child(FamilyRoad::kPlayerId).earned, 2);
    }

    // The program is killed after the mission round was settled and before the hub confirmed it
    // (the family service holds any confirmation until then, applying nothing). The next start
    // opens Kid Mode on the child's home and the hub confirms the mission once: one move of 5.
    void killedBeforeTheHubConfirmed()
    {
        OwnFamily family;
        FakeZori &zori = family.zori();
        // This family's parent has received the starter Reduz already.
        zori.child(FamilyRoad::kPlayerId).allowance = 50;
        family.run("familyHome");
        zori.refuseCommand = [](const QJsonObject &) -> std::optional<FakeReply> { return FakeReply::hang(); };
        family.run("missionSettledThenKilled");
        QCOMPARE(family.backends.rewards.settledMissions().size(), 1);
        QVERIFY(zori.ledger().isEmpty());

        zori.refuseCommand = {};
        const QString commands = QStringLiteral("/player/zori/commands");
        const int sent = family.backends.family.requestCount(commands, "POST");
        family.run("hubConfirmsAfterTheKill");
        QCOMPARE(family.backends.family.requestCount(commands, "POST"), sent + 1);
        const QList<FakeZori::Transfer> &ledger = zori.ledger();
        QCOMPARE(ledger.size(), 1);
        QCOMPARE(ledger.first().from, QStringLiteral("allowance"));
        QCOMPARE(ledger.first().amount, 5);
        QCOMPARE(zori.applications(ledger.first().requestId), 1);
        QCOMPARE(zori.child(FamilyRoad::kPlayerId).earned, 5);
    }
    // ---- the child's Team shop in Kid Mode, on a family of its own ----
    // One request for "Park trip" at the price and version shown, then its cancel: both applied
    // once, nothing held for it afterwards.
    void kidTeamShopBuysAndCancels()
    {
        OwnFamily family;
        FakeTeamShop &shop = family.backends.family.teamShop();
        shop.items = {FakeTeamShop::item(QStringLiteral("park"), QStringLiteral("Park trip"), 8)};
        shop.playerName = FamilyRoad::kPlayer;
        family.run("familyHome");
        family.run("kidTeamShop");
        QCOMPARE(shop.ledger().size(), 2);
        QCOMPARE(shop.ledger().at(0).kind, QStringLiteral("buy"));
        QCOMPARE(shop.ledger().at(0).amount, 8);
        QCOMPARE(shop.ledger().at(1).kind, QStringLiteral("release"));
        QCOMPARE(shop.applications(shop.ledger().at(0).requestId), 1);
        QCOMPARE(shop.orders.first().value("status").toString(), QStringLiteral("CANCELLED"));
        QCOMPARE(shop.reserved(), 0);
    }

    // ---- a child's centre lesson in Kid Mode, on a family of its own ----
    // Thandi's home offers her centre's home lesson. She opens it and leaves it with Back, then
    // opens it again and plays it to its end: each time the player closes onto her home. Two lesson
    // starts; the finished lesson reaches the centre as that assignment's completion, once.
    void kidCentreLessonLeftThenPlayed()
    {
        OwnFamily family;
        const QString assignment = QStringLiteral("hl-1");
        QJsonObject home = family.backends.family.home;
        QJsonObject capabilities = home.value(QStringLiteral("capabilities")).toObject();
        capabilities.insert(QStringLiteral("homeLessons"), true);
        home.insert(QStringLiteral("capabilities"), capabilities);
        home.insert(QStringLiteral("sourceKind"), QStringLiteral("student"));
        home.insert(QStringLiteral("homeLesson"), QJsonObject{{"assignmentId", assignment}, {"available", true}, {"isNew", true}});
        family.backends.family.home = home;
        const QJsonObject student{{"slug", FamilyRoad::kArcadeLearner},
                                  {"name", FamilyRoad::kPlayer},
                                  {"franchise_id", "c1"},
                                  {"school_grade", "3"},
                                  {"learning_language", "English"},
                                  {"online_level", "2"},
                                  {"online_story", "BEANPOT"},
                                  {"online_reading_speed", "85"},
                                  {"online_lesson_sections", QJsonArray{"reading"}}};
        const QJsonObject activity{{"kind", "lesson"},
                                   {"studentId", FamilyRoad::kArcadeLearner},
                                   {"assignmentId", assignment},
                                   {"centreId", "c1"},
                                   {"payload", QJsonObject{{"student", student}}}};
        family.backends.family.failRoute(
            QStringLiteral("/player/lesson/start"),
            FakeReply::json(QJsonObject{{"activity", activity},
                                        {"rewardAccount",
                                         QJsonObject::fromVariantMap(family.backends.rewards.account(FamilyRoad::kArcadeLearner))}}));
        const QString completed = QStringLiteral("/v1/app/catchup-assignments/%1/completed").arg(assignment);
        family.backends.backend.route("POST", completed, FakeReply::json(QJsonObject{{"ok", true}}));

        family.run("familyHome");
        family.run("kidCentreLesson");
        const QList<FakeRequest> starts = family.backends.family.requests(QStringLiteral("/player/lesson/start"), "POST");
        QCOMPARE(starts.size(), 2);
        for (const FakeRequest &start : starts)
            QCOMPARE(start.json().toObject().value(QStringLiteral("assignmentId")).toString(), assignment);
        QCOMPARE(family.backends.backend.requestCount("POST", completed), 1);
    }

    // ---- the centre's documents, on a family of their own ----
    // The inbox's invoice item opens the invoices screen for Sipho and the focus invoice's preview:
    // one download, one viewed receipt with the share version, the PDF saved into the HOME's
    // Downloads. Then the learner world's "Reports": the new report opened, one receipt for it, none
    // for the documents already read; no request names another learner.
    void invoiceAndReportFromTheInboxAndTheWorld()
    {
        using Documents = FamilyRoad::CentreDocuments;
        OwnFamily family;
        Documents documents(family.backends);
        family.run("familyCentreDocuments");
        const FakeBackend &backend = family.backends.backend;
        const QString receipt = Documents::invoicePath(Documents::kNewInvoice, "viewed");
        QList<FakeRequest> viewed;
        for (const FakeRequest &request : backend.requests())
            if (request.method == "POST" && request.path == receipt)
                viewed.append(request);
        QCOMPARE(viewed.size(), 1);
        QCOMPARE(viewed.first().json().toObject().value(QStringLiteral("shareVersion")).toVariant().toString(),
                 Documents::kShareVersion);
        QCOMPARE(backend.requestCount("GET", Documents::invoicePath(Documents::kNewInvoice, "download")), 1);
        QCOMPARE(backend.requestCount("POST", Documents::invoicePath(Documents::kPaidInvoice, "viewed")), 0);
        QCOMPARE(backend.requestCount("POST", Documents::reportPath(Documents::kNewReport, "viewed")), 1);
        QCOMPARE(backend.requestCount("POST", Documents::reportPath(Documents::kOldReport, "viewed")), 0);
        QVERIFY(!documents.invoiceUnread);
        QVERIFY(!documents.reportUnread());
        const QStringList saved = QDir(family.home.path() + QStringLiteral("/Downloads")).entryList(QDir::Files);
        QCOMPARE(saved.size(), 1);
        QVERIFY2(saved.first().endsWith(QStringLiteral(".pdf")), qPrintable(saved.first()));
        QVERIFY(documents.onlySiphosScope());
    }

    // The family schedule from the provider world: one "attending" answer for Sipho's lesson of the
    // week, however often it is pressed; the week's lessons exported into the HOME's Downloads as a
    // weekly calendar; no request names another learner.
    void centreScheduleAnsweredAndExported()
    {
        OwnFamily family;
        FamilyRoad::CentreSchedule schedule(family.backends);
        family.run("familyCentreSchedule");
        const QList<QJsonObject> answers = schedule.answers();
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.first().value(QStringLiteral("requestType")).toString(), QStringLiteral("attending"));
        QCOMPARE(answers.first().value(QStringLiteral("studentSlug")).toString(), FamilyRoad::kLinkedSlug);
        QCOMPARE(answers.first().value(QStringLiteral("slot")).toString(), QStringLiteral("09:00"));
        QFile exported(family.home.path() + QStringLiteral("/Downloads/kestrova-lessons.ics"));
        QVERIFY(exported.open(QIODevice::ReadOnly));
        const QString calendar = QString::fromUtf8(exported.readAll());
        QCOMPARE(calendar.count(QStringLiteral("BEGIN:VEVENT")), 1);
        QVERIFY2(calendar.contains(QStringLiteral("BYDAY=")), qPrintable(calendar));
        for (const FakeRequest &request : family.backends.backend.requests())
            if (request.path.startsWith(QStringLiteral("/v1/app/students/")))
                QVERIFY2(request.path.startsWith(QStringLiteral("/v1/app/students/") + FamilyRoad::kLinkedSlug + QLatin1Char('/')),
                         qPrintable(request.path));
    }

    // Signed in, the program closed and started again on the saved sign-in: the schedule reads the
    // centre's lessons (the restored session is the one the sign-in made, so its reads are kept).
    void centreScheduleReadAfterARestart()
    {
        OwnFamily family;
        FamilyRoad::CentreSchedule schedule(family.backends);
        family.run("familySignsInBeforeTheSchedule");
        if (QTest::currentTestFailed())
            return;
        const int readsBefore = schedule.reads();
        family.run("familyScheduleAfterARestart");
        QVERIFY(schedule.reads() > readsBefore);
        QVERIFY(schedule.answers().isEmpty());
    }

    // The centre refuses the answer (409): one request, its words on the page, no answer kept.
    void centreScheduleAnswerRefused()
    {
        OwnFamily family;
        FamilyRoad::CentreSchedule schedule(family.backends);
        schedule.refusal = QStringLiteral("This lesson is full");
        family.run("familyScheduleAnswerRefused");
        QCOMPARE(schedule.answers().size(), 1);
    }

    // Kid Mode's hub opens Thandi's centre lessons from the family calendar, read-only: no answer
    // leaves the computer.
    void kidModeShowsTheCentreScheduleReadOnly()
    {
        OwnFamily family;
        FamilyRoad::CentreSchedule schedule(family.backends);
        // Thandi is made on this computer first.
        family.run("familyHome");
        family.run("familyKidCentreSchedule");
        QVERIFY(schedule.answers().isEmpty());
        QVERIFY(!family.backends.family.requests(QStringLiteral("/player/calendar"), "GET").isEmpty());
    }

    // The roster reads fail (the home's and the page's): the page offers "Try again", which reads
    // once more once the centre answers.
    void centreScheduleReadFailsThenRetried()
    {
        OwnFamily family;
        FamilyRoad::CentreSchedule schedule(family.backends);
        schedule.failReads = 2;
        family.run("familyScheduleReadFails");
        QCOMPARE(schedule.failReads, 0);
        QVERIFY(schedule.reads() >= 3);
        QVERIFY(schedule.answers().isEmpty());
    }

    // The invoice's viewed receipt fails: the preview keeps its banner until "Retry" once the
    // centre answers again; two receipts, the second accepted, and NEW gone on the way back.
    void invoiceReceiptFailsThenRetried()
    {
        using Documents = FamilyRoad::CentreDocuments;
        OwnFamily family;
        Documents documents(family.backends);
        documents.failReceipts = 1;
        family.run("familyInvoiceReceiptRetried");
        QCOMPARE(family.backends.backend.requestCount("POST", Documents::invoicePath(Documents::kNewInvoice, "viewed")), 2);
        QVERIFY(!documents.invoiceUnread);
    }

    // The invoice's viewed receipt, sent once the preview's pages show, is refused (401) and the
    // gateway confirms the credential is no longer good: the session ends with the preview open. No
    // other viewed request is sent, the invoice stays unread, and once the parent signs in again no
    // request carries the ended credential.
    void invoiceReceiptRefusedEndsTheSession()
    {
        using Documents = FamilyRoad::CentreDocuments;
        OwnFamily family;
        Documents documents(family.backends);
        documents.refuseReceipts = 1;
        FakeBackend &backend = family.backends.backend;
        const QString uid = family.backends.firebase.account(FamilyRoad::kParentEmail).uid;
        // Each sign-in gets a session of its own; the gateway refuses the credential once, when the
        // program checks it after the refused receipt.
        int sessions = 0;
        backend.overrideRoute("POST", QStringLiteral("/v1/app/session"), [&sessions, uid](const FakeRequest &) {
            ++sessions;
            return FakeReply::json(QJsonObject{
                {"kestrovaJwt", mintJwt(QJsonObject{{"uid", uid},
                                                    {"tenantId", "t1"},
                                                    {"centreId", "c1"},
                                                    {"role", "guardian"},
                                                    {"sessionId", QStringLiteral("parent-s%1").arg(sessions)},
                                                    {"displayName", "Nandi Dube"},
                                                    {"loginMode", "firebase"}})}});
        });
        int confirmations = 0;
        backend.overrideRoute("GET", QStringLiteral("/v1/app/bootstrap"), [&documents, &confirmations, uid](const FakeRequest &) {
            if (std::exchange(documents.credentialRefused, false)) {
                ++confirmations;
                return FakeReply::json(QJsonObject{{"error", "Session expired"}}, 401);
            }
            return FakeReply::json(QJsonObject{
                {"tenantId", "t1"}, {"uid", uid}, {"role", "guardian"}, {"centreId", "c1"}, {"displayName", "Nandi Dube"}});
        });
        family.run("familyInvoiceReceiptRefused");
        QCOMPARE(confirmations, 1);
        QCOMPARE(sessions, 2);
        QVERIFY(documents.invoiceUnread);
        const QString receipt = Documents::invoicePath(Documents::kNewInvoice, "viewed");
        QByteArray ended;
        int viewed = 0;
        int signIns = 0;
        for (const FakeRequest &request : backend.requests()) {
            if (request.method == "POST" && request.path == receipt) {
                ++viewed;
                ended = request.header("Authorization");
            }
            if (request.method == "POST" && request.path == QLatin1String("/v1/app/session"))
                ++signIns;
            if (signIns == 2 && !ended.isEmpty())
                QVERIFY2(request.header("Authorization") != ended, qPrintable(request.path));
        }
        QCOMPARE(viewed, 1);
        QVERIFY(!ended.isEmpty());
        QVERIFY(documents.onlySiphosScope());
    }
};

KESTROVA_ROAD_TEST_MAIN(FamilyRoadTest)

#include "family_road_test.moc"
