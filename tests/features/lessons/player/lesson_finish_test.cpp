/*
 * Drives a lesson player's finish from start to end against local fakes of the rewards service,
 * Firebase and Firestore, with a temporary database and a real navigator. Tests open a player page
 * over the navigator's first page, mark sections done through the player's own progress
 * controller, and run finish() either to an early stop or through the summary dialog, which they
 * close with a click. The outcome is read from the player's state, the value the page was popped
 * with, the requests the fake recorded, and a second database connection. Much of the code under
 * test lives in process-wide singletons, so init() and cleanup() reset them around each test, and
 * the order of those steps matters.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_firebase.h"
#include "local/fake_firestore.h"
#include "local/fake_rewards_service.h"
#include "log_capture.h"
#include "local/reward_docs.h"
#include "reward_test_session.h"
#include "silent_audio.h"
#include "test_environment.h"

#include "core/app_config.h"
#include "platform/assets/arcade_audio_player.h"
#include "platform/assets/asset_manifest_cache.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "core/values/lesson_sections.h"
#include "data/database/local_database.h"
#include "data/database/progress_rows.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/lesson_reward_journal.h"
#include "features/rewards/ledger/rewards/local_lesson_reward_factory.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/lessons/player/lesson_section_start.h"
#include "features/lessons/player/presentation/lesson_celebration.h"
#include "features/lessons/player/state/lesson_progress_store.h"
#include "features/lessons/player/state/play_progress_controller.h"
#include "features/lessons/player/vadu_zizovu_controller.h"
#include "features/services/game_kit/common/game_audio_controller.h"
#include "platform/firebase/firebase_app.h"
#include "platform/firebase/firebase_firestore.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "features/services/app_services/arcade_audio_service.h"

#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString kLfLearner = QStringLiteral("amy");
const QString kLfNothingDone = QStringLiteral("Complete at least one section before submitting your lesson.");
// Returned by closeSummary() when no dialog came up. It differs from the empty string, which means
// that a dialog was there but had no Revez label.
const QString kLfNoSummary = QStringLiteral("<no summary>");

int lfIndexOf(const char *sectionId)
{
    // The lookup result is dereferenced without a check, so callers may pass only ids that
    // lessonSectionFromId() knows.
    return lessonSectionProgressIndex(*lessonSectionFromId(QString::fromLatin1(sectionId)));
}

QString lfScopeOf(const QString &user)
{
    // Tenant and centre are fixed, so two scopes differ by the user alone: storeAccount() saves
    // under "u1", while earlyEnds() marks an account under "u9" to get a foreign one.
    return RewardAccountStore::scopeKeyFor(user, RewardDocs::kTenant, RewardDocs::kCentre);
}

// How the learner's reward journal row of the done section looks before the finish.
enum class LfJournalRow { missing, settledReceipt, unreadableReceipt };

// How a finish that stops early is brought about.
enum class LfEarlyEnd { nothingDone, blankStory, otherScopeAccount };

// What the rewards service's lesson receipt route does.
enum class LfReceiptRoute { answers, keepsNone, hangs };

} // namespace

// The enums travel through QTest's data tables as QVariants, which need them as metatypes. The
// macro has to stand at global scope, hence after the unnamed namespace has closed.
Q_DECLARE_METATYPE(LfJournalRow)
Q_DECLARE_METATYPE(LfEarlyEnd)
Q_DECLARE_METATYPE(LfReceiptRoute)

class LessonFinishTest : public QObject
{
    Q_OBJECT

private:
    FakeRewardsService m_fake;
    FakeBackend m_google;
    // Both Firebase fakes are built on m_google. Members are initialised in declaration order, so
    // m_google has to stay above them.
    FakeFirebase m_firebase{m_google};
    FakeFirestore m_firestore{m_google};
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    QTemporaryDir m_dir;
    int m_prefsFiles = 0;
    std::unique_ptr<DatabaseFixture> m_fixture;
    // A connection of its own to the same database file. Tests use it to count what was really
    // stored and to plant triggers that make chosen inserts fail.
    std::unique_ptr<SideConnection> m_side;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<Navigator> m_nav;
    // The pointer turns null when the page is destroyed, so closeSummary() and playerOpen() can
    // still test it after the finish has popped the page.
    QPointer<QWidget> m_page;
    // Receives the value the player page is popped with. As long as it isn't done, the page hasn't
    // been popped, which the arcade test relies on.
    SharedResult<QVariant> m_popped;
    std::unique_ptr<VaduZizovuController> m_player;
    QStringList m_arcadeOpened;
    // Counts exceptions that reach the ErrorZone handler; cleanup() fails a test that leaves it
    // above 0.
    int m_unhandled = 0;

    // A lesson player page over the navigator's first page, for amy: English level 3 of story "S".
    VaduZizovuController &openPlayer(const QStringList &sections, bool returnLessonResult = false,
                                     std::chrono::milliseconds receiptLimit = VaduZizovuController::kLessonReceiptLimit)
    {
        m_page = new QWidget;
        // A push completes only when its page is popped, so the result is fed into m_popped in the
        // background. Awaiting it here would block the test before the player exists.
        feedSharedResult<QVariant>(m_nav->push(m_page), m_popped);
        VaduZizovuArguments arguments;
        arguments.studentId = kLfLearner;
        arguments.returnLessonResult = returnLessonResult;
        m_player = std::make_unique<VaduZizovuController>(
            arguments, m_page.data(),
            [] { return ArcadeAudioService::create([] { return std::make_shared<SilentAudioPlayer>(); }); }, m_prefs.get(),
            nullptr, receiptLimit);
        m_player->setNavigatorSource([this] { return m_nav.get(); });
        // The state is filled in by hand in place of a load, and loading is cleared last so that
        // the player looks ready. Tests that need another story or a home task change the returned
        // player's state afterwards.
        LessonPlayerState &state = m_player->state();
        state.student = QVariantMap{{QStringLiteral("slug"), kLfLearner}, {QStringLiteral("name"), QStringLiteral("Amy")}};
        state.language = QStringLiteral("English");
        state.level = QStringLiteral("3");
        state.story = QStringLiteral("S");
        state.lessonSections = sections;
        state.loading = false;
        return *m_player;
    }

    void markDone(std::initializer_list<const char *> sectionIds)
    {
        // This touches the progress controller only. The preferences hold no progress key
        // afterwards, and earlyEnds() checks that before it calls finish().
        for (const char *id : sectionIds)
            m_player->steps().progressCtrl()->markDone(lfIndexOf(id));
    }

    // Starts the finish and lets it run until it waits.
    SharedResult<> startFinish(bool arcade = false)
    {
        SharedResult<> done;
        // Not awaited, because a finish that shows its summary ends only after the dialog is
        // closed, and the same test has to do the closing. The returned handle shares its result
        // with the one fed here.
        feedSharedResult<void>(m_player->finish(arcade), done);
        QTest::qWait(0);
        return done;
    }

    // Waits for the summary, reads its Revez line and closes it.
    QString closeSummary()
    {
        LessonCelebration *dialog = nullptr;
        // The running finish creates the dialog at some later turn of the event loop, so the
        // search is repeated on each turn. Being found isn't enough: the click below needs a
        // dialog that is visible.
        detail::spinUntil(
            [&] {
                dialog = m_page ? m_page->findChild<LessonCelebration *>() : nullptr;
                return dialog && dialog->isVisible();
            },
            5000);
        if (!dialog)
            return kLfNoSummary;
        const QLabel *revez = dialog->findChild<QLabel *>(QStringLiteral("revezLine"));
        // The text is copied before the click, since closing the dialog may destroy its labels.
        const QString text = revez ? revez->text() : QString();
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
        return text;
    }

    // Runs a whole finish that ends with the summary; gives the summary's Revez line.
    QString finishThroughSummary()
    {
        SharedResult<> done = startFinish();
        const QString revez = closeSummary();
        // The finish goes on after the dialog has closed, so its end is waited for before the
        // caller looks at requests, rows or the popped value.
        detail::spinUntil([&] { return done.isDone(); }, 5000);
        return revez;
    }

    QList<FakeRequest> requestsTo(const QString &suffix)
    {
        QList<FakeRequest> found;
        // Only the end of the path is compared, so callers needn't know how the learner is written
        // in the middle of it. A session id can be part of the suffix, as for the lesson receipts.
        for (const FakeRequest &request : m_fake.backend().requests()) {
            if (request.path.endsWith(suffix))
                found.append(request);
        }
        return found;
    }
    QList<FakeRequest> lessonCompletions() { return requestsTo(QStringLiteral("/lesson-completions")); }
    int resultRows() { return m_side->value(QStringLiteral("SELECT COUNT(*) FROM results")).toInt(); }
    // The key is asked of the player object, which outlives its page. That is why this still works
    // after the page has been popped, but it needs openPlayer() first.
    bool progressKept() const { return m_prefs->contains(m_player->steps().progressKey()); }
    bool playerOpen() const { return m_page && m_nav->topPage() == m_page.data(); }

    void storeAccount()
    {
        RewardDocs docs = RewardDocs::centreLearner();
        // Replaces the policy's fingerprint with the one LocalLessonRewardFactory defines for
        // local lessons. The account has to be saved before a test prepares a lesson reward.
        docs.withPolicy().withProgress().set(QStringLiteral("policy.fingerprint"),
                                             LocalLessonRewardFactory::kLocalLessonPolicyFingerprint);
        const RewardAccountSnapshot snapshot = RewardAccountSnapshot::fromJson(docs.map(), kLfLearner, RewardDocs::kTenant);
        QVERIFY(awaitTask(RewardAccountStore::instance().save(kLfLearner, lfScopeOf(QStringLiteral("u1")), snapshot)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(FakeFirestore::writeFirebaseConfig());
        // Taken before init() points the origin at the fake. Each init() starts from this copy,
        // and cleanupTestCase() puts it back.
        m_savedConfig = AppConfig::values();
        AssetManifestCache::setBundleRootForTesting(QStringLiteral(":/lesson_rewards_fixture"));
        const FakeReply accepted = FakeReply::json(QJsonObject{{"ok", true}});
        // These replies are set once for the whole run. A test that wants another answer lays it
        // over them with overrideRoute(), as receiptOfAFullLesson() does with a 500.
        m_fake.backend().route("POST", QStringLiteral("/v1/app/students/*"), accepted);
        m_fake.backend().route("POST", QStringLiteral("/v1/app/catchup-assignments/*"), accepted);
        ErrorZone::setHandler([this](std::exception_ptr) { ++m_unhandled; });
    }

    void cleanupTestCase()
    {
        // The handler captures this object, so it is taken out before the object goes away.
        ErrorZone::resetHandler();
        AssetManifestCache::setBundleRootForTesting(QString());
        AppConfig::setForTesting(m_savedConfig);
    }

    void init()
    {
        m_google.reset();
        m_firebase.clear();
        m_firestore.clear();
        m_fake.reset();
        // Set after the reset above, so that the test starts with exactly this account for amy.
        m_fake.setAccount(kLfLearner, RewardDocs::centreLearner().withPolicy().map());
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = m_fake.origin();
        m_firestore.connectApp(values, m_google);
        m_fixture = std::make_unique<DatabaseFixture>();
        // The app's own database is opened and awaited between the fixture, which gives the path,
        // and the side connection, which reads the same file.
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        startRewardTestSession(m_secure);
        // The journal, the cloud service and the progress provider are shared by the whole
        // process. Without these resets one test's sections or settings would show up in the next.
        LessonRewardJournal::instance().resetForTesting();
        ArcadeCloudService::Timing timing;
        // Two seconds are well below the five that tests spin for, so a request that gets no
        // answer can run out within such a wait.
        timing.requestLimit = std::chrono::seconds(2);
        ArcadeCloudService::resetForTesting(timing);
        resetPlayProgressProviderForTests();
        // QTest calls init() for each test and each data row, while m_dir lasts for the run.
        // Counting up gives prefs-1.ini, prefs-2.ini and so on, so no test finds progress that an
        // earlier one saved.
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_prefsFiles)));
        RouteTable routes;
        // The page under the player. It is what remains on top when the player's page is popped.
        routes.insert(QStringLiteral("/"), [](const RouteSettings &) { return new QWidget; });
        routes.insert(QStringLiteral("/arcade"), [this](const RouteSettings &settings) {
            // Records the slug that the finish hands to the arcade route. The plain widget then
            // serves as the arcade page until the test pops it.
            m_arcadeOpened.append(settings.arguments.toMap().value(QStringLiteral("slug")).toString());
            return new QWidget;
        });
        m_nav = std::make_unique<Navigator>(routes, QStringLiteral("/"));
        m_nav->resize(800, 600);
        m_nav->show();
        // A fresh result is needed: one already completed by the previous test would end the waits
        // for m_popped at once.
        m_popped = SharedResult<QVariant>();
        m_arcadeOpened.clear();
        m_unhandled = 0;
    }

    void cleanup()
    {
        // Background tasks may still use the player, the preferences or the database, so teardown
        // starts only once none is running.
        QTRY_COMPARE(ErrorZone::running(), 0);
        // The player is null for a test that never called openPlayer(). Otherwise its dispose() is
        // awaited while the navigator, preferences and database still exist.
        if (m_player)
            awaitTask(m_player->dispose());
        m_player.reset();
        m_nav.reset();
        // Gives the event loop a turn for what the player and navigator left queued, such as
        // deferred deletions, before the preferences and database go.
        QTest::qWait(0);
        m_prefs.reset();
        m_side.reset();
        m_fixture.reset();
        ArcadeCloudService::resetForTesting();
        RewardAccountStore::instance().resetForTesting();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
        FirebaseFirestore::resetForTesting();
        resetPlayProgressProviderForTests();
        // Compared last, so that an exception during the teardown above fails the test too.
        QCOMPARE(m_unhandled, 0);
    }

    void receiptLimitDefaultsToEightSeconds()
    {
        // No limit is passed, so the value read back is the constructor's default. The other tests
        // get the same limit unless they hand openPlayer() a shorter one.
        VaduZizovuController player(VaduZizovuArguments{}, nullptr, [] { return ArcadeAudioService::create(); },
                                    m_prefs.get());
        QCOMPARE(player.lessonReceiptLimit(), std::chrono::milliseconds(8000));
    }

    void earlyEnds_data()
    {
        QTest::addColumn<LfEarlyEnd>("end");
        QTest::addColumn<QString>("notice");
        // An empty text means that no log line is expected and the count is skipped. An empty
        // notice, in contrast, is compared: the snack bar must then have stayed silent.
        QTest::addColumn<QString>("logged");
        QTest::newRow("nothing done") << LfEarlyEnd::nothingDone << kLfNothingDone << QString();
        QTest::newRow("blank story") << LfEarlyEnd::blankStory << QString()
                                     << QStringLiteral("⚠️ Cannot complete lesson without a story slug for amy");
        QTest::newRow("account of another scope") << LfEarlyEnd::otherScopeAccount
                                                   << LessonSectionStart::kAccountChangedReopen << QString();
    }

    void earlyEnds()
    {
        QFETCH(LfEarlyEnd, end);
        QFETCH(QString, notice);
        QFETCH(QString, logged);

        VaduZizovuController &player = openPlayer({QStringLiteral("eye_kinetics"), QStringLiteral("reading")});
        // With a section done, the finish gets past the "nothing done" stop, so the stop that
        // shows is the one the row asks for.
        if (end != LfEarlyEnd::nothingDone)
            markDone({"eye_kinetics"});
        if (end == LfEarlyEnd::blankStory)
            player.state().story = QStringLiteral("  ");
        if (end == LfEarlyEnd::otherScopeAccount)
            awaitTask(RewardAccountStore::instance().markUpgradeRequired(kLfLearner, lfScopeOf(QStringLiteral("u9"))));
        // Checked here and again after the finish: storing the progress is the work of finish()
        // itself, even when it stops early.
        QVERIFY(!progressKept());

        LogCapture log;
        awaitTask(player.finish());
        QCOMPARE(m_nav->snackBarMessage(), notice);
        if (!logged.isEmpty())
            QCOMPARE(log.count(logged), 1);
        // The prefix marks a finish that failed at a stage, as in rewardJournal(). These stops are
        // ordinary ends and must not be logged that way.
        QVERIFY(!log.contains(QStringLiteral("[lesson-finish]")));
        QVERIFY(progressKept());
        QVERIFY(playerOpen());
        QVERIFY(!player.state().finishing);
        QCOMPARE(resultRows(), 0);
        QVERIFY(lessonCompletions().isEmpty());
        QVERIFY(!m_page->findChild<LessonCelebration *>());
    }

    void partialLessonIsReportedAndClosesWithTrue()
    {
        VaduZizovuController &player = openPlayer({QStringLiteral("eye_kinetics"), QStringLiteral("perceptual_reading"),
                                                   QStringLiteral("writing"), QStringLiteral("spelling"),
                                                   QStringLiteral("reading")});
        // One section of five is done, which makes the lesson "partial": the summary still appears
        // and the lesson is reported, but with 0 XP.
        markDone({"eye_kinetics"});
        QVERIFY(finishThroughSummary() != kLfNoSummary);

        QVERIFY(detail::spinUntil([&] { return m_popped.isDone(); }, 5000));
        // The page was opened without returnLessonResult, so it is popped with a plain true.
        // homeTaskReturnsTheCompletionRecord() shows the map that comes back otherwise.
        QCOMPARE(m_popped.get(), QVariant(true));
        QCOMPARE(lessonCompletions().size(), 1);
        const QJsonObject result = lessonCompletions().first().json().toObject().value(QStringLiteral("result")).toObject();
        QCOMPARE(result.value(QStringLiteral("lesson_status")).toString(), QStringLiteral("partial"));
        QCOMPARE(result.value(QStringLiteral("xpAwarded")).toInteger(), 0);
        // SUM over no rows is NULL, and COALESCE turns that into 0, so the check holds whether or
        // not a progress row was made.
        QCOMPARE(m_side->value(QStringLiteral("SELECT COALESCE(SUM(xp_total), 0) FROM student_progress")).toInt(), 0);
        // The session id is taken from the request that was sent, which ties the stored row to the
        // reported lesson instead of merely counting rows.
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM results WHERE type = 'lesson_done' AND session_id = ?"),
                               {result.value(QStringLiteral("sessionId")).toString()})
                     .toInt(),
                 1);
        QVERIFY(!progressKept());
        QCOMPARE(lessonFinishStageName(player.state().finishStage), QStringLiteral("summary"));
    }

    void arcadeKeepsProgressAndOpensOverThePlayer()
    {
        VaduZizovuController &player = openPlayer({QStringLiteral("eye_kinetics")});
        markDone({"eye_kinetics"});
        // Turned on first, so that both changes can be seen: off while the arcade is open, on
        // again once the player is back.
        awaitTask(player.lessonAudio().setActive(true));
        SharedResult<> done = startFinish(true);
        QVERIFY(closeSummary() != kLfNoSummary);

        QVERIFY(detail::spinUntil([&] { return m_arcadeOpened.size() == 1; }, 5000));
        QCOMPARE(m_arcadeOpened, QStringList{kLfLearner});
        QVERIFY(m_nav->topPage() != m_page.data());
        QVERIFY(m_page);
        QVERIFY(!player.lessonAudio().isActive());
        // The finish is still running while the arcade is open: finishing stays set and its result
        // isn't done. The lesson was already reported, yet its progress is kept.
        QVERIFY(player.state().finishing);
        QVERIFY(progressKept());
        QCOMPARE(lessonCompletions().size(), 1);
        QVERIFY(!done.isDone());

        // Pops the arcade page, which lets the waiting finish end. The player is on top again, and
        // m_popped stays open because its own page was never popped.
        QVERIFY(m_nav->pop());
        QVERIFY(detail::spinUntil([&] { return done.isDone(); }, 5000));
        QVERIFY(playerOpen());
        QVERIFY(!player.state().finishing);
        QVERIFY(player.lessonAudio().isActive());
        QVERIFY(progressKept());
        QVERIFY(!m_popped.isDone());
    }

    void homeTaskReturnsTheCompletionRecord()
    {
        VaduZizovuController &player = openPlayer({QStringLiteral("eye_kinetics")}, true);
        // The padding has to be trimmed: both the returned record and the request path below carry
        // "as1".
        player.state().homeTaskId = QStringLiteral("  as1 ");
        markDone({"eye_kinetics"});
        QVERIFY(finishThroughSummary() != kLfNoSummary);

        QVERIFY(detail::spinUntil([&] { return m_popped.isDone(); }, 5000));
        const QVariantMap result = m_popped.get().toMap();
        QCOMPARE(result.value(QStringLiteral("backendSubmitted")), QVariant(true));
        QCOMPARE(result.value(QStringLiteral("homeTaskId")), QVariant(QStringLiteral("as1")));
        QCOMPARE(result.value(QStringLiteral("studentSlug")), QVariant(kLfLearner));
        QCOMPARE(requestsTo(QStringLiteral("/catchup-assignments/as1/completed")).size(), 1);
        // The lesson XP record wrote the lesson row; the finish only gave it the lesson's metadata.
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM results WHERE type = 'lesson_done'")).toInt(), 1);
        // A home task is reported through its catchup assignment instead, so the usual completion
        // route gets nothing.
        QVERIFY(lessonCompletions().isEmpty());
    }

    void rewardJournal_data()
    {
        QTest::addColumn<LfJournalRow>("row");
        QTest::addColumn<qint64>("xp");
        QTest::addColumn<qint64>("revezUnits");
        // The number of pending rewards the record must report; -1 marks the row where the finish
        // has to stop and no record is returned.
        QTest::addColumn<int>("pending");
        QTest::newRow("done section without a row") << LfJournalRow::missing << qint64(0) << qint64(0) << 1;
        QTest::newRow("settled receipt") << LfJournalRow::settledReceipt << qint64(12) << qint64(1500) << 0;
        QTest::newRow("receipt that is no JSON") << LfJournalRow::unreadableReceipt << qint64(0) << qint64(0) << -1;
    }

    void rewardJournal()
    {
        QFETCH(LfJournalRow, row);
        QFETCH(qint64, xp);
        QFETCH(qint64, revezUnits);
        QFETCH(int, pending);

        storeAccount();
        VaduZizovuController &player = openPlayer({QStringLiteral("eye_kinetics"), QStringLiteral("reading")}, true);
        QVERIFY(awaitTask(player.sectionStart().prepareLessonReward()));
        QVERIFY(player.state().rewardSession);
        // Copied, because a completed finish clears the session from the state, while the journal
        // is still asked for its rows afterwards.
        const LessonRewardSession session = *player.state().rewardSession;
        markDone({"eye_kinetics"});
        LessonRewardJournal &journal = LessonRewardJournal::instance();
        // Both receipt rows take the regular path of completing and then settling the section with
        // 12 XP and 1500 units. The "missing" row skips it, so the finish meets a done section
        // that the journal doesn't know.
        if (row != LfJournalRow::missing) {
            awaitTask(journal.completeSection(session.ownerScope(), kLfLearner, session.sessionId(), QStringLiteral("eye_kinetics")));
            awaitTask(journal.settleSection(session.ownerScope(), kLfLearner, session.sessionId(), QStringLiteral("eye_kinetics"),
                                            false, QVariantMap{{"xpAwarded", qint64(12)}, {"revezAwardedUnits", qint64(1500)}}));
        }
        // The journal was given a well-formed receipt above, so the damage is done behind its back
        // through the side connection.
        if (row == LfJournalRow::unreadableReceipt)
            QVERIFY(m_side->exec(QStringLiteral("UPDATE rewards_lesson_sections SET receipt = 'not json'")));

        LogCapture log;
        if (pending < 0) {
            // No summary appears on this path, so the finish can be awaited directly.
            awaitTask(player.finish());
            const QString text = QStringLiteral("Lesson submission stopped while checking reward evidence. Keep the app data "
                                                "and give support this code: LESSON_FINISH_REWARDS.");
            QCOMPARE(m_nav->snackBarMessage(), text);
            QCOMPARE(log.count(QStringLiteral("[lesson-finish] ") + text), 1);
            QVERIFY(playerOpen());
            QVERIFY(!player.state().finishing);
            // The reward session and the progress survive the stop and nothing is reported, so the
            // lesson isn't treated as finished.
            QVERIFY(player.state().rewardSession);
            QVERIFY(progressKept());
            QVERIFY(lessonCompletions().isEmpty());
            return;
        }
        QVERIFY(finishThroughSummary() != kLfNoSummary);
        QVERIFY(detail::spinUntil([&] { return m_popped.isDone(); }, 5000));
        const QVariantMap result = m_popped.get().toMap();
        QCOMPARE(result.value(QStringLiteral("xpAwarded")).toLongLong(), xp);
        QCOMPARE(result.value(QStringLiteral("revezAwardedUnits")).toLongLong(), revezUnits);
        QCOMPARE(result.value(QStringLiteral("pendingSectionRewards")).toInt(), pending);
        const QList<QVariantMap> rows = awaitTask(journal.sectionRows(session.ownerScope(), kLfLearner, session.sessionId()));
        // One row in either case: the finish adds the missing one as pending, leaves a settled one
        // single, and makes none for "reading", which wasn't done.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("module")).toString(), QStringLiteral("eye_kinetics"));
        QVERIFY(!player.state().rewardSession);
        QVERIFY(!player.state().practiceOnly);
    }

    void receiptOfAFullLesson_data()
    {
        QTest::addColumn<LfReceiptRoute>("route");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("revezLine");
        const QString awaiting = QStringLiteral("Revez awaiting sync");
        // The receipt below awards 1500 units and the summary shows them as 1.5, so 1000 units
        // make one Revez.
        QTest::newRow("answered") << LfReceiptRoute::answers << false << QStringLiteral("+1.5 Revez");
        QTest::newRow("no receipt") << LfReceiptRoute::keepsNone << false << awaiting;
        QTest::newRow("hanging") << LfReceiptRoute::hangs << false << awaiting;
        // The service does hold a receipt here, but the completion is answered with 500. The
        // finish must then not ask for the receipt, and the summary falls back to the waiting
        // text.
        QTest::newRow("completion refused, not asked") << LfReceiptRoute::answers << true << awaiting;
    }

    void receiptOfAFullLesson()
    {
        QFETCH(LfReceiptRoute, route);
        QFETCH(bool, refused);
        QFETCH(QString, revezLine);

        const bool hangs = route == LfReceiptRoute::hangs;
        // The hanging case waits its limit out in full, so 300 ms take the place of the default
        // eight seconds.
        VaduZizovuController &player = openPlayer({QStringLiteral("eye_kinetics")}, false,
                                                  hangs ? std::chrono::milliseconds(300)
                                                        : VaduZizovuController::kLessonReceiptLimit);
        markDone({"eye_kinetics"});
        // The receipt path contains the session id, so the id is created before the finish in
        // order to prepare that route.
        const QString sessionId = awaitTask(player.steps().ensureSessionId());
        if (hangs)
            m_fake.failRoute(QStringLiteral("/lesson-rewards/") + sessionId, FakeReply::hang());
        if (route == LfReceiptRoute::answers)
            m_fake.setLessonReceipt(QStringLiteral("cloud-") + kLfLearner, sessionId,
                                    {{"xpAwarded", qint64(20)}, {"revezAwardedUnits", qint64(1500)}, {"reason", "eligible"}});
        if (refused)
            m_fake.backend().overrideRoute("POST", QStringLiteral("/v1/app/students/*"), FakeReply::json(QJsonObject(), 500));

        LogCapture log;
        QCOMPARE(finishThroughSummary(), revezLine);
        QVERIFY(detail::spinUntil([&] { return m_popped.isDone(); }, 5000));
        // Holds for the refused row as well: the completion is sent once and not repeated within
        // the test.
        QCOMPARE(lessonCompletions().size(), 1);
        // A hanging route may be reached or not within the short limit, depending on the machine.
        if (!hangs)
            QCOMPARE(requestsTo(QStringLiteral("/lesson-rewards/") + sessionId).size(), refused ? 0 : 1);
        QCOMPARE(log.count(QStringLiteral("Lesson reward will refresh on the next sync: ")), hangs ? 1 : 0);
        if (hangs) {
            // The abandoned request ends with its connection.
            m_fake.backend().reset();
            // Lets the event loop deliver the closed connection, so that the request's task can
            // end before cleanup() waits for background work.
            QTest::qWait(50);
        }
    }

    void failedStorageKeepsThePlayerOpen()
    {
        VaduZizovuController &player = openPlayer({QStringLiteral("eye_kinetics"), QStringLiteral("reading")});
        markDone({"eye_kinetics"});
        // SQLite now aborts each insert into results, so the finish meets a real database error at
        // its first result.
        QVERIFY(m_side->exec(QStringLiteral("CREATE TRIGGER refuse_results BEFORE INSERT ON results "
                                            "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        awaitTask(player.finish());

        QVERIFY(m_nav->snackBarMessage().endsWith(QStringLiteral("(LESSON_STORAGE_RESULTS)")));
        QVERIFY(playerOpen());
        QVERIFY(!player.state().finishing);
        // The stage stays where the finish failed, "results", although finishing has been cleared.
        QCOMPARE(lessonFinishStageName(player.state().finishStage), QStringLiteral("results"));
        QVERIFY(progressKept());
        QVERIFY(lessonCompletions().isEmpty());
    }

    // The lesson's results and its completion row commit together: when the row cannot be
    // queued, no result is kept either, and the finish says so as a storage failure.
    void resultsAreNeverKeptWithoutTheirCompletionRow()
    {
        VaduZizovuController &player = openPlayer({QStringLiteral("eye_kinetics"), QStringLiteral("reading")});
        markDone({"eye_kinetics"});
        // The WHEN clause limits the refusal to the completion row. Inserts into results still
        // succeed, so finding none afterwards proves that they were rolled back.
        QVERIFY(m_side->exec(QStringLiteral("CREATE TRIGGER refuse_completion BEFORE INSERT ON sync_queue "
                                            "WHEN NEW.op = 'LESSON_COMPLETED' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        awaitTask(player.finish());

        QVERIFY(m_nav->snackBarMessage().endsWith(QStringLiteral("(LESSON_STORAGE_RESULTS)")));
        QCOMPARE(lessonFinishStageName(player.state().finishStage), QStringLiteral("results"));
        QVERIFY(playerOpen());
        QVERIFY(progressKept());
        QCOMPARE(resultRows(), 0);
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE op = 'LESSON_COMPLETED'")).toInt(), 0);
        QVERIFY(lessonCompletions().isEmpty());
    }

    void failedScoringStillReportsTheLesson()
    {
        // The learner's progress row cannot be created, so the scoring fails.
        awaitTask(ProgressRows::getOrCreateStudentProgress(QStringLiteral("someone-else")));
        // Planted after the other learner's row is in and before the player opens, so it is amy's
        // row that gets refused.
        QVERIFY(m_side->exec(QStringLiteral("CREATE TRIGGER refuse_progress BEFORE INSERT ON student_progress "
                                            "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        openPlayer({QStringLiteral("eye_kinetics"), QStringLiteral("reading")});
        markDone({"eye_kinetics"});
        LogCapture log;
        QVERIFY(finishThroughSummary() != kLfNoSummary);

        QVERIFY(detail::spinUntil([&] { return m_popped.isDone(); }, 5000));
        QCOMPARE(log.count(QStringLiteral("⚠️ Gamification update failed: ")), 1);
        // Unlike a storage failure, failed scoring doesn't stop the finish: it leaves no result
        // row, logs one warning, and the lesson is still reported.
        QCOMPARE(resultRows(), 0);
        QCOMPARE(lessonCompletions().size(), 1);
    }

    void busyPlayerIgnoresASecondFinishAndSectionStarts()
    {
        VaduZizovuController &player = openPlayer({QStringLiteral("eye_kinetics"), QStringLiteral("reading")});
        markDone({"eye_kinetics"});
        // This finish is left waiting at its summary, which keeps the player busy for the calls
        // below.
        SharedResult<> first = startFinish();
        QVERIFY(detail::spinUntil([&] { return m_page->findChild<LessonCelebration *>() != nullptr; }, 5000));
        QVERIFY(player.state().finishing);
        // Awaiting this works only because the second call returns without a summary of its own; a
        // second dialog would have nobody to close it.
        awaitTask(player.finish());
        bool launched = false;
        // "reading" isn't done and could otherwise be started. While the finish runs, the launch
        // callback must not be called.
        awaitTask(player.sectionStart().startSection(lfIndexOf("reading"), [&launched]() -> QCoro::Task<bool> {
            launched = true;
            co_return true;
        }));
        QVERIFY(!launched);
        closeSummary();
        QVERIFY(detail::spinUntil([&] { return first.isDone(); }, 5000));
        // The second call left no trace: one completion was sent, and the stage is that of the
        // first finish.
        QCOMPARE(lessonCompletions().size(), 1);
        QVERIFY(m_popped.isDone());
        QCOMPARE(lessonFinishStageName(player.state().finishStage), QStringLiteral("summary"));
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included at the end of
// that same file.
KESTROVA_WIDGET_TEST_MAIN(LessonFinishTest)
#include "lesson_finish_test.moc"
