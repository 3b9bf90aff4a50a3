// The arcade road's word mystery, through the real program (see arcade_road_test.cpp): reward rounds
// on the factory's words for a learner who bought the cheapest look and has one Revez left.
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

class ArcadeWordsRoadTest : public QObject
{
    Q_OBJECT

    Backends m_backends;

private Q_SLOTS:
    void initTestCase()
    {
        seedCentre(m_backends);
        seedFirstLearnersProgramme(m_backends);
        firstRun(m_backends);
        seedRewardsWithTheLookBought(m_backends, kRoundRevezUnits);
    }

    // The word mystery's first stage as a reward round on the factory's words: one round issued,
    // one finish, one word award paid into the learner's account.
    void wordMystery()
    {
        const int awards = m_backends.rewards.totalAwards();
        const QVariantMap before = m_backends.rewards.account(kFirstLearner).value(QStringLiteral("account")).toMap();
        runProgramPhase(m_backends, "wordMystery");
        QCOMPARE(m_backends.rewards.issuedWordRounds(), 1);
        const QList<FakeRequest> finishes = m_backends.rewards.requests(kWordFinish);
        QCOMPARE(finishes.size(), 1);
        const QString session = finishes.first().json().toObject().value(QStringLiteral("sessionId")).toString();
        QCOMPARE(m_backends.rewards.awardCount(QStringLiteral("word_") + session), 1);
        QCOMPARE(m_backends.rewards.totalAwards(), awards + 1);
        // The round was issued for the stage and on the factory's words it was played with.
        const QVariantMap round = m_backends.rewards.issuedWordRound(session);
        QCOMPARE(round.value(QStringLiteral("selection")).toMap().value(QStringLiteral("roundMode")).toString(),
                 QStringLiteral("stage-10-v1"));
        QVERIFY(round.contains(QStringLiteral("arcadeStage")) && round.contains(QStringLiteral("nativeContent")));
        const QVariantMap after = m_backends.rewards.account(kFirstLearner).value(QStringLiteral("account")).toMap();
        QCOMPARE(FakeRewardsService::wireInteger(after, QStringLiteral("earnedRevezUnits")),
                 FakeRewardsService::wireInteger(before, QStringLiteral("earnedRevezUnits")) + kWordRevezUnits);
        QCOMPARE(FakeRewardsService::wireInteger(after, QStringLiteral("balanceRevezUnits")),
                 FakeRewardsService::wireInteger(before, QStringLiteral("balanceRevezUnits")) + kWordRevezUnits);
    }

    // The service applies a word stage's award and never answers, and the program is closed while it
    // waits: the next run sends the round again and is answered with the same receipt, "replayed";
    // the award is paid once.
    void wordAwardNeverAnswered()
    {
        const int awards = m_backends.rewards.totalAwards();
        const int finishes = m_backends.rewards.requestCount(kWordFinish);
        const qint64 before = FakeRewardsService::wireInteger(
            m_backends.rewards.account(kFirstLearner).value(QStringLiteral("account")).toMap(), QStringLiteral("earnedRevezUnits"));
        const QString held = QDir(TestEnvironment::homePath()).filePath(kWordFinishHeld);
        m_backends.rewards.setMode(FakeRewardsService::Mode::applyThenHang);
        m_backends.rewards.beforeAnswer([held](const FakeRequest &request) {
            if (!request.path.endsWith(kWordFinish))
                return;
            QFile marker(held);
            QVERIFY(marker.open(QIODevice::WriteOnly));
        });
        runProgramPhase(m_backends, "wordAwardHeld");
        m_backends.rewards.beforeAnswer({});
        m_backends.rewards.setMode(FakeRewardsService::Mode::normal);
        QFile::remove(held);
        QCOMPARE(m_backends.rewards.requestCount(kWordFinish), finishes + 1);
        const QString session =
            m_backends.rewards.requests(kWordFinish).last().json().toObject().value(QStringLiteral("sessionId")).toString();
        QCOMPARE(m_backends.rewards.awardCount(QStringLiteral("word_") + session), 1);
        QCOMPARE(m_backends.rewards.totalAwards(), awards + 1);

        QVariantList answers;
        m_backends.rewards.editAnswers([&answers](QVariantMap &answer) { answers.append(answer); });
        runProgramPhase(m_backends, "wordAwardRecovered");
        m_backends.rewards.editAnswers({});
        // Sent again under the same session, answered with the kept receipt as a replay; nothing paid again.
        const QList<FakeRequest> sent = m_backends.rewards.requests(kWordFinish);
        QCOMPARE(sent.size(), finishes + 2);
        QCOMPARE(sent.last().json().toObject().value(QStringLiteral("sessionId")).toString(), session);
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.first().toMap().value(QStringLiteral("replayed")), QVariant(true));
        QCOMPARE(answers.first().toMap().value(QStringLiteral("receipt")).toMap().value(QStringLiteral("eventId")).toString(),
                 QStringLiteral("word_") + session);
        QCOMPARE(m_backends.rewards.awardCount(QStringLiteral("word_") + session), 1);
        QCOMPARE(m_backends.rewards.totalAwards(), awards + 1);
        QCOMPARE(FakeRewardsService::wireInteger(
                     m_backends.rewards.account(kFirstLearner).value(QStringLiteral("account")).toMap(),
                     QStringLiteral("earnedRevezUnits")),
                 before + kWordRevezUnits);
    }
};

KESTROVA_ROAD_TEST_MAIN(ArcadeWordsRoadTest)

#include "arcade_words_road_test.moc"
