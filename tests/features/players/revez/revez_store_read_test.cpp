/*
 * Reads a wallet through RevezStore, and once through the display loader, to check where its
 * figures come from: local game records and arcade XP, or a stored reward account that replaces
 * them. Local records go in through ArcadeRows or a second database connection, while accounts go
 * into the RewardAccountStore singleton. Because the stores, session and clock are shared across
 * the process, init builds a new database and session for each test and cleanup resets them again.
 * Data has to be seeded before the read, except in the test that stores an account while the read
 * is under way.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "local/reward_docs.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "features/players/revez/revez_store.h"
#include "features/arcade/hub/revez/rewards_display_loader.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "data/database/arcade_rows.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "platform/secure_storage.h"

#include <QTest>

#include <memory>

namespace {

const QString kReadLearner = QStringLiteral("amy");

// The scope for user u1. An account has to be saved under the scope that the read resolves, so
// tests that expect to find the account use this key, and heldAccountReadsUnavailable builds one
// for u2 instead.
QString readScope()
{
    return RewardAccountStore::scopeKeyFor(QStringLiteral("u1"), RewardDocs::kTenant, RewardDocs::kCentre);
}

// A coroutine rather than a plain helper, so that a test can wait for it with awaitTask and the
// scope callback in accountStoredDuringTheLocalRead can co_await it in the middle of a read.
QCoro::Task<> storeReadAccount()
{
    const QVariantMap document = RewardDocs::centreLearner(kReadLearner).withPolicy().map();
    co_await RewardAccountStore::instance().save(kReadLearner, readScope(),
                                                 RewardAccountSnapshot::fromJson(document, kReadLearner, RewardDocs::kTenant));
}

} // namespace

class RevezStoreReadTest : public QObject
{
    Q_OBJECT

private:
    FakeRewardsService m_fake;
    // Optional because the override needs the fake service's origin: initTestCase creates it and
    // cleanupTestCase ends it, so one override covers the whole run.
    std::optional<AppConfigOverride> m_config;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    // A second connection to the fixture's database file. It is declared after m_fixture and reset
    // before it, so it is closed while the fixture still exists.
    std::unique_ptr<SideConnection> m_side;

    // The callback ignores the record it is given and returns the new one whole, so nothing from
    // an earlier record is merged in.
    static void writeProgress(const QString &key, const QString &game, const QVariantMap &progress)
    {
        awaitTask(ArcadeRows::updateGameProgress(key, game, [progress](const QVariantMap &) { return progress; }));
    }

    // Inserts the XP row with plain SQL on the side connection, so the test sets the exact total
    // without going through the app's own way of earning it.
    void seedArcadeXp(const QString &slug, qint64 xp)
    {
        awaitTask(ArcadeRows::getArcadeStatsForPlayer(std::nullopt, slug));
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO arcade_stats (student_slug, xp, updated_at) VALUES (?, ?, '2026-03-01')"),
                             {slug, xp}));
    }

private Q_SLOTS:
    void initTestCase() { m_config.emplace(m_fake.origin()); }

    void cleanupTestCase() { m_config.reset(); }

    void init()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
        // The app's database is opened first, and only then does the side connection open the same
        // path.
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        startRewardTestSession(m_secure);
        ArcadeCloudService::resetForTesting();
        m_fake.reset();
        // A fixed time on the same day as the updated_at that seedArcadeXp writes, so results do
        // not depend on the day of the run.
        Clock::setNow(QDateTime(QDate(2026, 3, 1), QTime(9, 30)));
    }

    void cleanup()
    {
        // QTRY_COMPARE keeps the event loop turning while it polls, so work still counted by the
        // zone can finish before the database and singletons it may use are torn down.
        QTRY_COMPARE(ErrorZone::running(), 0);
        ArcadeCloudService::resetForTesting();
        m_side.reset();
        m_fixture.reset();
        RewardAccountStore::instance().resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
        Clock::reset();
    }

    // The guest total is 120 + 100 + 80 = 300. The 999 from rocket_run and the 50 lessonEarned are
    // left out, and the purchase price of 80 brings the balance to 220.
    void guestEarnsFromItsThreeGames()
    {
        const QString guest = QStringLiteral("arcade_guest");
        writeProgress(guest, QStringLiteral("memory_match"), {{QStringLiteral("total_xp"), 120}});
        // XP stored as text is still read, and its fraction is cut off: 100.9 counts as 100, where
        // rounding would make the total 301.
        writeProgress(guest, QStringLiteral("hangman"), {{QStringLiteral("total_xp"), QStringLiteral("100.9")}});
        writeProgress(guest, QStringLiteral("spelling_bee"), {{QStringLiteral("total_xp"), 80}});
        writeProgress(guest, QStringLiteral("rocket_run"), {{QStringLiteral("total_xp"), 999}});
        writeProgress(guest, QStringLiteral("arcade_cosmetics"),
                      {{QStringLiteral("lessonEarned"), 50},
                       {QStringLiteral("purchases"), QVariantMap{{QStringLiteral("frame_orbit"), QVariantMap{{QStringLiteral("price"), 80}}}}}});

        // A slug of blanks only stands for the guest, so this reads the records written under
        // arcade_guest.
        const RevezWallet wallet = awaitTask(rewardsDisplayLoaderProvider().wallet(QStringLiteral("  ")));
        QCOMPARE(wallet.legacyEarned, 300);
        QVERIFY(!wallet.rewardAccount);
        QCOMPARE(wallet.balance(), 220);
        QCOMPARE(wallet.formattedSpent(), QStringLiteral("80"));
    }

    // A learner's total is lessonEarned plus arcade XP, each lesson value being made a whole
    // number of at least 0 first. With -40 and 80 XP the result is 80, not 40, and text that is no
    // number adds 0, leaving the 5 XP.
    void learnerEarnsLessonRevezAndArcadeXp_data()
    {
        QTest::addColumn<QVariant>("lessonEarned");
        QTest::addColumn<qint64>("arcadeXp");
        QTest::addColumn<qint64>("earned");
        QTest::newRow("whole numbers") << QVariant(20) << qint64(80) << qint64(100);
        QTest::newRow("fraction dropped") << QVariant(QStringLiteral("20.9")) << qint64(80) << qint64(100);
        QTest::newRow("negative counts 0") << QVariant(-40) << qint64(80) << qint64(80);
        QTest::newRow("not a number") << QVariant(QStringLiteral("lots")) << qint64(5) << qint64(5);
    }
    void learnerEarnsLessonRevezAndArcadeXp()
    {
        QFETCH(QVariant, lessonEarned);
        QFETCH(qint64, arcadeXp);
        QFETCH(qint64, earned);
        writeProgress(kReadLearner, QStringLiteral("arcade_cosmetics"), {{QStringLiteral("lessonEarned"), lessonEarned}});
        seedArcadeXp(kReadLearner, arcadeXp);
        RevezStore store(kReadLearner);
        const RevezWallet wallet = awaitTask(store.read());
        QCOMPARE(wallet.legacyEarned, earned);
        QVERIFY(!wallet.unavailable);
        QVERIFY(wallet.canPurchase);
    }

    // The local record alone would give 20. Once an account is stored, legacyEarned is 0 and the
    // earned figure comes from the account in units, where 1000 units make one revez.
    void accountWins()
    {
        writeProgress(kReadLearner, QStringLiteral("arcade_cosmetics"), {{QStringLiteral("lessonEarned"), 20}});
        awaitTask(storeReadAccount());
        RevezStore store(kReadLearner);
        const RevezWallet wallet = awaitTask(store.read());
        QVERIFY(wallet.rewardAccount);
        QCOMPARE(wallet.legacyEarned, 0);
        QCOMPARE(wallet.earnedRevezUnits, std::optional<qint64>(1000));
    }

    void accountStoredDuringTheLocalRead()
    {
        writeProgress(kReadLearner, QStringLiteral("arcade_cosmetics"), {{QStringLiteral("lessonEarned"), 20}});
        // Shared so that the callback and the check after the read see the same count.
        auto scopeReads = std::make_shared<int>(0);
        // The account is saved only when the count is exactly 2, so a scope read caused by the
        // save itself cannot start another save.
        RewardAccountStore::instance().resetForTesting([scopeReads]() -> QCoro::Task<std::optional<QString>> {
            // The second state read comes after the local record was read.
            if (++*scopeReads == 2)
                co_await storeReadAccount();
            co_return readScope();
        });
        RevezStore store(kReadLearner);
        const RevezWallet wallet = awaitTask(store.read());
        // Shows that the account really was saved during the read; with a single scope read the
        // checks below would say nothing about that case.
        QVERIFY(*scopeReads >= 2);
        QVERIFY(wallet.rewardAccount);
        QCOMPARE(wallet.legacyEarned, 0);
        QCOMPARE(wallet.balanceRevezUnits, std::optional<qint64>(700));
    }

    // Only an upgrade marker is stored, for user u2 and without a snapshot. The wallet must then
    // show a dash for its amounts, so that an unknown balance is not taken for 0.
    void heldAccountReadsUnavailable()
    {
        awaitTask(RewardAccountStore::instance().markUpgradeRequired(
            kReadLearner, RewardAccountStore::scopeKeyFor(QStringLiteral("u2"), RewardDocs::kTenant, RewardDocs::kCentre)));
        RevezStore store(kReadLearner);
        const RevezWallet wallet = awaitTask(store.read());
        QVERIFY(wallet.unavailable);
        QCOMPARE(wallet.formattedBalance(), QStringLiteral("\u2014"));
        QCOMPARE(wallet.formattedEarned(), QStringLiteral("\u2014"));
    }
};

KESTROVA_GUILESS_TEST_MAIN(RevezStoreReadTest)
#include "revez_store_read_test.moc"
