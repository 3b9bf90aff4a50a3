/*
 * Runs the level ladder screen against a test device's store and checks its loads, its error state
 * and the unlocking of stages. Each finished load adds "load" to a shared log and the refresh
 * actions add "refresh", so the tests both wait on that log and check the order in it. Work runs
 * in coroutines, which is why results are polled instead of read straight after a click. Each test
 * gets a new signed-in device and a fixed time, and the device goes away after the running tasks
 * have ended.
 */
#include "../arcade_journal_support.h"
#include "../arcade_practice_rounds.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/launch/arcade_launch_levels.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using arcade_journal::Device;
using practice_rounds::Round;

namespace {

// The checkpoint keys below spell this id out again, so the two have to change together.
const QString kGame = QStringLiteral("meteor_maths");

// Builds a round for one stage, with an id such as "play-1-2" that keeps stages apart. The grade
// of 4 matches the school grade given to the screen; the caller adds the launch level and stage
// metrics itself.
Round clearing(int level, int stage)
{
    return Round()
        .id(QStringLiteral("play-%1-%2").arg(level).arg(stage))
        .score(10, 10)
        .metric(QStringLiteral("launchVersion"), qlonglong(3))
        .metric(QStringLiteral("contentGrade"), qlonglong(4));
}

} // namespace

class LaunchLevelsScreenTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Device> m_device;
    // Counts run across the whole test and across each screen it opens, so a second screen
    // continues from the first one's total.
    QStringList m_log;

    // Builds the screen without showing it, so a test can finish its setup before the first load.
    // The school grade of "4" is what the tests later read back as track 4 and as the sole choice.
    std::unique_ptr<ArcadeLaunchLevels> screen(ArcadeLaunchLevels::StageAction onStage, ArcadeLaunchLevels::Refresh refresh,
                                               const QString &language = QStringLiteral("en"))
    {
        auto levels = std::make_unique<ArcadeLaunchLevels>(*ArcadeGameRepository::byId(kGame), std::move(onStage), language,
                                                           std::move(refresh), [](QString) -> QCoro::Task<> { co_return; },
                                                           ArcadePracticeGrades(Device::open(), {{"school_grade", "4"}}));
        // Connected before the caller shows the screen, so the first load cannot be missed.
        connect(levels.get(), &ArcadeLaunchLevels::loaded, this, [this] { m_log.append("load"); });
        levels->resize(600, 800);
        return levels;
    }

    static QPushButton *button(QWidget *screen, const QString &name)
    {
        // Gives null if no button has that name. The callers use the result directly, so the
        // ladder must already be on screen.
        return screen->findChild<QPushButton *>(name);
    }

private Q_SLOTS:
    void init()
    {
        m_log.clear();
        m_device = std::make_unique<Device>();
        m_device->signIn();
        Clock::setNow(QDateTime::fromString(QStringLiteral("2024-03-01T12:00:00.000Z"), Qt::ISODateWithMs));
    }

    void cleanup()
    {
        // Tasks may still be using the store, so they have to finish before the device is
        // destroyed.
        QTRY_COMPARE(ErrorZone::running(), 0);
        m_device.reset();
    }

    void firstShowLoadsRefreshesAndLoads_data()
    {
        // The codes are 0 for no refresh action, 1 for one that succeeds and 2 for one that
        // throws. The second load follows a missing or successful refresh, but not a failed one.
        QTest::addColumn<int>("refresh");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("with a refresh") << 1 << QStringList{"load", "refresh", "load"};
        QTest::newRow("without a refresh") << 0 << QStringList{"load", "load"};
        QTest::newRow("a failed refresh") << 2 << QStringList{"load", "refresh"};
    }

    void firstShowLoadsRefreshesAndLoads()
    {
        QFETCH(int, refresh);
        ArcadeLaunchLevels::Refresh action;
        if (refresh == 1)
            action = [this]() -> QCoro::Task<> { m_log.append("refresh"); co_return; };
        if (refresh == 2)
            action = [this]() -> QCoro::Task<> {
                m_log.append("refresh");
                throw StateError(QStringLiteral("offline"));
                // Never reached, but it makes the lambda a coroutine. The exception is then kept
                // in the task and surfaces when that is awaited, instead of escaping from the call
                // itself.
                co_return;
            };
        const auto levels = screen({}, action);
        levels->show();
        QTRY_COMPARE(ErrorZone::running(), 0);
        QTEST(m_log, "expected");
        QVERIFY(levels->progress().has_value());
        QCOMPARE(levels->track(), std::optional<int>(4));
        QCOMPARE(levels->choices(), QList<int>{4});
        // This holds for the failed refresh too: the progress from the first load stays and the
        // failure is not shown as a load error.
        QVERIFY(!levels->error().has_value());
        QVERIFY(button(levels.get(), "arcade-stage-1-1")->isEnabled());
        // With nothing recorded, stage 1-1 is open and 1-2 stays locked.
        QVERIFY(!button(levels.get(), "arcade-stage-1-2")->isEnabled());
    }

    void aDamagedRecordShowsTheErrorAndRetry()
    {
        const ArcadePlatformStore journal = Device::open();
        // Written before the screen exists, so that its first load meets the damaged record. The
        // key ends in "af", hence the screen opened in Afrikaans below.
        awaitTask(journal.saveFactoryCheckpoint("arcade_launch_v3_meteor_maths_4_af", QVariantMap{{"format", "broken"}}));
        const auto levels = screen({}, {}, "af");
        levels->show();
        // Both loads of the first show fail here, and the log still reaches 2: loaded is emitted
        // for failed loads as well.
        QTRY_COMPARE(m_log.size(), 2);
        QCOMPARE(levels->findChild<QLabel *>("arcade-levels-error")->text(), QStringLiteral("Vordering kon nie laai nie. Probeer weer."));
        QVERIFY(!levels->progress().has_value());

        // Replaces the damaged record under the same key. Having 1:1 passed with 2 stars is what
        // opens 1:2 after the retry.
        awaitTask(journal.saveFactoryCheckpoint("arcade_launch_v3_meteor_maths_4_af",
                                                QVariantMap{{"format", "arcade-launch-progress-v2"}, {"gameId", kGame},
                                                            {"stars", QVariantMap{{"1:1", qlonglong(2)}}},
                                                            {"passed", QVariantList{"1:1"}}}));
        QTest::mouseClick(button(levels.get(), "arcade-levels-retry"), Qt::LeftButton);
        // A retry is one load, taking the log from 2 to 3.
        QTRY_COMPARE(m_log.size(), 3);
        QVERIFY(!levels->findChild<QLabel *>("arcade-levels-error"));
        QVERIFY(button(levels.get(), "arcade-stage-1-2")->isEnabled());
        QCOMPARE(button(levels.get(), "arcade-stage-1-1")->accessibleName(), QStringLiteral("Fase 1, 2 sterre, speelbaar"));

        // A load that fails later keeps the ladder already shown.
        awaitTask(journal.saveFactoryCheckpoint("arcade_launch_v3_meteor_maths_4_af", QVariantMap{{"format", "broken"}}));
        // This screen has an empty stage action, and a click on a stage still reloads. That is how
        // the test triggers the failing load.
        QTest::mouseClick(button(levels.get(), "arcade-stage-1-1"), Qt::LeftButton);
        QTRY_COMPARE(m_log.size(), 4);
        QVERIFY(levels->error().has_value());
        QCOMPARE(levels->progress()->starsOf(ArcadeStage(1, 1)), 2);
    }

    void aStageRunsItsActionAndReloads()
    {
        QList<ArcadeStage> played;
        bool busyDuringPlay = false;
        // The action needs the screen, which does not exist until the action has been passed in.
        // The pointer is therefore filled after construction and before the first click.
        QPointer<ArcadeLaunchLevels> shown;
        const auto levels = screen(
            [&](ArcadeStage stage) -> QCoro::Task<> {
                played.append(stage);
                // Sampled inside the action because busy lasts only as long as the play. The
                // disabled button keeps a second play from starting meanwhile.
                busyDuringPlay = shown->busy() && !button(shown, "arcade-stage-1-1")->isEnabled();
                // Opened for grade 4 and English like the screen, so that the reload reads the
                // record written here.
                const ArcadeLaunchProgressStore store(Device::open(), 4, 1, QStringLiteral("en"));
                // Awaited so that the round is stored before the action ends; the reload that
                // follows could otherwise read the old progress.
                co_await store.record(stage, clearing(stage.level(), stage.stage())
                                                 .metric(QStringLiteral("launchLevel"), qlonglong(stage.level()))
                                                 .metric(QStringLiteral("launchStage"), qlonglong(stage.stage())));
            },
            {});
        shown = levels.get();
        levels->show();
        QTRY_COMPARE(m_log.size(), 2);
        QTest::mouseClick(button(levels.get(), "arcade-stage-1-1"), Qt::LeftButton);
        QTRY_COMPARE(m_log.size(), 3);
        QCOMPARE(played, QList<ArcadeStage>{ArcadeStage(1, 1)});
        QVERIFY(busyDuringPlay);
        QVERIFY(!levels->busy());
        QTRY_VERIFY(button(levels.get(), "arcade-stage-1-2")->isEnabled());

        // A failing play clears busy, reloads nothing and ends in the error zone.
        std::exception_ptr handled;
        // The handler writes to a local variable, so it is reset below before that variable goes
        // out of scope.
        ErrorZone::setHandler([&handled](std::exception_ptr error) { handled = error; });
        const auto failing = screen([](ArcadeStage) -> QCoro::Task<> {
            throw StateError(QStringLiteral("launch failed"));
            co_return;
        }, {});
        failing->show();
        // The log continues from 3: the second screen's two opening loads bring it to 5, and it
        // must stay there after the failed play.
        QTRY_COMPARE(m_log.size(), 5);
        QTest::mouseClick(button(failing.get(), "arcade-stage-1-1"), Qt::LeftButton);
        QTRY_VERIFY(handled != nullptr);
        ErrorZone::resetHandler();
        QCOMPARE(m_log.size(), 5);
        QVERIFY(!failing->busy());
        QVERIFY(button(failing.get(), "arcade-stage-1-1")->isEnabled());
    }
};

KESTROVA_WIDGET_TEST_MAIN(LaunchLevelsScreenTest)
#include "launch_levels_screen_test.moc"
