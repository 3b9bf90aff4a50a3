/*
 * Drives a GameAudioController through loading, switch toggles, activity changes, cues and
 * closing, and checks the order of the resulting music calls, the saved preferences and the change
 * signals. Most tests give the controller coroutines that write to a call log, and a gate can hold
 * one of them open so that further requests queue behind it. The lesson and memory tests instead
 * run against a real ArcadeAudioService whose players only record events. Tests share one
 * temporary directory, but a fresh preferences file and an empty log are set up before each test,
 * so saved switches do not carry over.
 */
#include "await_task.h"
#include "test_environment.h"

#include "core/kestrova_application.h"

#include "platform/assets/arcade_audio_player.h"
#include "features/services/game_kit/common/flagship_text.h"
#include "features/services/game_kit/common/game_audio_controller.h"
#include "features/services/game_kit/common/memory_audio_controller.h"
#include "platform/preferences.h"
#include "features/services/app_services/arcade_audio_service.h"

#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// The music and cue functions a game hands in, recording their calls; a gate makes a music
// function slow until the test opens it.
struct AudioCallLog
{
    // Calls in the order they happened. A music function adds its name on entry and the name plus
    // " done" on exit, so an overlap would show as "stop", "start", "stop done" instead of
    // finished pairs.
    QStringList calls;
    int running = 0;
    // Highest value running has reached. A final value of 1 proves that no two music functions
    // were ever in progress together. Clearing calls does not reset it, so it also covers the load
    // made by loadedGame().
    int mostRunning = 0;
    // Without a value the music function finishes without suspending. With one it waits until the
    // test completes the result, since copies of a SharedResult share their state.
    std::optional<SharedResult<>> startGate;
    std::optional<SharedResult<>> stopGate;

    // Both parameters are taken by value because a coroutine keeps them in its frame across the
    // suspension. The gate is therefore fixed at the call: one set in the log later affects only
    // later calls.
    QCoro::Task<> music(QString what, std::optional<SharedResult<>> gate)
    {
        calls << what;
        mostRunning = std::max(mostRunning, ++running);
        if (gate)
            co_await *gate;
        --running;
        calls << what + QStringLiteral(" done");
    }

    // The three callbacks capture this, so the log must outlive the controller and stay at the
    // same address.
    std::unique_ptr<GameAudioController> make(const QString &prefix, Preferences *prefs, bool defaultMusic = true)
    {
        return std::make_unique<GameAudioController>(
            prefix, [this] { return music(QStringLiteral("start"), startGate); },
            [this] { return music(QStringLiteral("stop"), stopGate); },
            [this](const QString &cue) { calls << QStringLiteral("cue ") + cue; }, defaultMusic, prefs);
    }
    // Counts whole entries that are equal, not substrings, so "stop" does not also count "stop
    // done".
    int count(const QString &call) const { return int(calls.count(call)); }
};

// Makes no sound and writes play and stop calls into a list that the test owns. The list must
// outlive the player. Volume, looping, source and dispose calls leave no trace, so the event
// checks are not disturbed by them.
class MusicRecordingPlayer : public ArcadeAudioPlayer
{
public:
    MusicRecordingPlayer(int id, QStringList *events) : m_id(id), m_events(events) {}
    void setVolume(int) override {}
    void setLooping(bool) override {}
    void setSource(const QString &) override {}
    void play(const QString &filePath) override
    {
        // Keeps only the part after the last slash, so player 2 playing "a/b/flip.wav" gives "p2
        // play flip.wav" and the checks do not depend on the asset folder.
        m_events->append(QStringLiteral("p%1 play %2").arg(m_id).arg(filePath.section(QLatin1Char('/'), -1)));
    }
    void stop() override { m_events->append(QStringLiteral("p%1 stop").arg(m_id)); }
    void dispose() override {}

private:
    int m_id;
    QStringList *m_events;
};

} // namespace

class GameAudioControllerTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Never reset, so names stay unique within the shared directory: the first test uses
    // prefs-1.ini and the next prefs-2.ini.
    int m_files = 0;
    std::unique_ptr<Preferences> m_prefs;
    AudioCallLog m_log;

    // Returns a controller whose load has fully finished. The log then already holds "start" and
    // "start done", which is why callers that compare the whole log clear it first.
    std::unique_ptr<GameAudioController> loadedGame(const QString &prefix = QStringLiteral("memory.audio"))
    {
        auto controller = m_log.make(prefix, m_prefs.get());
        awaitTask(controller->load());
        return controller;
    }

private Q_SLOTS:
    void init()
    {
        // Qt Test calls init() before each test function and each data row, so rows of one table
        // do not see each other's saved values.
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_files)));
        // Assigns in place, which also drops any gate left by the previous test, so a later music
        // call cannot wait on a result nobody will complete.
        m_log = AudioCallLog{};
    }

    void defaultsAndSavedSwitches_data()
    {
        QTest::addColumn<bool>("defaultMusic");
        // An invalid QVariant stands for "nothing saved", which a plain bool could not tell apart
        // from a saved false.
        QTest::addColumn<QVariant>("savedMusic");
        QTest::addColumn<bool>("music");
        QTest::newRow("game, nothing saved") << true << QVariant() << true;
        QTest::newRow("music off by default, nothing saved") << false << QVariant() << false;
        QTest::newRow("saved off") << true << QVariant(false) << false;
        QTest::newRow("saved on over an off default") << false << QVariant(true) << true;
    }

    void defaultsAndSavedSwitches()
    {
        QFETCH(bool, defaultMusic);
        QFETCH(QVariant, savedMusic);
        QFETCH(bool, music);
        if (savedMusic.isValid())
            m_prefs->setBool(QStringLiteral("g.music"), savedMusic.toBool());
        auto controller = m_log.make(QStringLiteral("g"), m_prefs.get(), defaultMusic);
        QSignalSpy changed(controller.get(), &GameAudioController::changed);
        // Both switches read as on until the load finishes, even in the rows where the music
        // default is off.
        QVERIFY(controller->musicEnabled() && controller->effectsEnabled() && !controller->isLoaded());

        awaitTask(controller->load());
        QVERIFY(controller->isLoaded());
        QCOMPARE(controller->musicEnabled(), music);
        QVERIFY(controller->effectsEnabled());
        // One signal is expected in all rows, including those where the loaded values equal the
        // ones shown before the load.
        QCOMPARE(changed.count(), 1);
        // A load that ends with music off still runs the stop function rather than doing nothing.
        QCOMPARE(m_log.calls, QStringList({music ? QStringLiteral("start") : QStringLiteral("stop"),
                                           music ? QStringLiteral("start done") : QStringLiteral("stop done")}));
        // Loading saves nothing.
        QCOMPARE(m_prefs->contains(QStringLiteral("g.effects")), false);
    }

    void nothingBeforeLoad()
    {
        auto controller = m_log.make(QStringLiteral("g"), m_prefs.get());
        QSignalSpy changed(controller.get(), &GameAudioController::changed);
        // Toggles before the load complete normally but are ignored: no switch flips, no key is
        // written and no music function runs. A flip here could otherwise be overwritten by the
        // saved value once it arrives.
        awaitTask(controller->toggleMusic());
        awaitTask(controller->toggleEffects());
        controller->cue(QStringLiteral("flip"));
        QVERIFY(controller->musicEnabled() && controller->effectsEnabled());
        QCOMPARE(changed.count(), 0);
        QVERIFY(m_prefs->keys().isEmpty());
        QVERIFY(m_log.calls.isEmpty());
    }

    void cueGating_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("played");
        QTest::newRow("before load") << QStringLiteral("unloaded") << false;
        QTest::newRow("effects off") << QStringLiteral("effects off") << false;
        QTest::newRow("inactive") << QStringLiteral("inactive") << false;
        QTest::newRow("after close") << QStringLiteral("closed") << false;
        QTest::newRow("loaded, effects on, active, open") << QStringLiteral("open") << true;
        QTest::newRow("music off does not matter") << QStringLiteral("music off") << true;
    }

    void cueGating()
    {
        QFETCH(QString, situation);
        QFETCH(bool, played);
        auto controller = m_log.make(QStringLiteral("g"), m_prefs.get());
        if (situation != QLatin1String("unloaded"))
            awaitTask(controller->load());
        if (situation == QLatin1String("effects off"))
            awaitTask(controller->toggleEffects());
        if (situation == QLatin1String("music off"))
            awaitTask(controller->toggleMusic());
        if (situation == QLatin1String("inactive"))
            awaitTask(controller->setActive(false));
        // Wraps the SharedResult in a task, the form awaitTask is given elsewhere. The result is
        // passed by value so that the coroutine frame holds its own copy while it waits.
        if (situation == QLatin1String("closed"))
            awaitTask([](SharedResult<> r) -> QCoro::Task<> { co_await r; }(controller->close()));
        controller->cue(QStringLiteral("match"));
        QCOMPARE(m_log.count(QStringLiteral("cue match")), played ? 1 : 0);
    }

    void lastLifecycleChangeWinsAndStepsNeverOverlap()
    {
        auto controller = loadedGame();
        m_log.calls.clear();
        QSignalSpy changed(controller.get(), &GameAudioController::changed);
        SharedResult<> stopGate;
        // Has to be set before setActive(false), because the stop function copies the gate at the
        // moment it is called.
        m_log.stopGate = stopGate;

        // The tasks are kept instead of awaited so that all three requests are pending together.
        // The first step starts within the call, which is why "stop" is already logged below.
        QCoro::Task<> away = controller->setActive(false);
        QCoro::Task<> back = controller->setActive(true);
        QCoro::Task<> backAgain = controller->setActive(true); // no change: no step
        QCOMPARE(m_log.calls, QStringList({QStringLiteral("stop")}));
        // The condition is never true, so this only lets pending work run until the limit passes.
        // A start that failed to wait for the held stop would show up in the log now.
        QVERIFY(detail::spinUntil([] { return false; }, 20) == false);
        QCOMPARE(m_log.calls, QStringList({QStringLiteral("stop")}));

        stopGate.complete();
        awaitTask(std::move(backAgain));
        awaitTask(std::move(away));
        awaitTask(std::move(back));
        QCOMPARE(m_log.calls, QStringList({QStringLiteral("stop"), QStringLiteral("stop done"), QStringLiteral("start"),
                                           QStringLiteral("start done")}));
        QCOMPARE(m_log.mostRunning, 1);
        QVERIFY(controller->isActive());
        // Activity changes are not announced through changed(); the signal accompanies loading and
        // the two switches.
        QCOMPARE(changed.count(), 0);
    }

    void stepDecidesAtItsTurn()
    {
        // A toggle off queued behind a slow start, then on again: each step looks at the switch
        // when it runs, so the music ends playing.
        auto controller = m_log.make(QStringLiteral("g"), m_prefs.get());
        SharedResult<> startGate;
        m_log.startGate = startGate;
        QCoro::Task<> load = controller->load();
        // Makes sure the start function is really suspended at its gate before the toggles are
        // queued behind it.
        QVERIFY(detail::spinUntil([this] { return m_log.running == 1; }, 2000));
        QCoro::Task<> off = controller->toggleMusic();
        // Both flips happen while the start is still held: the switch goes on, off, on. When the
        // gate opens, the step queued by the first toggle finds music on, so no "stop" is ever
        // logged.
        QCoro::Task<> on = controller->toggleMusic();
        startGate.complete();
        awaitTask(std::move(load));
        awaitTask(std::move(off));
        awaitTask(std::move(on));
        QCOMPARE(m_log.calls.last(), QStringLiteral("start done"));
        QCOMPARE(m_log.count(QStringLiteral("stop")), 0);
        QCOMPARE(m_log.mostRunning, 1);
        // The saved value is that of the last toggle, so the file agrees with the switch in
        // memory.
        QCOMPARE(m_prefs->getBool(QStringLiteral("g.music")), std::optional<bool>(true));
    }

    void closeIsSharedAndFinal()
    {
        auto controller = loadedGame();
        m_log.calls.clear();
        SharedResult<> stopGate;
        m_log.stopGate = stopGate;

        SharedResult<> first = controller->close();
        SharedResult<> second = controller->close();
        // The controller counts as closed at once, while its stop function is still held at the
        // gate.
        QVERIFY(controller->isClosed());
        QVERIFY(!first.isDone() && !second.isDone());
        stopGate.complete();
        QVERIFY(detail::spinUntil([&] { return first.isDone(); }, 2000));
        QVERIFY(second.isDone());
        // The second close() joined the first: both results completed, yet the stop function ran
        // only once.
        QCOMPARE(m_log.calls, QStringList({QStringLiteral("stop"), QStringLiteral("stop done")}));

        // Closed is final.
        QSignalSpy changed(controller.get(), &GameAudioController::changed);
        awaitTask(controller->setActive(false));
        awaitTask(controller->toggleMusic());
        awaitTask(controller->toggleEffects());
        awaitTask(controller->load());
        controller->cue(QStringLiteral("flip"));
        // The switches and the activity flag keep the values they had at closing, since none of
        // the calls above takes effect.
        QVERIFY(controller->musicEnabled() && controller->effectsEnabled() && controller->isActive());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(m_log.calls.size(), 2);
        QVERIFY(!m_prefs->contains(QStringLiteral("memory.audio.music")));
    }

    void loadFinishingAfterCloseTouchesNothing()
    {
        // Both values are saved as off, the opposite of what an unloaded controller reports, so
        // switches that still read as on prove the loaded values were not applied.
        m_prefs->setBool(QStringLiteral("g.music"), false);
        m_prefs->setBool(QStringLiteral("g.effects"), false);
        auto controller = m_log.make(QStringLiteral("g"), m_prefs.get());
        QSignalSpy changed(controller.get(), &GameAudioController::changed);
        QCoro::Task<> load = controller->load();
        // Closes while the load task is still held, not awaited. The load must notice this when it
        // resumes and leave the state alone.
        SharedResult<> closing = controller->close();
        awaitTask(std::move(load));
        QVERIFY(detail::spinUntil([&] { return closing.isDone(); }, 2000));
        QVERIFY(!controller->isLoaded());
        QVERIFY(controller->musicEnabled() && controller->effectsEnabled());
        QCOMPARE(changed.count(), 0);
        // Closing runs the stop function even though music was never started here, and the
        // abandoned load adds no start.
        QCOMPARE(m_log.calls, QStringList({QStringLiteral("stop"), QStringLiteral("stop done")}));
    }

    void disposeClosesAndDropsListeners()
    {
        auto controller = loadedGame();
        m_log.calls.clear();
        int heard = 0;
        connect(controller.get(), &GameAudioController::changed, this, [&heard] { ++heard; });
        controller->dispose();
        QVERIFY(controller->isClosed());
        // The test follows the end of the stop through the log, after dispose() has already marked
        // the controller as closed.
        QVERIFY(detail::spinUntil([this] { return m_log.count(QStringLiteral("stop done")) == 1; }, 2000));
        // The queued stop runs to its end even when the controller is gone.
        controller.reset();
        QCOMPARE(heard, 0);
    }

    void prefixesKeepTheirOwnSwitches()
    {
        auto bee = loadedGame(QStringLiteral("spelling_bee.audio"));
        auto mystery = loadedGame(QStringLiteral("diraziru.audio"));
        QSignalSpy beeChanged(bee.get(), &GameAudioController::changed);
        awaitTask(bee->toggleMusic());
        awaitTask(bee->toggleEffects());
        QCOMPARE(beeChanged.count(), 2);
        QVERIFY(!bee->musicEnabled() && !bee->effectsEnabled());
        QVERIFY(mystery->musicEnabled() && mystery->effectsEnabled());

        // A second Preferences object reads the same file, which shows that the toggles had
        // reached the disk by the time their tasks finished.
        Preferences reread(m_prefs->filePath());
        QCOMPARE(reread.getBool(QStringLiteral("spelling_bee.audio.music")), std::optional<bool>(false));
        QCOMPARE(reread.getBool(QStringLiteral("spelling_bee.audio.effects")), std::optional<bool>(false));
        // A game whose switches were never toggled leaves no key behind, so it keeps following its
        // default.
        QVERIFY(!reread.contains(QStringLiteral("diraziru.audio.music")));

        // Declared before the controllers that use it, so it is destroyed after them and their
        // captured pointer stays valid.
        AudioCallLog otherLog;
        auto again = otherLog.make(QStringLiteral("spelling_bee.audio"), &reread);
        awaitTask(again->load());
        QVERIFY(!again->musicEnabled() && !again->effectsEnabled());
        auto otherGame = otherLog.make(QStringLiteral("diraziru.audio"), &reread);
        awaitTask(otherGame->load());
        QVERIFY(otherGame->musicEnabled() && otherGame->effectsEnabled());
    }

    void failedWriteReachesTheToggleCaller()
    {
        // A folder where the file should be blocks every write.
        const QString blocked = m_dir.filePath(QStringLiteral("blocked-%1.ini").arg(++m_files));
        QVERIFY(QDir().mkpath(blocked));
        Preferences prefs(blocked);
        auto controller = m_log.make(QStringLiteral("g"), &prefs);
        // Loading works despite the unusable path and leaves the switches at their defaults, so
        // the toggle below turns music off.
        awaitTask(controller->load());
        m_log.calls.clear();
        QSignalSpy changed(controller.get(), &GameAudioController::changed);

        QVERIFY_THROWS_EXCEPTION(PreferencesException, awaitTask(controller->toggleMusic()));
        // A failed save does not roll the switch back: the new value holds in memory although the
        // caller gets the exception.
        QVERIFY(!controller->musicEnabled());
        // The music still followed the switch before the failure was reported.
        QCOMPARE(m_log.calls, QStringList({QStringLiteral("stop"), QStringLiteral("stop done")}));

        QVERIFY_THROWS_EXCEPTION(PreferencesException, awaitTask(controller->toggleEffects()));
        QVERIFY(!controller->effectsEnabled());
        // Both toggles announced their change even though both ended in an exception.
        QCOMPARE(changed.count(), 2);
    }

    void lessonInstanceDrivesTheSoundService()
    {
        // Captured by reference in the player factory below, so the list and the counter are
        // declared before the service and outlive it.
        QStringList events;
        int made = 0;
        const auto service = ArcadeAudioService::create(
            [&] { return std::make_shared<MusicRecordingPlayer>(++made, &events); });
        auto lesson = GameAudioController::forLesson(service, m_prefs.get());
        QCOMPARE(lesson->prefix(), QStringLiteral("lesson_audio"));

        awaitTask(lesson->load());
        // The lesson instance starts with music off and effects on when nothing is saved, unlike
        // the memory instance, which starts with both on.
        QVERIFY(!lesson->musicEnabled() && lesson->effectsEnabled());
        QCOMPARE(service->currentMusicKey(), std::nullopt);
        // The spaces around "play" match the recorded form "p1 play name", whichever player made
        // the entry.
        QVERIFY(events.filter(QStringLiteral(" play ")).isEmpty());

        awaitTask(lesson->toggleMusic());
        QCOMPARE(service->currentMusicKey(), std::optional<QString>(QStringLiteral("lesson")));
        QCOMPARE(m_prefs->getBool(QStringLiteral("lesson_audio.music")), std::optional<bool>(true));
        QCOMPARE(events.filter(QStringLiteral("play starlight_loop.wav")).size(), 1);

        lesson->cue(QStringLiteral("launch"));
        // The cue name and the file differ here: "launch" plays flip.wav. The cue gives nothing to
        // await, so the test polls the events.
        QVERIFY(detail::spinUntil([&] { return !events.filter(QStringLiteral("play flip.wav")).isEmpty(); }, 5000));

        awaitTask(lesson->setActive(false));
        QCOMPARE(service->currentMusicKey(), std::nullopt);
        awaitTask(lesson->setActive(true));
        // Returning to the active state brings the same music back, because the switch stayed on
        // while the lesson was inactive.
        QCOMPARE(service->currentMusicKey(), std::optional<QString>(QStringLiteral("lesson")));

        SharedResult<> closing = lesson->close();
        QVERIFY(detail::spinUntil([&] { return closing.isDone(); }, 5000));
        QCOMPARE(service->currentMusicKey(), std::nullopt);
        QVERIFY(events.last().endsWith(QStringLiteral(" stop")));
    }

    void memoryInstanceDrivesTheSoundService()
    {
        QStringList events;
        int made = 0;
        const auto service = ArcadeAudioService::create(
            [&] { return std::make_shared<MusicRecordingPlayer>(++made, &events); });
        MemoryAudioController memory(service, m_prefs.get());
        QCOMPARE(memory.prefix(), QStringLiteral("memory.audio"));
        QVERIFY(memory.defaultMusicEnabled());

        awaitTask(memory.load());
        QVERIFY(memory.musicEnabled() && memory.effectsEnabled());
        QCOMPARE(service->currentMusicKey(), std::optional<QString>(QStringLiteral("memory_match")));
        QCOMPARE(events.filter(QStringLiteral("play garden_loop.wav")).size(), 1);

        // For this instance each of the four cue names equals its file name, so "match" must lead
        // to match.wav. Waiting inside the loop lets one cue be heard before the next is sent.
        for (const QString cue : {"flip", "match", "miss", "complete"}) {
            memory.cue(cue);
            QVERIFY2(detail::spinUntil([&] { return !events.filter(QStringLiteral("play %1.wav").arg(cue)).isEmpty(); },
                                       5000),
                     qPrintable(cue));
        }

        awaitTask(memory.toggleMusic());
        QCOMPARE(service->currentMusicKey(), std::nullopt);
        QCOMPARE(m_prefs->getBool(QStringLiteral("memory.audio.music")), std::optional<bool>(false));
        SharedResult<> closing = memory.close();
        QVERIFY(detail::spinUntil([&] { return closing.isDone(); }, 5000));
    }

    void memoryMusicSavedOffStartsSilent()
    {
        QStringList events;
        const auto service = ArcadeAudioService::create(
            [&] { return std::make_shared<MusicRecordingPlayer>(1, &events); });
        // The memory instance has music on by default, so silence after loading can only come from
        // this saved value.
        m_prefs->setBool(QStringLiteral("memory.audio.music"), false);
        MemoryAudioController memory(service, m_prefs.get());
        awaitTask(memory.load());
        QVERIFY(!memory.musicEnabled());
        QCOMPARE(service->currentMusicKey(), std::nullopt);
        QVERIFY(events.filter(QStringLiteral(" play ")).isEmpty());
        SharedResult<> closing = memory.close();
        QVERIFY(detail::spinUntil([&] { return closing.isDone(); }, 5000));
    }

    void flagshipTextShowsItsTextUnchanged()
    {
        QFont heading;
        heading.setPixelSize(31);
        FlagshipText plain(QStringLiteral("MEMORY MATCH"));
        QCOMPARE(plain.text(), QStringLiteral("MEMORY MATCH"));
        QCOMPARE(plain.textFormat(), Qt::PlainText);
        // A label outside any language scope reports false; the same check on the label inside the
        // scope below reports true.
        QVERIFY(!FlagshipLanguage::isAf(&plain));

        auto *inside = new FlagshipText(QStringLiteral("MEMORY MATCH"), {heading, QColor(0xFF, 0xD7, 0x82)});
        FlagshipLanguage scope(true, inside);
        QVERIFY(FlagshipLanguage::isAf(inside));
        // Being inside the scope changes what isAf() reports but not the text, and the font and
        // colour passed in are kept as well.
        QCOMPARE(inside->text(), QStringLiteral("MEMORY MATCH"));
        QCOMPARE(inside->font().pixelSize(), 31);
        QCOMPARE(inside->palette().color(QPalette::WindowText), QColor(0xFF, 0xD7, 0x82));

        // Tags must appear as typed characters. With Qt's automatic format detection, a QLabel
        // would render this string as bold text and hide the tags.
        FlagshipText markup(QStringLiteral("<b>Level 3</b>"));
        QCOMPARE(markup.textFormat(), Qt::PlainText);
        QCOMPARE(markup.text(), QStringLiteral("<b>Level 3</b>"));
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the generated moc code has to be included after
// it, where the full class is visible.
KESTROVA_WIDGET_TEST_MAIN(GameAudioControllerTest)

#include "game_audio_controller_test.moc"
