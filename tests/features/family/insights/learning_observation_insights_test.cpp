/*
 * Feeds hand-built rows to LearningObservationInsights::project() and checks the evidence it
 * returns per game id: which rows count, whether a round was fixed, which language is kept and
 * which errors get through. The rows come from learning_rows, and each test changes only the
 * fields it is about, with times set relative to kAt. The tests share no state apart from the time
 * zone, which is set once before they run.
 */
#include "learning_rows.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "features/family/insights/learning_observation_insights.h"

#include <QTest>

#include <ctime>

class LearningObservationInsightsTest : public QObject
{
    Q_OBJECT

private:
    // Given in UTC, so it does not move with the time zone of the machine: 09:00 here is 11:00 in
    // Johannesburg.
    static inline const QDateTime kAt{QDate(2025, 6, 10), QTime(9, 0), Qt::UTC};

    // An Undefined value means that the key is left out altogether. The protocol is not the fixed
    // one that practice() gives by default, because such a round is dropped unless it is flagged
    // as fixed, and there would be no evidence to look at.
    static QJsonObject adaptiveRound(const QString &id, int minutes, const QJsonValue &adaptive)
    {
        const QJsonObject row = learning_rows::practice(id, kAt.addSecs(60 * minutes), 0.7, {{"protocol", "arcade-indicators-v1"}});
        return adaptive.isUndefined() ? learning_rows::without(row, {"adaptive"})
                                      : learning_rows::with(row, {{"adaptive", adaptive}});
    }

private Q_SLOTS:
    void initTestCase()
    {
        // tzset() makes the C library read TZ again, so both calls have to come before the tests
        // handle any dates.
        qputenv("TZ", "Africa/Johannesburg");
        tzset();
    }

    void rowsOfOtherKindsGiveNothing()
    {
        // The kind is matched by exact case: "Practice" does not count as a practice round.
        const QList<QJsonObject> rows{learning_rows::check("c1", kAt),
                                      learning_rows::practice("p1", kAt, 0.8, {{"kind", "Practice"}})};
        QVERIFY(LearningObservationInsights::project(rows, learning_rows::kLearner).isEmpty());
        // Without a round the scope is never made, so a blank learner is no error here.
        QVERIFY(LearningObservationInsights::project(rows, QString()).isEmpty());
    }

    void unreadableRowsAreSkippedAndTheRestCount()
    {
        // Three rows have one bad field each: a fractional duration, a start time that is no date,
        // and a count given as text. Each is skipped without an error, and p4 alone is left to
        // supply the evidence.
        const QList<QJsonObject> rows{learning_rows::practice("p1", kAt.addSecs(-600), 0.5, {{"durationMs", 1.5}}),
                                      learning_rows::practice("p2", kAt.addSecs(-300), 0.5, {{"startedAt", "yesterday"}}),
                                      learning_rows::practice("p3", kAt.addSecs(-200), 0.5, {{"correct", "5"}}),
                                      learning_rows::without(learning_rows::practice("p4", kAt, 0.8), {"accuracy"})};
        const QHash<QString, ArcadeActivityEvidence> evidence =
            LearningObservationInsights::project(rows, learning_rows::kLearner);
        QCOMPARE(evidence.keys(), QList<QString>{QStringLiteral("word_rocket")});
        const ArcadeActivityEvidence &rocket = evidence.value(QStringLiteral("word_rocket"));
        QCOMPARE(rocket.sessionIds, QStringList{QStringLiteral("p4")});
        // No recorded accuracy: correct over attempts.
        QCOMPARE(rocket.accuracy, 0.8);
        QCOMPARE(rocket.step, 2);
        QVERIFY(rocket.fixedDifficulty);
    }

    // Only the JSON boolean false marks a round as fixed. A missing key, the text "false" and the
    // number 0 are not converted, so those rounds count as not fixed.
    void adaptiveFlagChoosesTheMode_data()
    {
        QTest::addColumn<QJsonValue>("adaptive");
        QTest::addColumn<bool>("fixed");
        QTest::newRow("false") << QJsonValue(false) << true;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("true") << QJsonValue(true) << false;
        QTest::newRow("text false") << QJsonValue("false") << false;
        QTest::newRow("zero") << QJsonValue(0) << false;
    }

    void adaptiveFlagChoosesTheMode()
    {
        QFETCH(QJsonValue, adaptive);
        QFETCH(bool, fixed);
        const QList<QJsonObject> rows{adaptiveRound("a1", 0, adaptive)};
        const auto evidence = LearningObservationInsights::project(rows, learning_rows::kLearner);
        QVERIFY(evidence.contains(QStringLiteral("word_rocket")));
        QCOMPARE(evidence.value(QStringLiteral("word_rocket")).fixedDifficulty, fixed);
    }

    void fixedRoundsOfTheAssessmentProtocolNeedTheFixedFlag()
    {
        // The fixed protocol is recognised only for rounds played at a fixed level.
        const QList<QJsonObject> rows{learning_rows::without(learning_rows::practice("f1", kAt), {"adaptive"})};
        // The round is left out entirely, not listed as an adaptive one.
        QVERIFY(LearningObservationInsights::project(rows, learning_rows::kLearner).isEmpty());
    }

    // The Afrikaans round comes first, so both later English rounds are left out, including en2,
    // which is for the same game. The rows are in time order, so the test does not tell whether
    // position or start time decides.
    void theFirstRoundSetsTheLanguage()
    {
        const QList<QJsonObject> rows{learning_rows::practice("af1", kAt, 0.8, {{"language", "af"}}),
                                      learning_rows::practice("en1", kAt.addSecs(60), 0.6, {{"gameId", "meteor_maths"},
                                                                              {"contentVersion", "meteor_maths-v1"}}),
                                      learning_rows::practice("en2", kAt.addSecs(120), 0.6)};
        const auto evidence = LearningObservationInsights::project(rows, learning_rows::kLearner);
        QCOMPARE(evidence.size(), 1);
        QCOMPARE(evidence.value(QStringLiteral("word_rocket")).sessionIds, QStringList{QStringLiteral("af1")});
        QCOMPARE(evidence.value(QStringLiteral("word_rocket")).language, QStringLiteral("af"));
    }

    // Bad rows are skipped, but these two errors must not be swallowed on the way out. Each catch
    // names one type, so another kind of exception fails the test as well.
    void theReportsErrorsReachTheCaller()
    {
        const QList<QJsonObject> rows{learning_rows::practice("p1", kAt)};
        try {
            LearningObservationInsights::project(rows, QStringLiteral("  "));
            QFAIL("a blank learner was accepted");
        } catch (const ArgumentError &error) {
            QCOMPARE(error.message(), QStringLiteral("A scoped Arcade player is required."));
        }
        // The same id with accuracy 0.8 and then 0.5: two different rounds claim one identity, and
        // project() must refuse instead of choosing between them.
        const QList<QJsonObject> twins{learning_rows::practice("p1", kAt, 0.8), learning_rows::practice("p1", kAt, 0.5)};
        try {
            LearningObservationInsights::project(twins, learning_rows::kLearner);
            QFAIL("a changed identity was accepted");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), QStringLiteral("An Arcade evidence identity changed."));
        }
    }
};

KESTROVA_GUILESS_TEST_MAIN(LearningObservationInsightsTest)
#include "learning_observation_insights_test.moc"
