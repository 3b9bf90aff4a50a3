/*
 * Checks how a reading report derives its tested, current and progress figures from a session and
 * optional lesson progress, and how it formats levels, parses typed values and edits the manual
 * extras. The tables use an invalid QVariant for "no value", and small helpers translate between
 * that and std::optional in both directions. Each test fills only the session fields it needs,
 * builds a ReadingReportInfo from the session, the progress and the fallback flag, and compares
 * what its getters return.
 */
#include "test_environment.h"

#include "features/assessments/evaluation/models/reading_report_info.h"

#include <QTest>

namespace {
// A stored 0 stays a valid QVariant, so "no progress" and "progress of 0" remain different
// results.
QVariant valueOf(const std::optional<int> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// An empty cell becomes an empty optional and not 0.0, which would count as a real score or limit.
std::optional<double> realOf(const QVariant &value)
{
    return value.isValid() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

std::optional<int> wholeOf(const QVariant &value)
{
    return value.isValid() ? std::optional<int>(value.toInt()) : std::nullopt;
}

EvaluationSession readingAssessment()
{
    return EvaluationSession::initial(QStringLiteral("e-1"), QStringLiteral("s-1"), 4, QStringLiteral("Ana"),
                                      AppLanguage::en);
}
} // namespace

class ReadingReportInfoTest : public QObject
{
    Q_OBJECT

private slots:
    // The same rows serve both speed and comprehension, which must follow the same rules. The
    // current value comes from the lessons first, then from what was entered, and from the tested
    // value only when fallBack is set.
    void speedAndComprehension_data()
    {
        QTest::addColumn<QVariant>("tested");        // gradedReadingSpeed or comprehensionScore
        QTest::addColumn<QVariant>("entered");       // infoCurrentReadingSpeed or infoCurrentComprehension
        QTest::addColumn<QVariant>("fromLessons");   // the progress's latest value; invalid = no progress
        QTest::addColumn<bool>("fallBack");
        QTest::addColumn<QVariantList>("expected"); // tested, current, progress

        const QVariant none;
        // 87.5 rounds to 88. With nothing else known, the current value falls back to that same
        // 88, so progress is 88 - 88 = 0.
        QTest::newRow("tested 87.5, falling back") << QVariant(87.5) << none << none << true
                                                   << QVariantList{88, 88, 0};
        // Without the fallback there is no current value, and therefore no progress either.
        QTest::newRow("tested 87.5, no fallback") << QVariant(87.5) << none << none << false
                                                  << QVariantList{88, none, none};
        // A negative tested value is still shown, rounded to -3, but no progress is worked out
        // from it, although a current value of 40 exists.
        QTest::newRow("tested -2.5 rounds away from zero") << QVariant(-2.5) << QVariant(40) << none << true
                                                           << QVariantList{-3, 40, none};
        QTest::newRow("entered wins over tested") << QVariant(60.0) << QVariant(75) << none << true
                                                  << QVariantList{60, 75, 15};
        // 90 from the lessons replaces the entered 75, so progress is 90 - 60 = 30.
        QTest::newRow("lessons win over entered") << QVariant(60.0) << QVariant(75) << QVariant(90) << true
                                                  << QVariantList{60, 90, 30};
        // Progress itself may be negative, 50 - 60 = -10; only a negative tested or current value
        // suppresses it.
        QTest::newRow("falling progress") << QVariant(60.0) << QVariant(50) << none << false
                                          << QVariantList{60, 50, -10};
        QTest::newRow("negative current") << QVariant(60.0) << QVariant(-1) << none << true
                                          << QVariantList{60, -1, none};
        QTest::newRow("nothing tested") << none << QVariant(75) << none << true << QVariantList{none, 75, none};
        // 1e300 is a valid double but does not fit an int, so it counts as absent, and the
        // fallback has nothing to use.
        QTest::newRow("corrupt tested value") << QVariant(1e300) << none << none << true
                                              << QVariantList{none, none, none};
    }

    void speedAndComprehension()
    {
        QFETCH(QVariant, tested);
        QFETCH(QVariant, entered);
        QFETCH(QVariant, fromLessons);
        QFETCH(bool, fallBack);
        QFETCH(QVariantList, expected);

        std::optional<ReadingReportProgress> progress;
        // Without a lesson value the progress object itself stays absent, which is the case the
        // table calls "no progress".
        if (fromLessons.isValid()) {
            progress = ReadingReportProgress{};
            // Both fields get the same number, so that one expected list fits both measures.
            progress->currentReadingSpeed = fromLessons.toInt();
            progress->currentComprehension = fromLessons.toInt();
        }

        EvaluationSession speedSession = readingAssessment();
        speedSession.gradedReadingSpeed = realOf(tested);
        speedSession.infoCurrentReadingSpeed = wholeOf(entered);
        const ReadingReportInfo speed(speedSession, progress, fallBack);
        QCOMPARE((QVariantList{valueOf(speed.testedReadingSpeed()), valueOf(speed.currentReadingSpeed()),
                               valueOf(speed.progressReadingSpeed())}),
                 expected);

        // Uses a second session with only comprehension set, so reading the speed fields by
        // mistake would show up as missing values.
        EvaluationSession comprehensionSession = readingAssessment();
        comprehensionSession.comprehensionScore = realOf(tested);
        // The entered comprehension may have a fraction while the entered speed is a whole number,
        // hence realOf here and wholeOf above.
        comprehensionSession.infoCurrentComprehension = realOf(entered);
        const ReadingReportInfo comprehension(comprehensionSession, progress, fallBack);
        QCOMPARE((QVariantList{valueOf(comprehension.testedComprehension()), valueOf(comprehension.currentComprehension()),
                               valueOf(comprehension.progressComprehension())}),
                 expected);
    }

    void enteredComprehensionIsRounded()
    {
        EvaluationSession session = readingAssessment();
        // The table holds only whole entered values, so rounding of an entered fraction needs its
        // own case: 79.5 gives 80.
        session.infoCurrentComprehension = 79.5;
        QCOMPARE(valueOf(ReadingReportInfo(session, std::nullopt, false).currentComprehension()), QVariant(80));
    }

    // The current level is the online one, then the latest lesson's, then the entered one. With
    // the fallback on, it is then the tested level, for which readingLevelUsed comes before
    // infoTestLevel. The label is the distance from that tested level.
    void levels_data()
    {
        QTest::addColumn<QVariant>("readingLevelUsed");
        QTest::addColumn<QVariant>("infoTestLevel");
        QTest::addColumn<QVariant>("infoCurrentLevel");
        QTest::addColumn<QVariant>("onlineLevel");  // with lesson progress when either is given
        QTest::addColumn<QVariant>("lessonLevel");
        QTest::addColumn<bool>("fallBack");
        QTest::addColumn<QVariant>("current");
        QTest::addColumn<QString>("label");

        const QVariant none;
        // All three sources are present and the online 6 wins, so the label is 6 - 3 = +3.
        QTest::newRow("online level first") << QVariant(3) << none << QVariant(4) << QVariant(6) << QVariant(5) << true
                                            << QVariant(6) << QStringLiteral("+3 levels");
        QTest::newRow("then the latest lesson") << QVariant(3) << none << QVariant(4) << none << QVariant(5) << true
                                                << QVariant(5) << QStringLiteral("+2 levels");
        // readingLevelUsed is missing, so infoTestLevel 3 is the base: 4 - 3 = +1, with "level" in
        // the singular.
        QTest::newRow("then the entered level") << none << QVariant(3) << QVariant(4) << none << none << true
                                                << QVariant(4) << QStringLiteral("+1 level");
        // The 9 is ignored because readingLevelUsed is given; had it been the base, the label
        // would not be 0.
        QTest::newRow("then the tested level") << QVariant(3) << QVariant(9) << none << none << none << true
                                               << QVariant(3) << QStringLiteral("0 levels");
        QTest::newRow("then the test level") << none << QVariant(2) << none << none << none << true << QVariant(2)
                                             << QStringLiteral("0 levels");
        // No current level means an empty label, not "0 levels".
        QTest::newRow("no fallback") << QVariant(3) << none << none << none << none << false << none << QString();
        QTest::newRow("one level down") << QVariant(3) << none << QVariant(2) << none << none << false << QVariant(2)
                                        << QStringLiteral("-1 level");
    }

    void levels()
    {
        QFETCH(QVariant, readingLevelUsed);
        QFETCH(QVariant, infoTestLevel);
        QFETCH(QVariant, infoCurrentLevel);
        QFETCH(QVariant, onlineLevel);
        QFETCH(QVariant, lessonLevel);
        QFETCH(bool, fallBack);
        QFETCH(QVariant, current);
        QFETCH(QString, label);

        EvaluationSession session = readingAssessment();
        session.readingLevelUsed = wholeOf(readingLevelUsed);
        session.infoTestLevel = wholeOf(infoTestLevel);
        session.infoCurrentLevel = wholeOf(infoCurrentLevel);
        std::optional<ReadingReportProgress> progress;
        // The values are given by position, and lesson and online level have the same type, so
        // swapping them would still compile. The lesson level comes first.
        if (onlineLevel.isValid() || lessonLevel.isValid())
            progress = ReadingReportProgress{0, std::nullopt, std::nullopt, wholeOf(lessonLevel), wholeOf(onlineLevel), {}};

        const ReadingReportInfo info(session, progress, fallBack);
        QCOMPARE(valueOf(info.currentLevel()), current);
        QCOMPARE(info.levelProgressLabel(), label);
    }

    // Positive numbers get an explicit plus sign and 0 gets none. The singular is used for 1 and
    // -1 only, and an absent value gives empty text.
    void formatsProgress_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("levels");

        QTest::newRow("none") << QVariant() << QString() << QString();
        QTest::newRow("-2") << QVariant(-2) << QStringLiteral("-2") << QStringLiteral("-2 levels");
        QTest::newRow("-1") << QVariant(-1) << QStringLiteral("-1") << QStringLiteral("-1 level");
        QTest::newRow("0") << QVariant(0) << QStringLiteral("0") << QStringLiteral("0 levels");
        QTest::newRow("1") << QVariant(1) << QStringLiteral("+1") << QStringLiteral("+1 level");
        QTest::newRow("2") << QVariant(2) << QStringLiteral("+2") << QStringLiteral("+2 levels");
    }

    void formatsProgress()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, plain);
        QFETCH(QString, levels);

        QCOMPARE(ReadingReportInfo::formatProgress(wholeOf(value)), plain);
        QCOMPARE(ReadingReportInfo::formatLevelProgress(wholeOf(value)), levels);
        // The suffix is checked only where there is a number to carry it, for example "+2 WPM".
        if (value.isValid())
            QCOMPARE(ReadingReportInfo::formatProgress(wholeOf(value), QStringLiteral(" WPM")), plain + QStringLiteral(" WPM"));
    }

    void parsesCurrentValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("max");
        QTest::addColumn<QVariant>("value");

        const QVariant none;
        QTest::newRow("trimmed") << " 120 " << none << QVariant(120);
        // A value above the limit is refused, not cut down to it; the limit itself is allowed, as
        // the next row shows.
        QTest::newRow("above max") << "120" << QVariant(100.0) << none;
        QTest::newRow("at max") << "100" << QVariant(100.0) << QVariant(100);
        QTest::newRow("negative") << "-3" << none << none;
        QTest::newRow("half rounds up") << "7.5" << none << QVariant(8);
        QTest::newRow("blank") << "   " << none << none;
        QTest::newRow("letters") << "abc" << none << none;
        // Qt's number parsing accepts "nan" and "inf" as doubles, so a successful conversion alone
        // is not enough to accept the text.
        QTest::newRow("nan") << "nan" << none << none;
        QTest::newRow("inf") << "inf" << none << none;
        QTest::newRow("overflow") << "1e400" << none << none;
        // Unlike 1e400, this parses to a finite double, but it cannot be held in an int.
        QTest::newRow("too large for a whole number") << "1e300" << none << none;
    }

    void parsesCurrentValues()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, max);
        QFETCH(QVariant, value);

        // An empty max cell becomes an empty optional, which means no upper limit.
        QCOMPARE(valueOf(ReadingReportInfo::parseCurrent(text, realOf(max))), value);
    }

    void manualValues()
    {
        EvaluationSession session = readingAssessment();
        // Two of these keys belong to the manual keys; the third is stored in the same map but is
        // not one of them, so the test can tell how each kind is treated.
        session.infoExtras = {{QStringLiteral("aim_level"), QStringLiteral("5")},
                              {QStringLiteral("sequence_2"), QStringLiteral("2+")},
                              {QStringLiteral("_kestrova_started_at"), QStringLiteral("2026-03-05T09:07:03")}};
        const ReadingReportInfo info(session, std::nullopt, true);

        QCOMPARE(ReadingReportInfo::manualKeys().size(), 19);
        QCOMPARE(ReadingReportInfo::manualKeys().first(), QStringLiteral("aim_reading_speed"));
        QCOMPARE(ReadingReportInfo::manualKeys().last(), QStringLiteral("auditory_4"));
        const QMap<QString, QString> values = info.manualValues();
        // Each manual key is returned even when nothing is stored for it, with empty text as its
        // value. Here 2 of the 19 are filled.
        QCOMPARE(values.size(), 19);
        QCOMPARE(values.value(QStringLiteral("aim_level")), QStringLiteral("5"));
        QCOMPARE(values.value(QStringLiteral("position_1")), QStringLiteral(""));
        QVERIFY(!values.contains(QStringLiteral("_kestrova_started_at")));

        // A value of blanks only removes its key. Keys that are not mentioned are kept, including
        // the one that is not manual, so an edit does not lose it.
        const QMap<QString, QString> blanked = info.updatedManualValues({{QStringLiteral("aim_level"), QStringLiteral("  ")}});
        QCOMPARE(blanked, (QMap<QString, QString>{{QStringLiteral("sequence_2"), QStringLiteral("2+")},
                                                  {QStringLiteral("_kestrova_started_at"), QStringLiteral("2026-03-05T09:07:03")}}));

        // A new value is trimmed, " 3 " to "3", and a key outside the manual list is not added.
        const QMap<QString, QString> updated = info.updatedManualValues(
            {{QStringLiteral("position_3"), QStringLiteral(" 3 ")}, {QStringLiteral("unknown"), QStringLiteral("x")}});
        QCOMPARE(updated.value(QStringLiteral("position_3")), QStringLiteral("3"));
        QCOMPARE(updated.value(QStringLiteral("aim_level")), QStringLiteral("5"));
        QVERIFY(!updated.contains(QStringLiteral("unknown")));
        // The updates return new maps, so the session held by info still has its original three
        // extras.
        QCOMPARE(info.assessment().infoExtras.size(), 3);
    }

    void pointsAreTheAssessments()
    {
        EvaluationSession session = readingAssessment();
        // Only these two totals are set, with no lesson progress and no fallback, so the points
        // cannot come from either of those.
        session.formPerceptionTotal = 21;
        session.auditoryTotal = 15;
        const ReadingReportInfo info(session, std::nullopt, false);
        QCOMPARE(info.points(), (FinalPointScores{4, 1, 2, 1}));
    }
};

KESTROVA_GUILESS_TEST_MAIN(ReadingReportInfoTest)
#include "reading_report_info_test.moc"
