/*
 * Runs the reading lesson screen end to end against a hand-driven clock, a temporary database and
 * a small route table, and checks story loading, timing, the saved result row and the handover to
 * the quiz. A test opens "/reading" through the Navigator, begins with Enter, moves the clock,
 * then looks at the controller, the result panel, the database rows and the recorded quiz
 * arguments. What the screen is finally popped with comes back through a shared outcome object.
 * Two tests skip the screen and work on a bare ReadingScreenController. The timing figures rest on
 * the "cat" story having 24 words, which at 60 WPM last 24 seconds.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "log_capture.h"
#include "manual_clock.h"
#include "test_environment.h"

#include "platform/assets/asset_manifest_cache.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "data/database/local_database.h"
#include "features/lessons/player/presentation/lesson_result_action.h"
#include "features/lessons/player/presentation/lesson_result_panel.h"
#include "features/lessons/player/reading_screen.h"
#include "features/lessons/player/reading_screen_controller.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <chrono>
#include <memory>

namespace {

// Result slot shared between a test and the coroutine that waits for the reading page to close. A
// value that is still invalid while done is true means the page was popped without a result.
struct RsOutcome
{
    bool done = false;
    QVariant value;
};

// The map and the shared pointer are taken by value so that they live in the coroutine frame
// across the co_await; references could dangle once open() has returned. The outcome thus stays
// valid whichever side finishes last. The value is stored before done is set, so a test that sees
// done can read the value.
QCoro::Task<> rsAwaitReading(Navigator *navigator, QVariantMap arguments, std::shared_ptr<RsOutcome> outcome)
{
    outcome->value = co_await navigator->pushNamed(QStringLiteral("/reading"), std::move(arguments));
    outcome->done = true;
}

std::chrono::microseconds rsSeconds(int seconds)
{
    return std::chrono::seconds(seconds);
}

// Baseline arguments for the 24-word story at 60 WPM, one word per second. Entries in extra are
// inserted last and replace the defaults, so rsCat({{"readingWpm", 0}}) gives speed 0 and keeps
// the other three keys. Language and level are left out on purpose of the defaults: tests that
// expect "eng" and "1" get them from the controller.
QVariantMap rsCat(const QVariantMap &extra = {})
{
    QVariantMap arguments{{QStringLiteral("story"), QStringLiteral("cat")},
                          {QStringLiteral("student_slug"), QStringLiteral("kid-1")},
                          {QStringLiteral("session_id"), QStringLiteral("s1")},
                          {QStringLiteral("readingWpm"), 60}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        arguments.insert(it.key(), it.value());
    return arguments;
}

} // namespace

// Qt Test finds the private slots by name: init and cleanup run around every test function and
// around every data row, and a slot ending in _data supplies the rows for its namesake. Because
// the Q_OBJECT class is defined in a .cpp file, the generated .moc has to be included after it.
class ReadingScreenTest : public QObject
{
    Q_OBJECT

private:
    // Handed by reference to the screens and controllers. Being declared first it is destroyed
    // last, after the navigator and its pages. It is not recreated between tests, so a timer left
    // pending would carry over into the next one.
    ManualClock m_clock;
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<SideConnection> m_side;
    std::unique_ptr<Navigator> m_nav;
    // Arguments of each "/comprehension" push in order, so its size is also the number of times
    // the quiz was opened in the current test.
    QList<QVariantMap> m_quizArguments;

    // Starts the push and returns the page now on top. The page is looked up straight after launch
    // without waiting, so the push has to create it before its first suspension. Returns null if
    // another kind of page is on top; the clock is settled only when a reading screen was found. A
    // caller that doesn't care how the page closes may omit the outcome.
    ReadingScreen *open(const QVariantMap &arguments, std::shared_ptr<RsOutcome> outcome = nullptr)
    {
        if (!outcome)
            outcome = std::make_shared<RsOutcome>();
        ErrorZone::launch(rsAwaitReading(m_nav.get(), arguments, outcome));
        auto *screen = qobject_cast<ReadingScreen *>(m_nav->topPage());
        if (screen)
            m_clock.settle();
        return screen;
    }

    // Reads through the side connection instead of LocalDatabase, so the check doesn't depend on
    // the code under test. Only rows of type 'reading' count.
    QList<QVariantMap> readingRows()
    {
        return m_side->rows(QStringLiteral("SELECT * FROM results WHERE type = 'reading' ORDER BY id"));
    }

    // Begins with Enter and runs the clock until the reading is over.
    static void readToTheEnd(ManualClock &clock, ReadingScreen *screen, int seconds)
    {
        // The clock is settled between the key press and the jump so that the start is handled
        // before time moves. For the "cat" story at 60 WPM, seconds must be at least 24; callers
        // pass 30.
        QTest::keyClick(screen, Qt::Key_Return);
        clock.settle();
        clock.advance(rsSeconds(seconds));
    }

    // Looks the button up by object name and returns null when there is none. Callers dereference
    // the result directly, so they first wait for the result panel to exist.
    static LessonResultAction *panelAction(ReadingScreen *screen)
    {
        return screen->findChild<LessonResultAction *>(QStringLiteral("startComprehension"));
    }

private Q_SLOTS:
    // The bundle root is set by a static call and so applies to the whole run, which is why it is
    // done once here and not in init.
    void initTestCase()
    {
        AssetManifestCache::setBundleRootForTesting(QStringLiteral(":/reading_bundle"));
    }

    void cleanupTestCase() { AssetManifestCache::setBundleRootForTesting({}); }

    void init()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
        // Opens the app's database before the side connection is made on the same path. Tests may
        // then use the results table at once, as the one that puts a trigger on it does.
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        m_quizArguments.clear();
        RouteTable routes;
        routes.insert(QStringLiteral("/home"), [](const RouteSettings &) { return new QWidget; });
        routes.insert(QStringLiteral("/reading"), [this](const RouteSettings &) { return new ReadingScreen(m_clock); });
        // Stands in for the quiz: it records what it was given and shows an empty page, so a test
        // can inspect the handover and then pop the page with any result it likes.
        routes.insert(QStringLiteral("/comprehension"), [this](const RouteSettings &settings) {
            m_quizArguments.append(settings.arguments.toMap());
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("quizPage"));
            return page;
        });
        m_nav = std::make_unique<Navigator>(routes, QStringLiteral("/home"));
        // 800 pixels is above the 600 limit at which the chips leave the title bar. The window
        // must be shown, since isVisible() is false for children of a hidden window.
        m_nav->resize(800, 600);
        m_nav->show();
    }

    void cleanup()
    {
        // The order matters. Destroying the navigator comes first, then the wait lets the launched
        // coroutines run out, and only after that do the side connection and the database fixture
        // go, so no task is still working on a database that is being removed.
        m_nav.reset();
        QTRY_COMPARE(ErrorZone::running(), 0);
        m_side.reset();
        m_fixture.reset();
    }

    void argumentsAreReadOnce_data()
    {
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("wpm");
        QTest::addColumn<QString>("assetPath");
        QTest::addColumn<QString>("quizStory");
        const QString story = QStringLiteral("story");
        const auto word = int(ReadingPacer::Method::WordByWord);
        const auto line = int(ReadingPacer::Method::LineByLine);
        const auto full = int(ReadingPacer::Method::FullPage);
        // Nothing but a story yields the defaults: full page, 100 WPM, level 1 and the English
        // folder. The rows after it show that the mode may come under "mode", "readingMode" or
        // "reading_mode" and in any letter case used here, and that "word-line" counts as word by
        // word.
        QTest::newRow("no mode, no speed") << QVariantMap{{story, QStringLiteral("cat")}} << full << 100
                                           << QStringLiteral("assets/LEVEL1/CAT.TXT") << QStringLiteral("CAT");
        QTest::newRow("Word") << QVariantMap{{story, QStringLiteral("cat")}, {QStringLiteral("mode"), QStringLiteral("Word")}}
                              << word << 100 << QStringLiteral("assets/LEVEL1/CAT.TXT") << QStringLiteral("CAT");
        QTest::newRow("word-line") << QVariantMap{{story, QStringLiteral("cat")}, {QStringLiteral("readingMode"), QStringLiteral("word-line")}}
                                   << word << 100 << QStringLiteral("assets/LEVEL1/CAT.TXT") << QStringLiteral("CAT");
        // The speed may be text with spaces around it: " 85 " becomes 85.
        QTest::newRow("line, later speed key") << QVariantMap{{story, QStringLiteral("cat")},
                                                              {QStringLiteral("reading_mode"), QStringLiteral("LINE")},
                                                              {QStringLiteral("online_reading_speed"), QStringLiteral(" 85 ")}}
                                               << line << 85 << QStringLiteral("assets/LEVEL1/CAT.TXT") << QStringLiteral("CAT");
        // A passed speed of 0 stays 0 and is not replaced by the default of 100. Afrikaans
        // switches the folder from LEVEL to VLAK, so level 2 gives assets/VLAK2.
        QTest::newRow("Afrikaans level 2") << QVariantMap{{story, QStringLiteral("kat")},
                                                          {QStringLiteral("language"), QStringLiteral("Afrikaans")},
                                                          {QStringLiteral("level"), 2},
                                                          {QStringLiteral("wpm"), 0}}
                                           << full << 0 << QStringLiteral("assets/VLAK2/KAT.TXT") << QStringLiteral("KAT");
        // Asset path and quiz name are derived separately from "cat.txt": the path appends .TXT to
        // the upper-cased name, while the quiz name swaps the extension for .BGP.
        QTest::newRow("eng, file name") << QVariantMap{{story, QStringLiteral("cat.txt")}, {QStringLiteral("language"), QStringLiteral("eng")}}
                                        << full << 100 << QStringLiteral("assets/LEVEL1/CAT.TXT.TXT") << QStringLiteral("CAT.BGP");
        // A story or level containing ".." yields an empty asset path, so nothing outside the
        // level folder is loaded. The quiz name is still filled in. The next row does the same
        // with a backslash, as the level text is 1\.. after C++ unescaping.
        QTest::newRow("story leaving its folder") << QVariantMap{{story, QStringLiteral("../x")}} << full << 100 << QString()
                                                  << QStringLiteral("../X");
        QTest::newRow("level leaving its folder") << QVariantMap{{story, QStringLiteral("cat")}, {QStringLiteral("level"), QStringLiteral("1\\..")}}
                                                  << full << 100 << QString() << QStringLiteral("CAT");
    }

    void argumentsAreReadOnce()
    {
        QFETCH(QVariantMap, arguments);
        ReadingScreenController controller(m_clock);
        controller.readArguments(arguments);
        // The second call must change nothing. If it were honoured, the story would become DOG and
        // the speed 7, and every row would fail.
        controller.readArguments(QVariantMap{{QStringLiteral("story"), QStringLiteral("dog")}, {QStringLiteral("wpm"), 7}});
        QFETCH(int, method);
        QFETCH(int, wpm);
        QFETCH(QString, assetPath);
        QFETCH(QString, quizStory);
        QCOMPARE(int(controller.method()), method);
        QCOMPARE(controller.passedWpm(), wpm);
        QCOMPARE(controller.assetPath(), assetPath);
        QCOMPARE(controller.comprehensionArguments().value(QStringLiteral("story")).toString(), quizStory);
    }

    void storyLoadingAndFallbacks_data()
    {
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<int>("words");
        QTest::addColumn<QStringList>("logged");
        QTest::newRow("built-in") << rsCat() << 24 << QStringList{QStringLiteral("✅ Loaded story from file: 24 words")};
        QTest::newRow("Afrikaans built-in")
            << rsCat({{QStringLiteral("story"), QStringLiteral("kat")}, {QStringLiteral("language"), QStringLiteral("afr")},
                      {QStringLiteral("level"), QStringLiteral("2")}})
            << 11 << QStringList{QStringLiteral("📁 Constructed basePath: assets/VLAK2")};
        // The explicit txtPath fails first, then the bundled story is loaded, so both messages are
        // expected along with the full 24 words. The "dog" row below fails at both steps and ends
        // with no words.
        QTest::newRow("missing file falls back")
            << rsCat({{QStringLiteral("txtPath"), QStringLiteral("/nonexistent/kestrova/CAT.TXT")}}) << 24
            << QStringList{QStringLiteral("❌ Failed to load story: "), QStringLiteral("✅ Loaded story from file: 24 words")};
        QTest::newRow("missing file, no fallback")
            << rsCat({{QStringLiteral("story"), QStringLiteral("dog")}, {QStringLiteral("txtPath"), QStringLiteral("/nonexistent/kestrova/DOG.TXT")}})
            << 0 << QStringList{QStringLiteral("❌ Failed to load story: "), QStringLiteral("❌ Failed to load fallback asset story: ")};
        QTest::newRow("story leaving its folder") << rsCat({{QStringLiteral("story"), QStringLiteral("../x")}}) << 0
                                                  << QStringList{QStringLiteral("❌ Failed to load story: ")};
    }

    void storyLoadingAndFallbacks()
    {
        QFETCH(QVariantMap, arguments);
        QFETCH(int, words);
        QFETCH(QStringList, logged);
        // Created before the screen opens so that messages logged during opening are caught.
        LogCapture logs;
        ReadingScreen *screen = open(arguments);
        QVERIFY(screen);
        ReadingScreenController *controller = screen->controller();
        // Loading may still be running when open() returns, so each message is waited for. The
        // word count is compared right after the last one without a further wait, which means the
        // text must already be in place when the message is logged.
        for (const QString &line : logged)
            QTRY_VERIFY2(logs.contains(line), qPrintable(line));
        QCOMPARE(controller->words().size(), words);
        if (words == 0) {
            // Without text, beginning ends the reading at once.
            QTest::keyClick(screen, Qt::Key_Return);
            m_clock.settle();
            QTRY_VERIFY(controller->finished());
        }
    }

    void missingStoryShowsTheFrameOnly()
    {
        LogCapture logs;
        ReadingScreen *screen = open(QVariantMap{{QStringLiteral("readingWpm"), 90}});
        // Checked without waiting: a missing story has to be noticed while the page opens, before
        // any loading.
        QVERIFY(logs.contains(QStringLiteral("❌ No story found in arguments!")));
        auto *message = screen->findChild<QLabel *>(QStringLiteral("readingNoStory"));
        QVERIFY(message->isVisible());
        QVERIFY(screen->findChild<QToolButton *>(QStringLiteral("readingBack"))->isVisible());
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("readingChipsBar"))->isVisible());
    }

    // At speed 0 no time per word can be worked out, so the reading ends without the clock being
    // advanced. The keypad Enter used here must start the reading just as Return does in the other
    // tests.
    void zeroSpeedInWordByWordShowsThePanelAtOnce()
    {
        ReadingScreen *screen = open(rsCat({{QStringLiteral("mode"), QStringLiteral("word")}, {QStringLiteral("readingWpm"), QStringLiteral("0")}}));
        QTest::keyClick(screen, Qt::Key_Enter);
        m_clock.settle();
        QTRY_VERIFY(screen->resultPanel());
        QVERIFY(screen->resultPanel()->isVisible());
        QCOMPARE(screen->resultPanel()->metrics().constFirst()->value(), QStringLiteral("0 WPM"));
        QCOMPARE(screen->resultPanel()->headlineText(), QStringLiteral("Story complete!"));
    }

    void fullRunWritesOneRowAndHandsTheQuizOver()
    {
        const QVariantMap attempt{{QStringLiteral("attemptId"), QStringLiteral("a-7")}};
        auto outcome = std::make_shared<RsOutcome>();
        ReadingScreen *screen = open(rsCat({{QStringLiteral("rewardAttempt"), attempt}, {QStringLiteral("bgpPath"), QStringLiteral("/c/CAT.BGP")}}),
                                     outcome);
        ReadingScreenController *controller = screen->controller();
        QTest::keyClick(screen, Qt::Key_Return);
        QTest::keyClick(screen, Qt::Key_Return); // a second begin is ignored
        m_clock.settle();
        QVERIFY(controller->started());
        // 24 words at one per second last 24 seconds: after 23 the reading is still running, after
        // 25 it is over.
        m_clock.advance(rsSeconds(23));
        QVERIFY(!controller->finished());
        m_clock.advance(rsSeconds(2));
        QTRY_VERIFY(controller->finished());
        QTRY_VERIFY(controller->resultSaved());
        QList<QVariantMap> rows = readingRows();
        QCOMPARE(rows.size(), 1);
        // The score equals the passed speed. Dividing 24 words by the 25 seconds the clock has
        // moved would give 57.6 instead.
        QCOMPARE(rows.at(0).value(QStringLiteral("score")).toDouble(), 60.0);
        QCOMPARE(rows.at(0).value(QStringLiteral("reading_wpm")).toInt(), 60);
        QCOMPARE(rows.at(0).value(QStringLiteral("session_id")).toString(), QStringLiteral("s1"));
        QCOMPARE(rows.at(0).value(QStringLiteral("story")).toString(), QStringLiteral("cat"));

        // Enter on the panel opens the quiz.
        QTest::keyClick(screen, Qt::Key_Return);
        QTRY_COMPARE(m_quizArguments.size(), 1);
        const QVariantMap quiz = m_quizArguments.at(0);
        // The quiz gets the upper-cased name, while the row above keeps "cat" as it was passed.
        // "eng" and "1" are defaults the controller filled in, and the reward attempt travels
        // through unchanged.
        QCOMPARE(quiz.value(QStringLiteral("story")).toString(), QStringLiteral("CAT"));
        QCOMPARE(quiz.value(QStringLiteral("language")).toString(), QStringLiteral("eng"));
        QCOMPARE(quiz.value(QStringLiteral("level")).toString(), QStringLiteral("1"));
        QCOMPARE(quiz.value(QStringLiteral("student_slug")).toString(), QStringLiteral("kid-1"));
        QCOMPARE(quiz.value(QStringLiteral("session_id")).toString(), QStringLiteral("s1"));
        QCOMPARE(quiz.value(QStringLiteral("isEvaluation")), QVariant(false));
        QCOMPARE(quiz.value(QStringLiteral("bgpPath")).toString(), QStringLiteral("/c/CAT.BGP"));
        QCOMPARE(quiz.value(QStringLiteral("rewardAttempt")), QVariant(attempt));

        // With exitReading false the quiz returns to the result panel: the button becomes usable
        // again and the reading's own push stays unanswered.
        m_nav->pop(QVariantMap{{QStringLiteral("exitReading"), false}});
        QTRY_COMPARE(m_nav->topPage(), screen);
        QTRY_VERIFY(!panelAction(screen)->isBusy());
        QVERIFY(!outcome->done);

        // Opening the quiz a second time must not save the result again, so the row count stays at
        // 1.
        QTest::mouseClick(panelAction(screen), Qt::LeftButton);
        QTRY_COMPARE(m_quizArguments.size(), 2);
        QCOMPARE(readingRows().size(), 1);
        // With exitReading true the reading page closes as well and passes the quiz's map on to
        // whoever opened it.
        const QVariantMap done{{QStringLiteral("exitReading"), true}, {QStringLiteral("completed"), true}};
        m_nav->pop(done);
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->value.toMap(), done);
    }

    void failedWriteIsRetriedByTheQuizButton()
    {
        // The trigger makes each insert into results abort inside the database, so the app meets a
        // real write error. Dropping it later lets the retry succeed.
        QVERIFY(m_side->exec(QStringLiteral("CREATE TRIGGER rs_fail BEFORE INSERT ON results "
                                            "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
        LogCapture logs;
        ReadingScreen *screen = open(rsCat());
        readToTheEnd(m_clock, screen, 30);
        QTRY_VERIFY(screen->resultPanel());
        QTRY_VERIFY(logs.contains(QStringLiteral("❌ Failed to log full-page reading result: ")));
        QVERIFY(!screen->controller()->resultSaved());
        QCOMPARE(readingRows().size(), 0);
        QVERIFY(m_side->exec(QStringLiteral("DROP TRIGGER rs_fail")));

        // The row is read without waiting once the quiz has opened, so the button must finish the
        // save before it pushes the quiz.
        QTest::mouseClick(panelAction(screen), Qt::LeftButton);
        QTRY_COMPARE(m_quizArguments.size(), 1);
        QCOMPARE(readingRows().size(), 1);
        QVERIFY(screen->controller()->resultSaved());
    }

    // Covers two ways to end with no row: going back after 5 of 24 seconds, and finishing without
    // a student_slug. The row count at the very end applies to both.
    void leavingOrNoLearnerWritesNothing()
    {
        auto outcome = std::make_shared<RsOutcome>();
        ReadingScreen *screen = open(rsCat(), outcome);
        QTest::keyClick(screen, Qt::Key_Return);
        m_clock.settle();
        m_clock.advance(rsSeconds(5));
        QTest::mouseClick(screen->findChild<QToolButton *>(QStringLiteral("readingBack")), Qt::LeftButton);
        QTRY_VERIFY(outcome->done);
        // Leaving with the back button pops without a value, unlike the quiz result, which is a
        // map.
        QVERIFY(!outcome->value.isValid());
        // 60 seconds would be enough to finish the abandoned reading. No row and no pending timer
        // may come of it. The old screen pointer is not used again after the page has closed.
        m_clock.advance(rsSeconds(60));
        QCOMPARE(m_clock.pendingTimers(), 0);

        QVariantMap nobody = rsCat();
        nobody.remove(QStringLiteral("student_slug"));
        screen = open(nobody);
        readToTheEnd(m_clock, screen, 30);
        QTRY_VERIFY(screen->resultPanel());
        QTest::mouseClick(panelAction(screen), Qt::LeftButton);
        QTRY_VERIFY(!panelAction(screen)->isBusy());
        // Without a learner the button's work ends with neither a quiz nor a row.
        QCOMPARE(m_quizArguments.size(), 0);
        QCOMPARE(readingRows().size(), 0);
    }

    // Counted time is 5 + 18 = 23 seconds, one short of the end, and 2 more finish it. If the 10
    // hidden seconds counted, the total would be 33 and the reading would already be over at the
    // first check. Inactive alone already pauses, and going on to Hidden must not undo that.
    void timeInTheBackgroundDoesNotCount()
    {
        ReadingScreen *screen = open(rsCat());
        ReadingScreenController *controller = screen->controller();
        QTest::keyClick(screen, Qt::Key_Return);
        m_clock.settle();
        m_clock.advance(rsSeconds(5));
        screen->didChangeAppLifecycleState(Qt::ApplicationInactive);
        QVERIFY(controller->pausedForLifecycle());
        screen->didChangeAppLifecycleState(Qt::ApplicationHidden);
        m_clock.advance(rsSeconds(10));
        screen->didChangeAppLifecycleState(Qt::ApplicationActive);
        QVERIFY(!controller->pausedForLifecycle());
        m_clock.advance(rsSeconds(18));
        QVERIFY(!controller->finished());
        m_clock.advance(rsSeconds(2));
        QTRY_VERIFY(controller->finished());
    }

    void chipsMoveUnderTheTitleOnNarrowWindows_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("inBar");
        // The limit is inclusive: 600 still fits the bar, one pixel less moves the chips to the
        // strip.
        QTest::newRow("600") << 600 << true;
        QTest::newRow("599") << 599 << false;
    }

    void chipsMoveUnderTheTitleOnNarrowWindows()
    {
        QFETCH(int, width);
        QFETCH(bool, inBar);
        m_nav->resize(width, 600);
        ReadingScreen *screen = open(rsCat({{QStringLiteral("mode"), QStringLiteral("line")}}));
        // Confirms the window really got the requested width; otherwise the visibility checks
        // would test the wrong side of the limit.
        QCOMPARE(screen->width(), width);
        QWidget *bar = screen->findChild<QWidget *>(QStringLiteral("readingChipsBar"));
        QWidget *strip = screen->findChild<QWidget *>(QStringLiteral("readingChipsStrip"));
        QCOMPARE(bar->isVisible(), inBar);
        QCOMPARE(strip->isVisible(), !inBar);
        // The chips are searched inside the visible container, because the same object names are
        // looked up in the bar or the strip depending on width.
        QWidget *shown = inBar ? bar : strip;
        QTest::keyClick(screen, Qt::Key_Return);
        m_clock.settle();
        QCOMPARE(shown->findChild<QLabel *>(QStringLiteral("chipMode"))->text(), QStringLiteral("60 WPM"));
        QCOMPARE(shown->findChild<QLabel *>(QStringLiteral("chipWords"))->text(), QStringLiteral("6"));
        // 6 words at 60 WPM take 6 seconds.
        QCOMPARE(shown->findChild<QLabel *>(QStringLiteral("chipNext"))->text(), QStringLiteral("6 s"));
    }

    // The language appears only inside the nested student record, as "online_language", and must
    // still reach the panel texts. Speed 0 brings the panel up in line mode too, without advancing
    // the clock.
    void afrikaansPanelFromTheLearnerRecord()
    {
        QVariantMap arguments = rsCat({{QStringLiteral("readingWpm"), 0}, {QStringLiteral("mode"), QStringLiteral("line")}});
        arguments.insert(QStringLiteral("student"),
                         QVariantMap{{QStringLiteral("slug"), QStringLiteral("kid-1")}, {QStringLiteral("online_language"), QStringLiteral("afr")}});
        ReadingScreen *screen = open(arguments);
        QTest::keyClick(screen, Qt::Key_Return);
        QTRY_VERIFY(screen->resultPanel());
        const LessonResultPanel *panel = screen->resultPanel();
        QCOMPARE(panel->eyebrowText(), QStringLiteral("Lees"));
        QCOMPARE(panel->headlineText(), QStringLiteral("Mooi gelees!"));
        QCOMPARE(panel->metrics().constFirst()->caption(), QStringLiteral("Leesspoed"));
        QCOMPARE(panelAction(screen)->text(), QStringLiteral("Begin begripstoets"));
    }

    // Spaces and tabs at line ends go, a line holding only a tab becomes an empty line, and the
    // blank line at the start and the line break at the end vanish. The empty line between
    // paragraphs stays as its own entry, giving four lines. The literal list at the end keeps the
    // test from passing when both forms are wrong in the same way.
    void crlfStoryReadsLikeItsLfForm()
    {
        ReadingScreenController plain(m_clock);
        plain.applyStoryText(QStringLiteral("One two.\n\nThree four five.\nSix"));
        ReadingScreenController windows(m_clock);
        windows.applyStoryText(QStringLiteral("  \r\nOne two.  \r\n\t\r\nThree four five. \t\r\nSix  \r\n"));
        QCOMPARE(windows.storyText(), plain.storyText());
        QCOMPARE(windows.words(), plain.words());
        QCOMPARE(windows.lines(), (QStringList{QStringLiteral("One two."), QString(), QStringLiteral("Three four five."),
                                               QStringLiteral("Six")}));
    }
};

KESTROVA_WIDGET_TEST_MAIN(ReadingScreenTest)

#include "reading_screen_test.moc"
