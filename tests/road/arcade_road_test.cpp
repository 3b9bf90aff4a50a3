// A child's arcade road through the real program, from the centre's dashboard: its own entry in a
// child process per run, offscreen, sharing one HOME and the test keychain across runs, every
// backend the project's fake on loopback. The child walks the screens only as a person does:
// clicks on controls found by their visible text or accessible name, typed keys and the window's
// close. This road: the arcade opened from the dashboard, a stage's reward round, the look bought
// with it, and the lesson that opens the arcade.
#include "road_arcade.h"
#include "road_screen.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <utility>

using namespace Road;

class ArcadeRoadTest : public QObject
{
    Q_OBJECT

    Backends m_backends;

private Q_SLOTS:
    void initTestCase()
    {
        seedCentre(m_backends);
        seedFirstLearnersProgramme(m_backends);
    }

    void arcadeFromTheDashboard()
    {
        runProgramPhase(m_backends, "arcadeFromTheDashboard");
        QCOMPARE(m_backends.backend.requestCount("POST", QStringLiteral("/v1/auth/login")), 1);
    }

    // The stage played with a reward round: one round issued, one finish, one award paid into the
    // learner's account; a later run pays nothing again.
    void meteorMathsPlayedThrough()
    {
        seedRewards(m_backends);
        runProgramPhase(m_backends, "meteorMathsPlayedThrough");
        QCOMPARE(m_backends.rewards.requestCount(QStringLiteral("/rewards/missions/start")), 1);
        QCOMPARE(m_backends.rewards.requestCount(kMissionFinish), 1);
        QCOMPARE(m_backends.rewards.totalAwards(), 1);
        const QVariantMap account = m_backends.rewards.account(kFirstLearner).value(QStringLiteral("account")).toMap();
        const qint64 earned = FakeRewardsService::wireInteger(account, QStringLiteral("earnedRevezUnits"));

        QCOMPARE(earned, kEarlierUnits + kRoundRevezUnits);

        // The next run buys the look with them: one purchase, the whole balance spent.
        runProgramPhase(m_backends, "starsKeptOnTheNextRun");
        QVariantMap later = m_backends.rewards.account(kFirstLearner).value(QStringLiteral("account")).toMap();
        QCOMPARE(FakeRewardsService::wireInteger(later, QStringLiteral("earnedRevezUnits")), earned);
        QCOMPARE(FakeRewardsService::wireInteger(later, QStringLiteral("spentRevezUnits")), kLookUnits);
        QCOMPARE(FakeRewardsService::wireInteger(later, QStringLiteral("balanceRevezUnits")), 0);
        QCOMPARE(later.value(QStringLiteral("schemePurchases")).toList().size(), 1);
        QCOMPARE(m_backends.rewards.requestCount(kStoreCommands), 1);

        // And a run after that pays and buys nothing again.
        runProgramPhase(m_backends, "purchaseKept");
        QCOMPARE(m_backends.rewards.requestCount(kMissionFinish), 1);
        QCOMPARE(m_backends.rewards.requestCount(kStoreCommands), 1);
        later = m_backends.rewards.account(kFirstLearner).value(QStringLiteral("account")).toMap();
        QCOMPARE(FakeRewardsService::wireInteger(later, QStringLiteral("earnedRevezUnits")), earned);
        QCOMPARE(later.value(QStringLiteral("schemePurchases")).toList().size(), 1);
    }

    // The lesson from the learner's dashboard, played to its finish, opens her arcade: the lesson's
    // reading is claimed and paid once, and nothing lands under another learner.
    void lessonOpensTheArcade()
    {
        FakeRewardsService &rewards = m_backends.rewards;
        // The lesson's reading earns XP and no Revez, so that the wallet's figures stay the
        // arcade's own.
        rewards.setAward(QStringLiteral("reading"), 5, 0);
        const QString claim = QStringLiteral("/students/%1/rewards/lessons/offline/sections/finish").arg(kFirstLearner);
        const QString completions = QStringLiteral("/v1/app/students/%1/lesson-completions").arg(kFirstLearner);
        const int claims = rewards.requestCount(claim);
        const int sent = m_backends.backend.requestCount("POST", completions);
        const int awards = rewards.totalAwards();
        const QVariantMap before = rewards.account(kFirstLearner).value(QStringLiteral("account")).toMap();
        const qsizetype requestsBefore = m_backends.backend.requests().size();
        runProgramPhase(m_backends, "lessonOpensTheArcade");
        if (QTest::currentTestFailed())
            return;

        // The reading was claimed and paid once, in XP alone; the lesson reached the node API once.
        QCOMPARE(rewards.requestCount(claim), claims + 1);
        QCOMPARE(rewards.totalAwards(), awards + 1);
        const QVariantMap after = rewards.account(kFirstLearner).value(QStringLiteral("account")).toMap();
        QCOMPARE(FakeRewardsService::wireInteger(after.value(QStringLiteral("xp")).toMap(), QStringLiteral("total")),
                 FakeRewardsService::wireInteger(before.value(QStringLiteral("xp")).toMap(), QStringLiteral("total")) + 5);
        QCOMPARE(FakeRewardsService::wireInteger(after, QStringLiteral("earnedRevezUnits")),
                 FakeRewardsService::wireInteger(before, QStringLiteral("earnedRevezUnits")));
        QCOMPARE(m_backends.backend.requestCount("POST", completions), sent + 1);
        // The lesson and the arcade it opened asked the rewards service about her alone. The
        // dashboard's own refresh of the players it shows (a plain read of "/players/<id>", run when
        // the window becomes active or the period passes) may fall inside the run and is not theirs.
        for (const FakeRequest &request : m_backends.backend.requests().mid(requestsBefore)) {
            if (!request.path.startsWith(FakeRewardsService::kArcadePrefix))
                continue;
            const QString rest = request.path.mid(FakeRewardsService::kArcadePrefix.size());
            if (request.method == "GET" && rest.startsWith(QStringLiteral("/players/")) && rest.count(u'/') == 2)
                continue;
            for (const QString &other : {kLearnerSlugs.at(1), kLearnerSlugs.at(2)})
                QVERIFY2(!request.path.contains(other), qPrintable(request.path));
        }
    }
};

KESTROVA_ROAD_TEST_MAIN(ArcadeRoadTest)

#include "arcade_road_test.moc"
