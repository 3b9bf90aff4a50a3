/*
 * Drives the launch, suspension and disposal of a lesson player against a fake rewards server, and
 * checks what remains in its state, in storage, on the network and in the audio. Several tests
 * build a VaduZizovuController through controller() and await launch() with a route value; others
 * go through the page itself, mostly by pushing /play on a Navigator. init() builds configuration,
 * database, session, preferences and navigator in that order, and cleanup() lets background tasks
 * end before taking the rest down. Audio events, unhandled errors and received requests are shared
 * records, read by the tests.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/app_config.h"
#include "platform/assets/arcade_audio_player.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/sync_scope.h"
#include "data/database/local_database.h"
#include "data/database/learner_rows.h"
#include "features/lessons/player/state/lesson_progress_store.h"
#include "features/lessons/player/state/play_progress_controller.h"
#include "features/lessons/player/vadu_zizovu.h"
#include "features/lessons/player/vadu_zizovu_controller.h"
#include "features/services/game_kit/common/game_audio_controller.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "features/services/app_services/arcade_audio_service.h"
#include "features/services/app_services/student_presence.h"
#include "startup/app_routes.h"

#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Records "play", "stop" and "dispose" of every player the service makes.
class LplRecordingPlayer : public ArcadeAudioPlayer
{
public:
    // The list is borrowed and has to outlive each player. All players append to the same one, so
    // its order is the order of calls across players.
    explicit LplRecordingPlayer(QStringList *events) : m_events(events) {}
    void setVolume(int) override {}
    void setLooping(bool) override {}
    void setSource(const QString &) override {}
    void play(const QString &) override { m_events->append(QStringLiteral("play")); }
    void stop() override { m_events->append(QStringLiteral("stop")); }
    void dispose() override { m_events->append(QStringLiteral("dispose")); }

private:
    QStringList *m_events;
};

// Holds slug and name alone, so a further field seen later in a student's state, such as
// parent_id, must have come from the stored row.
QVariantMap lplRecord(const QString &slug, const QString &name)
{
    return QVariantMap{{QStringLiteral("slug"), slug}, {QStringLiteral("name"), name}};
}

} // namespace

class LessonPlayerLaunchTest : public QObject
{
    Q_OBJECT

private:
    FakeRewardsService m_fake;
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    QTemporaryDir m_dir;
    // Numbers the preference files: the first test writes prefs-1.ini, the next prefs-2.ini, so
    // lesson progress saved by one test is not read by another although they share m_dir.
    int m_prefsFiles = 0;
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<SideConnection> m_side;
    std::unique_ptr<SessionManager> m_manager;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<Navigator> m_nav;
    QObject m_page;
    QStringList m_audioEvents;
    int m_unhandled = 0;

    // The controller gets raw pointers to m_page and m_prefs, so it must be destroyed before
    // cleanup() releases the preferences. Tests hold it in a local variable, which ends before
    // cleanup() runs.
    std::unique_ptr<VaduZizovuController> controller(VaduZizovuArguments arguments)
    {
        auto made = std::make_unique<VaduZizovuController>(
            std::move(arguments), &m_page,
            [this] {
                // The service receives a factory for recording players and a loader that answers
                // each request with the bytes "sound", so no sound file is read and nothing is
                // played.
                return ArcadeAudioService::create(
                    [this] { return std::make_shared<LplRecordingPlayer>(&m_audioEvents); },
                    [](QString) -> QCoro::Task<QByteArray> { co_return QByteArray("sound"); });
            },
            m_prefs.get());
        return made;
    }

    static VaduZizovuArguments argumentsFor(const QString &studentId)
    {
        VaduZizovuArguments arguments;
        arguments.studentId = studentId;
        return arguments;
    }

    void storeLearner(const QVariantMap &record)
    {
        // A failed QVERIFY returns from this helper only: the test is marked as failed, but its
        // caller goes on.
        QVERIFY(awaitTask(LearnerRows::upsertStudentFromApi(record, QStringLiteral("5"))));
    }

    // Counts the lesson presence requests received so far. Without an argument both kinds count,
    // otherwise those whose active flag matches. toBool() gives false for an absent flag, so a
    // body without one counts as inactive.
    int presenceReports(std::optional<bool> active = std::nullopt)
    {
        int count = 0;
        for (const FakeRequest &request : m_fake.backend().requests()) {
            if (!request.path.endsWith(QLatin1String("/presence")))
                continue;
            const QJsonObject body = request.json().toObject();
            if (body.value(QStringLiteral("activity")).toString() == QLatin1String("lesson")
                && (!active || body.value(QStringLiteral("active")).toBool() == *active))
                ++count;
        }
        return count;
    }

    VaduZizovu *openPlay(const QVariantMap &arguments)
    {
        // The push is launched, not awaited, and the top page is read at once, so the page has to
        // be in place before the push task first suspends. The cast gives null if the top page is
        // of another type.
        ErrorZone::launch(m_nav->pushNamed(QStringLiteral("/play"), arguments));
        auto *page = qobject_cast<VaduZizovu *>(m_nav->topPage());
        return page;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_savedConfig = AppConfig::values();
        m_fake.backend().route("POST", QStringLiteral("/v1/app/students/*"), FakeReply::json(QJsonObject{{"ok", true}}));
        ErrorZone::setHandler([this](std::exception_ptr) { ++m_unhandled; });
    }

    void cleanupTestCase()
    {
        ErrorZone::resetHandler();
        AppConfig::setForTesting(m_savedConfig);
    }

    void init()
    {
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = m_fake.origin();
        AppConfig::setForTesting(values);
        m_fake.reset();
        m_fixture = std::make_unique<DatabaseFixture>();
        // Opens the fixture's database, so that the side connection below reads, and in one test
        // blocks, the same tables the app uses.
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        m_manager = signInCentreTestSession(m_secure);
        // A failed check in init() makes QTest skip the test function, so no test runs without a
        // signed-in scope.
        QVERIFY(currentSyncScope().has_value());
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_prefsFiles)));
        m_nav = std::make_unique<Navigator>(appRoutes());
        m_nav->resize(600, 400);
        // The window has to be shown: isVisible() is false for a child of a hidden window, and the
        // check in noLearnerRecord() that the loading view is gone would then pass whatever the
        // page did.
        m_nav->show();
        m_audioEvents.clear();
        m_unhandled = 0;
        // Progress held in memory outlives a controller, so without this a lesson from the
        // previous test could be resumed by the next one.
        resetPlayProgressProviderForTests();
    }

    void cleanup()
    {
        // Pages go first, then the tasks still running are waited for. Preferences, session and
        // database follow only after that, because such a task may still use them.
        m_nav.reset();
        QTRY_COMPARE(ErrorZone::running(), 0);
        m_prefs.reset();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        m_side.reset();
        m_fixture.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
    }

    void settingsOfFollowsTheEntryHoldingThePage()
    {
        // Both entries carry the same route name, so only the arguments tell them apart: asking
        // for the covered page must give kid-a, not the kid-b of the page on top.
        const QVariantMap first{{QStringLiteral("studentId"), QStringLiteral("kid-a")}};
        ErrorZone::launch(m_nav->pushNamed(QStringLiteral("/play"), first));
        QWidget *covered = m_nav->topPage();
        ErrorZone::launch(m_nav->pushNamed(QStringLiteral("/play"), QVariantMap{{QStringLiteral("studentId"), QStringLiteral("kid-b")}}));
        QVERIFY(m_nav->topPage() != covered);

        const RouteSettings settings = m_nav->settingsOf(covered);
        QCOMPARE(settings.name, QStringLiteral("/play"));
        QCOMPARE(settings.arguments.toMap(), first);
        QWidget stranger;
        QVERIFY(m_nav->settingsOf(&stranger).name.isEmpty());
        QVERIFY(!m_nav->settingsOf(&stranger).arguments.isValid());
        QVERIFY(m_nav->settingsOf(nullptr).name.isEmpty());
    }

    // Each row gives the value passed to launch(), the lesson overrides, and the expected slug,
    // name and home task, where an empty home task means that none is expected. The controller's
    // own argument is kid-b throughout, so kid-a as the result shows that the route won.
    void learnerAndHomeTask_data()
    {
        QTest::addColumn<QVariant>("route");
        QTest::addColumn<QVariantMap>("overrides");
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("homeTask");

        const QVariantMap none;
        QTest::newRow("route slug beats the argument")
            << QVariant(QVariantMap{{"student_slug", "kid-a"}}) << none << "kid-a" << "Stored A" << "";
        QTest::newRow("no route map: the argument")
            << QVariant(QStringLiteral("not a map")) << none << "kid-b" << "Stored B" << "";
        QTest::newRow("route student map beats overrides and row")
            << QVariant(QVariantMap{{"student", lplRecord("kid-a", "Route A")}})
            << QVariantMap{{"student", lplRecord("kid-a", "Override A")}} << "kid-a" << "Route A" << "";
        // The overrides' plain id key serves as the home task here, giving task-9.
        QTest::newRow("overrides student map beats the row")
            << QVariant() << QVariantMap{{"student", lplRecord("kid-b", "Override B")}, {"id", "task-9"}} << "kid-b"
            << "Override B" << "task-9";
        // The string kid-a under student is not read as a slug, so the learner stays kid-b. The
        // assignmentId t-2 of the overrides beats the taskId t-1 of the route.
        QTest::newRow("a student that is no map is ignored")
            << QVariant(QVariantMap{{"student", "kid-a"}, {"taskId", "t-1"}}) << QVariantMap{{"assignmentId", "t-2"}}
            << "kid-b" << "Stored B" << "t-2";
    }
    void learnerAndHomeTask()
    {
        QFETCH(QVariant, route);
        QFETCH(QVariantMap, overrides);
        QFETCH(QString, slug);
        QFETCH(QString, name);
        QFETCH(QString, homeTask);
        // The two rows differ in parent_id, 4 and 7, so the value found after the launch also
        // tells which stored row was merged in.
        QVariantMap storedA = lplRecord(QStringLiteral("kid-a"), QStringLiteral("Stored A"));
        storedA.insert(QStringLiteral("parent_id"), QStringLiteral("4"));
        storeLearner(storedA);
        QVariantMap storedB = lplRecord(QStringLiteral("kid-b"), QStringLiteral("Stored B"));
        storedB.insert(QStringLiteral("parent_id"), QStringLiteral("7"));
        storeLearner(storedB);

        VaduZizovuArguments arguments = argumentsFor(QStringLiteral("kid-b"));
        if (!overrides.isEmpty())
            arguments.lessonOverrides = overrides;
        auto player = controller(arguments);
        awaitTask(player->launch(route));
        const LessonPlayerState &state = player->state();

        QVERIFY(!state.loading);
        QCOMPARE(state.resolvedStudentSlug(), slug);
        QCOMPARE(state.student.value(QStringLiteral("name")).toString(), name);
        // The stored row lies under the record, and is refreshed from it.
        QCOMPARE(state.student.value(QStringLiteral("parent_id")).toString(),
                 slug == QLatin1String("kid-a") ? QStringLiteral("4") : QStringLiteral("7"));
        // Read through the second connection, which sees what was written to the file. In the
        // Route A case the row must now say Route A, although Stored A was written above.
        QCOMPARE(m_side->value(QStringLiteral("SELECT name FROM students WHERE studentNumber = ?"), {slug}).toString(), name);
        QCOMPARE(state.homeTaskId.value_or(QString()), homeTask);
        // A home task keeps progress of its own: for task-9 the key must contain :home:task-9.
        if (!homeTask.isEmpty())
            QVERIFY(player->steps().progressKey().contains(QStringLiteral(":home:") + homeTask));
        QTRY_COMPARE(presenceReports(true), 1);
        // The controller's own dispose() is not run in this test, so its presence is ended by hand
        // before the controller is destroyed.
        player->presence().dispose();
    }

    void sessionIds_data()
    {
        QTest::addColumn<QVariant>("route");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("firstDone");
        QTest::addColumn<bool>("restarted");
        QTest::addColumn<QString>("expected");

        // A lesson left in the middle resumes under its own id, whatever id the launch brings.
        QTest::newRow("route session_id, resumed") << QVariant(QVariantMap{{"session_id", "s-route"}}) << "" << true << true << "s-old";
        QTest::newRow("argument, resumed") << QVariant() << "s-arg" << true << true << "s-old";
        QTest::newRow("argument, same run") << QVariant() << "s-arg" << true << false << "s-old";
        QTest::newRow("none: the stored record resumes") << QVariant() << "" << true << true << "s-old";
        // Nothing done yet: the launch's id starts the lesson.
        QTest::newRow("route session_id, nothing done") << QVariant(QVariantMap{{"session_id", "s-route"}}) << "" << false << true
                                                         << "s-route";
        QTest::newRow("route sessionId beats the argument")
            << QVariant(QVariantMap{{"sessionId", "s-route"}}) << "s-arg" << false << true << "s-route";
        QTest::newRow("argument, nothing done") << QVariant() << "s-arg" << false << false << "s-arg";
    }
    // Launches the same learner twice. The first launch runs as s-old and saves; the second brings
    // the row's id, and the test checks which id it settles on. With step 0 done and s-arg given,
    // s-old stays; with nothing done, s-arg takes over.
    void sessionIds()
    {
        QFETCH(QVariant, route);
        QFETCH(QString, argument);
        QFETCH(bool, firstDone);
        QFETCH(bool, restarted);
        QFETCH(QString, expected);
        storeLearner(lplRecord(QStringLiteral("kid-a"), QStringLiteral("A")));
        QString key;
        {
            VaduZizovuArguments first = argumentsFor(QStringLiteral("kid-a"));
            first.sessionId = QStringLiteral("s-old");
            auto player = controller(first);
            awaitTask(player->launch(QVariant()));
            if (firstDone)
                player->steps().progressCtrl()->markDone(0);
            // Saved even when no step is done, so a record with s-old exists in each row and the
            // second launch has to pass over it where another id is expected.
            awaitTask(player->steps().saveProgress());
            key = player->steps().progressKey();
            player->presence().dispose();
        }
        // A new run of the app: only the saved record remains.
        if (restarted)
            resetPlayProgressProviderForTests();

        VaduZizovuArguments arguments = argumentsFor(QStringLiteral("kid-a"));
        if (!argument.isEmpty())
            arguments.sessionId = argument;
        auto player = controller(arguments);
        awaitTask(player->launch(route));
        // The key must not change with the session id, or the second launch could not find the
        // record of the first.
        QCOMPARE(player->steps().progressKey(), key);
        QCOMPARE(player->steps().sessionId(), expected);
        QCOMPARE(player->steps().progressRead().done().contains(true), firstDone);
        QCOMPARE(player->steps().progressRead().done().at(0), firstDone);
        // The chosen id must be in the saved record as well as in memory, or a later start would
        // resume under a different id.
        const QString saved = m_prefs->getString(key).value_or(QString());
        QVERIFY2(saved.contains(expected), qPrintable(saved));
        player->presence().dispose();
    }

    void noLearnerRecord_data()
    {
        QTest::addColumn<bool>("storeFails");
        QTest::newRow("nothing on the device") << false;
        QTest::newRow("the record cannot be stored") << true;
    }
    // Opens the page for a learner without a usable record. Both rows must look the same on
    // screen: loading over, no student, the message shown. They differ in the error count: a
    // refused store reaches the error handler once, while an absent record is not an error.
    void noLearnerRecord()
    {
        QFETCH(bool, storeFails);
        QVariantMap arguments{{QStringLiteral("studentId"), QStringLiteral("ghost")}};
        if (storeFails) {
            // An upsert may insert or update, so both are blocked; RAISE(ABORT) makes the
            // statement fail. Both %1 marks are replaced, giving lpl_block_INSERT with BEFORE
            // INSERT, for example.
            for (const char *event : {"INSERT", "UPDATE"}) {
                QVERIFY(m_side->exec(QStringLiteral("CREATE TRIGGER lpl_block_%1 BEFORE %1 ON students "
                                                    "BEGIN SELECT RAISE(ABORT, 'blocked'); END")
                                         .arg(QLatin1String(event))));
            }
            arguments.insert(QStringLiteral("student"), lplRecord(QStringLiteral("ghost"), QStringLiteral("G")));
        }
        VaduZizovu *page = openPlay(arguments);
        QVERIFY(page);
        // Only the message is waited for. The checks after it run once, so the state must be
        // settled by the time the message appears.
        QTRY_COMPARE(m_nav->snackBarMessage(), VaduZizovuController::kStudentMissingMessage);
        QVERIFY(!page->controller().state().loading);
        QVERIFY(page->controller().state().student.isEmpty());
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("lessonLoadingView"))->isVisible());
        QCOMPARE(m_unhandled, storeFails ? 1 : 0);
        QVERIFY(!page->controller().presence().studentSlug());
        QCOMPARE(presenceReports(), 0);
    }

    void loadingViewAndLifecycleSeam()
    {
        VaduZizovu page(QStringLiteral("kid-a"), std::nullopt, std::nullopt, false, std::nullopt, std::nullopt,
                        std::nullopt, std::nullopt);
        QCOMPARE(page.assignmentId(), std::optional<QString>());
        QVERIFY(!page.returnLessonResult());
        QVERIFY(page.controller().state().loading);
        auto *title = page.findChild<QLabel *>(QStringLiteral("lessonTitle"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Lesson Journey"));
        page.didChangeAppLifecycleState(Qt::ApplicationHidden);
        QVERIFY(!page.controller().state().appInForeground);
        // The page is a local object, so tasks started by the lifecycle change have to end before
        // it is destroyed.
        QTRY_COMPARE(ErrorZone::running(), 0);
    }

    void lifecycleGatesTheMusic_data()
    {
        QTest::addColumn<bool>("musicOn");
        QTest::addColumn<bool>("launchingSection");
        QTest::addColumn<bool>("finishing");
        QTest::addColumn<bool>("playsAgain");

        QTest::newRow("music on") << true << false << false << true;
        QTest::newRow("music off") << false << false << false << false;
        QTest::newRow("section starting") << true << true << false << false;
        QTest::newRow("finishing") << true << false << true << false;
    }
    // Goes to the foreground, away and back. The first play depends on the preference alone; the
    // two flags are set only before the return, so their rows check that coming back does not
    // restart the music while a section starts or the lesson finishes.
    void lifecycleGatesTheMusic()
    {
        QFETCH(bool, musicOn);
        QFETCH(bool, launchingSection);
        QFETCH(bool, finishing);
        QFETCH(bool, playsAgain);
        m_prefs->setBool(QStringLiteral("lesson_audio.music"), musicOn);
        auto player = controller(argumentsFor(QStringLiteral("kid-a")));
        awaitTask(player->lessonAudio().load());
        player->appLifecycleChanged(Qt::ApplicationActive);
        QTRY_COMPARE(ErrorZone::running(), 0);
        QCOMPARE(m_audioEvents.contains(QStringLiteral("play")), musicOn);

        player->appLifecycleChanged(Qt::ApplicationInactive);
        QTRY_COMPARE(ErrorZone::running(), 0);
        QVERIFY(!player->state().appInForeground);
        QVERIFY(!player->lessonAudio().isActive());
        // last() needs a non-empty list, and with the music off there may be no event at all.
        if (musicOn)
            QCOMPARE(m_audioEvents.last(), QStringLiteral("stop"));

        // Cleared so that the play of the first activation cannot satisfy the final check.
        m_audioEvents.clear();
        player->state().launchingSection = launchingSection;
        player->state().finishing = finishing;
        player->appLifecycleChanged(Qt::ApplicationActive);
        QTRY_COMPARE(ErrorZone::running(), 0);
        QVERIFY(player->state().appInForeground);
        QCOMPARE(m_audioEvents.contains(QStringLiteral("play")), playsAgain);
    }

    void disposalReportsInactiveThenClosesTheAudio()
    {
        m_prefs->setBool(QStringLiteral("lesson_audio.music"), true);
        storeLearner(lplRecord(QStringLiteral("kid-a"), QStringLiteral("A")));
        auto player = controller(argumentsFor(QStringLiteral("kid-a")));
        awaitTask(player->lessonAudio().load());
        awaitTask(player->launch(QVariant()));
        player->appLifecycleChanged(Qt::ApplicationActive);
        QTRY_COMPARE(presenceReports(true), 1);
        // Start-up has to be over before the list is cleared, or a late play could become its
        // first entry.
        QTRY_COMPARE(ErrorZone::running(), 0);
        m_audioEvents.clear();

        // The controller is destroyed right after its disposal is launched, so whatever remains of
        // the disposal has to finish without it, including the inactive report and the closing of
        // the audio.
        ErrorZone::launch(player->dispose());
        player.reset();
        QTRY_COMPARE(ErrorZone::running(), 0);
        QCOMPARE(presenceReports(false), 1);
        // The music stops through the close before the service disposes its players.
        QVERIFY(m_audioEvents.contains(QStringLiteral("dispose")));
        QCOMPARE(m_audioEvents.first(), QStringLiteral("stop"));
        QVERIFY(m_audioEvents.indexOf(QStringLiteral("stop")) < m_audioEvents.indexOf(QStringLiteral("dispose")));
    }
};

// The class declares Q_OBJECT in a .cpp file, so the generated moc file has to be included after
// it.
KESTROVA_WIDGET_TEST_MAIN(LessonPlayerLaunchTest)
#include "lesson_player_launch_test.moc"
