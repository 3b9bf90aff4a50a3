/*
 * Drives LessonSectionStart through taps and section saves against a fake rewards service, a
 * temporary database and a navigator that shows the notices. For each test, init() rebuilds the
 * shared session and reward singletons and signs in user u1; the test then stores an account if it
 * needs one, and makePlayer() builds the state, progress, audio and starter together. tap() runs
 * one launch to its end and reports whether the launch callback ran, while the hooks record
 * rebuilds, cues and refreshes for later checks. Results are read back from the player state, the
 * snack bar, the captured log, the fake's request counts and a second database connection.
 * cleanup() waits for background work before it takes these objects down in reverse order of
 * dependence.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "log_capture.h"
#include "quiet_session_reports.h"
#include "local/reward_docs.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "core/app_config.h"
#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"
#include "backend/auth/token_store.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "backend/session/affiliation_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "core/values/lesson_sections.h"
#include "data/database/local_database.h"
#include "data/database/sqlite_worker.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/lesson_reward_journal.h"
#include "features/rewards/ledger/rewards/local_lesson_reward_factory.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/lessons/player/lesson_player_state.h"
#include "features/lessons/player/lesson_section_start.h"
#include "features/lessons/player/state/lesson_progress_store.h"
#include "features/lessons/player/state/play_progress_controller.h"
#include "features/services/game_kit/common/game_audio_controller.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "backend/sync/node_sync_service.h"
#include "core/utils/exact_json.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using namespace std::chrono_literals;

// The slug ties three places together: the player's student record, the account the fake serves
// and the snapshot in the account store. They must agree, or a launch would look up a learner who
// has no account.
const QString kLssLearner = QStringLiteral("amy");

// Tenant and centre are the same in every scope built here, so two scopes differ only by user. The
// account for "u1" is therefore stored under another key than one for "u2" or "u9".
QString lssScopeOf(const QString &user)
{
    return RewardAccountStore::scopeKeyFor(user, RewardDocs::kTenant, RewardDocs::kCentre);
}

// The policy fingerprint is taken from LocalLessonRewardFactory itself, so the account's policy
// and the on-device factory name the same policy. Tests that prepare sessions locally rely on this
// account as well as those that ask the fake.
RewardDocs lssAccountDocs()
{
    RewardDocs docs = RewardDocs::centreLearner();
    docs.withPolicy().withProgress().set(QStringLiteral("policy.fingerprint"),
                                         LocalLessonRewardFactory::kLocalLessonPolicyFingerprint);
    return docs;
}

// The lookup result is dereferenced unchecked, so the id must be a known section. It need not be
// one the player has chosen: "spelling" has an index even when the lesson leaves it out.
int lssIndexOf(const char *sectionId)
{
    return lessonSectionProgressIndex(*lessonSectionFromId(QString::fromLatin1(sectionId)));
}

// Wraps the shared result in a task so that awaitTask can run it. The parameter is taken by value
// because the coroutine frame must keep its own copy while it is suspended.
QCoro::Task<SectionRewardFeedback> lssAwaitReplacement(SharedResult<SectionRewardFeedback> replacement)
{
    co_return co_await replacement;
}

// How a preparation is made to end.
enum class LssSetup {
    noSlug,
    noAccount,
    practiceOnly,
    needsRefresh,
    unverified,
    cannotEarn,
    switchDuringPrepare,
    // Order matters from here on: preparation() expects a "Lesson reward start" log line for this
    // value and each later one, by comparing with >=. A new setup that logs nothing belongs above
    // this point.
    contentUnavailable,
    assignmentChanged,
    hanging,
    refusedPort,
    serviceError,
    manifestChanged,
};

} // namespace

// Lets the enum travel in a QVariant as a column of the test table. The macro has to stand at
// global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(LssSetup)

class LessonSectionStartTest : public QObject
{
    Q_OBJECT

private:
    // One fake server lives as long as the test object. init() clears its state before each test
    // and points the configured cloud origin at it.
    FakeRewardsService m_fake;
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    QTemporaryDir m_dir;
    // Numbers the preference files in the shared temporary folder, so that no player starts with
    // settings left by an earlier one.
    int m_prefsFiles = 0;
    std::unique_ptr<DatabaseFixture> m_fixture;
    // A second connection to the same database file, used to look at the stored rows without going
    // through the code under test. It is closed before the fixture that owns the file.
    std::unique_ptr<SideConnection> m_side;

    // These objects lean on one another: the progress store is built on the state and preferences,
    // and the starter on the state, progress and audio. Replace or destroy the starter before the
    // objects it was given.
    std::unique_ptr<LessonPlayerState> m_state;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<LessonProgressStore> m_steps;
    std::unique_ptr<GameAudioController> m_audio;
    std::unique_ptr<Navigator> m_nav;
    std::unique_ptr<LessonSectionStart> m_start;
    bool m_open = true;
    int m_refreshes = 0;
    // "cue:<name>:<active>" and "rebuild:<launchingSection>", in order.
    QStringList m_events;
    // Filled by the ErrorZone handler set in initTestCase(). Most preparations expect it to stay
    // empty, because a refused launch has to end in a notice and not in an escaped exception.
    QList<std::exception_ptr> m_unhandled;

    // Saves an unsigned identity token for the user. Calling it again with another user in the
    // middle of a test is how an account switch is played out.
    void signIn(const QString &user)
    {
        awaitTask(TokenStore().saveToken(identityJwt(user, RewardDocs::kTenant, RewardDocs::kCentre)));
    }

    // The snapshot goes under u1's scope whoever is signed in at the time. A failed QVERIFY leaves
    // only this helper, and the calling test carries on with the failure recorded.
    void storeAccount(const QVariantMap &document)
    {
        const RewardAccountSnapshot snapshot = RewardAccountSnapshot::fromJson(document, kLssLearner, RewardDocs::kTenant);
        QVERIFY(awaitTask(RewardAccountStore::instance().save(kLssLearner, lssScopeOf(QStringLiteral("u1")), snapshot)));
    }

    // A fresh lesson player for amy: English level 3 of story "S".
    void makePlayer(bool preparesLocally, const QStringList &sections = {QStringLiteral("eye_kinetics"), QStringLiteral("reading")})
    {
        // A test may build a second player, as practiceAction() does, so the old starter goes
        // first, while the state, progress and audio it was given still exist.
        m_start.reset();
        m_state = std::make_unique<LessonPlayerState>();
        m_state->student = QVariantMap{{QStringLiteral("slug"), kLssLearner}};
        m_state->studentId = kLssLearner;
        m_state->language = QStringLiteral("English");
        m_state->level = QStringLiteral("3");
        m_state->story = QStringLiteral("S");
        m_state->lessonSections = sections;
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_prefsFiles)));
        m_steps = std::make_unique<LessonProgressStore>(*m_state, *m_prefs);
        // An empty object means no section counts as done. Progress that is already begun would
        // turn the lesson into practice, as progressAlreadyBegunIsAPracticeLesson() shows.
        m_steps->progressCtrl()->hydrateFromPrefs(QJsonObject());
        m_audio = std::make_unique<GameAudioController>(
            QStringLiteral("lesson_audio"), []() -> QCoro::Task<> { co_return; }, []() -> QCoro::Task<> { co_return; },
            [this](const QString &cue) {
                // The activity flag is read while the cue plays, so the event proves whether the
                // audio was already active at that moment. The flag prints as 1 or 0, giving for
                // example "cue:launch:1".
                m_events.append(QStringLiteral("cue:%1:%2").arg(cue).arg(m_audio->isActive()));
            },
            false, m_prefs.get());
        awaitTask(m_audio->load());
        // Counters and events are cleared after the audio has loaded, so that they hold only what
        // the test itself causes.
        m_open = true;
        m_refreshes = 0;
        m_events.clear();
        LessonSectionStartHooks hooks;
        hooks.isOpen = [this] { return m_open; };
        // Records launchingSection as it stands at the moment of the rebuild, which lets a test
        // tell the rebuild that opens a launch from the one that closes it.
        hooks.rebuild = [this] { m_events.append(QStringLiteral("rebuild:%1").arg(m_state->launchingSection)); };
        hooks.startLaunchRefresh = [this] { ++m_refreshes; };
        hooks.navigator = [this] { return m_nav.get(); };
        // With false the coordinator asks the fake's start route for a session; with true it
        // prepares one on the device, and the tests that use it can check that no request was
        // sent.
        m_start = std::make_unique<LessonSectionStart>(*m_state, *m_steps, *m_audio, std::move(hooks),
                                                       LessonRewardCoordinator(preparesLocally));
    }

    // Runs one tap on the section; returns whether its launch ran.
    bool tap(const char *sectionId = "eye_kinetics", bool completes = false)
    {
        // The launch callback writes to this local by reference. That works because awaitTask runs
        // the whole launch before tap() returns.
        bool launched = false;
        awaitTask(m_start->startSection(lssIndexOf(sectionId), [&launched, completes]() -> QCoro::Task<bool> {
            launched = true;
            co_return completes;
        }));
        return launched;
    }

    // Finds the button by its object name and gives null when the navigator has none, so callers
    // check offered() before they use it.
    QPushButton *snackAction() const { return m_nav->findChild<QPushButton *>(QStringLiteral("snackBarAction")); }
    // isHidden() asks about the button's own state. isVisible() would also need every parent to be
    // on screen, and nothing here shows the navigator.
    bool offered() const { return snackAction() && !snackAction()->isHidden(); }

    // Reads the raw column through the side connection, so the check covers what was written to
    // the database and not a value held in memory.
    QVariant settled(const QString &section)
    {
        return m_side->value(QStringLiteral("SELECT settled FROM rewards_lesson_sections WHERE module = ?"), {section});
    }
    int sectionRowCount()
    {
        return m_side->value(QStringLiteral("SELECT COUNT(*) FROM rewards_lesson_sections")).toInt();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_savedConfig = AppConfig::values();
        // Lesson content is read from a fixture in the test's resources, which keeps the sections
        // and assessments the tests depend on fixed.
        AssetManifestCache::setBundleRootForTesting(QStringLiteral(":/lesson_rewards_fixture"));
        // Collects errors that reach the top of a launched task, so that a test can count and
        // rethrow them. cleanupTestCase() must take the handler away again because it captures
        // this object.
        ErrorZone::setHandler([this](std::exception_ptr error) { m_unhandled.append(error); });
    }

    void cleanupTestCase()
    {
        ErrorZone::resetHandler();
        AssetManifestCache::setBundleRootForTesting(QString());
        AppConfig::setForTesting(m_savedConfig);
    }

    void init()
    {
        // Each test starts from the configuration saved at the beginning, not from the current
        // one. A changed origin, as in the refused-port setup, therefore lasts for one row only.
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = m_fake.origin();
        AppConfig::setForTesting(values);
        m_fixture = std::make_unique<DatabaseFixture>();
        // The application's own connection is opened first, and the side connection then opens the
        // same file.
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
        // Both stored tokens are removed before u1 signs in, so no identity from the test before
        // can take part.
        awaitTask(m_secure.remove(TokenStore::kNodeTokenKey));
        awaitTask(m_secure.remove(TokenStore::kMainTokenKey));
        signIn(QStringLiteral("u1"));
        awaitTask(AffiliationStore().setAffiliated(true));
        NodeSyncService::Options options;
        // A fixed device id and a recovery step that ends at once keep the sync service
        // predictable. Real recovery work could add requests to the counts that the tests compare.
        options.client.deviceId = [] { return QStringLiteral("device-1"); };
        options.rewardRecovery = []() -> QCoro::Task<> { co_return; };
        NodeSyncService::resetForTesting(std::move(options));
        RewardAccountStore::instance().resetForTesting();
        LessonRewardJournal::instance().resetForTesting();
        ArcadeCloudService::Timing timing;
        // The limit lies between the two delays used below: an answer held for 50 ms still
        // arrives, while one held for 2 s runs out of time. Keep that gap when changing any of the
        // three.
        timing.requestLimit = 150ms;
        ArcadeCloudService::resetForTesting(timing);
        m_fake.reset();
        // The account is set after the reset, which would otherwise clear it. The fake and the
        // local store start from the same document unless a test changes one of them.
        m_fake.setAccount(kLssLearner, lssAccountDocs().map());
        m_nav = std::make_unique<Navigator>(RouteTable{{QStringLiteral("/"), [](const RouteSettings &) { return new QWidget; }}},
                                            QStringLiteral("/"));
        m_nav->resize(600, 400);
        m_unhandled.clear();
    }

    void cleanup()
    {
        // Work started in the error zone may still use the player's objects, so it has to finish
        // before they are destroyed.
        QTRY_COMPARE(ErrorZone::running(), 0);
        m_start.reset();
        m_audio.reset();
        m_steps.reset();
        m_state.reset();
        m_prefs.reset();
        m_nav.reset();
        // Gives the event loop a turn after the player has gone, so that events already queued are
        // handled while the database is still open.
        QTest::qWait(0);
        // The side connection closes before the fixture goes, since it holds the fixture's file
        // open.
        m_side.reset();
        m_fixture.reset();
        RewardAccountStore::instance().resetForTesting();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
    }

    void preparation_data()
    {
        QTest::addColumn<LssSetup>("setup");
        QTest::addColumn<bool>("launched");
        // A notice that starts with "*" gives only the ending of the expected text. An empty one
        // means that no snack bar message may appear.
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("offer");
        QTest::addColumn<bool>("sessionHeld");
        QTest::addColumn<bool>("refreshNeeded");

        const QString none;
        // The leading space belongs to the ending: the service error row checks that some text
        // comes before " Tap the activity again to retry."
        const QString retry = QStringLiteral(" Tap the activity again to retry.");
        QTest::newRow("no slug") << LssSetup::noSlug << true << none << false << false << false;
        QTest::newRow("no reward account") << LssSetup::noAccount << true << none << false << false << false;
        QTest::newRow("practice chosen") << LssSetup::practiceOnly << true << none << false << false << false;
        QTest::newRow("account needs refresh")
            << LssSetup::needsRefresh << false << QStringLiteral("Refresh this learner’s rewards account before continuing.")
            << false << false << false;
        QTest::newRow("account not verified")
            << LssSetup::unverified << false
            << QStringLiteral("Your rewards account is still loading. Refresh it, then tap the activity again.") << true
            << false << false;
        QTest::newRow("cannot earn") << LssSetup::cannotEarn << false << QStringLiteral("Reward earning is currently paused.")
                                     << true << false << false;
        // A switch of account gives a notice without the practice button, because the learner now
        // on screen belongs to a session that has ended.
        QTest::newRow("account switched during prepare")
            << LssSetup::switchDuringPrepare << false << LessonSectionStart::kAccountChangedReopen << false << false << false;
        QTest::newRow("content unavailable")
            << LssSetup::contentUnavailable << false
            << QStringLiteral("This lesson includes content not approved for rewards yet (REWARDS_CONTENT_UNAVAILABLE).")
            << true << false << false;
        QTest::newRow("assignment changed")
            << LssSetup::assignmentChanged << false
            << QStringLiteral("Your lesson settings are still syncing. Tap the activity again to retry.") << false << false
            << true;
        QTest::newRow("hanging route") << LssSetup::hanging << false
                                       << QStringLiteral("Rewards could not connect. Tap the activity again to retry.") << true
                                       << false << false;
        QTest::newRow("refused port") << LssSetup::refusedPort << false
                                      << QStringLiteral("Rewards could not connect. Tap the activity again to retry.") << true
                                      << false << false;
        QTest::newRow("other service error") << LssSetup::serviceError << false << QStringLiteral("*") + retry << true
                                             << false << false;
        // The one row where a session is held although the launch was refused. The start request
        // succeeded, and the lesson changed before the session could be used.
        QTest::newRow("manifest changed while starting")
            << LssSetup::manifestChanged << false
            << QStringLiteral("The reward session could not be verified. Your saved progress has not been reset. Please "
                              "contact support if retrying fails.")
            << false << true << false;
    }

    // Arranges one cause, taps once and checks every visible result. Two of the causes are then
    // tapped a second time, because their state after the first refusal decides what the next tap
    // does.
    void preparation()
    {
        QFETCH(LssSetup, setup);
        QFETCH(bool, launched);
        QFETCH(QString, notice);
        QFETCH(bool, offer);
        QFETCH(bool, sessionHeld);
        QFETCH(bool, refreshNeeded);

        const QString u1 = lssScopeOf(QStringLiteral("u1"));
        // These three setups need the store without a ready account. The others get one;
        // cannotEarn gets the same account with earning turned off.
        if (setup != LssSetup::noAccount && setup != LssSetup::needsRefresh && setup != LssSetup::unverified) {
            storeAccount(setup == LssSetup::cannotEarn
                             ? lssAccountDocs().set(QStringLiteral("capabilities.earn"), false).map()
                             : lssAccountDocs().map());
        }
        makePlayer(false);
        switch (setup) {
        case LssSetup::noSlug:
            m_state->student.clear();
            m_state->studentId.clear();
            break;
        case LssSetup::practiceOnly:
            // The start route is made to fail as well. The launch must still run without a notice,
            // so a practice lesson cannot depend on that route.
            m_state->practiceOnly = true;
            m_fake.failRoute(QStringLiteral("/rewards/lessons/start"), FakeRewardsService::refusal(500, QString()));
            break;
        case LssSetup::needsRefresh:
            // The mark is stored for u9 while u1 is signed in, which asks for a refresh and offers
            // no practice. The next case marks u1's own scope and gets the "still loading" notice
            // with the button.
            awaitTask(RewardAccountStore::instance().markUpgradeRequired(kLssLearner, lssScopeOf(QStringLiteral("u9"))));
            break;
        case LssSetup::unverified:
            awaitTask(RewardAccountStore::instance().markUpgradeRequired(kLssLearner, u1));
            break;
        case LssSetup::switchDuringPrepare:
            // The user changes while the request is in flight: it was sent for u1, and by the time
            // the answer arrives the stored token is u2's.
            m_fake.beforeAnswer([this](const FakeRequest &) { signIn(QStringLiteral("u2")); });
            break;
        case LssSetup::contentUnavailable:
            m_fake.failRoute(QStringLiteral("/rewards/lessons/start"),
                             FakeRewardsService::refusal(409, QStringLiteral("REWARDS_CONTENT_UNAVAILABLE")));
            break;
        case LssSetup::assignmentChanged:
            m_fake.failRoute(QStringLiteral("/rewards/lessons/start"),
                             FakeRewardsService::refusal(409, QStringLiteral("REWARDS_ASSIGNMENT_CHANGED")));
            break;
        case LssSetup::hanging:
            // Far beyond the 150 ms request limit set in init(), so the call ends by timeout and
            // not by an answer.
            m_fake.setDelay(2s);
            break;
        case LssSetup::refusedPort: {
            AppConfig::Values values = AppConfig::values();
            values.cloudApiOrigin = QStringLiteral("http://127.0.0.1:9");
            AppConfig::setForTesting(values);
            break;
        }
        case LssSetup::serviceError:
            m_fake.failRoute(QStringLiteral("/rewards/lessons/start"),
                             FakeRewardsService::refusal(403, QStringLiteral("REWARDS_NOT_ENABLED")));
            break;
        case LssSetup::manifestChanged:
            // The session is requested for level 3, and the lesson moves to level 4 before the
            // answer arrives. The session then no longer matches the lesson it should cover.
            m_fake.beforeAnswer([this](const FakeRequest &) { m_state->level = QStringLiteral("4"); });
            break;
        case LssSetup::noAccount:
        case LssSetup::cannotEarn:
            break;
        }

        // Capturing has to begin before the tap, or the log line checked below would be lost.
        LogCapture log;
        QCOMPARE(tap(), launched);
        if (notice.startsWith(QLatin1Char('*')))
            QVERIFY2(m_nav->snackBarMessage().endsWith(notice.mid(1)) && m_nav->snackBarMessage() != notice.mid(1),
                     qPrintable(m_nav->snackBarMessage()));
        else
            QCOMPARE(m_nav->snackBarMessage(), notice);
        QCOMPARE(offered(), offer);
        if (offer)
            QCOMPARE(snackAction()->text(), QStringLiteral("Practice without rewards"));
        QCOMPARE(m_state->rewardSession.has_value(), sessionHeld);
        QCOMPARE(m_state->launchRefreshNeeded, refreshNeeded);
        // Whatever the outcome, the player must be usable afterwards: neither busy flag is left
        // set, and the audio is active again.
        QVERIFY(!m_state->preparingReward);
        QVERIFY(!m_state->launchingSection);
        QVERIFY(m_audio->isActive());
        QVERIFY(m_unhandled.isEmpty());
        const bool serviceFailure = setup >= LssSetup::contentUnavailable;
        QCOMPARE(log.contains(QStringLiteral("Lesson reward start: ")), serviceFailure);

        // The same tap again: a refused assignment refreshes the launch data first, a changed
        // lesson keeps its session and fails the same way.
        if (setup == LssSetup::assignmentChanged || setup == LssSetup::manifestChanged) {
            const int starts = m_fake.requestCount(QStringLiteral("/rewards/lessons/start"));
            // The first notice is removed, so the text compared next can only come from the second
            // tap.
            m_nav->clearSnackBars();
            QVERIFY(!tap());
            QCOMPARE(m_nav->snackBarMessage(), notice);
            QCOMPARE(m_refreshes, setup == LssSetup::assignmentChanged ? 1 : 0);
            // With a refused assignment the count goes from 1 to 2, since the tap refreshes and
            // asks again. With a changed lesson it stays at 1, because the session already held is
            // checked again.
            QCOMPARE(m_fake.requestCount(QStringLiteral("/rewards/lessons/start")),
                     starts + (setup == LssSetup::assignmentChanged ? 1 : 0));
        }
    }

    void busyTapsAreIgnoredAndClosingRestoresThePlayer()
    {
        storeAccount(lssAccountDocs().map());
        makePlayer(true);
        // Tries each busy flag alone, with the other one off. No events means that the refused tap
        // did not even rebuild the player.
        for (bool finishing : {false, true}) {
            m_state->launchingSection = !finishing;
            m_state->finishing = finishing;
            QVERIFY(!tap());
            QVERIFY(m_events.isEmpty());
        }
        m_state->launchingSection = false;
        m_state->finishing = false;

        // A completed section: closed before the cue, the audio active again first.
        QVERIFY(tap("eye_kinetics", true));
        // The events of a completed launch begin with "rebuild:1" and end with "rebuild:0" and
        // then "cue:complete:1". The launch cue is only required to appear somewhere in the list.
        QCOMPARE(m_events.first(), QStringLiteral("rebuild:1"));
        QVERIFY(m_events.contains(QStringLiteral("cue:launch:1")));
        QCOMPARE(m_events.last(), QStringLiteral("cue:complete:1"));
        QCOMPARE(m_events.at(m_events.size() - 2), QStringLiteral("rebuild:0"));
        // Returning true from the launch callback is what marks the section done here; the test
        // does not save a reward.
        QVERIFY(m_steps->progressRead().done().at(lssIndexOf("eye_kinetics")));

        // Not completed: no cue; in the background, the audio stays inactive.
        m_events.clear();
        // With the application in the background the end of a launch must not wake the audio. The
        // flag is set back afterwards because later steps expect active audio again.
        m_state->appInForeground = false;
        QVERIFY(tap("eye_kinetics", false));
        QVERIFY(!m_events.join(QLatin1Char(',')).contains(QStringLiteral("complete")));
        QVERIFY(!m_audio->isActive());
        m_state->appInForeground = true;

        // A throwing launch reaches the error handler after the player was made usable again.
        ErrorZone::launch(m_start->startSection(lssIndexOf("eye_kinetics"), []() -> QCoro::Task<bool> {
            throw StateError(QStringLiteral("launch broke"));
            // Never reached, but the co_return makes the lambda a coroutine. Without it the
            // exception would leave the plain call at once and not be carried by the task.
            co_return true;
        }));
        QTRY_COMPARE(m_unhandled.size(), 1);
        // Rethrowing is the way to look inside an exception_ptr. An error of another type would
        // not be caught here and would fail the test.
        try {
            std::rethrow_exception(m_unhandled.first());
        } catch (const StateError &error) {
            QCOMPARE(error.message(), QStringLiteral("launch broke"));
        }
        QVERIFY(!m_state->launchingSection);
        QVERIFY(m_audio->isActive());
        m_unhandled.clear();
        QVERIFY(tap());

        // A section no longer chosen does not open.
        QVERIFY(!tap("spelling"));
        // The default player has only eye_kinetics and reading, so a tap on spelling stands for a
        // button left over from older settings.
        QCOMPARE(m_nav->snackBarMessage(), QStringLiteral("Lesson settings refreshed. Choose one of the selected activities."));
    }

    void progressAlreadyBegunIsAPracticeLesson()
    {
        storeAccount(lssAccountDocs().map());
        makePlayer(false);
        // Another section than the one tapped is marked done, which shows that progress anywhere
        // in the lesson counts, not just in the tapped section.
        m_steps->progressCtrl()->markDone(lssIndexOf("reading"));
        QVERIFY(tap());
        QVERIFY(!m_state->rewardSession);
        QCOMPARE(m_state->rewardNote, QStringLiteral("Practice lesson: this progress began before a reward session was issued."));
        QCOMPARE(m_fake.requestCount(QStringLiteral("/rewards/lessons/start")), 0);
        // Without a session the save still succeeds, and its feedback says that only the reward is
        // left out.
        const SectionRewardFeedback feedback = awaitTask(m_start->saveSectionReward(QStringLiteral("eye_kinetics")));
        QCOMPARE(feedback.message(), QStringLiteral("Section saved · Practice only; rewards unavailable."));
    }

    // Saving twice must neither write a second row nor confirm twice. The test covers the three
    // places a repeat can meet the earlier result: pending feedback, confirmed feedback still
    // held, and the journal.
    void sameSectionSavedTwice()
    {
        storeAccount(lssAccountDocs().map());
        makePlayer(false);
        QVERIFY(tap());
        QVERIFY(m_state->rewardSession);
        // Holds the confirmation back long enough for the first save to return as pending, yet
        // stays inside the request limit.
        m_fake.setDelay(50ms);

        const SectionRewardFeedback first = awaitTask(m_start->saveSectionReward(QStringLiteral("eye_kinetics")));
        QVERIFY(first.isPending());
        QCOMPARE(first.message(), LessonSectionStart::kPendingText);
        QVERIFY(first.celebrate());
        const SectionRewardFeedback second = awaitTask(m_start->saveSectionReward(QStringLiteral("eye_kinetics")));
        QVERIFY(second.isSameAs(first));
        QCOMPARE(sectionRowCount(), 1);

        // The replacement is optional, so its presence is checked before it is dereferenced. It
        // delivers the confirmed feedback once the finish request has been answered.
        QVERIFY(first.replacement());
        const SectionRewardFeedback confirmed = awaitTask(lssAwaitReplacement(*first.replacement()));
        // By the scale seen in receiptTexts(), where 1500 units read as 1.5, the half shown here
        // stands for 500 units.
        QCOMPARE(confirmed.message(), QStringLiteral("Section completed · Original result saved · +1 XP · +0.5 Revez"));
        QCOMPARE(m_fake.requestCount(QStringLiteral("/finish")), 1);
        QVERIFY(awaitTask(m_start->saveSectionReward(QStringLiteral("eye_kinetics"))).isSameAs(first));

        // A player that no longer holds the feedback reads the receipt from the journal.
        m_state->pendingSectionFeedback.clear();
        const SectionRewardFeedback again = awaitTask(m_start->saveSectionReward(QStringLiteral("eye_kinetics")));
        QCOMPARE(again.message(), confirmed.message());
        QCOMPARE(again.xpAwarded(), 1);
        // A receipt read back from the journal reports the award again but must not replay its
        // celebration, so its flight is not armed.
        QVERIFY(!again.celebrate() && !again.flight()->armed);
        QCOMPARE(sectionRowCount(), 1);
        QCOMPARE(m_fake.requestCount(QStringLiteral("/finish")), 1);
        QVERIFY(m_steps->progressRead().done().at(lssIndexOf("eye_kinetics")));
    }

    void failedConfirmationIsForgotten()
    {
        storeAccount(lssAccountDocs().map());
        makePlayer(false);
        QVERIFY(tap());
        // Only the finish route fails. The session was issued normally, so the section is claimed
        // and just its confirmation goes wrong.
        m_fake.failRoute(QStringLiteral("/finish"), FakeRewardsService::refusal(500, QString()));
        const SectionRewardFeedback first = awaitTask(m_start->saveSectionReward(QStringLiteral("eye_kinetics")));
        const SectionRewardFeedback next = awaitTask(lssAwaitReplacement(*first.replacement()));
        QVERIFY(next.isPending());
        // A failed confirmation must drop the held feedback. If it stayed, the next save would
        // return it and never try again.
        QVERIFY(m_state->pendingSectionFeedback.isEmpty());
        // The next save claims again.
        const SectionRewardFeedback retried = awaitTask(m_start->saveSectionReward(QStringLiteral("eye_kinetics")));
        QVERIFY(!retried.isSameAs(first));
        // The retry is a new feedback for a section that was celebrated at the first save, so it
        // does not celebrate a second time.
        QVERIFY(!retried.celebrate());
    }

    void practiceAction()
    {
        storeAccount(lssAccountDocs().set(QStringLiteral("capabilities.earn"), false).map());
        // The switched round runs first and leaves u2 signed in, which is why each round signs u1
        // in again and builds a new player.
        for (bool switched : {true, false}) {
            signIn(QStringLiteral("u1"));
            makePlayer(false);
            QVERIFY(!tap());
            QVERIFY(offered());
            // The offer was made to u1, and the click comes after u2 has signed in. It must change
            // nothing: no practice mode and no note.
            if (switched)
                signIn(QStringLiteral("u2"));
            snackAction()->click();
            // The click starts work that goes on after click() returns, so the checks wait until
            // the error zone is idle.
            QTRY_COMPARE(ErrorZone::running(), 0);
            QCOMPARE(m_state->practiceOnly, !switched);
            if (switched) {
                QVERIFY(!m_state->rewardNote);
                continue;
            }
            QCOMPARE(m_state->rewardNote, QStringLiteral("Practice selected: results save and sync, without XP or Revez."));
            QCOMPARE(m_nav->snackBarMessage(), QStringLiteral("Practice selected. Tap your activity to start."));
            QVERIFY(!offered());
            // Earning is still paused, so this launch succeeds only because practice was chosen.
            QVERIFY(tap());
        }
    }

    // Revez are counted in thousandths: 1500 units read as "1.5" and 3000 as "3", without trailing
    // zeros. The reasons "capped" and "content_already_rewarded_today" add a closing phrase, while
    // "awarded" and an empty reason add none.
    void receiptTexts_data()
    {
        QTest::addColumn<qint64>("xp");
        QTest::addColumn<qint64>("units");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("text");
        const QString head = QStringLiteral("Section completed · Original result saved · +");
        QTest::newRow("nothing") << qint64(0) << qint64(0) << QString() << head + QStringLiteral("0 XP · +0 Revez");
        QTest::newRow("one and a half") << qint64(4) << qint64(1500) << QStringLiteral("awarded")
                                        << head + QStringLiteral("4 XP · +1.5 Revez");
        QTest::newRow("capped") << qint64(2) << qint64(3000) << QStringLiteral("capped")
                                << head + QStringLiteral("2 XP · +3 Revez · Revez limit reached");
        QTest::newRow("already rewarded") << qint64(0) << qint64(0) << QStringLiteral("content_already_rewarded_today")
                                          << head + QStringLiteral("0 XP · +0 Revez · Already rewarded today");
    }

    void receiptTexts()
    {
        QFETCH(qint64, xp);
        QFETCH(qint64, units);
        QFETCH(QString, reason);
        QFETCH(QString, text);
        const QVariantMap receipt{{QStringLiteral("xpAwarded"), xp},
                                  {QStringLiteral("revezAwardedUnits"), units},
                                  {QStringLiteral("reason"), reason}};
        const SectionRewardFeedback feedback = LessonSectionStart::sectionReceiptStatus(receipt, true);
        QCOMPARE(feedback.message(), text);
        QCOMPARE(feedback.xpAwarded(), xp);
        QCOMPARE(feedback.revezAwardedUnits(), units);
        // The flight is armed in every row, even where nothing was awarded, so it does not depend
        // on the amounts.
        QVERIFY(feedback.flight()->armed);
    }

    void devicePreparedSessionWithoutAssessmentNeedsReview()
    {
        storeAccount(lssAccountDocs().map());
        makePlayer(true, {QStringLiteral("eye_kinetics"), QStringLiteral("spelling")});
        // Changed after the player was built but before the tap, so the session is prepared for
        // story "T", for which it holds no spelling assessment.
        m_state->story = QStringLiteral("T");
        QVERIFY(tap());
        QVERIFY(m_state->rewardSession && m_state->rewardSession->isLocallyPrepared());
        QVERIFY(!m_state->rewardSession->spelling());
        const SectionRewardFeedback feedback = awaitTask(m_start->saveSectionReward(QStringLiteral("spelling")));
        QCOMPARE(feedback.message(), QStringLiteral("Section saved · This content needs review before rewards can be confirmed."));
        // The section is recorded with -1, and no pending feedback is kept for it, so nothing is
        // left waiting for a confirmation.
        QCOMPARE(settled(QStringLiteral("spelling")).toInt(), -1);
        QVERIFY(m_state->pendingSectionFeedback.isEmpty());
        QCOMPARE(m_fake.backend().requests().size(), 0);
    }

    void assignmentFromHomeTask_data()
    {
        QTest::addColumn<QString>("homeTask");
        QTest::addColumn<QString>("sent");
        // A null QString as the expected value stands for JSON null. A home task of blanks must be
        // sent as no assignment, not as an empty string.
        QTest::newRow("blank") << QStringLiteral("   ") << QString();
        QTest::newRow("padded") << QStringLiteral(" T7 ") << QStringLiteral("T7");
    }

    void assignmentFromHomeTask()
    {
        QFETCH(QString, homeTask);
        QFETCH(QString, sent);
        storeAccount(lssAccountDocs().map());
        makePlayer(false);
        m_state->homeTaskId = homeTask;
        QVERIFY(tap());
        const QList<FakeRequest> starts = m_fake.requests(QStringLiteral("/rewards/lessons/start"));
        QCOMPARE(starts.size(), 1);
        const QVariant assignment
            = ExactJson::parse(starts.first().body).value_or(QVariant()).toMap().value(QStringLiteral("assignmentId"));
        if (sent.isNull())
            QVERIFY(ExactJson::isNull(assignment));
        else
            QCOMPARE(assignment.toString(), sent);
    }

    // Checks how the player's text fields become manifest values: level "12" turns into the number
    // 12, and the ticket group "Random Mix" is expected as "6". The perceptual files were not set,
    // so their defaults ML51 and DA1 appear.
    void manifestInputs()
    {
        makePlayer(true, {QStringLiteral("eye_kinetics"), QStringLiteral("ticket")});
        m_state->level = QStringLiteral("12");
        m_state->ticketGroup = QStringLiteral("Random Mix");
        const QVariantMap manifest = m_start->rewardManifest();
        const QVariantMap expected = lessonRewardManifest(QStringLiteral("English"), 12, QStringLiteral("S"), QStringLiteral("ML51"),
                                                          QStringLiteral("DA1"), QStringLiteral("DA1"), QStringLiteral("6"),
                                                          {QStringLiteral("eye_kinetics"), QStringLiteral("ticket")});
        // Comparing the written JSON also catches a difference of type, such as "12" in place of
        // 12, and a failure prints both texts.
        QCOMPARE(QString::fromUtf8(ExactJson::write(manifest)), QString::fromUtf8(ExactJson::write(expected)));
    }
};

KESTROVA_WIDGET_TEST_MAIN(LessonSectionStartTest)
#include "lesson_section_start_test.moc"
