/*
 * Runs the lesson reward coordinator against a fake rewards server and a temporary database, from
 * preparing a session to claiming sections or a whole lesson. Each test prepares a session,
 * records answers in the journal where a section is assessed, and then claims. It then compares
 * three places: the request the fake received, the rows seen through a second database connection,
 * and the account revision stored on the device. Sign-in tokens, stores and services are shared
 * process-wide, so they are reset before each test, and u1 is signed in again. A row's settled
 * value is the thread through most claim tests: 1 is paid, 0 is still open, -1 is declined.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "log_capture.h"
#include "quiet_session_reports.h"
#include "local/reward_docs.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "backend/api/kestrova_protected_request.h"
#include "core/app_config.h"
#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"
#include "backend/auth/token_store.h"
#include "backend/session/affiliation_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "data/database/sqlite_worker.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/lesson_reward_coordinator.h"
#include "features/rewards/ledger/rewards/lesson_reward_journal.h"
#include "features/rewards/ledger/rewards/local_lesson_reward_factory.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "kit/shared/revez_text.h"
#include "platform/secure_storage.h"
#include "backend/sync/node_sync_service.h"
#include "core/utils/exact_json.h"

#include <QTest>

#include <memory>

namespace {

using namespace std::chrono_literals;

// The learner of RewardDocs (not copied from it: static initialisation order).
const QString kLrcLearner = QStringLiteral("amy");
const QString kLrcSession = QStringLiteral("lesson-1");

// Always names u1's scope, whoever is signed in. Tests that switch to u2 can therefore still look
// at what was left behind for u1. It has to match the identity that signIn("u1") writes, or the
// journal helpers and the coordinator would work on different rows.
QString lrcScope()
{
    return RewardAccountStore::scopeKeyFor(QStringLiteral("u1"), RewardDocs::kTenant, RewardDocs::kCentre);
}

LessonRewardJournal &lrcJournalOf()
{
    return LessonRewardJournal::instance();
}

// A centre learner who can earn under the one lesson policy the device estimates.
RewardDocs lrcAccountDocs()
{
    RewardDocs docs = RewardDocs::centreLearner();
    // The fingerprint has to equal the one the local factory knows, otherwise the device-prepared
    // sessions in the tests below would have no policy to estimate with.
    docs.withPolicy().withProgress().set(QStringLiteral("policy.fingerprint"),
                                         LocalLessonRewardFactory::kLocalLessonPolicyFingerprint);
    return docs;
}

// Level 3 English; "S" has spelling and reading content in the bundle, "T" has none.
QVariantMap lrcManifest(const QStringList &sections, const QString &story = QStringLiteral("S"))
{
    return lessonRewardManifest(QStringLiteral("English"), 3, story, QStringLiteral("ML51"), std::nullopt, std::nullopt,
                                std::nullopt, sections);
}

// A body that does not parse becomes an empty map, so a bad request shows up as a failed
// comparison in the test and not as a crash here.
QVariantMap lrcBody(const FakeRequest &request)
{
    return ExactJson::parse(request.body).value_or(QVariant()).toMap();
}

// Records the original answers of an assessed section.
QCoro::Task<> lrcRecordAnswers(QString id, QString section, QStringList answers)
{
    // Reading is journalled as one round holding the whole answer list, while other assessed
    // sections are journalled one answer at a time.
    if (section == QLatin1String("reading")) {
        co_await lrcJournalOf().readingRound(lrcScope(), kLrcLearner, id, answers);
        co_return;
    }
    // The index is the question's position. It comes back as questionId in the claim body, so
    // answers have to be recorded from 0 without gaps.
    for (qsizetype i = 0; i < answers.size(); ++i)
        co_await lrcJournalOf().answer(lrcScope(), kLrcLearner, id, i, answers.at(i), section);
}

} // namespace

// Holds what the slots share. The fake and the configuration override live for the whole run,
// while the database fixture and its side connection are replaced for each test.
class LessonRewardCoordinatorTest : public QObject
{
    Q_OBJECT

private:
    FakeRewardsService m_fake;
    // Optional because it is filled only in initTestCase, once the fake's origin can be asked for,
    // and emptied in cleanupTestCase while the fake still exists.
    std::optional<AppConfigOverride> m_config;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    // A connection of the test's own to the same database file, so assertions read what was really
    // stored and not what a store keeps in memory. It is declared after the fixture and so is
    // destroyed before it.
    std::unique_ptr<SideConnection> m_side;

    void signIn(const QString &user)
    {
        awaitTask(TokenStore().saveToken(identityJwt(user, RewardDocs::kTenant, RewardDocs::kCentre)));
    }

    RewardAccountSnapshot snapshotOf(const QVariantMap &document)
    {
        return RewardAccountSnapshot::fromJson(document, kLrcLearner, RewardDocs::kTenant);
    }

    // QVERIFY returns only from this helper. If the save fails the test is marked as failed, but
    // the calling slot still runs on.
    void storeAccount(const QVariantMap &document)
    {
        QVERIFY(awaitTask(RewardAccountStore::instance().save(kLrcLearner, lrcScope(), snapshotOf(document))));
    }

    // Gives -1 when u1 has no stored state or no snapshot. The starting account has revision 5 and
    // a paid claim brings it to 6, so the tests use this number to tell whether a claim's account
    // update was saved.
    qint64 storedRevision()
    {
        const std::optional<RewardAccountState> state = awaitTask(RewardAccountStore::instance().read(kLrcLearner, lrcScope()));
        return state && state->snapshot ? state->snapshot->revision() : -1;
    }

    // Throws when no session comes back, because QVERIFY contains a plain return and cannot be
    // used in a function that returns a value. The last argument says the lesson has no progress
    // yet, which is what allows a new session.
    LessonRewardSession prepared(LessonRewardCoordinator &coordinator, const QStringList &sections,
                                 const QString &story = QStringLiteral("S"), const QString &id = kLrcSession)
    {
        const std::optional<LessonRewardSession> session
            = awaitTask(coordinator.prepare(kLrcLearner, id, std::nullopt, lrcManifest(sections, story), false));
        if (!session)
            throw std::runtime_error("no lesson reward session");
        return *session;
    }

    // Reads the section's state straight from its row: 1 once a receipt is stored, 0 while the
    // claim can be repeated, -1 when it was declined.
    QVariant settled(const QString &section, const QString &id = kLrcSession)
    {
        return m_side->value(QStringLiteral("SELECT settled FROM rewards_lesson_sections WHERE session_id = ? AND module = ?"),
                             {id, section});
    }

    // The path is matched by its ending, so section claims count the same for issued and
    // device-prepared sessions, whose routes differ. Start requests are not counted.
    int claimRequests() { return m_fake.requestCount(QStringLiteral("/finish")); }

    // Signs another account in; called inside the fake's handler, before it answers.
    void switchAccount()
    {
        awaitTask(TokenStore().saveToken(identityJwt(QStringLiteral("u2"), RewardDocs::kTenant, RewardDocs::kCentre)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The override has to be in place before a test creates a coordinator, so that requests go
        // to the fake's origin.
        m_config.emplace(m_fake.origin());
        AssetManifestCache::setBundleRootForTesting(QStringLiteral(":/lesson_rewards_fixture"));
    }

    void cleanupTestCase()
    {
        AssetManifestCache::setBundleRootForTesting(QString());
        m_config.reset();
    }

    void init()
    {
        // The order matters: the fixture provides the path, awaiting the database opens it there,
        // and only then can the side connection read the same file.
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
        // Secure storage outlives a single test, so tokens left by a test that switched accounts
        // are removed before u1 signs in.
        awaitTask(m_secure.remove(TokenStore::kNodeTokenKey));
        awaitTask(m_secure.remove(TokenStore::kMainTokenKey));
        signIn(QStringLiteral("u1"));
        awaitTask(AffiliationStore().setAffiliated(true));
        NodeSyncService::Options options;
        options.client.deviceId = [] { return QStringLiteral("device-1"); };
        // Recovery does nothing here. If it replayed open claims by itself, the exact request
        // counts in the tests would no longer hold.
        options.rewardRecovery = []() -> QCoro::Task<> { co_return; };
        NodeSyncService::resetForTesting(std::move(options));
        RewardAccountStore::instance().resetForTesting();
        lrcJournalOf().resetForTesting();
        ArcadeCloudService::Timing timing;
        // Short enough that the hanging-answer case ends quickly, yet well above the 50 ms delay
        // used by the concurrent claim test, which must not time out.
        timing.requestLimit = 400ms;
        ArcadeCloudService::resetForTesting(timing);
        m_fake.reset();
        // Server and device start from the same document, so a later difference in revision comes
        // from the test itself.
        m_fake.setAccount(kLrcLearner, lrcAccountDocs().map());
        storeAccount(lrcAccountDocs().map());
    }

    void cleanup()
    {
        // A test that stops at a failed check may leave a write failure armed, so it is disarmed
        // here before anything else touches the database.
        SqliteWorker::failWriteForTesting(0);
        // Lets events that are already queued run while the database still exists.
        QTest::qWait(0);
        // The side connection is closed before the fixture that owns the database file goes away.
        m_side.reset();
        m_fixture.reset();
        RewardAccountStore::instance().resetForTesting();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
    }

    void revezTextTable_data()
    {
        // A thousand units make one Revez. The fraction is padded to three digits and then loses
        // its trailing zeros: 5 gives 0.005, 50 gives 0.05, 1250 gives 1.25, and 2000 has no
        // fraction left, so no point is written either.
        QTest::addColumn<qint64>("units");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0");
        QTest::newRow("one and a half") << qint64(1500) << QStringLiteral("1.5");
        QTest::newRow("whole") << qint64(2000) << QStringLiteral("2");
        QTest::newRow("three decimals") << qint64(1234) << QStringLiteral("1.234");
        QTest::newRow("thousandths") << qint64(5) << QStringLiteral("0.005");
        QTest::newRow("hundredths") << qint64(50) << QStringLiteral("0.05");
        QTest::newRow("two decimals") << qint64(1250) << QStringLiteral("1.25");
        QTest::newRow("one Revez") << qint64(1000) << QStringLiteral("1");
        QTest::newRow("just under one") << qint64(999) << QStringLiteral("0.999");
        // This is 2^53 + 1, which a double cannot hold and would round to an even neighbour. The
        // expected text ends in 993, so the conversion has to stay in integers.
        QTest::newRow("beyond a double's digits") << qint64(9007199254740993LL) << QStringLiteral("9007199254740.993");
    }
    void revezTextTable()
    {
        QFETCH(qint64, units);
        QFETCH(QString, text);
        QCOMPARE(revezText(units), text);
    }

    // --- prepare ------------------------------------------------------------------------------

    void prepareWithProgressAndNothingJournalledIsPractice()
    {
        LessonRewardCoordinator coordinator;
        // The last argument reports existing progress. With no journalled session to restore, that
        // yields an empty result and no error, and neither the server nor the journal is touched.
        const auto session = awaitTask(coordinator.prepare(kLrcLearner, kLrcSession, std::nullopt,
                                                           lrcManifest({QStringLiteral("eye_kinetics")}), true));
        QVERIFY(!session);
        QCOMPARE(m_fake.backend().requests().size(), 0);
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM rewards_lesson_journal")).toInt(), 0);
    }

    void prepareRestoresTheJournalledSession()
    {
        LessonRewardCoordinator coordinator;
        const LessonRewardSession first = prepared(coordinator, {QStringLiteral("reading"), QStringLiteral("eye_kinetics")});
        QCOMPARE(m_fake.requestCount(QStringLiteral("/rewards/lessons/start")), 1);

        // The account can no longer earn, yet the journalled session stands, whatever progress.
        storeAccount(lrcAccountDocs().set(QStringLiteral("revision"), 6).set(QStringLiteral("capabilities.earn"), false).map());
        // Both values are tried because progress alone turns an unknown lesson into practice, as
        // the test above shows, but must not do so once a session is journalled.
        for (const bool hasProgress : {false, true}) {
            const auto again = awaitTask(coordinator.prepare(kLrcLearner, kLrcSession, std::nullopt,
                                                             lrcManifest({QStringLiteral("reading"), QStringLiteral("eye_kinetics")}),
                                                             hasProgress));
            QVERIFY(again);
            QVERIFY(*again == first);
        }
        // Still one start request after two more calls, so the restored session came from the
        // journal.
        QCOMPARE(m_fake.requestCount(QStringLiteral("/rewards/lessons/start")), 1);

        // A new session cannot start for that account.
        try {
            // A different id has no journal entry, so the earn capability now counts. The fake's
            // own account still allows earning, which means the refusal rests on the snapshot
            // saved on the device.
            awaitTask(coordinator.prepare(kLrcLearner, QStringLiteral("lesson-2"), std::nullopt,
                                          lrcManifest({QStringLiteral("eye_kinetics")}), false));
            QFAIL("a session started");
        } catch (const ArcadeCloudException &error) {
            QCOMPARE(error.message(), QStringLiteral("Reward lessons are not enabled for this learner."));
        }
    }

    void prepareLocallyContactsNobody()
    {
        // The flag makes the coordinator prepare the session on the device and not ask the server
        // to issue one.
        LessonRewardCoordinator coordinator(true);
        const LessonRewardSession session = prepared(coordinator, {QStringLiteral("spelling"), QStringLiteral("eye_kinetics")});
        QVERIFY(session.isLocallyPrepared());
        QCOMPARE(m_fake.backend().requests().size(), 0);
        const std::optional<QVariantMap> stored = awaitTask(lrcJournalOf().read(lrcScope(), kLrcLearner, kLrcSession));
        QVERIFY(stored);
        // Compared as written JSON, so that the number forms and the structure have to survive the
        // journal too and not just the values after conversion.
        QCOMPARE(ExactJson::write(*stored), ExactJson::write(session.toJson()));
    }

    void prepareWithoutScopeOrAfterASwitchJournalsNothing()
    {
        LessonRewardCoordinator coordinator;
        // The switch happens while the start request is under way, so the answer arrives for an
        // account that is no longer signed in. The session must then be neither returned nor
        // journalled under either account.
        m_fake.beforeAnswer([this](const FakeRequest &) { switchAccount(); });
        try {
            prepared(coordinator, {QStringLiteral("eye_kinetics")});
            QFAIL("the session was given");
        } catch (const SessionChangedError &) {
        }
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM rewards_lesson_journal")).toInt(), 0);

        // Without the main token there is no account to build a scope from, and prepare ends with
        // a different error than after a switch.
        awaitTask(m_secure.remove(TokenStore::kMainTokenKey));
        try {
            prepared(coordinator, {QStringLiteral("eye_kinetics")});
            QFAIL("the session was given");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), QStringLiteral("Sign in again before starting a reward lesson."));
        }
    }

    // --- section claims -----------------------------------------------------------------------

    void claims_data()
    {
        QTest::addColumn<bool>("local");
        QTest::addColumn<QString>("story");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QStringList>("answers");
        // A status of 500 is sent with an empty body, while other statuses are sent as a refusal
        // carrying the code column.
        QTest::addColumn<int>("failure"); // 0 none, else the HTTP status; -1 hang
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("tamper");
        QTest::addColumn<bool>("paid");
        // Expected settled value of the section's row. An open 0 is used where a repeat may still
        // succeed, such as after a server error or timeout, and -1 where the claim is given up.
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("requests");
        // An empty text means the log is not checked for that row, not that nothing may be logged.
        QTest::addColumn<QString>("log");

        const QString none;
        const QString reading = QStringLiteral("reading");
        const QString eye = QStringLiteral("eye_kinetics");
        // Returns the row by reference so that the column values can be streamed straight after
        // the call. Their order has to follow the addColumn calls above.
        auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
        const QString S = QStringLiteral("S");
        const QString T = QStringLiteral("T");
        row("unassessed section") << false << S << eye << QStringList() << 0 << none << false << true << 1 << 1 << none;
        row("reading with an empty answer") << false << S << reading << QStringList{"A", "", "C"} << 0 << none << false
                                            << true << 1 << 1 << none;
        row("spelling with an empty answer") << false << S << QStringLiteral("spelling") << QStringList{"cat", "", "sun"} << 0
                                             << none << false << true << 1 << 1 << none;
        // Story T has no reading content in the bundle, so the device cannot assess it. The row is
        // declined without a request, hence 0 requests with state -1.
        row("device-prepared unavailable reading") << true << T << reading << QStringList() << 0 << none << false << false
                                                   << -1 << 0 << none;
        // The same refusal has two outcomes. A device-prepared session keeps its row open and logs
        // the difference, while a session issued by the server, in the next row, is declined.
        row("assignment changed, device-prepared") << true << S << eye << QStringList() << 409
                                                   << QStringLiteral("REWARDS_ASSIGNMENT_CHANGED") << false << false << 0 << 1
                                                   << QStringLiteral("Lesson section reward: Saved lesson settings differ from this device. (REWARDS_ASSIGNMENT_CHANGED)");
        row("assignment changed, issued") << false << S << eye << QStringList() << 409 << QStringLiteral("REWARDS_ASSIGNMENT_CHANGED")
                                          << false << false << -1 << 1 << none;
        row("session expired") << false << S << eye << QStringList() << 409 << QStringLiteral("REWARDS_SESSION_EXPIRED") << false << false
                               << -1 << 1 << QStringLiteral("Lesson section reward: This reward session has expired. (REWARDS_SESSION_EXPIRED)");
        row("answers invalid") << false << S << reading << QStringList{"A", "B", "C"} << 400 << QStringLiteral("REWARDS_ANSWERS_INVALID")
                               << false << false << 0 << 1 << none;
        row("server error") << false << S << eye << QStringList() << 500 << none << false << false << 0 << 1
                            << QStringLiteral("Lesson section reward: The rewards server is temporarily unavailable (REWARDS_SERVER_UNAVAILABLE).");
        row("hanging answer") << false << S << eye << QStringList() << -1 << none << false << false << 0 << 1
                              << QStringLiteral("Lesson section reward: The rewards server took too long to respond (REWARDS_TIMEOUT).");
        row("tampered receipt") << false << S << reading << QStringList{"A", "B", "C"} << 0 << none << true << false << 0
                                << 1 << none;
    }
    void claims()
    {
        QFETCH(bool, local);
        QFETCH(QString, story);
        QFETCH(QString, section);
        QFETCH(QStringList, answers);
        QFETCH(int, failure);
        QFETCH(QString, code);
        QFETCH(bool, tamper);
        QFETCH(bool, paid);
        QFETCH(int, state);
        QFETCH(int, requests);
        QFETCH(QString, log);

        LessonRewardCoordinator coordinator(local);
        const LessonRewardSession session
            = prepared(coordinator, {QStringLiteral("spelling"), QStringLiteral("reading"), QStringLiteral("eye_kinetics")}, story);
        // Answers go in before the claim, since completeSection takes them from the journal and
        // not from its arguments.
        if (!answers.isEmpty())
            awaitTask(lrcRecordAnswers(kLrcSession, section, answers));
        const QString route = local ? QStringLiteral("/rewards/lessons/offline/sections/finish")
                                    : QStringLiteral("/rewards/lessons/sections/finish");
        // The failure is set only after the session is prepared and only on the claim route for
        // this kind of session, so the start request is unaffected.
        if (failure == -1)
            m_fake.failRoute(route, FakeReply::hang());
        else if (failure == 500)
            m_fake.failRoute(route, FakeReply::empty(500));
        else if (failure != 0)
            m_fake.failRoute(route, FakeRewardsService::refusal(failure, code));
        // Changes the receipt after the fake has built its answer. The tampered row expects no
        // result, an open row and revision 5, so such an answer must not reach the stored account.
        if (tamper) {
            m_fake.editAnswers([](QVariantMap &answer) {
                QVariantMap receipt = answer.value(QStringLiteral("receipt")).toMap();
                receipt.insert(QStringLiteral("xpAwarded"), qint64(18));
                answer.insert(QStringLiteral("receipt"), receipt);
            });
        }

        // Created just before the claim, so messages from preparing the session cannot satisfy the
        // log check.
        LogCapture capture;
        const std::optional<LessonRewardResult> result = awaitTask(coordinator.completeSection(kLrcLearner, session, section));
        QCOMPARE(bool(result), paid);
        QCOMPARE(settled(section).toInt(), state);
        QCOMPARE(claimRequests(), requests);
        QCOMPARE(storedRevision(), paid ? 6 : 5);
        if (!log.isEmpty())
            QVERIFY2(capture.contains(log), qPrintable(capture.messages().join(QLatin1Char('\n'))));
        if (paid) {
            // No WHERE clause is needed because only one section is claimed per row of this test.
            // The stored receipt must equal the returned one byte for byte.
            const QString receipt = m_side->value(QStringLiteral("SELECT receipt FROM rewards_lesson_sections")).toString();
            QCOMPARE(receipt.toUtf8(), ExactJson::write(result->receipt()));
        }
        // The checks below take the first request from the list, which is empty when nothing was
        // sent.
        if (requests == 0)
            return;

        // The body as sent.
        const QVariantMap body = lrcBody(m_fake.requests(route).constFirst());
        QCOMPARE(body.value(QStringLiteral("completedSections")).toStringList(), QStringList{section});
        QCOMPARE(body.value(QStringLiteral("policyFingerprint")).toString(), session.policyFingerprint());
        // Evidence is sent only for sections with recorded answers. An unassessed section such as
        // eye_kinetics must leave the key out altogether.
        QCOMPARE(body.contains(QStringLiteral("assessments")), !answers.isEmpty());
        QCOMPARE(body.value(QStringLiteral("format")).toString(), local ? QStringLiteral("lesson-offline-section-v1") : QString());
        if (answers.isEmpty())
            return;
        const QVariantMap evidence = body.value(QStringLiteral("assessments")).toMap().value(section).toMap();
        QCOMPARE(evidence.value(QStringLiteral("contentHash")), session.assessment(section)->value(QStringLiteral("contentHash")));
        const QVariantList sent = evidence.value(QStringLiteral("answers")).toList();
        QCOMPARE(sent.size(), answers.size());
        for (qsizetype i = 0; i < answers.size(); ++i) {
            const QVariantMap entry = sent.at(i).toMap();
            QCOMPARE(entry.value(QStringLiteral("questionId")).toLongLong(), i);
            // An unanswered reading question is sent as JSON null, so A, empty, C becomes "A",
            // null, "C". Spelling keeps the empty string: cat, empty, sun is sent as "cat", "",
            // "sun".
            if (section == QLatin1String("reading") && answers.at(i).isEmpty())
                QVERIFY(ExactJson::isNull(entry.value(QStringLiteral("value"))));
            else
                QCOMPARE(entry.value(QStringLiteral("value")).toString(), answers.at(i));
            // Checks the type as well, because toString() would also accept a number. Only an
            // empty reading answer may be something other than a string.
            QCOMPARE(entry.value(QStringLiteral("value")).typeId() == QMetaType::QString,
                     section != QLatin1String("reading") || !answers.at(i).isEmpty());
        }
    }

    void claimErrorsBeforeAnyRequest()
    {
        LessonRewardCoordinator coordinator;
        const LessonRewardSession session = prepared(coordinator, {QStringLiteral("spelling"), QStringLiteral("eye_kinetics")});
        try {
            // The section is missing from this session's manifest, so it is rejected as a bad
            // argument before its answers are looked at.
            awaitTask(coordinator.completeSection(kLrcLearner, session, QStringLiteral("writing")));
            QFAIL("claimed");
        } catch (const FormatException &error) {
            QCOMPARE(error.message(), QStringLiteral("Section not assigned."));
        }
        // Two answers are too few here, whereas the claims table pays a spelling section with
        // three answers of which one is empty. An empty answer counts as given, a missing one does
        // not.
        awaitTask(lrcRecordAnswers(kLrcSession, QStringLiteral("spelling"), {"cat", "dog"}));
        try {
            awaitTask(coordinator.completeSection(kLrcLearner, session, QStringLiteral("spelling")));
            QFAIL("claimed");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), QStringLiteral("Complete every original assessment before claiming rewards."));
        }
        // Both errors come before a row is written, so nothing is left open to be replayed or
        // counted as pending.
        QCOMPARE(claimRequests(), 0);
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM rewards_lesson_sections")).toInt(), 0);
    }

    void rowIsDurableBeforeTheRequest()
    {
        LessonRewardCoordinator coordinator;
        const LessonRewardSession session = prepared(coordinator, {QStringLiteral("eye_kinetics")});
        // Stays -1 if the handler never sees a claim, which keeps that case apart from a claim
        // with no open row.
        int seen = -1;
        m_fake.beforeAnswer([this, &seen](const FakeRequest &request) {
            // A separate connection sees only committed data. Finding the row during the request
            // proves that a crash before the answer would still leave something to replay.
            if (request.path.endsWith(QLatin1String("/finish")))
                seen = SideConnection(m_fixture->databasePath())
                           .value(QStringLiteral("SELECT COUNT(*) FROM rewards_lesson_sections WHERE settled = 0"))
                           .toInt();
        });
        QVERIFY(awaitTask(coordinator.completeSection(kLrcLearner, session, QStringLiteral("eye_kinetics"))));
        QCOMPARE(seen, 1);
        QCOMPARE(settled(QStringLiteral("eye_kinetics")).toInt(), 1);
    }

    void failedSettleWriteIsRecoveredByReplay()
    {
        LessonRewardCoordinator coordinator;
        const LessonRewardSession session = prepared(coordinator, {QStringLiteral("eye_kinetics")});
        const QString section = QStringLiteral("eye_kinetics");
        // The account's own writes come first; fail later writes until one fails with the account
        // already stored: that is the settle write.
        bool settleFailed = false;
        for (int n = 1; n <= 8 && !settleFailed; ++n) {
            // Armed inside the handler, after the open row has been stored, so n counts only the
            // writes that follow the answer. Each round lets one more of them through before the
            // failure.
            m_fake.beforeAnswer([n](const FakeRequest &) { SqliteWorker::failWriteForTesting(n); });
            QVERIFY(!awaitTask(coordinator.completeSection(kLrcLearner, session, section)));
            // Disarmed at once, so that a leftover failure cannot hit the next round.
            SqliteWorker::failWriteForTesting(0);
            QCOMPARE(settled(section).toInt(), 0);
            // Revision 6 with the row still at 0 means the account was saved and the settle write
            // was the one that failed.
            settleFailed = storedRevision() == 6;
        }
        QVERIFY(settleFailed);

        // Removes the hook, which would otherwise arm another failure during the replay.
        m_fake.beforeAnswer(nullptr);
        const int before = claimRequests();
        const auto result = awaitTask(coordinator.completeSection(kLrcLearner, session, section));
        QVERIFY(result);
        QCOMPARE(claimRequests(), before + 1);
        QCOMPARE(lrcBody(m_fake.requests(QStringLiteral("/finish")).constLast()).value(QStringLiteral("sessionId")).toString(),
                 kLrcSession);
        // The fake has received several claims for the same section by now, yet the event id built
        // from session and section must have been awarded just once.
        QCOMPARE(m_fake.awardCount(LessonRewardResult::eventId(kLrcSession, section)), 1);
        QCOMPARE(m_fake.totalAwards(), 1);
        QCOMPARE(settled(section).toInt(), 1);
    }

    void concurrentClaimsShareOneRequest()
    {
        // Two coordinators are used, so the sharing cannot depend on state inside one object. The
        // delay keeps the first request unanswered while the second claim starts.
        LessonRewardCoordinator first;
        LessonRewardCoordinator second;
        const LessonRewardSession session = prepared(first, {QStringLiteral("eye_kinetics")});
        m_fake.setDelay(50ms);
        QCoro::Task<std::optional<LessonRewardResult>> a = first.completeSection(kLrcLearner, session, QStringLiteral("eye_kinetics"));
        QCoro::Task<std::optional<LessonRewardResult>> b = second.completeSection(kLrcLearner, session, QStringLiteral("eye_kinetics"));
        QVERIFY(awaitTask(std::move(a)));
        QVERIFY(awaitTask(std::move(b)));
        QCOMPARE(claimRequests(), 1);
    }

    void accountSwitchDuringTheClaimSavesNothing()
    {
        LessonRewardCoordinator coordinator;
        const LessonRewardSession session = prepared(coordinator, {QStringLiteral("eye_kinetics")});
        m_fake.beforeAnswer([this](const FakeRequest &request) {
            if (request.path.endsWith(QLatin1String("/finish")))
                switchAccount();
        });
        // Set after the session is prepared, so the start request is answered as usual. The claim
        // must end with the session change and not as an ordinary timeout, which would give an
        // empty result.
        m_fake.setMode(FakeRewardsService::Mode::applyThenHang);
        try {
            awaitTask(coordinator.completeSection(kLrcLearner, session, QStringLiteral("eye_kinetics")));
            QFAIL("the claim ended without an error");
        } catch (const SessionChangedError &) {
        }
        // Both reads use u1's scope: the row stays open for a later replay and the account keeps
        // its revision.
        QCOMPARE(settled(QStringLiteral("eye_kinetics")).toInt(), 0);
        QCOMPARE(storedRevision(), 5);
    }

    void totalsCountReceiptsAndOpenRows()
    {
        LessonRewardCoordinator coordinator;
        const LessonRewardSession session
            = prepared(coordinator, {QStringLiteral("eye_kinetics"), QStringLiteral("writing"), QStringLiteral("reading")});
        // The two paid sections add up to 1 + 2 = 3 XP and 500 + 1000 = 1500 units, which is shown
        // as 1.5.
        m_fake.setAward(QStringLiteral("eye_kinetics"), 1, 500);
        m_fake.setAward(QStringLiteral("writing"), 2, 1000);
        QVERIFY(awaitTask(coordinator.completeSection(kLrcLearner, session, QStringLiteral("eye_kinetics"))));
        QVERIFY(awaitTask(coordinator.completeSection(kLrcLearner, session, QStringLiteral("writing"))));
        // Set after the two paid claims, so only reading fails. Its row stays open and is counted
        // as one pending section, without an estimate, since this session was issued by the
        // server.
        m_fake.failRoute(QStringLiteral("/finish"), FakeReply::empty(500));
        awaitTask(lrcRecordAnswers(kLrcSession, QStringLiteral("reading"), {"A", "B", "C"}));
        QVERIFY(!awaitTask(coordinator.completeSection(kLrcLearner, session, QStringLiteral("reading"))));

        // A declined row of another section counts nowhere.
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO rewards_lesson_sections (owner, slug, session_id, module, receipt, settled) "
                                            "VALUES (?, ?, ?, 'spelling', NULL, -1)"),
                             {lrcScope(), kLrcLearner, kLrcSession}));

        const LessonRewardTotals totals = awaitTask(coordinator.totals(kLrcLearner, kLrcSession));
        QCOMPARE(totals.xp, 3);
        QCOMPARE(totals.revezUnits, 1500);
        QCOMPARE(totals.revezLabel(), QStringLiteral("1.5"));
        QCOMPARE(totals.pendingSections, 1);
        QCOMPARE(totals.pendingXp, 0);
        QCOMPARE(totals.pendingRevezLabel(), QStringLiteral("0"));

        // Without a lesson or a learner there is nothing to add up, and the result is a default
        // total and not an error.
        QCOMPARE(awaitTask(coordinator.totals(kLrcLearner, QString())), LessonRewardTotals());
        QCOMPARE(awaitTask(coordinator.totals(QString(), kLrcSession)), LessonRewardTotals());
        // The learner and session are the same but the scope is now u2's, so u1's receipts must
        // not show.
        signIn(QStringLiteral("u2"));
        QCOMPARE(awaitTask(coordinator.totals(kLrcLearner, kLrcSession)), LessonRewardTotals());
    }

    void totalsEstimateOpenDevicePreparedSections()
    {
        LessonRewardCoordinator coordinator(true);
        const LessonRewardSession session = prepared(coordinator, {QStringLiteral("spelling"), QStringLiteral("eye_kinetics")});
        // The session's own answer keys are used as the answers, so every one is right and the
        // estimate has to be above zero.
        const QStringList keys = session.document().value(QStringLiteral("localAnswerKeys")).toMap()
                                     .value(QStringLiteral("spelling")).toStringList();
        awaitTask(lrcRecordAnswers(kLrcSession, QStringLiteral("spelling"), keys));
        // A 503 leaves the row open, and only open sections enter the pending figures.
        m_fake.failRoute(QStringLiteral("/finish"), FakeReply::empty(503));
        QVERIFY(!awaitTask(coordinator.completeSection(kLrcLearner, session, QStringLiteral("spelling"))));

        const PendingLessonEstimate estimate
            = awaitTask(coordinator.pendingEstimate(kLrcLearner, session, QStringLiteral("spelling")));
        QVERIFY(estimate.xp > 0);
        const LessonRewardTotals totals = awaitTask(coordinator.totals(kLrcLearner, kLrcSession));
        QCOMPARE(totals.pendingSections, 1);
        // With a single open section, the total must equal that section's own estimate, in XP as
        // well as in units.
        QCOMPARE(totals.pendingXp, estimate.xp);
        QCOMPARE(totals.pendingRevezUnits, estimate.revezUnits);
        QCOMPARE(totals.pendingRevezLabel(), revezText(estimate.revezUnits));
    }

    void wholeLessonClaim_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("declined");
        QTest::newRow("paid") << QString() << true << 1 << false;
        QTest::newRow("session expired") << QStringLiteral("REWARDS_SESSION_EXPIRED") << false << -1 << true;
        QTest::newRow("assignment scope") << QStringLiteral("REWARDS_ASSIGNMENT_SCOPE") << false << -1 << true;
        // This refusal keeps the lesson open and sets no declined status, unlike the two before
        // it.
        QTest::newRow("section unavailable stays pending") << QStringLiteral("REWARDS_SECTION_UNAVAILABLE") << false << 0 << false;
    }
    void wholeLessonClaim()
    {
        QFETCH(QString, code);
        QFETCH(bool, paid);
        QFETCH(int, state);
        QFETCH(bool, declined);
        LessonRewardCoordinator coordinator;
        const QStringList sections{QStringLiteral("eye_kinetics"), QStringLiteral("reading")};
        const LessonRewardSession session = prepared(coordinator, sections);
        try {
            // Only one of the two assigned sections is named, so the claim is rejected before any
            // request. The same session is then used for the real claim, so this attempt must
            // leave it usable.
            awaitTask(coordinator.complete(kLrcLearner, session, {QStringLiteral("reading")}));
            QFAIL("claimed");
        } catch (const FormatException &error) {
            QCOMPARE(error.message(), QStringLiteral("Complete every assigned activity before claiming rewards."));
        }
        awaitTask(lrcRecordAnswers(kLrcSession, QStringLiteral("reading"), {"A", "B", "C"}));
        if (!code.isEmpty())
            m_fake.failRoute(QStringLiteral("/rewards/lessons/finish"), FakeRewardsService::refusal(409, code));

        const auto result = awaitTask(coordinator.complete(kLrcLearner, session, {QStringLiteral("reading"), QStringLiteral("eye_kinetics")}));
        QCOMPARE(bool(result), paid);
        // A whole-lesson claim is settled on the journal row itself, not in the section table that
        // the other claims use.
        QCOMPARE(m_side->value(QStringLiteral("SELECT settled FROM rewards_lesson_journal")).toInt(), state);
        QCOMPARE(coordinator.status(), declined ? std::optional<QString>(LessonRewardCoordinator::kDeclinedStatus) : std::nullopt);
        const QVariantMap body = lrcBody(m_fake.requests(QStringLiteral("/rewards/lessons/finish")).constFirst());
        // Both sections are reported as completed, but only reading is assessed and carries
        // evidence. The completed list keeps the order given by the caller, not the order in the
        // manifest.
        QCOMPARE(body.value(QStringLiteral("assessments")).toMap().keys(), QStringList{QStringLiteral("reading")});
        QCOMPARE(body.value(QStringLiteral("completedSections")).toStringList(),
                 (QStringList{QStringLiteral("reading"), QStringLiteral("eye_kinetics")}));
    }
};

// Supplies the program's main function for a test without a GUI. The moc include below is needed
// because the Q_OBJECT class is declared in a source file and not in a header.
KESTROVA_GUILESS_TEST_MAIN(LessonRewardCoordinatorTest)
#include "lesson_reward_coordinator_test.moc"
