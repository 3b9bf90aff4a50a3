/*
 * Checks the report that generateReport works out from an evaluation session: reading measures
 * looked up by one-minute score and language, speed and comprehension, and a band for each of four
 * domains. Each data-driven test turns a row into a session held in memory, filling direct scores,
 * section entries or both, and compares the report's fields with the row. Direct scores take
 * precedence over section entries, and an entry counts when it is completed. An invalid QVariant
 * stands for a missing value throughout, in the rows as well as in the results.
 */
#include "test_environment.h"

#include "features/assessments/evaluation/engine/reading_report_calculator.h"
#include "features/assessments/evaluation/engine/section_engines.h"
#include "features/assessments/evaluation/models/evaluation_session.h"

#include <QTest>

#include <limits>

namespace {
QVariant reportValue(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// The way back from a row to a session field; an invalid cell leaves the field empty instead of
// setting it to 0.
std::optional<double> optionalOf(const QVariant &value)
{
    return value.isValid() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

// A section entry with the given total and inputs; the test names whether it is completed.
void putSection(EvaluationSession &session, EvaluationSectionType type, bool completed, const QList<double> &inputs,
                double total)
{
    // Replaces any entry already held for the type. The total is taken as given and not added up
    // from the inputs, so a test may pass a total with no inputs at all.
    session.sections[type] = EvaluationSectionData::empty(type).copyWith(completed, inputs, total);
}

// Grade 4 is used where the test does not depend on the grade; bandsTheFourDomains passes its own,
// since the limits there change with it.
EvaluationSession sessionIn(const QString &language, int grade = 4)
{
    return EvaluationSession::initial(QStringLiteral("e-1"), QStringLiteral("s-1"), grade, QStringLiteral("Ana"),
                                      AppLanguageX::fromRaw(language));
}

const QVariant kAbsent;
} // namespace

class EvaluationReadingReportTest : public QObject
{
    Q_OBJECT

private slots:
    void measuresFollowTheNorms_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QVariant>("oneMinuteScore");
        QTest::addColumn<QVariant>("oneMinuteSection"); // a completed section's total
        QTest::addColumn<QVariant>("speed");
        // fixations, regressions, span, reading age, duration of fixation, relative efficiency, speed
        QTest::addColumn<QVariantList>("expected");

        const QVariant none = kAbsent;
        // The expected figures fit together: the span is 100 / 120 = 0.83, the duration 6000 /
        // (120 * 100) = 0.5 and the efficiency 100 / (120 + 25) = 0.69. The Afrikaans row below
        // follows the same sums with 129 and 28.
        QTest::newRow("en 92 at 100 wpm") << "en" << QVariant(92) << none << QVariant(100.0)
                                          << QVariantList{120.0, 25.0, 0.83, 11.0, 0.5, 0.69, 100.0};
        QTest::newRow("af 92 at 100 wpm") << "af" << QVariant(92) << none << QVariant(100.0)
                                          << QVariantList{129.0, 28.0, 0.78, 10.0, 0.47, 0.64, 100.0};
        // Speed is rounded before it is used, so 99.5 gives the same measures as 100 and is also
        // reported as 100.
        QTest::newRow("speed 99.5 measures as 100") << "en" << QVariant(92) << none << QVariant(99.5)
                                                    << QVariantList{120.0, 25.0, 0.83, 11.0, 0.5, 0.69, 100.0};
        // 37 and 38 lie on either side of a step, moving the reading age from 6 to 7. Both
        // languages share this step, though they differ at 92 and 126.
        QTest::newRow("en 37") << "en" << QVariant(37) << none << none
                               << QVariantList{224.0, 52.0, 0.45, 6.0, none, none, none};
        QTest::newRow("af 37") << "af" << QVariant(37) << none << none
                               << QVariantList{224.0, 52.0, 0.45, 6.0, none, none, none};
        QTest::newRow("en 38") << "en" << QVariant(38) << none << none
                               << QVariantList{174.0, 40.0, 0.57, 7.0, none, none, none};
        QTest::newRow("af 38") << "af" << QVariant(38) << none << none
                               << QVariantList{174.0, 40.0, 0.57, 7.0, none, none, none};
        // The same 126 reaches reading age 16 in English and 14 in Afrikaans, so a mix-up of the
        // two norm tables shows here.
        QTest::newRow("en 126") << "en" << QVariant(126) << none << none
                                << QVariantList{96.0, 18.0, 1.04, 16.0, none, none, none};
        QTest::newRow("af 126") << "af" << QVariant(126) << none << none
                                << QVariantList{105.0, 20.0, 0.95, 14.0, none, none, none};
        QTest::newRow("section total 129.6") << "af" << none << QVariant(129.6) << none
                                             << QVariantList{96.0, 18.0, 1.04, 16.0, none, none, none};
        // A section total is rounded before the lookup: 128.5 becomes 129 and reaches age 16,
        // while 128.4 in the next row becomes 128 and stays at 15.
        QTest::newRow("section total 128.5 rounds up a level") << "af" << none << QVariant(128.5) << none
                                                               << QVariantList{96.0, 18.0, 1.04, 16.0, none, none, none};
        QTest::newRow("section total 128.4 stays below") << "af" << none << QVariant(128.4) << none
                                                         << QVariantList{101.0, 19.0, 0.99, 15.0, none, none, none};
        // The section's 126 would give age 16; age 6 shows that the stored 37 was used.
        QTest::newRow("stored score wins over the section") << "en" << QVariant(37) << QVariant(126.0) << none
                                                            << QVariantList{224.0, 52.0, 0.45, 6.0, none, none, none};
        // Without a score there are no fixations or regressions, so duration and efficiency are
        // missing too, even with a speed. The speed itself is still reported.
        QTest::newRow("no one-minute score") << "en" << none << none << QVariant(100.0)
                                             << QVariantList{none, none, none, none, none, none, 100.0};
        QTest::newRow("negative one-minute score") << "en" << QVariant(-3) << none << QVariant(100.0)
                                                   << QVariantList{none, none, none, none, none, none, 100.0};
        // 1e20 does not fit an int, so it has to be turned away before any conversion; the result
        // is the same as with no score.
        QTest::newRow("one-minute total of 1e20") << "en" << none << QVariant(1e20) << QVariant(100.0)
                                                  << QVariantList{none, none, none, none, none, none, 100.0};
        // A speed of 0 is a real value and is reported, but duration would divide by it, so both
        // measures that depend on speed are left out. The 0.4 in the next row rounds down to the
        // same case.
        QTest::newRow("speed 0") << "en" << QVariant(92) << none << QVariant(0.0)
                                 << QVariantList{120.0, 25.0, 0.83, 11.0, none, none, 0.0};
        QTest::newRow("speed 0.4 measures as 0") << "en" << QVariant(92) << none << QVariant(0.4)
                                                 << QVariantList{120.0, 25.0, 0.83, 11.0, none, none, 0.0};
        // The smallest speed that still yields both measures: 6000 / (96 * 1) = 62.5, and 1 / (96
        // + 18) = 0.0088, rounded to 0.01.
        QTest::newRow("speed 1") << "en" << QVariant(126) << none << QVariant(1.0)
                                 << QVariantList{96.0, 18.0, 1.04, 16.0, 62.5, 0.01, 1.0};
        // Unlike 0, a negative speed counts as missing and is not reported at all. The measures
        // that rest on the score alone stay.
        QTest::newRow("negative speed") << "en" << QVariant(92) << none << QVariant(-5.0)
                                        << QVariantList{120.0, 25.0, 0.83, 11.0, none, none, none};
        // NaN fails every ordered comparison, so a plain test for a negative value would let it
        // through; it has to end as a missing speed, like the infinite one below.
        QTest::newRow("speed not a number")
            << "en" << QVariant(92) << none << QVariant(std::numeric_limits<double>::quiet_NaN())
            << QVariantList{120.0, 25.0, 0.83, 11.0, none, none, none};
        QTest::newRow("infinite speed")
            << "en" << QVariant(92) << none << QVariant(std::numeric_limits<double>::infinity())
            << QVariantList{120.0, 25.0, 0.83, 11.0, none, none, none};
        QTest::newRow("speed 1e300") << "en" << QVariant(92) << none << QVariant(1e300)
                                     << QVariantList{120.0, 25.0, 0.83, 11.0, none, none, none};
        // This is 2 to the power 53, up to which a double holds every whole number exactly. The
        // duration rounds to 0.0, and the efficiency is the speed divided by 114. The finite 1e300
        // above is already too large and counts as missing.
        QTest::newRow("largest measurable speed")
            << "en" << QVariant(126) << none << QVariant(9007199254740992.0)
            << QVariantList{96.0, 18.0, 1.04, 16.0, 0.0, 79010519778429.75, 9007199254740992.0};
    }

    void measuresFollowTheNorms()
    {
        QFETCH(QString, language);
        QFETCH(QVariant, oneMinuteScore);
        QFETCH(QVariant, oneMinuteSection);
        QFETCH(QVariant, speed);
        QFETCH(QVariantList, expected);

        EvaluationSession session = sessionIn(language);
        // An invalid cell leaves the session as initial made it, which is how a row says that no
        // score was stored.
        if (oneMinuteScore.isValid())
            session.oneMinuteReadingScore = oneMinuteScore.toInt();
        if (oneMinuteSection.isValid())
            putSection(session, EvaluationSectionType::oneMinuteReading, true, {oneMinuteSection.toDouble()},
                       oneMinuteSection.toDouble());
        session.gradedReadingSpeed = optionalOf(speed);

        const EvaluationReport report = generateReport(session);
        // The order must match the "expected" column, since the values are compared by position.
        const QVariantList actual{reportValue(report.fixation),           reportValue(report.regressions),
                                  reportValue(report.recognitionSpan),    reportValue(report.readingAge),
                                  reportValue(report.durationOfFixation), reportValue(report.relativeEfficiency),
                                  reportValue(report.speedWpm)};
        QCOMPARE(actual, expected);
        QCOMPARE(report.calculationVersion, 1);
    }

    void readsSpeedAndComprehension_data()
    {
        QTest::addColumn<QVariant>("gradedSpeed");
        QTest::addColumn<QVariant>("comprehensionScore");
        QTest::addColumn<QList<double>>("readingInputs");
        QTest::addColumn<bool>("readingCompleted");
        QTest::addColumn<QVariant>("comprehensionSection"); // a completed section's total
        QTest::addColumn<QVariant>("speed");
        QTest::addColumn<QVariant>("comprehension");

        const QVariant none = kAbsent;
        // Both halves round up: 87.5 to 88 and 79.5 to 80.
        QTest::newRow("stored values") << QVariant(87.5) << QVariant(79.5) << QList<double>{} << false << none
                                       << QVariant(88.0) << QVariant(80.0);
        QTest::newRow("stored values win over the reading entry")
            << QVariant(120.0) << QVariant(60.0) << QList<double>{90, 70} << true << none << QVariant(120.0)
            << QVariant(60.0);
        // The reading entry holds speed first and comprehension second: 112.5 gives 113 and 66.4
        // gives 66.
        QTest::newRow("completed reading entry") << none << none << QList<double>{112.5, 66.4} << true << none
                                                 << QVariant(113.0) << QVariant(66.0);
        // The same inputs as in the row above, but not completed, so neither value is taken from
        // them.
        QTest::newRow("reading entry not completed") << none << none << QList<double>{112.5, 66.4} << false << none
                                                     << none << none;
        // One input covers speed alone, so comprehension falls through to its own section.
        QTest::newRow("reading speed only, comprehension section")
            << none << none << QList<double>{100} << true << QVariant(70.0) << QVariant(100.0) << QVariant(70.0);
        // The unfinished entry is skipped as a whole: its 50 does not hide the comprehension
        // section, whose 70.4 is rounded to 70.
        QTest::newRow("unfinished reading, comprehension section")
            << none << none << QList<double>{100, 50} << false << QVariant(70.4) << none << QVariant(70.0);
        QTest::newRow("nothing") << none << none << QList<double>{} << false << none << none << none;
        QTest::newRow("negative comprehension") << none << QVariant(-1.0) << QList<double>{} << false << none << none
                                                << none;
    }

    void readsSpeedAndComprehension()
    {
        QFETCH(QVariant, gradedSpeed);
        QFETCH(QVariant, comprehensionScore);
        QFETCH(QList<double>, readingInputs);
        QFETCH(bool, readingCompleted);
        QFETCH(QVariant, comprehensionSection);
        QFETCH(QVariant, speed);
        QFETCH(QVariant, comprehension);

        EvaluationSession session = sessionIn(QStringLiteral("en"));
        session.gradedReadingSpeed = optionalOf(gradedSpeed);
        session.comprehensionScore = optionalOf(comprehensionScore);
        // The entry is stored in each row, even with no inputs, so the row "nothing" also covers
        // an empty entry that is not completed.
        putSection(session, EvaluationSectionType::reading, readingCompleted, readingInputs,
                   calculateSectionTotal(readingInputs));
        if (comprehensionSection.isValid())
            putSection(session, EvaluationSectionType::comprehension, true, {comprehensionSection.toDouble()},
                       comprehensionSection.toDouble());

        const EvaluationReport report = generateReport(session);
        QCOMPARE(reportValue(report.speedWpm), speed);
        QCOMPARE(reportValue(report.comprehension), comprehension);
    }

    void bandsTheFourDomains_data()
    {
        QTest::addColumn<int>("grade");
        QTest::addColumn<QVariantList>("totals");   // form perception, sequence, spatial, auditory; invalid = absent
        QTest::addColumn<QVariantList>("sections"); // the same order; a number is a section total
        QTest::addColumn<bool>("sectionsCompleted");
        QTest::addColumn<QStringList>("bands");

        const QVariant none = kAbsent;
        const QVariantList noValues{none, none, none, none};
        QTest::newRow("nothing scored") << 4 << noValues << noValues << false << QStringList{"", "", "", ""};
        // At grade 3 a total of 14 still gets the top band, and 15 in the next row gets none: a
        // total above the grade's limit is left without a band instead of being cut back to it.
        QTest::newRow("form perception 14 at grade 3") << 3 << QVariantList{14, none, none, none} << noValues << false
                                                       << QStringList{"4", "", "", ""};
        QTest::newRow("form perception 15 at grade 3") << 3 << QVariantList{15, none, none, none} << noValues << false
                                                       << QStringList{"", "", "", ""};
        // Form perception reaches 21 at grade 5, well above the 15 that grade 3 turns down, so the
        // limit depends on the grade.
        QTest::newRow("grade 5 maxima") << 5 << QVariantList{21, 24, 16, 36} << noValues << false
                                        << QStringList{"4", "4", "4", "4"};
        QTest::newRow("completed sections stand in")
            << 3 << noValues << QVariantList{9.5, 6.0, 2.0, 36.4} << true << QStringList{"-3", "2", "1", "4"};
        QTest::newRow("unfinished sections are ignored") << 3 << noValues << QVariantList{9.5, 6.0, 2.0, 36.4} << false
                                                         << QStringList{"", "", "", ""};
        // A stored 0 is a score and wins over the section's 21 or 36, giving "-1". Only the third
        // total is missing, so only there does the section's 16 step in.
        QTest::newRow("totals win over sections")
            << 4 << QVariantList{0, 24, none, 0} << QVariantList{21.0, 0.0, 16.0, 36.0} << true
            << QStringList{"-1", "4", "4", "-1"};
    }

    void bandsTheFourDomains()
    {
        QFETCH(int, grade);
        QFETCH(QVariantList, totals);
        QFETCH(QVariantList, sections);
        QFETCH(bool, sectionsCompleted);
        QFETCH(QStringList, bands);

        EvaluationSession session = sessionIn(QStringLiteral("af"), grade);
        // These fields hold whole numbers, so optionalOf, which gives doubles, does not serve
        // here. A 0 in the row stays a score; an invalid cell becomes empty.
        const auto total = [](const QVariant &value) {
            return value.isValid() ? std::optional<int>(value.toInt()) : std::nullopt;
        };
        session.formPerceptionTotal = total(totals.at(0));
        session.sequenceTotal = total(totals.at(1));
        session.spacialRelationsTotal = total(totals.at(2));
        session.auditoryTotal = total(totals.at(3));
        // Must keep the order of the "totals" and "sections" columns, as the loop pairs them by
        // index.
        const EvaluationSectionType types[] = {EvaluationSectionType::formPerception, EvaluationSectionType::sequence,
                                               EvaluationSectionType::spacialRelations, EvaluationSectionType::auditory};
        for (int i = 0; i < 4; ++i) {
            if (sections.at(i).isValid())
                putSection(session, types[i], sectionsCompleted, {}, sections.at(i).toDouble());
        }

        const EvaluationReport report = generateReport(session);
        // The extra parentheses are needed because the preprocessor would otherwise split the
        // macro's arguments at the commas inside the braces.
        QCOMPARE((QStringList{report.formPerceptionBand, report.sequenceBand, report.spacialRelationsBand,
                              report.auditoryBand}),
                 bands);
    }

    void oddSessionsGiveAReport()
    {
        // Lists and sections as a hand-edited row may hold them: nothing throws, nothing is made up.
        EvaluationSession session = sessionIn(QStringLiteral("en"), -4);
        // Removes the entries altogether, so the report has to cope with a section that is not
        // there as well as with an empty one.
        session.sections.clear();
        // Marked completed but with no inputs: reading the speed from the first input without
        // checking the size would go out of range. The report leaves the speed out instead.
        putSection(session, EvaluationSectionType::reading, true, {}, 0);
        session.formPerceptionTotal = std::numeric_limits<int>::max();
        session.auditoryTotal = std::numeric_limits<int>::min();
        // The highest reading level has no upper end, so the largest int still gives age 16, while
        // the same value as a form perception total is over its limit and gets no band.
        session.oneMinuteReadingScore = std::numeric_limits<int>::max();

        const EvaluationReport report = generateReport(session);
        QCOMPARE(reportValue(report.speedWpm), kAbsent);
        QCOMPARE(reportValue(report.readingAge), QVariant(16.0));
        QCOMPARE(report.formPerceptionBand, QString());
        QCOMPARE(report.auditoryBand, QString());
    }
};

// Q_OBJECT stands in a .cpp file here, so the generated moc code is included after the class to be
// compiled with it.
KESTROVA_GUILESS_TEST_MAIN(EvaluationReadingReportTest)
#include "evaluation_reading_report_test.moc"
