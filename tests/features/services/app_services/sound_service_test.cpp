/*
 * Drives ArcadeAudioService with players that write their calls to a list and a loader that counts
 * and can delay each asset, then compares the list with the exact calls expected. The service gets
 * both through create(), so one list shows which player was used, in what order, and what was left
 * out. Delays let one request overtake another while an asset is being copied to the audio cache.
 * The fixture fields are shared by the players, the loader and the tests, and init() resets them
 * before each row. The last test uses real media players instead.
 */
#include "await_task.h"
#include "log_capture.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "platform/assets/arcade_audio_player.h"
#include "platform/assets/asset_manifest_cache.h"
#include "core/kestrova_application.h"
#include "features/services/app_services/arcade_audio_service.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

namespace {

// sound_bundle.qrc: every sound of the service, the word-mystery ones with mixed-case names
// ("Diraziru_Words/Correct.WAV"), and no "memory_match/miss.wav".
const QString kBundle = QStringLiteral(":/sound_bundle");
// Lesson, arcade home and factory music all play this file, so the tests tell them apart by volume
// and by currentMusicKey(), not by path.
const QString kStarlight = QStringLiteral("assets/sounds/arcade_s/starlight_loop.wav");
const QString kMissingMiss = QStringLiteral("assets/sounds/memory_match/miss.wav");

// The trailing slash matters: relative() cuts exactly this prefix, and the tests append an asset
// key directly to get the path of its copy. init() deletes the whole directory.
QString audioCacheRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/audio_cache/");
}

// Records every call as "p<n> <what>", with file paths relative to the audio cache.
class RecordingPlayer : public ArcadeAudioPlayer
{
public:
    // The event list is borrowed from the test and must outlive the player. The failing flag is
    // copied here, so changing it in the fixture affects just the players made afterwards.
    RecordingPlayer(int id, QStringList *events, bool failing) : m_id(id), m_events(events), m_failing(failing) {}

    void setVolume(int volume) override { record(QStringLiteral("volume %1").arg(volume)); }
    void setLooping(bool looping) override { record(looping ? QStringLiteral("loop") : QStringLiteral("once")); }
    void setSource(const QString &filePath) override { record(QStringLiteral("open ") + relative(filePath)); }
    void play(const QString &filePath) override { record(QStringLiteral("play ") + relative(filePath)); }
    void stop() override { record(QStringLiteral("stop")); }
    void dispose() override { record(QStringLiteral("dispose")); }

private:
    static QString relative(const QString &path)
    {
        // A path in the cache is reduced to its asset key, such as
        // "assets/sounds/memory_match/flip.wav". Any other path gets a prefix that matches no
        // expected event, so playing straight from the bundle would fail the comparison.
        return path.startsWith(audioCacheRoot()) ? path.mid(audioCacheRoot().size()) : QStringLiteral("outside cache: ") + path;
    }
    void record(const QString &what)
    {
        // Throws before appending, so a failing player leaves no events. This covers stop() and
        // dispose() as well as playback.
        if (m_failing)
            throw AppException(QStringLiteral("player broke"));
        m_events->append(QStringLiteral("p%1 %2").arg(m_id).arg(what));
    }

    int m_id;
    QStringList *m_events;
    bool m_failing;
};

// The key is taken by value because the coroutine may be suspended while the caller goes on, and a
// reference could dangle by then. The asset is read after the delay, so a slow asset holds up
// whatever waits for its bytes.
QCoro::Task<QByteArray> delayedLoad(QString key, int delayMs)
{
    if (delayMs > 0) {
        SharedResult<> elapsed;
        QTimer::singleShot(delayMs, qApp, [elapsed]() mutable { elapsed.complete(); });
        co_await elapsed;
    }
    co_return AssetManifestCache::loadAsset(key);
}

QCoro::Task<> startMusicStep(ArcadeAudioService &service, const QString &step)
{
    if (step == QLatin1String("lesson"))
        return service.playLessonMusic();
    if (step == QLatin1String("arcade_home"))
        return service.playArcadeHomeMusic();
    if (step == QLatin1String("memory_match"))
        return service.playMemoryMatchMusic();
    if (step == QLatin1String("dir_aziru_words"))
        return service.playDirAziruWordsMusic();
    // Any step not matched above ends here, not just "stop", so a misspelt name in a row would
    // stop the music instead of failing.
    return service.stopMusic();
}

// Starts every task before awaiting any, so that they overlap.
void settleTogether(std::vector<QCoro::Task<>> tasks)
{
    // QCoro tasks begin running when they are created, so the overlap already exists when this is
    // called. The loop just waits for each one to finish.
    for (QCoro::Task<> &task : tasks)
        awaitTask(std::move(task));
}

QStringList musicStarted(const QString &volume, const QString &file)
{
    return {QStringLiteral("p1 volume ") + volume, QStringLiteral("p1 loop"), QStringLiteral("p1 play ") + file};
}

} // namespace

class SoundServiceTest : public QObject
{
    Q_OBJECT

    QStringList m_events;
    QHash<QString, int> m_loads;
    QHash<QString, int> m_delaysMs;
    int m_made = 0;
    bool m_failing = false;

    // Player ids follow the order of creation, starting with p1, because m_made is incremented
    // before use. Both lambdas read the fixture when they are called, so delays and the failing
    // flag can be set until the service asks for a player or an asset. They capture this, so the
    // service must not be used after the fixture is gone.
    std::shared_ptr<ArcadeAudioService> makeService()
    {
        return ArcadeAudioService::create(
            [this] { return std::make_shared<RecordingPlayer>(++m_made, &m_events, m_failing); },
            [this](QString key) {
                // Counted on request, before any delay, so a load that is later given up still
                // shows in m_loads.
                ++m_loads[key];
                return delayedLoad(key, m_delaysMs.value(key));
            });
    }

private Q_SLOTS:
    // Qt Test calls this before each data row, not once per function. The _data functions run
    // before it, so they cannot rely on the state set here.
    void init()
    {
        AssetManifestCache::setBundleRootForTesting(kBundle);
        // Copies left by an earlier row would otherwise be found again, and the "absent" row of
        // cacheFile() would no longer start without a file.
        QDir(audioCacheRoot()).removeRecursively();
        m_events.clear();
        m_loads.clear();
        m_delaysMs.clear();
        m_made = 0;
        m_failing = false;
    }
    // The bundle root is global to the process, so it is put back after the last test.
    void cleanupTestCase() { AssetManifestCache::setBundleRootForTesting({}); }

    void sharedAndOwnServices()
    {
        // instance() must return the same object on each call, while forLesson() and forGame()
        // each give a separate one, so their music and players are not shared.
        QCOMPARE(&ArcadeAudioService::instance(), &ArcadeAudioService::instance());
        const auto lesson = ArcadeAudioService::forLesson();
        const auto game = ArcadeAudioService::forGame();
        QVERIFY(lesson && game && lesson != game && lesson.get() != &ArcadeAudioService::instance());
    }

    void music_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("together"); // every step started before any is awaited
        QTest::addColumn<QString>("slowAsset");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("currentKey");

        const QString garden = QStringLiteral("assets/sounds/memory_match/garden_loop.wav");
        // The second request for the same key adds nothing: one start is recorded for two calls.
        // The next row shows that this also holds while the copy for the first is still being
        // made.
        QTest::newRow("same key twice") << QStringList{"lesson", "lesson"} << true << "" << musicStarted("12", kStarlight) << "lesson";
        QTest::newRow("same key twice, slow copy") << QStringList{"lesson", "lesson"} << true << kStarlight
                                                   << musicStarted("12", kStarlight) << "lesson";
        // The stop arrives before the copy is ready, so the lesson loop must not start when the
        // copy completes. No player receives a call, not even a stop, and no key stays current.
        QTest::newRow("stop overtakes a slow copy") << QStringList{"lesson", "stop"} << true << kStarlight << QStringList{} << "<none>";
        // The request overtaken while its copy is made gives up, whichever copy is slower.
        QTest::newRow("switch while the first copy is slow")
            << QStringList{"memory_match", "arcade_home"} << true << garden << musicStarted("22", kStarlight) << "arcade_home";
        QTest::newRow("switch while the second copy is slow")
            << QStringList{"memory_match", "arcade_home"} << true << kStarlight << musicStarted("22", kStarlight) << "arcade_home";
        // The key decides, not the file: both steps use the starlight loop, yet the second sets
        // volume 22 and plays again on p1. No stop is recorded between them, unlike in the next
        // row.
        QTest::newRow("another key restarts the same file")
            << QStringList{"lesson", "arcade_home"} << false << "" << musicStarted("12", kStarlight) + musicStarted("22", kStarlight)
            << "arcade_home";
        QTest::newRow("stop, then a mixed-case loop")
            << QStringList{"lesson", "stop", "dir_aziru_words"} << false << ""
            << musicStarted("12", kStarlight) + QStringList{"p1 stop"} + musicStarted("22", "assets/sounds/Diraziru_Words/Meadow_Loop.WAV")
            << "dir_aziru_words";
    }

    void music()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, together);
        QFETCH(QString, slowAsset);
        QFETCH(QStringList, expected);
        QFETCH(QString, currentKey);

        // Must be set before the first step is started, since the loader looks the delay up when
        // the asset is requested.
        if (!slowAsset.isEmpty())
            m_delaysMs.insert(slowAsset, 60);
        const auto service = makeService();
        std::vector<QCoro::Task<>> tasks;
        for (const QString &step : std::as_const(steps)) {
            tasks.push_back(startMusicStep(*service, step));
            if (!together)
                awaitTask(std::move(tasks.back()));
        }
        if (together)
            settleTogether(std::move(tasks));

        QCOMPARE(m_events, expected);
        QCOMPARE(service->currentMusicKey().value_or(QStringLiteral("<none>")), currentKey);
    }

    void cues_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("cue");
        QTest::addColumn<QList<bool>>("stillWanted");
        QTest::addColumn<QStringList>("expected");

        // Effects set the volume before playing and do not touch looping: played(24,
        // "memory_match/flip.wav") expects "p1 volume 24", then "p1 play
        // assets/sounds/memory_match/flip.wav".
        const auto played = [](int volume, const QString &file) {
            return QStringList{QStringLiteral("p1 volume %1").arg(volume), QStringLiteral("p1 play assets/sounds/") + file};
        };
        QTest::newRow("memory cue outside the set") << "memory" << "nope" << QList<bool>{} << QStringList{};
        QTest::newRow("lesson launch") << "lesson" << "launch" << QList<bool>{} << played(24, "memory_match/flip.wav");
        // The lesson set reuses sounds of the memory set at its own volume: complete.wav plays at
        // 24 here and at 48 for memory. Its cue names are separate too, so "flip" is ignored below
        // although "launch" plays flip.wav.
        QTest::newRow("lesson complete") << "lesson" << "complete" << QList<bool>{} << played(24, "memory_match/complete.wav");
        QTest::newRow("lesson cue outside the set") << "lesson" << "flip" << QList<bool>{} << QStringList{};
        QTest::newRow("memory match") << "memory" << "match" << QList<bool>{} << played(38, "memory_match/match.wav");
        QTest::newRow("memory complete") << "memory" << "complete" << QList<bool>{} << played(48, "memory_match/complete.wav");
        QTest::newRow("word mystery, mixed-case bundle")
            << "diraziru" << "correct" << QList<bool>{} << played(38, "Diraziru_Words/Correct.WAV");
        QTest::newRow("word mystery complete")
            << "diraziru" << "complete" << QList<bool>{} << played(48, "Diraziru_Words/Complete.WAV");
        QTest::newRow("word mystery outside the set") << "diraziru" << "flip" << QList<bool>{} << QStringList{};
        // stillWanted holds the answers the callback gives, one per question. The service asks
        // before it takes a player and again after setting the volume: true, true plays; false
        // alone touches no player; true, false leaves "p1 volume 48" without a play.
        QTest::newRow("ticket train") << "ticket" << "" << QList<bool>{true, true} << played(48, "ticket_train/complete.wav");
        QTest::newRow("ticket screen gone before lending") << "ticket" << "" << QList<bool>{false} << QStringList{};
        QTest::newRow("ticket screen gone after lending") << "ticket" << "" << QList<bool>{true, false} << QStringList{"p1 volume 48"};
    }

    void cues()
    {
        QFETCH(QString, set);
        QFETCH(QString, cue);
        // The list must hold as many answers as the service asks for, because takeFirst() needs a
        // list that is not empty.
        QFETCH(QList<bool>, stillWanted);
        QFETCH(QStringList, expected);

        const auto service = makeService();
        if (set == QLatin1String("lesson"))
            awaitTask(service->playLessonCue(cue));
        else if (set == QLatin1String("memory"))
            awaitTask(service->playMemoryCue(cue));
        else if (set == QLatin1String("diraziru"))
            awaitTask(service->playDiraziruCue(cue));
        else
            awaitTask(service->playTicketTrainComplete([answers = stillWanted]() mutable { return answers.takeFirst(); }));
        QCOMPARE(m_events, expected);
    }

    void effectsPoolLendsRoundRobin()
    {
        const auto service = makeService();
        // Six cues against a pool of four: the first four make p1 to p4 and record two events
        // each, which are the eight skipped below. The fifth cue, "match", must then go to p1 and
        // the sixth, "complete", to p2.
        const QStringList cues = {"flip", "match", "complete", "flip", "match", "complete"};
        for (const QString &cue : cues)
            awaitTask(service->playMemoryCue(cue));
        QCOMPARE(m_made, 4);
        QCOMPARE(m_events.mid(8), (QStringList{"p1 volume 38", "p1 play assets/sounds/memory_match/match.wav",
                                               "p2 volume 48", "p2 play assets/sounds/memory_match/complete.wav"}));
    }

    void missingSoundReportedOncePerService()
    {
        LogCapture log;
        const auto service = makeService();
        for (int request = 0; request < 3; ++request)
            awaitTask(service->playMemoryCue(QStringLiteral("miss")));
        // Three requests give one report of the missing asset and one load, so the failure is
        // remembered, but each request still logs that its effect failed. No player is called,
        // since there is no file to give it.
        QCOMPARE(log.count(QStringLiteral("Arcade audio asset missing from bundle: ") + kMissingMiss), 1);
        QCOMPARE(log.count(QStringLiteral("Arcade audio playEffect failed for %1: ").arg(kMissingMiss)), 3);
        QCOMPARE(m_loads.value(kMissingMiss), 1);
        QVERIFY(m_events.isEmpty());

        // The memory of missing assets belongs to the service: a new one reports the same asset
        // again, which brings the total to 2.
        awaitTask(makeService()->playMemoryCue(QStringLiteral("miss")));
        QCOMPARE(log.count(QStringLiteral("Arcade audio asset missing from bundle: ") + kMissingMiss), 2);
    }

    void cacheFile_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<bool>("kept");

        // Reads the bundle by its full path because this runs ahead of init(), which sets the
        // bundle root.
        QFile bundled(kBundle + QStringLiteral("/assets/sounds/memory_match/flip.wav"));
        QVERIFY(bundled.open(QIODevice::ReadOnly));
        const QByteArray bytes = bundled.readAll();
        // The null array stands for "no file": cacheFile() checks isNull() and writes nothing
        // beforehand.
        QTest::newRow("absent") << QByteArray() << false;
        // Works while the bundled sound is longer than 40 bytes; with a shorter one, left(40)
        // would return it whole and the row would describe a matching copy.
        QTest::newRow("cut short by an interrupted write") << bytes.left(40) << false;
        QTest::newRow("longer") << bytes + "tail" << false;
        // Has the right size but wrong content, so comparing lengths would not be enough to pass
        // this row.
        QTest::newRow("same length, other bytes") << QByteArray(bytes.size(), 'x') << false;
        QTest::newRow("the same from an earlier run") << bytes << true;
    }

    void cacheFile()
    {
        QFETCH(QByteArray, before);
        QFETCH(bool, kept);

        const QString key = QStringLiteral("assets/sounds/memory_match/flip.wav");
        const QString copy = audioCacheRoot() + key;
        // The old modification time shows whether the service wrote the file. An untouched copy
        // keeps it, while a rewritten one is dated now, about three days later. The check below
        // compares whole seconds, so a file system that drops fractions does not matter.
        const QDateTime longAgo = QDateTime::currentDateTime().addDays(-3);
        if (!before.isNull()) {
            QVERIFY(QDir().mkpath(QFileInfo(copy).absolutePath()));
            QFile file(copy);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(before);
            // The bytes must reach the file before its time is set; a buffer written out on
            // closing would set the time to now again.
            QVERIFY(file.flush());
            QVERIFY(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
        }
        const auto service = makeService();
        // Two cues from different sets use the same sound, so both play from one copy. The asset
        // is loaded once even when a matching copy exists, since its bytes are needed for the
        // comparison.
        awaitTask(service->playMemoryCue(QStringLiteral("flip")));
        awaitTask(service->playLessonCue(QStringLiteral("launch")));

        QFile file(copy);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), AssetManifestCache::loadAsset(key));
        // A copy that already matches is not written again.
        QCOMPARE(QFileInfo(copy).lastModified().secsTo(longAgo) == 0, kept);
        QCOMPARE(m_loads.value(key), 1);
        QCOMPARE(m_events.filter(QStringLiteral("play ") + key).size(), 2);
    }

    void factoryCue_data()
    {
        QTest::addColumn<QString>("cue");
        QTest::addColumn<int>("volume");
        QTest::addColumn<QStringList>("expected");

        // Zero and negative volumes skip the cue before any player is called, rather than playing
        // it silently. Values above 100 are lowered to 100, as the third row shows with 150.
        QTest::newRow("volume 0") << "press" << 0 << QStringList{};
        QTest::newRow("negative volume") << "press" << -5 << QStringList{};
        QTest::newRow("150 is clamped to 100")
            << "press" << 150 << QStringList{"p1 volume 100", "p1 play assets/sounds/factory_m10_press.wav"};
        QTest::newRow("collection at 35")
            << "collection" << 35 << QStringList{"p1 volume 35", "p1 play assets/sounds/factory_m10_collection.wav"};
        // The volume is valid here and "flip" is a memory cue, so the name alone is what rules it
        // out.
        QTest::newRow("not a factory cue") << "flip" << 50 << QStringList{};
    }

    void factoryCue()
    {
        QFETCH(QString, cue);
        QFETCH(int, volume);
        QFETCH(QStringList, expected);

        awaitTask(makeService()->playFactoryCue(cue, volume));
        QCOMPARE(m_events, expected);
    }

    void factoryPreparationOpensAheadOfUse()
    {
        const auto service = makeService();
        awaitTask(service->prepareFactoryAudio());
        // Preparation opens files without playing them: the music player first, then four effect
        // players with one cue each.
        QCOMPARE(m_events, (QStringList{"p1 open " + kStarlight, "p2 open assets/sounds/factory_m10_press.wav",
                                        "p3 open assets/sounds/factory_m10_success.wav",
                                        "p4 open assets/sounds/factory_m10_error.wav",
                                        "p5 open assets/sounds/factory_m10_collection.wav"}));

        m_events.clear();
        // The cue "complete" is not among the prepared ones, yet no sixth player is made: the pool
        // lends p2, its first, which had the press sound open. The music then starts on p1, and
        // playFactoryMusic() ends by setting volume 12 once more.
        awaitTask(service->playFactoryCue(QStringLiteral("complete"), 60));
        awaitTask(service->playFactoryMusic());
        QCOMPARE(m_events, (QStringList{"p2 volume 60", "p2 play assets/sounds/factory_m10_complete.wav"}
                            + musicStarted("12", kStarlight) + QStringList{"p1 volume 12"}));
        QCOMPARE(service->currentMusicKey().value_or(QString()), QStringLiteral("factory"));
    }

    void factoryStopDuringPreparation_data()
    {
        QTest::addColumn<QString>("slowAsset");
        QTest::newRow("while copying the loop") << kStarlight;
        QTest::newRow("while copying a cue") << "assets/sounds/factory_m10_error.wav";
    }

    void factoryStopDuringPreparation()
    {
        QFETCH(QString, slowAsset);
        // Stays in force for the second preparation too, which therefore also has to wait for the
        // slow asset.
        m_delaysMs.insert(slowAsset, 60);
        const auto service = makeService();
        std::vector<QCoro::Task<>> tasks;
        tasks.push_back(service->prepareFactoryAudio());
        // Created while the preparation is still waiting for its copies, so the stop has to cancel
        // work that has not reached a player yet.
        tasks.push_back(service->stopFactoryAudio());
        settleTogether(std::move(tasks));
        QCOMPARE(m_events, QStringList{});
        // The collection sound comes last in the preparation, so a count of zero shows that the
        // remaining copies were given up, not merely left unopened.
        QCOMPARE(m_loads.value(QStringLiteral("assets/sounds/factory_m10_collection.wav")), 0);

        // A later preparation runs in full.
        awaitTask(service->prepareFactoryAudio());
        // Five open events, one per player, so the earlier stop leaves no lasting mark, unlike
        // disposeFactoryAudio() in the next test.
        QCOMPARE(m_events.size(), 5);
    }

    void factoryDisposalEndsOnlyFactoryUse()
    {
        const auto service = makeService();
        // Sets up three players: p1 for music, p2 for the factory cue and p3 for the memory cue.
        // The pool is shared, so disposing of factory audio releases p3 as well.
        awaitTask(service->playFactoryMusic());
        awaitTask(service->playFactoryCue(QStringLiteral("press"), 50));
        awaitTask(service->playMemoryCue(QStringLiteral("flip")));
        m_events.clear();

        awaitTask(service->disposeFactoryAudio());
        // Every player stops before any is released; the order of the releases is not part of it.
        QCOMPARE(m_events.mid(0, 3), (QStringList{"p1 stop", "p2 stop", "p3 stop"}));
        // Sorted so that the comparison does not depend on the order of the releases.
        QStringList releases = m_events.mid(3);
        releases.sort();
        QCOMPARE(releases, (QStringList{"p1 dispose", "p2 dispose", "p3 dispose"}));

        m_events.clear();
        // After disposal, factory calls are ignored: no player is called and no error comes out.
        awaitTask(service->playFactoryCue(QStringLiteral("press"), 50));
        awaitTask(service->playFactoryMusic());
        awaitTask(service->prepareFactoryAudio());
        awaitTask(service->setFactoryMusicVolume());
        QCOMPARE(m_events, QStringList{});

        // Other audio still works, but on new players. Ids go on from 3, so the cue gets p4 and
        // the music p5; seeing p1 to p3 here would mean a released player was used again.
        awaitTask(service->playMemoryCue(QStringLiteral("flip")));
        awaitTask(service->playLessonMusic());
        QCOMPARE(m_events, QStringList({"p4 volume 38", "p4 play assets/sounds/memory_match/flip.wav", "p5 volume 12",
                                        "p5 loop", "p5 play " + kStarlight}));
    }

    void failuresAreLoggedNeverThrown()
    {
        // Set before the service makes any player, because each player copies the flag when it is
        // created.
        m_failing = true;
        LogCapture log;
        const auto service = makeService();
        awaitTask(service->playMemoryCue(QStringLiteral("flip")));
        awaitTask(service->playLessonMusic());
        awaitTask(service->stopMusic());
        awaitTask(service->prepareFactoryAudio());
        awaitTask(service->playFactoryCue(QStringLiteral("press"), 40));
        awaitTask(service->playFactoryMusic());
        awaitTask(service->stopFactoryAudio());
        awaitTask(service->disposeFactoryAudio());
        awaitTask(service->dispose());

        QCOMPARE(log.count(QStringLiteral("Arcade audio playEffect failed for assets/sounds/memory_match/flip.wav: player broke")), 1);
        // Two failures for one path, because playLessonMusic() and playFactoryMusic() both start
        // the starlight loop.
        QCOMPARE(log.count(QStringLiteral("Arcade audio playMusic failed for %1: player broke").arg(kStarlight)), 2);
        QCOMPARE(log.count(QStringLiteral("Arcade audio stopMusic failed: player broke")), 3);
        // Music that failed to start must not remain the current key.
        QVERIFY(!service->currentMusicKey());
    }

    void realPlayerLoadsFromTheAudioCache()
    {
        AssetManifestCache::setBundleRootForTesting({});
        // Keeps a reference to each real player, so they can still be inspected after the service
        // has released them. Declared before the service because the factory lambda holds it by
        // reference.
        std::vector<std::shared_ptr<MediaArcadeAudioPlayer>> made;
        const auto service = ArcadeAudioService::create([&made] {
            made.push_back(std::make_shared<MediaArcadeAudioPlayer>());
            return made.back();
        });

        awaitTask(service->prepareFactoryAudio());
        QCOMPARE(made.size(), std::size_t(5));
        // The first player made is the one for music, in the same order as p1 in the preparation
        // test.
        QMediaPlayer *loop = made.front()->mediaPlayer();
        QCOMPARE(loop->source().toLocalFile(), audioCacheRoot() + kStarlight);
        QCOMPARE(QFileInfo(audioCacheRoot() + kStarlight).size(), AssetManifestCache::loadAsset(kStarlight).size());
        // QMediaPlayer loads its source asynchronously, so the status is polled instead of being
        // read once.
        for (const auto &player : made)
            QTRY_COMPARE(player->mediaPlayer()->mediaStatus(), QMediaPlayer::LoadedMedia);
        QCOMPARE(loop->playbackState(), QMediaPlayer::StoppedState);

        awaitTask(service->playFactoryMusic());
        QCOMPARE(loop->loops(), int(QMediaPlayer::Infinite));
        // Service volumes run from 0 to 100 and QAudioOutput takes 0.0 to 1.0, so 12 becomes 0.12.
        QCOMPARE(made.front()->audioOutput()->volume(), 0.12f);
        // Without an audio device (no sound server) the players stay silent instead of feeding a
        // sink that never opened.
        const bool hasDevice = !QMediaDevices::defaultAudioOutput().isNull();
        for (const auto &player : made)
            QCOMPARE(player->mediaPlayer()->audioOutput() == player->audioOutput(), hasDevice);

        // dispose() leaves mediaPlayer() null on each player, so the loop pointer taken above must
        // not be used from here on.
        awaitTask(service->dispose());
        for (const auto &player : made)
            QVERIFY(!player->mediaPlayer());
    }
};

KESTROVA_WIDGET_TEST_MAIN(SoundServiceTest)
#include "sound_service_test.moc"
