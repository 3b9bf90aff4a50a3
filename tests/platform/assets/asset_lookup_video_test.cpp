/*
 * Checks how asset paths are matched to bundle keys regardless of letter case, and how the
 * matching video is copied to a cache folder and loaded into a media player. A path goes through
 * the manifest index to a key, from the key to a cached copy, and from the copy to a controller.
 * The manifest cache and the controller factory keep state between calls, so each test starts with
 * a newly installed bundle and no cached copies. The media engine is loaded once per process,
 * which makes the order of the tests matter.
 */
#include "await_task.h"
#include "log_capture.h"
#include "mapped_libraries.h"
#include "test_environment.h"

#include "platform/assets/app_video_controller.h"
#include "platform/assets/asset_manifest_cache.h"
#include "platform/assets/media_engine.h"
#include "platform/assets/video_asset_controller_factory.h"
#include "core/kestrova_application.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QStandardPaths>
#include <QTest>
#include <QVideoWidget>

namespace {

// media_bundle.qrc: a resource tree with mixed-case names, among them "assets/Case/Clash.txt" and
// "assets/case/clash.txt"; the manifest_* roots hold only an AssetManifest.json (an object whose
// later key "assets/B/clip.mp4" clashes with its first, an array, broken JSON).
const QString kMediaBundle = QStringLiteral(":/media_bundle");
// The key in the bundle's own spelling. Tests ask for it in other letter cases and expect exactly
// this form back.
const QString kVideo = QStringLiteral("assets/videos/Reward_Clip.y4m");
// Common start of both manifest warnings in lookup_data(), so one count covers either. The line
// for a loaded manifest starts differently and is not counted.
const QString kWarning = QStringLiteral("⚠️ asset resolution");

// The factory remembers copies it has made, so it is reset together with the root; otherwise
// results from one bundle could carry over to the next.
void installBundle(const QString &root)
{
    AssetManifestCache::setBundleRootForTesting(root);
    VideoAssetControllerFactory::resetForTesting();
}

// The key keeps its folders and letter case below video_cache, so a copy stored under a
// differently spelled name would not be found here.
QString videoCachePath(const QString &key)
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/video_cache/") + key;
}

// Size of the embedded resource, the measure of a complete copy. QFileInfo gives 0 if the key does
// not exist.
qint64 resourceSize(const QString &key)
{
    return QFileInfo(kMediaBundle + QLatin1Char('/') + key).size();
}

// A Qt Multimedia backend plugin.
bool mediaBackendMapped()
{
    return libraryMapped("mediaplugin");
}

// App's own media library, beside it.
bool mediaLibraryMapped()
{
    return libraryMapped("libkestrova_media");
}

} // namespace

// QTest runs the slots in the order they are declared, which keeps firstVideoLoadsTheMediaEngine()
// ahead of the tests that load videos. Moving it down would make its "not yet mapped" checks fail.
class AssetLookupVideoTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Without this, a copy left by an earlier test or run could be reused, and the tests would
        // not see a first write.
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/video_cache")).removeRecursively();
        installBundle(kMediaBundle);
    }
    void cleanupTestCase() { installBundle({}); }

    // First, while nothing in this process has touched Qt Multimedia yet.
    void firstVideoLoadsTheMediaEngine()
    {
        LogCapture log;
        // Preparing must neither map a library nor log a warning; the loading itself is left to
        // the first video.
        MediaEngine::prepare();
        QVERIFY(!mediaBackendMapped());
        QVERIFY(!mediaLibraryMapped());
        QCOMPARE(log.count(QStringLiteral("⚠️")), 0);

        const std::shared_ptr<AppVideoController> first =
            awaitTask(VideoAssetControllerFactory::createInitializedController(kVideo));
        QVERIFY(first);
        // Both checks were false just before the controller was created, so creating it is what
        // loaded the libraries.
        QVERIFY(mediaBackendMapped());
        QVERIFY(mediaLibraryMapped());
        // Eight frames at eight per second.
        QTRY_COMPARE(first->player()->duration(), qint64(1000));
        first->play();
        QCOMPARE(first->player()->playbackState(), QMediaPlayer::PlayingState);

        // A second video must work with the engine already loaded, so the "ready" line still
        // appears once after two loads.
        QVERIFY(awaitTask(VideoAssetControllerFactory::createInitializedController(kVideo)));
        QCOMPARE(log.count(QStringLiteral("media engine ready,")), 1);
    }

    // A path without a match comes back unchanged, so such rows have equal path and expected
    // values. The key count belongs to the root: 5 for the media bundle, 3 for the JSON object and
    // 0 where no index can be built.
    void lookup_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("keyCount");
        // An empty log line means that no particular text is looked for, but lookup() still
        // requires that there is no warning.
        QTest::addColumn<QString>("logLine");

        const QString loadedJson = QStringLiteral("🧩 asset resolution: loaded manifest json keys=3");
        // Ends at the colon because the reason after it differs; the same prefix serves broken
        // JSON and an absent manifest.
        const QString unavailable = QStringLiteral("⚠️ asset resolution: AssetManifest.json unavailable, using empty asset index: ");
        QTest::newRow("lower-case video") << kMediaBundle << "assets/videos/reward_clip.y4m" << kVideo << 5 << "";
        QTest::newRow("composed in capitals") << kMediaBundle << "ASSETS/STORIES/level1/lion.txt"
                                              << "assets/Stories/LEVEL1/Lion.TXT" << 5 << "";
        QTest::newRow("exact key") << kMediaBundle << kVideo << kVideo << 5 << "";
        QTest::newRow("no match") << kMediaBundle << "assets/videos/None.mp4" << "assets/videos/None.mp4" << 5 << "";
        // Both "assets/Case/Clash.txt" and "assets/case/clash.txt" become the same lower-case
        // entry, and the later one takes it.
        QTest::newRow("case clash: later key") << kMediaBundle << "ASSETS/CASE/CLASH.TXT" << "assets/case/clash.txt" << 5 << "";
        // The winner is decided by position in the document. QJsonObject iterates its keys sorted,
        // which is not the same order.
        QTest::newRow("json: later key in document order")
            << ":/manifest_object" << "assets/b/clip.MP4" << "assets/B/clip.mp4" << 3 << loadedJson;
        // The quotes must be unescaped before the key is indexed, and lower-casing must reach
        // beyond ASCII, so that "CAFÉ" finds "café".
        QTest::newRow("json: escaped key") << ":/manifest_object" << QStringLiteral("ASSETS/CAFÉ/menu \"big\".txt")
                                           << QStringLiteral("assets/café/Menu \"Big\".TXT") << 3 << loadedJson;
        // Only top-level names count as assets. A name inside a value neither matches nor raises
        // the count above 3.
        QTest::newRow("json: nested names are no keys")
            << ":/manifest_object" << "assets/b/not_a_key.mp4" << "assets/b/not_a_key.mp4" << 3 << loadedJson;
        // Valid JSON of the wrong shape gets a warning of its own, but ends like broken JSON with
        // no keys and the path unchanged.
        QTest::newRow("json array") << ":/manifest_array" << "assets/b/clip.mp4" << "assets/b/clip.mp4" << 0
                                    << "⚠️ asset resolution: AssetManifest.json shape unexpected (array)";
        QTest::newRow("broken json") << ":/manifest_broken" << "assets/b/clip.mp4" << "assets/b/clip.mp4" << 0 << unavailable;
        QTest::newRow("no manifest") << ":/no_bundle" << "assets/b/clip.mp4" << "assets/b/clip.mp4" << 0 << unavailable;
    }

    void lookup()
    {
        QFETCH(QString, root);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QFETCH(int, keyCount);
        QFETCH(QString, logLine);

        installBundle(root);
        // The capture starts before the first lookup, because that is when the manifest is read
        // and its line logged.
        LogCapture log;
        // The second attempt must give the same answer and also puts the once-only log checks
        // below to the test.
        for (int attempt = 0; attempt < 2; ++attempt)
            QCOMPARE(awaitTask(VideoAssetControllerFactory::resolveAssetPath(path)), expected);

        const QStringList keys = awaitTask(AssetManifestCache::assetKeys());
        QCOMPARE(keys.size(), keyCount);
        // A set of the same size as the list shows that no key is listed twice.
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keyCount);
        // Each readable bundle holds one pair of keys that differ only in letter case.
        const QHash<QString, QString> index = awaitTask(AssetManifestCache::lowercaseIndex());
        // The clashing pair shares one entry, so 5 keys give 4 entries and 3 give 2. The lower
        // bound keeps an empty bundle from expecting -1.
        QCOMPARE(index.size(), qMax(0, keyCount - 1));

        // Loaded once per run: whatever it logged appears once, however often it is asked.
        QCOMPARE(log.count(kWarning), logLine.startsWith(QStringLiteral("⚠️")) ? 1 : 0);
        if (!logLine.isEmpty())
            QCOMPARE(log.count(logLine), 1);
    }

    void videoLoadsAndPlays()
    {
        const std::shared_ptr<AppVideoController> controller =
            awaitTask(AppVideoController::fromAsset(QStringLiteral("assets/videos/reward_clip.y4m")));
        QVERIFY(controller);
        QMediaPlayer *player = controller->player();
        QCOMPARE(player->mediaStatus(), QMediaPlayer::LoadedMedia);
        QVERIFY(player->hasVideo());
        // The player reads the cached copy, not the resource. The copy is named after the bundle's
        // key although the controller was asked for the lower-case path.
        QCOMPARE(player->source().toLocalFile(), videoCachePath(kVideo));
        QCOMPARE(QFileInfo(videoCachePath(kVideo)).size(), resourceSize(kVideo));

        QWidget screen;
        QVideoWidget *view = controller->buildView(&screen);
        QVERIFY(view);
        // Asking again must return the existing view, since a second one would take over the video
        // output.
        QCOMPARE(controller->buildView(&screen), view);
        QCOMPARE(player->videoOutput(), view);

        controller->setLooping(false);
        QCOMPARE(player->loops(), 1);
        controller->setLooping(true);
        QCOMPARE(player->loops(), int(QMediaPlayer::Infinite));
        controller->play();
        QCOMPARE(player->playbackState(), QMediaPlayer::PlayingState);

        // The player is playing, so stopping it would normally signal a state change. The flag
        // must stay false: dispose() may let no such signal through to listeners.
        bool heardAfterDispose = false;
        connect(player, &QMediaPlayer::playbackStateChanged, this, [&heardAfterDispose] { heardAfterDispose = true; });
        controller->dispose();
        QVERIFY(!controller->player());
        QVERIFY(!heardAfterDispose);
        // A disposed controller has no player any more, so both calls must cope with that and do
        // nothing.
        controller->play();
        controller->dispose();
    }

    void videoCacheCopies()
    {
        const QString copy = videoCachePath(kVideo);
        // An old time serves as a marker: any rewrite of the copy would replace it with the
        // current time.
        const QDateTime old = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
        const auto markOld = [&] {
            QFile file(copy);
            // ReadWrite opens the file without emptying it, whereas WriteOnly alone would truncate
            // it and the copy would no longer match.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        };

        QVERIFY(awaitTask(VideoAssetControllerFactory::createInitializedController(kVideo)));
        markOld();
        // The same run: the first copy is reused without touching the file.
        QVERIFY(awaitTask(VideoAssetControllerFactory::createInitializedController(QStringLiteral("ASSETS/VIDEOS/REWARD_CLIP.Y4M"))));
        // The path in capitals leads to the same key and therefore the same copy, whose old time
        // shows that it was not written again.
        QCOMPARE(QFileInfo(copy).lastModified().toUTC(), old);

        // A later run keeps a copy that matches...
        VideoAssetControllerFactory::resetForTesting();
        QVERIFY(awaitTask(VideoAssetControllerFactory::createInitializedController(kVideo)));
        QCOMPARE(QFileInfo(copy).lastModified().toUTC(), old);

        // ...and rewrites one cut short by an interrupted write.
        QVERIFY(QFile::resize(copy, 100));
        // Needed after the file is shortened: within one run the copy is reused without a check,
        // so the damage would go unnoticed.
        VideoAssetControllerFactory::resetForTesting();
        const auto controller = awaitTask(VideoAssetControllerFactory::createInitializedController(kVideo));
        QVERIFY(controller);
        QCOMPARE(QFileInfo(copy).size(), resourceSize(kVideo));
        QCOMPARE(controller->player()->mediaStatus(), QMediaPlayer::LoadedMedia);
    }

    // The two rows fail at different points: one name has no entry in the bundle, the other has
    // content that cannot be played.
    void videoFailures_data()
    {
        QTest::addColumn<QString>("asset");
        QTest::newRow("missing from the bundle") << "assets/videos/none.mp4";
        QTest::newRow("not a video") << "assets/videos/broken.mp4";
    }

    void videoFailures()
    {
        QFETCH(QString, asset);
        LogCapture log;
        // A failure is not remembered silently. Each attempt gives null and logs its own line,
        // hence the count of 2, unlike the manifest warnings, which appear once.
        for (int attempt = 0; attempt < 2; ++attempt)
            QVERIFY(!awaitTask(VideoAssetControllerFactory::createInitializedController(asset)));
        QCOMPARE(log.count(QStringLiteral("⚠️ Video init failed for %1 on ").arg(asset)), 2);
        // The same failure has two forms: the factory logs it and returns null, while fromAsset()
        // throws to its caller.
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(AppVideoController::fromAsset(asset)));
    }
};

KESTROVA_WIDGET_TEST_MAIN(AssetLookupVideoTest)
#include "asset_lookup_video_test.moc"
