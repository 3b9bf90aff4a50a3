/*
 * Checks how raw section inputs become clamped values, totals, band labels and final points. Small
 * helpers choose an engine by name, so one table of rows can run against four engines with
 * different signatures. Expected bands come from ladder ranges written out here and not read from
 * the engines, so a wrong limit in an engine shows as a failed row. Each _data slot fills the
 * table that the slot of the same name reads row by row. The cases share no state and need no
 * order.
 */
#include "test_environment.h"

#include "features/assessments/evaluation/engine/final_point_score_engine.h"
#include "features/assessments/evaluation/engine/grade_mapping_engine.h"
#include "features/assessments/evaluation/engine/section_engines.h"
#include "features/assessments/evaluation/models/evaluation_session.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {
// A name other than the first three falls through to the spatial relations engine. A misspelt
// engine name in a row therefore raises no error of its own; the row simply runs against the wrong
// engine. The next two helpers choose in the same way.
QList<int> normalizedBy(const QString &engine, const QList<int> &inputs, int grade)
{
    if (engine == QLatin1String("auditory"))
        return AuditoryEngine::normalizeInputs(inputs);
    if (engine == QLatin1String("sequence"))
        return SequenceEngine::normalizeInputs(inputs, grade);
    if (engine == QLatin1String("formPerception"))
        return FormPerceptionEngine::normalizeInputs(inputs, grade);
    return SpacialRelationsEngine::normalizeInputs(inputs, grade);
}

// Gets the raw inputs and not the result of normalizedBy, so each engine has to clamp inside its
// own total. For the auditory inputs 5, -2, 9 a plain sum is 12, but the expected total is 7. Mind
// the argument order: calculateTotal takes the grade first, normalizeInputs takes it last.
int totalBy(const QString &engine, const QList<int> &inputs, int grade)
{
    if (engine == QLatin1String("auditory"))
        return AuditoryEngine::calculateTotal(inputs);
    if (engine == QLatin1String("sequence"))
        return SequenceEngine::calculateTotal(grade, inputs);
    if (engine == QLatin1String("formPerception"))
        return FormPerceptionEngine::calculateTotal(grade, inputs);
    return SpacialRelationsEngine::calculateTotal(grade, inputs);
}

// Auditory maxima do not depend on the grade. In the rows below, the length of this list is also
// the number of inputs that normalizing keeps.
QList<int> maxesBy(const QString &engine, int grade)
{
    if (engine == QLatin1String("auditory"))
        return AuditoryEngine::stepMaxes();
    if (engine == QLatin1String("sequence"))
        return SequenceEngine::chartMaxes(grade);
    if (engine == QLatin1String("formPerception"))
        return FormPerceptionEngine::chartMaxes(grade);
    return SpacialRelationsEngine::chartMaxes(grade);
}

QList<int> repeated(int value, int count)
{
    // Parentheses are needed here: with braces, QList would hold the two elements count and value.
    return QList<int>(count, value);
}

// The band ladders as ranges, low and high inclusive, in band order.
struct BandRange
{
    // The sign is part of the label and not a number: -1 is the lowest band and lies just below 1.
    const char *label;
    int low;
    int high;
};

// The ladder of one domain on one side of the grade split. The grade is a single sample from that
// side, for example 3 for the younger form perception column.
struct LadderColumn
{
    const char *name;
    EvaluationDomain domain;
    int grade;
    QList<BandRange> bands;
};

// Within a column the bands run from 0 upwards without gaps or overlaps. The last high equals the
// sum of the engine's maxima, for example 10 + 4 x 1 = 14 for younger form perception and 4 x 6 =
// 24 for older sequencing. Younger sequencing and both spatial relations columns have no -2 and no
// 2+ band. The two auditory columns hold the same ranges, because the grade makes no difference
// there.
QList<LadderColumn> ladderColumns()
{
    using D = EvaluationDomain;
    return {
        {"form perception younger", D::formPerception, 3,
         {{"-1", 0, 1}, {"1", 2, 3}, {"1+", 4, 5}, {"-2", 6, 6}, {"2", 7, 8}, {"2+", 9, 9}, {"-3", 10, 10},
          {"3", 11, 12}, {"3+", 13, 13}, {"4", 14, 14}}},
        {"form perception older", D::formPerception, 4,
         {{"-1", 0, 2}, {"1", 3, 5}, {"1+", 6, 8}, {"-2", 9, 10}, {"2", 11, 11}, {"2+", 12, 13}, {"-3", 14, 15},
          {"3", 16, 18}, {"3+", 19, 20}, {"4", 21, 21}}},
        {"sequencing younger", D::sequence, 0,
         {{"-1", 0, 1}, {"1", 2, 2}, {"1+", 3, 4}, {"2", 5, 6}, {"-3", 7, 7}, {"3", 8, 8}, {"3+", 9, 9}, {"4", 10, 10}}},
        {"sequencing older", D::sequence, 7,
         {{"-1", 0, 2}, {"1", 3, 6}, {"1+", 7, 9}, {"-2", 10, 11}, {"2", 12, 13}, {"2+", 14, 15}, {"-3", 16, 17},
          {"3", 18, 21}, {"3+", 22, 23}, {"4", 24, 24}}},
        {"spatial relations younger", D::spacialRelations, 1,
         {{"-1", 0, 1}, {"1", 2, 2}, {"1+", 3, 4}, {"2", 5, 6}, {"-3", 7, 7}, {"3", 8, 8}, {"3+", 9, 9}, {"4", 10, 10}}},
        {"spatial relations older", D::spacialRelations, 4,
         {{"-1", 0, 1}, {"1", 2, 4}, {"1+", 5, 6}, {"2", 7, 8}, {"-3", 9, 10}, {"3", 11, 13}, {"3+", 14, 15}, {"4", 16, 16}}},
        {"auditory younger", D::auditory, 2,
         {{"-1", 0, 4}, {"1", 5, 9}, {"1+", 10, 14}, {"-2", 15, 16}, {"2", 17, 20}, {"2+", 21, 22}, {"-3", 23, 26},
          {"3", 27, 30}, {"3+", 31, 35}, {"4", 36, 36}}},
        {"auditory older", D::auditory, 9,
         {{"-1", 0, 4}, {"1", 5, 9}, {"1+", 10, 14}, {"-2", 15, 16}, {"2", 17, 20}, {"2+", 21, 22}, {"-3", 23, 26},
          {"3", 27, 30}, {"3+", 31, 35}, {"4", 36, 36}}},
    };
}

// Keeps an absent total apart from a total of 0: an invalid variant gives nullopt, a variant
// holding 0 gives 0. toInt() alone would turn both into 0.
std::optional<int> totalOf(const QVariant &value)
{
    return value.isValid() ? std::optional<int>(value.toInt()) : std::nullopt;
}
} // namespace

// Qt Test finds the slots by name, so a case has to be renamed together with its _data slot. The
// Q_OBJECT class sits in a .cpp file, which is why the .moc file is included at the end.
class EvaluationScoringTest : public QObject
{
    Q_OBJECT

private slots:
    // Inputs are cut or filled with 0 to the length of the layout, and each one is held between 0
    // and the maximum of its position.
    void normalizesInputs_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("grade");
        QTest::addColumn<QList<int>>("inputs");
        QTest::addColumn<QList<int>>("expected");
        QTest::addColumn<int>("total");

        const QString auditory = QStringLiteral("auditory");
        const QString sequence = QStringLiteral("sequence");
        const QString form = QStringLiteral("formPerception");
        const QString spatial = QStringLiteral("spacialRelations");

        // 5 is cut to 3, -2 is raised to 0 and 9 is cut to 4. The five missing steps count as 0,
        // so the total is 3 + 0 + 4 = 7.
        QTest::newRow("auditory clamps and fills") << auditory << 5 << QList<int>{5, -2, 9}
                                                   << QList<int>{3, 0, 4, 0, 0, 0, 0, 0} << 7;
        QTest::newRow("auditory keeps eight of nine") << auditory << 1 << repeated(9, 9)
                                                      << QList<int>{3, 3, 4, 4, 5, 5, 6, 6} << 36;
        QTest::newRow("auditory empty") << auditory << 1 << QList<int>{} << repeated(0, 8) << 0;
        // The same inputs on both sides of the split: one chart of up to 10 keeps 10 and drops the
        // 4, while four charts of up to 6 keep 6 and 4. Both totals are 10, so only the normalized
        // lists tell the layouts apart.
        QTest::newRow("sequence grade 3 one chart") << sequence << 3 << QList<int>{12, 4} << QList<int>{10} << 10;
        QTest::newRow("sequence grade 4 four charts") << sequence << 4 << QList<int>{12, 4}
                                                      << QList<int>{6, 4, 0, 0} << 10;
        // A negative grade is accepted and gets the single younger chart: -7 is raised to 0 and
        // the 3 is dropped.
        QTest::newRow("sequence below Grade R is younger") << sequence << -2 << QList<int>{-7, 3}
                                                           << QList<int>{0} << 0;
        QTest::newRow("form perception grade 2 keeps five of twelve")
            << form << 2 << QList<int>{12, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1} << QList<int>{10, 1, 0, 1, 1} << 13;
        // Fourteen inputs meet twelve positions: the last two are dropped, 2 is cut to 1 and -1
        // becomes 0, which leaves 9 + 10 x 1 = 19.
        QTest::newRow("form perception grade 4 twelve positions")
            << form << 4 << QList<int>{9, 2, 1, 1, 1, -1, 1, 1, 1, 1, 1, 1, 1, 1}
            << QList<int>{9, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1} << 19;
        QTest::newRow("spatial relations grade 3 ten positions") << spatial << 3 << repeated(1, 12) << repeated(1, 10) << 10;
        QTest::newRow("spatial relations grade 4 sixteen positions")
            << spatial << 4 << QList<int>{3, 1} << (QList<int>{1, 1} + repeated(0, 14)) << 2;
    }

    void normalizesInputs()
    {
        QFETCH(QString, engine);
        QFETCH(int, grade);
        QFETCH(QList<int>, inputs);
        QFETCH(QList<int>, expected);
        QFETCH(int, total);

        QCOMPARE(normalizedBy(engine, inputs, grade), expected);
        QCOMPARE(totalBy(engine, inputs, grade), total);
    }

    // Grades 3 and 4 are the two sides of the split. Grades 0 and 12 show that the same layouts
    // hold further away from it.
    void layoutsFollowTheGradeSplit_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("grade");
        QTest::addColumn<QList<int>>("maxes");

        QTest::newRow("auditory") << QStringLiteral("auditory") << 0 << QList<int>{3, 3, 4, 4, 5, 5, 6, 6};
        QTest::newRow("sequence 3") << QStringLiteral("sequence") << 3 << QList<int>{10};
        QTest::newRow("sequence 4") << QStringLiteral("sequence") << 4 << QList<int>{6, 6, 6, 6};
        QTest::newRow("form perception 0") << QStringLiteral("formPerception") << 0 << QList<int>{10, 1, 1, 1, 1};
        QTest::newRow("form perception 12") << QStringLiteral("formPerception") << 12 << (QList<int>{10} + repeated(1, 11));
        QTest::newRow("spatial relations 3") << QStringLiteral("spacialRelations") << 3 << repeated(1, 10);
        QTest::newRow("spatial relations 4") << QStringLiteral("spacialRelations") << 4 << repeated(1, 16);
    }

    void layoutsFollowTheGradeSplit()
    {
        QFETCH(QString, engine);
        QFETCH(int, grade);
        QFETCH(QList<int>, maxes);

        QCOMPARE(maxesBy(engine, grade), maxes);
    }

    void chartsOfTheLayouts()
    {
        // Chart lengths and layouts must agree with the maxima above: 5 + 5 + 6 = 16 spatial
        // positions and 1 + 4 + 4 + 3 = 12 form perception positions at grade 4. The extra
        // parentheses keep the preprocessor from splitting the braced lists at their commas.
        QCOMPARE(SpacialRelationsEngine::chartLengths(4), (QList<int>{5, 5, 6}));
        QCOMPARE(SpacialRelationsEngine::chartLengths(3), (QList<int>{5, 5}));
        QCOMPARE(SequenceEngine::layoutForGrade(3), (SequenceLayout{1, 0, 0, 0}));
        QCOMPARE(SequenceEngine::layoutForGrade(4), (SequenceLayout{1, 1, 1, 1}));
        QCOMPARE(FormPerceptionEngine::layoutForGrade(3), (FormPerceptionLayout{1, 4, 0, 0}));
        QCOMPARE(FormPerceptionEngine::layoutForGrade(4), (FormPerceptionLayout{1, 4, 4, 3}));
        QCOMPARE(auditorySteps().size(), 8);
        QCOMPARE(auditorySteps().first().label, QStringLiteral("1"));
        QCOMPARE(auditorySteps().last().label, QStringLiteral("8"));
    }

    void sumsSectionValues()
    {
        QCOMPARE(calculateSectionTotal({}), 0.0);
        // This sum does not clamp, so a negative value lowers it: 1.5 + 2.25 - 0.75 = 3.
        QCOMPARE(calculateSectionTotal({1.5, 2.25, -0.75}), 3.0);
    }

    void mapsScoresToBands_data()
    {
        QTest::addColumn<EvaluationDomain>("domain");
        QTest::addColumn<int>("grade");
        QTest::addColumn<double>("score");
        QTest::addColumn<QString>("band");

        // Both ends of every band of every column, and one step outside the ladder on each side.
        for (const LadderColumn &column : ladderColumns()) {
            for (const BandRange &band : column.bands) {
                QTest::addRow("%s %d", column.name, band.low) << column.domain << column.grade << double(band.low)
                                                             << QString::fromLatin1(band.label);
                // A band of a single score, such as -2 at 6, gets one row. Without this check the
                // same row would be added twice under one name.
                if (band.high != band.low)
                    QTest::addRow("%s %d", column.name, band.high) << column.domain << column.grade << double(band.high)
                                                                  << QString::fromLatin1(band.label);
            }
            QTest::addRow("%s -1", column.name) << column.domain << column.grade << -1.0 << QString();
            // The bands are in rising order, so the last one holds the maximum. One point more is
            // already off the ladder, for example 37 for auditory.
            const int maximum = column.bands.last().high;
            QTest::addRow("%s %d", column.name, maximum + 1) << column.domain << column.grade << double(maximum + 1)
                                                            << QString();
        }

        using D = EvaluationDomain;
        // A score is rounded to a whole number before the lookup, with halves going away from
        // zero. So 36.4 becomes 36 and gives 4, 36.5 becomes 37 and gives no band, and 14.5
        // becomes 15 and moves from 1+ to -2.
        QTest::newRow("auditory 36.4 rounds down") << D::auditory << 6 << 36.4 << QStringLiteral("4");
        QTest::newRow("auditory 36.5 rounds past the maximum") << D::auditory << 6 << 36.5 << QString();
        QTest::newRow("auditory -0.4 rounds to 0") << D::auditory << 2 << -0.4 << QStringLiteral("-1");
        QTest::newRow("auditory -0.5 rounds to -1") << D::auditory << 2 << -0.5 << QString();
        QTest::newRow("auditory 14.5 rounds up a band") << D::auditory << 2 << 14.5 << QStringLiteral("-2");
        // The same score of 6 earns a higher band on the younger ladder, which ends at 14 and not
        // at 21.
        QTest::newRow("form perception 6 younger") << D::formPerception << 3 << 6.0 << QStringLiteral("-2");
        QTest::newRow("form perception 6 older") << D::formPerception << 4 << 6.0 << QStringLiteral("1+");
        QTest::newRow("sequence 6 at grade 2") << D::sequence << 2 << 6.0 << QStringLiteral("2");
        QTest::newRow("spatial relations 12 at grade 5") << D::spacialRelations << 5 << 12.0 << QStringLiteral("3");
        // This score and the three after it have no int value, and converting such a double to int
        // is undefined behaviour in C++. They must be turned away before the conversion.
        QTest::newRow("not a number") << D::auditory << 5 << std::numeric_limits<double>::quiet_NaN() << QString();
        QTest::newRow("infinite") << D::sequence << 5 << std::numeric_limits<double>::infinity() << QString();
        QTest::newRow("minus infinite") << D::sequence << 5 << -std::numeric_limits<double>::infinity() << QString();
        QTest::newRow("beyond every integer") << D::formPerception << 5 << 1e300 << QString();
    }

    void mapsScoresToBands()
    {
        QFETCH(EvaluationDomain, domain);
        QFETCH(int, grade);
        QFETCH(double, score);
        QFETCH(QString, band);

        QCOMPARE(GradeMappingEngine::mapScore(domain, grade, score), band);
    }

    // The points follow the digit of the band and ignore its sign. For older form perception 8 is
    // 1+ and gives 1, 9 is -2 and gives 2, 13 is 2+ and still gives 2, and 20 is 3+ and gives 3.
    void givesFinalPoints_data()
    {
        QTest::addColumn<int>("grade");
        QTest::addColumn<QVariantList>("totals"); // form perception, sequence, auditory, spatial; invalid = absent
        QTest::addColumn<QList<int>>("points");
        QTest::addColumn<double>("average");

        const QVariant none;
        QTest::newRow("grade 5 at every maximum") << 5 << QVariantList{21, 24, 36, 16} << QList<int>{4, 4, 4, 4} << 4.0;
        // A section without a total still counts as 1 point, so the average is over four sections
        // whatever was filled in. In the next row that makes (2 + 1 + 1 + 1) / 4 = 1.25.
        QTest::newRow("all absent") << 5 << QVariantList{none, none, none, none} << QList<int>{1, 1, 1, 1} << 1.0;
        QTest::newRow("form perception 9 at grade 3") << 3 << QVariantList{9, none, none, none} << QList<int>{2, 1, 1, 1}
                                                      << 1.25;
        QTest::newRow("younger upper limits") << 3 << QVariantList{13, 9, 35, 9} << QList<int>{3, 3, 3, 3} << 3.0;
        QTest::newRow("younger first past the limits") << 0 << QVariantList{14, 10, 36, 10} << QList<int>{4, 4, 4, 4} << 4.0;
        QTest::newRow("older first limits") << 4 << QVariantList{8, 9, 14, 6} << QList<int>{1, 1, 1, 1} << 1.0;
        QTest::newRow("older past the first limits") << 4 << QVariantList{9, 10, 15, 7} << QList<int>{2, 2, 2, 2} << 2.0;
        QTest::newRow("older second limits") << 4 << QVariantList{13, 15, 22, 8} << QList<int>{2, 2, 2, 2} << 2.0;
        QTest::newRow("older third limits") << 4 << QVariantList{20, 23, 35, 15} << QList<int>{3, 3, 3, 3} << 3.0;
        QTest::newRow("points 2, 3, 3, 4") << 4 << QVariantList{9, 16, 23, 16} << QList<int>{2, 3, 3, 4} << 3.0;
        QTest::newRow("points 1, 2, 2, 2") << 4 << QVariantList{0, 10, 15, 7} << QList<int>{1, 2, 2, 2} << 1.75;
        // Totals outside the range are not refused as in the band mapping: below 0 gives 1 point
        // and above the maximum gives 4, so the average is (1 + 4 + 1 + 4) / 4 = 2.5.
        QTest::newRow("negative and above the maximum") << 4 << QVariantList{-5, 99, -1, 17} << QList<int>{1, 4, 1, 4}
                                                        << 2.5;
    }

    void givesFinalPoints()
    {
        QFETCH(int, grade);
        QFETCH(QVariantList, totals);
        QFETCH(QList<int>, points);
        QFETCH(double, average);

        EvaluationSession session = EvaluationSession::initial(QStringLiteral("e-1"), QStringLiteral("s-1"), grade);
        // The positions must match the order given at the totals column, and the points list below
        // uses the same order.
        session.formPerceptionTotal = totalOf(totals.at(0));
        session.sequenceTotal = totalOf(totals.at(1));
        session.auditoryTotal = totalOf(totals.at(2));
        session.spacialRelationsTotal = totalOf(totals.at(3));

        // The engine receives nothing but the session, so the grade has to reach it through
        // initial().
        const FinalPointScores scores = FinalPointScoreEngine::fromSession(session);
        QCOMPARE((QList<int>{scores.formPerception, scores.sequence, scores.auditory, scores.spacialRelations}), points);
        QCOMPARE(scores.average(), average);
    }
};

KESTROVA_GUILESS_TEST_MAIN(EvaluationScoringTest)
#include "evaluation_scoring_test.moc"
