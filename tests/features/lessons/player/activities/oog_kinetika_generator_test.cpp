/*
 * Checks how a JSON exercise programme becomes the plan for one week: the patterns listed, their
 * order, and the step, equipment and repetitions on each row. A small programme is built in code,
 * and each data row carries a function that edits a fresh copy of it before the generator is
 * built, so rows cannot affect one another. Failing programmes take the same path but are judged
 * by the exact exception message. Separate tests cover decoding from text and a walk through weeks
 * 1 to 52 of the programme that load() returns.
 */
#include "await_task.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"
#include "features/lessons/player/activities/oogkinetika_generator.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <functional>

namespace {

// The English text differs from the Afrikaans one, so a plan that picked the wrong language would
// show "ex1 (en)" and fail the comparison with "ex1".
QJsonObject oogTextObject(const QString &af)
{
    return QJsonObject{{"af", af}, {"en", af + QStringLiteral(" (en)")}};
}

// A small programme: `patterns` patterns numbered 1.., base reps 10, one phase per quarter.
QJsonObject oogProgramme(int patterns = 6)
{
    QJsonArray base;
    for (int i = 1; i <= patterns; ++i)
        base.append(QJsonObject{{"nr", i}, {"base_reps", 10}, {"exercise", oogTextObject(QStringLiteral("ex%1").arg(i))}});
    QJsonArray phases;
    const double multipliers[] = {1.0, 1.25, 1.5, 2.0};
    // Phase p covers weeks 13p + 1 to 13p + 13, so 1-13, 14-26, 27-39 and 40-52 without a gap. The
    // equipment levels come out as 1, 1, 2 and 3.
    for (int p = 0; p < 4; ++p)
        phases.append(QJsonObject{{"weeks", QJsonArray{p * 13 + 1, p * 13 + 13}},
                                  {"step", oogTextObject(QStringLiteral("step%1").arg(p + 1))},
                                  {"rep_multiplier", multipliers[p]},
                                  {"equipment_level", p < 2 ? 1 : p}});
    // Four items from six patterns let a late start wrap. The limits 5 and 30 lie outside the 10
    // to 20 repetitions that the multipliers yield, so they matter only in rows that change them.
    return QJsonObject{
        {"meta", QJsonObject{{"weeks", 52}}},
        {"headings", QJsonObject{{"af", QJsonArray{"#", "Oefening", "Stap", "Apparaat", "Herhalings"}}}},
        {"info", QJsonObject{{"i", oogTextObject("Rus jou oe.")}}},
        {"rules", QJsonObject{{"items_per_week", 4},
                              {"rotate_patterns", true},
                              {"week_to_pattern_offset", 0},
                              {"rotation_window", 4},
                              {"min_reps", 5},
                              {"max_reps", 30}}},
        {"base_patterns", base},
        {"difficulty_phases", phases},
        {"equipment_levels", QJsonArray{QJsonObject{{"level", 1}, {"text", oogTextObject("duim")}},
                                        QJsonObject{{"level", 2}, {"text", oogTextObject("potlood")}},
                                        QJsonObject{{"level", 3}, {"text", oogTextObject("kaarte")}}}},
    };
}

// The member is a copy, so it has to be inserted into the root again or the edit would be lost. An
// absent member reads as an empty object and is created with just this key.
QJsonObject oogWith(QJsonObject root, const QString &member, const QString &key, const QJsonValue &value)
{
    QJsonObject inner = root.value(member).toObject();
    inner.insert(key, value);
    root.insert(member, inner);
    return root;
}

QList<qint64> oogNumbers(const OogKinetikaWeekView &view)
{
    QList<qint64> numbers;
    for (const OogKinetikaRow &row : view.rows)
        numbers.append(row.number);
    return numbers;
}

} // namespace

using OogEdit = std::function<QJsonObject(QJsonObject)>;
// Qt Test columns need a type known to the meta-type system, and this macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(OogEdit)

class OogKinetikaGeneratorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The expected numbers follow from a start index of (week - 1 + offset) mod the rotation
    // window, after which patterns are taken in turn and wrap at the end of the list. Week 52
    // gives 51 mod 4 = 3, hence 4, 5, 6, 1.
    void plans_data()
    {
        QTest::addColumn<OogEdit>("edit");
        QTest::addColumn<qint64>("week");
        QTest::addColumn<QList<qint64>>("numbers");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("equipment");
        QTest::addColumn<QString>("repetitions");

        // Qt Test compares each streamed value's type with its column, hence qint64(...) for weeks
        // and OogEdit(...) around lambdas.
        const OogEdit same = [](QJsonObject root) { return root; };
        QTest::newRow("week 0 is week 1") << same << qint64(0) << QList<qint64>{1, 2, 3, 4} << "step1" << "duim" << "10x";
        QTest::newRow("week 60 is week 52") << same << qint64(60) << QList<qint64>{4, 5, 6, 1} << "step4" << "kaarte"
                                            << "20x";
        QTest::newRow("week 2 starts at pattern 2") << same << qint64(2) << QList<qint64>{2, 3, 4, 5} << "step1" << "duim"
                                                    << "10x";
        QTest::newRow("week 4 starts at pattern 4") << same << qint64(4) << QList<qint64>{4, 5, 6, 1} << "step1"
                                                    << "duim" << "10x";
        QTest::newRow("week 5 starts again") << same << qint64(5) << QList<qint64>{1, 2, 3, 4} << "step1" << "duim"
                                             << "10x";
        // Week 1 gives 0 - 3 = -3. The start at pattern 2 needs the non-negative remainder 1,
        // whereas the plain C++ remainder would stay at -3.
        QTest::newRow("negative offset wraps") << OogEdit([](QJsonObject root) {
            return oogWith(root, "rules", "week_to_pattern_offset", -3);
        }) << qint64(1) << QList<qint64>{2, 3, 4, 5} << "step1" << "duim" << "10x";
        // With rotation, week 7 would start at pattern 3, since 6 mod 4 = 2.
        QTest::newRow("rotation off") << OogEdit([](QJsonObject root) {
            return oogWith(root, "rules", "rotate_patterns", false);
        }) << qint64(7) << QList<qint64>{1, 2, 3, 4} << "step1" << "duim" << "10x";
        QTest::newRow("three items over two patterns") << OogEdit([](QJsonObject root) {
            QJsonObject two = oogWith(root, "rules", "items_per_week", 3);
            two.insert("base_patterns", oogProgramme(2).value("base_patterns"));
            return oogWith(two, "rules", "rotate_patterns", false);
        }) << qint64(9) << QList<qint64>{1, 2, 1} << "step1" << "duim" << "10x";
        // Fractions in the rules are dropped, not rounded: 2.9 items become 2, and the minimum of
        // 11.7 further down becomes 11.
        QTest::newRow("fractions are cut") << OogEdit([](QJsonObject root) {
            return oogWith(root, "rules", "items_per_week", 2.9);
        }) << qint64(1) << QList<qint64>{1, 2} << "step1" << "duim" << "10x";
        // Week 14 is the first of phase 2: 10 x 1.25 = 12.5, shown as 13. Rounding half to even
        // would give 12.
        QTest::newRow("half rounds away from zero") << same << qint64(14) << QList<qint64>{2, 3, 4, 5} << "step2"
                                                    << "duim" << "13x";
        QTest::newRow("clamped to the maximum") << OogEdit([](QJsonObject root) {
            return oogWith(root, "rules", "max_reps", 12);
        }) << qint64(20) << QList<qint64>{4, 5, 6, 1} << "step2" << "duim" << "12x";
        QTest::newRow("clamped to the minimum") << OogEdit([](QJsonObject root) {
            return oogWith(root, "rules", "min_reps", 11.7);
        }) << qint64(1) << QList<qint64>{1, 2, 3, 4} << "step1" << "duim" << "11x";
        // Sixty programme weeks keep week 58 from being pulled back to 52, so it falls behind the
        // last phase. Its start is 57 mod 4 = 1, which is pattern 2.
        QTest::newRow("outside every phase takes the last") << OogEdit([](QJsonObject root) {
            return oogWith(root, "meta", "weeks", 60);
        }) << qint64(58) << QList<qint64>{2, 3, 4, 5} << "step4" << "kaarte" << "20x";
        // Week 52 asks for level 3, which is removed here, so only the equipment text falls back;
        // step and repetitions stay those of phase 4.
        QTest::newRow("missing level takes the first") << OogEdit([](QJsonObject root) {
            QJsonArray levels = root.value("equipment_levels").toArray();
            levels.removeLast();
            root.insert("equipment_levels", levels);
            return root;
        }) << qint64(52) << QList<qint64>{4, 5, 6, 1} << "step4" << "duim" << "20x";
    }

    void plans()
    {
        QFETCH(OogEdit, edit);
        QFETCH(qint64, week);
        const OogKinetikaWeekView view = OogKinetikaGenerator(edit(oogProgramme())).weekPlan(week);
        QTEST(oogNumbers(view), "numbers");
        QCOMPARE(view.headings, (QStringList{"#", "Oefening", "Stap", "Apparaat", "Herhalings"}));
        QCOMPARE(view.information, QStringLiteral("Rus jou oe."));
        for (const OogKinetikaRow &row : view.rows) {
            QCOMPARE(row.exercise, QStringLiteral("ex%1").arg(row.number));
            QTEST(row.step, "step");
            QTEST(row.equipment, "equipment");
            QTEST(row.repetitions, "repetitions");
        }
    }

    void failures_data()
    {
        QTest::addColumn<OogEdit>("edit");
        QTest::addColumn<QString>("error");
        QTest::newRow("no info") << OogEdit([](QJsonObject root) {
            root.remove("info");
            return root;
        }) << "Missing member \"info\".";
        // The window and the pattern count are both divisors, and a zero in either ends in the
        // same message.
        QTest::newRow("rotation window 0") << OogEdit([](QJsonObject root) {
            return oogWith(root, "rules", "rotation_window", 0);
        }) << "Integer division by zero.";
        QTest::newRow("no patterns") << OogEdit([](QJsonObject root) {
            root.insert("base_patterns", QJsonArray());
            return root;
        }) << "Integer division by zero.";
        // Rotation is off, so the division that fails here is the one by the number of patterns.
        QTest::newRow("no patterns without rotation") << OogEdit([](QJsonObject root) {
            root.insert("base_patterns", QJsonArray());
            return oogWith(root, "rules", "rotate_patterns", false);
        }) << "Integer division by zero.";
        QTest::newRow("text where a number belongs") << OogEdit([](QJsonObject root) {
            return oogWith(root, "rules", "min_reps", "5");
        }) << "\"rules.min_reps\" is not a number.";
        // 1e300 is a valid JSON number that no 64-bit integer can hold.
        QTest::newRow("huge number") << OogEdit([](QJsonObject root) {
            return oogWith(root, "meta", "weeks", 1e300);
        }) << "\"meta.weeks\" is out of range.";
        QTest::newRow("rotate flag as number") << OogEdit([](QJsonObject root) {
            return oogWith(root, "rules", "rotate_patterns", 1);
        }) << "\"rules.rotate_patterns\" is not true or false.";
        QTest::newRow("no weeks in the programme") << OogEdit([](QJsonObject root) {
            return oogWith(root, "meta", "weeks", 0);
        }) << "\"meta.weeks\" is below 1.";
    }

    void failures()
    {
        QFETCH(OogEdit, edit);
        QFETCH(QString, error);
        // Building and planning share one try block, so a row passes whichever of the two steps
        // throws. Reaching QFAIL means that neither did.
        try {
            OogKinetikaGenerator(edit(oogProgramme())).weekPlan(3);
            QFAIL("the plan did not fail");
        } catch (const AppException &failure) {
            QCOMPARE(failure.message(), error);
        }
    }

    void missingAfrikaansInfoIsEmpty()
    {
        // With only an English text left, the information stays empty instead of falling back to
        // English, and nothing is thrown, unlike when all of "info" is missing.
        const QJsonObject root = oogWith(oogProgramme(), "info", "i", QJsonObject{{"en", "Rest"}});
        QCOMPARE(OogKinetikaGenerator(root).weekPlan(1).information, QString());
    }

    void decoding()
    {
        // Malformed text and well-formed JSON of the wrong shape differ in exception type: an
        // array parses, but is no programme object.
        QVERIFY_THROWS_EXCEPTION(FormatException, OogKinetikaGenerator::fromText(QStringLiteral("{nope")));
        QVERIFY_THROWS_EXCEPTION(TypeError, OogKinetikaGenerator::fromText(QStringLiteral("[1, 2]")));
    }

    void shippedProgramme()
    {
        AssetManifestCache::setBundleRootForTesting({});
        const OogKinetikaGenerator generator = awaitTask(OogKinetikaGenerator::load());
        for (int week = 1; week <= 52; ++week) {
            const OogKinetikaWeekView view = generator.weekPlan(week);
            QCOMPARE(view.rows.size(), 6);
            QCOMPARE(view.headings.size(), 5);
            QVERIFY(!view.information.isEmpty());
            for (const OogKinetikaRow &row : view.rows) {
                QVERIFY(!row.exercise.isEmpty());
                QVERIFY(!row.step.isEmpty());
                QVERIFY(!row.equipment.isEmpty());
            }
        }
    }
};

// The class is declared in this .cpp, so the moc output has to be included below or its Q_OBJECT
// code would be missing at link time.
KESTROVA_GUILESS_TEST_MAIN(OogKinetikaGeneratorTest)
#include "oog_kinetika_generator_test.moc"
