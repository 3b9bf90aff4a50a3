// The family's road through the real program: its own entry in a child process per run,
// offscreen, sharing one HOME and the test keychain across runs, the gateway, Firebase's sign-in,
// Firestore, the rewards service and the family service answered by the project's fakes on one
// loopback origin. The walks act only as a person does: clicks on controls found by their visible
// text or accessible name, typed keys and the window's close.
#include "road_family.h"
#include "road_walks.h"

#include "await_task.h"
#include "test_environment.h"

#include "auth/token_store.h"

#include "core/app_config.h"

#include <QApplication>
#include <QFileInfo>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

class FamilyRoadTest : public QObject
{
    Q_OBJECT

    FamilyRoad::FamilyBackends m_backends;

    void run(const char *phase) { Road::runProgramPhase(m_backends, phase); }

private Q_SLOTS:
    void initTestCase() { FamilyRoad::seedFamily(m_backends); }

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

    // The program is killed after the mission round was settled and before the hub confirmed it
    // (the family service holds the confirmation until then). On its own computer and family
    // service: a fresh HOME and keychain, the family's seed on fakes of its own. The next start
    // opens Kid Mode on the child's home and the hub confirms the mission once.
    void killedBeforeTheHubConfirmed()
    {
        FamilyRoad::FamilyBackends backends;
        FamilyRoad::seedFamily(backends);
        QTemporaryDir computer;
        QVERIFY(computer.isValid());
        const QString keychain = AppConfig::secureStorageService() + QStringLiteral(".killed-")
            + QFileInfo(computer.path()).fileName();
        const auto runHere = [&](const char *phase) {
            Road::runProgramPhase(backends.backend.baseUrl(), phase, computer.path(), keychain);
        };
        FakeZori &zori = backends.family.zori();
        // The parent has already received the starter Reduz on this family (the main road walks that).
        zori.child(FamilyRoad::kPlayerId).allowance = 50;
        runHere("familyHome");
        const QString commands = QStringLiteral("/player/zori/commands");
        backends.family.failRoute(commands, FakeReply::hang());
        runHere("missionSettledThenKilled");
        QCOMPARE(backends.rewards.settledMissions().size(), 1);
        QVERIFY(zori.ledger().isEmpty());

        backends.family.clearFailures();
        const int sent = backends.family.requestCount(commands, "POST");
        runHere("hubConfirmsAfterTheKill");
        QCOMPARE(backends.family.requestCount(commands, "POST"), sent + 1);
        QCOMPARE(zori.ledger().size(), 1);
        QCOMPARE(zori.ledger().first().from, QStringLiteral("allowance"));
        QCOMPARE(zori.ledger().first().amount, 5);
        QCOMPARE(zori.applications(zori.ledger().first().requestId), 1);
        QCOMPARE(zori.child(FamilyRoad::kPlayerId).earned, 5);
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

    // "Log out" from the account sheet: the sign-in screen, no sign-in left in the keychain, and the
    // next start opens the sign-in screen. (Last: the family's later legs need the session.)
    void signOutEndsTheSession()
    {
        run("familySignsOut");
        QVERIFY(!awaitTask(m_backends.secure.read(TokenStore::kMainTokenKey)).has_value());
        QVERIFY(!awaitTask(m_backends.secure.read(TokenStore::kNodeTokenKey)).has_value());
        const int sessions = m_backends.backend.requestCount("POST", QStringLiteral("/v1/app/session"));
        run("familyStartsSignedOut");
        QCOMPARE(m_backends.backend.requestCount("POST", QStringLiteral("/v1/app/session")), sessions);
    }
};

int runFamilyRoad(int argc, char **argv, const char *testName)
{
    if (Road::isProgramRun())
        return Road::runProgram(argc, argv);
    KESTROVA_TEST_RUN_BODY(QApplication, FamilyRoadTest, testName)
}

#ifdef KESTROVA_TEST_BUNDLE
#include "test_bundle.h"
static const TestBundleEntry familyRoadEntry(__FILE__, &runFamilyRoad);
#else
int main(int argc, char **argv)
{
    return runFamilyRoad(argc, argv, KESTROVA_TEST_NAME);
}
#endif

#include "family_road_test.moc"
