/*
 * Drives the reading page inside a real navigator, with a fixture text of 60 words, a hand-driven
 * clock, a temporary database and a fake backend. A test pushes the route, moves the clock or
 * presses a key or button, waits until background tasks have ended, and then reads the stored rows
 * through a second connection. The clock makes speeds exact: 60 words at 120 words a minute last
 * 30 s. The value the page returns when it closes lands in a shared slot, which the idle check
 * also consults, so the open route is not mistaken for unfinished work.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "log_capture.h"
#include "manual_clock.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/app_config.h"
#include "platform/assets/asset_manifest_cache.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "data/database/local_database.h"
#include "features/lessons/player/activities/percept_reading_screen.h"
#include "features/lessons/player/activities/percept_reading_screen_controller.h"
#include "features/lessons/player/presentation/lesson_result_action.h"
#include "features/lessons/player/presentation/lesson_result_panel.h"
#include "features/lessons/player/section_arguments.h"
#include "platform/secure_storage.h"
#include "features/services/repositories/settings_repository.h"

#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using namespace std::chrono_literals;

// The ":/" prefix names a Qt resource, so the fixture is compiled into the test and does not
// depend on the working directory.
const QString kPerceptReadingBundle = QStringLiteral(":/percept_reading_fixture");

// Completes when the page is popped. The task and the slot are taken by value so that the
// coroutine frame owns them after open() has returned. The optional tells "not closed yet" from a
// route that closed with an invalid QVariant.
QCoro::Task<> perceptReadingCapture(QCoro::Task<QVariant> route, std::shared_ptr<std::optional<QVariant>> out)
{
    *out = co_await std::move(route);
}

} // namespace

class PerceptReadingScreenTest : public QObject
{
    Q_OBJECT

private:
    SecureStorage m_secure;
    FakeBackend m_cloud;
    AppConfig::Values m_savedConfig;
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<SideConnection> m_side;
    std::unique_ptr<Navigator> m_nav;
    std::unique_ptr<ManualClock> m_clock;
    // Replaced by each open(). It is shared with the waiting coroutine, which may write to it
    // later than any local variable of a test would live.
    std::shared_ptr<std::optional<QVariant>> m_result;
    // Counts runs of the section's submit action, so tests can tell one report from none or two.
    int m_reports = 0;

    SectionSubmitAction reportAction()
    {
        // The captured pointer lives in the closure, not in the coroutine frame, so the counter is
        // raised before anything could suspend. An await placed ahead of it would need the closure
        // to stay alive that long.
        return [this]() -> QCoro::Task<SectionRewardFeedback> {
            ++m_reports;
            co_return SectionRewardFeedback::earned(QStringLiteral("Section saved: +5 XP"), 5, 2500, false);
        };
    }

    QVariantMap baseArguments(int pace)
    {
        // The blanks around the slug are deliberate: rows and settings are later looked up under
        // "amy", so the page has to trim it. No "ms" is given, so a pace above 0 means a timed
        // reading and a pace of 0 a test.
        return {{QStringLiteral("story"), QStringLiteral("focus")},
                {QStringLiteral("student_slug"), QStringLiteral(" amy ")},
                {QStringLiteral("session_id"), QStringLiteral("lesson-1")},
                {QStringLiteral("readingWpm"), pace},
                {QStringLiteral("onSectionCompleted"), sectionCompletedArgument(reportAction())}};
    }

    // Opens the page over a home page and waits until its reading has started (or failed to).
    PerceptReadingScreen *open(const QVariantMap &arguments, bool expectWords = true)
    {
        RouteTable routes;
        routes.insert(QStringLiteral("/"), [](const RouteSettings &) { return new QWidget; });
        // The factory runs during the push and hands the page the clock itself, so m_clock has to
        // exist by then and has to be destroyed after the navigator.
        routes.insert(QStringLiteral("/perceptReading"),
                      [this](const RouteSettings &) { return new PerceptReadingScreen(nullptr, *m_clock); });
        m_nav = std::make_unique<Navigator>(routes, QStringLiteral("/"));
        m_nav->resize(480, 760);
        m_nav->show();
        // The slot has to be in place before the launch, because the coroutine stores into it and
        // idle() reads it.
        m_result = std::make_shared<std::optional<QVariant>>();
        // Launched and not awaited: the push completes only when the page closes, so waiting here
        // would block the test.
        ErrorZone::launch(perceptReadingCapture(m_nav->pushNamed(QStringLiteral("/perceptReading"), arguments), m_result));
        auto *screen = qobject_cast<PerceptReadingScreen *>(m_nav->topPage());
        if (!screen || !QTest::qWaitForWindowExposed(m_nav.get()))
            return nullptr;
        const bool started = detail::spinUntil(
            [&] {
                const PerceptReadingScreenController *state = screen->controller();
                if (!state)
                    return false;
                // Without a text the words never arrive, so the end of all loading work is the
                // only sign left to wait for.
                if (!expectWords)
                    return idle();
                // Words alone are not enough. A timed reading has started once its duration is
                // set, a test has no duration, and a reading with a limit of zero may be over
                // already. Moving the clock before this point would not count toward the reading.
                return !state->words().isEmpty() && (state->isFinished() || state->duration() > 0us
                                                     || state->arguments().testMode);
            },
            5000);
        QTest::qWait(0);
        return started ? screen : nullptr;
    }

    // Reads through the side connection, so the tests see what reached the database file and not
    // what the page holds in memory. Ordering by id gives the order of insertion.
    QList<QVariantMap> rows()
    {
        return m_side->rows(QStringLiteral("SELECT student_slug, type, story, score, lpm, reading_wpm, total_questions, "
                                           "correct_answers, session_id FROM results ORDER BY id"));
    }

    // A learner without stored settings gives an empty map, so isEmpty() in the tests means that
    // no speed was saved.
    QVariantMap storedSettings(const QString &slug)
    {
        const std::optional<StudentSettings> settings = awaitTask(SettingsRepository::instance().loadLocal(slug));
        return settings ? settings->data : QVariantMap();
    }

    static LessonResultPanel *panelOf(PerceptReadingScreen *screen) { return screen->findChild<LessonResultPanel *>(); }

    // A missing label reads as an empty string, which makes the comparison fail instead of
    // dereferencing null.
    static QString textOf(PerceptReadingScreen *screen, const QString &name)
    {
        auto *label = screen->findChild<QLabel *>(name);
        return label ? label->text() : QString();
    }

    static QPushButton *finishButton(PerceptReadingScreen *screen)
    {
        return screen->findChild<QPushButton *>(QStringLiteral("perceptFinish"));
    }

    // No work left but the wait for the page's route result.
    bool idle() const { return ErrorZone::running() <= (m_result && !m_result->has_value() ? 1 : 0); }
    bool settle() { return detail::spinUntil([&] { return idle(); }, 5000); }

    bool waitForResult(PerceptReadingScreen *screen)
    {
        // The panel can be on screen while the row and the report are still being written, so both
        // conditions are needed before rows() is read.
        return detail::spinUntil([&] { return panelOf(screen) && idle(); }, 5000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The configuration is global to the process: it is saved before the first change and put
        // back in cleanupTestCase(). Calls under /v1/ then go to the local fake, which answers
        // each with ok.
        m_savedConfig = AppConfig::values();
        m_cloud.route("", QStringLiteral("/v1/*"), FakeReply::json(QJsonObject{{"ok", true}}));
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = m_cloud.baseUrl().toString();
        AppConfig::setForTesting(values);
        AssetManifestCache::setBundleRootForTesting(kPerceptReadingBundle);
    }

    void cleanupTestCase()
    {
        AssetManifestCache::setBundleRootForTesting(QString());
        AppConfig::setForTesting(m_savedConfig);
    }

    void init()
    {
        // The order matters: the fixture provides the path, the application opens its database
        // there, and only then does the side connection attach to the same file.
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        startRewardTestSession(m_secure);
        m_clock = std::make_unique<ManualClock>();
        m_reports = 0;
    }

    void cleanup()
    {
        // Destroying the navigator takes the page with it, which ends the open route. The wait
        // then makes sure that no task still uses the database or the clock when they are
        // released.
        m_nav.reset();
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 5000));
        SettingsRepository::resetForTesting();
        m_side.reset();
        m_fixture.reset();
        m_clock.reset();
    }

    void resultVideosAreBuiltIn()
    {
        for (const QString &name : {QStringLiteral("happy_cow"), QStringLiteral("unhappy_cow")}) {
            QFile clip(QStringLiteral(":/assets/png/%1.mp4").arg(name));
            QVERIFY2(clip.open(QIODevice::ReadOnly), qPrintable(name));
            // An MP4 file starts with a four-byte box length followed by the box type, so bytes 4
            // to 7 have to read "ftyp". The clips are opened by their own resource path because
            // the fixture bundle holds none.
            QCOMPARE(clip.read(8).mid(4), QByteArray("ftyp"));
        }
    }

    void argumentsAreReadTolerantly_data()
    {
        QTest::addColumn<QVariant>("route");
        QTest::addColumn<int>("pace");
        QTest::addColumn<bool>("testMode");
        QTest::addColumn<QString>("story");

        // Two speeds are on the learner's record, and the row below that uses it expects 75, so
        // "percep_reading_wpm" goes before the tested value.
        const QVariantMap student{{QStringLiteral("percep_reading_wpm"), QStringLiteral("75")},
                                  {QStringLiteral("tested_percep_reading_wpm"), 40}};
        // Test mode follows "ms" when that is usable and the pace otherwise: ms 0 means a test,
        // and without ms a pace of 0 does.
        QTest::newRow("not a map") << QVariant(QStringLiteral("focus")) << 0 << true << QStringLiteral("N/A");
        QTest::newRow("number truncated") << QVariant(QVariantMap{{"wpm", 88.9}, {"story_name", "ML51"}}) << 88 << false
                                          << QStringLiteral("ML51");
        QTest::newRow("text parsed") << QVariant(QVariantMap{{"lpm", " 95 "}}) << 95 << false << QStringLiteral("N/A");
        // A key that is present but unreadable ends the search with 0; the 75 on the learner's
        // record is not used instead.
        QTest::newRow("unparsable keeps 0") << QVariant(QVariantMap{{"readingWpm", "fast"}, {"student", student}}) << 0
                                            << true << QStringLiteral("N/A");
        QTest::newRow("non-finite keeps 0")
            << QVariant(QVariantMap{{"readingWpm", std::numeric_limits<double>::infinity()}}) << 0 << true
            << QStringLiteral("N/A");
        // The pace is 0 here, yet ms "1" turns test mode off, so ms outranks the pace.
        QTest::newRow("negative is 0, ms text") << QVariant(QVariantMap{{"wpm", -30}, {"ms", "1"}}) << 0 << false
                                                << QStringLiteral("N/A");
        QTest::newRow("learner record") << QVariant(QVariantMap{{"student", student}, {"title", "ML53"}}) << 75 << false
                                        << QStringLiteral("ML53");
        // A boolean is no usable ms, so the pace of 90 decides. The empty story likewise gives way
        // to the title.
        QTest::newRow("ms of another type is absent")
            << QVariant(QVariantMap{{"wpm", 90}, {"ms", true}, {"story", ""}, {"title", "ML52"}}) << 90 << false
            << QStringLiteral("ML52");
        // 0.4 is cut to 0, which selects a test even though a pace of 90 is given.
        QTest::newRow("ms zero is test mode") << QVariant(QVariantMap{{"wpm", 90}, {"readingMs", 0.4}}) << 90 << true
                                              << QStringLiteral("N/A");
    }

    void argumentsAreReadTolerantly()
    {
        QFETCH(QVariant, route);
        const PerceptReadingArguments args = PerceptReadingArguments::fromRoute(route);
        QTEST(args.pace, "pace");
        QTEST(args.testMode, "testMode");
        QTEST(args.story, "story");
    }

    void textIsNormalisedIntoCells()
    {
        PerceptReadingScreen *screen = open(baseArguments(120));
        QVERIFY(screen);
        QCOMPARE(screen->controller()->words().size(), 60);
        // The grid exposes its lines as a property, so the layout can be checked without reading
        // pixels. Six lines for 60 words make ten words a line.
        const QStringList lines = screen->findChild<QWidget *>(QStringLiteral("perceptTextGrid"))->property("lines").toStringList();
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines.at(1), QStringLiteral("She asked the cat to help her plant it today"));
        // The gap after "The" is part of the expectation: splitting the line at blanks and joining
        // it with single ones would lose it.
        QCOMPARE(lines.at(3), QStringLiteral("The    dog said no and ran off to play outside"));
        QCOMPARE(lines.at(5), QStringLiteral("Soon a tall plant grew and the hen was glad"));
        QCOMPARE(textOf(screen, QStringLiteral("perceptStory")), QStringLiteral("focus"));
        QCOMPARE(textOf(screen, QStringLiteral("perceptPaceLine")), QStringLiteral("120 WPM • Full page"));
    }

    void timedReadingRunsOutAtThePace()
    {
        PerceptReadingScreen *screen = open(baseArguments(120));
        QVERIFY(screen);
        // 60 words at 120 a minute take 30 s. Stopping 1 ms short and then adding it pins the
        // limit to the millisecond.
        m_clock->advance(29999ms);
        QVERIFY(!screen->controller()->isFinished());
        QVERIFY(rows().isEmpty());
        m_clock->advance(1ms);
        QVERIFY(waitForResult(screen));

        const QList<QVariantMap> written = rows();
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.first().value("student_slug").toString(), QStringLiteral("amy"));
        QCOMPARE(written.first().value("type").toString(), QStringLiteral("perceptual_reading"));
        QCOMPARE(written.first().value("reading_wpm").toInt(), 120);
        QCOMPARE(written.first().value("score").toDouble(), 120.0);
        QVERIFY(written.first().value("lpm").isNull());
        QCOMPARE(written.first().value("session_id").toString(), QStringLiteral("lesson-1"));
        QCOMPARE(m_reports, 1);

        LessonResultPanel *panel = panelOf(screen);
        QCOMPARE(panel->messageText(), QStringLiteral("One more reading round complete. Nicely done!"));
        QCOMPARE(panel->metrics().first()->value(), QStringLiteral("120 WPM"));
        QCOMPARE(panel->metrics().first()->caption(), QStringLiteral("Reading pace"));
        QVERIFY(panel->rewardBuilder());
        // No video in the fixture bundle: the panel keeps its own picture.
        QVERIFY(!screen->isVideoReady());
        QVERIFY(!panel->mascot()->visual());
        // Running out of time proves only the pace that was set, so no measured speed may reach
        // the learner's settings.
        QVERIFY(storedSettings(QStringLiteral("amy")).isEmpty());

        // Enter on the result view changes nothing; "Back to lesson" closes with true.
        QTest::keyClick(screen, Qt::Key_Return);
        QVERIFY(settle());
        QCOMPARE(rows().size(), 1);
        QCOMPARE(m_reports, 1);
        auto *back = screen->findChild<LessonResultAction *>(QStringLiteral("perceptBackToLesson"));
        QVERIFY(back);
        back->click();
        QVERIFY(detail::spinUntil([&] { return m_result->has_value(); }, 5000));
        QCOMPARE(**m_result, QVariant(true));
    }

    // Time with the app away counts toward neither the limit nor the measured pace.
    void finishingEarlyMeasuresForegroundTime_data()
    {
        QTest::addColumn<bool>("awayFirst");
        QTest::newRow("in the foreground") << false;
        QTest::newRow("10 s away") << true;
    }

    void finishingEarlyMeasuresForegroundTime()
    {
        QFETCH(bool, awayFirst);
        PerceptReadingScreen *screen = open(baseArguments(120));
        QVERIFY(screen);
        m_clock->advance(10s);
        if (awayFirst) {
            // The states follow the order of an app leaving the screen: inactive, hidden, active
            // again. Both steps away have to act as one pause.
            screen->didChangeAppLifecycleState(Qt::ApplicationInactive);
            screen->didChangeAppLifecycleState(Qt::ApplicationHidden);
            m_clock->advance(10s);
            screen->didChangeAppLifecycleState(Qt::ApplicationActive);
        }
        m_clock->advance(10s);
        // In the second row 30 s have passed on the clock, which is the whole limit. Still running
        // here shows that the 10 s away were left out.
        QVERIFY(!screen->controller()->isFinished());
        QTest::mouseClick(finishButton(screen), Qt::LeftButton);
        QVERIFY(waitForResult(screen));

        QCOMPARE(rows().size(), 1);
        // 60 words in 20 s of foreground time are 180 a minute. Counting the time away would give
        // 30 s and 120.
        QCOMPARE(rows().first().value("reading_wpm").toInt(), 180);
        QCOMPARE(rows().first().value("score").toDouble(), 180.0);
        const QVariantMap settings = storedSettings(QStringLiteral("amy"));
        QCOMPARE(settings.value("percepReadingSpeed").toInt(), 180);
        QCOMPARE(settings.value("testedPercepReadingWpm").toInt(), 180);
        LessonResultPanel *panel = panelOf(screen);
        QCOMPARE(panel->messageText(), QStringLiteral("You finished early. Keep building that focus!"));
        QCOMPARE(panel->metrics().first()->value(), QStringLiteral("180 WPM"));
        QCOMPARE(panel->metrics().first()->caption(), QStringLiteral("Your reading speed"));
        QCOMPARE(m_reports, 1);
        QVERIFY(panel->rewardBuilder());
    }

    void limitExcludesTimeAway()
    {
        PerceptReadingScreen *screen = open(baseArguments(120));
        QVERIFY(screen);
        m_clock->advance(10s);
        // Going straight to suspended has to pause as well. The reading gets 10 s + 20 s in front
        // while the clock moves by 40 s.
        screen->didChangeAppLifecycleState(Qt::ApplicationSuspended);
        m_clock->advance(10s);
        screen->didChangeAppLifecycleState(Qt::ApplicationActive);
        m_clock->advance(19999ms);
        QVERIFY(!screen->controller()->isFinished());
        m_clock->advance(1ms);
        QVERIFY(waitForResult(screen));
        QCOMPARE(rows().first().value("reading_wpm").toInt(), 120);
    }

    void modeSwitchAndPace_data()
    {
        QTest::addColumn<QVariantMap>("extra");
        QTest::addColumn<QString>("paceLine");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("finishedAtOnce");

        // A test may still show a pace: ms 0 selects the measured mode while the line keeps 90
        // WPM. The doubled "&" is how a Qt button writes a plain ampersand, and text() returns it
        // doubled.
        QTest::newRow("ms 0 keeps the pace") << QVariantMap{{"readingWpm", 90}, {"ms", 0}}
                                             << QStringLiteral("90 WPM • Full page")
                                             << QStringLiteral("Finish reading && save time") << false;
        QTest::newRow("no ms and no pace") << QVariantMap{{"readingWpm", 0}} << QStringLiteral("Test speed • Full page")
                                           << QStringLiteral("Finish reading && save time") << false;
        // Ms above 0 asks for a timed reading, and with a pace of 0 no time is left to read. The
        // page goes to its result at once, so there is no pace line or button to compare.
        QTest::newRow("ms text 1 and no pace")
            << QVariantMap{{"readingWpm", 0}, {"ms", "1"}} << QString() << QString() << true;
    }

    void modeSwitchAndPace()
    {
        QFETCH(QVariantMap, extra);
        QFETCH(QString, paceLine);
        QFETCH(bool, finishedAtOnce);
        QVariantMap arguments = baseArguments(0);
        // Inserting a map overwrites equal keys, so the row's readingWpm replaces the 0 from
        // baseArguments().
        arguments.insert(extra);
        PerceptReadingScreen *screen = open(arguments);
        QVERIFY(screen);
        if (finishedAtOnce) {
            QVERIFY(waitForResult(screen));
            QCOMPARE(rows().size(), 1);
            QCOMPARE(rows().first().value("reading_wpm").toInt(), 0);
            QCOMPARE(panelOf(screen)->metrics().first()->value(), QStringLiteral("0 WPM"));
            return;
        }
        QCOMPARE(textOf(screen, QStringLiteral("perceptPaceLine")), paceLine);
        QTEST(finishButton(screen)->text(), "button");

        // The untimed test measures the reading: 60 words in 24 s.
        m_clock->advance(24s);
        QTest::keyClick(screen, Qt::Key_Enter);
        QVERIFY(waitForResult(screen));
        // 60 words in 24 s are 150 a minute, also in the row that displays 90 WPM: a test stores
        // what was measured.
        QCOMPARE(rows().first().value("reading_wpm").toInt(), 150);
        QCOMPARE(storedSettings(QStringLiteral("amy")).value("percepReadingSpeed").toInt(), 150);
        QCOMPARE(panelOf(screen)->messageText(), QStringLiteral("One more reading round complete. Nicely done!"));
        QCOMPARE(panelOf(screen)->metrics().first()->caption(), QStringLiteral("Your reading speed"));
    }

    void closingEarlyGivesFalseAndWritesNothing()
    {
        PerceptReadingScreen *screen = open(baseArguments(120));
        QVERIFY(screen);
        m_clock->advance(5s);
        QVERIFY(m_nav->maybePop());
        QVERIFY(detail::spinUntil([&] { return m_result->has_value(); }, 5000));
        QCOMPARE(**m_result, QVariant(false));
        // Twice the reading limit passes after the page has closed. A timer that survived it would
        // write a row or send a report here.
        m_clock->advance(60s);
        QVERIFY(settle());
        QVERIFY(rows().isEmpty());
        QCOMPARE(m_reports, 0);
    }

    // A test reading of a missing text has nothing to finish.
    void missingTextCannotFinishATest()
    {
        // The capture has to begin before the page opens, because the message is logged while the
        // text loads.
        LogCapture logs;
        QVariantMap arguments = baseArguments(0);
        arguments.insert(QStringLiteral("story"), QStringLiteral("nosuch"));
        PerceptReadingScreen *screen = open(arguments, false);
        QVERIFY(screen);
        QVERIFY(logs.contains(QStringLiteral("Error loading story: ")));
        // Both ways to finish, the key and the button, have to do nothing while there are no words
        // to measure.
        QTest::keyClick(screen, Qt::Key_Return);
        QTest::mouseClick(finishButton(screen), Qt::LeftButton);
        QVERIFY(settle());
        QVERIFY(!screen->controller()->isFinished());
        QVERIFY(!panelOf(screen));
        QVERIFY(m_nav->maybePop());
        QVERIFY(detail::spinUntil([&] { return m_result->has_value(); }, 5000));
        QCOMPARE(**m_result, QVariant(false));
        QVERIFY(rows().isEmpty());
        QVERIFY(storedSettings(QStringLiteral("amy")).isEmpty());
    }
};

// Because the class is declared in this .cpp, the moc output is included below; without it the
// Q_OBJECT code would not link.
KESTROVA_WIDGET_TEST_MAIN(PerceptReadingScreenTest)

#include "percept_reading_screen_test.moc"
