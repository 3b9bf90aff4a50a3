// The arcade road's refusals, through the real program (see arcade_road_test.cpp): after the first
// learner's stage was played through, a refused credential, an unreachable content factory, and a
// credential the gateway confirms is no longer good.
#include "road_arcade.h"
#include "road_screen.h"

#include "local/unsigned_jwt.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <utility>

using namespace Road;

class ArcadeRefusalsRoadTest : public QObject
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
        runProgramPhase(m_backends, "meteorMathsPlayedThrough");
    }

    // A refused credential at the round's start: no round is played or finished.
    void credentialRefused()
    {
        const int finishes = m_backends.rewards.requestCount(kMissionFinish);
        m_backends.rewards.failRoute(QStringLiteral("/rewards/missions/start"),
                                     FakeRewardsService::refusal(401, QStringLiteral("UNAUTHENTICATED")));
        runProgramPhase(m_backends, "credentialRefused");
        rewardsAnswerAgain(m_backends);
        QCOMPARE(m_backends.rewards.requestCount(kMissionFinish), finishes);
    }

    // Without the factory the stage is practice: no reward round is asked for and nothing is paid.
    void factoryUnreachable()
    {
        const int starts = m_backends.rewards.requestCount(QStringLiteral("/rewards/missions/start"));
        const int awards = m_backends.rewards.totalAwards();
        m_backends.rewards.failRoute(QStringLiteral("/factory/v1/native-content"), FakeReply::dropped());
        runProgramPhase(m_backends, "factoryUnreachable");
        rewardsAnswerAgain(m_backends);
        QVERIFY(m_backends.rewards.requestCount(QStringLiteral("/factory/v1/native-content")) > 0);
        QCOMPARE(m_backends.rewards.requestCount(QStringLiteral("/rewards/missions/start")), starts);
        QCOMPARE(m_backends.rewards.totalAwards(), awards);
    }

    // The rewards service refuses the credential at a round's start and the gateway confirms it is
    // no longer good: the sign-in ends; no round is played or finished.
    void signInEnded()
    {
        const int finishes = m_backends.rewards.requestCount(kMissionFinish);
        bool refused = false;
        // The gateway confirms the refusal once; a new sign-in is good again.
        m_backends.backend.route("GET", QStringLiteral("/v1/app/bootstrap"), [&refused](const FakeRequest &) {
            return std::exchange(refused, false)
                       ? FakeRewardsService::refusal(401, QStringLiteral("UNAUTHENTICATED"), QStringLiteral("Session expired"))
                       : FakeReply::json(QJsonObject{{"tenantId", "t1"},
                                                         {"role", "teacher"},
                                                         {"centres", QJsonArray{QJsonObject{{"id", "c1"}, {"name", "North"}}}},
                                                         {"institutionAccess", QJsonObject{{"accountType", "institution_user"},
                                                                                           {"centreId", "c1"}}}});
        });
        m_backends.rewards.failRoute(QStringLiteral("/rewards/missions/start"),
                                     FakeRewardsService::refusal(401, QStringLiteral("UNAUTHENTICATED")));
        m_backends.rewards.beforeAnswer([&refused](const FakeRequest &request) {
            refused = refused || request.path.endsWith(QStringLiteral("/rewards/missions/start"));
        });
        // Whoever signs in next is another of the centre's users.
        const QJsonObject another{{"kestrovaJwt", identityJwt(QStringLiteral("staff-2"), QStringLiteral("t1"))},
                                  {"role", "teacher"},
                                  {"franchise_slug", "c1"},
                                  {"franchise_name", "North"},
                                  {"user_slug", "staff-2"},
                                  {"studentSlugs", QJsonArray{"lin", "pieter", "nomsa"}}};
        m_backends.backend.route("POST", QStringLiteral("/v1/auth/login"), FakeReply::json(another));
        const int logins = m_backends.backend.requestCount("POST", QStringLiteral("/v1/auth/login"));
        runProgramPhase(m_backends, "signInEnded");
        QCOMPARE(m_backends.backend.requestCount("POST", QStringLiteral("/v1/auth/login")), logins + 1);
        m_backends.rewards.beforeAnswer({});
        refused = false;
        rewardsAnswerAgain(m_backends);
        QCOMPARE(m_backends.rewards.requestCount(kMissionFinish), finishes);
    }
};

KESTROVA_ROAD_TEST_MAIN(ArcadeRefusalsRoadTest)

#include "arcade_refusals_road_test.moc"
