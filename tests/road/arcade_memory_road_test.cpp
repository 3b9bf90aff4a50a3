// The arcade road's memory game, through the real program (see arcade_road_test.cpp): boards played
// by sight as reward rounds, a saved board resumed, and a finish whose answer is lost.
#include "road_arcade.h"
#include "road_screen.h"
#include "test_environment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <utility>

using namespace Road;

class ArcadeMemoryRoadTest : public QObject
{
    Q_OBJECT

    Backends m_backends;

private Q_SLOTS:
    void initTestCase()
    {
        seedCentre(m_backends);
        seedFirstLearnersProgramme(m_backends);
        firstRun(m_backends);
        seedRewards(m_backends);
    }

    // Memory by sight: the first stage's board started, finished and paid once, the second's
    // started and saved half-played; the next run resumes it and pays nothing again.
    void memoryBySight()
    {
        const int awards = m_backends.rewards.totalAwards();
        const qint64 before = FakeRewardsService::wireInteger(
            m_backends.rewards.account(kFirstLearner).value(QStringLiteral("account")).toMap(), QStringLiteral("earnedRevezUnits"));
        // A quick child: the service times the board well inside the target.
        m_backends.rewards.setMemoryElapsedMs(2000);
        runProgramPhase(m_backends, "memoryBySight");
        QCOMPARE(m_backends.rewards.requestCount(QStringLiteral("/rewards/memory/start")), 2);
        QCOMPARE(m_backends.rewards.requestCount(QStringLiteral("/rewards/memory/finish")), 1);
        QCOMPARE(m_backends.rewards.totalAwards(), awards + 1);
        QCOMPARE(FakeRewardsService::wireInteger(
                     m_backends.rewards.account(kFirstLearner).value(QStringLiteral("account")).toMap(),
                     QStringLiteral("earnedRevezUnits")),
                 before + kRoundRevezUnits);

        runProgramPhase(m_backends, "memoryBoardKept");
        QCOMPARE(m_backends.rewards.requestCount(QStringLiteral("/rewards/memory/start")), 2);
        QCOMPARE(m_backends.rewards.requestCount(QStringLiteral("/rewards/memory/finish")), 1);
        QCOMPARE(m_backends.rewards.totalAwards(), awards + 1);
    }

    // The network drops a board's finish; the next, asked for by "Retry", goes through: one award
    // for the board, its Revez once.
    void memoryFinishDropped()
    {
        const QString finish = QStringLiteral("/rewards/memory/finish");
        const int awards = m_backends.rewards.totalAwards();
        const int finishes = m_backends.rewards.requestCount(finish);
        const qint64 before = FakeRewardsService::wireInteger(
            m_backends.rewards.account(kFirstLearner).value(QStringLiteral("account")).toMap(), QStringLiteral("earnedRevezUnits"));
        // Every finish is lost, whoever sends it (the game, a recovery pass of the open board, the
        // network stack's own second attempt), until the walk has seen the board saved. From then on
        // the board is finished once: the retry, or a pass it meets, and never both.
        const QString back = QDir(TestEnvironment::homePath()).filePath(kMemoryNetworkBack);
        m_backends.rewards.failRoute(finish, FakeReply::dropped());
        int answered = 0;
        m_backends.rewards.beforeAnswer([this, back, finish, &answered](const FakeRequest &request) {
            if (request.path.endsWith(finish) && QFile::exists(back)) {
                ++answered;
                rewardsAnswerAgain(m_backends);
            }
        });
        runProgramPhase(m_backends, "memoryFinishRetried");
        m_backends.rewards.beforeAnswer({});
        QFile::remove(back);
        QCOMPARE(answered, 1);
        QVERIFY(m_backends.rewards.requestCount(finish) >= finishes + 2);
        QCOMPARE(m_backends.rewards.totalAwards(), awards + 1);
        QCOMPARE(FakeRewardsService::wireInteger(
                     m_backends.rewards.account(kFirstLearner).value(QStringLiteral("account")).toMap(),
                     QStringLiteral("earnedRevezUnits")),
                 before + kRoundRevezUnits);
    }
};

KESTROVA_ROAD_TEST_MAIN(ArcadeMemoryRoadTest)

#include "arcade_memory_road_test.moc"
