/*
 * Drives StoreAssetCache and the widgets that draw its pictures against a local fake backend.
 * Pictures are addressed by the SHA-256 of their bytes, so a test can work out the address, the
 * expected file name and the request count from the bytes alone. The backend and its basic routes
 * last for the whole run, while every test gets a fresh cache and folder. After a test the backend
 * is reset and running loads are awaited, so that no late answer reaches the next one.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_backend.h"
#include "local/reward_docs.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "features/rewards/ledger/discovery_art.h"
#include "features/rewards/ledger/source_achievements.h"
#include "features/rewards/ledger/store/store_asset_cache.h"
#include "features/rewards/ledger/store/store_asset_image.h"
#include "features/rewards/ledger/zoralune_progress.h"
#include "features/rewards/ledger/zoralune_source_collection.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// toHex gives lower-case digits, the form the cache accepts in an address; the upper-case row in
// the address table is refused.
QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A small picture in one colour, as PNG bytes.
QByteArray picture(QRgb colour)
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // QBuffer writes straight into the byte array, so the array holds the encoded PNG once save
    // returns.
    image.save(&buffer, "PNG");
    return bytes;
}

// Builds the path from the digest of the content. Changing one byte changes the path, which is
// what lets the cache check a download against its own address.
QString assetPath(const QByteArray &bytes, const QString &extension = QStringLiteral("png"))
{
    return QStringLiteral("/store/assets/") + sha256(bytes) + QLatin1Char('.') + extension;
}

// Waits for the coroutine to end, so the tests can read its result as a plain value; nullopt means
// no usable picture.
std::optional<QString> resolved(const QString &artwork)
{
    return awaitTask(StoreAssetCache::instance().resolve(artwork));
}

} // namespace

// Qt Test calls init and cleanup around every test function and every data row, so the table tests
// also start with an empty folder and a zero count for each row.
class StoreAssetCacheTest : public QObject
{
    Q_OBJECT

private:
    // Declared before the configuration override that points at its address, so it is also
    // destroyed after that override.
    FakeBackend m_backend;
    std::optional<AppConfigOverride> m_config;
    std::unique_ptr<QTemporaryDir> m_home;
    QString m_folder;
    // Counts how often the cache asks where its folder is. Zero shows that an input was turned
    // away before the disk came into play.
    int m_folderAsks = 0;
    const QByteArray m_red = picture(qRgb(255, 0, 0));
    const QByteArray m_green = picture(qRgb(0, 255, 0));
    const QByteArray m_blue = picture(qRgb(0, 0, 255));

    // The paths begin with a slash, so the one at the end of the base address is cut off to avoid
    // a double slash.
    QString origin() const { return m_backend.baseUrl().toString(QUrl::StripTrailingSlash); }
    QString address(const QByteArray &bytes) const { return origin() + assetPath(bytes); }
    int downloads(const QByteArray &bytes) const { return m_backend.requestCount("GET", assetPath(bytes)); }
    // Hidden files are listed too, so a leftover temporary file would show up in the comparisons.
    QStringList files() const { return QDir(m_folder).entryList(QDir::Files | QDir::Hidden); }
    // The file name is the digest of the full address, not of the picture. The same bytes served
    // from another origin or port would therefore have another file name.
    QString cachedFile(const QByteArray &bytes) const
    {
        return QDir(m_folder).filePath(sha256(address(bytes).toUtf8()) + QStringLiteral(".png"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_config.emplace(origin());
        // These routes outlive the reset in cleanup, while overrideRoute changes a path for one
        // test.
        for (const QByteArray &bytes : {m_red, m_green, m_blue})
            m_backend.route("GET", assetPath(bytes), FakeReply::raw(bytes, "image/png"));
    }

    void cleanupTestCase() { m_config.reset(); }

    void init()
    {
        // Replacing the pointer deletes the previous temporary directory. The store-artwork-v1
        // folder inside is only named here, not created, so a test that writes to it before the
        // cache does must make it first.
        m_home = std::make_unique<QTemporaryDir>();
        m_folder = m_home->filePath(QStringLiteral("store-artwork-v1"));
        m_folderAsks = 0;
        // The cache gets a callback instead of a path, so the question itself can be counted.
        StoreAssetCache::resetForTesting([this] {
            ++m_folderAsks;
            return m_folder;
        });
    }

    void cleanup()
    {
        // The reset comes first because it ends held answers; waiting before it could time out on
        // a load whose reply never arrives.
        m_backend.reset();
        QTRY_COMPARE(StoreAssetCache::instance().runningLoads(), 0);
        QTRY_COMPARE(ErrorZone::running(), 0);
    }

    void trustedAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("trusted");
        const QString digest = sha256(m_red);
        const QString path = QStringLiteral("/store/assets/") + digest;
        const QUrl base = m_backend.baseUrl();
        const QString host = QStringLiteral("http://127.0.0.1:%1").arg(base.port());
        QTest::newRow("content address") << host + path + QStringLiteral(".png") << true;
        QTest::newRow("jpeg") << host + path + QStringLiteral(".jpeg") << true;
        QTest::newRow("webp") << host + path + QStringLiteral(".webp") << true;
        // Cutting the last character of the path leaves 63 of the 64 hex digits.
        QTest::newRow("63 digits") << host + path.chopped(1) + QStringLiteral(".png") << false;
        QTest::newRow("upper-case hex") << host + QStringLiteral("/store/assets/") + digest.toUpper() + QStringLiteral(".png") << false;
        QTest::newRow("gif") << host + path + QStringLiteral(".gif") << false;
        QTest::newRow("query") << host + path + QStringLiteral(".png?v=1") << false;
        // Nothing follows the question mark, yet the address is refused: the mere presence of a
        // query or fragment counts, not its content.
        QTest::newRow("empty query") << host + path + QStringLiteral(".png?") << false;
        QTest::newRow("empty fragment") << host + path + QStringLiteral(".png#") << false;
        QTest::newRow("user info") << QStringLiteral("http://kid@127.0.0.1:%1").arg(base.port()) + path + QStringLiteral(".png") << false;
        QTest::newRow("another host") << QStringLiteral("http://localhost:%1").arg(base.port()) + path + QStringLiteral(".png") << false;
        QTest::newRow("another port") << QStringLiteral("http://127.0.0.1:%1").arg(base.port() + 1) + path + QStringLiteral(".png") << false;
        QTest::newRow("another scheme") << QStringLiteral("https://127.0.0.1:%1").arg(base.port()) + path + QStringLiteral(".png") << false;
        QTest::newRow("path only") << path + QStringLiteral(".png") << false;
        // Resolving the dots would lead back to /store/assets/, and decoding %2F in the next row
        // would give the same path as well. Both are refused, so the path must have the plain form
        // from the start.
        QTest::newRow("climbs out") << host + QStringLiteral("/store/assets/../assets/") + digest + QStringLiteral(".png") << false;
        QTest::newRow("encoded slash") << host + QStringLiteral("/store/assets%2F") + digest + QStringLiteral(".png") << false;
        QTest::newRow("built-in asset") << QStringLiteral("assets/images/zoralune/lumi.png") << false;
    }
    void trustedAddresses()
    {
        QFETCH(QString, text);
        QFETCH(bool, trusted);
        QCOMPARE(StoreAssetCache::trustedUri(text).has_value(), trusted);
        // A refused address must end before any side effect: no request is sent and the folder is
        // not even asked for.
        if (!trusted) {
            QCOMPARE(resolved(text), std::nullopt);
            QCOMPARE(m_backend.requests().size(), 0);
            QCOMPARE(m_folderAsks, 0);
        }
    }

    void aVerifiedPictureIsKept()
    {
        const std::optional<QString> file = resolved(address(m_red));
        QCOMPARE(file, cachedFile(m_red));
        QFile stored(*file);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), m_red);
        // One file exists and it is the finished one, so the download leaves no partial file
        // beside it.
        QCOMPARE(files(), QStringList{QFileInfo(*file).fileName()});
        // On disk now: checked again, not fetched again.
        QCOMPARE(resolved(address(m_red)), file);
        QCOMPARE(downloads(m_red), 1);
        const FakeRequest request = m_backend.lastRequest();
        // The request for a picture carries no Authorization header, even though it goes to the
        // app's own configured origin.
        QVERIFY(!request.hasHeader("Authorization"));
    }

    void unusableAnswersGiveNone_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("redirect") << QStringLiteral("redirect");
        QTest::newRow("not modified") << QStringLiteral("304");
        QTest::newRow("gif") << QStringLiteral("gif");
        QTest::newRow("no media type") << QStringLiteral("untyped");
        QTest::newRow("server error") << QStringLiteral("500");
        QTest::newRow("wrong bytes") << QStringLiteral("wrong");
        QTest::newRow("empty body") << QStringLiteral("empty");
        QTest::newRow("over the size limit") << QStringLiteral("large");
        QTest::newRow("declared too long") << QStringLiteral("declared");
    }
    void unusableAnswersGiveNone()
    {
        QFETCH(QString, answer);
        const QString path = assetPath(m_green);
        // The default is a correct answer, so each branch below spoils a single aspect of it. The
        // "wrong" branch serves a genuine PNG under the green address, and only the digest can
        // tell; the "declared" branch sends a small body with a length header one byte over the
        // limit.
        FakeReply reply = FakeReply::raw(m_green, "image/png");
        if (answer == QLatin1String("redirect"))
            reply = FakeReply::redirect(address(m_red));
        else if (answer == QLatin1String("304"))
            reply = FakeReply::empty(304);
        else if (answer == QLatin1String("gif"))
            reply = FakeReply::raw(m_green, "image/gif");
        else if (answer == QLatin1String("untyped"))
            reply = FakeReply::raw(m_green, "");
        else if (answer == QLatin1String("500"))
            reply = FakeReply::raw(m_green, "image/png", 500);
        else if (answer == QLatin1String("wrong"))
            reply = FakeReply::raw(m_red, "image/png");
        else if (answer == QLatin1String("empty"))
            reply = FakeReply::raw(QByteArray(), "image/png");
        else if (answer == QLatin1String("large"))
            reply = FakeReply::raw(QByteArray(StoreAssetCache::kMaxFileBytes + 1, 'x'), "image/png");
        else if (answer == QLatin1String("declared"))
            reply = FakeReply::raw(m_green, "image/png").header("Content-Length", QByteArray::number(StoreAssetCache::kMaxFileBytes + 1));
        m_backend.overrideRoute("GET", path, reply);

        QCOMPARE(resolved(address(m_green)), std::nullopt);
        // Exactly one request, so a bad answer, the 500 included, is not tried again within the
        // same call.
        QCOMPARE(downloads(m_green), 1);
        // The redirect points to a red picture that the backend would serve. No request for it
        // shows that the redirect is not followed.
        QCOMPARE(downloads(m_red), 0);
        // Nothing may stay on disk after a failure, or a later call could find a file that was
        // never verified.
        QCOMPARE(files(), QStringList());
    }

    void twoLoadsRunAtOnce()
    {
        // Two answers that never arrive keep both slots taken, so the third load has to queue.
        m_backend.overrideRoute("GET", assetPath(m_red), FakeReply::hang());
        m_backend.overrideRoute("GET", assetPath(m_green), FakeReply::hang());
        // The outer optional tells whether the load has ended, the inner one whether it gave a
        // file. The shared pointer keeps the target alive if a failed check leaves the test while
        // a load is still running.
        auto red = std::make_shared<std::optional<std::optional<QString>>>();
        auto green = std::make_shared<std::optional<std::optional<QString>>>();
        auto blue = std::make_shared<std::optional<std::optional<QString>>>();
        // The lambda captures nothing and takes its arguments by value. A coroutine copies its
        // parameters into its own frame, whereas captures stay in the lambda object and could be
        // gone when it resumes.
        const auto run = [](QString artwork, std::shared_ptr<std::optional<std::optional<QString>>> into) -> QCoro::Task<> {
            *into = co_await StoreAssetCache::instance().resolve(artwork);
        };
        ErrorZone::launch(run(address(m_red), red));
        ErrorZone::launch(run(address(m_green), green));
        ErrorZone::launch(run(address(m_blue), blue));
        // Two requests prove that red and green hold the slots; blue is counted as waiting and has
        // not touched the network.
        QTRY_COMPARE(m_backend.requests().size(), 2);
        QCOMPARE(StoreAssetCache::instance().runningLoads(), 2);
        QCOMPARE(StoreAssetCache::instance().waitingLoads(), 1);
        QCOMPARE(downloads(m_blue), 0);

        // The held answers end (the connections drop; the network may try once more and get the
        // picture); the waiting load gets a slot only then.
        m_backend.reset();
        QTRY_VERIFY(blue->has_value());
        QCOMPARE(**blue, cachedFile(m_blue));
        // Having a value here means that the load has ended, not that it found a picture, so both
        // outcomes of the dropped connections pass.
        QTRY_VERIFY(red->has_value() && green->has_value());
        QCOMPARE(downloads(m_blue), 1);
        QCOMPARE(StoreAssetCache::instance().runningLoads(), 0);
    }

    void tenViewsShareOneDownload()
    {
        // The page owns the ten views as their parent and deletes them at the end of the test.
        QWidget page;
        QList<StoreAssetImage *> views;
        for (int i = 0; i < 10; ++i)
            views.append(new StoreAssetImage(address(m_red), ArtworkFit::contain, 40, 40, nullptr, &page));
        // The event loop has not run since the views were made, so no download can have finished
        // and every view still shows its fallback.
        for (StoreAssetImage *view : views)
            QVERIFY(view->showsFallback());
        for (StoreAssetImage *view : views)
            QTRY_VERIFY(!view->loading());
        for (StoreAssetImage *view : views) {
            QVERIFY(!view->showsFallback());
            QCOMPARE(view->image().pixel(0, 0), qRgb(255, 0, 0));
        }
        // All ten asked for the same address while nothing was on disk, so one request means that
        // the running load was shared.
        QCOMPARE(downloads(m_red), 1);
    }

    void aNewTextNeverShowsTheOldPicture()
    {
        // The delay makes the red answer arrive after the view has moved on to green, which is the
        // order that could bring back the old picture.
        m_backend.overrideRoute("GET", assetPath(m_red), FakeReply::raw(m_red, "image/png").after(std::chrono::milliseconds(50)));
        StoreAssetImage view(address(m_red), ArtworkFit::cover, 40, 40);
        view.setArtwork(address(m_green));
        QTRY_VERIFY(!view.loading());
        QCOMPARE(view.image().pixel(0, 0), qRgb(0, 255, 0));
        // The first load still ends; its picture is not drawn.
        QTRY_COMPARE(StoreAssetCache::instance().runningLoads(), 0);
        QCOMPARE(view.image().pixel(0, 0), qRgb(0, 255, 0));

        // The host is right but the path is outside the store assets. The view drops the green
        // picture at once and starts no load.
        view.setArtwork(origin() + QStringLiteral("/elsewhere/x.png"));
        QVERIFY(view.showsFallback());
        QVERIFY(!view.loading());
    }

    void aFullFolderStopsDownloads()
    {
        QVERIFY(resolved(address(m_red)));
        QFile filler(QDir(m_folder).filePath(QStringLiteral("filler.bin")));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        // Resizing sets the length without writing the content, which makes a 255 MiB file
        // quickly. Together with the red picture it fills the folder enough for the next download
        // to be refused.
        QVERIFY(filler.resize(255LL * 1024 * 1024));
        filler.close();

        QCOMPARE(resolved(address(m_green)), std::nullopt);
        QCOMPARE(downloads(m_green), 0);
        // A full folder stops new downloads but not reads: the red picture still comes from disk,
        // and its count stays at one.
        QCOMPARE(resolved(address(m_red)), cachedFile(m_red));
        QCOMPARE(downloads(m_red), 1);
    }

    void aDamagedFileIsReplaced_data()
    {
        QTest::addColumn<QByteArray>("damage");
        QTest::newRow("other bytes") << QByteArray("not the picture");
        // One byte over the limit, so the stored file is unusable by its size alone, while the
        // first row has an ordinary size and fails by its content.
        QTest::newRow("oversized") << QByteArray(StoreAssetCache::kMaxFileBytes + 1, 'x');
    }
    void aDamagedFileIsReplaced()
    {
        QFETCH(QByteArray, damage);
        // The damaged file is planted before the cache has run, so its folder does not exist yet.
        QVERIFY(QDir().mkpath(m_folder));
        QFile file(cachedFile(m_red));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(damage);
        file.close();

        // The file already has the right name, but its content does not match the address. One
        // download follows and overwrites it in place.
        QCOMPARE(resolved(address(m_red)), cachedFile(m_red));
        QCOMPARE(downloads(m_red), 1);
        // QFile opens by name again, so this reads the replacement rather than the bytes written
        // above.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), m_red);
    }

    void builtInPicturesStayOffTheNetwork()
    {
        StoreAssetImage view(QStringLiteral("assets/images/zoralune/lumi.png"), ArtworkFit::contain, 40, 40);
        // The picture is there as soon as the view is constructed, with no loading phase to wait
        // for.
        QVERIFY(!view.loading());
        QVERIFY(!view.showsFallback());
        // An unknown built-in name ends in the fallback straight away and does not fall through to
        // the store.
        StoreAssetImage missing(QStringLiteral("assets/images/zoralune/nobody.png"), ArtworkFit::contain, 40, 40);
        QVERIFY(missing.showsFallback());
        QVERIFY(!missing.loading());
        QCOMPARE(m_backend.requests().size(), 0);
        QCOMPARE(m_folderAsks, 0);
    }

    void discoveriesShowStorePictures()
    {
        QVariantMap rule = RewardDocs::rule(1);
        // The artwork is a bare path, which the cache refuses by itself. The origin has to be
        // added on the way from the rule to the picture, and the loaded colour below proves that
        // it was.
        rule.insert(QStringLiteral("artwork"), assetPath(m_red));
        DiscoveryArt art(ZoraluneRule::fromJson(rule), 90);
        QVERIFY(art.picture());
        QTRY_VERIFY(!art.picture()->loading());
        QVERIFY(!art.picture()->showsFallback());
        QCOMPARE(art.picture()->image().pixel(0, 0), qRgb(255, 0, 0));

        SourceAchievement achievement;
        // This card takes the rule as a raw map instead of a parsed ZoraluneRule, so its artwork
        // path is completed on a separate route and needs its own check.
        achievement.rule = {{QStringLiteral("id"), QStringLiteral("bee-1")},
                            {QStringLiteral("title"), QStringLiteral("Busy bee")},
                            {QStringLiteral("artwork"), assetPath(m_blue)},
                            {QStringLiteral("requiredXp"), qint64(10)}};
        achievement.unlocked = true;
        ZoraluneSourceAchievementCard card(achievement);
        // Found by type among the card's children, so the test depends on the card holding a
        // StoreAssetImage, not on its name or place.
        auto *picture = card.findChild<StoreAssetImage *>();
        QVERIFY(picture);
        QTRY_VERIFY(!picture->loading());
        QVERIFY(!picture->showsFallback());
        QCOMPARE(picture->image().pixel(0, 0), qRgb(0, 0, 255));
    }
};

KESTROVA_WIDGET_TEST_MAIN(StoreAssetCacheTest)
#include "store_asset_cache_test.moc"
