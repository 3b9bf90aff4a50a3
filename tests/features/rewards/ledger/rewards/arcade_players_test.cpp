/*
 * Runs the rewards player service against a fake rewards server and a database made afresh for
 * each test, covering how personal players are created, deleted, reconciled with the cloud list
 * and watched. A test prepares local rows or server answers, awaits a call on cloud().players(),
 * then reads the result through a second database connection and the requests the fake recorded.
 * The session starts as account u1, and several tests save another token halfway to change the
 * account. Tests of lock contention hold the write lock in a background task and release it once a
 * log line shows that the call under test is waiting. Setup and cleanup have to run in their given
 * order, because the service, lock, clock and session are shared by the whole process.
 */
#include "app_config_override.h"
#include "session_change.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "log_capture.h"
#include "quiet_session_reports.h"
#include "local/reward_docs.h"
#include "reward_test_session.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "features/rewards/ledger/rewards/arcade_cloud_database.h"
#include "core/app_config.h"
#include "core/app_exception.h"
#include "core/async.h"
#include "backend/auth/token_store.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "data/database/db_write_lock.h"
#include "data/database/sqlite_worker.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_player_sync.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "platform/secure_storage.h"
#include "core/utils/exact_json.h"

#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {
// The local id sent with a create. A player row keeps this id in cloud_id, while the server's id,
// which FakeRewardsService::personalCloudId() gives for it, goes into remote_id of the binding
// row. Checks on the two columns therefore expect different values for one player.
const QString kApLocalId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// schoolGrade is 0 on purpose: it is a real grade that must survive storage and not be taken for a
// missing value.
QVariantMap apProfile()
{
    return {{QStringLiteral("nickname"), QStringLiteral("Zed")},
            {QStringLiteral("avatar"), QStringLiteral("assets/avatars/fox.png")},
            {QStringLiteral("language"), QStringLiteral("English")},
            {QStringLiteral("schoolGrade"), 0}};
}

// The failure text of `task`, or "ok".
template<typename T>
QString apOutcome(QCoro::Task<T> task)
{
    // The task's value is dropped, so only success or failure can be seen. Handlers are tried from
    // top to bottom, so the session change has to stay ahead of the general ones to keep its own
    // fixed outcome.
    try {
        awaitTask(std::move(task));
    } catch (const SessionChangedError &) {
        return kSessionChangedOutcome;
    } catch (const AppException &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("ok");
}

// Holds the write lock until `release` completes.
QCoro::Task<> apHoldWriteLock(SharedResult<> release)
{
    // The parameter is taken by value, so the coroutine keeps its own handle after the launching
    // call has returned. The caller completes its copy of the same result, which ends the inner
    // task and lets withDbWriteLock give the lock back.
    co_await withDbWriteLock([release](DbWriteScope) -> QCoro::Task<> { co_await release; });
}
} // namespace

// One instance serves all tests, so whatever a test changes must be undone in cleanup() or set
// again in init(). The fake server lives for the whole run, while the database fixture and the
// side connection are replaced for each test.
class ArcadePlayersTest : public QObject
{
    Q_OBJECT

    FakeRewardsService m_fake;
    // Optional because the override needs the fake's origin and is only built in initTestCase().
    std::optional<AppConfigOverride> m_config;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    // Reads and writes the same database file as the service but does not go through
    // withDbWriteLock, so a test can insert a row while that lock is held. It is opened after the
    // fixture and closed before it.
    std::unique_ptr<SideConnection> m_side;

    ArcadeCloudService &cloud() { return ArcadeCloudService::instance(); }

    // toInt() turns an invalid value into 0, so a count of 0 does not by itself prove that the
    // table exists.
    int count(const QString &sql, const QVariantList &args = {}) { return m_side->value(sql, args).toInt(); }
    int players() { return count(QStringLiteral("SELECT COUNT(*) FROM arcade_players")); }
    int bindings() { return count(QStringLiteral("SELECT COUNT(*) FROM arcade_cloud_bindings")); }

    // Replaces the service's state and gives it test timings: a request limit of 400 ms, so a
    // hanging answer fails quickly, and a period of 3600000 ms, one hour, which is far longer than
    // a test runs.
    void resetService()
    {
        ArcadeCloudService::Timing timing;
        timing.requestLimit = std::chrono::milliseconds(400);
        timing.period = std::chrono::milliseconds(3600000);
        ArcadeCloudService::resetForTesting(timing);
    }

    // Inserts a player row with no binding, as if it had never been matched with the server. Null
    // cloudId and owner give a row that no account has claimed yet.
    void addLocalPlayer(qint64 id, qint64 parent, const QVariant &cloudId, const QVariant &owner)
    {
        // The id becomes the last digit of the day, so id 7 gives 2026-03-07T10:00:00. Keep ids
        // between 1 and 9, since 10 would give the day "010". A failing QVERIFY here leaves only
        // this helper, not the calling test.
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO arcade_players (id, parent_id, screen_name, cloud_id, cloud_owner_uid, "
                                            "is_arcade_only, created_at, updated_at) VALUES (?, ?, 'P', ?, ?, 1, ?, ?)"),
                             {id, parent, cloudId, owner, QStringLiteral("2026-03-0%1T10:00:00").arg(id),
                              QStringLiteral("2026-03-0%1T10:00:00").arg(id)}));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_config.emplace(m_fake.origin());
    }

    void cleanupTestCase() { m_config.reset(); }

    void init()
    {
        // The order matters: the fixture provides the path, awaiting database() opens the
        // database, and only then does the side connection open the same file. The session is
        // started before the service is reset, so the service begins with a signed-in account.
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        startRewardTestSession(m_secure);
        resetService();
        m_fake.reset();
    }

    void cleanup()
    {
        // Injected failures, the write lock and the server mode are put back first, so that tasks
        // a test left behind can finish.
        SqliteWorker::failWriteForTesting(0);
        resetDbWriteLockForTesting();
        m_fake.setMode(FakeRewardsService::Mode::normal);
        // Background tasks may still use the database, so the wait for them comes before the
        // connection and the fixture are destroyed.
        QTRY_COMPARE(ErrorZone::running(), 0);
        resetService();
        m_side.reset();
        m_fixture.reset();
        RewardAccountStore::instance().resetForTesting();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
        Clock::reset();
    }

    // The first create reaches the server but its answer never arrives, so it fails and stores no
    // row. Repeating it with the same local id must lead to one player, and a third call must
    // return the id of the second instead of adding a row.
    void createAfterALostAnswerMakesOnePlayer()
    {
        m_fake.setMode(FakeRewardsService::Mode::applyThenHang);
        QVERIFY(apOutcome(cloud().players().createPersonalPlayer(kApLocalId, 1, apProfile())) != QLatin1String("ok"));
        QCOMPARE(players(), 0);
        m_fake.setMode(FakeRewardsService::Mode::normal);

        const qint64 id = awaitTask(cloud().players().createPersonalPlayer(kApLocalId, 1, apProfile()));
        QCOMPARE(awaitTask(cloud().players().createPersonalPlayer(kApLocalId, 1, apProfile())), id);
        QCOMPARE(players(), 1);
        const QVariantMap row = m_side->rows(QStringLiteral("SELECT * FROM arcade_players")).first();
        // Compared as text because a NULL column would read as an empty string, whereas toInt()
        // would give 0 for both NULL and a stored grade 0.
        QCOMPARE(row.value(QStringLiteral("school_grade")).toString(), QStringLiteral("0"));
        QCOMPARE(row.value(QStringLiteral("screen_name")).toString(), QStringLiteral("Zed"));
        QCOMPARE(row.value(QStringLiteral("cloud_owner_uid")).toString(), QStringLiteral("u1"));
        QCOMPARE(row.value(QStringLiteral("parent_id")).toLongLong(), 1);
        const QList<QVariantMap> binding = m_side->rows(QStringLiteral("SELECT * FROM arcade_cloud_bindings"));
        QCOMPARE(binding.size(), 1);
        // The binding refers to the player by a text key built from the row id, so row 3 would be
        // "arcade_player:3". Its owner key is the account uid with "parent:" in front.
        QCOMPARE(binding.first().value(QStringLiteral("student_slug")).toString(), QStringLiteral("arcade_player:%1").arg(id));
        QCOMPARE(binding.first().value(QStringLiteral("owner_key")).toString(), QStringLiteral("parent:u1"));
        QCOMPARE(binding.first().value(QStringLiteral("remote_id")).toString(), FakeRewardsService::personalCloudId(kApLocalId));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM arcade_cloud_outbox")), 0);
    }

    // Each row spoils one value of an otherwise good answer. The id must be 64 characters long:
    // the first bad id has 63, while the other two have the right length (64, and 62 + 2) and fail
    // on their characters alone.
    void unverifiedResolveStoresNothing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("another local id") << QStringLiteral("localId") << QVariant(QStringLiteral("other"));
        QTest::newRow("another owner") << QStringLiteral("ownerUid") << QVariant(QStringLiteral("u2"));
        QTest::newRow("another tenant") << QStringLiteral("tenantId") << QVariant(QStringLiteral("t9"));
        QTest::newRow("centre kind") << QStringLiteral("kind") << QVariant(QStringLiteral("centre"));
        QTest::newRow("deleted") << QStringLiteral("deleted") << QVariant(true);
        QTest::newRow("no profile map") << QStringLiteral("profile") << QVariant(QStringLiteral("Zed"));
        QTest::newRow("short id") << QStringLiteral("id") << QVariant(QString(63, QLatin1Char('a')));
        QTest::newRow("upper-case id") << QStringLiteral("id") << QVariant(QString(64, QLatin1Char('A')));
        QTest::newRow("id with a slash") << QStringLiteral("id") << QVariant(QString(62, QLatin1Char('a')) + QStringLiteral("/a"));
    }

    void unverifiedResolveStoresNothing()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        m_fake.editResolve = [field, value](QVariantMap &answer) {
            // The server id sits at the top level of the answer, while the other fields belong to
            // the nested player map. toMap() returns a copy, so the changed map has to be inserted
            // again.
            if (field == QLatin1String("id")) {
                answer.insert(field, value);
                return;
            }
            QVariantMap player = answer.value(QStringLiteral("player")).toMap();
            player.insert(field, value);
            answer.insert(QStringLiteral("player"), player);
        };
        QCOMPARE(apOutcome(cloud().players().createPersonalPlayer(kApLocalId, 1, apProfile())), ArcadePlayerSync::kUnverifiedPlayerText);
        // Both tables are checked, since an answer must be verified before either the row or the
        // binding is written.
        QCOMPARE(players(), 0);
        QCOMPARE(bindings(), 0);
    }

    // Covers three moments of an account change: before the request, during it, and after the
    // answer but before the write. The counts at the end apply to all three, because none may
    // leave a row or a binding.
    void accountChangesLeaveNothingBehind()
    {
        // Signed out: nothing is sent.
        awaitTask(TokenStore().clearToken());
        resetService();
        QCOMPARE(apOutcome(cloud().players().createPersonalPlayer(kApLocalId, 1, apProfile())), ArcadePlayerSync::kSignInToAddText);
        QCOMPARE(m_fake.requestCount(QStringLiteral("/players/resolve")), 0);

        // A switch while the answer is on its way.
        awaitTask(TokenStore().saveToken(identityJwt(QStringLiteral("u1"), RewardDocs::kTenant, RewardDocs::kCentre)));
        // The hook runs once the request has arrived and before the answer goes out. The request
        // was therefore made as u1, and its answer comes back when u2 is signed in.
        m_fake.beforeAnswer([](const FakeRequest &) {
            awaitTask(TokenStore().saveToken(identityJwt(QStringLiteral("u2"), RewardDocs::kTenant, RewardDocs::kCentre)));
        });
        QCOMPARE(apOutcome(cloud().players().createPersonalPlayer(kApLocalId, 1, apProfile())), kSessionChangedOutcome);
        // Removed so that the next create gets its answer while u1 is still signed in and the
        // change can be placed later, at the write lock.
        m_fake.beforeAnswer(nullptr);

        // A switch after the answer, while another task holds the write lock.
        awaitTask(TokenStore().saveToken(identityJwt(QStringLiteral("u1"), RewardDocs::kTenant, RewardDocs::kCentre)));
        SharedResult<> release;
        // Launched before the create, so the lock is already taken when the create asks for it.
        ErrorZone::launch(apHoldWriteLock(release));
        // The lock's own diagnostic tells when the create waits for it.
        setDbWriteLockWarnAfter(std::chrono::milliseconds(1));
        LogCapture log;
        // A QCoro task starts running when it is called, so the create moves on while QTRY_VERIFY
        // spins the event loop. The log capture has to exist before this call or the message could
        // be missed.
        QCoro::Task<qint64> create = cloud().players().createPersonalPlayer(kApLocalId, 1, apProfile());
        QTRY_VERIFY(log.contains(QStringLiteral("still waiting for the write lock")));
        setDbWriteLockWarnAfter(std::chrono::milliseconds(5000));
        // The account changes while the create is queued for the lock. Once released, it must
        // check the session again inside the lock, since a check made when the answer came in
        // would still have seen u1.
        awaitTask(TokenStore().saveToken(identityJwt(QStringLiteral("u2"), RewardDocs::kTenant, RewardDocs::kCentre)));
        release.complete();
        QCOMPARE(apOutcome(std::move(create)), kSessionChangedOutcome);
        QCOMPARE(players(), 0);
        QCOMPARE(bindings(), 0);
    }

    void failedBindingWriteRollsTheRowBack()
    {
        // A whole create runs first so that any write done only on first use is over before writes
        // are counted. Otherwise the second write might not be the binding. It uses another local
        // id, and its rows are deleted so that both counts start at 0.
        awaitTask(cloud().players().createPersonalPlayer(QStringLiteral("warm-up"), 1, apProfile()));
        m_side->exec(QStringLiteral("DELETE FROM arcade_players"));
        m_side->exec(QStringLiteral("DELETE FROM arcade_cloud_bindings"));
        // The first write is the row, the second the binding.
        SqliteWorker::failWriteForTesting(2);
        QVERIFY(apOutcome(cloud().players().createPersonalPlayer(kApLocalId, 1, apProfile())) != QLatin1String("ok"));
        QCOMPARE(players(), 0);
        QCOMPARE(bindings(), 0);
        SqliteWorker::failWriteForTesting(0);
        // With the failure switched off the same create succeeds, which shows that the rolled back
        // attempt left nothing in its way.
        awaitTask(cloud().players().createPersonalPlayer(kApLocalId, 1, apProfile()));
        QCOMPARE(players(), 1);
        QCOMPARE(bindings(), 1);
    }

    void deleteBindsFirstAndNeedsTheCloud()
    {
        // The row has a local id but no binding, so the server's id is not known yet. The delete
        // must first resolve the player, seen as one resolve request, and can then address its
        // sync route.
        addLocalPlayer(7, 1, QStringLiteral("zed-local"), QStringLiteral("u1"));
        awaitTask(cloud().players().deletePlayer(QStringLiteral("arcade_player:7")));
        const QString cloudId = FakeRewardsService::personalCloudId(QStringLiteral("zed-local"));
        QCOMPARE(m_fake.requestCount(QStringLiteral("/players/resolve")), 1);
        const QList<FakeRequest> syncs = m_fake.requests(QStringLiteral("/players/") + cloudId + QStringLiteral("/sync"));
        QVERIFY(!syncs.isEmpty());
        const QVariantList operations =
            ExactJson::parse(syncs.last().body)->toMap().value(QStringLiteral("operations")).toList();
        QCOMPARE(operations.size(), 1);
        QCOMPARE(operations.first().toMap().value(QStringLiteral("type")).toString(), QStringLiteral("delete"));
        // The operation id must be a version 4 UUID in lower case: the third group starts with 4
        // and the fourth with 8, 9, a or b.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                    .match(operations.first().toMap().value(QStringLiteral("id")).toString())
                    .hasMatch());
        QVERIFY(m_fake.personalPlayers().first().deleted);

        // Offline: the sync's error, and no delete is sent.
        addLocalPlayer(8, 1, QStringLiteral("amy-local"), QStringLiteral("u1"));
        AppConfig::Values values = AppConfig::values();
        // Points the service at a port where the fake does not listen. The fake's total number of
        // requests must then stay the same, whatever route might have been tried.
        values.cloudApiOrigin = QStringLiteral("http://127.0.0.1:9");
        AppConfig::setForTesting(values);
        const int before = m_fake.backend().requests().size();
        QVERIFY(apOutcome(cloud().players().deletePlayer(QStringLiteral("arcade_player:8"))) != QLatin1String("ok"));
        values.cloudApiOrigin = m_fake.origin();
        AppConfig::setForTesting(values);
        QCOMPARE(m_fake.backend().requests().size(), before);
    }

    void reconcileFollowsTheCloudList()
    {
        // The session is u1 and the pass runs for parent 1. Row 1 is already owned, row 2 belongs
        // to another account, row 3 has no owner, and rows 4 and 5 belong to u1 but sit under
        // parent 2.
        addLocalPlayer(1, 1, QStringLiteral("mine"), QStringLiteral("u1"));
        addLocalPlayer(2, 1, QStringLiteral("theirs"), QStringLiteral("u9"));
        addLocalPlayer(3, 1, QVariant(), QVariant());
        addLocalPlayer(4, 2, QStringLiteral("moved"), QStringLiteral("u1"));
        addLocalPlayer(5, 2, QStringLiteral("gone"), QStringLiteral("u1"));
        using Listed = FakeRewardsService::PersonalPlayer;
        // The list marks "gone" as deleted, so row 5 has to disappear although it is stored under
        // another parent.
        m_fake.addListedPlayer(Listed{FakeRewardsService::personalCloudId(QStringLiteral("gone")), QStringLiteral("gone"), {}, true});
        m_fake.addListedPlayer(Listed{FakeRewardsService::personalCloudId(QStringLiteral("moved")), QStringLiteral("moved"), {}});
        // The id has a valid form, 64 lower-case hex characters, so it is the kind that must keep
        // this entry out of the table.
        m_fake.addListedPlayer(Listed{QString(64, QLatin1Char('c')), QStringLiteral("centre"), {}, false, QStringLiteral("centre")});
        m_fake.addListedPlayer(Listed{FakeRewardsService::personalCloudId(QStringLiteral("new")), QStringLiteral("new"),
                                      {{QStringLiteral("nickname"), QStringLiteral("Neo")}, {QStringLiteral("schoolGrade"), 3}}});

        awaitTask(cloud().players().syncParentPlayers(1));

        QCOMPARE(m_side->value(QStringLiteral("SELECT cloud_owner_uid FROM arcade_players WHERE id = 2")).toString(), QStringLiteral("u9"));
        QCOMPARE(m_side->value(QStringLiteral("SELECT cloud_id FROM arcade_players WHERE id = 2")).toString(), QStringLiteral("theirs"));
        QCOMPARE(m_side->value(QStringLiteral("SELECT cloud_owner_uid FROM arcade_players WHERE id = 3")).toString(), QStringLiteral("u1"));
        // Row 3 had no cloud id, so claiming it has to create one, again a version 4 UUID, along
        // with setting the owner to u1.
        const QString claimed = m_side->value(QStringLiteral("SELECT cloud_id FROM arcade_players WHERE id = 3")).toString();
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")).match(claimed).hasMatch());
        // The claimed rows were synced (looked up) before the list was read.
        QCOMPARE(m_fake.requestCount(QStringLiteral("/players/resolve")), 2);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM arcade_players WHERE id = 5")), 0);
        QCOMPARE(m_side->value(QStringLiteral("SELECT parent_id FROM arcade_players WHERE id = 4")).toLongLong(), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM arcade_players WHERE cloud_id = 'centre'")), 0);
        const QList<QVariantMap> added =
            m_side->rows(QStringLiteral("SELECT * FROM arcade_players WHERE cloud_id = 'new'"));
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.first().value(QStringLiteral("parent_id")).toLongLong(), 1);
        QCOMPARE(added.first().value(QStringLiteral("cloud_owner_uid")).toString(), QStringLiteral("u1"));
        QCOMPARE(added.first().value(QStringLiteral("school_grade")).toString(), QStringLiteral("3"));
        // The binding of the added player is found through its new row id, which shows that row
        // and binding refer to each other.
        QCOMPARE(m_side->value(QStringLiteral("SELECT remote_id FROM arcade_cloud_bindings WHERE student_slug = ?"),
                               {QStringLiteral("arcade_player:%1").arg(added.first().value(QStringLiteral("id")).toLongLong())})
                     .toString(),
                 FakeRewardsService::personalCloudId(QStringLiteral("new")));
    }

    // A pass that reads the list while a create holds the write lock waits for it and then finds
    // the created row: the player is stored once.
    void aPassDuringACreateStoresThePlayerOnce()
    {
        using Listed = FakeRewardsService::PersonalPlayer;
        // The server already lists the player, while the local table is still empty when the pass
        // starts.
        m_fake.addListedPlayer(Listed{FakeRewardsService::personalCloudId(kApLocalId), kApLocalId, apProfile()});
        SharedResult<> release;
        ErrorZone::launch(apHoldWriteLock(release));
        setDbWriteLockWarnAfter(std::chrono::milliseconds(1));
        LogCapture log;
        QCoro::Task<> pass = cloud().players().syncParentPlayers(1);
        QTRY_VERIFY(log.contains(QStringLiteral("still waiting for the write lock")));
        setDbWriteLockWarnAfter(std::chrono::milliseconds(5000));
        // The create's row lands while the pass waits.
        addLocalPlayer(7, 1, kApLocalId, QStringLiteral("u1"));
        // The row is in place before the lock is released. A pass relying on what it read before
        // waiting would miss it and insert a second one, so the lookup must happen under the lock.
        release.complete();
        awaitTask(std::move(pass));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM arcade_players WHERE cloud_id = ?"), {kApLocalId}), 1);
        // The total is checked as well, because a duplicate stored under a different cloud_id
        // would escape the first count.
        QCOMPARE(players(), 1);
    }

    void reconcileStopsAtABindingConflict()
    {
        addLocalPlayer(4, 2, QStringLiteral("moved"), QStringLiteral("u1"));
        // No create or pass has run in this test, so the binding table has to be created before a
        // row can be inserted by hand.
        awaitTask(ArcadeCloudDatabase::ensureArcadeCloudTables(awaitTask(LocalDatabase::instance().database())));
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO arcade_cloud_bindings (student_slug, owner_key, remote_id) "
                                            "VALUES ('arcade_player:4', 'parent:u1', 'older-id')")));
        using Listed = FakeRewardsService::PersonalPlayer;
        // The list gives "moved" a different server id from the stored 'older-id', which is the
        // conflict. The order of the two entries matters: "new" comes second, so its absence shows
        // that the pass stopped.
        m_fake.addListedPlayer(Listed{FakeRewardsService::personalCloudId(QStringLiteral("moved")), QStringLiteral("moved"), {}});
        m_fake.addListedPlayer(Listed{FakeRewardsService::personalCloudId(QStringLiteral("new")), QStringLiteral("new"), {}});
        QCOMPARE(apOutcome(cloud().players().syncParentPlayers(1)), QStringLiteral("This saved player belongs to a different account or tenant."));
        // The move made before the conflict stays; the player after it was never added.
        QCOMPARE(m_side->value(QStringLiteral("SELECT parent_id FROM arcade_players WHERE id = 4")).toLongLong(), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM arcade_players WHERE cloud_id = 'new'")), 0);
    }

    void trackedPassRefreshesWatchedPlayers()
    {
        // A fixed clock makes the time between passes exact: it moves only when the test advances
        // it.
        Clock::setNow(QDateTime(QDate(2026, 3, 1), QTime(9, 30)));
        const qint64 watched = awaitTask(cloud().players().createPersonalPlayer(kApLocalId, 1, apProfile()));
        awaitTask(cloud().players().createPersonalPlayer(QStringLiteral("other-local"), 1, apProfile()));
        const QString watchedRoute = QStringLiteral("/players/") + FakeRewardsService::personalCloudId(kApLocalId);
        const QString otherRoute = QStringLiteral("/players/") + FakeRewardsService::personalCloudId(QStringLiteral("other-local"));
        const std::function<void()> stop = awaitTask(cloud().players().watchPlayer(QStringLiteral("arcade_player:%1").arg(watched)));

        awaitTask(cloud().players().syncTracked(true));
        // No time has passed since the previous pass, so the watched player is not due and the
        // count stays at 1. After the advance by 31000 it is due again and the count becomes 2.
        awaitTask(cloud().players().syncTracked(true));
        QCOMPARE(m_fake.requestCount(watchedRoute), 1);
        Clock::advance(31000);
        awaitTask(cloud().players().syncTracked(true));
        QCOMPARE(m_fake.requestCount(watchedRoute), 2);
        // The second player is stored and bound just like the first, but nobody watches it, so the
        // tracked passes leave it out.
        QCOMPARE(m_fake.requestCount(otherRoute), 0);

        stop();
        // The clock must move again here. Without that, the count would stay at 2 even if the
        // player were still being watched.
        Clock::advance(31000);
        awaitTask(cloud().players().syncTracked(true));
        QCOMPARE(m_fake.requestCount(watchedRoute), 2);
        Clock::reset();
    }

    void watchesNeedTheirOwnStops()
    {
        const QString key = QStringLiteral("arcade_player:7");
        // Two watches on one key are two separate entries. Calling the first stop twice must
        // remove only its own entry, so the key stays watched until the second stop, after which
        // the key itself is gone from the map.
        const std::function<void()> first = awaitTask(cloud().players().watchPlayer(key));
        const std::function<void()> second = awaitTask(cloud().players().watchPlayer(key));
        QCOMPARE(cloud().accountSyncState().watchers.value(key).size(), 2);
        first();
        first();
        QVERIFY(cloud().accountSyncState().watchedPlayers.contains(key));
        second();
        QVERIFY(!cloud().accountSyncState().watchers.contains(key));
        QVERIFY(!cloud().accountSyncState().watchedPlayers.contains(key));

        // The result is called at once: keys that do not name a numbered player still have to
        // yield a stop that can be called, and nothing may remain registered.
        awaitTask(cloud().players().watchPlayer(QStringLiteral("arcade_guest")))();
        awaitTask(cloud().players().watchPlayer(QString()))();
        QVERIFY(cloud().accountSyncState().watchers.isEmpty());

        // An account change empties the registry; an old stop leaves the new watch alone.
        const std::function<void()> old = awaitTask(cloud().players().watchPlayer(key));
        awaitTask(TokenStore().saveToken(identityJwt(QStringLiteral("u2"), RewardDocs::kTenant, RewardDocs::kCentre)));
        QVERIFY(!awaitTask(cloud().session()) || cloud().accountSyncState().watchers.isEmpty());
        QVERIFY(cloud().accountSyncState().watchers.isEmpty());
        const std::function<void()> fresh = awaitTask(cloud().players().watchPlayer(key));
        // The old stop and the fresh watch share the same key, so a stop that removed by key alone
        // would end the new account's watch.
        old();
        QVERIFY(cloud().accountSyncState().watchedPlayers.contains(key));
        fresh();

        awaitTask(TokenStore().clearToken());
        // Watching while signed out also returns a callable stop and leaves the registry empty.
        awaitTask(cloud().players().watchPlayer(key))();
        QVERIFY(cloud().accountSyncState().watchers.isEmpty());
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the generated moc code has to be included after
// it.
KESTROVA_GUILESS_TEST_MAIN(ArcadePlayersTest)
#include "arcade_players_test.moc"
