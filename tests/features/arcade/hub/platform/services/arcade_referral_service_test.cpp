/*
 * Tests when the referral service suggests support and what its plain-text summary says. Both
 * answers come from a snapshot that joins reading checks with booster runs, and the helpers build
 * those from short time strings. The suggestion tests change one condition at a time around a case
 * that passes, so a failing row points at a single limit. The summary tests compare the text or
 * whole lines of it, and their dates depend on the time zone set before the first test.
 */
#include "insight_snapshots.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/services/arcade_referral_service.h"

#include <QTest>

using namespace insight_snapshots;

namespace {

// "<start>/<minutes>" per run.
QList<ArcadeGameSession> runs(const QStringList &plan)
{
    // Each plan entry becomes booster practice with its own id, run-0, run-1 and so on. An empty
    // plan gives an empty list, which the rows use for no practice.
    QList<ArcadeGameSession> rounds;
    for (qsizetype i = 0; i < plan.size(); ++i) {
        // The timestamps contain no slash, so the split gives exactly two parts. An entry without
        // a slash would make at(1) go out of range.
        const QStringList parts = plan.at(i).split(QLatin1Char('/'));
        // The byte array from toLatin1() lives until the end of this statement, so the pointer is
        // valid during the call but must not be kept after it.
        rounds += boosterRun(QStringLiteral("run-%1").arg(i), parts.at(0).toLatin1().constData(), parts.at(1).toInt());
    }
    return rounds;
}

// Six runs of six minutes on 4 to 7 March.
const QStringList kPlentyOfPractice{
    QStringLiteral("2025-03-04T09:00:00Z/6"), QStringLiteral("2025-03-04T15:00:00Z/6"),
    QStringLiteral("2025-03-05T09:00:00Z/6"), QStringLiteral("2025-03-06T09:00:00Z/6"),
    QStringLiteral("2025-03-07T09:00:00Z/6"), QStringLiteral("2025-03-07T15:00:00Z/6")};

} // namespace

class ArcadeReferralServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other slots. Calendar days depend on the local zone: the summary test
    // expects 23:30 UTC on 1 March to print as 2 March, which would vary between machines without
    // this.
    void initTestCase() { fixTimeZone(); }

    // The rows change the check dates or the practice and leave the scores weak, so a false comes
    // from timing or practice.
    void suggestsOnlyAfterWeakChecksAndPractice_data()
    {
        QTest::addColumn<QStringList>("checkTimes");
        QTest::addColumn<QStringList>("practice");
        QTest::addColumn<bool>("suggested");
        // Exactly 14 days from first to last, noon to noon. These two moments also bound the
        // practice that counts.
        const QStringList twoWeeks{QStringLiteral("2025-03-01T12:00:00Z"), QStringLiteral("2025-03-08T12:00:00Z"),
                                   QStringLiteral("2025-03-15T12:00:00Z")};
        // 28 days apart with all the practice in between, so the number of checks is what falls
        // short.
        QTest::newRow("two checks four weeks apart")
            << QStringList{QStringLiteral("2025-03-01T12:00:00Z"), QStringLiteral("2025-03-29T12:00:00Z")}
            << kPlentyOfPractice << false;
        // Three checks, but 13 days from first to last, one day less than the row that passes.
        QTest::newRow("1, 8 and 14 March")
            << QStringList{QStringLiteral("2025-03-01T12:00:00Z"), QStringLiteral("2025-03-08T12:00:00Z"),
                           QStringLiteral("2025-03-14T12:00:00Z")}
            << kPlentyOfPractice << false;
        QTest::newRow("1, 8 and 15 March with practice") << twoWeeks << kPlentyOfPractice << true;
        QTest::newRow("1, 8 and 15 March without practice") << twoWeeks << QStringList() << false;
        // Six runs and 36 minutes would do, but they fall on three days, while the practice that
        // passes covers four.
        QTest::newRow("six runs on three days")
            << twoWeeks
            << QStringList{QStringLiteral("2025-03-04T09:00:00Z/6"), QStringLiteral("2025-03-04T15:00:00Z/6"),
                           QStringLiteral("2025-03-05T09:00:00Z/6"), QStringLiteral("2025-03-05T15:00:00Z/6"),
                           QStringLiteral("2025-03-06T09:00:00Z/6"), QStringLiteral("2025-03-06T15:00:00Z/6")}
            << false;
        // 5 runs of 5 minutes and one of 4 make 29 minutes on four days, so the total is the one
        // thing that is short.
        QTest::newRow("four days, 29 minutes")
            << twoWeeks
            << QStringList{QStringLiteral("2025-03-04T09:00:00Z/5"), QStringLiteral("2025-03-04T15:00:00Z/5"),
                           QStringLiteral("2025-03-05T09:00:00Z/5"), QStringLiteral("2025-03-06T09:00:00Z/5"),
                           QStringLiteral("2025-03-07T09:00:00Z/5"), QStringLiteral("2025-03-07T15:00:00Z/4")}
            << false;
        // One more minute in the last run gives 30, which passes, so the limit itself is included.
        QTest::newRow("four days, 30 minutes")
            << twoWeeks
            << QStringList{QStringLiteral("2025-03-04T09:00:00Z/5"), QStringLiteral("2025-03-04T15:00:00Z/5"),
                           QStringLiteral("2025-03-05T09:00:00Z/5"), QStringLiteral("2025-03-06T09:00:00Z/5"),
                           QStringLiteral("2025-03-07T09:00:00Z/5"), QStringLiteral("2025-03-07T15:00:00Z/5")}
            << true;
        // Two of six runs fall on the first and last check days but outside the open interval.
        QTest::newRow("runs on the check days, outside the interval")
            << twoWeeks
            << QStringList{QStringLiteral("2025-03-01T08:00:00Z/8"), QStringLiteral("2025-03-03T09:00:00Z/8"),
                           QStringLiteral("2025-03-04T09:00:00Z/8"), QStringLiteral("2025-03-05T09:00:00Z/8"),
                           QStringLiteral("2025-03-06T09:00:00Z/8"), QStringLiteral("2025-03-15T13:00:00Z/8")}
            << false;
    }

    // In the last row the runs inside the interval still make 4 x 8 = 32 minutes on four days, 3
    // to 6 March. What fails there is the number of runs: four are too few where six are enough.
    // Counting all six runs would wrongly pass.
    void suggestsOnlyAfterWeakChecksAndPractice()
    {
        QFETCH(QStringList, checkTimes);
        QFETCH(QStringList, practice);
        QFETCH(bool, suggested);
        QList<QuickReadingCheckResult> checks;
        // Both skills are 0.5 in each check, so weakness is given throughout and cannot be the
        // reason for a false.
        for (qsizetype i = 0; i < checkTimes.size(); ++i)
            checks.append(readingCheck(QStringLiteral("check-%1").arg(i), checkTimes.at(i).toLatin1().constData(), 0.5, 0.5));
        QCOMPARE(ArcadeReferralService::shouldSuggestSupport(snapshot(checks, runs(practice))), suggested);
    }

    // The two lists run in parallel: value i of each belongs to check i.
    void oneSkillWeakThroughoutIsEnough_data()
    {
        QTest::addColumn<QList<double>>("comprehension");
        QTest::addColumn<QList<double>>("words");
        QTest::addColumn<bool>("suggested");
        // Comprehension is strong once, but word matching stays at 0.5 in all three checks, and
        // one such skill is enough.
        QTest::newRow("words weak throughout") << QList<double>{0.5, 1.0, 0.5} << QList<double>{0.5, 0.5, 0.5} << true;
        // Each check still has a weak skill, first both, then words, then comprehension. No single
        // skill is weak in all three, so looking at checks one by one would give the wrong answer.
        QTest::newRow("each skill strong once") << QList<double>{0.5, 1.0, 0.5} << QList<double>{0.5, 0.5, 1.0} << false;
        QTest::newRow("both strong in one check") << QList<double>{0.5, 1.0, 0.5} << QList<double>{0.5, 1.0, 0.5} << false;
    }

    void oneSkillWeakThroughoutIsEnough()
    {
        QFETCH(QList<double>, comprehension);
        QFETCH(QList<double>, words);
        QFETCH(bool, suggested);
        // The same 14-day spacing that passes above, used with ample practice, so the scores alone
        // decide.
        const char *times[] = {"2025-03-01T12:00:00Z", "2025-03-08T12:00:00Z", "2025-03-15T12:00:00Z"};
        QList<QuickReadingCheckResult> checks;
        // The bound 3 has to match the dates and the length of the lists in each row.
        for (int i = 0; i < 3; ++i)
            checks.append(readingCheck(QStringLiteral("check-%1").arg(i), times[i], comprehension.at(i), words.at(i)));
        QCOMPARE(ArcadeReferralService::shouldSuggestSupport(snapshot(checks, runs(kPlentyOfPractice))), suggested);
    }

    void onlyChecksLikeTheNewestCount()
    {
        // Passage A on 1, 15 and 29 March; passage B between and after them, but not newest.
        const QString other = QStringLiteral("check-v2-en-1-hen");
        // The three checks on passage A span 28 days, and the practice of 4 to 7 March lies
        // between them. Passage A is the reference because a3 is the newest.
        QList<QuickReadingCheckResult> checks{
            readingCheck(QStringLiteral("a1"), "2025-03-01T12:00:00Z", 0.5, 0.5),
            readingCheck(QStringLiteral("b1"), "2025-03-02T12:00:00Z", 0.5, 0.5, other),
            readingCheck(QStringLiteral("a2"), "2025-03-15T12:00:00Z", 0.5, 0.5),
            readingCheck(QStringLiteral("b2"), "2025-03-16T12:00:00Z", 0.5, 0.5, other),
            readingCheck(QStringLiteral("b3"), "2025-03-20T12:00:00Z", 0.5, 0.5, other),
            readingCheck(QStringLiteral("a3"), "2025-03-29T12:00:00Z", 0.5, 0.5),
        };
        // All six together would put 20 and 29 March with 16 March: 13 days.
        QVERIFY(ArcadeReferralService::shouldSuggestSupport(snapshot(checks, runs(kPlentyOfPractice))));

        // An Afrikaans check under an English profile changes nothing, even as the newest.
        checks.append(readingCheck(QStringLiteral("af"), "2025-03-30T12:00:00Z", 1.0, 1.0,
                                   QStringLiteral("check-v2-af-1-tas"), QStringLiteral("af")));
        // The Afrikaans check is strong in both skills and has no others like it. If it were taken
        // as the newest, the suggestion would disappear.
        QVERIFY(ArcadeReferralService::shouldSuggestSupport(snapshot(checks, runs(kPlentyOfPractice))));
        // The expected texts begin and end with a line break, so they match whole lines. The
        // content line shows that the summary describes a3 and not the newer Afrikaans check.
        const QString summary = ArcadeReferralService::summary(snapshot(checks, runs(kPlentyOfPractice)), QStringLiteral("Lebo"));
        QVERIFY(summary.contains(QStringLiteral("\nDifficulty: 1; content: check-v2-en-1-bus\n")));
        QVERIFY(summary.contains(
            QStringLiteral("\nReason: repeated difficulty in comparable checks after regular recorded practice.\n")));
    }

    void summaryWithoutACheck()
    {
        // Only an Afrikaans check, under an English profile.
        const QList<QuickReadingCheckResult> checks{readingCheck(
            QStringLiteral("af"), "2025-03-30T12:00:00Z", 1.0, 1.0, QStringLiteral("check-v2-af-1-tas"), QStringLiteral("af"))};
        // Comparing the whole text fixes the wording, the line order and the lack of a final line
        // break. With no check in the profile's language, one line replaces the date, difficulty,
        // scores and fluency note.
        QCOMPARE(ArcadeReferralService::summary(snapshot(checks, {}, QStringLiteral("en"), ArcadeAgeBand::sixToSeven),
                                                QStringLiteral("Lebo")),
                 QStringLiteral("KESTROVA PERFORMANCE SUMMARY\n"
                                "Educational activity results. Not a diagnosis.\n"
                                "Learner: Lebo\n"
                                "Age band: 6–7\n"
                                "Language: en\n"
                                "No Reading Check recorded.\n"
                                "Reading Booster: 0 sessions; 0 minutes; 0 practice days.\n"
                                "Practice trend: Keep practising to build a trend.\n"
                                "Reason: parent/adult requested professional guidance.\n"
                                "Repeated content may be familiar. These measures are not age norms."));
    }

    void summaryOfTheNewestCheck_data()
    {
        QTest::addColumn<QString>("passage");
        QTest::addColumn<double>("comprehension");
        QTest::addColumn<QString>("understanding");
        // 2 / 3 is 66.67 percent and is written as 67%, so the share is rounded and not cut off.
        QTest::newRow("an earlier story, 2 of 3") << QStringLiteral("yarla-moon-en-v1") << 2.0 / 3.0
                                                  << QStringLiteral("Story understanding: 67%");
        QTest::newRow("a catalogue passage, 1 of 2") << QStringLiteral("check-v2-en-1-bus") << 0.5
                                                     << QStringLiteral("Story understanding: 50%");
    }

    void summaryOfTheNewestCheck()
    {
        QFETCH(QString, passage);
        QFETCH(double, comprehension);
        QFETCH(QString, understanding);
        // 23:30 UTC is already the next day here; the name is written as given.
        const QList<QuickReadingCheckResult> checks{
            readingCheck(QStringLiteral("old"), "2025-02-01T10:00:00Z", 1.0, 1.0),
            readingCheck(QStringLiteral("new"), "2025-03-01T23:30:00Z", comprehension, 1.0, passage)};
        const QString name = QStringLiteral("<b>Lebo</b> O'Neil");
        // Split into lines so that a failure points to the line that differs. The expected list
        // has the name in one line, so the name must not hold a line break.
        const QStringList lines = ArcadeReferralService::summary(
                                      snapshot(checks, runs({QStringLiteral("2025-02-03T09:00:00Z/12")})), name)
                                      .split(QLatin1Char('\n'));
        // The older check scored 1.0 in comprehension, so choosing it by mistake would show 100%
        // as well as the wrong date. Two checks and one run do not lead to a suggestion, hence the
        // reason that speaks of a request.
        QCOMPARE(lines,
                 (QStringList{QStringLiteral("KESTROVA PERFORMANCE SUMMARY"),
                              QStringLiteral("Educational activity results. Not a diagnosis."),
                              QStringLiteral("Learner: ") + name, QStringLiteral("Age band: Not supplied"),
                              QStringLiteral("Language: en"), QStringLiteral("Reading Check: 2025-03-02"),
                              QStringLiteral("Difficulty: 1; content: ") + passage, understanding,
                              QStringLiteral("Word matching: 100%"),
                              QStringLiteral("Self-timed reading is not verified oral fluency or spoken accuracy."),
                              QStringLiteral("Reading Booster: 1 sessions; 12 minutes; 1 practice days."),
                              QStringLiteral("Practice trend: Keep practising to build a trend."),
                              QStringLiteral("Reason: parent/adult requested professional guidance."),
                              QStringLiteral("Repeated content may be familiar. These measures are not age norms.")}));
    }
};

KESTROVA_GUILESS_TEST_MAIN(ArcadeReferralServiceTest)
#include "arcade_referral_service_test.moc"
