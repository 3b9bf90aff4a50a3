// The arcade road of the learners without a reward account, through the real program (see
// arcade_road_test.cpp): a tier game on its own trials, and the second learner's shop and his
// purchase with the Revez earned on this computer.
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

class ArcadeLearnersRoadTest : public QObject
{
    Q_OBJECT

    Backends m_backends;

private Q_SLOTS:
    void initTestCase()
    {
        seedCentre(m_backends);
        seedFirstLearnersProgramme(m_backends);
        seedRewards(m_backends);
    }

    // A tier game on the trials it ships with, by a learner without a reward account: no reward
    // round is asked for and nothing is paid.
    void spaceScanOnItsOwnTrials()
    {
        const int starts = m_backends.rewards.requestCount(QStringLiteral("/rewards/missions/start"));
        const int awards = m_backends.rewards.totalAwards();
        runProgramPhase(m_backends, "spaceScanOnItsOwnTrials");
        QCOMPARE(m_backends.rewards.requestCount(QStringLiteral("/rewards/missions/start")), starts);
        QCOMPARE(m_backends.rewards.totalAwards(), awards);
    }

    // The second learner's shop: nothing bought, nothing asked of the rewards service for him.
    void secondLearnerShop()
    {
        const int commands = m_backends.rewards.requestCount(kStoreCommands);
        runProgramPhase(m_backends, "secondLearnerShop");
        QCOMPARE(m_backends.rewards.requestCount(kStoreCommands), commands);
        QCOMPARE(m_backends.rewards.requestCount(QStringLiteral("/students/pieter/rewards/commands")), 0);
    }

    // The second learner earns Revez on this computer and spends them on a look of his own.
    void secondLearnerBuysLocally()
    {
        const QString cloudPlayer = QStringLiteral("cloud-") + kLearnerSlugs.at(1);
        const QString looks = QStringLiteral("/players/%1/cosmetics").arg(cloudPlayer);
        const int commands = m_backends.rewards.requestCount(kStoreCommands);
        m_backends.rewards.keepCloudWallets();
        m_backends.rewards.setItemPrice(kCheapestLook, kLookUnits);
        runProgramPhase(m_backends, "secondLearnerEarnsLocally");
        // One purchase of the look on his player, none through a reward account.
        QCOMPARE(m_backends.rewards.cloudPurchases(cloudPlayer), QStringList{kCheapestLook});
        QCOMPARE(m_backends.rewards.requestCount(looks), 1);
        QCOMPARE(m_backends.rewards.requestCount(kStoreCommands), commands);
    }
};

KESTROVA_ROAD_TEST_MAIN(ArcadeLearnersRoadTest)

#include "arcade_learners_road_test.moc"
