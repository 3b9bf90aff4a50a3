/*
 * Checks how the dashboard controller turns a set of test results into proposed speeds and next
 * stories. createAdjustmentsInput() reduces result rows to scores, a keep flag and a key;
 * computeAdjustments() derives the proposals from these and the learner's record;
 * ensureAdjustments() runs that computation once per input and publishes it in the state. The
 * first two are tested as tables, the last with scripted story lists that can be held back or made
 * to fail. Most tests use a record without a slug, and settle() marks the point where background
 * work has ended.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"
#include "platform/assets/student_asset_utils.h"
#include "core/error_zone.h"
#include "data/database/local_database.h"
#include "features/student/dashboard/state/student_dashboard_controller.h"

#include <QSet>
#include <QTest>

#include <memory>

namespace {

// Story lists that count their reads and can wait or fail.
class ScriptedStoryLists : public AdjustmentStoryLists
{
public:
    // Counts calls of storyNames() and not of the other two lists, so one computation is expected
    // to add one read.
    int reads = 0;
    bool fail = false;
    // Empty means no waiting. Once set, storyNames() stops at it until the test calls complete(),
    // which lets a test keep several computations open at the same time.
    std::optional<SharedResult<>> gate;

    QCoro::Task<QStringList> storyNames(QString, QString) override
    {
        // Counted before the gate, so a call that is still waiting already shows in reads.
        ++reads;
        if (gate)
            co_await *gate;
        // Read after the gate, so a test may still switch the failure on or off while a call
        // waits.
        if (fail)
            throw StateError(QStringLiteral("no stories"));
        // Deliberately not in alphabetical order, so ensureOncePerInput() can tell whether the
        // controller sorts.
        co_return QStringList{"B", "A"};
    }
    QCoro::Task<QStringList> perceptReadingFiles() override { co_return QStringList{"ML51"}; }
    QCoro::Task<QStringList> perceptSpellingFiles() override { co_return QStringList{"L1"}; }
};

// Builds one result row. An invalid score leaves the key out altogether, which is not the same as
// a score of 0. The id is the first ten characters of the date, so 2024-05-01T09:00:00 gives
// 2024-05-01, and two rows of one day share an id.
QVariantMap adjustmentRow(const QString &type, const QVariant &score, const QString &date, const QVariantMap &extra = {})
{
    QVariantMap row{{"type", type}, {"date_taken", date}, {"id", date.left(10)}, {"story", "ANT"}};
    if (score.isValid())
        row.insert("score", score);
    // Inserting into a map replaces an existing key, so extra can also override the defaults
    // above.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

} // namespace

class SpeedStoryAdjustmentsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<DatabaseFixture> m_fixture;

    // Waits at most 10 seconds for the background work to end. A QVERIFY that fails in here marks
    // the test as failed but returns only from this helper.
    static void settle() { QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000)); }

    // A controller over a handed-over record without a slug: nothing reads the database.
    static std::unique_ptr<StudentDashboardController> over(const QVariantMap &record)
    {
        auto controller = std::make_unique<StudentDashboardController>();
        QVariantMap base{{"online_level", "3"}, {"learning_language", "English"}};
        // The record's entries replace the base ones: the row "no next level" sets online_level to
        // 4 in place of 3.
        for (auto it = record.cbegin(); it != record.cend(); ++it)
            base.insert(it.key(), it.value());
        controller->build({QString(), base});
        settle();
        return controller;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // compute() injects no story lists, so the stories and files it expects, such as C, D and
        // ML52, depend on the contents of this bundle. Changing the bundle means changing that
        // table.
        AssetManifestCache::setBundleRootForTesting(QStringLiteral(":/adjustment_bundle"));
        StudentAssetUtils::resetForTesting();
    }

    void cleanupTestCase()
    {
        AssetManifestCache::setBundleRootForTesting({});
        StudentAssetUtils::resetForTesting();
    }

    void init()
    {
        // The fixture has to exist before the database is opened, and opening it here keeps that
        // step out of the tests themselves.
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
    }

    void cleanup()
    {
        // Work still running may use the database, so it has to end before the fixture goes.
        settle();
        m_fixture.reset();
    }

    // Each row names just the result keys it is about. A null QVariant among the expected values
    // means that the result must be null there, for example when there is no next story.
    void compute_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<double>("comp");
        QTest::addColumn<double>("perceptSpell");
        QTest::addColumn<double>("spell");
        QTest::addColumn<QVariantMap>("expected");

        const QVariantMap none;
        // With no speed in the record the current value is 2000 ms. A score of 85 takes off 70 and
        // gives 1930, 100 takes off 100 and gives 1900, and 69 changes nothing.
        QTest::newRow("spelling 85") << none << false << 0.0 << 0.0 << 85.0
                                     << QVariantMap{{"previewSpellMs", 1930}, {"spellingDeltaMs", -70}, {"currentSpellMs", 2000}};
        QTest::newRow("spelling 100") << none << false << 0.0 << 0.0 << 100.0 << QVariantMap{{"previewSpellMs", 1900}};
        QTest::newRow("spelling 69") << none << false << 0.0 << 0.0 << 69.0
                                     << QVariantMap{{"previewSpellMs", 2000}, {"spellingDeltaMs", 0}};
        // A score of 75 takes 10 ms off. From 260 that reaches 250, and the perceptual reading
        // file moves on to ML52. The next row starts at 261, ends at 251 and stays at ML51, so the
        // move needs 250 to be reached exactly or passed.
        QTest::newRow("perceptual spelling reaches 250")
            << QVariantMap{{"online_percep_spelling_speed", "260.0"}} << false << 0.0 << 75.0 << 0.0
            << QVariantMap{{"previewPercSpellMs", 250}, {"perceptSpellDeltaMs", -10}, {"currentPercSpellMs", 260}, {"nextPRStory", "ML52"}};
        QTest::newRow("perceptual spelling above 250")
            << QVariantMap{{"online_percep_spelling_speed", "261.0"}} << false << 0.0 << 75.0 << 0.0
            << QVariantMap{{"previewPercSpellMs", 251}, {"nextPRStory", "ML51"}};
        // The lower bound is 10 ms. From 15 the full step would lead to 5, so the preview stops at
        // 10 and the reported delta is the -5 really applied, not -10.
        QTest::newRow("perceptual spelling clamped")
            << QVariantMap{{"online_percep_spelling_speed", "15"}} << false << 0.0 << 75.0 << 0.0
            << QVariantMap{{"previewPercSpellMs", 10}, {"perceptSpellDeltaMs", -5}};
        QTest::newRow("perceptual spelling 60") << none << false << 0.0 << 60.0 << 0.0
                                                << QVariantMap{{"previewPercSpellMs", 250}, {"perceptSpellDeltaMs", 0}};
        // 70 is the first score that raises the reading speed: 120 + 10 = 130. The next row, with
        // 69.9, keeps 120.
        QTest::newRow("reading 70") << QVariantMap{{"tested_reading_speed", 120}} << false << 70.0 << 0.0 << 0.0
                                    << QVariantMap{{"readingDelta", 10}, {"previewWpm", 130}};
        QTest::newRow("reading 69.9") << QVariantMap{{"tested_reading_speed", 120}} << false << 69.9 << 0.0 << 0.0
                                      << QVariantMap{{"readingDelta", 0}, {"previewWpm", 120}};
        // The preview stops at 1000, but the delta stays 10 although only 5 were gained. This
        // differs from the perceptual spelling delta, which is cut together with its preview.
        QTest::newRow("reading near the top") << QVariantMap{{"tested_reading_speed", "995"}} << false << 90.0 << 0.0 << 0.0
                                              << QVariantMap{{"readingDelta", 10}, {"previewWpm", 1000}};
        // The record has a pace of 80 and a tested one of 140. With the keep flag set, the pace
        // stays at 80 with delta 0; the next row clears the flag and moves to 140, a delta of 60.
        QTest::newRow("perceptual reading kept")
            << QVariantMap{{"online_percep_reading_speed", "80"}, {"tested_percep_reading_wpm", "140"}} << true << 0.0 << 0.0 << 0.0
            << QVariantMap{{"perceptReadingDelta", 0}, {"previewPerceptWpm", 80}};
        QTest::newRow("perceptual reading tested")
            << QVariantMap{{"online_percep_reading_speed", "80"}, {"tested_percep_reading_wpm", "140"}} << false << 0.0 << 0.0 << 0.0
            << QVariantMap{{"perceptReadingDelta", 60}, {"previewPerceptWpm", 140}};
        // The stored code b is matched as B, so the next story is C. nextLevel stays null while
        // the learner remains within the level.
        QTest::newRow("story in lower case") << QVariantMap{{"online_story", "b"}} << false << 0.0 << 0.0 << 0.0
                                             << QVariantMap{{"nextReadingStory", "C"}, {"nextSpellingStory", "C"}, {"nextLevel", QVariant()}};
        // C ends level 3, so the next story D comes from level 4 and nextLevel names that level.
        // The following row has E at level 4, where nothing comes after it and the three values
        // are null.
        QTest::newRow("end of a level") << QVariantMap{{"online_story", "C"}} << false << 0.0 << 0.0 << 0.0
                                        << QVariantMap{{"nextReadingStory", "D"}, {"nextSpellingStory", "D"}, {"nextLevel", "4"}};
        QTest::newRow("no next level")
            << QVariantMap{{"online_story", "E"}, {"online_level", "4"}} << false << 0.0 << 0.0 << 0.0
            << QVariantMap{{"nextReadingStory", QVariant()}, {"nextSpellingStory", QVariant()}, {"nextLevel", QVariant()}};
        // A file that is not in the list starts over at L1. The last file, N3 in the next row,
        // gives null instead, so the two cases must not be treated alike.
        QTest::newRow("unknown perceptual spelling file")
            << QVariantMap{{"online_percep_spelling", "Z9"}} << false << 0.0 << 0.0 << 0.0 << QVariantMap{{"nextPSStory", "L1"}};
        QTest::newRow("last perceptual spelling file")
            << QVariantMap{{"online_percep_spelling", "N3"}} << false << 0.0 << 0.0 << 0.0 << QVariantMap{{"nextPSStory", QVariant()}};
    }

    void compute()
    {
        QFETCH(QVariantMap, record);
        QFETCH(bool, keep);
        QFETCH(double, comp);
        QFETCH(double, perceptSpell);
        QFETCH(double, spell);
        QFETCH(QVariantMap, expected);
        auto c = over(record);
        const QVariantMap result = awaitTask(c->computeAdjustments(keep, comp, perceptSpell, spell));
        // The result is a fixed set of 15 entries. A new or dropped key has to be reflected here,
        // and the check also limits what the null comparison below would miss, since an absent key
        // reads as null too.
        QCOMPARE(result.size(), 15);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            // Null is compared separately because a null value and an empty string both turn into
            // an empty string. The other values are compared as text, so the number 250 and the
            // string "250" count as equal.
            if (it.value().isNull())
                QVERIFY2(result.value(it.key()).isNull(), qPrintable(it.key()));
            else
                QCOMPARE(result.value(it.key()).toString(), it.value().toString());
        }
    }

    // With a slug, the computation also updates the record in the state. The record handed over
    // has neither "overall" nor an online reading speed; afterwards the first is present and the
    // second is 150, the same as the tested speed.
    void statisticsRefreshTheRecord()
    {
        // A second connection to the same database file, used to insert the learner without going
        // through the application's own code.
        SideConnection side(m_fixture->databasePath());
        QVERIFY(side.exec(QStringLiteral("INSERT INTO students (name, slug, school_grade, learning_language, franchise_id, tested_reading_speed) VALUES ('Ana', 'ana', '3', 'English', 1, '150')")));
        auto c = std::make_unique<StudentDashboardController>();
        c->build({QStringLiteral("ana"), {{"slug", "ana"}, {"online_level", "3"}, {"tested_reading_speed", "150"}}});
        settle();
        awaitTask(c->computeAdjustments(false, 0, 0, 0));
        QVERIFY(c->state().student.contains("overall"));
        QCOMPARE(c->state().student.value("online_reading_speed").toString(), "150");
    }

    void input_data()
    {
        QTest::addColumn<QList<QVariantMap>>("rows");
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<double>("comp");

        // A perceptual reading row alone is not enough for an input, so the result is empty and
        // the other two columns are not checked.
        QTest::newRow("only perceptual reading")
            << QList<QVariantMap>{adjustmentRow("perceptual_reading", QVariant(), "2024-05-01", {{"ms", 0}})} << false << false << 0.0;
        // The perceptual_reading rows with ms 0 further down set the keep flag; this newer row of
        // another type, with a reading_wpm of 0, must not. The comprehension score 80 is still
        // found.
        QTest::newRow("lpm without speed")
            << QList<QVariantMap>{adjustmentRow("comprehension", 80, "2024-05-01"),
                                  adjustmentRow("percept_reading_lpm", QVariant(), "2024-05-02", {{"reading_wpm", 0}, {"wpm", 50}})}
            << true << false << 80.0;
        // An ms of exactly 0 sets the keep flag. The score also shows that numbers given as text,
        // here "75.5", are read.
        QTest::newRow("ms zero keeps the pace")
            << QList<QVariantMap>{adjustmentRow("comprehension", "75.5", "2024-05-01"),
                                  adjustmentRow("perceptual_reading", QVariant(), "2024-05-02", {{"ms", 0}})}
            << true << true << 75.5;
        // The newest perceptual reading row has no ms and is passed over, so the older one with ms
        // 0 decides. The type comp counts as comprehension.
        QTest::newRow("a row without ms leaves the slot open")
            << QList<QVariantMap>{adjustmentRow("perceptual_reading", QVariant(), "2024-05-03"),
                                  adjustmentRow("perceptual_reading", QVariant(), "2024-05-01", {{"ms", 0}}),
                                  adjustmentRow("comp", 60, "2024-05-02")}
            << true << true << 60.0;
        QTest::newRow("no ms at all") << QList<QVariantMap>{adjustmentRow("perceptual_reading", QVariant(), "2024-05-03"),
                                                            adjustmentRow("comp", 60, "2024-05-02")}
                                      << true << false << 60.0;
        // The newer score "abc" is skipped rather than read as 0, and the older 90 is used.
        QTest::newRow("score that is no number")
            << QList<QVariantMap>{adjustmentRow("comprehension", 90, "2024-05-01"), adjustmentRow("comprehension", "abc", "2024-05-05")}
            << true << false << 90.0;
        // "later" is not a date and ranks below dated rows, so its 10 loses. Of the two on the
        // same day, the time decides: 10:00 with 70 beats 09:00 with 40.
        QTest::newRow("newest wins, undated is oldest")
            << QList<QVariantMap>{adjustmentRow("comprehension", 40, "2024-05-01T09:00:00"), adjustmentRow("comprehension", 10, "later"),
                                  adjustmentRow("comprehension", 70, "2024-05-01T10:00:00")}
            << true << false << 70.0;
    }

    void input()
    {
        QFETCH(QList<QVariantMap>, rows);
        const auto built = StudentDashboardController::createAdjustmentsInput(rows);
        QTEST(built.has_value(), "present");
        // Without an input there is nothing to dereference, so the remaining columns have no
        // meaning for such a row.
        if (!built)
            return;
        QTEST(built->keepPerceptReadingSpeed, "keep");
        QTEST(built->compScore, "comp");
    }

    // The key joins type, id, story and date of the rows. The four rows carry these under
    // different field names, such as session_id, story_code and last_date. A missing story leaves
    // an empty part, seen as a1||2024-05-03, and the type keeps its spelling with the capital C.
    // An ms of 120 does not set the keep flag.
    void resultsKeyOfAFullSet()
    {
        const QList<QVariantMap> rows{
            {{"type", "Comprehension"}, {"score", 80}, {"id", 7}, {"story", "ANT"}, {"date_taken", "2024-05-01"}},
            {{"type", "spelling"}, {"score", 90}, {"session_id", "s1"}, {"story_code", "BEE"}, {"last_date", "2024-05-02"}},
            {{"type", "perceptual_spelling"}, {"score", 70}, {"assignment_id", "a1"}, {"date", "2024-05-03"}},
            {{"type", "perceptual_reading"}, {"ms", 120}, {"result_id", "r1"}, {"story_label", "Cat"}, {"date_taken", "2024-05-04"}},
        };
        const auto built = StudentDashboardController::createAdjustmentsInput(rows);
        QVERIFY(built);
        QCOMPARE(built->resultsKey, "Comprehension|7|ANT|2024-05-01|spelling|s1|BEE|2024-05-02|"
                                    "perceptual_spelling|a1||2024-05-03|perceptual_reading|r1|Cat|2024-05-04");
        QCOMPARE(built->spellScore, 90.0);
        QCOMPARE(built->perceptSpellScore, 70.0);
        QVERIFY(!built->keepPerceptReadingSpeed);
        // The same rows in reverse must give an equal input with an equal hash. Otherwise a mere
        // change of order would look like new results and start another computation.
        const auto again = StudentDashboardController::createAdjustmentsInput(QList<QVariantMap>(rows.crbegin(), rows.crend()));
        QVERIFY(again == built);
        QCOMPARE(qHash(*again), qHash(*built));
    }

    void ensureOncePerInput()
    {
        auto c = over({});
        auto lists = std::make_shared<ScriptedStoryLists>();
        c->setStoryLists(lists);
        // The first value is the comprehension score and the last one the results key. The second
        // call passes the same input, so it must return without reading the lists again.
        const AdjustmentsInput input{80, 0, 0, false, "k1"};
        awaitTask(c->ensureAdjustments(input));
        awaitTask(c->ensureAdjustments(input));
        QCOMPARE(lists->reads, 1);
        QVERIFY(c->state().adjustments.hasValue());
        // The lists are sorted before use.
        QCOMPARE(c->state().adjustments.value().value("nextReadingStory").toString(), "A");
    }

    void newerInputWins()
    {
        auto c = over({});
        auto lists = std::make_shared<ScriptedStoryLists>();
        // Set before the runs start, so both stop inside storyNames() and are open at the same
        // time.
        lists->gate.emplace();
        c->setStoryLists(lists);
        // Comprehension below 70 leaves the reading target, 70 and up raises it by 10.
        const AdjustmentsInput first{50, 0, 0, false, "first"};
        const AdjustmentsInput second{90, 0, 0, false, "second"};
        QList<int> published;
        // Records a delta on each change that finds a finished value, so a result of the first
        // input would show up as 0 even if it were replaced straight afterwards.
        connect(c.get(), &StudentDashboardController::changed, this, [&] {
            if (const QVariantMap *value = c->state().adjustments.valueOrNull())
                published << value->value("readingDelta").toInt();
        });
        // QCoro tasks start running when called, so both have reached the gate by the time the
        // next check looks at the state. The state already names the second input then, before
        // either has a result.
        QCoro::Task<> firstRun = c->ensureAdjustments(first);
        QCoro::Task<> secondRun = c->ensureAdjustments(second);
        QCOMPARE(c->state().adjustmentsInput, std::optional<AdjustmentsInput>(second));
        lists->gate->complete();
        awaitTask(std::move(firstRun));
        awaitTask(std::move(secondRun));
        QVERIFY(c->state().adjustments.hasValue());
        QCOMPARE(c->state().adjustmentsInput, std::optional<AdjustmentsInput>(second));
        // Exactly one result was published, the +10 of the score 90. The first run ended as well,
        // but its 0 was dropped.
        QCOMPARE(published, QList<int>{10});
    }

    // An error must not count as an answer for its input. The second call passes an equal input
    // and still reads the lists again, which brings reads to 2.
    void failureIsComputedAgain()
    {
        auto c = over({});
        auto lists = std::make_shared<ScriptedStoryLists>();
        lists->fail = true;
        c->setStoryLists(lists);
        const AdjustmentsInput input{80, 0, 0, false, "k"};
        awaitTask(c->ensureAdjustments(input));
        QVERIFY(c->state().adjustments.hasError());
        QVERIFY(c->state().adjustments.errorText().contains("no stories"));
        lists->fail = false;
        awaitTask(c->ensureAdjustments(input));
        QCOMPARE(lists->reads, 2);
        QVERIFY(c->state().adjustments.hasValue());
    }
};

KESTROVA_GUILESS_TEST_MAIN(SpeedStoryAdjustmentsTest)
#include "speed_story_adjustments_test.moc"
