/*
 * Runs the evaluation screen's graded reading test against a real database file, with a scripted
 * page standing in for the "/reading" route. A typical test adds a learner row, opens the screen
 * on its reading page, fills g_script and presses start. The route builder then logs the launch
 * arguments in g_launches, and the script stores rows and closes the page with a result. The tests
 * wait until no launched work is left before they look at the session, the labels, the snack bar
 * and the stored rows. One data-driven test skips the screen and checks the launch arguments on
 * the controller alone.
 */
#include "await_task.h"
#include "data/database/learner_rows.h"
#include "data/database/local_database.h"
#include "data/database/result_rows.h"
#include "database_fixture.h"
#include "log_capture.h"
#include "test_metatypes.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/assessments/evaluation/evaluation_linear_screen.h"
#include "features/assessments/evaluation/evaluation_linear_screen_controller.h"
#include "features/assessments/evaluation/providers/evaluation_notifier.h"
#include "features/assessments/evaluation/providers/evaluation_providers.h"
#include "features/assessments/evaluation/screens/grade_reading_section.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"
#include "startup/app_routes.h"
#include "kit/ui/reduced_motion.h"

#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const QString kReader = QStringLiteral("reader-slug");

// What the stand-in reading activity does before it closes.
struct ReadingScript
{
    QList<QVariantMap> rows;          // result rows it stores (session_id is filled in)
    // Left empty, the script does not touch the saved assessment.
    std::optional<double> storedSpeed; // the speed it writes into the saved assessment
    QVariant result;                   // what it closes with
    bool stayOpen = false;             // the test closes it
};

ReadingScript g_script;
QList<QVariantMap> g_launches;

// The arguments are taken by value because the coroutine goes on after the timer callback that
// started it has returned. The page is held in a QPointer, which turns null if the page is deleted
// during one of the awaits.
QCoro::Task<> runReadingScript(QPointer<QWidget> page, QVariantMap arguments)
{
    const QString sessionId = arguments.value(QStringLiteral("session_id")).toString();
    // Each row is copied, so the filled-in keys stay out of g_script. The session id comes from
    // the launch arguments, which ties the rows to the assessment that opened the page.
    for (QVariantMap row : g_script.rows) {
        row.insert(QStringLiteral("session_id"), sessionId);
        row.insert(QStringLiteral("student_slug"), kReader);
        row.insert(QStringLiteral("story"), arguments.value(QStringLiteral("story")));
        row.insert(QStringLiteral("total_questions"), 0);
        row.insert(QStringLiteral("correct_answers"), 0);
        // A score given by the test is kept, for example 90 on a comprehension row. A plain
        // reading row gets 0, so its score cannot be mistaken for a comprehension result.
        if (!row.contains(QStringLiteral("score")))
            row.insert(QStringLiteral("score"), 0);
        co_await ResultRows::insertResult(row);
    }
    // This goes straight to the evaluation store, past the screen's notifier, as an activity
    // saving on its own would do. An assessment that was not saved yet is left alone.
    if (g_script.storedSpeed) {
        EvaluationLocalDb store(LocalDatabase::instance());
        const std::optional<EvaluationSession> saved = co_await store.loadSession(sessionId);
        if (saved)
            co_await store.saveSession(saved->copyWith(
                {.gradedReadingSpeed = *g_script.storedSpeed,
                 .readingLevelUsed = arguments.value(QStringLiteral("level")).toInt()}));
    }
    // With stayOpen the page is left for the test to pop. An unset result closes the page with an
    // invalid QVariant, which is how the fallback tests get the screen to look in the database.
    if (page && !g_script.stayOpen)
        Navigator::require(page).pop(g_script.result);
}

QWidget *readingStandIn(const RouteSettings &settings)
{
    auto *page = new QWidget();
    page->setObjectName(QStringLiteral("readingStandIn"));
    const QVariantMap arguments = settings.arguments.toMap();
    g_launches.append(arguments);
    // The zero timer puts the script off until control is back in the event loop, after this
    // builder has returned its page. Popping from inside the builder would come before the page is
    // on the navigator. With the page as context, the callback is dropped if the page dies first.
    QTimer::singleShot(0, page, [page, arguments] {
        // Launching through ErrorZone counts the script as running work, so readingIdle() waits
        // for its database writes too.
        ErrorZone::launch(runReadingScript(QPointer<QWidget>(page), arguments), page);
    });
    return page;
}

// A missing label gives a marker text, so a comparison fails with a readable value instead of a
// null pointer crash.
QString readingText(const QWidget &widget, const char *name)
{
    const auto *label = widget.findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing>");
}

// Spins until no launched work remains and returns false when the limit runs out. Callers wrap it
// in QVERIFY, so a hanging coroutine shows up as a failed test.
bool readingIdle()
{
    return detail::spinUntil([] { return ErrorZone::running() == 0; }, 15000);
}

// Fixed dates decide which row is the newest, whatever the order or speed of the inserts.
QVariantMap dated(QVariantMap row, const char *when)
{
    row.insert(QStringLiteral("date_taken"), QString::fromLatin1(when));
    return row;
}

} // namespace

class EvaluationGradedReadingTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<DatabaseFixture> m_fixture;
    // A second connection to the same database file. It counts rows and plants a trigger without
    // going through the code under test.
    std::unique_ptr<SideConnection> m_side;
    std::unique_ptr<Navigator> m_navigator;

    // The given fields are inserted last and replace the defaults with the same key. A case that
    // passes learning_language "English" therefore overrides the blank one.
    void addReader(const QVariantMap &fields)
    {
        // A blank learning language, so the other language settings are read.
        QVariantMap row{{"slug", kReader}, {"name", "Lia Botha"}, {"school_grade", 4}, {"learning_language", " "}};
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            row.insert(it.key(), it.value());
        awaitTask(LearnerRows::createStudent(row));
    }

    // Returns the screen on page 1, the reading page, once the restore is over and no launched
    // work is left. On a timeout it returns nullptr and the caller checks that with QVERIFY,
    // because the macro cannot leave a function that returns a value.
    EvaluationLinearScreen *openJourney(std::optional<QString> id = std::nullopt)
    {
        auto *screen = new EvaluationLinearScreen(kReader, 4, std::move(id));
        feedSharedResult<QVariant>(m_navigator->push(screen), {});
        const bool restored = detail::spinUntil(
            [screen] { return !screen->controller()->initializing() && ErrorZone::running() == 0; }, 15000);
        if (!restored)
            return nullptr;
        awaitTask(screen->changePage(1));
        return screen;
    }

    // Only delivers the click. The test itself runs on in launched coroutines, so callers follow
    // up with readingIdle() before they check anything.
    void pressStart(EvaluationLinearScreen *screen)
    {
        QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("startReadingTest")), Qt::LeftButton);
    }

    int resultRows(const QString &sessionId)
    {
        return m_side->value(QStringLiteral("SELECT COUNT(*) FROM results WHERE session_id = ?"), {sessionId}).toInt();
    }

private Q_SLOTS:
    void init()
    {
        ReducedMotion::setForTesting(true);
        m_fixture = std::make_unique<DatabaseFixture>();
        // Both awaited calls finish before the side connection opens the same file.
        awaitTask(LocalDatabase::instance().database());
        awaitTask(EvaluationLocalDb(LocalDatabase::instance()).listAll());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        RouteTable routes = appRoutes();
        routes.insert(QStringLiteral("/readingTestHome"), [](const RouteSettings &) { return new QWidget(); });
        routes.insert(QStringLiteral("/reading"), readingStandIn);
        m_navigator = std::make_unique<Navigator>(routes, QStringLiteral("/readingTestHome"));
        m_navigator->resize(900, 1000);
        m_navigator->show();
        g_script = {};
        g_launches.clear();
    }

    void cleanup()
    {
        // The order matters: the navigator goes first and takes its pages with it, then the work
        // still running is waited for, and the database connections and the fixture go last, so
        // that late writes still find their database.
        m_navigator.reset();
        QVERIFY(readingIdle());
        EvaluationProviders::resetForTesting();
        m_side.reset();
        m_fixture.reset();
        ReducedMotion::setForTesting(std::nullopt);
    }

    void settingsFromTheLearnerRow_data()
    {
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<std::optional<int>>("levelUsed");
        QTest::addColumn<QVariantMap>("expected");
        // The expected name "DIEBOOT" shows what becomes of a story file name: the bracketed
        // level, the extension and the space go, and the rest turns to capitals.
        const QVariantMap story{{"online_story", "Die Boot (Level 3).TXT"}};
        const auto with = [&story](QVariantMap extra) {
            QVariantMap row = story;
            for (auto it = extra.cbegin(); it != extra.cend(); ++it)
                row.insert(it.key(), it.value());
            return row;
        };
        // The lesson speed decides whether there is a speed at all. When it is blank, "0" or
        // "abc", the result is 0 even though a tested speed of 95 is present.
        QTest::newRow("no lesson speed") << with({{"online_reading_speed", ""}, {"tested_reading_speed", "95"}})
                                         << std::optional<int>()
                                         << QVariantMap{{"readingWpm", 0}, {"wpm", 0}, {"story", "DIEBOOT"},
                                                        {"storyLabel", "DIEBOOT"}, {"language", "eng"}};
        QTest::newRow("speed 0") << with({{"online_reading_speed", "0"}, {"tested_reading_speed", "95"}})
                                 << std::optional<int>() << QVariantMap{{"readingWpm", 0}, {"wpm", 0}};
        QTest::newRow("speed abc") << with({{"online_reading_speed", "abc"}, {"tested_reading_speed", "95"}})
                                   << std::optional<int>() << QVariantMap{{"readingWpm", 0}};
        // With a usable lesson speed of 120, the tested speed " 95 " is trimmed and wins, giving
        // 95. If the tested speed is blank, the lesson speed of 120 stands.
        QTest::newRow("tested speed wins") << with({{"online_reading_speed", "120"}, {"tested_reading_speed", " 95 "}})
                                           << std::optional<int>() << QVariantMap{{"readingWpm", 95}, {"wpm", 95}};
        QTest::newRow("lesson speed") << with({{"online_reading_speed", "120"}, {"tested_reading_speed", ""}})
                                      << std::optional<int>() << QVariantMap{{"readingWpm", 120}};
        // The level has three sources in order. Digits in online_level come first, so "Level 4"
        // beats the assessment's 7; "none" has no digits and gives 7; with neither, the school
        // grade 4 is used.
        QTest::newRow("level digits") << with({{"online_level", "Level 4"}}) << std::optional<int>(7)
                                      << QVariantMap{{"level", "4"}};
        QTest::newRow("level from assessment") << with({{"online_level", "none"}}) << std::optional<int>(7)
                                               << QVariantMap{{"level", "7"}};
        QTest::newRow("level from grade") << with({{"online_level", ""}}) << std::optional<int>()
                                          << QVariantMap{{"level", "4"}, {"grade", 4}};
        // Levels are held to the range 1 to 13, so 0 becomes 1 and 20 becomes 13.
        QTest::newRow("level 0") << with({{"online_level", "0"}}) << std::optional<int>() << QVariantMap{{"level", "1"}};
        QTest::newRow("level 20") << with({{"online_level", "20"}}) << std::optional<int>() << QVariantMap{{"level", "13"}};
        // Leading blanks and letter case do not matter for the method, and a blank method means
        // the full text.
        QTest::newRow("line by line") << with({{"online_reading_method", " Line by line"}}) << std::optional<int>()
                                      << QVariantMap{{"mode", "line"}};
        QTest::newRow("word") << with({{"online_reading_method", "WORD"}}) << std::optional<int>()
                              << QVariantMap{{"mode", "word"}};
        QTest::newRow("no method") << with({{"online_reading_method", ""}}) << std::optional<int>()
                                   << QVariantMap{{"mode", "full"}};
        // A story name made up of digits is kept as it is. Its label then comes from
        // online_story_label, trimmed, rather than from the name.
        QTest::newRow("digit story") << QVariantMap{{"online_story", "1234"}, {"online_story_label", " The Boat "}}
                                     << std::optional<int>()
                                     << QVariantMap{{"story", "1234"}, {"storyLabel", "The Boat"}};
        // The learning language from addReader() is blank here, so online_language is used. The
        // next case fills both, and the learning language wins; the first case has neither and
        // ends at "eng".
        QTest::newRow("online language")
            << with({{"online_language", "Afrikaans"}}) << std::optional<int>()
            << QVariantMap{{"language", "Afrikaans"}, {"isEvaluation", true}, {"studentId", kReader},
                           {"student_slug", kReader}};
        QTest::newRow("learning language first")
            << with({{"online_language", "Afrikaans"}, {"learning_language", "English"}}) << std::optional<int>()
            << QVariantMap{{"language", "English"}};
    }

    void settingsFromTheLearnerRow()
    {
        QFETCH(QVariantMap, fields);
        QFETCH(std::optional<int>, levelUsed);
        QFETCH(QVariantMap, expected);
        addReader(fields);
        // The controller works without a screen here. Its journey must be initialized before
        // setStudentProfile(), which changes the session that the launch arguments are built from.
        EvaluationLinearScreenController controller(kReader, 4, std::nullopt);
        awaitTask(controller.initializeJourney());
        if (levelUsed)
            awaitTask(controller.notifier()->setStudentProfile(AppLanguage::en, *levelUsed, QStringLiteral("Lia")));
        const QVariantMap arguments = controller.readingLaunchArguments();
        // The exact count makes an argument that is added or dropped fail here, since the loop
        // below compares just the keys a case lists.
        QCOMPARE(arguments.size(), 13);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(arguments.value(it.key()), it.value());
        QCOMPARE(arguments.value(QStringLiteral("session_id")).toString(), controller.session().id);
        QCOMPARE(arguments.value(QStringLiteral("student")).toMap().value(QStringLiteral("slug")).toString(), kReader);
        QCOMPARE(arguments.value(QStringLiteral("wpm")), arguments.value(QStringLiteral("readingWpm")));
    }

    void aReturnedResultIsApplied_data()
    {
        QTest::addColumn<bool>("afrikaans");
        QTest::addColumn<QString>("line");
        QTest::newRow("English evaluation") << false << "Reading 72.0 WPM, Comprehension 80.0%";
        QTest::newRow("Afrikaans evaluation") << true << "Lees 72.0 WPM, Begrip 80.0%";
    }

    void aReturnedResultIsApplied()
    {
        QFETCH(bool, afrikaans);
        QFETCH(QString, line);
        addReader({{"online_story", "Die Boot"}});
        EvaluationLinearScreen *screen = openJourney();
        QVERIFY(screen);
        // The language changes after the screen is open, so the message has to follow the
        // session's current language and not the one it was opened with.
        if (afrikaans)
            awaitTask(screen->controller()->notifier()->setStudentProfile(AppLanguage::af, 4, QStringLiteral("Lia")));
        // The stored reading row has score 0 and the saved assessment gets no comprehension from
        // the script. The 80 checked below can therefore come only from the returned result.
        g_script.rows = {dated({{"type", "reading"}, {"reading_wpm", 72}}, "2026-03-05 09:00:00")};
        g_script.storedSpeed = 72;
        g_script.result = QVariant::fromValue(ReadingEvaluationResult{72, 80, 3});
        pressStart(screen);
        QVERIFY(readingIdle());
        QCOMPARE(g_launches.size(), 1);
        QCOMPARE(m_navigator->snackBarMessage(), line);
        QCOMPARE(readingText(*screen, "metricWpm"), QStringLiteral("72.0"));
        QCOMPARE(readingText(*screen, "metricComprehension"), QStringLiteral("80.0"));
        QCOMPARE(readingText(*screen, "metricLevel"), QStringLiteral("3.0"));
        QVERIFY(screen->findChild<QPushButton *>(QStringLiteral("startReadingTest"))->isEnabled());
        const EvaluationSession &session = screen->controller()->session();
        const EvaluationSectionData reading = session.sections.value(EvaluationSectionType::reading);
        QVERIFY(reading.completed);
        // The section inputs are ordered: speed first, then comprehension.
        QCOMPARE(reading.inputs, (QList<double>{72, 80}));
        // The stored copy holds the same.
        const std::optional<EvaluationSession> stored =
            awaitTask(EvaluationLocalDb(LocalDatabase::instance()).loadSession(session.id));
        QVERIFY(stored);
        QCOMPARE(stored->comprehensionScore, 80.0);
    }

    void aReturnedMapIsAppliedQuietly()
    {
        addReader({{"online_story", "Die Boot"}});
        EvaluationLinearScreen *screen = openJourney();
        QVERIFY(screen);
        // A plain map carries the same three values as ReadingEvaluationResult and updates the
        // session, but unlike the typed result it brings up no snack bar message.
        g_script.result = QVariantMap{{"speedWpm", 55}, {"comprehensionPercentage", 40}, {"levelUsed", 2}};
        pressStart(screen);
        QVERIFY(readingIdle());
        QCOMPARE(m_navigator->snackBarMessage(), QString());
        QCOMPARE(screen->controller()->session().gradedReadingSpeed, 55.0);
        QCOMPARE(screen->controller()->session().comprehensionScore, 40.0);
        QCOMPARE(screen->controller()->session().readingLevelUsed, 2);
    }

    // Left without a result: the stored rows of this assessment, the newest of each kind.
    void theDatabaseFallback_data()
    {
        QTest::addColumn<QList<QVariantMap>>("rows");
        QTest::addColumn<double>("speed"); // 0: none found
        QTest::addColumn<double>("comprehension");
        QTest::newRow("reading row only")
            << QList<QVariantMap>{dated({{"type", "reading"}, {"reading_wpm", 60}}, "2026-03-05 09:00:00")}
            << 60.0 << 0.0;
        // Both "reading" and "reading_test" rows count as speeds. The newest of them, 120 at
        // 09:10, beats 60 at 09:00; comprehension is picked separately, so 90 at 09:11 beats 30 at
        // 09:01.
        QTest::newRow("newest reading wins")
            << QList<QVariantMap>{dated({{"type", "reading"}, {"reading_wpm", 60}}, "2026-03-05 09:00:00"),
                                  dated({{"type", "reading_test"}, {"reading_wpm", 120}}, "2026-03-05 09:10:00"),
                                  dated({{"type", "comprehension"}, {"score", 30}}, "2026-03-05 09:01:00"),
                                  dated({{"type", "comprehension"}, {"score", 90}}, "2026-03-05 09:11:00")}
            << 120.0 << 90.0;
        // "fast" is not a number, so the row's score of 48 is taken as the speed.
        QTest::newRow("text speed falls back to score")
            << QList<QVariantMap>{dated({{"type", "reading"}, {"reading_wpm", "fast"}, {"score", 48}}, "2026-03-05 09:00:00")}
            << 48.0 << 0.0;
        // A comprehension score without a speed is not enough: the 70 is ignored and the session
        // stays as it was.
        QTest::newRow("no speed") << QList<QVariantMap>{dated({{"type", "comprehension"}, {"score", 70}}, "2026-03-05 09:00:00")}
                                  << 0.0 << 0.0;
    }

    void theDatabaseFallback()
    {
        QFETCH(QList<QVariantMap>, rows);
        QFETCH(double, speed);
        QFETCH(double, comprehension);
        // Nothing reports a level in this test, so the level used must be the one the activity was
        // launched with. Setting it to 5 tells it apart from the school grade 4.
        addReader({{"online_story", "Die Boot"}, {"online_level", "5"}});
        EvaluationLinearScreen *screen = openJourney();
        QVERIFY(screen);
        g_script.rows = rows;
        pressStart(screen);
        QVERIFY(readingIdle());
        const EvaluationSession &session = screen->controller()->session();
        QVERIFY(screen->findChild<QPushButton *>(QStringLiteral("startReadingTest"))->isEnabled());
        // 0 marks the case in which nothing may be applied: the speed stays unset, rather than 0,
        // and no message appears.
        if (speed == 0) {
            QCOMPARE(session.gradedReadingSpeed, std::nullopt);
            QCOMPARE(m_navigator->snackBarMessage(), QString());
            return;
        }
        QCOMPARE(session.gradedReadingSpeed, speed);
        QCOMPARE(session.comprehensionScore, comprehension);
        QCOMPARE(session.readingLevelUsed, 5);
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("Reading %1 WPM, Comprehension %2%")
                                                     .arg(QString::number(speed, 'f', 1),
                                                          QString::number(comprehension, 'f', 1)));
    }

    void aRepeatedTestClearsOnlyThisAssessmentsRows()
    {
        addReader({{"online_story", "Die Boot"}});
        EvaluationLinearScreen *screen = openJourney();
        QVERIFY(screen);
        const QString id = screen->controller()->session().id;
        // Same learner and same type, but another session id. This row must survive, which shows
        // that the clearing goes by assessment and not by learner.
        const QVariantMap other{{"student_slug", kReader}, {"story", "X"}, {"total_questions", 0},
                                {"correct_answers", 0}, {"score", 50}, {"type", "reading"},
                                {"session_id", "another-assessment"}, {"date_taken", "2026-03-01 09:00:00"}};
        awaitTask(ResultRows::insertResult(other));
        g_script.rows = {dated({{"type", "reading"}, {"reading_wpm", 60}}, "2026-03-05 09:00:00"),
                         dated({{"type", "comprehension"}, {"score", 50}}, "2026-03-05 09:00:01")};
        pressStart(screen);
        QVERIFY(readingIdle());
        QCOMPARE(resultRows(id), 2);
        // The second start first removes the two rows of the first run, then the script adds one,
        // so the count is 1 and not 3. The old comprehension of 50 is gone as well, which is why
        // the score ends at 0.
        g_script.rows = {dated({{"type", "reading"}, {"reading_wpm", 80}}, "2026-03-05 10:00:00")};
        pressStart(screen);
        QVERIFY(readingIdle());
        QCOMPARE(resultRows(id), 1);
        QCOMPARE(resultRows(QStringLiteral("another-assessment")), 1);
        QCOMPARE(screen->controller()->session().gradedReadingSpeed, 80.0);
        QCOMPARE(screen->controller()->session().comprehensionScore, 0.0);
    }

    void withoutAStoryNothingStarts()
    {
        addReader({{"online_story", "  "}});
        EvaluationLinearScreen *screen = openJourney();
        QVERIFY(screen);
        const QString id = screen->controller()->session().id;
        // A row from an earlier run. It is still there at the end, so the story check must come
        // before the clearing; otherwise a refused start would cost the learner the old results.
        awaitTask(ResultRows::insertResult({{"student_slug", kReader}, {"story", "X"}, {"total_questions", 0},
                                                     {"correct_answers", 0}, {"score", 50}, {"type", "reading"},
                                                     {"session_id", id}, {"date_taken", "2026-03-01 09:00:00"}}));
        pressStart(screen);
        QVERIFY(readingIdle());
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("Assign a reading story to this student before testing."));
        QVERIFY(g_launches.isEmpty());
        QCOMPARE(resultRows(id), 1);
    }

    void aSecondPressWhileRunningDoesNothing()
    {
        addReader({{"online_story", "Die Boot"}});
        EvaluationLinearScreen *screen = openJourney();
        QVERIFY(screen);
        g_script.stayOpen = true;
        auto *start = screen->findChild<QPushButton *>(QStringLiteral("startReadingTest"));
        // The controller is called directly because the button is disabled during a test and a
        // click would not get through. The call is launched, not awaited, since it ends only after
        // the reading page closes.
        ErrorZone::launch(screen->controller()->startGradeReadingTest(), screen);
        QVERIFY(detail::spinUntil([] { return !g_launches.isEmpty(); }, 5000));
        QVERIFY(screen->controller()->readingTestRunning());
        QVERIFY(!start->isEnabled());
        ErrorZone::launch(screen->controller()->startGradeReadingTest(), screen);
        // One running task means the second call has already returned and just the first is still
        // waiting for its page. readingIdle() cannot be used here, as the count does not reach 0
        // while the page is open.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 1; }, 5000));
        QCOMPARE(g_launches.size(), 1);
        m_navigator->pop(QVariant::fromValue(ReadingEvaluationResult{90, 70, 4}));
        QVERIFY(readingIdle());
        QCOMPARE(screen->controller()->session().gradedReadingSpeed, 90.0);
        QVERIFY(start->isEnabled());
    }

    void aFailingDeleteResetsTheFlag()
    {
        addReader({{"online_story", "Die Boot"}});
        EvaluationLinearScreen *screen = openJourney();
        QVERIFY(screen);
        // SQLite runs this trigger once for each row about to be deleted. The delete therefore
        // fails only if it matches a row, which is why one is stored for this very session.
        QVERIFY(m_side->exec(QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON results "
                                            "BEGIN SELECT RAISE(ABORT, 'results locked'); END")));
        awaitTask(ResultRows::insertResult({{"student_slug", kReader}, {"story", "X"}, {"total_questions", 0},
                                                     {"correct_answers", 0}, {"score", 50}, {"type", "reading"},
                                                     {"session_id", screen->controller()->session().id},
                                                     {"date_taken", "2026-03-01 09:00:00"}}));
        LogCapture log;
        pressStart(screen);
        QVERIFY(readingIdle());
        QVERIFY(log.contains(QStringLiteral("results locked")));
        QVERIFY(g_launches.isEmpty());
        // The exception must not leave the running flag set, or the button would stay disabled and
        // the test could not be started again.
        QVERIFY(!screen->controller()->readingTestRunning());
        QVERIFY(screen->findChild<QPushButton *>(QStringLiteral("startReadingTest"))->isEnabled());
    }

    void enterOnTheReadingPage()
    {
        addReader({{"online_story", "Die Boot"}});
        EvaluationLinearScreen *screen = openJourney();
        QVERIFY(screen);
        g_script.result = QVariant::fromValue(ReadingEvaluationResult{64, 50, 4});
        // Without a speed, Enter acts like the start button, and the journey stays on page 1 after
        // the result arrives.
        QTest::keyClick(screen, Qt::Key_Return);
        QVERIFY(readingIdle());
        QCOMPARE(g_launches.size(), 1);
        QCOMPARE(screen->controller()->currentPage(), 1);
        // With a speed, Enter moves on.
        QTest::keyClick(screen, Qt::Key_Return);
        QVERIFY(readingIdle());
        QCOMPARE(g_launches.size(), 1);
        QCOMPARE(screen->controller()->currentPage(), 2);
    }
};

// Q_OBJECT is used inside a .cpp file, so the class's moc file has to be included here, after the
// full class definition.
KESTROVA_WIDGET_TEST_MAIN(EvaluationGradedReadingTest)
#include "evaluation_graded_reading_test.moc"
