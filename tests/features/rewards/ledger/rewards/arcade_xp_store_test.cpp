/*
 * Tests recording arcade XP once per event and passing it on: to the local total, the sync queue
 * and a Firestore mirror. An award enters through apply, which waits for the background work,
 * after which the tests read the queue over a second database connection and the documents from
 * the fake Firestore. Two fake backends keep traffic apart, one for Firebase and one for the
 * rewards services. Since accounts, sessions and the database are process-wide, init builds them
 * in order and cleanup first waits for running tasks, then takes them down.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "local/fake_firebase.h"
#include "local/fake_firestore.h"
#include "log_capture.h"
#include "local/reward_docs.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "features/rewards/ledger/rewards/arcade_cloud_database.h"
#include "core/app_config.h"
#include "core/error_zone.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "platform/firebase/firebase_app.h"
#include "platform/firebase/firebase_firestore.h"
#include "platform/firebase/firebase_firestore_codec.h"
#include "platform/secure_storage.h"
#include "features/rewards/ledger/rewards/arcade_xp_store.h"

#include <QJsonDocument>
#include <QTest>

#include <limits>
#include <memory>

namespace {
const QString kXpLearner = QStringLiteral("ana");
// Start of the mirror's log line; tests append the learner key and the error code prefix to match
// one particular failure.
const QString kXpWarning = QStringLiteral("Firestore arcade XP mirror failed for ");

// Firestore paths alternate collection and document id, so the key is passed as its own segment
// and is not joined into a string.
QStringList xpProgressPath(const QString &key)
{
    return {QStringLiteral("student_progress"), key};
}

// The award lies beneath the learner's progress document with the event id as its name, which is
// how a repeated event can be recognised.
QStringList xpAwardPath(const QString &key, const QString &event)
{
    return {QStringLiteral("student_progress"), key, QStringLiteral("game_awards"), event};
}

// Hands the progress back untouched, for tests where only the XP matters and not the game's own
// progress.
QVariantMap xpKeepProgress(const QVariantMap &progress)
{
    return progress;
}
} // namespace

class ArcadeXpStoreTest : public QObject
{
    Q_OBJECT

    FakeBackend m_backend;
    // Both fakes hold on to m_backend, so it has to be declared before them: members are built in
    // order of declaration and destroyed in reverse.
    FakeFirebase m_firebase{m_backend};
    FakeFirestore m_firestore{m_backend};
    // The rewards service and the node API: nothing answers there, so nothing gets bound or sent.
    FakeBackend m_cloud;
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    // A second connection to the fixture's file, letting tests inspect and prepare rows without
    // going through the store under test.
    std::unique_ptr<SideConnection> m_side;

    // Returns what the store reports: true when the event was recorded, false for a repeat or a
    // guest. By then the follow-up work has ended too, so callers can check queue and mirror
    // directly.
    bool apply(const QString &key, const QString &event, int xp, const QVariantMap &metrics = {})
    {
        const bool applied = awaitTask(
            ArcadeXpStore::applyEvent(QStringLiteral("memory_match"), metrics, event, key, xpKeepProgress, xp));
        // QTRY_COMPARE contains a bare return, which would not compile in a function returning
        // bool; the lambda gives it a void body to leave.
        [&] { QTRY_COMPARE(ErrorZone::running(), 0); }();
        return applied;
    }

    // Only XP_ADD entries are read, so other queued operations do not disturb the counts.
    QStringList xpPayloads()
    {
        QStringList payloads;
        for (const QVariantMap &row : m_side->rows(QStringLiteral("SELECT payload_json FROM sync_queue WHERE op = 'XP_ADD' ORDER BY created_at")))
            payloads << row.value(QStringLiteral("payload_json")).toString();
        return payloads;
    }

    // The backend is shared with the Firebase fake, so requests are told apart by the Firestore
    // path prefix.
    int firestoreRequests() const
    {
        int count = 0;
        for (const FakeRequest &request : m_backend.requests())
            count += request.path.startsWith(QLatin1String("/v1/projects/")) ? 1 : 0;
        return count;
    }

    // A missing document gives an empty map, so value() yields zero or an empty string instead of
    // failing; use hasDocument where existence matters.
    QVariantMap stored(const QStringList &path) const
    {
        const std::optional<QJsonObject> fields = m_firestore.fieldsOf(path);
        return fields ? FirestoreCodec::decodeFields(*fields) : QVariantMap();
    }

    // Marks the learner as linked to a remote arcade account. The tables are created first because
    // the insert would fail without them.
    void bind(const QString &learner)
    {
        awaitTask(ArcadeCloudDatabase::ensureArcadeCloudTables(awaitTask(LocalDatabase::instance().database())));
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO arcade_cloud_bindings (student_slug, owner_key, remote_id) VALUES (?, ?, ?)"),
                             {learner, QStringLiteral("tenant:") + RewardDocs::kTenant, QStringLiteral("remote-") + learner}));
    }

private Q_SLOTS:
    // Keeps the process-wide settings so that each init starts from the same values and the last
    // step can restore them.
    void initTestCase()
    {
        QVERIFY(FakeFirestore::writeFirebaseConfig());
        m_savedConfig = AppConfig::values();
    }

    void cleanupTestCase() { AppConfig::setForTesting(m_savedConfig); }

    // The order matters: fakes are emptied and the app connected before the database opens, and
    // the session starts only when both are in place.
    void init()
    {
        m_backend.reset();
        m_cloud.reset();
        m_firebase.clear();
        m_firestore.clear();
        AppConfig::Values values = m_savedConfig;
        // Both service addresses lead to the silent backend, so its request list shows cloud sync
        // attempts and nothing from Firestore.
        values.cloudApiOrigin = m_cloud.baseUrl().toString();
        values.tenantApiBase = m_cloud.baseUrl().toString();
        m_firestore.connectApp(values, m_backend);

        m_fixture = std::make_unique<DatabaseFixture>();
        // Opens the app's database first, so the file is in place before the side connection
        // attaches to it.
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        startRewardTestSession(m_secure);
        ArcadeCloudService::resetForTesting();
        // Background tasks are expected to fail against the silent service, so their exceptions
        // are dropped here instead of reaching the default handler.
        ErrorZone::setHandler([](std::exception_ptr) {});
    }

    void cleanup()
    {
        // Tasks still running could touch the database or the singletons, so they must end before
        // either is taken away.
        QTRY_COMPARE(ErrorZone::running(), 0);
        ErrorZone::resetHandler();
        ArcadeCloudService::resetForTesting();
        // The side connection closes before the fixture that provides its file.
        m_side.reset();
        m_fixture.reset();
        RewardAccountStore::instance().resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
        FirebaseFirestore::resetForTesting();
    }

    // The first key is padded and the second is not; both must name the same learner, or the
    // repeat would count as a new event and the total would be 10.
    void sameEventCountsOnce()
    {
        const QVariantMap metrics{{QStringLiteral("moves"), 12}};
        QVERIFY(apply(QStringLiteral(" ana "), QStringLiteral("e1"), 5, metrics));
        QVERIFY(!apply(kXpLearner, QStringLiteral("e1"), 5, metrics));

        const QStringList payloads = xpPayloads();
        QCOMPARE(payloads.size(), 1);
        QJsonObject payload = QJsonDocument::fromJson(payloads.first().toUtf8()).object();
        // The scope entry is taken out so that the rest of the payload can be compared exactly.
        payload.remove(QStringLiteral("_syncScope"));
        QCOMPARE(payload, (QJsonObject{{QStringLiteral("studentSlug"), kXpLearner},
                                       {QStringLiteral("xp"), 5},
                                       {QStringLiteral("reason"), QStringLiteral("arcade_memory_match")},
                                       {QStringLiteral("sessionId"), QStringLiteral("e1")},
                                       {QStringLiteral("metrics"), QJsonObject{{QStringLiteral("moves"), 12}}}}));
        // One commit carries both the award and the progress document, so neither can exist
        // without the other.
        QCOMPARE(m_firestore.commitsApplied(), 1);
        const QVariantMap award = stored(xpAwardPath(kXpLearner, QStringLiteral("e1")));
        QCOMPARE(award.value(QStringLiteral("xp_awarded")).toLongLong(), 5);
        QCOMPARE(award.value(QStringLiteral("gameId")).toString(), QStringLiteral("memory_match"));
        QCOMPARE(award.value(QStringLiteral("metrics")).toMap().value(QStringLiteral("moves")).toLongLong(), 12);
        QVERIFY(award.value(QStringLiteral("awardedAt")).toDateTime().isValid());
        const QVariantMap progress = stored(xpProgressPath(kXpLearner));
        QCOMPARE(progress.value(QStringLiteral("xp_total")).toLongLong(), 5);
        QCOMPARE(progress.value(QStringLiteral("last_game_event_id")).toString(), QStringLiteral("e1"));
        QVERIFY(progress.value(QStringLiteral("updatedAt")).toDateTime().isValid());

        QCOMPARE(awaitTask(ArcadeXpStore::getTotal(kXpLearner)), qint64(5));
    }

    void guestKeysRecordNothing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("spaces") << QStringLiteral("  ");
        QTest::newRow("guest") << QStringLiteral("arcade_guest");
        QTest::newRow("padded guest") << QStringLiteral(" arcade_guest ");
    }

    // A blank or guest key, padded or not, must leave no trace in the total, the queue, the cloud
    // service or Firestore.
    void guestKeysRecordNothing()
    {
        QFETCH(QString, key);
        QVERIFY(!apply(key, QStringLiteral("e1"), 5));
        QCOMPARE(awaitTask(ArcadeXpStore::getTotal(key)), qint64(0));
        QCOMPARE(xpPayloads().size(), 0);
        QCOMPARE(m_cloud.requests().size(), 0);
        QCOMPARE(firestoreRequests(), 0);
    }

    // The rows show which channels an award takes. A plain learner is queued and mirrored; a
    // personal player or a bound learner gets neither. A learner marked as needing an upgrade, or
    // an award of 0 XP, is queued but not mirrored.
    void followUpWorkByLearner_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("xp");
        QTest::addColumn<QVariantMap>("metrics");
        QTest::addColumn<bool>("queued");
        QTest::addColumn<bool>("mirrored");
        const QVariantMap metrics{{QStringLiteral("level"), 2}};
        QTest::newRow("centre learner") << kXpLearner << QString() << 5 << metrics << true << true;
        QTest::newRow("empty metrics") << kXpLearner << QString() << 5 << QVariantMap() << true << true;
        QTest::newRow("personal player") << QStringLiteral("arcade_player:7") << QString() << 5 << metrics << false << false;
        QTest::newRow("bound learner") << kXpLearner << QStringLiteral("bound") << 5 << metrics << false << false;
        QTest::newRow("rewards scheme") << kXpLearner << QStringLiteral("blocked") << 5 << metrics << true << false;
        QTest::newRow("no xp") << kXpLearner << QString() << 0 << metrics << true << false;
    }

    void followUpWorkByLearner()
    {
        QFETCH(QString, key);
        QFETCH(QString, setup);
        QFETCH(int, xp);
        QFETCH(QVariantMap, metrics);
        QFETCH(bool, queued);
        QFETCH(bool, mirrored);
        // The personal key ends in a player id, so a matching row with id 7 has to exist before
        // the award.
        if (key.startsWith(QLatin1String("arcade_player:")))
            QVERIFY(m_side->exec(QStringLiteral("INSERT INTO arcade_players (id, parent_id, screen_name, cloud_id, cloud_owner_uid) "
                                                "VALUES (7, 1, 'Zed', 'zed-local', 'u1')")));
        if (setup == QLatin1String("bound"))
            bind(key);
        // The mark is stored per learner and scope, with the scope built from user, tenant and
        // centre.
        if (setup == QLatin1String("blocked"))
            awaitTask(RewardAccountStore::instance().markUpgradeRequired(
                key, RewardAccountStore::scopeKeyFor(QStringLiteral("u1"), RewardDocs::kTenant, RewardDocs::kCentre)));

        // The event is applied locally in each row, whatever happens to the queue and the mirror,
        // and with 0 XP too.
        QVERIFY(apply(key, QStringLiteral("e1"), xp, metrics));
        QCOMPARE(awaitTask(ArcadeXpStore::getTotal(key)), qint64(xp));
        // The player's cloud sync was started (and failed quietly against the silent service).
        QVERIFY(!m_cloud.requests().isEmpty());

        const QStringList payloads = xpPayloads();
        QCOMPARE(payloads.size(), queued ? 1 : 0);
        // Empty metrics are left out rather than sent as an empty object. The raw text is searched
        // with its quotes so that only the key itself matches.
        if (queued)
            QCOMPARE(payloads.first().contains(QLatin1String("\"metrics\"")), !metrics.isEmpty());
        QCOMPARE(m_firestore.hasDocument(xpAwardPath(key, QStringLiteral("e1"))), mirrored);
        if (mirrored)
            QCOMPARE(stored(xpAwardPath(key, QStringLiteral("e1"))).contains(QStringLiteral("metrics")), !metrics.isEmpty());
        else
            QCOMPARE(m_firestore.commitsApplied(), 0);
    }

    // The new total is the larger of xp_total and lesson plus game, plus the award. With 10, 20
    // and 5 the sum 25 wins, so 7 more gives 32; with 100 stored, 100 wins and gives 107. The game
    // total simply grows, 5 to 12. Missing fields count as 0.
    void mirrorAddsToCloudTotals_data()
    {
        QTest::addColumn<QVariantMap>("document");
        QTest::addColumn<int>("xp");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("game");
        const qint64 top = std::numeric_limits<qint64>::max();
        QTest::newRow("no document") << QVariantMap() << 4 << qint64(4) << qint64(4);
        QTest::newRow("lesson and game above total")
            << QVariantMap{{QStringLiteral("xp_total"), 10}, {QStringLiteral("xp_lesson_total"), 20}, {QStringLiteral("xp_game_total"), 5}}
            << 7 << qint64(32) << qint64(12);
        QTest::newRow("total above lesson and game")
            << QVariantMap{{QStringLiteral("xp_total"), 100}, {QStringLiteral("xp_lesson_total"), 20}, {QStringLiteral("xp_game_total"), 5}}
            << 7 << qint64(107) << qint64(12);
        // The text "12" is read as 12 and the number 12.5 rounds to 13, so the total is 25 + 1 =
        // 26 and the game total 14.
        QTest::newRow("whole text and rounded number")
            << QVariantMap{{QStringLiteral("xp_lesson_total"), QStringLiteral("12")}, {QStringLiteral("xp_game_total"), 12.5}}
            << 1 << qint64(26) << qint64(14);
        // Text holding a fraction is not accepted as a number and counts as 0, leaving just the 3
        // XP awarded.
        QTest::newRow("fraction as text")
            << QVariantMap{{QStringLiteral("xp_game_total"), QStringLiteral("12.5")}} << 3 << qint64(3) << qint64(3);
        // Sums stop at the largest qint64 instead of wrapping: the stored total cannot grow, and
        // top - 1 plus 5 also ends at top.
        QTest::newRow("total at the limit")
            << QVariantMap{{QStringLiteral("xp_total"), top}, {QStringLiteral("xp_game_total"), top - 1}} << 5 << top << top;
    }

    // Calls the mirror directly, without the local store, so the seeded document alone decides the
    // outcome.
    void mirrorAddsToCloudTotals()
    {
        QFETCH(QVariantMap, document);
        QFETCH(int, xp);
        QFETCH(qint64, total);
        QFETCH(qint64, game);
        // An empty map stands for a learner with no document yet, which is not the same as seeding
        // an empty one.
        if (!document.isEmpty())
            m_firestore.seedDocument(xpProgressPath(kXpLearner), FirestoreCodec::encodeFields(document));
        LogCapture log;
        awaitTask(mirrorArcadeXpToFirestore(QStringLiteral("e1"), QStringLiteral("hangman"), {}, kXpLearner, xp));
        // The mirror logs its failures instead of throwing them, so the log has to be checked to
        // know that it succeeded.
        QCOMPARE(log.count(kXpWarning), 0);
        const QVariantMap progress = stored(xpProgressPath(kXpLearner));
        QCOMPARE(progress.value(QStringLiteral("xp_total")).toLongLong(), total);
        QCOMPARE(progress.value(QStringLiteral("xp_game_total")).toLongLong(), game);
        QCOMPARE(progress.value(QStringLiteral("student_slug")).toString(), kXpLearner);
        QCOMPARE(progress.value(QStringLiteral("last_game_id")).toString(), QStringLiteral("hangman"));
    }

    // The award is in Firestore but unknown to the local database, so the event applies locally
    // while the mirror's transaction finds it and commits nothing. Adding it again would raise the
    // cloud total from 5 to 10.
    void mirroredAwardIsNotWrittenAgain()
    {
        m_firestore.seedDocument(xpAwardPath(kXpLearner, QStringLiteral("e1")),
                                 FirestoreCodec::encodeFields({{QStringLiteral("xp_awarded"), 5}}));
        m_firestore.seedDocument(xpProgressPath(kXpLearner), FirestoreCodec::encodeFields({{QStringLiteral("xp_total"), 5}}));
        const QJsonObject before = *m_firestore.fieldsOf(xpProgressPath(kXpLearner));
        QVERIFY(apply(kXpLearner, QStringLiteral("e1"), 5));
        QCOMPARE(m_firestore.transactionsBegun(), 1);
        QCOMPARE(m_firestore.commitsApplied(), 0);
        QCOMPARE(*m_firestore.fieldsOf(xpProgressPath(kXpLearner)), before);
    }

    // A commit refused through contention makes the whole transaction run again, so its body must
    // derive the totals from fresh reads. The retry still adds the 5 XP once.
    void contendedCommitRunsTheBodyAgain()
    {
        m_firestore.contendedCommits = 1;
        QVERIFY(apply(kXpLearner, QStringLiteral("e1"), 5));
        // Two transactions begin, the refused one and its repeat, but only one commit is applied.
        QCOMPARE(m_firestore.transactionsBegun(), 2);
        QCOMPARE(m_firestore.commitsApplied(), 1);
        QCOMPARE(stored(xpProgressPath(kXpLearner)).value(QStringLiteral("xp_total")).toLongLong(), 5);

        // Contended every time: the transaction gives up after its attempts, and the mirror logs it.
        m_firestore.contendedCommits = 100;
        LogCapture log;
        // The local award succeeds even though the mirror gives up, because the mirror runs as
        // follow-up work.
        QVERIFY(apply(kXpLearner, QStringLiteral("e2"), 5));
        QCOMPARE(m_firestore.transactionsBegun(), 2 + FirebaseFirestore::kTransactionAttempts);
        QCOMPARE(log.count(kXpWarning + kXpLearner + QStringLiteral(": [cloud_firestore/aborted]")), 1);
        // Still 5 and not 10: the failed second event left nothing in the cloud total.
        QCOMPARE(stored(xpProgressPath(kXpLearner)).value(QStringLiteral("xp_total")).toLongLong(), 5);
    }

    // Only the first row reaches the service. In the others the id cannot be used as a document
    // name: a slash would split the path, and Firestore reserves ".." and names with double
    // underscores at both ends, so no request goes out.
    void mirrorFailuresAreLoggedAndSwallowed_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("sent");
        QTest::newRow("service unavailable") << kXpLearner << QStringLiteral("e1") << true;
        QTest::newRow("key with a slash") << QStringLiteral("a/b") << QStringLiteral("e1") << false;
        QTest::newRow("dot-dot event") << kXpLearner << QStringLiteral("..") << false;
        QTest::newRow("reserved event") << kXpLearner << QStringLiteral("__x__") << false;
    }

    void mirrorFailuresAreLoggedAndSwallowed()
    {
        QFETCH(QString, key);
        QFETCH(QString, event);
        QFETCH(bool, sent);
        m_firestore.failUnder({QStringLiteral("student_progress")}, FakeFirestore::Failure::unavailable);
        LogCapture log;
        QVERIFY(apply(key, event, 5));
        // Exactly one line per failure, with the unaltered key in it; the error code is left open
        // because it differs between rows.
        QCOMPARE(log.count(kXpWarning + key + QStringLiteral(": [cloud_firestore/")), 1);
        QCOMPARE(firestoreRequests() > 0, sent);
        // The queue entry survives a failed mirror, so the award can still be synced that way.
        QCOMPARE(xpPayloads().size(), 1);
        QVERIFY(m_firestore.documentPaths().isEmpty());
    }
};

// This suite uses no widgets and takes the GUI-less main, unlike the reward summary tests.
KESTROVA_GUILESS_TEST_MAIN(ArcadeXpStoreTest)
#include "arcade_xp_store_test.moc"
