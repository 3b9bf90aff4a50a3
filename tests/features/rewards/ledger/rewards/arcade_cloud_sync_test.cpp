/*
 * Runs the arcade cloud sync against a local fake of the rewards service, from looking a player up
 * through uploading its queued operations to applying the answer. The configuration points at the
 * fake for the whole run, while the database, session and service state are rebuilt for each test.
 * Tests queue changes through the database's own writer, start a sync or a pass, and then compare
 * what the fake received, what the database holds and what the service reports. Windows and
 * backoffs follow the test clock, but request limits, answer delays and the local change delay
 * take real time.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "quiet_session_reports.h"
#include "local/reward_docs.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "features/rewards/ledger/rewards/arcade_cloud_database.h"
#include "core/app_config.h"
#include "core/app_exception.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "data/database/arcade_rows.h"
#include "data/database/sqlite_worker.h"
#include "features/rewards/ledger/progress_changes.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_player_sync.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "platform/secure_storage.h"
#include "core/utils/exact_json.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The 7 in the personal key is the id of the row that addPersonalPlayer inserts, and both have to
// change together.
const QString kAcsLearner = QStringLiteral("ana");
const QString kAcsPersonal = QStringLiteral("arcade_player:7");

// Has to name the same user, tenant and centre as the test session, because the account written
// during a sync is read back from the store under this key.
QString acsScope()
{
    return RewardAccountStore::scopeKeyFor(QStringLiteral("u1"), RewardDocs::kTenant, RewardDocs::kCentre);
}

// "message|status" of the failure `task` ends with; "ok" when it succeeds.
template<typename T>
QString acsOutcome(QCoro::Task<T> task, int timeoutMs = 30000)
{
    // A failure without a status ends in a bare bar, as in "text|", and a plain AppException has
    // no bar. The expected strings therefore also check the type of the exception and that no HTTP
    // answer was involved.
    try {
        awaitTask(std::move(task), timeoutMs);
    } catch (const ArcadeCloudException &error) {
        return error.message() + QLatin1Char('|') + (error.statusCode() ? QString::number(*error.statusCode()) : QString());
    } catch (const AppException &error) {
        return error.message();
    }
    return QStringLiteral("ok");
}

} // namespace

// The service under test is a singleton, so the tests share it through cloud() and depend on init
// and cleanup to reset it.
class ArcadeCloudSyncTest : public QObject
{
    Q_OBJECT

private:
    // The fake lives as long as the test object, so its origin stays valid for the configuration;
    // what it recorded is cleared by init.
    FakeRewardsService m_fake;
    // Optional because the override is meant to start in initTestCase and to end in
    // cleanupTestCase, not with the lifetime of this object.
    std::optional<AppConfigOverride> m_config;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<SideConnection> m_side;

    ArcadeCloudService &cloud() { return ArcadeCloudService::instance(); }

    void resetService(std::chrono::milliseconds localChangeDelay = std::chrono::milliseconds(50))
    {
        ArcadeCloudService::Timing timing;
        // Short enough for the test of a lost answer to end quickly, and longer than the answer
        // delays of up to 150 ms used in these tests.
        timing.requestLimit = std::chrono::milliseconds(400);
        timing.localChangeDelay = localChangeDelay;
        // An hour, so that the periodic pass does not fire during a test and disturb the request
        // counts.
        timing.period = std::chrono::milliseconds(3600000);
        ArcadeCloudService::resetForTesting(timing);
    }

    // Queues `count` progress operations of the learner through the database's own writer.
    void queueProgress(int count, const QString &learner = kAcsLearner, int textBytes = 0)
    {
        for (int n = 0; n < count; ++n) {
            // Each change rewrites the whole note, so each operation carries it.
            const QString filler(textBytes, QChar(u'a' + n % 26));
            // Goes through ArcadeRows and not the side connection, because it is this writer that
            // adds the outbox operation along with the change. The learner has to be bound
            // beforehand, as the callers do with bindLearner.
            awaitTask(ArcadeRows::updateGameProgress(
                learner, QStringLiteral("word_rocket"), [n, filler](const QVariantMap &document) {
                    QVariantMap next = document;
                    // Adds n + 1 to the stored level, so three operations on an empty document
                    // give 1, 3 and 6. The document differs after each step.
                    next.insert(QStringLiteral("level"), qint64(next.value(QStringLiteral("level")).toLongLong() + n + 1));
                    if (!filler.isEmpty())
                        next.insert(QStringLiteral("note"), filler);
                    return next;
                }));
        }
    }

    int queued(const QString &learner = kAcsLearner)
    {
        return m_side->value(QStringLiteral("SELECT COUNT(*) FROM arcade_cloud_outbox WHERE student_slug = ?"), {learner}).toInt();
    }

    // The revision of the last cloud record applied on this device. It reads as 0 when there is no
    // binding.
    qint64 appliedRevision(const QString &learner = kAcsLearner)
    {
        return m_side->value(QStringLiteral("SELECT remote_revision FROM arcade_cloud_bindings WHERE student_slug = ?"), {learner})
            .toLongLong();
    }

    // The number of operations of each upload, in order.
    QList<int> uploads()
    {
        // Reads the requests that the fake recorded. One entry is one HTTP upload, so [30, 15]
        // means two requests with 45 operations between them.
        QList<int> sizes;
        for (const FakeRequest &request : m_fake.requests(QStringLiteral("/sync")))
            sizes << int(ExactJson::parse(request.body)->toMap().value(QStringLiteral("operations")).toList().size());
        return sizes;
    }

    // An id that was sent twice appears twice, which is how a test sees that a retry repeats the
    // same operations.
    QStringList uploadedIds()
    {
        QStringList ids;
        for (const FakeRequest &request : m_fake.requests(QStringLiteral("/sync"))) {
            for (const QVariant &operation : ExactJson::parse(request.body)->toMap().value(QStringLiteral("operations")).toList())
                ids << operation.toMap().value(QStringLiteral("id")).toString();
        }
        return ids;
    }

    int lookups() { return m_fake.requestCount(QStringLiteral("/players/resolve")); }

    // A bound learner with nothing queued.
    void bindLearner(const QString &learner = kAcsLearner)
    {
        // The first sync of a new learner looks it up, binds it and uploads the import, so the
        // outbox is empty afterwards. `cloud-` before the name is the id that the fake gives out
        // by default.
        QCOMPARE(awaitTask(cloud().players().syncPlayer(learner)), std::optional<QString>(QStringLiteral("cloud-") + learner));
        QCOMPARE(queued(learner), 0);
        // Clears the recorded requests so that tests count from zero. The operations the fake has
        // applied stay counted, which is why a later total includes the import.
        m_fake.backend().reset();
    }

    void addPersonalPlayer(const QString &ownerUid = QStringLiteral("u1"))
    {
        // `cloud_owner_uid` decides whether the signed-in user may sync the player; the default u1
        // matches the session. The NULL avatar and language make the profile fall back to its
        // defaults.
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO arcade_players (id, parent_id, screen_name, avatar, language, "
                                            "cloud_id, cloud_owner_uid) VALUES (7, 1, 'Zed', NULL, NULL, 'zed-local', ?)"),
                             {ownerUid}));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The override needs the fake's origin, and it is set once because the fake keeps that
        // origin through the run.
        m_config.emplace(m_fake.origin());
    }

    void cleanupTestCase() { m_config.reset(); }

    void init()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
        // Opening the database first makes sure that the file and its tables exist before the side
        // connection uses them.
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        startRewardTestSession(m_secure);
        // Follows the session and the database, so the new service state starts in the
        // surroundings the test will use.
        resetService();
        m_fake.reset();
        Clock::setNow(QDateTime(QDate(2026, 3, 1), QTime(9, 30)));
    }

    void cleanup()
    {
        // Comes first, so that background work that is still finishing does not run into a failure
        // meant for the test.
        SqliteWorker::failWriteForTesting(0);
        // Waits for detached work to end. Without this, a task of the finished test could use the
        // service or the database while they are being taken down.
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

    void refreshRunsOncePerWindow()
    {
        bindLearner();
        // The bound sync counts as a refresh under the same key.
        awaitTask(cloud().players().refreshPlayer(kAcsLearner));
        // The sync in bindLearner has just fetched the player, so a refresh right after it sends
        // nothing.
        QCOMPARE(m_fake.backend().requests().size(), 0);
        // The steps enclose the window: after 31 seconds a refresh goes out, and 29 seconds after
        // that one the next is still held back.
        Clock::advance(31000);
        awaitTask(cloud().players().refreshPlayer(kAcsLearner));
        QCOMPARE(m_fake.requestCount(QStringLiteral("/players/cloud-ana")), 1);
        Clock::advance(29000);
        awaitTask(cloud().players().refreshPlayer(kAcsLearner));
        QCOMPARE(m_fake.requestCount(QStringLiteral("/players/cloud-ana")), 1);

        // While the app is hidden a refresh does nothing, although 29 + 60 seconds have passed
        // since the last one and the window is long over.
        cloud().players().didChangeAppLifecycleState(Qt::ApplicationHidden);
        Clock::advance(60000);
        awaitTask(cloud().players().refreshPlayer(kAcsLearner));
        QCOMPARE(m_fake.requestCount(QStringLiteral("/players/cloud-ana")), 1);
        cloud().players().didChangeAppLifecycleState(Qt::ApplicationActive);
        // Returning to the foreground starts a pass of its own, which has to end before the
        // requests are counted. Of the two refreshes that follow, the second falls into the window
        // of the first.
        QTRY_VERIFY(!cloud().players().trackedPassRunning());
        awaitTask(cloud().players().refreshPlayer(kAcsLearner));
        awaitTask(cloud().players().refreshPlayer(kAcsLearner));
        QCOMPARE(m_fake.requestCount(QStringLiteral("/players/cloud-ana")), 2);

        // A new sign-in revision is a new refresh key.
        SessionScopeChanges::setProtectedReturnPending(true);
        // Setting the flag and clearing it leaves the same user signed in but moves the session
        // on. The refresh therefore goes out at once, although the clock has not moved.
        SessionScopeChanges::setProtectedReturnPending(false);
        awaitTask(cloud().players().refreshPlayer(kAcsLearner));
        QCOMPARE(m_fake.requestCount(QStringLiteral("/players/cloud-ana")), 3);

        // A guest and an empty key have no cloud player. Even with the second argument true the
        // sync gives no id and throws nothing.
        for (const QString &key : {QStringLiteral("arcade_guest"), QString()}) {
            QVERIFY(!awaitTask(cloud().players().syncPlayer(key, true)));
            awaitTask(cloud().players().refreshPlayer(key));
        }
        // Counts requests to any route, so this also shows that none of the refreshes looked the
        // player up again.
        QCOMPARE(m_fake.backend().requests().size(), 3);
    }

    void concurrentSyncsShareOne()
    {
        // Keeps the first sync waiting for its answer, so that the second one surely starts while
        // it is running.
        m_fake.setDelay(std::chrono::milliseconds(50));
        const auto both = [this]() -> QCoro::Task<QStringList> {
            // A QCoro task starts running when it is called, so both syncs are under way before
            // the first co_await. Awaiting the first before calling the second would test two
            // syncs in a row.
            QCoro::Task<std::optional<QString>> first = cloud().players().syncPlayer(kAcsLearner);
            QCoro::Task<std::optional<QString>> second = cloud().players().syncPlayerRequest(kAcsLearner, true, true);
            const std::optional<QString> a = co_await std::move(first);
            const std::optional<QString> b = co_await std::move(second);
            co_return QStringList{a.value_or(QString()), b.value_or(QString())};
        };
        QCOMPARE(awaitTask(both()), (QStringList{QStringLiteral("cloud-ana"), QStringLiteral("cloud-ana")}));
        QCOMPARE(lookups(), 1);
        // One upload with one operation, the import. Two separate syncs would have shown a second
        // lookup or a second upload.
        QCOMPARE(uploads(), QList<int>{1});
        // The entry has to be removed at the end, or later syncs would join one that is already
        // over.
        QVERIFY(cloud().accountSyncState().syncsInFlight.isEmpty());
        QCOMPARE(cloud().statuses().value(kAcsLearner), ArcadeSyncStatus::saved);

        // With nothing queued the sync fetches the player instead of uploading; the route with
        // `/sync` is not part of this count.
        QCOMPARE(awaitTask(cloud().players().syncPlayer(kAcsLearner)), std::optional<QString>(QStringLiteral("cloud-ana")));
        QCOMPARE(m_fake.requestCount(QStringLiteral("/players/cloud-ana")), 1);
    }

    void unknownPlayerBacksOff()
    {
        m_fake.setUnknownPlayer(kAcsLearner);
        // Minutes to wait after each failure in a row. They double from 1 to 8, and the next step
        // would be 16 but is held at 15.
        const QList<int> waits{1, 2, 4, 8, 15, 15};
        for (int attempt = 1; attempt <= waits.size(); ++attempt) {
            QVERIFY(!awaitTask(cloud().players().syncPlayerRequest(kAcsLearner, true)));
            QCOMPARE(lookups(), attempt);
            const ArcadeCloudService::ResolveBackoff backoff = cloud().accountSyncState().resolveBackoff.value(kAcsLearner);
            // The failure count stops at 5, which is the step that first reaches the longest wait,
            // so it does not grow however long the player stays unknown.
            QCOMPARE(backoff.failures, std::min(attempt, 5));
            QCOMPARE(Clock::now().secsTo(backoff.until), qint64(waits.at(attempt - 1)) * 60);
            QCOMPARE(cloud().accountSyncState().retrySet, QStringList{kAcsLearner});
            QCOMPARE(cloud().failureTexts().value(kAcsLearner), QStringLiteral("Player not found."));
            QCOMPARE(cloud().statuses().value(kAcsLearner), ArcadeSyncStatus::pending);

            // Within the wait a background sync asks nothing and adds nothing.
            cloud().accountSyncState().retrySet.clear();
            // Stops one second before the wait ends: for the first attempt 60000 - 1000 ms, which
            // is 59 seconds. The second added after the checks brings the clock exactly to the
            // end, where the next lookup is due.
            Clock::advance(qint64(waits.at(attempt - 1)) * 60000 - 1000);
            QVERIFY(!awaitTask(cloud().players().syncPlayerRequest(kAcsLearner, true)));
            QCOMPARE(lookups(), attempt);
            QVERIFY(cloud().accountSyncState().retrySet.isEmpty());
            Clock::advance(1000);
        }
        // A sync a screen asks for looks the player up at once.
        Clock::advance(-60000);
        QVERIFY(!awaitTask(cloud().players().syncPlayer(kAcsLearner)));
        QCOMPARE(lookups(), waits.size() + 1);
        m_fake.setUnknownPlayer(kAcsLearner, false);
        QVERIFY(awaitTask(cloud().players().syncPlayer(kAcsLearner)));
        // A success removes the whole entry, so a later failure starts again at one minute.
        QVERIFY(!cloud().accountSyncState().resolveBackoff.contains(kAcsLearner));
    }

    void uploadsInBoundedBatches_data()
    {
        QTest::addColumn<int>("operations");
        QTest::addColumn<int>("textBytes");
        QTest::addColumn<QList<int>>("batches");
        // An upload takes at most 30 operations, the same number that arcadeCloudPending returns
        // in one go, so 45 become 30 and 15.
        QTest::newRow("45 small") << 45 << 0 << QList<int>{30, 15};
        // A single operation above the limit is still sent, alone. If it were held back, it would
        // block the queue behind it for good.
        QTest::newRow("one over the byte limit") << 1 << 350001 << QList<int>{1};
        // Two notes of 200000 letters make more than 400000 bytes together, too much for one
        // upload, so they go separately although there are just two.
        QTest::newRow("two large") << 2 << 200000 << QList<int>{1, 1};
    }
    void uploadsInBoundedBatches()
    {
        QFETCH(int, operations);
        QFETCH(int, textBytes);
        QFETCH(QList<int>, batches);
        bindLearner();
        const qint64 before = appliedRevision();
        queueProgress(operations, kAcsLearner, textBytes);
        QCOMPARE(queued(), operations);
        QCOMPARE(awaitTask(cloud().players().syncPlayer(kAcsLearner)), std::optional<QString>(QStringLiteral("cloud-ana")));
        QCOMPARE(uploads(), batches);
        QCOMPARE(queued(), 0);
        // The one extra operation is the import that bindLearner uploaded.
        QCOMPARE(m_fake.totalAppliedOperations(), operations + 1);
        QVERIFY(appliedRevision() > before);
        // The device ends on the revision of the last batch, so the answer to the final upload was
        // applied and not just that of the first.
        QCOMPARE(appliedRevision(), qint64(m_fake.playerRevision(QStringLiteral("cloud-ana"))));
    }

    void uploadThatNeverEnds()
    {
        bindLearner();
        queueProgress(1);
        // The fake answers each upload without acknowledging it, so the outbox never empties. The
        // sync has to give up by itself, which it does after 100 uploads.
        m_fake.setAcknowledgeNothing(true);
        // A hundred real uploads: the wait is bounded for a loaded machine rather than a quiet one.
        QCOMPARE(acsOutcome(cloud().players().syncPlayer(kAcsLearner, true), 120000),
                 ArcadePlayerSync::kStillUploadingText + QLatin1Char('|'));
        QCOMPARE(uploads().size(), 100);
        // Giving up loses nothing: the operation stays queued and the player goes on the retry
        // list.
        QCOMPARE(queued(), 1);
        QCOMPARE(cloud().failureTexts().value(kAcsLearner), ArcadePlayerSync::kStillUploadingText);
        QCOMPARE(cloud().accountSyncState().retrySet, QStringList{kAcsLearner});
    }

    void learnerMovedMidUploadRefreshesItsAccount()
    {
        bindLearner();
        queueProgress(1);
        // The fake needs an account for the learner, because the sync will ask for it once it
        // finds that the learner has moved.
        m_fake.setAccount(kAcsLearner, RewardDocs::centreLearner(kAcsLearner).withPolicy().map());
        m_fake.setDelay(std::chrono::milliseconds(100));
        QCoro::Task<std::optional<QString>> sync = cloud().players().syncPlayer(kAcsLearner);
        // The request has arrived but its answer is held back for 100 ms. In this gap the learner
        // is marked as moved, so the sync learns of it only after the upload.
        QTRY_COMPARE(uploads().size(), 1);
        awaitTask(RewardAccountStore::instance().markUpgradeRequired(kAcsLearner, acsScope()));
        const std::optional<QString> result = awaitTask(std::move(sync));
        QVERIFY(result);
        // The sync returns the id of the rewards account instead of `cloud-ana`, and it matches
        // the snapshot that it stored under this scope.
        QCOMPARE(*result, awaitTask(RewardAccountStore::instance().read(kAcsLearner, acsScope()))->snapshot->accountId());
        QCOMPARE(m_fake.requestCount(QStringLiteral("/rewards")), 1);
        // No further upload follows, although the outbox was not confirmed as empty: after the
        // move the arcade route is no longer used for this learner.
        QCOMPARE(uploads().size(), 1);
        QCOMPARE(cloud().statuses().value(kAcsLearner), ArcadeSyncStatus::rewardsReady);
    }

    void gonePersonalPlayerIsRetired()
    {
        addPersonalPlayer();
        // 410 is the final answer for a player that was deleted in the cloud, unlike an unknown
        // player, who is tried again after a wait.
        m_fake.failRoute(QStringLiteral("/sync"), FakeRewardsService::refusal(410, QStringLiteral("PLAYER_GONE"), QStringLiteral("Gone.")));
        // The player is put on both lists beforehand, so the empty lists below show that retiring
        // removed it.
        cloud().accountSyncState().retrySet << kAcsPersonal;
        cloud().accountSyncState().watchedPlayers.insert(kAcsPersonal, *awaitTask(cloud().session()));
        QVERIFY(!awaitTask(cloud().players().syncPlayer(kAcsPersonal)));
        const QVariantMap profile
            = ExactJson::parse(m_fake.requests(QStringLiteral("/players/resolve")).first().body)->toMap();
        // The row's `cloud_id` is sent as `localId`, so the service sees the same id for this
        // player whatever row number it has on the device.
        QCOMPARE(profile.value(QStringLiteral("localId")).toString(), QStringLiteral("zed-local"));
        QCOMPARE(profile.value(QStringLiteral("profile")).toMap(),
                 (QVariantMap{{QStringLiteral("nickname"), QStringLiteral("Zed")}, {QStringLiteral("avatar"), QString()},
                              {QStringLiteral("language"), QStringLiteral("English")}}));
        // Retiring deletes the local row and the queued import together. The failure text stays,
        // so the reason can still be shown.
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM arcade_players")).toInt(), 0);
        QCOMPARE(queued(kAcsPersonal), 0);
        QVERIFY(cloud().accountSyncState().retrySet.isEmpty());
        QVERIFY(cloud().accountSyncState().watchedPlayers.isEmpty());
        QCOMPARE(cloud().failureTexts().value(kAcsPersonal), QStringLiteral("Gone."));
    }

    void personalPlayerOfAnotherParent()
    {
        // The row belongs to u9 while u1 is signed in. The refusal comes before the network is
        // used, which the missing lookup shows, and the empty status says the same.
        addPersonalPlayer(QStringLiteral("u9"));
        QCOMPARE(acsOutcome(cloud().players().syncPlayer(kAcsPersonal, true)), ArcadePlayerSync::kConnectFromDashboardText + QLatin1Char('|'));
        QCOMPARE(lookups(), 0);
        QCOMPARE(cloud().accountSyncState().retrySet, QStringList{kAcsPersonal});
    }

    void upgradeRefusal_data()
    {
        QTest::addColumn<QString>("player");
        QTest::newRow("centre learner") << kAcsLearner;
        QTest::newRow("personal player") << kAcsPersonal;
    }
    void upgradeRefusal()
    {
        QFETCH(QString, player);
        addPersonalPlayer();
        // Set for the centre learner in both cases. The personal player has no rewards account,
        // and the count of 0 below shows that none is asked for.
        m_fake.setAccount(kAcsLearner, RewardDocs::centreLearner(kAcsLearner).withPolicy().map());
        m_fake.failRoute(QStringLiteral("/sync"),
                         FakeRewardsService::refusal(426, QStringLiteral("REWARDS_UPGRADE_REQUIRED"), QStringLiteral("Update.")));
        const std::optional<QString> result = awaitTask(cloud().players().syncPlayer(player));
        // The same refusal has two outcomes. A centre learner is moved to the rewards scheme and
        // its account is fetched at once, so the sync succeeds; a personal player has nowhere to
        // move and reports that an upgrade is required.
        if (player == kAcsLearner) {
            QVERIFY(result);
            QVERIFY(awaitTask(RewardAccountStore::instance().isBlocked(kAcsLearner)));
            QCOMPARE(m_fake.requestCount(QStringLiteral("/rewards")), 1);
            QCOMPARE(cloud().statuses().value(player), ArcadeSyncStatus::rewardsReady);
        } else {
            QVERIFY(!result);
            QCOMPARE(m_fake.requestCount(QStringLiteral("/rewards")), 0);
            QCOMPARE(cloud().statuses().value(player), ArcadeSyncStatus::upgradeRequired);
            QCOMPARE(cloud().failureTexts().value(player), QStringLiteral("Update."));
        }
        // Neither player is tried again, because repeating the same request would meet the same
        // refusal.
        QVERIFY(cloud().accountSyncState().retrySet.isEmpty());
    }

    void backgroundPassesWaitForTheForeground()
    {
        resetService(std::chrono::milliseconds(20));
        bindLearner();
        QSignalSpy passes(&cloud().players(), &ArcadePlayerSync::syncStarted);
        // Starting runs a first pass. It is waited for and its traces are cleared, so the counts
        // below belong to the steps of this test.
        cloud().players().start();
        QTRY_VERIFY(!cloud().players().trackedPassRunning());
        passes.clear();
        m_fake.backend().reset();

        cloud().players().didChangeAppLifecycleState(Qt::ApplicationInactive);
        queueProgress(1);
        QTRY_COMPARE(cloud().players().trackedPlayers(), QStringList{kAcsLearner});
        // Five times the delay of 20 ms, so the pass would have started by now if the background
        // state did not hold it back. Even asking for it directly does nothing.
        QTest::qWait(100);
        awaitTask(cloud().players().syncTracked());
        QCOMPARE(passes.count(), 0);
        QCOMPARE(queued(), 1);

        cloud().players().didChangeAppLifecycleState(Qt::ApplicationActive);
        // Checked without waiting, since the pass starts within the state change itself and not
        // through the delay timer.
        QCOMPARE(passes.count(), 1);
        QTRY_COMPARE(queued(), 0);
        QTRY_VERIFY(!cloud().players().trackedPassRunning());
        QCOMPARE(uploads(), QList<int>{1});
        QVERIFY(cloud().players().trackedPlayers().isEmpty());

        // A change of a player whose sync runs is found by the next pass through the outbox.
        passes.clear();
        m_fake.setDelay(std::chrono::milliseconds(150));
        QCoro::Task<std::optional<QString>> running = cloud().players().syncPlayer(kAcsLearner);
        // The notice has to come while the sync is running, so the test waits until the sync is
        // listed as in flight. The 150 ms delay keeps it there.
        QTRY_VERIFY(cloud().accountSyncState().syncsInFlight.contains(kAcsLearner));
        ProgressChanges::notify(kAcsLearner);
        QTest::qWait(60);
        // The player is not tracked for another pass, and none starts later. This also keeps
        // changes made during a sync from starting one sync after another.
        QVERIFY(cloud().players().trackedPlayers().isEmpty());
        awaitTask(std::move(running));
        QTest::qWait(60);
        QCOMPARE(passes.count(), 0);
    }

    void quickLocalChangesMakeOnePass()
    {
        // Longer than the pauses between the steps, which are 60 and 100 ms, so the delay can be
        // seen to start again.
        resetService(std::chrono::milliseconds(150));
        bindLearner(QStringLiteral("bo"));
        bindLearner();
        QSignalSpy passes(&cloud().players(), &ArcadePlayerSync::syncStarted);
        cloud().players().start();
        QTRY_VERIFY(!cloud().players().trackedPassRunning());
        passes.clear();
        ProgressChanges::notify(QStringLiteral("bo"));
        QTest::qWait(60);
        ProgressChanges::notify(kAcsLearner);
        // Changes applied from the cloud are not local changes.
        ProgressChanges::notify(QStringLiteral("cy"), true);
        QTest::qWait(100);
        // About 160 ms after the first change, and so past the delay of 150, but just 100 ms after
        // the second. No pass yet means that each change restarts the timer.
        QCOMPARE(passes.count(), 0);
        QTRY_COMPARE(passes.count(), 1);
        // Both players are in one pass, in the order of their changes, and `cy` is missing because
        // its change came from the cloud.
        QCOMPARE(passes.at(0).at(0).toStringList(), (QStringList{QStringLiteral("bo"), kAcsLearner}));
        QCOMPARE(passes.at(0).at(1).toBool(), false);
        QTRY_VERIFY(!cloud().players().trackedPassRunning());
        QVERIFY(cloud().players().trackedPlayers().isEmpty());
        // Nothing was queued for either player, so the pass fetches each of them once.
        QCOMPARE(m_fake.requestCount(QStringLiteral("/players/cloud-bo")) + m_fake.requestCount(QStringLiteral("/players/cloud-ana")), 2);
    }

    void signOutEndsThePass()
    {
        bindLearner(QStringLiteral("bo"));
        bindLearner();
        queueProgress(1, QStringLiteral("bo"));
        queueProgress(1);
        // The session ends after the upload has arrived and before it is answered, so the answer
        // belongs to a user who is no longer signed in.
        m_fake.beforeAnswer([](const FakeRequest &request) {
            if (request.path.endsWith(QLatin1String("/sync")))
                SessionScopeChanges::sessionChanged(false);
        });
        cloud().accountSyncState().retrySet << QStringLiteral("bo") << kAcsLearner;
        awaitTask(cloud().players().syncTracked());
        // Puts the session state back before the checks, so that the signed-out state does not
        // reach later steps.
        SessionScopeChanges::resetForTesting();
        // One upload in all: the pass stops at bo and does not go on to the next learner.
        QCOMPARE(uploads(), QList<int>{1});
        // Both operations are still queued, so the late answer was not applied. They are sent
        // again after the next sign-in.
        QCOMPARE(queued(QStringLiteral("bo")) + queued(), 2);
        QVERIFY(!cloud().failureTexts().contains(QStringLiteral("bo")));
        // The status stays where it was when the session ended, because a sync of an ended session
        // must not report success or failure any more.
        QCOMPARE(cloud().statuses().value(QStringLiteral("bo")), ArcadeSyncStatus::syncing);
        QVERIFY(!cloud().players().trackedPassRunning());
    }

    void changeQueuedDuringTheUploadIsNotLost()
    {
        bindLearner();
        queueProgress(1);
        m_fake.setDelay(std::chrono::milliseconds(150));
        QCoro::Task<std::optional<QString>> sync = cloud().players().syncPlayer(kAcsLearner);
        QTRY_COMPARE(uploads().size(), 1);
        // Written after the first batch was read from the outbox, so it is not part of the running
        // upload and its id is not in the answer.
        queueProgress(1);
        const qint64 before = appliedRevision();
        QVERIFY(awaitTask(std::move(sync)));
        // The same sync sends the new operation in a second upload. Its first answer could not be
        // applied over the change that was still queued.
        QCOMPARE(uploads(), (QList<int>{1, 1}));
        QCOMPARE(queued(), 0);
        QVERIFY(appliedRevision() > before);
        QCOMPARE(appliedRevision(), qint64(m_fake.playerRevision(QStringLiteral("cloud-ana"))));
    }

    void interruptedUploadsApplyOnce_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("answer lost") << QStringLiteral("hang");
        QTest::newRow("apply write fails") << QStringLiteral("write");
    }
    void interruptedUploadsApplyOnce()
    {
        QFETCH(QString, fault);
        bindLearner();
        // Binding and queueing come before the fault, because a write failure armed earlier would
        // hit these writes and not the applying of the answer.
        queueProgress(3);
        // The fake applies the operations but withholds its answer until the request limit ends
        // the call. In the other case the answer arrives and the first write on the device fails.
        // In both the cloud is ahead of the device.
        if (fault == QLatin1String("hang"))
            m_fake.setMode(FakeRewardsService::Mode::applyThenHang);
        else
            SqliteWorker::failWriteForTesting(1);
        QVERIFY(!awaitTask(cloud().players().syncPlayer(kAcsLearner)));
        SqliteWorker::failWriteForTesting(0);
        m_fake.setMode(FakeRewardsService::Mode::normal);
        // The operations stay queued until the device has stored the acknowledgement, so nothing
        // is dropped on the strength of an upload whose outcome is unknown.
        QCOMPARE(queued(), 3);
        QCOMPARE(cloud().statuses().value(kAcsLearner), ArcadeSyncStatus::pending);
        QCOMPARE(cloud().accountSyncState().retrySet, QStringList{kAcsLearner});

        // The pass takes the player from the retry list, with no new change and no wait needed.
        awaitTask(cloud().players().syncTracked(false));
        QCOMPARE(queued(), 0);
        const QStringList sent = uploadedIds();
        QCOMPARE(sent.size(), 6);
        // The retry sends the ids stored in the outbox, in the same order. New ids would make the
        // service apply the same changes twice.
        QCOMPARE(sent.mid(0, 3), sent.mid(3, 3));
        for (const QString &id : sent)
            QCOMPARE(m_fake.appliedOperations(id), 1);
        QCOMPARE(cloud().statuses().value(kAcsLearner), ArcadeSyncStatus::saved);
    }

    void cloudIdsStayOneSegment()
    {
        // A slash and a question mark would otherwise split the path and start a query. They have
        // to be sent as %2F and %3F, and the check uses the raw path because decoding would hide
        // the difference.
        m_fake.setCloudId(kAcsLearner, QStringLiteral("a/b?c"));
        QCOMPARE(awaitTask(cloud().players().syncPlayer(kAcsLearner)), std::optional<QString>(QStringLiteral("a/b?c")));
        const QList<FakeRequest> sent = m_fake.requests(QStringLiteral("/sync"));
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent.first().rawPath.endsWith("/players/a%2Fb%3Fc/sync"));
    }

    void profileOfARow_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QVariantMap>("profile");
        // A QVariant holding a null pointer stands for an explicit JSON null in the expected
        // profile, unlike a key that is left out.
        const QVariant null = QVariant::fromValue(nullptr);
        // Missing values get defaults: the name becomes "Player", the avatar empty text and the
        // language "English". A null grade leaves the key out, so the cloud keeps no trace of it.
        QTest::newRow("nulls") << QVariantMap{{QStringLiteral("screen_name"), QVariant()}, {QStringLiteral("school_grade"), QVariant()}}
                               << QVariantMap{{QStringLiteral("nickname"), QStringLiteral("Player")}, {QStringLiteral("avatar"), QString()},
                                              {QStringLiteral("language"), QStringLiteral("English")}};
        QTest::newRow("grade") << QVariantMap{{QStringLiteral("screen_name"), QStringLiteral("Zed")}, {QStringLiteral("avatar"), QStringLiteral("fox")},
                                              {QStringLiteral("language"), QStringLiteral("French")}, {QStringLiteral("school_grade"), QStringLiteral("3")}}
                               << QVariantMap{{QStringLiteral("nickname"), QStringLiteral("Zed")}, {QStringLiteral("avatar"), QStringLiteral("fox")},
                                              {QStringLiteral("language"), QStringLiteral("French")}, {QStringLiteral("schoolGrade"), qint64(3)}};
        // A grade that is present but cannot be read as a number is sent as null and not left out.
        // This matches the profile updates queued by ArcadeCloudDatabase.
        QTest::newRow("grade not a number") << QVariantMap{{QStringLiteral("school_grade"), QStringLiteral("first")}}
                                            << QVariantMap{{QStringLiteral("nickname"), QStringLiteral("Player")}, {QStringLiteral("avatar"), QString()},
                                                           {QStringLiteral("language"), QStringLiteral("English")}, {QStringLiteral("schoolGrade"), null}};
    }
    void profileOfARow()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QVariantMap, profile);
        // Both maps are compared as written JSON, which is what the service receives, so a grade
        // sent as text instead of a number would be noticed.
        QCOMPARE(ExactJson::write(ArcadePlayerSync::profileFor(row)), ExactJson::write(profile));
    }
};

KESTROVA_GUILESS_TEST_MAIN(ArcadeCloudSyncTest)
#include "arcade_cloud_sync_test.moc"
