/*
 * Drives the reading screen through whole readings, from opening a story to the value its route
 * returns, and checks the measured speed and what reaches the database. The tests share one
 * pattern: open() pushes the route and waits for the text, begin() starts the reading, the manual
 * clock is moved by hand, and the reading ends by a click, a key or a direct call. A second
 * database connection, the recorded quiz arguments and an outcome shared with a coroutine show the
 * results from outside the screen. init() builds a new database and navigator for each test and
 * cleanup() takes them down in a fixed order.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "log_capture.h"
#include "manual_clock.h"
#include "test_environment.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "data/database/local_database.h"
#include "data/database/result_rows.h"
#include "features/assessments/evaluation/models/evaluation_session.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"
#include "features/lessons/player/presentation/lesson_result_action.h"
#include "features/lessons/player/presentation/lesson_result_panel.h"
#include "features/lessons/player/reading/story_page_view.h"
#include "features/lessons/player/reading_screen.h"
#include "features/lessons/player/reading_screen_controller.h"
#include "features/services/repositories/settings_repository.h"
#include "kit/ui/reduced_motion.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>

#include <chrono>
#include <memory>

namespace {

// Shared by a test and the coroutine that waits for the reading route. The flag is separate from
// the value because a route can be popped without a result, which leaves the value as invalid as
// it was before.
struct RsmOutcome
{
    bool done = false;
    QVariant value;
};

// The arguments are taken by value because the coroutine stays suspended until the route is
// popped, long after the caller has returned. Its copy of the shared pointer keeps the outcome
// alive even when the test ends first.
QCoro::Task<> rsmAwaitReading(Navigator *navigator, QVariantMap arguments, std::shared_ptr<RsmOutcome> outcome)
{
    outcome->value = co_await navigator->pushNamed(QStringLiteral("/reading"), std::move(arguments));
    outcome->done = true;
}

std::chrono::microseconds rsmSeconds(int seconds)
{
    return std::chrono::seconds(seconds);
}

// `lines` lines of `perLine` words each.
QString rsmStory(int lines, int perLine)
{
    // The full stop is joined to the last word of a line, so it adds no word. 15 lines of 10 and
    // 75 lines of 2 both make 150 words, but the second is much taller and fills several pages.
    QStringList out;
    for (int line = 0; line < lines; ++line) {
        QStringList words;
        for (int word = 0; word < perLine; ++word)
            words << QStringLiteral("word");
        out << words.join(QLatin1Char(' ')) + QLatin1Char('.');
    }
    return out.join(QLatin1Char('\n'));
}

// A stored result row of learner "kid-1".
QVariantMap rsmRow(const QString &type, double score, const QString &date, const QString &sessionId = QString())
{
    QVariantMap row{{QStringLiteral("student_slug"), QStringLiteral("kid-1")}, {QStringLiteral("story"), QStringLiteral("LONG")},
                    {QStringLiteral("type"), type},
                    {QStringLiteral("score"), score},
                    {QStringLiteral("total_questions"), 0},
                    {QStringLiteral("correct_answers"), 0},
                    {QStringLiteral("date_taken"), date}};
    // A reading row carries its speed twice, as the score and as a whole number: a score of 60.0
    // also stores 60 in reading_wpm.
    if (type == QLatin1String("reading"))
        row.insert(QStringLiteral("reading_wpm"), int(score));
    // Without a session id the key is left out altogether, so the row belongs to no assessment
    // session.
    if (!sessionId.isEmpty())
        row.insert(QStringLiteral("session_id"), sessionId);
    return row;
}

} // namespace

class ReadingSpeedMeasureTest : public QObject
{
    Q_OBJECT

private:
    // Every screen and controller here reads its reading time from this clock, which moves when a
    // test advances it. The static Clock is a separate one and has to be moved on its own.
    ManualClock m_clock;
    QTemporaryDir m_dir;
    std::unique_ptr<DatabaseFixture> m_fixture;
    // Lets the tests look at the tables and add triggers without going through the code under
    // test. It opens the fixture's file, so it is made after the fixture and dropped before it.
    std::unique_ptr<SideConnection> m_side;
    std::unique_ptr<Navigator> m_nav;
    // One entry for each time the quiz route was opened in the current test, in order.
    QList<QVariantMap> m_quizArguments;
    int m_files = 0;

    // The counter gives each story a name of its own, STORY1.TXT, STORY2.TXT and so on, because
    // the directory is kept for the whole run and an earlier file must not be overwritten.
    QString storyFile(const QString &text)
    {
        const QString path = m_dir.filePath(QStringLiteral("STORY%1.TXT").arg(++m_files));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
        return path;
    }

    // A speed test over `text` for learner "kid-1".
    QVariantMap testArguments(const QString &text, const QVariantMap &extra = {})
    {
        // A readingWpm of 0 asks for a speed test, while a positive value gives a paced reading at
        // that speed.
        QVariantMap arguments{{QStringLiteral("story"), QStringLiteral("long")},
                              {QStringLiteral("txtPath"), storyFile(text)},
                              {QStringLiteral("student_slug"), QStringLiteral("kid-1")},
                              {QStringLiteral("readingWpm"), 0}};
        // The extras go in last and replace a default of the same key, so passing readingWpm 120
        // turns the speed test into a paced reading.
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            arguments.insert(it.key(), it.value());
        return arguments;
    }

    // Returns the screen once its story has loaded, or null when the top page is not a reading
    // screen. Pass an outcome to see what the route returns when it is popped.
    ReadingScreen *open(const QVariantMap &arguments, std::shared_ptr<RsmOutcome> outcome = nullptr)
    {
        // The coroutine writes to the outcome without checking it, so there has to be one even
        // when the test does not care.
        if (!outcome)
            outcome = std::make_shared<RsmOutcome>();
        // The top page is read straight after the launch, which relies on the coroutine running as
        // far as its push before launch() returns.
        ErrorZone::launch(rsmAwaitReading(m_nav.get(), arguments, outcome));
        auto *screen = qobject_cast<ReadingScreen *>(m_nav->topPage());
        if (!screen)
            return nullptr;
        // The text is empty until the file has been read. A timeout after five seconds is only
        // logged, and the test's own checks then decide.
        if (!detail::spinUntil([screen] { return !screen->controller()->storyText().isEmpty(); }, 5000))
            qWarning("the story did not load");
        m_clock.settle();
        return screen;
    }

    // Begins the test and lets its first frame start the clock.
    void begin(ReadingScreen *screen)
    {
        QTest::keyClick(screen, Qt::Key_Return);
        m_clock.settle();
    }

    QToolButton *button(ReadingScreen *screen, const char *name)
    {
        return screen->findChild<QToolButton *>(QString::fromLatin1(name));
    }

    // A learner with no stored settings reads as an empty map, so isEmpty() in a test means that
    // nothing has been written yet.
    QVariantMap storedSettings(const QString &slug)
    {
        const std::optional<StudentSettings> settings = awaitTask(SettingsRepository::instance().loadLocal(slug));
        return settings ? settings->data : QVariantMap();
    }

    // Opens the quiz from the result panel and waits until its route has been built. The expected
    // number counts all quizzes since init(), not just this one.
    void openQuiz(ReadingScreen *screen, int expectedQuizzes)
    {
        QTest::mouseClick(screen->findChild<LessonResultAction *>(QStringLiteral("startComprehension")), Qt::LeftButton);
        QTRY_COMPARE(m_quizArguments.size(), expectedQuizzes);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void init()
    {
        // The order matters: the fixture supplies the database path, the app's own connection is
        // opened next, and only then does the side connection open the same file.
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        // Qt Test runs all test functions on one object, so members keep their contents from the
        // test before unless they are cleared here.
        m_quizArguments.clear();
        RouteTable routes;
        routes.insert(QStringLiteral("/home"), [](const RouteSettings &) { return new QWidget; });
        routes.insert(QStringLiteral("/reading"), [this](const RouteSettings &) { return new ReadingScreen(m_clock); });
        // The quiz is replaced by a blank page that records its arguments. It stays on top until
        // the test pops it, which lets the test choose what the quiz returns.
        routes.insert(QStringLiteral("/comprehension"), [this](const RouteSettings &settings) {
            m_quizArguments.append(settings.arguments.toMap());
            return new QWidget;
        });
        m_nav = std::make_unique<Navigator>(routes, QStringLiteral("/home"));
        // How a story splits into pages depends on the room it gets, and some tests need at least
        // three pages, so the window size is fixed.
        m_nav->resize(800, 600);
        m_nav->show();
        // Fixes the wall clock at 09:00 on 2 March 2026. The rows that tests store for the same
        // day are dated shortly before it.
        Clock::setNow(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    }

    void cleanup()
    {
        // The navigator goes first so that its pages are gone, then the launched tasks must run
        // out, since they may still use the database. Only after that are the clock, the side
        // connection and the fixture released.
        m_nav.reset();
        QTRY_COMPARE(ErrorZone::running(), 0);
        Clock::reset();
        m_side.reset();
        m_fixture.reset();
    }

    // The speed is all words of the story over the time on the clock, rounded, whichever page the
    // learner has reached.
    void measuresAllWordsOverTheTime_data()
    {
        QTest::addColumn<QString>("story");
        QTest::addColumn<bool>("toTheLastPage");
        QTest::addColumn<int>("backgroundSeconds");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("speed");
        // 150 words * 60 / 95 s is 94.7, which rounds up to 95.
        QTest::newRow("150 words in 95 s") << rsmStory(15, 10) << false << 0 << 95 << 95;
        QTest::newRow("straight to the last page in 30 s") << rsmStory(75, 2) << true << 0 << 30 << 300;
        // Only the 30 s in front count: 150 * 60 / 30 is 300. Counting the 10 s in the background
        // as well would give 225.
        QTest::newRow("10 s in the background") << rsmStory(15, 10) << false << 10 << 30 << 300;
    }

    void measuresAllWordsOverTheTime()
    {
        QFETCH(QString, story);
        QFETCH(bool, toTheLastPage);
        QFETCH(int, backgroundSeconds);
        QFETCH(int, seconds);
        QFETCH(int, speed);
        ReadingScreen *screen = open(testArguments(story));
        ReadingScreenController *controller = screen->controller();
        begin(screen);
        QVERIFY(controller->speedTestClockRunning());
        QCOMPARE(controller->chips().mode, QStringLiteral("Test"));
        QCOMPARE(controller->chips().next, QStringLiteral("Ready"));
        // Turning pages must neither stop the clock nor move it. The manual clock stands still
        // during the key presses, so the elapsed time is still 0 on the last page.
        if (toTheLastPage) {
            const int pages = int(controller->pacer().pages().size());
            QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
            // One press fewer than there are pages: with 3 pages, two presses lead from the first
            // to the last.
            for (int page = 1; page < pages; ++page)
                QTest::keyClick(screen, Qt::Key_PageDown);
            QVERIFY(controller->onLastPage());
            QCOMPARE(controller->speedTestElapsed().count(), 0);
        }
        if (backgroundSeconds > 0) {
            // The time between suspending and resuming must not reach the measurement, so the
            // clock is moved while the app is suspended.
            screen->didChangeAppLifecycleState(Qt::ApplicationSuspended);
            m_clock.advance(rsmSeconds(backgroundSeconds));
            screen->didChangeAppLifecycleState(Qt::ApplicationActive);
        }
        m_clock.advance(rsmSeconds(seconds));
        // Covers both ways to finish. Enter does it from the last page, while the direct call also
        // works from the first page and still counts the whole story.
        if (toTheLastPage)
            QTest::keyClick(screen, Qt::Key_Enter);
        else
            awaitTask(controller->finishManualWpmTest());
        QTRY_VERIFY(controller->finished());
        QCOMPARE(controller->passedWpm(), speed);
        // Finishing clears the story text, and the result panel takes its place.
        QVERIFY(controller->storyText().isEmpty());
        QTRY_VERIFY(screen->resultPanel());
        QCOMPARE(screen->resultPanel()->metrics().constFirst()->value(),
                 QStringLiteral("%1 WPM").arg(speed));
    }

    // Follows the two side buttons from the first page to the result: previous is shown but
    // disabled on the first page, and next changes its meaning on the last one.
    void sideButtonsFollowThePages()
    {
        ReadingScreen *screen = open(testArguments(rsmStory(75, 2)));
        ReadingScreenController *controller = screen->controller();
        begin(screen);
        QToolButton *previous = button(screen, "previousPage");
        QToolButton *next = button(screen, "nextPage");
        QVERIFY(previous->isVisible());
        QVERIFY(!previous->isEnabled());
        QCOMPARE(next->toolTip(), QStringLiteral("Next page"));
        QCOMPARE(previous->size(), QSize(56, 96));

        QTest::keyClick(screen, Qt::Key_Return); // a middle page advances
        QCOMPARE(controller->currentPage(), 1);
        QVERIFY(previous->isEnabled());
        QTest::mouseClick(previous, Qt::LeftButton);
        QCOMPARE(controller->currentPage(), 0);
        // The tooltip is checked before each click, so every page but the last must offer the next
        // page.
        while (!controller->onLastPage()) {
            QCOMPARE(next->toolTip(), QStringLiteral("Next page"));
            QTest::mouseClick(next, Qt::LeftButton);
        }
        QCOMPARE(next->toolTip(), QStringLiteral("Finish and calculate speed"));
        // Some time has to pass before the last click, because that click ends the test and works
        // out the speed from the clock.
        m_clock.advance(rsmSeconds(60));
        QTest::mouseClick(next, Qt::LeftButton);
        QTRY_VERIFY(screen->resultPanel());
        // Both buttons are hidden once the result is up, so no page can be turned behind it.
        QVERIFY(!previous->isVisible());
        QVERIFY(!next->isVisible());
    }

    // Turns by the learner slide in (150 ms ease-out forward, 180 ms ease-out-cubic back); the
    // pacer's own turns and every turn under reduced motion jump.
    void pageTurnsSlideOrJump_data()
    {
        QTest::addColumn<int>("wpm");
        QTest::addColumn<QString>("turn");
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<int>("durationMs");
        QTest::addColumn<double>("halfWay");
        // These are the curve values at half the duration. Ease-out-cubic gives 1 - 0.5 * 0.5 *
        // 0.5 = 0.875. Qt's OutQuad would give 0.75, too far from 0.6846 for the 0.01 allowed
        // below.
        const double easeOut = 0.6846;
        const double easeOutCubic = 0.875;
        QTest::newRow("test: page key") << 0 << "key" << false << 150 << easeOut;
        QTest::newRow("test: next button") << 0 << "next" << false << 150 << easeOut;
        QTest::newRow("test: previous button") << 0 << "previous" << false << 180 << easeOutCubic;
        QTest::newRow("paced: page key") << 100 << "key" << false << 150 << easeOut;
        // A duration of 0 stands for a jump, and the curve value is then not looked at.
        QTest::newRow("paced: the pacer's turn") << 100 << "timer" << false << 0 << 0.0;
        QTest::newRow("test: page key, reduced motion") << 0 << "key" << true << 0 << 0.0;
        QTest::newRow("test: previous button, reduced motion") << 0 << "previous" << true << 0 << 0.0;
    }

    void pageTurnsSlideOrJump()
    {
        QFETCH(int, wpm);
        QFETCH(QString, turn);
        QFETCH(bool, reduced);
        QFETCH(int, durationMs);
        QFETCH(double, halfWay);
        ReducedMotion::setForTesting(reduced);
        // A failed check returns from the function at once, so the override is undone by a guard.
        // Otherwise it would carry over into the tests that follow.
        const auto restore = qScopeGuard([] { ReducedMotion::setForTesting(std::nullopt); });
        ReadingScreen *screen = open(testArguments(rsmStory(75, 2), {{QStringLiteral("readingWpm"), wpm}}));
        ReadingScreenController *controller = screen->controller();
        begin(screen);
        QVERIFY(controller->pacer().pages().size() >= 3);
        auto *view = screen->findChild<StoryPageView *>();
        auto *animation = view->findChild<QVariantAnimation *>(QStringLiteral("pageTurnAnimation"));
        QVERIFY(animation);

        int expectedPage = 1;
        if (turn == QLatin1String("key")) {
            QTest::keyClick(screen, Qt::Key_Down);
        } else if (turn == QLatin1String("next")) {
            QTest::mouseClick(button(screen, "nextPage"), Qt::LeftButton);
        } else if (turn == QLatin1String("previous")) {
            // Going back needs a page to go back from. The forward slide has to end first, or the
            // checks below could see that one with its 150 ms instead of the backward one with 180
            // ms.
            QTest::keyClick(screen, Qt::Key_PageDown);
            QTRY_COMPARE(animation->state(), QAbstractAnimation::Stopped);
            QTest::mouseClick(button(screen, "previousPage"), Qt::LeftButton);
            expectedPage = 0;
        } else {
            // The first page's deadline passes: the pacer moves on by itself.
            const int words = controller->pacer().firstWordOfPage(1);
            // The first word of page 1 has as its index the number of words on page 0. At 100
            // words a minute a word takes 600 ms, so 20 words would need 12,000 ms. The extra 100
            // ms passes the deadline but stays well short of another word.
            m_clock.advance(std::chrono::milliseconds(words * 60'000 / wpm + 100));
        }
        // The page number changes when the turn starts, not when the slide ends.
        QCOMPARE(controller->currentPage(), expectedPage);
        if (durationMs == 0) {
            // Checked at once, without waiting, so that even a short slide would be noticed.
            QCOMPARE(animation->state(), QAbstractAnimation::Stopped);
            return;
        }
        QCOMPARE(animation->state(), QAbstractAnimation::Running);
        QCOMPARE(animation->duration(), durationMs);
        // Asks the curve itself for its midpoint, which does not depend on how far the running
        // slide has come.
        QVERIFY2(std::abs(animation->easingCurve().valueForProgress(0.5) - halfWay) < 0.01,
                 qPrintable(QString::number(animation->easingCurve().valueForProgress(0.5))));
        QVERIFY(!view->grab().isNull()); // both pages drawn mid-turn
        // The slide runs in real time and not on the manual clock, so the test waits for it
        // instead of advancing the clock.
        QTRY_COMPARE(animation->state(), QAbstractAnimation::Stopped);
        QCOMPARE(controller->currentPage(), expectedPage);
    }

    // 150 words in 60 s give 150 words a minute, and this number is followed into the stored
    // settings, the learner's data on the screen, the result row and the quiz arguments.
    void theSpeedGoesToTheSettingsAndTheRow()
    {
        ReadingScreen *screen = open(testArguments(rsmStory(15, 10)));
        begin(screen);
        m_clock.advance(rsmSeconds(60));
        awaitTask(screen->controller()->finishManualWpmTest());
        QTRY_COMPARE(storedSettings(QStringLiteral("kid-1")).value(QStringLiteral("testedReadingSpeed")).toInt(), 150);
        // Both keys are awaited before the learner's data is copied below, so the copy holds the
        // tested speed as well as the online values.
        QTRY_VERIFY(screen->controller()->student().value_or(QVariantMap()).contains(QStringLiteral("testedReadingSpeed")));
        QTRY_VERIFY(screen->controller()->student().value_or(QVariantMap()).contains(QStringLiteral("online_reading_speed")));
        QVariantMap settings = storedSettings(QStringLiteral("kid-1"));
        QCOMPARE(settings.value(QStringLiteral("readingWpm")).toInt(), 150);
        QCOMPARE(settings.value(QStringLiteral("readingMethod")).toString(), QStringLiteral("Full"));
        const QVariantMap student = screen->controller()->student().value_or(QVariantMap());
        QCOMPARE(student.value(QStringLiteral("tested_reading_speed")).toInt(), 150);
        QCOMPARE(student.value(QStringLiteral("online_reading_method")).toString(), QStringLiteral("Full"));

        openQuiz(screen, 1);
        // Read through the side connection, so the row must really have been committed. Exactly
        // one is expected, although the speed is also saved in the settings.
        const QList<QVariantMap> rows = m_side->rows(QStringLiteral("SELECT * FROM results WHERE type = 'reading'"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).value(QStringLiteral("score")).toDouble(), 150.0);
        QCOMPARE(rows.at(0).value(QStringLiteral("reading_wpm")).toInt(), 150);
        // The quiz must receive the learner's data with the new speed, not the data the reading
        // began with.
        QCOMPARE(m_quizArguments.at(0).value(QStringLiteral("student")).toMap().value(QStringLiteral("testedReadingSpeed")).toInt(), 150);
    }

    // A paced reading leaves the settings alone when it ends and writes its speed and method only
    // when the quiz is opened. It never sets the tested speed, which belongs to the speed test.
    void aPacedReadingWritesItsSpeedWhenTheQuizOpens()
    {
        ReadingScreen *screen = open(testArguments(QStringLiteral("One two three four five six."),
                                                   {{QStringLiteral("mode"), QStringLiteral("word")}, {QStringLiteral("readingWpm"), 120}}));
        begin(screen);
        // Six words at 120 words a minute take 500 ms each, 3 s in all, so 4 s is past the end.
        m_clock.advance(rsmSeconds(4));
        QTRY_VERIFY(screen->resultPanel());
        QVERIFY(storedSettings(QStringLiteral("kid-1")).isEmpty());
        openQuiz(screen, 1);
        QTRY_COMPARE(storedSettings(QStringLiteral("kid-1")).value(QStringLiteral("readingWpm")).toInt(), 120);
        const QVariantMap settings = storedSettings(QStringLiteral("kid-1"));
        QCOMPARE(settings.value(QStringLiteral("readingMethod")).toString(), QStringLiteral("Word"));
        QVERIFY(!settings.contains(QStringLiteral("testedReadingSpeed")));
    }

    // A numeric level wins, even over a grade. A level that is no number falls back to the grade,
    // and with neither the result is 1.
    void levelUsed_data()
    {
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<int>("level");
        const QString story = QStringLiteral("story");
        QTest::newRow("level 3") << QVariantMap{{story, QStringLiteral("a")}, {QStringLiteral("level"), QStringLiteral("3")}, {QStringLiteral("grade"), 4}} << 3;
        QTest::newRow("x, grade 4") << QVariantMap{{story, QStringLiteral("a")}, {QStringLiteral("level"), QStringLiteral("x")}, {QStringLiteral("grade"), 4}} << 4;
        QTest::newRow("grade only") << QVariantMap{{story, QStringLiteral("a")}, {QStringLiteral("grade"), 5}} << 5;
        QTest::newRow("neither") << QVariantMap{{story, QStringLiteral("a")}} << 1;
    }

    void levelUsed()
    {
        QFETCH(QVariantMap, arguments);
        QFETCH(int, level);
        // The level depends on the arguments alone, so the controller is used without a screen or
        // a story file.
        ReadingScreenController controller(m_clock);
        controller.readArguments(arguments);
        QCOMPARE(controller.evaluationLevelUsed(), level);
    }

    // Only a numeric percentage from the quiz is accepted. With no result, or with the text "90",
    // the stored comprehension score of the session, 55, is used instead.
    void assessmentModeWithASession_data()
    {
        QTest::addColumn<QVariant>("quizResult");
        QTest::addColumn<double>("comprehension");
        QTest::newRow("quiz returns 80") << QVariant(QVariantMap{{QStringLiteral("comprehensionPercentage"), 80}}) << 80.0;
        QTest::newRow("quiz left unanswered") << QVariant() << 55.0;
        QTest::newRow("percentage as text") << QVariant(QVariantMap{{QStringLiteral("comprehensionPercentage"), QStringLiteral("90")}}) << 55.0;
    }

    void assessmentModeWithASession()
    {
        QFETCH(QVariant, quizResult);
        QFETCH(double, comprehension);
        EvaluationLocalDb store(LocalDatabase::instance());
        const EvaluationSession saved = EvaluationSession::initial(QStringLiteral("ev-1"), QStringLiteral("kid-1"), 4);
        awaitTask(store.saveSession(saved));
        // The fallback row carries the id of the session being assessed, which ties it to this
        // reading.
        awaitTask(ResultRows::insertResult(
            rsmRow(QStringLiteral("comprehension"), 55.0, QStringLiteral("2026-03-02T08:00:00"), QStringLiteral("ev-1"))));

        auto outcome = std::make_shared<RsmOutcome>();
        ReadingScreen *screen = open(testArguments(rsmStory(15, 10), {{QStringLiteral("isEvaluation"), true},
                                                                      {QStringLiteral("session_id"), QStringLiteral("ev-1")},
                                                                      {QStringLiteral("level"), QStringLiteral("3")}}),
                                     outcome);
        begin(screen);
        m_clock.advance(rsmSeconds(60));
        // The manual clock gives the 60 s of reading. The wall clock is moved as well so that the
        // session's lastUpdated can come out later than the one saved before.
        Clock::advance(60000);
        awaitTask(screen->controller()->finishManualWpmTest());

        // Loaded without polling: by the time the finish call completes, the session must already
        // hold the speed, the level and the completed section.
        const std::optional<EvaluationSession> stored = awaitTask(store.loadSession(QStringLiteral("ev-1")));
        QVERIFY(stored);
        QCOMPARE(stored->gradedReadingSpeed, std::optional<double>(150.0));
        QCOMPARE(stored->readingLevelUsed, std::optional<int>(3));
        const EvaluationSectionData reading = stored->sections.value(EvaluationSectionType::reading);
        QVERIFY(reading.completed);
        QCOMPARE(reading.inputs, QList<double>{150.0});
        QCOMPARE(reading.total, 150.0);
        QVERIFY(stored->lastUpdated > saved.lastUpdated);

        openQuiz(screen, 1);
        QCOMPARE(m_quizArguments.at(0).value(QStringLiteral("isEvaluation")), QVariant(true));
        // Popping the quiz is enough: the reading screen takes the quiz's value and then closes
        // itself with its own result, which completes the outcome.
        m_nav->pop(quizResult);
        QTRY_VERIFY(outcome->done);
        const auto result = outcome->value.value<ReadingEvaluationResult>();
        QCOMPARE(result.speedWpm, 150.0);
        QCOMPARE(result.comprehensionPercentage, comprehension);
        QCOMPARE(result.levelUsed, 3);
    }

    // Without a session id the comprehension comes from the learner's newest row, 70 and not the
    // older 40. The speed is the 120 of this reading rather than the stored 60, and the level
    // falls back to 1.
    void assessmentWithoutASessionTakesTheNewestRows()
    {
        EvaluationLocalDb store(LocalDatabase::instance());
        const EvaluationSession saved = EvaluationSession::initial(QStringLiteral("ev-2"), QStringLiteral("kid-1"), 4);
        awaitTask(store.saveSession(saved));
        for (const auto &[type, score, date] : {std::tuple{"reading", 60.0, "2025-01-01T10:00:00"},
                                                std::tuple{"comprehension", 40.0, "2025-01-01T10:05:00"},
                                                std::tuple{"comprehension", 70.0, "2026-03-02T08:59:00"}}) {
            awaitTask(ResultRows::insertResult(rsmRow(QString::fromLatin1(type), score, QString::fromLatin1(date))));
        }
        auto outcome = std::make_shared<RsmOutcome>();
        ReadingScreen *screen = open(testArguments(QStringLiteral("One two three four five six."),
                                                   {{QStringLiteral("isEvaluation"), true},
                                                    {QStringLiteral("mode"), QStringLiteral("line")},
                                                    {QStringLiteral("readingWpm"), 120}}),
                                     outcome);
        begin(screen);
        m_clock.advance(rsmSeconds(4));
        QTRY_VERIFY(screen->resultPanel());
        openQuiz(screen, 1);
        m_nav->pop();
        QTRY_VERIFY(outcome->done);
        const auto result = outcome->value.value<ReadingEvaluationResult>();
        QCOMPARE(result.speedWpm, 120.0);
        QCOMPARE(result.comprehensionPercentage, 70.0);
        QCOMPARE(result.levelUsed, 1);
        const std::optional<EvaluationSession> stored = awaitTask(store.loadSession(QStringLiteral("ev-2")));
        QVERIFY(stored);
        // The learner has a stored session, but its id was not passed to the screen, so it must
        // stay exactly as it was saved.
        QVERIFY(!stored->gradedReadingSpeed);
        QCOMPARE(stored->lastUpdated, saved.lastUpdated);
    }

    // With no words there is no speed to work out. Finishing stops the clock and shows the last
    // page, but gives no result panel and stores no settings.
    void aStoryWithoutWordsMeasuresNothing()
    {
        ReadingScreen *screen = open(testArguments(QStringLiteral("... !!! ---")));
        ReadingScreenController *controller = screen->controller();
        QTRY_COMPARE(controller->storyText(), QStringLiteral("... !!! ---"));
        begin(screen);
        m_clock.advance(rsmSeconds(10));
        awaitTask(controller->finishManualWpmTest());
        QVERIFY(!controller->speedTestClockRunning());
        QVERIFY(!controller->finished());
        QVERIFY(!screen->resultPanel());
        QCOMPARE(controller->currentPage(), int(controller->pacer().pages().size()) - 1);
        m_clock.settle();
        QVERIFY(storedSettings(QStringLiteral("kid-1")).isEmpty());
    }

    // Neither a failed settings write nor a failed session write may keep the learner from the
    // result. Each failure is logged, and the panel still shows the speed.
    void failingWritesAreLoggedAndTheFlowGoesOn()
    {
        EvaluationLocalDb store(LocalDatabase::instance());
        // The session has to be saved before the triggers exist, because the second one would
        // reject this insert too.
        awaitTask(store.saveSession(EvaluationSession::initial(QStringLiteral("ev-3"), QStringLiteral("kid-1"), 4)));
        QVERIFY(m_side->exec(QStringLiteral("CREATE TRIGGER rsm_settings BEFORE INSERT ON student_settings "
                                            "BEGIN SELECT RAISE(ABORT, 'settings locked'); END")));
        QVERIFY(m_side->exec(QStringLiteral("CREATE TRIGGER rsm_evaluations BEFORE INSERT ON evaluations "
                                            "BEGIN SELECT RAISE(ABORT, 'evaluations locked'); END")));
        LogCapture logs;
        ReadingScreen *screen = open(testArguments(rsmStory(15, 10), {{QStringLiteral("isEvaluation"), true},
                                                                      {QStringLiteral("session_id"), QStringLiteral("ev-3")}}));
        begin(screen);
        m_clock.advance(rsmSeconds(60));
        awaitTask(screen->controller()->finishManualWpmTest());
        QTRY_VERIFY(logs.contains(QStringLiteral("❌ Failed to persist measured WPM: ")));
        QTRY_VERIFY(logs.contains(QStringLiteral("❌ Failed to persist tested reading speed: ")));
        // Checked without waiting, unlike the two settings messages, because the session write is
        // over when the finish call returns.
        QVERIFY(logs.contains(QStringLiteral("❌ Failed to persist evaluation reading progress: ")));
        QVERIFY(screen->resultPanel());
        QCOMPARE(screen->controller()->passedWpm(), 150);
    }
};

// The test class is defined in this source file, so the moc output is included below to supply the
// code behind Q_OBJECT.
KESTROVA_WIDGET_TEST_MAIN(ReadingSpeedMeasureTest)

#include "reading_speed_measure_test.moc"
