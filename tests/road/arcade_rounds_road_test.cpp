// The arcade road's reward round whose finish is lost, through the real program (see
// arcade_road_test.cpp), after the first learner's stage was played through and the look bought
// with its Revez.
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

class ArcadeRoundsRoadTest : public QObject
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
        playAndBuyTheLook(m_backends);
    }

    // The finish's answer is lost on the way: nothing is paid while it is lost, and once the service
    // answers again the round is paid exactly once.
    void missionFinishDropped()
    {
        const qint64 before = FakeRewardsService::wireInteger(
            m_backends.rewards.account(kFirstLearner).value(QStringLiteral("account")).toMap(), QStringLiteral("earnedRevezUnits"));
        const int finishes = m_backends.rewards.requestCount(kMissionFinish);
        const int awards = m_backends.rewards.totalAwards();
        m_backends.rewards.failRoute(kMissionFinish, FakeReply::dropped());
        runProgramPhase(m_backends, "missionFinishDropped");
        QVERIFY(m_backends.rewards.requestCount(kMissionFinish) > finishes);
        QCOMPARE(m_backends.rewards.totalAwards(), awards);

        rewardsAnswerAgain(m_backends);
        runProgramPhase(m_backends, "missionFinishSettles");
        QCOMPARE(m_backends.rewards.totalAwards(), awards + 1);
        QCOMPARE(FakeRewardsService::wireInteger(
                     m_backends.rewards.account(kFirstLearner).value(QStringLiteral("account")).toMap(),
                     QStringLiteral("earnedRevezUnits")),
                 before + kRoundRevezUnits);
    }
};

KESTROVA_ROAD_TEST_MAIN(ArcadeRoundsRoadTest)

#include "arcade_rounds_road_test.moc"
