/*
 * Drives lesson reward recovery end to end: rows are written to a local journal, a recovery pass
 * claims them from an in-process fake rewards server, and the outcome is checked on both sides.
 * The number of requests the fake received shows what was attempted, while the settled column,
 * read over a second database connection, shows what was recorded. The fixture rebuilds the
 * singletons, token, clock and database before each test, because journal, account store, retry
 * gate and services are shared by all coordinators. Most tests leave rows pending, set the fake to
 * fail, hang, hold or alter its answers, run a pass, and then compare claims with settled rows.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "quiet_session_reports.h"
#include "local/reward_docs.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "backend/api/kestrova_protected_request.h"
#include "core/app_config.h"
#include "core/app_exception.h"
#include "backend/auth/token_store.h"
#include "core/clock.h"
#include "backend/session/affiliation_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/lesson_reward_coordinator.h"
#include "features/rewards/ledger/rewards/lesson_reward_journal.h"
#include "features/rewards/ledger/rewards/local_lesson_reward_factory.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "platform/secure_storage.h"
#include "backend/sync/node_sync_service.h"
#include "core/utils/exact_json.h"

#include <QTest>
#include <QTimeZone>

#include <memory>

namespace {

const QString kLrrLearner = QStringLiteral("amy");
const QString kLrrOther = QStringLiteral("ben");
// Sections without an assessment: claims need no recorded answers.
const QStringList kLrrSections{QStringLiteral("eye_kinetics"), QStringLiteral("writing")};

// Journal rows and stored accounts are looked up by this key, so it has to name the same user,
// tenant and centre as the token that init() signs in with. A test that signs in as another user
// leaves this scope.
QString lrrScope()
{
    return RewardAccountStore::scopeKeyFor(QStringLiteral("u1"), RewardDocs::kTenant, RewardDocs::kCentre);
}

LessonRewardJournal &lrrJournal()
{
    return LessonRewardJournal::instance();
}

QVariantMap lrrAccount(const QString &learner)
{
    // The policy fingerprint is replaced by the local factory's own constant, so the account and
    // locally built lesson rewards refer to the same policy.
    return RewardDocs::centreLearner(learner)
        .withPolicy()
        .withProgress()
        .set(QStringLiteral("policy.fingerprint"), LocalLessonRewardFactory::kLocalLessonPolicyFingerprint)
        .map();
}

QVariantMap lrrManifest(const QStringList &sections)
{
    return lessonRewardManifest(QStringLiteral("English"), 3, QStringLiteral("S"), QStringLiteral("ML51"), std::nullopt,
                                std::nullopt, std::nullopt, sections);
}

QString lrrLesson(int n)
{
    // Zero-padded to two digits, so 2 gives "lesson-02" and 12 gives "lesson-12", and text order
    // agrees with numeric order up to 99.
    return QStringLiteral("lesson-%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

// The slots share one fake server for the whole run, while the database and side connection are
// recreated for each test and data row.
class LessonRewardRecoveryTest : public QObject
{
    Q_OBJECT

private:
    FakeRewardsService m_fake;
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    // Opened on the fixture's database path, so it has to be released before the fixture is.
    std::unique_ptr<SideConnection> m_side;

    void signIn(const QString &user)
    {
        // Saving a token for the same user again still counts as a new sign-in, which
        // signOutStopsThePassAndNewKeysFollowASignIn() relies on.
        awaitTask(TokenStore().saveToken(identityJwt(user, RewardDocs::kTenant, RewardDocs::kCentre)));
    }

    // Gives the fake and the local account store the same starting account, so a later revision
    // change in the store comes from a claim's answer.
    void addLearner(const QString &learner)
    {
        m_fake.setAccount(learner, lrrAccount(learner));
        QVERIFY(awaitTask(RewardAccountStore::instance().save(
            learner, lrrScope(), RewardAccountSnapshot::fromJson(lrrAccount(learner), learner, RewardDocs::kTenant))));
    }

    // A journalled lesson whose sections are recorded complete, not claimed.
    void pendingLesson(const QString &id, const QStringList &sections = kLrrSections, const QString &learner = kLrrLearner)
    {
        // The manifest lists both sections even when the caller completes fewer. Passing an empty
        // list therefore leaves a prepared lesson with no completed section, which
        // wholeLessonRows() uses.
        LessonRewardCoordinator coordinator;
        const auto session = awaitTask(coordinator.prepare(learner, id, std::nullopt, lrrManifest(kLrrSections), false));
        QVERIFY(session);
        // Written straight to the journal. The coordinator's own completeSection() would send the
        // claim, and nothing would be left for a pass to recover.
        for (const QString &section : sections)
            awaitTask(lrrJournal().completeSection(lrrScope(), learner, id, section));
    }

    // States seen in these tests: 0 is still pending, 1 is settled with a receipt, and -1 is
    // declined by the server and not retried.
    int settledCount(int state)
    {
        return m_side->value(QStringLiteral("SELECT COUNT(*) FROM rewards_lesson_sections WHERE settled = ?"), {state}).toInt();
    }

    int settledOf(const QString &id, const QString &section)
    {
        return m_side
            ->value(QStringLiteral("SELECT settled FROM rewards_lesson_sections WHERE session_id = ? AND module = ?"), {id, section})
            .toInt();
    }

    // Counts requests that reached the fake, including those it refused, held or left hanging.
    // Section claims and whole-lesson claims both match this suffix.
    int claims() { return m_fake.requestCount(QStringLiteral("/finish")); }

private Q_SLOTS:
    void initTestCase()
    {
        // Kept so that cleanupTestCase() can put the process-wide configuration back. Tests that
        // change the origin also start from this copy.
        m_savedConfig = AppConfig::values();
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = m_fake.origin();
        AppConfig::setForTesting(values);
    }

    void cleanupTestCase() { AppConfig::setForTesting(m_savedConfig); }

    void init()
    {
        // A fixed time makes back-off deterministic: a key that backs off stays so until the test
        // itself moves the clock.
        Clock::setNow(QDateTime::fromMSecsSinceEpoch(1760000000000LL, QTimeZone::utc()));
        m_fixture = std::make_unique<DatabaseFixture>();
        // Opens the database at the fixture's path before the side connection attaches to the same
        // file and queries its tables.
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
        awaitTask(m_secure.remove(TokenStore::kNodeTokenKey));
        awaitTask(m_secure.remove(TokenStore::kMainTokenKey));
        signIn(QStringLiteral("u1"));
        awaitTask(AffiliationStore().setAffiliated(true));
        NodeSyncService::Options options;
        options.client.deviceId = [] { return QStringLiteral("device-1"); };
        // Recovery started by the sync service is replaced with a no-op, so the claims counted in
        // a test come from the passes it runs itself. drainLeadsToOneClaim() installs options
        // without this override.
        options.rewardRecovery = []() -> QCoro::Task<> { co_return; };
        NodeSyncService::resetForTesting(std::move(options));
        RewardAccountStore::instance().resetForTesting();
        lrrJournal().resetForTesting();
        ArcadeCloudService::Timing timing;
        // Short, so that the answer that never comes in backedOffRowSettlesFromTheReplay() times
        // out after 400 ms rather than holding up the test.
        timing.requestLimit = std::chrono::milliseconds(400);
        ArcadeCloudService::resetForTesting(timing);
        m_fake.reset();
        // Comes after the fake and the account store are reset, since it writes to both and a
        // later reset would drop the account.
        addLearner(kLrrLearner);
    }

    void cleanup()
    {
        // Lets events already queued run while the database and the singletons they may use still
        // exist.
        QTest::qWait(0);
        m_side.reset();
        m_fixture.reset();
        RewardAccountStore::instance().resetForTesting();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        Clock::reset();
        // failureEndsThePass() may have pointed the origin at a refused address. init() doesn't
        // set the origin, so it is put back to the fake here for the next test.
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = m_fake.origin();
        AppConfig::setForTesting(values);
    }

    // Two kinds of failure are told apart. A refused connection or a bare 500 says nothing about
    // the row, so the pass stops at once; a refusal with a reward code concerns that row alone, so
    // the pass goes on to the other three. Of the two codes, the expired session declines its rows
    // for good, while invalid answers leave them pending.
    void failureEndsThePass_data()
    {
        QTest::addColumn<int>("status"); // 0: refused connection
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("declined");
        QTest::newRow("refused connection") << 0 << QString() << 0 << 0;
        QTest::newRow("server error") << 500 << QString() << 1 << 0;
        QTest::newRow("session expired goes on") << 409 << QStringLiteral("REWARDS_SESSION_EXPIRED") << 4 << 4;
        QTest::newRow("answers invalid goes on") << 400 << QStringLiteral("REWARDS_ANSWERS_INVALID") << 4 << 0;
    }
    void failureEndsThePass()
    {
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(int, requests);
        QFETCH(int, declined);
        pendingLesson(lrrLesson(1));
        pendingLesson(lrrLesson(2));
        if (status == 0) {
            // The fake never sees these attempts, which is why this row expects 0 claims although
            // one key backs off.
            AppConfig::Values values = m_savedConfig;
            values.cloudApiOrigin = FakeBackend::refusedUrl().toString();
            AppConfig::setForTesting(values);
        } else if (code.isEmpty()) {
            m_fake.failRoute(QStringLiteral("/finish"), FakeReply::empty(status));
        } else {
            m_fake.failRoute(QStringLiteral("/finish"), FakeRewardsService::refusal(status, code));
        }

        LessonRewardCoordinator coordinator;
        awaitTask(coordinator.recover(kLrrLearner));
        QCOMPARE(claims(), requests);
        QCOMPARE(settledCount(-1), declined);
        // Two lessons of two sections make 4 rows, and those not declined must still be pending: 4
        // - 4 = 0 for the expired session, 4 - 0 = 4 for the other cases.
        QCOMPARE(settledCount(0), 4 - declined);
        // The first key backs off; the rows behind it were not tried and are still due.
        const QString first = LessonRewardCoordinator::sectionKey(lrrScope(), kLrrLearner, lrrLesson(1), kLrrSections.first());
        QVERIFY(!lrrJournal().gate().ready(first));
        const QString last = LessonRewardCoordinator::sectionKey(lrrScope(), kLrrLearner, lrrLesson(2), kLrrSections.last());
        // When the pass stopped early, the last row was untouched and its key is ready. With 4
        // requests it was claimed too, so its key backs off like the first, even when the row was
        // declined.
        QCOMPARE(lrrJournal().gate().ready(last), requests < 4);
    }

    void passesAreLimitedAndSkipMissingDocuments()
    {
        // 13 lessons of two sections, the second without a journalled document: 26 rows.
        pendingLesson(lrrLesson(1));
        for (const QString &section : kLrrSections) {
            // Inserted behind the journal's back, as the journal's own path would create the
            // lesson document as well.
            QVERIFY(m_side->exec(QStringLiteral("INSERT INTO rewards_lesson_sections (owner, slug, session_id, module) "
                                                "VALUES (?, ?, 'lesson-gone', ?)"),
                                 {lrrScope(), kLrrLearner, section}));
        }
        for (int n = 2; n <= 12; ++n)
            pendingLesson(lrrLesson(n));
        LessonRewardCoordinator coordinator;

        // The rows without a document count among the 20 attempts. Each pass is a score of real
        // round trips, so its wait is bounded for a loaded machine rather than a quiet one.
        constexpr int kPassLimitMs = 120000;
        awaitTask(coordinator.recover(kLrrLearner), kPassLimitMs);
        // The first pass takes 20 rows, 2 of them without a document, so 20 - 2 = 18 claims go
        // out. That leaves 26 - 18 = 8 rows pending, of which 6 can be claimed.
        QCOMPARE(claims(), 18);
        QCOMPARE(settledCount(1), 18);
        awaitTask(coordinator.recover(kLrrLearner), kPassLimitMs);
        QCOMPARE(claims(), 24);
        QCOMPARE(settledCount(1), 24);
        awaitTask(coordinator.recover(kLrrLearner), kPassLimitMs);
        // The third pass finds just the two rows without a document. It sends nothing for them and
        // leaves them pending rather than settled or declined.
        QCOMPARE(claims(), 24);
        QCOMPARE(settledCount(0), 2);
        QCOMPARE(m_fake.totalAwards(), 24);
    }

    void backedOffRowSettlesFromTheReplay()
    {
        pendingLesson(lrrLesson(1), {kLrrSections.first()});
        const QString section = kLrrSections.first();
        const QString key = LessonRewardCoordinator::sectionKey(lrrScope(), kLrrLearner, lrrLesson(1), section);
        // The fake grants the award but the answer never arrives, so the client can't tell whether
        // the claim counted and has to keep the row pending.
        m_fake.setMode(FakeRewardsService::Mode::applyThenHang);
        LessonRewardCoordinator coordinator;
        awaitTask(coordinator.recover(kLrrLearner));
        QCOMPARE(claims(), 1);
        QCOMPARE(settledOf(lrrLesson(1), section), 0);
        const auto retry = lrrJournal().gate().retryAfter(key);
        QVERIFY(retry);

        m_fake.setMode(FakeRewardsService::Mode::normal);
        awaitTask(coordinator.recover(kLrrLearner));
        // The server works again, but the clock hasn't moved, so the key is still backing off and
        // no second request goes out.
        QCOMPARE(claims(), 1);

        // One second past the earliest retry time, so the check doesn't hinge on how the exact
        // boundary is treated.
        Clock::setNow(retry->notBefore.addSecs(1));
        awaitTask(coordinator.recover(kLrrLearner));
        QCOMPARE(claims(), 2);
        QCOMPARE(settledOf(lrrLesson(1), section), 1);
        // Two claims but one award: the repeated claim carries the same event id, so the fake
        // answers from the award it already made. Settling the row also clears the key's back-off.
        QCOMPARE(m_fake.awardCount(LessonRewardResult::eventId(lrrLesson(1), section)), 1);
        QVERIFY(lrrJournal().gate().ready(key));
    }

    void unverifiableReceiptsWaitForAValidReplay_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("wrong event id") << QStringLiteral("eventId") << QVariant(QStringLiteral("section_other"));
        QTest::newRow("another learner's account") << QStringLiteral("requestedStudentId") << QVariant(kLrrOther);
    }
    void unverifiableReceiptsWaitForAValidReplay()
    {
        QFETCH(QString, path);
        QFETCH(QVariant, value);
        pendingLesson(lrrLesson(1), {kLrrSections.first()});
        m_fake.editAnswers([path, value](QVariantMap &answer) {
            // The event id sits in the receipt and the student id in the reward account, so the
            // path decides which nested map is altered. Maps are copied out, hence the insert back
            // into the answer.
            const QString part = path == QLatin1String("eventId") ? QStringLiteral("receipt") : QStringLiteral("rewardAccount");
            QVariantMap inner = answer.value(part).toMap();
            inner.insert(path, value);
            answer.insert(part, inner);
        });
        LessonRewardCoordinator coordinator;
        awaitTask(coordinator.recover(kLrrLearner));
        QCOMPARE(settledCount(0), 1);
        const std::optional<RewardAccountState> state = awaitTask(RewardAccountStore::instance().read(kLrrLearner, lrrScope()));
        // The stored account must still be at its starting revision 5. An answer that fails
        // verification may neither settle the row nor update the account.
        QCOMPARE(state->snapshot->revision(), 5);

        m_fake.editAnswers(nullptr);
        // One hour in milliseconds, enough to pass the back-off set by the rejected answer.
        Clock::advance(3600LL * 1000);
        awaitTask(coordinator.recover(kLrrLearner));
        QCOMPARE(settledCount(1), 1);
        // The fake had already granted the award when its first answer was altered, so the replay
        // settles the row and brings revision 6 without a second award.
        QCOMPARE(m_fake.totalAwards(), 1);
        QCOMPARE(awaitTask(RewardAccountStore::instance().read(kLrrLearner, lrrScope()))->snapshot->revision(), 6);
    }

    void signOutStopsThePassAndNewKeysFollowASignIn()
    {
        pendingLesson(lrrLesson(1));
        bool signedOut = false;
        // Signs out while the first claim is on the wire, so its answer arrives after the account
        // has changed. The flag keeps later requests from removing the token again.
        m_fake.beforeAnswer([this, &signedOut](const FakeRequest &) {
            if (!signedOut) {
                signedOut = true;
                awaitTask(m_secure.remove(TokenStore::kMainTokenKey));
            }
        });
        LessonRewardCoordinator coordinator;
        try {
            awaitTask(coordinator.recover(kLrrLearner));
        } catch (const AppException &) {
            // The pass ends with the account change; callers ignore it.
        }
        QCOMPARE(claims(), 1);
        // The first claim's answer isn't recorded, because the sign-in it was made under is gone,
        // and the second section is not attempted.
        QCOMPARE(settledCount(1), 0);

        // The same account again: the back-off of the old sign-in does not hold.
        m_fake.beforeAnswer(nullptr);
        signIn(QStringLiteral("u1"));
        awaitTask(coordinator.recover(kLrrLearner));
        // One claim before the sign-out plus two now makes 3. The clock hasn't moved, so the first
        // section could not be retried if its old back-off still applied.
        QCOMPARE(claims(), 3);
        QCOMPARE(settledCount(1), 2);
    }

    void wholeLessonRows_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("state");
        QTest::newRow("settled") << QString() << 1;
        QTest::newRow("declined") << QStringLiteral("REWARDS_SESSION_EXPIRED") << -1;
    }
    void wholeLessonRows()
    {
        QFETCH(QString, code);
        QFETCH(int, state);
        for (const QString &id : {lrrLesson(1), lrrLesson(2)}) {
            pendingLesson(id, {});
            // Completing the lesson as a whole leaves one claim for each lesson instead of one for
            // each section, so two lessons give 2 claims, and the outcome is kept in the lesson
            // journal table rather than in the section rows.
            awaitTask(lrrJournal().complete(lrrScope(), kLrrLearner, id, kLrrSections));
        }
        if (!code.isEmpty())
            m_fake.failRoute(QStringLiteral("/rewards/lessons/finish"), FakeRewardsService::refusal(409, code));
        LessonRewardCoordinator coordinator;
        awaitTask(coordinator.recover(kLrrLearner));
        QCOMPARE(claims(), 2);
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM rewards_lesson_journal WHERE settled = ?"), {state}).toInt(), 2);
        // A declined lesson leaves a status on the coordinator for the caller to show; a settled
        // one leaves none.
        QCOMPARE(coordinator.status().has_value(), !code.isEmpty());
    }

    void concurrentRecoveriesShareOnePass()
    {
        pendingLesson(lrrLesson(1));
        m_fake.setDelay(std::chrono::milliseconds(30));
        LessonRewardCoordinator first;
        LessonRewardCoordinator second;
        // QCoro tasks start running when called, so both passes are under way before either is
        // awaited. The 30 ms delay keeps the first busy while the second starts. Separate passes
        // could send 4 claims; a shared one sends 2.
        QCoro::Task<> a = first.recover(kLrrLearner);
        QCoro::Task<> b = second.recover(kLrrLearner);
        awaitTask(std::move(a));
        awaitTask(std::move(b));
        QCOMPARE(claims(), 2);
        QCOMPARE(settledCount(1), 2);
    }

    // A pass and the lesson's own claims of the same sections: each section is claimed once,
    // whichever starts it. The pass read both rows pending; while its claim of the first is on the
    // wire, the lesson claims the second; then the lesson claims the first, which the pass settled.
    void passAndLessonClaimEachSectionOnce()
    {
        // The held answer waits for the test, not for a short request limit.
        ArcadeCloudService::resetForTesting();
        pendingLesson(lrrLesson(1));
        const std::optional<LessonRewardSession> session = awaitTask(
            LessonRewardCoordinator().prepare(kLrrLearner, lrrLesson(1), std::nullopt, lrrManifest(kLrrSections), true));
        QVERIFY(session);
        // Holds back the answer to one claim, the pass's first. The lesson's claim of the other
        // section is answered normally.
        m_fake.holdClaims(1);
        SharedResult<> recovered;
        // Runs the pass without awaiting it, since it can't finish until the test releases the
        // held answer further down.
        feedSharedResult(LessonRewardCoordinator().recover(kLrrLearner), recovered);
        QVERIFY(detail::spinUntil([this] { return m_fake.backend().heldCount() == 1; }, 10000));

        LessonRewardCoordinator lesson;
        const std::optional<LessonRewardResult> second = awaitTask(lesson.completeSection(kLrrLearner, *session, kLrrSections.last()));
        QVERIFY(second);
        QCOMPARE(claims(), 2);
        QCOMPARE(m_fake.backend().releaseHeld(), 1);
        QVERIFY(detail::spinUntil([&] { return recovered.isDone(); }, 10000));
        recovered.get();
        // The pass had read the second row as pending, yet it must notice that the lesson settled
        // it meanwhile and not send a third claim.
        QCOMPARE(claims(), 2);

        // The pass has already settled this section, so the lesson must get the stored result: the
        // receipt has the right event id and award, and the claim count stays at 2.
        const std::optional<LessonRewardResult> first = awaitTask(lesson.completeSection(kLrrLearner, *session, kLrrSections.first()));
        QVERIFY(first);
        QCOMPARE(first->receipt().value(QStringLiteral("eventId")).toString(),
                 LessonRewardResult::eventId(lrrLesson(1), kLrrSections.first()));
        QCOMPARE(first->receipt().value(QStringLiteral("xpAwarded")).toLongLong(),
                 qint64(LessonRewardSections::weight(kLrrSections.first())));
        QCOMPARE(claims(), 2);
        QCOMPARE(settledCount(1), 2);
        QCOMPARE(m_fake.totalAwards(), 2);
    }

    void recoverPendingServesLearnersInTurn()
    {
        addLearner(kLrrOther);
        pendingLesson(lrrLesson(1), kLrrSections, kLrrOther);
        pendingLesson(lrrLesson(2), kLrrSections, kLrrLearner);
        QStringList order;
        m_fake.beforeAnswer([&order](const FakeRequest &request) {
            // The path starts with a slash, so part 0 is empty and part 5 is the fifth segment,
            // which holds the learner.
            if (request.path.endsWith(QLatin1String("/finish")))
                order << request.path.section(QLatin1Char('/'), 5, 5);
        });
        // The expected order is taken from the journal rather than assumed from the order of
        // insertion. A learner's two claims must be adjacent, not interleaved with the other
        // learner's.
        const QStringList learners = awaitTask(lrrJournal().pendingStudents(lrrScope()));
        LessonRewardCoordinator coordinator;
        awaitTask(coordinator.recoverPending());
        QCOMPARE(order, (QStringList{learners.at(0), learners.at(0), learners.at(1), learners.at(1)}));

        // A scope change after the first learner stops the rest.
        for (const QString &id : {lrrLesson(3)})
            pendingLesson(id, kLrrSections, kLrrOther);
        pendingLesson(lrrLesson(4), kLrrSections, kLrrLearner);
        order.clear();
        const QString firstLearner = awaitTask(lrrJournal().pendingStudents(lrrScope())).constFirst();
        // Records requests of any kind, so anything sent for the second learner would show up. The
        // user changes at the second request, before its answer, when the first learner's claims
        // have both been sent.
        m_fake.beforeAnswer([this, &order](const FakeRequest &request) {
            order << request.path.section(QLatin1Char('/'), 5, 5);
            if (order.size() == 2)
                signIn(QStringLiteral("u2"));
        });
        try {
            awaitTask(coordinator.recoverPending());
        } catch (const AppException &) {
        }
        QCOMPARE(order, (QStringList{firstLearner, firstLearner}));
    }

    void drainLeadsToOneClaim()
    {
        pendingLesson(lrrLesson(1), {kLrrSections.first()});
        NodeSyncService::Options options;
        options.client.deviceId = [] { return QStringLiteral("device-1"); };
        // Replaces the no-op recovery from init() by leaving the option unset, so the service's
        // default recovery runs.
        NodeSyncService::resetForTesting(std::move(options));
        awaitTask(NodeSyncService::instance().drainPending());
        // The claim may still be in progress when the drain returns, so the row is polled for up
        // to 5 seconds before the claims are counted.
        QTRY_COMPARE_WITH_TIMEOUT(settledCount(1), 1, 5000);
        QCOMPARE(claims(), 1);
    }
};

KESTROVA_GUILESS_TEST_MAIN(LessonRewardRecoveryTest)
#include "lesson_reward_recovery_test.moc"
