/*
 * Tests the store that keeps a learner's rewards account in the local database under a scope key
 * made of user, tenant and centre. The tests queue XP uploads and arcade operations, call the
 * store, and then judge the outcome mostly by the rows they see through a second database
 * connection. An accepted save writes the account, holds the matching XP uploads and moves the
 * matching arcade operations aside as one unit, while a refused or failed one must leave the
 * tables as they were. The store, the session and the sync service are process-wide, so init and
 * cleanup reset them around each test.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "local/reward_docs.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"
#include "test_metatypes.h"

#include "backend/api/kestrova_protected_request.h"
#include "features/rewards/ledger/rewards/arcade_cloud_database.h"
#include "core/app_config.h"
#include "core/app_exception.h"
#include "backend/auth/token_store.h"
#include "backend/session/affiliation_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "data/database/sqlite_worker.h"
#include "features/rewards/ledger/progress_changes.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "platform/secure_storage.h"
#include "backend/sync/node_sync_service.h"
#include "core/utils/exact_json.h"

#include <QDir>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
using namespace std::chrono_literals;

const QString kLearner = QStringLiteral("amy");

// Both reports finish at once and do nothing, so a session report raised during a test has no
// further effect.
class QuietStoreReports : public KestrovaSessionReports
{
public:
    QCoro::Task<> observe(int, QString) override { co_return; }
    QCoro::Task<> confirmRejection(QString) override { co_return; }
};

RewardAccountStore &store()
{
    return RewardAccountStore::instance();
}

// The key is a compact JSON array such as ["u1","t1","c1"]; a blank centre becomes null.
QString keyOf(const QString &user, const QString &tenant, const QString &centre)
{
    return RewardAccountStore::scopeKeyFor(user, tenant, centre);
}

// Builds the same account each time with only the revision changed. Two of these therefore pass
// the store's identity check against each other, and two with the same revision are equal.
RewardAccountSnapshot account(qint64 revision, const QString &learner = kLearner)
{
    return RewardAccountSnapshot::fromJson(RewardDocs::centreLearner(learner).set("revision", revision).map(), learner,
                                           RewardDocs::kTenant);
}

// The parameters are taken by value because a coroutine may resume after the caller's arguments
// are gone; the copies live in its frame.
QCoro::Task<> queueArcadeOperation(SqliteDatabase db, QString learner, qint64 lessonXp)
{
    co_await db.transaction([learner, lessonXp](SqliteTransaction txn) -> QCoro::Task<> {
        co_await ArcadeCloudDatabase::queueArcadeCloud(txn, learner, ArcadeCloudOperation::lessonSummary(lessonXp));
    });
}

// A QCoro task starts running when it is called, so both saves are under way before the first is
// awaited. The results are listed in starting order.
QCoro::Task<QList<bool>> saveTogether(QString scopeKey, RewardAccountSnapshot first, RewardAccountSnapshot second)
{
    QCoro::Task<bool> a = store().save(kLearner, scopeKey, first);
    QCoro::Task<bool> b = store().save(kLearner, scopeKey, second);
    QList<bool> results;
    results << co_await std::move(a);
    results << co_await std::move(b);
    co_return results;
}

// Counts the calls and switches the signed-in account after the first answer.
QCoro::Task<std::optional<QString>> switchingScope(std::shared_ptr<int> calls, QString nextToken)
{
    // The key is read before the token changes, so the first call still answers with the old
    // identity and the second call is the first to see the new one.
    const std::optional<QString> key = co_await RewardAccountStore::currentScopeKey();
    if (++*calls == 1)
        co_await TokenStore().saveToken(nextToken);
    co_return key;
}
} // namespace

// Each test begins signed in as user u1 of tenant t1 at centre c1, on a fresh database.
class RewardAccountStoreTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_cloud;
    std::optional<AppConfigOverride> m_config;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    // A second connection to the same database file. It lets a test read or damage rows without
    // going through the store.
    std::unique_ptr<SideConnection> m_side;
    // The canonical key of the identity that init signs in, so a read without a key and a read
    // with this one look at the same scope.
    const QString m_keyA = keyOf("u1", "t1", "c1");

    void signIn(const QString &user, const QString &tenant, const QString &centre)
    {
        awaitTask(TokenStore().saveToken(identityJwt(user, tenant, centre)));
    }

    // An XP upload queued offline under the signed-in identity; its row id.
    QString queueXp(const QString &learner, int xp)
    {
        // The backend address refuses connections, so the upload cannot be delivered and stays in
        // the queue as pending. It is recorded under the identity signed in at this moment, which
        // is why tests sign in before they call this.
        awaitTask(NodeSyncService::instance().sendOrQueue(learner, QStringLiteral("student"), QStringLiteral("XP_ADD"),
                                                         QJsonObject{{"studentSlug", learner}, {"xp", xp}}));
        // Two uploads may share a created_at value; the rowid then decides which one was queued
        // last.
        return m_side->value(QStringLiteral("SELECT id FROM sync_queue ORDER BY created_at DESC, rowid DESC LIMIT 1")).toString();
    }

    QString status(const QString &rowId)
    {
        return m_side->value(QStringLiteral("SELECT status FROM sync_queue WHERE id = ?"), {rowId}).toString();
    }

    // Ties a learner's arcade operations to an owner such as tenant:t1. The tables are ensured
    // first because the insert through the side connection needs them. A failed QVERIFY in a
    // helper leaves the helper only, so the calling test runs on although it is marked as failed.
    void bind(const QString &learner, const QString &ownerKey)
    {
        SqliteDatabase db = awaitTask(LocalDatabase::instance().database());
        awaitTask(ArcadeCloudDatabase::ensureArcadeCloudTables(db));
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO arcade_cloud_bindings (student_slug, owner_key, remote_id) VALUES (?, ?, ?)"),
                             {learner, ownerKey, QStringLiteral("remote-") + learner}));
    }

    // Goes through the app's own queueing path, which files the operation under the learner's
    // bound owner or, once a rewards account is stored for that tenant, sets it aside at once.
    void queueArcade(const QString &learner, qint64 lessonXp)
    {
        awaitTask(queueArcadeOperation(awaitTask(LocalDatabase::instance().database()), learner, lessonXp));
    }

    // Writes the outbox row directly, so that a test can choose id and owner freely and the row is
    // not set aside as it is queued. The arcade tables must already exist.
    void insertArcadeRow(const QString &id, const QString &learner, const QString &ownerKey)
    {
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO arcade_cloud_outbox (id, student_slug, owner_key, remote_id, payload) "
                                            "VALUES (?, ?, ?, 'r', '{}')"),
                             {id, learner, ownerKey}));
    }

    int count(const QString &sql, const QVariantList &args = {}) { return m_side->value(sql, args).toInt(); }

    // The three tables as text, to prove that nothing changed.
    QString tables()
    {
        // The arcade tables may not exist yet, and the queries below need them.
        awaitTask(ArcadeCloudDatabase::ensureArcadeCloudTables(awaitTask(LocalDatabase::instance().database())));
        QStringList out;
        // Rows are ordered by their ids or keys, so the text does not depend on insertion order.
        // Three of the queries name their columns, so a change elsewhere, such as in updated_at of
        // the sync queue, does not show here.
        for (const QString &sql : {QStringLiteral("SELECT scope_key, student_slug, tenant_id, payload FROM rewards_account_cache "
                                                  "ORDER BY scope_key, student_slug"),
                                   QStringLiteral("SELECT * FROM rewards_legacy_outbox ORDER BY operation_id"),
                                   QStringLiteral("SELECT id, student_slug, owner_key, payload FROM arcade_cloud_outbox ORDER BY id"),
                                   QStringLiteral("SELECT id, status, last_error FROM sync_queue ORDER BY id")}) {
            for (const QVariantMap &row : m_side->rows(sql)) {
                QStringList cells;
                // NULL is spelled out so that it cannot be mistaken for an empty text.
                for (auto it = row.cbegin(); it != row.cend(); ++it)
                    cells << it.key() + QLatin1Char('=') + (it.value().isValid() ? it.value().toString() : QStringLiteral("NULL"));
                out << cells.join(QLatin1Char(','));
            }
            out << QStringLiteral("--");
        }
        return out.join(QLatin1Char('\n'));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Holds for the whole run: requests go to an address that refuses them, which keeps queued
        // uploads in the queue where the tests can inspect them.
        m_config.emplace(FakeBackend::refusedUrl().toString());
    }

    void cleanupTestCase() { m_config.reset(); }

    void init()
    {
        // The order matters: the fixture provides the path, opening the local database prepares
        // the file, and only then does the side connection open it.
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        setKestrovaSessionReportsForTesting(std::make_shared<QuietStoreReports>());
        // Both tokens are removed before signing in, so no identity from an earlier test is left
        // behind.
        awaitTask(m_secure.remove(TokenStore::kNodeTokenKey));
        awaitTask(m_secure.remove(TokenStore::kMainTokenKey));
        signIn("u1", "t1", "c1");
        awaitTask(AffiliationStore().setAffiliated(true));
        NodeSyncService::Options options;
        options.client.deviceId = [] { return QStringLiteral("device-1"); };
        options.client.receiveTimeout = 2s;
        // Reward recovery is replaced by a task that ends at once, so the sync service does not do
        // recovery work of its own while a test looks at the tables.
        options.rewardRecovery = []() -> QCoro::Task<> { co_return; };
        NodeSyncService::resetForTesting(std::move(options));
        store().resetForTesting();
    }

    void cleanup()
    {
        // A test that stops early may leave a write failure armed; 0 clears it before the next
        // test writes anything.
        SqliteWorker::failWriteForTesting(0);
        // Lets events that are already due run while the database still exists. After that the
        // side connection goes before the fixture whose file it has open.
        QTest::qWait(0);
        m_side.reset();
        m_fixture.reset();
        store().resetForTesting();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
    }

    // --- scope keys ---------------------------------------------------------------------------

    void scopeKeys_data()
    {
        QTest::addColumn<QString>("syncScope");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("three elements") << R"(["u1","t1","c1"])" << std::optional<QString>(R"(["u1","t1","c1"])");
        QTest::newRow("two elements") << R"(["u1","t1"])" << std::optional<QString>(R"(["u1","t1",null])");
        QTest::newRow("blank centre") << R"(["u1","t1","  "])" << std::optional<QString>(R"(["u1","t1",null])");
        QTest::newRow("extra element") << R"(["u1","t1",null,7])" << std::optional<QString>(R"(["u1","t1",null])");
        QTest::newRow("spaced") << R"(["u1", "t1", "c1"])" << std::optional<QString>(R"(["u1","t1","c1"])");
        // A blank user is refused, yet a user with a leading space is kept as it is. Trimming it
        // would turn one identity into another.
        QTest::newRow("user kept untrimmed") << R"([" u1","t1",null])" << std::optional<QString>(R"([" u1","t1",null])");
        QTest::newRow("numeric centre") << R"(["u1","t1",3])" << std::optional<QString>();
        QTest::newRow("blank user") << R"([" ","t1",null])" << std::optional<QString>();
        QTest::newRow("one element") << R"(["u1"])" << std::optional<QString>();
        QTest::newRow("not JSON") << "u1:t1" << std::optional<QString>();
        QTest::newRow("object") << R"({"u":"u1"})" << std::optional<QString>();
    }

    void scopeKeys()
    {
        QFETCH(QString, syncScope);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(RewardAccountStore::scopeKeyFromSyncScope(syncScope), expected);
        QCOMPARE(keyOf("u1", "t1", "  "), QStringLiteral(R"(["u1","t1",null])"));

        // Only a canonical key is a signed-in learner scope.
        if (expected && *expected != syncScope) {
            try {
                // No account is passed, so the key is the only thing left to refuse.
                awaitTask(store().save(kLearner, syncScope, std::nullopt));
                QFAIL("a key that is not canonical was accepted");
            } catch (const FormatException &error) {
                QCOMPARE(error.message(), RewardAccountStore::kScopeRequired);
            }
        }
    }

    // The first three learners can have no rewards account and are refused even without one. The
    // last is an ordinary learner, refused because the account handed over belongs to someone
    // else.
    void saveRefusesLearnersAndAccountsOfOthers_data()
    {
        QTest::addColumn<QString>("learner");
        QTest::addColumn<bool>("withAccount");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << false << RewardAccountStore::kScopeRequired;
        QTest::newRow("guest") << "arcade_guest" << false << RewardAccountStore::kScopeRequired;
        QTest::newRow("personal") << "arcade_player:3" << false << RewardAccountStore::kScopeRequired;
        QTest::newRow("account of another learner") << "ben" << true << RewardAccountStore::kOtherLearner;
    }

    void saveRefusesLearnersAndAccountsOfOthers()
    {
        QFETCH(QString, learner);
        QFETCH(bool, withAccount);
        QFETCH(QString, message);
        try {
            awaitTask(store().save(learner, m_keyA, withAccount ? std::optional(account(5)) : std::nullopt));
            QFAIL("refusal expected");
        } catch (const FormatException &error) {
            QCOMPARE(error.message(), message);
        }
        // The account was verified for tenant t1, so it may not be filed under a key that names
        // t2, even though the learner is right.
        try {
            awaitTask(store().save(kLearner, keyOf("u1", "t2", "c1"), account(5)));
            QFAIL("an account of another tenant was accepted");
        } catch (const FormatException &error) {
            QCOMPARE(error.message(), RewardAccountStore::kOtherLearner);
        }
        QCOMPARE(count("SELECT COUNT(*) FROM rewards_account_cache"), 0);
    }

    // --- read ---------------------------------------------------------------------------------

    void guestAndPersonalPlayersNeverOpenTheDatabase()
    {
        m_side.reset();
        m_fixture.reset();
        DatabaseFixture broken;
        // A directory now stands where the database file should be, so SQLite cannot open it.
        QVERIFY(QDir().mkpath(broken.databasePath()));
        QVERIFY(!awaitTask(store().read(QStringLiteral("arcade_guest"))));
        QVERIFY(!awaitTask(store().read(QStringLiteral("arcade_player:3"), m_keyA)));
        // The control: an ordinary learner does need the database, and this read fails. Without it
        // the two quiet answers above would prove nothing.
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(store().read(kLearner, m_keyA)));

        // A learner the run knows to be held is answered from memory.
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(store().markUpgradeRequired(kLearner, m_keyA)));
        const std::optional<RewardAccountState> held = awaitTask(store().read(kLearner, m_keyA));
        QVERIFY(held && !held->snapshot && !held->needsRefresh);
        QVERIFY(awaitTask(store().read(kLearner, keyOf("u1", "t1", "c2")))->needsRefresh);
    }

    // Walks through the answers of read: nothing for a learner without any trace, a snapshot for a
    // stored account, a state without snapshot for a marker, and a state that asks for a refresh
    // when the learner is known under another scope only.
    void readStates()
    {
        QVERIFY(!awaitTask(store().read(kLearner)));
        QVERIFY(!awaitTask(store().isBlocked(kLearner)));

        QVERIFY(awaitTask(store().save(kLearner, m_keyA, account(5))));
        std::optional<RewardAccountState> state = awaitTask(store().read(kLearner));
        QVERIFY(state && state->snapshot && !state->needsRefresh);
        QCOMPARE(state->snapshot->revision(), 5);
        QVERIFY(awaitTask(store().isBlocked(kLearner)));

        // Another scope: refresh needed.
        state = awaitTask(store().read(kLearner, keyOf("u1", "t1", "c2")));
        QVERIFY(state && !state->snapshot && state->needsRefresh);

        // A marker of its own.
        awaitTask(store().markUpgradeRequired(QStringLiteral("ben"), m_keyA));
        state = awaitTask(store().read(QStringLiteral("ben"), m_keyA));
        QVERIFY(state && !state->snapshot && !state->needsRefresh);

        // A stored payload that no longer verifies.
        QVERIFY(m_side->exec(QStringLiteral("UPDATE rewards_account_cache SET payload = ? WHERE student_slug = ?"),
                             {QString::fromUtf8(RewardDocs::centreLearner().set("account.balanceRevezUnits", 1).text()), kLearner}));
        state = awaitTask(store().read(kLearner, m_keyA));
        QVERIFY(state && !state->snapshot && !state->needsRefresh);
        QVERIFY(m_side->exec(QStringLiteral("UPDATE rewards_account_cache SET payload = 'not json' WHERE student_slug = ?"), {kLearner}));
        state = awaitTask(store().read(kLearner, m_keyA));
        QVERIFY(state && !state->snapshot && !state->needsRefresh);
    }

    // There is no cached account or marker here, only a held upload. That row alone must mark the
    // learner as held, with the scope taken from the identity under which it was queued.
    void heldXpMarkerAloneIsAState()
    {
        const QString row = queueXp(kLearner, 3);
        QVERIFY(m_side->exec(QStringLiteral("UPDATE sync_queue SET status = 'rewards_held', last_error = 'REWARDS_UPGRADE_REQUIRED' "
                                            "WHERE id = ?"),
                             {row}));
        std::optional<RewardAccountState> state = awaitTask(store().read(kLearner, m_keyA));
        QVERIFY(state && !state->snapshot && !state->needsRefresh);
        // The read above has filled the in-memory set; the restart test shows that it is empty
        // until a read has looked.
        QCOMPARE(store().heldScopes(kLearner), QSet<QString>{m_keyA});
        state = awaitTask(store().read(kLearner, keyOf("u1", "t1", "c2")));
        QVERIFY(state && !state->snapshot && state->needsRefresh);
        QVERIFY(!awaitTask(store().read(QStringLiteral("ben"), m_keyA)));
    }

    // Without a key, read asks for the current scope before and after its work. The first answer
    // names u1 and the second u2, so the account found for u1 must not be handed out, although it
    // is stored and valid.
    void signInSwitchDuringReadNeedsRefresh()
    {
        QVERIFY(awaitTask(store().save(kLearner, m_keyA, account(5))));
        auto calls = std::make_shared<int>(0);
        const QString nextToken = identityJwt("u2", "t1", "c1");
        store().resetForTesting([calls, nextToken] { return switchingScope(calls, nextToken); });
        const std::optional<RewardAccountState> state = awaitTask(store().read(kLearner));
        QCOMPARE(*calls, 2);
        QVERIFY(state && !state->snapshot && state->needsRefresh);

        // With the key given, the current scope is not consulted.
        const std::optional<RewardAccountState> given = awaitTask(store().read(kLearner, m_keyA));
        QVERIFY(given && given->snapshot);
    }

    // --- save ---------------------------------------------------------------------------------

    void markerKeepsAStoredAccount()
    {
        QVERIFY(awaitTask(store().save(kLearner, m_keyA, account(5))));
        const QString row = queueXp(kLearner, 4);
        // Queueing after the save leaves the upload pending, so the change to held further down is
        // the work of the marker.
        QCOMPARE(status(row), QStringLiteral("pending"));
        const QString before = m_side->value(QStringLiteral("SELECT payload FROM rewards_account_cache")).toString();
        QSignalSpy changed(&ProgressChanges::instance(), &ProgressChanges::changed);

        awaitTask(store().markUpgradeRequired(kLearner, m_keyA));
        QCOMPARE(m_side->value(QStringLiteral("SELECT payload FROM rewards_account_cache")).toString(), before);
        // The account reads as before, so listeners are not told, even though an upload changed
        // its status.
        QCOMPARE(changed.size(), 0);
        QCOMPARE(status(row), QStringLiteral("rewards_held"));
        QCOMPARE(m_side->value(QStringLiteral("SELECT last_error FROM sync_queue WHERE id = ?"), {row}).toString(),
                 QStringLiteral("REWARDS_UPGRADE_REQUIRED"));
        QVERIFY(awaitTask(store().read(kLearner, m_keyA))->snapshot);

        // A first marker is a change.
        awaitTask(store().markUpgradeRequired(QStringLiteral("ben"), m_keyA));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("ben"));
        QVERIFY_THROWS_EXCEPTION(FormatException, awaitTask(store().markUpgradeRequired(kLearner, R"(["u1", "t1", "c1"])")));
    }

    void olderRevisionChangesNothing()
    {
        QVERIFY(awaitTask(store().save(kLearner, m_keyA, account(6))));
        const QString row = queueXp(kLearner, 4);
        // The learner already has an account under t1, where a new operation would be set aside at
        // once. Binding to t2 keeps it in the outbox, so there is a row that could wrongly change.
        bind(kLearner, QStringLiteral("tenant:t2"));
        queueArcade(kLearner, 10);
        QSignalSpy changed(&ProgressChanges::instance(), &ProgressChanges::changed);
        const QString before = tables();

        // An older revision is no error: the save returns false and skips the holds, the moves and
        // the notice along with the write.
        QVERIFY(!awaitTask(store().save(kLearner, m_keyA, account(5))));
        QCOMPARE(tables(), before);
        QCOMPARE(status(row), QStringLiteral("pending"));
        QCOMPARE(count("SELECT COUNT(*) FROM arcade_cloud_outbox"), 1);
        QCOMPARE(changed.size(), 0);
    }

    // Under one revision the figures are fixed. Saving the same account again is accepted quietly,
    // other figures are refused, and a change in the store item details is stored and announced.
    void sameRevisionMustNotChangeTheAccount()
    {
        RewardDocs docs = RewardDocs::centreLearner().withStoreItems(1);
        QVERIFY(awaitTask(store().save(kLearner, m_keyA, RewardAccountSnapshot::fromJson(docs.map(), kLearner, "t1"))));
        QSignalSpy changed(&ProgressChanges::instance(), &ProgressChanges::changed);
        QSignalSpy local(&ProgressChanges::instance(), &ProgressChanges::localChanged);
        const QString before = tables();

        RewardDocs richer = RewardDocs::centreLearner().withStoreItems(1);
        // Both figures rise by 100, so 1100 less 300 gives 800 and the document verifies. The
        // refusal must therefore come from the store's comparison and not from parsing.
        richer.set("account.earnedRevezUnits", 1100).set("account.balanceRevezUnits", 800);
        try {
            awaitTask(store().save(kLearner, m_keyA, RewardAccountSnapshot::fromJson(richer.map(), kLearner, "t1")));
            QFAIL("changed figures under the same revision were stored");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), RewardAccountStore::kChangedWithoutRevision);
        }
        QCOMPARE(tables(), before);

        // The same account again: stored, no notice.
        QVERIFY(awaitTask(store().save(kLearner, m_keyA, RewardAccountSnapshot::fromJson(docs.map(), kLearner, "t1"))));
        QCOMPARE(changed.size(), 0);

        // The name of a store item is not one of the protected figures, so it may change without a
        // new revision.
        QVariantMap item = RewardDocs::storeItem(2);
        item.insert("name", "Renamed badge");
        docs.set("storeItems", QVariantList{item});
        QVERIFY(awaitTask(store().save(kLearner, m_keyA, RewardAccountSnapshot::fromJson(docs.map(), kLearner, "t1"))));
        QVERIFY(m_side->value(QStringLiteral("SELECT payload FROM rewards_account_cache")).toString().contains("Renamed badge"));
        QCOMPARE(changed.size(), 1);
        // A saved account is announced through changed alone; localChanged must stay silent.
        QCOMPARE(local.size(), 0);
    }

    // Each row changes one of the three ids that tie a stored account to its origin.
    void identityChangeIsRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("account id") << "accountId" << QVariant(RewardDocs::hex64('e'));
        QTest::newRow("scheme id") << "account.schemeId" << QVariant("scheme-2");
        QTest::newRow("migration id") << "account.migrationId" << QVariant(RewardDocs::hex64('f'));
    }

    void identityChangeIsRefused()
    {
        QFETCH(QString, path);
        QFETCH(QVariant, value);
        QVERIFY(awaitTask(store().save(kLearner, m_keyA, account(5))));
        const QString before = tables();
        // Revision 9 is newer than the stored 5, so the save cannot be turned away for its age;
        // only the changed id is left as the reason.
        const RewardDocs other = RewardDocs::centreLearner().set("revision", 9).set(path, value);
        try {
            awaitTask(store().save(kLearner, m_keyA, RewardAccountSnapshot::fromJson(other.map(), kLearner, "t1")));
            QFAIL("another account replaced the stored one");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), RewardAccountStore::kIdentityChanged);
        }
        QCOMPARE(tables(), before);
    }

    void holdsXpUploadsOfTheSameUserAndTenant()
    {
        // Each upload differs from the first in one respect: learner, centre, tenant or user. The
        // sign-ins in between matter because an upload keeps the identity under which it was
        // queued.
        const QString own = queueXp(kLearner, 1);
        const QString otherLearner = queueXp(QStringLiteral("ben"), 1);
        signIn("u1", "t1", "c2");
        const QString otherCentre = queueXp(kLearner, 2);
        signIn("u1", "t2", "c1");
        const QString otherTenant = queueXp(kLearner, 3);
        signIn("u9", "t1", "c1");
        const QString otherUser = queueXp(kLearner, 4);
        // The owner of this row cannot be read from its payload. It must stay pending and must not
        // make the save fail.
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO sync_queue (id, entity_type, entity_id, op, payload_json, status, created_at, "
                                            "updated_at, attempts) VALUES ('broken', 'student', ?, 'XP_ADD', '{not json', 'pending', "
                                            "1, 1, 0)"),
                             {kLearner}));
        const QString updatedBefore = m_side->value(QStringLiteral("SELECT updated_at FROM sync_queue WHERE id = ?"), {otherCentre}).toString();

        QVERIFY(awaitTask(store().save(kLearner, m_keyA, account(5))));
        QCOMPARE(status(own), QStringLiteral("rewards_held"));
        // User and tenant decide, not the centre: the upload made at c2 is held by an account
        // saved for c1.
        QCOMPARE(status(otherCentre), QStringLiteral("rewards_held"));
        QCOMPARE(status(otherLearner), QStringLiteral("pending"));
        QCOMPARE(status(otherTenant), QStringLiteral("pending"));
        QCOMPARE(status(otherUser), QStringLiteral("pending"));
        QCOMPARE(status(QStringLiteral("broken")), QStringLiteral("pending"));
        // Holding an upload changes its status but leaves updated_at alone.
        QCOMPARE(m_side->value(QStringLiteral("SELECT updated_at FROM sync_queue WHERE id = ?"), {otherCentre}).toString(), updatedBefore);
    }

    void movesArcadeOperationsOfTheTenant()
    {
        // The binding and both operations come before the first save, because afterwards they
        // would be set aside as they are queued and there would be nothing to move.
        bind(kLearner, QStringLiteral("tenant:t1"));
        queueArcade(kLearner, 10);
        queueArcade(kLearner, 20);
        // Three rows that must stay: one owned by a parent, one by another tenant and one by
        // another learner of the same tenant.
        insertArcadeRow(QStringLiteral("parent-op"), kLearner, QStringLiteral("parent:u1"));
        insertArcadeRow(QStringLiteral("other-tenant-op"), kLearner, QStringLiteral("tenant:t2"));
        insertArcadeRow(QStringLiteral("ben-op"), QStringLiteral("ben"), QStringLiteral("tenant:t1"));
        const QList<QVariantMap> queued = m_side->rows(QStringLiteral("SELECT id, payload FROM arcade_cloud_outbox WHERE owner_key = "
                                                                      "'tenant:t1' AND student_slug = ? ORDER BY sequence"),
                                                       {kLearner});
        QCOMPARE(queued.size(), 2);

        QVERIFY(awaitTask(store().save(kLearner, m_keyA, account(5))));
        // The second save finds nothing left to move. It must neither fail on the operations
        // already set aside nor add them again.
        QVERIFY(awaitTask(store().save(kLearner, m_keyA, account(6))));
        const QList<QVariantMap> held = m_side->rows(QStringLiteral("SELECT * FROM rewards_legacy_outbox ORDER BY rowid"));
        QCOMPARE(held.size(), 2);
        // The outbox was read by sequence and the held rows by rowid, so matching them one by one
        // also proves that the move keeps the order.
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(held.at(i).value("operation_id"), queued.at(i).value("id"));
            QCOMPARE(held.at(i).value("payload"), queued.at(i).value("payload"));
            QCOMPARE(held.at(i).value("owner_key").toString(), QStringLiteral("tenant:t1"));
        }
        QCOMPARE(m_side->rows(QStringLiteral("SELECT id FROM arcade_cloud_outbox ORDER BY id")).size(), 3);
        QCOMPARE(count("SELECT COUNT(*) FROM arcade_cloud_outbox WHERE owner_key = 'tenant:t1' AND student_slug = ?", {kLearner}), 0);

        // From now on the learner's operations are set aside as they are queued.
        queueArcade(kLearner, 30);
        QCOMPARE(count("SELECT COUNT(*) FROM rewards_legacy_outbox"), 3);
        QCOMPARE(count("SELECT COUNT(*) FROM arcade_cloud_outbox WHERE student_slug = ? AND owner_key = 'tenant:t1'", {kLearner}), 0);
    }

    // Breaks the save at each of its writes in turn and expects the tables to be unchanged after
    // each failure, which shows that the account, the moves and the holds succeed or fail
    // together.
    void failedWriteLeavesEverythingAsItWas()
    {
        QVERIFY(awaitTask(store().save(kLearner, m_keyA, account(5))));
        awaitTask(ArcadeCloudDatabase::ensureArcadeCloudTables(awaitTask(LocalDatabase::instance().database())));
        // Inserted directly because an account is already stored, and the normal path would set
        // the operations aside at once.
        insertArcadeRow(QStringLiteral("first-op"), kLearner, QStringLiteral("tenant:t1"));
        insertArcadeRow(QStringLiteral("second-op"), kLearner, QStringLiteral("tenant:t1"));
        queueXp(kLearner, 1);
        queueXp(kLearner, 2);
        // One cache row, two moves of two statements each, two holds.
        const int writes = 1 + 2 * 2 + 2;
        const QString before = tables();
        QSignalSpy changed(&ProgressChanges::instance(), &ProgressChanges::changed);

        for (int n = 1; n <= writes; ++n) {
            SqliteWorker::failWriteForTesting(n);
            QVERIFY_THROWS_EXCEPTION(SqliteException, awaitTask(store().save(kLearner, m_keyA, account(6))));
            QCOMPARE(tables(), before);
        }
        // The eighth write is armed to fail, yet the save goes through. Together with the failure
        // at the seventh, this shows that a save makes exactly seven writes.
        SqliteWorker::failWriteForTesting(writes + 1);
        QVERIFY(awaitTask(store().save(kLearner, m_keyA, account(6))));
        SqliteWorker::failWriteForTesting(0);
        // One notice in total: the seven failed saves sent none, so listeners hear of a change
        // only once it is stored.
        QCOMPARE(changed.size(), 1);
        QVERIFY(tables() != before);
        QCOMPARE(count("SELECT COUNT(*) FROM rewards_legacy_outbox"), 2);
        QCOMPARE(count("SELECT COUNT(*) FROM arcade_cloud_outbox"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM sync_queue WHERE status = 'rewards_held'"), 2);
        QCOMPARE(awaitTask(store().read(kLearner, m_keyA))->snapshot->revision(), 6);
    }

    void restartReadsBackWhatWasStored()
    {
        QVERIFY(awaitTask(store().save(kLearner, m_keyA, account(5))));
        awaitTask(store().markUpgradeRequired(QStringLiteral("ben"), m_keyA));
        const QString held = queueXp(QStringLiteral("cara"), 2);
        // Only the status is set, without an error text, and that is enough for the row to count
        // as held after the restart.
        QVERIFY(m_side->exec(QStringLiteral("UPDATE sync_queue SET status = 'rewards_held' WHERE id = ?"), {held}));

        // Closing the database and clearing the store leave only what is on disk, as after a new
        // start of the app.
        awaitTask(LocalDatabase::resetForTesting());
        store().resetForTesting();
        // heldScopes does not query the database itself, so it stays empty until the read below
        // has found the held upload.
        QVERIFY(store().heldScopes(QStringLiteral("cara")).isEmpty());

        QCOMPARE(awaitTask(store().read(kLearner, m_keyA))->snapshot->revision(), 5);
        const std::optional<RewardAccountState> marker = awaitTask(store().read(QStringLiteral("ben"), m_keyA));
        QVERIFY(marker && !marker->snapshot && !marker->needsRefresh);
        QVERIFY(awaitTask(store().read(QStringLiteral("cara"), m_keyA)));
        QCOMPARE(store().heldScopes(QStringLiteral("cara")), QSet<QString>{m_keyA});
    }

    void concurrentSavesKeepTheNewerRevision()
    {
        // The newer revision is started first, so the save of 7 has to see the 8 and return false.
        // If both compared against the empty table, the later write would put the older account
        // back.
        const QList<bool> results = awaitTask(saveTogether(m_keyA, account(8), account(7)));
        QCOMPARE(results, (QList<bool>{true, false}));
        QCOMPARE(awaitTask(store().read(kLearner, m_keyA))->snapshot->revision(), 8);
    }
};

KESTROVA_GUILESS_TEST_MAIN(RewardAccountStoreTest)
#include "reward_account_store_test.moc"
