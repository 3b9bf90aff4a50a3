/*
 * Checks which picture a PlayerAvatar shows as loads end, fail or arrive late, and as the learner,
 * the session or the widget's life changes. Two cases read the look through the database; the
 * others install a loader that parks each request in a shared list, so the test decides when and
 * in which order loads end. Setup empties that list and zeroes the error count, and teardown ends
 * parked loads before it removes the error handler and the database. Loads resume through the
 * event loop, so results are polled, while resets that must happen at once are compared directly.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "test_environment.h"

#include "core/kestrova_application.h"

#include "core/error_zone.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "data/database/arcade_rows.h"
#include "features/rewards/ledger/progress_changes.h"
#include "features/players/identity/player_avatar.h"
#include "features/players/identity/player_portrait.h"

#include <QAccessible>
#include <QFuture>
#include <QPromise>
#include <QTest>

#include <qcoro/qcorofuture.h>

#include <memory>
#include <stdexcept>

namespace {

const QString kPaLumiPicture = QStringLiteral("assets/images/zoralune/lumi.png");
const QString kPaRurPicture = QStringLiteral("assets/images/zoralune/rur.png");
// Expected where no look applies, such as no stored picture, a learner without a record, or the
// moment after a session change or a new key.
const QString kPaDefaultPicture = QStringLiteral("assets/images/zoralune/yarla.png");

// Lists both items as purchased as well as equipped, so the record never equips something the
// learner does not own.
QVariantMap avatarLookRecord(const QString &avatarId, const QString &frameId)
{
    return {{QStringLiteral("purchases"), QVariantMap{{avatarId, QVariantMap{}}, {frameId, QVariantMap{}}}},
            {QStringLiteral("equipped"), QVariantMap{{QStringLiteral("avatar"), avatarId}, {QStringLiteral("frame"), frameId}}}};
}

// Keeps the frame fixed, so wallets built here differ only in the avatar: zoralune_lumi leads to
// kPaLumiPicture and zoralune_rur to kPaRurPicture.
RevezWallet avatarLook(const QString &avatarId)
{
    return RevezWallet::fromData(0, avatarLookRecord(avatarId, QStringLiteral("frame_orbit")));
}

// A load the test finishes when it chooses; a null wallet makes the loader fail.
struct PaHeldLoad
{
    // The key as the avatar passed it to the loader, so a test can see that " kid-1 " arrives as
    // "kid-1".
    QString key;
    // Shared because QPromise can't be copied, while both this list entry and the waiting loader
    // need it.
    std::shared_ptr<QPromise<std::optional<RevezWallet>>> promise;

    void finish(const std::optional<RevezWallet> &wallet) const
    {
        // The result has to go in before finish(), since a finished promise takes no more results.
        // A null wallet is still a result; the loader turns it into an exception.
        promise->addResult(wallet);
        promise->finish();
    }
};

} // namespace

class PlayerAvatarTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DatabaseFixture> m_fixture;
    // In the order the loads started. Finished ones stay, so an index keeps meaning the same load
    // and the size counts the loads since init().
    QList<PaHeldLoad> m_loads;
    int m_errors = 0;

    // The avatar has no stored picture, so it starts on the default one. The loader captures the
    // test object, which outlives the avatar.
    std::unique_ptr<PlayerAvatar> heldAvatar(const QString &key)
    {
        auto avatar = std::make_unique<PlayerAvatar>(key, std::nullopt, QStringLiteral("Kai"), 48);
        avatar->setLoaderForTesting([this](QString playerKey) -> QCoro::Task<RevezWallet> {
            auto promise = std::make_shared<QPromise<std::optional<RevezWallet>>>();
            promise->start();
            m_loads.append({playerKey, promise});
            // Captures live in the lambda object, not in the coroutine's frame, and that object
            // may be gone once the avatar is destroyed. After this wait only the local promise and
            // wallet are used, never the captured pointer.
            const std::optional<RevezWallet> wallet = co_await promise->future();
            if (!wallet)
                throw std::runtime_error("the look could not be read");
            co_return *wallet;
        });
        return avatar;
    }

    static QString shownPicture(const PlayerAvatar &avatar) { return avatar.portrait()->picturePath(); }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        SessionScopeChanges::resetForTesting();
        m_loads.clear();
        m_errors = 0;
        // Captures this test object, so cleanup() has to reset it before the object goes away.
        ErrorZone::setHandler([this](std::exception_ptr) { ++m_errors; });
    }

    void cleanup()
    {
        // A load left open would keep ErrorZone::running() above zero and the wait below would
        // time out. The reload in the "own learner" row is one such load. An empty wallet ends it
        // without raising an error.
        for (const PaHeldLoad &load : std::as_const(m_loads)) {
            if (!load.promise->future().isFinished())
                load.finish(RevezWallet());
        }
        QTRY_COMPARE(ErrorZone::running(), 0);
        m_loads.clear();
        ErrorZone::resetHandler();
        SessionScopeChanges::resetForTesting();
        m_fixture.reset();
    }

    // Row one turns "astro.png" into "assets/avatar/astro.png", which covers the portrait. Row two
    // has no picture and a name of spaces only, which gives the default picture and "Player
    // avatar".
    void storedPictureThenEquippedLook_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("storedAvatar");
        QTest::addColumn<QString>("placeholderPicture");
        QTest::addColumn<bool>("ownPicture");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("accessibleName");

        QTest::newRow("own picture") << "kid-1" << "astro.png" << "assets/avatar/astro.png" << true << "Kai"
                                     << QStringLiteral("Kai\u2019s avatar");
        QTest::newRow("no picture, padded key") << " kid-1 " << "" << kPaDefaultPicture << false << "  " << "Player avatar";
    }

    void storedPictureThenEquippedLook()
    {
        QFETCH(QString, key);
        QFETCH(QString, storedAvatar);
        QFETCH(QString, placeholderPicture);
        QFETCH(bool, ownPicture);
        QFETCH(QString, name);
        QFETCH(QString, accessibleName);
        // Stored under plain "kid-1" for both rows, so the row with the padded key finds it only
        // if the avatar trims its key.
        awaitTask(ArcadeRows::updateGameProgress(
            QStringLiteral("kid-1"), QStringLiteral("arcade_cosmetics"),
            [](const QVariantMap &) { return avatarLookRecord(QStringLiteral("zoralune_lumi"), QStringLiteral("frame_orbit")); }));

        // The stored picture stands until the first load, which showing starts; a load that
        // finishes before show() returns would hide it.
        PlayerAvatar avatar(key, storedAvatar, name, 48);
        QCOMPARE(shownPicture(avatar), placeholderPicture);
        QCOMPARE(avatar.portrait()->coversPicture(), ownPicture);
        QCOMPARE(avatar.portrait()->borderColor(), QColor::fromRgba(PlayerAvatar::kFrameColor));
        QCOMPARE(QAccessible::queryAccessibleInterface(avatar.portrait())->text(QAccessible::Name), accessibleName);

        avatar.show();
        QTRY_COMPARE(shownPicture(avatar), kPaLumiPicture);
        // The border moves from kFrameColor to the colour of the equipped orbit frame.
        QCOMPARE(avatar.portrait()->borderColor(), QColor::fromRgba(0xFFFFD782));
        QVERIFY(!avatar.portrait()->showsFallback());
        QCOMPARE(avatar.accessibleName(), accessibleName);
        // Grabbing renders the widget, so the painting code runs with the loaded look.
        QVERIFY(!avatar.grab().isNull());
    }

    void learnerWithoutRecordGetsDefaultLook()
    {
        PlayerAvatar avatar(QStringLiteral("kid-9"), std::nullopt, QStringLiteral("Kai"), 48);
        avatar.show();
        // The picture is the same before and after this load, so there is no change to poll for;
        // the end of the running work is awaited instead. Zero errors then show that a missing
        // record is no failure.
        QTRY_COMPARE(ErrorZone::running(), 0);
        QCOMPARE(shownPicture(avatar), kPaDefaultPicture);
        QCOMPARE(m_errors, 0);
    }

    // show() starts load 0 and load() starts load 1. They end in reverse order, so the older lumi
    // or rur answer can be told apart by its picture.
    void newestLoadWins()
    {
        auto avatar = heldAvatar(QStringLiteral("kid-1"));
        avatar->show();
        avatar->load();
        QTRY_COMPARE(m_loads.size(), 2);
        m_loads.at(1).finish(avatarLook(QStringLiteral("zoralune_lumi")));
        QTRY_COMPARE(shownPicture(*avatar), kPaLumiPicture);
        m_loads.at(0).finish(avatarLook(QStringLiteral("zoralune_rur")));
        // Without this wait the last check could pass before the older load had a chance to
        // overwrite the picture.
        QTRY_COMPARE(ErrorZone::running(), 0);
        QCOMPARE(shownPicture(*avatar), kPaLumiPicture);
    }

    void progressChangesReloadOwnLearner_data()
    {
        QTest::addColumn<QString>("changedId");
        QTest::addColumn<bool>("fromCloud");
        QTest::addColumn<bool>("reloads");

        QTest::newRow("another learner") << "kid-2" << false << false;
        // The avatar trims its own key, but a notified id has to match exactly, so the padded one
        // starts no reload.
        QTest::newRow("padded id") << " kid-1 " << false << false;
        QTest::newRow("own learner") << "kid-1" << false << true;
        QTest::newRow("own learner from the cloud") << "kid-1" << true << true;
    }

    void progressChangesReloadOwnLearner()
    {
        QFETCH(QString, changedId);
        QFETCH(bool, fromCloud);
        QFETCH(bool, reloads);
        auto avatar = heldAvatar(QStringLiteral(" kid-1 "));
        avatar->show();
        QTRY_COMPARE(m_loads.size(), 1);
        QCOMPARE(m_loads.at(0).key, QStringLiteral("kid-1"));
        ProgressChanges::notify(changedId, fromCloud);
        // Gives a queued reload its chance to start. Polling can't show that nothing happens, so
        // the rows without a reload depend on this.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(m_loads.size(), reloads ? 2 : 1);
    }

    void scopeRevisionResetsAndDropsEarlierLoad()
    {
        auto avatar = heldAvatar(QStringLiteral("kid-1"));
        avatar->show();
        QTRY_COMPARE(m_loads.size(), 1);
        m_loads.at(0).finish(avatarLook(QStringLiteral("zoralune_lumi")));
        QTRY_COMPARE(shownPicture(*avatar), kPaLumiPicture);

        // Leaves load 1 open across the session change below, which must make its answer stale.
        avatar->load();
        QTRY_COMPARE(m_loads.size(), 2);
        SessionScopeChanges::sessionChanged(true);
        QCOMPARE(shownPicture(*avatar), kPaDefaultPicture);
        QTRY_COMPARE(m_loads.size(), 3);
        m_loads.at(1).finish(avatarLook(QStringLiteral("zoralune_rur")));
        QTRY_VERIFY(m_loads.at(1).promise->future().isFinished());
        // The future counts as finished as soon as finish() returns; the waiting loader still
        // needs the event loop to resume and be dropped.
        QCoreApplication::processEvents();
        QCOMPARE(shownPicture(*avatar), kPaDefaultPicture);
        // The same look as the dropped load 1, so what decides is when the load began, not what it
        // holds.
        m_loads.at(2).finish(avatarLook(QStringLiteral("zoralune_rur")));
        QTRY_COMPARE(shownPicture(*avatar), kPaRurPicture);
    }

    void guestRunsDirectlyWhilePaused()
    {
        // While this is pending, the guest key still reaches its loader, whereas a learner's
        // wallet is marked unavailable without the loader being called. The count therefore stays
        // at 1 below.
        SessionScopeChanges::setProtectedReturnPending(true);
        auto guest = heldAvatar(QStringLiteral("arcade_guest"));
        guest->show();
        QTRY_COMPARE(m_loads.size(), 1);
        m_loads.at(0).finish(avatarLook(QStringLiteral("zoralune_lumi")));
        QTRY_COMPARE(shownPicture(*guest), kPaLumiPicture);

        auto learner = heldAvatar(QStringLiteral("kid-1"));
        learner->show();
        QTRY_VERIFY(learner->wallet().unavailable);
        QCOMPARE(m_loads.size(), 1);
        QCOMPARE(shownPicture(*learner), kPaDefaultPicture);
    }

    void failureAndCloseKeepLook()
    {
        auto avatar = heldAvatar(QStringLiteral("kid-1"));
        avatar->show();
        QTRY_COMPARE(m_loads.size(), 1);
        m_loads.at(0).finish(avatarLook(QStringLiteral("zoralune_lumi")));
        QTRY_COMPARE(shownPicture(*avatar), kPaLumiPicture);

        avatar->load();
        QTRY_COMPARE(m_loads.size(), 2);
        // The loader throws on the null wallet, the handler counts one error, and the look from
        // load 0 stays.
        m_loads.at(1).finish(std::nullopt);
        QTRY_COMPARE(m_errors, 1);
        QCOMPARE(shownPicture(*avatar), kPaLumiPicture);

        avatar->load();
        QTRY_COMPARE(m_loads.size(), 3);
        avatar->close();
        // The avatar is closed but still exists, so this answer arrives and has to be ignored.
        m_loads.at(2).finish(avatarLook(QStringLiteral("zoralune_rur")));
        QTRY_COMPARE(ErrorZone::running(), 0);
        QCOMPARE(shownPicture(*avatar), kPaLumiPicture);
        ProgressChanges::notify(QStringLiteral("kid-1"));
        SessionScopeChanges::sessionChanged(true);
        QCoreApplication::processEvents();
        QCOMPARE(m_loads.size(), 3);
        QCOMPARE(shownPicture(*avatar), kPaLumiPicture);

        // Gone before its load finishes.
        auto doomed = heldAvatar(QStringLiteral("kid-1"));
        doomed->show();
        QTRY_COMPARE(m_loads.size(), 4);
        // The loader is still waiting when its avatar is destroyed. Finishing it afterwards must
        // let it end without touching the widget.
        doomed.reset();
        m_loads.at(3).finish(avatarLook(QStringLiteral("zoralune_rur")));
        QTRY_COMPARE(ErrorZone::running(), 0);
    }

    void newKeyResetsAndReloads()
    {
        auto avatar = heldAvatar(QStringLiteral("kid-1"));
        avatar->show();
        QTRY_COMPARE(m_loads.size(), 1);
        // The nebula frame brings a glow and a graphics effect, so anything left over after the
        // key changes would be noticed.
        m_loads.at(0).finish(
            RevezWallet::fromData(0, avatarLookRecord(QStringLiteral("zoralune_lumi"), QStringLiteral("frame_nebula"))));
        QTRY_COMPARE(shownPicture(*avatar), kPaLumiPicture);
        QVERIFY(avatar->portrait()->glowBlurRadius() > 0);
        QVERIFY(avatar->portrait()->graphicsEffect());

        // The portrait is drawn again in place: nothing of the learner before stays on it.
        avatar->setPlayerKey(QStringLiteral("kid-2"));
        // Compared without polling, because setPlayerKey() has to clear the old look before the
        // new learner's load ends.
        QCOMPARE(shownPicture(*avatar), kPaDefaultPicture);
        QCOMPARE(avatar->portrait()->glowBlurRadius(), 0.0);
        QVERIFY(!avatar->portrait()->graphicsEffect());
        QCOMPARE(avatar->portrait()->borderColor(), QColor::fromRgba(PlayerAvatar::kFrameColor));
        QTRY_COMPARE(m_loads.size(), 2);
        QCOMPARE(m_loads.at(1).key, QStringLiteral("kid-2"));
        m_loads.at(1).finish(avatarLook(QStringLiteral("zoralune_rur")));
        QTRY_COMPARE(shownPicture(*avatar), kPaRurPicture);

        // A key of spaces alone starts no load, even when load() is called directly, so the count
        // stays at 2.
        avatar->setPlayerKey(QStringLiteral("   "));
        avatar->load();
        QCoreApplication::processEvents();
        QCOMPARE(m_loads.size(), 2);
    }
};

KESTROVA_WIDGET_TEST_MAIN(PlayerAvatarTest)
#include "player_avatar_test.moc"
