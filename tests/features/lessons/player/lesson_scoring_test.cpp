/*
 * Checks how a finished lesson becomes accuracy, XP, bonuses, quests, an unlocked story and an
 * upload, and how the award is copied to Firestore. The first group seeds result rows, runs
 * LessonScoring through score() and compares its outputs with the database, the sync queue and the
 * requests the fake servers saw. The second group tests the label functions and calls
 * mirrorLessonXpToFirestore directly, with its limits and failures. init() fixes the clock and
 * builds a player with a learner, level and story, because the scoring works on that player's
 * state.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "local/fake_firebase.h"
#include "local/fake_firestore.h"
#include "log_capture.h"
#include "local/reward_docs.h"
#include "reward_test_session.h"
#include "silent_audio.h"
#include "test_environment.h"

#include "core/app_config.h"
#include "core/app_exception.h"
#include "platform/assets/arcade_audio_player.h"
#include "platform/assets/asset_manifest_cache.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "data/database/learner_rows.h"
#include "data/database/progress_rows.h"
#include "data/database/result_rows.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/reward_account_snapshot.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/lessons/player/lesson_scoring.h"
#include "features/lessons/player/state/lesson_progress_store.h"
#include "features/lessons/player/state/play_progress_controller.h"
#include "features/lessons/player/vadu_zizovu_controller.h"
#include "platform/firebase/firebase_app.h"
#include "platform/firebase/firebase_firestore.h"
#include "platform/firebase/firebase_firestore_codec.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "features/services/app_services/arcade_audio_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

// Lets an optional double be a QTest data column; improvementLabels() needs the empty state for a
// learner with no earlier lesson.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {
const QString kScoringLearner = QStringLiteral("ana");
// Start of the log line written when the copy to Firestore fails. It has to match the logged text
// exactly: if that text changes, the checks for 0 such lines pass without proving anything, and
// only the checks for 1 fail.
const QString kScoringWarning = QStringLiteral("Firestore lesson XP mirror failed for ");

QStringList scoringProgressPath(const QString &slug)
{
    return {QStringLiteral("student_progress"), slug};
}

// An award lies below the learner's progress document under its session id, here
// student_progress/ana/lesson_awards/s1, so a session can have one award document at most.
QStringList scoringAwardPath(const QString &slug, const QString &session)
{
    return {QStringLiteral("student_progress"), slug, QStringLiteral("lesson_awards"), session};
}

const QString kScoringSession = QStringLiteral("s1");
const QString kScoringXpPath = QStringLiteral("/v1/app/xp/add");

// Fixed time of scoring, 14:07 on 2025-03-05: after the session rows seeded for 14:00 that day and
// after the earlier lesson of 2025-03-01.
QDateTime scoringNow()
{
    return QDateTime(QDate(2025, 3, 5), QTime(14, 7));
}

// One section's scored rows of a lesson session.
struct LscSection
{
    QString type;
    int total = 0;
    int correct = 0;
};

// What one scoring run left in its outputs, and the error it ended with.
struct LscRun
{
    // The scoring writes into figures and outcome by reference, so after an error they still show
    // what had been set before it.
    LessonFinishFigures figures;
    LessonScoringOutcome outcome;
    QString error;
};
} // namespace

class LessonScoringTest : public QObject
{
    Q_OBJECT

    FakeBackend m_backend;
    // Both Firebase fakes are built on m_backend, so they must stay declared after it: members are
    // constructed in the order of their declaration.
    FakeFirebase m_firebase{m_backend};
    FakeFirestore m_firestore{m_backend};
    // A second server for the app's own API, so XP uploads and Firestore requests can be counted
    // and made to fail separately.
    FakeBackend m_cloud;
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<SideConnection> m_side;
    QTemporaryDir m_dir;
    int m_prefsFiles = 0;
    std::unique_ptr<Preferences> m_prefs;
    // Holds a raw pointer to the preferences. It is declared after m_prefs and reset before it in
    // cleanup(), so it is destroyed first either way.
    std::unique_ptr<VaduZizovuController> m_player;

    // Writes one result row per section, all for the story ANT. The score is a percentage, 100.0 *
    // 31 / 32 = 96.875 for example; starting with 100.0 keeps the division out of integer
    // arithmetic. A section's total must not be 0.
    void seedSession(const QString &session, const QList<LscSection> &sections, const QString &taken)
    {
        for (const LscSection &section : sections) {
            const QVariantMap row{{QStringLiteral("student_slug"), kScoringLearner},
                                  {QStringLiteral("session_id"), session},
                                  {QStringLiteral("story"), QStringLiteral("ANT")},
                                  {QStringLiteral("type"), section.type},
                                  {QStringLiteral("total_questions"), section.total},
                                  {QStringLiteral("correct_answers"), section.correct},
                                  {QStringLiteral("score"), 100.0 * section.correct / section.total},
                                  {QStringLiteral("date_taken"), taken}};
            awaitTask(ResultRows::replaceResultForSession({section.type}, row));
        }
    }

    // The earlier lesson has its own session id and an earlier date, so it serves as the baseline
    // for the improvement bonus without being counted into the scored session.
    void seedPrevious(int total, int correct)
    {
        seedSession(QStringLiteral("p0"), {{QStringLiteral("comprehension"), total, correct}}, QStringLiteral("2025-03-01 09:00:00"));
    }

    // The defaults describe a completed lesson. receiptXp is 7, which no award expected in these
    // tests equals (they are 0, 20, 40, 50, 62 and 70), so a 7 in the output means that the given
    // value was kept.
    static LessonScoringInputs inputs(bool allDone = true, QList<int> required = {2, 4})
    {
        LessonScoringInputs in;
        in.slug = kScoringLearner;
        in.sessionId = kScoringSession;
        in.progressSessionId = QStringLiteral("progress-session");
        in.requiredIndices = std::move(required);
        in.allDone = allDone;
        in.receiptXp = 7;
        in.now = scoringNow();
        in.dateText = QStringLiteral("2025-03-05");
        return in;
    }

    // Fills both outputs with the receipt XP, then runs the scoring. An AppException becomes text
    // in error, so a test can check the failure together with the outputs it left; other exception
    // types are not caught here.
    LscRun score(const LessonScoringInputs &in)
    {
        LscRun run;
        run.figures.xpEarned = in.receiptXp;
        run.outcome.xpEarned = in.receiptXp;
        try {
            awaitTask(LessonScoring(*m_player).run(in, run.figures, run.outcome));
        } catch (const AppException &error) {
            run.error = error.toString();
        }
        return run;
    }

    int xpUploads() const { return m_cloud.requestCount("POST", kScoringXpPath); }

    // Gives an empty map when the learner has no progress row, so in the xp_total checks a missing
    // row reads as 0, just like a row with 0 XP.
    QVariantMap storedProgress()
    {
        return m_side->rows(QStringLiteral("SELECT * FROM student_progress WHERE student_slug = ?"), {kScoringLearner}).value(0);
    }

    static QStringList bonusTexts(const LessonScoringOutcome &outcome)
    {
        QStringList texts;
        for (const LessonBonusRow &row : outcome.bonusRows)
            texts << row.label + QLatin1Char('=') + QString::number(row.value);
        return texts;
    }

    static QStringList statisticsTexts(const LessonScoringOutcome &outcome)
    {
        QStringList texts;
        for (const LessonSummaryRow &row : outcome.statisticsRows)
            texts << row.first + QLatin1Char('=') + row.second;
        return texts;
    }

    // Counts only the paths of the Firestore API, because m_backend serves the Firebase fake as
    // well.
    int firestoreRequests() const
    {
        int count = 0;
        for (const FakeRequest &request : m_backend.requests())
            count += request.path.startsWith(QLatin1String("/v1/projects/")) ? 1 : 0;
        return count;
    }

    // A missing document gives an empty map, whose fields read as 0 or empty text; tests that need
    // to tell the difference ask for the field with contains() first.
    QVariantMap stored(const QStringList &path) const
    {
        const std::optional<QJsonObject> fields = m_firestore.fieldsOf(path);
        return fields ? FirestoreCodec::decodeFields(*fields) : QVariantMap();
    }

    // Awaits the whole copy. An error escaping from it would be thrown out of awaitTask(), so the
    // tests that simply call this also show that failures do not reach the caller.
    void mirror(const QString &slug, const QString &session, int xp, std::optional<double> previous, double accuracy)
    {
        awaitTask(mirrorLessonXpToFirestore(xp, previous, session, slug, accuracy));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FakeFirestore::writeFirebaseConfig());
        QVERIFY(m_dir.isValid());
        m_savedConfig = AppConfig::values();
        m_cloud.route("", QStringLiteral("/v1/app/*"), FakeReply::json(QJsonObject{{"ok", true}}));
        // Level 3 of the built-in stories: "ANT", then "FROG".
        AssetManifestCache::setBundleRootForTesting(QStringLiteral(":/launch_bundle"));
    }

    void cleanupTestCase()
    {
        AssetManifestCache::setBundleRootForTesting({});
        AppConfig::setForTesting(m_savedConfig);
    }

    void init()
    {
        m_backend.reset();
        m_cloud.reset();
        m_firebase.clear();
        m_firestore.clear();
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = m_cloud.baseUrl().toString();
        values.tenantApiBase = m_cloud.baseUrl().toString();
        m_firestore.connectApp(values, m_backend);
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        startRewardTestSession(m_secure);
        ArcadeCloudService::resetForTesting();
        // Errors of launched tasks are dropped here; the tests judge by outputs, queue rows and
        // requests instead.
        ErrorZone::setHandler([](std::exception_ptr) {});
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        // Set to the same moment as inputs().now, so a date taken from either source falls on
        // 2025-03-05.
        Clock::setNow(scoringNow());
        resetPlayProgressProviderForTests();
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_prefsFiles)));
        VaduZizovuArguments arguments;
        arguments.studentId = kScoringLearner;
        m_player = std::make_unique<VaduZizovuController>(
            arguments, nullptr,
            [] {
                return silentAudioService();
            },
            m_prefs.get());
        // The scoring works with this state: the speeds 120 and 30 come back as wpm and lpm in the
        // lesson-done row, and ANT is the story from which an unlock moves on.
        LessonPlayerState &state = m_player->state();
        state.student = QVariantMap{{QStringLiteral("slug"), kScoringLearner}, {QStringLiteral("name"), QStringLiteral("Ana")}};
        state.language = QStringLiteral("English");
        state.level = QStringLiteral("3");
        state.story = QStringLiteral("ANT");
        state.storyLabel = QStringLiteral("The Ant");
        state.readingWpm = 120;
        state.perceptReadingWpm = 30;
    }

    void cleanup()
    {
        // Background work such as an XP upload may still use the database and the session, so
        // nothing is taken down while a task is running.
        QTRY_COMPARE(ErrorZone::running(), 0);
        ErrorZone::resetHandler();
        ArcadeCloudService::resetForTesting();
        m_player.reset();
        m_prefs.reset();
        Clock::reset();
        m_side.reset();
        m_fixture.reset();
        RewardAccountStore::instance().resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
        FirebaseFirestore::resetForTesting();
    }

    // --- the scoring of a finished lesson ------------------------------------------------------

    void lessonXp_data()
    {
        QTest::addColumn<QList<int>>("current");      // total, correct of each of up to two sections
        QTest::addColumn<QList<int>>("previous");     // total, correct; empty: no earlier lesson
        QTest::addColumn<int>("xp");
        QTest::addColumn<QStringList>("bonuses");
        QTest::addColumn<QStringList>("statistics");
        QTest::addColumn<int>("quests");

        // Accuracy is pooled over all questions, (6 + 31) / (8 + 32) = 92.5%, and is not the mean
        // of 75% and 96.875%. XP is 20 for completion, 30 for accuracy and 12 for the gain, 62 in
        // all. The gain of 12.5 points is shown as +13% but pays 12.
        QTest::newRow("92.5 after 80") << QList<int>{8, 6, 32, 31} << QList<int>{10, 8} << 62
                                       << QStringList{"Lesson Complete=20", "Accuracy Bonus (93%)=30", "Improvement Bonus (+13%)=12"}
                                       << QStringList{"Lesson Accuracy=93%", "Previous Accuracy=80%", "Spelling=75% (6/8)",
                                                      "Comprehension=97% (31/32)"} << 2;
        // Without an earlier lesson the Previous Accuracy line is left out, but the improvement
        // row stays with the value 0: 20 + 20 + 0 = 40.
        QTest::newRow("85 first") << QList<int>{20, 17} << QList<int>{} << 40
                                  << QStringList{"Lesson Complete=20", "Accuracy Bonus (85%)=20", "Improvement Bonus (new baseline)=0"}
                                  << QStringList{"Lesson Accuracy=85%", "Spelling=85% (17/20)"} << 1;
        // A drop in accuracy earns no improvement bonus but takes nothing away either, so the 20
        // for completion remain.
        QTest::newRow("60 after 70") << QList<int>{10, 6} << QList<int>{10, 7} << 20
                                     << QStringList{"Lesson Complete=20", "Accuracy Bonus (60%)=0", "Improvement Bonus (no gain)=0"}
                                     << QStringList{"Lesson Accuracy=60%", "Previous Accuracy=70%", "Spelling=60% (6/10)"} << 1;
        // The gain of 30 points pays only 20, so the improvement bonus has an upper limit: 20 + 30
        // + 20 = 70.
        QTest::newRow("100 after 70") << QList<int>{10, 10} << QList<int>{10, 7} << 70
                                      << QStringList{"Lesson Complete=20", "Accuracy Bonus (100%)=30", "Improvement Bonus (+30%)=20"}
                                      << QStringList{"Lesson Accuracy=100%", "Previous Accuracy=70%", "Spelling=100% (10/10)"} << 2;
    }

    // Follows one award from the seeded rows to its last copy: outputs, progress row, controller
    // state, lesson-done row, upload and Firestore document must carry the same XP.
    void lessonXp()
    {
        QFETCH(QList<int>, current);
        QFETCH(QList<int>, previous);
        QFETCH(int, xp);
        QFETCH(QStringList, bonuses);
        QFETCH(QStringList, statistics);
        QFETCH(int, quests);
        if (!previous.isEmpty())
            seedPrevious(previous.at(0), previous.at(1));
        QList<LscSection> sections{{QStringLiteral("spelling"), current.at(0), current.at(1)}};
        // A data row has two or four numbers; the second pair, if present, becomes the
        // comprehension section.
        if (current.size() > 2)
            sections.append({QStringLiteral("comprehension"), current.at(2), current.at(3)});
        seedSession(kScoringSession, sections, QStringLiteral("2025-03-05 14:00:00"));
        // Another learner's row of the same session id is no row of this lesson.
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO results (student_slug, story, session_id, type, total_questions, "
                                            "correct_answers, score, date_taken) "
                                            "VALUES ('ben', 'ANT', 's1', 'spelling', 4, 1, 25, '2025-03-05 14:00:00')")));

        const LscRun run = score(inputs());
        QVERIFY2(run.error.isEmpty(), qPrintable(run.error));
        QCOMPARE(bonusTexts(run.outcome), bonuses);
        QCOMPARE(statisticsTexts(run.outcome), statistics);
        QCOMPARE(run.figures.xpEarned, xp);
        QCOMPARE(run.outcome.xpEarned, xp);
        // The learner has no progress before this run, so the new total equals the award.
        QCOMPARE(run.outcome.newTotalXp, xp);
        QCOMPARE(run.figures.previousAccuracy.has_value(), !previous.isEmpty());
        QCOMPARE(run.figures.sectionScoreMaps.size(), sections.size());
        const QVariantMap first = run.figures.sectionScoreMaps.first();
        QCOMPARE(first.value(QStringLiteral("type")).toString(), QStringLiteral("spelling"));
        QCOMPARE(first.value(QStringLiteral("totalQuestions")).toLongLong(), current.at(0));
        QCOMPARE(first.value(QStringLiteral("correctAnswers")).toLongLong(), current.at(1));
        QCOMPARE(first.value(QStringLiteral("accuracyPercent")).toDouble(), 100.0 * current.at(1) / current.at(0));
        // The session's own rows: the learner's section rows and the lesson-done row of the award.
        QCOMPARE(run.figures.sessionRows.size(), sections.size());
        for (const QVariantMap &row : run.figures.sessionRows)
            QCOMPARE(row.value(QStringLiteral("student_slug")).toString(), kScoringLearner);

        const QVariantMap progress = storedProgress();
        QCOMPARE(progress.value(QStringLiteral("xp_total")).toLongLong(), xp);
        QCOMPARE(progress.value(QStringLiteral("xp_today")).toLongLong(), xp);
        QCOMPARE(progress.value(QStringLiteral("streak_days")).toLongLong(), 1);
        QCOMPARE(progress.value(QStringLiteral("last_completed_date")).toString(), QStringLiteral("2025-03-05"));
        QCOMPARE(run.outcome.streak, 1);
        QCOMPARE(m_player->steps().progressCtrl()->state().lastXpEarned(), xp);
        QCOMPARE(m_player->steps().progressCtrl()->state().questsCompletedToday(), quests);
        const QVariantMap done = m_side->rows(QStringLiteral("SELECT * FROM results WHERE type = 'lesson_done'")).value(0);
        QCOMPARE(done.value(QStringLiteral("session_id")).toString(), kScoringSession);
        QCOMPARE(done.value(QStringLiteral("xp_awarded")).toLongLong(), xp);
        QCOMPARE(done.value(QStringLiteral("wpm")).toDouble(), 120.0);
        QCOMPARE(done.value(QStringLiteral("lpm")).toDouble(), 30.0);

        // The arrival of the upload is waited for before its body is read, as it need not have
        // come in when the scoring returns.
        QTRY_COMPARE(xpUploads(), 1);
        // Searches by path, since the server may have received other requests too. If none
        // matches, the empty object fails the checks below.
        const QJsonObject upload = [this] {
            for (const FakeRequest &request : m_cloud.requests()) {
                if (request.path == kScoringXpPath)
                    return request.json().toObject();
            }
            return QJsonObject();
        }();
        QCOMPARE(upload.value(QStringLiteral("studentSlug")).toString(), kScoringLearner);
        QCOMPARE(upload.value(QStringLiteral("xp")).toInt(), xp);
        QCOMPARE(upload.value(QStringLiteral("reason")).toString(), QStringLiteral("lesson_complete"));
        QCOMPARE(m_firestore.commitsApplied(), 1);
        QCOMPARE(stored(scoringAwardPath(kScoringLearner, kScoringSession)).value(QStringLiteral("xp_awarded")).toLongLong(), xp);
    }

    // With an account state given, the scoring only reports: accuracy and statistics are worked
    // out, but the XP stays at the receipt's 7, and total and rank follow the account. No award,
    // progress, quest, queue row or Firestore copy may be written.
    void accountStateOnlyScores()
    {
        seedPrevious(10, 7);
        seedSession(kScoringSession, {{QStringLiteral("spelling"), 10, 10}}, QStringLiteral("2025-03-05 14:00:00"));
        RewardDocs docs = RewardDocs::centreLearner(kScoringLearner);
        // A total of 1250 cannot come from the local rows, where 10 of 10 after 70% would earn 70,
        // so finding it in the outcome shows that the account was used.
        docs.set(QStringLiteral("account.xp.total"), 1250).set(QStringLiteral("account.xp.lesson"), 1200);
        LessonScoringInputs in = inputs();
        in.accountState = RewardAccountState{RewardAccountSnapshot::fromJson(docs.map(), kScoringLearner, RewardDocs::kTenant), false};
        QSignalSpy rebuilds(m_player.get(), &VaduZizovuController::stateChanged);

        const LscRun run = score(in);
        QVERIFY2(run.error.isEmpty(), qPrintable(run.error));
        QCOMPARE(run.figures.accuracy, 100.0);
        QCOMPARE(run.outcome.xpEarned, 7);
        QCOMPARE(run.figures.xpEarned, 7);
        QCOMPARE(run.outcome.newTotalXp, 1250);
        QCOMPARE(run.outcome.rank->rank, 3);
        QVERIFY(run.outcome.bonusRows.isEmpty());
        QVERIFY(run.outcome.achievements.isEmpty());
        QCOMPARE(run.outcome.streak, 0);
        QVERIFY(!run.outcome.unlock.unlocked);
        QCOMPARE(statisticsTexts(run.outcome).first(), QStringLiteral("Lesson Accuracy=100%"));
        QCOMPARE(m_player->state().story, QStringLiteral("ANT"));
        QCOMPARE(rebuilds.count(), 0);
        QCOMPARE(m_player->steps().progressCtrl()->state().lastXpEarned(), 7);
        QCOMPARE(m_player->steps().progressCtrl()->state().questsCompletedToday(), 0);

        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM results WHERE type = 'lesson_done'")).toInt(), 0);
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM student_progress")).toInt(), 0);
        // The quest table may not exist if nothing has created it. The first half then decides,
        // and || skips the second query, which would fail on a missing table.
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'student_daily_quests'")).toInt() == 0
                     || m_side->value(QStringLiteral("SELECT COUNT(*) FROM student_daily_quests")).toInt() == 0,
                 true);
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE op = 'XP_ADD'")).toInt(), 0);
        QCOMPARE(m_firestore.transactionsBegun(), 0);
    }

    // With steps left open no XP is awarded, and both outputs change from the receipt's 7 to 0.
    // One quest is stored as completed before the run, so a count of 2 afterwards would mean that
    // the perfect spelling section had completed another.
    void partialLessonEnsuresQuestsOnly()
    {
        seedSession(kScoringSession, {{QStringLiteral("spelling"), 10, 10}}, QStringLiteral("2025-03-05 14:00:00"));
        awaitTask(ProgressRows::upsertDailyQuest(QStringLiteral("PERFECT_COMP"), QStringLiteral("2025-03-05"),
                                                        kScoringLearner, 1, 1, true));
        const LscRun run = score(inputs(false));
        QVERIFY2(run.error.isEmpty(), qPrintable(run.error));
        QCOMPARE(run.outcome.xpEarned, 0);
        QCOMPARE(run.figures.xpEarned, 0);
        QVERIFY(run.outcome.bonusRows.isEmpty());
        // The three quests exist, and only the one complete before counts: a perfect spelling
        // section does not complete its quest without an award.
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM student_daily_quests")).toInt(), 3);
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM student_daily_quests WHERE completed = 1")).toInt(), 1);
        QCOMPARE(m_player->steps().progressCtrl()->state().questsCompletedToday(), 1);
        QCOMPARE(m_player->steps().progressCtrl()->state().lastXpEarned(), 0);
        QCOMPARE(storedProgress().value(QStringLiteral("xp_total")).toLongLong(), 0);
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE op = 'XP_ADD'")).toInt(), 0);
        QCOMPARE(m_firestore.transactionsBegun(), 0);
    }

    // The first run earns 20 + 20 = 40. The second finds the session already awarded, earns 0,
    // shows no bonus rows and reports the unchanged total of 40. Queue row, upload and Firestore
    // commit must each stay at one.
    void sameSessionTwiceAwardsOnce()
    {
        seedSession(kScoringSession, {{QStringLiteral("spelling"), 20, 17}}, QStringLiteral("2025-03-05 14:00:00"));
        const LscRun first = score(inputs());
        QCOMPARE(first.outcome.xpEarned, 40);
        const LscRun second = score(inputs());
        QVERIFY2(second.error.isEmpty(), qPrintable(second.error));
        QCOMPARE(second.outcome.xpEarned, 0);
        QVERIFY(second.outcome.bonusRows.isEmpty());
        QCOMPARE(second.outcome.newTotalXp, 40);
        QCOMPARE(storedProgress().value(QStringLiteral("xp_total")).toLongLong(), 40);
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE op = 'XP_ADD'")).toInt(), 1);
        QTRY_COMPARE(xpUploads(), 1);
        QCOMPARE(m_firestore.commitsApplied(), 1);
    }

    // The award and its upload commit together: when the upload row cannot be written, no XP is
    // kept that the backend would never hear of, and the failure reaches the finish.
    void awardIsNeverKeptWithoutItsUpload()
    {
        seedSession(kScoringSession, {{QStringLiteral("spelling"), 20, 17}}, QStringLiteral("2025-03-05 14:00:00"));
        // Makes the queue insert fail. ABORT undoes only the failing statement, so the missing
        // award and total below show that the scoring rolled back its surrounding transaction too.
        QVERIFY(m_side->exec(QStringLiteral("CREATE TRIGGER refuse_upload BEFORE INSERT ON sync_queue WHEN NEW.op = 'XP_ADD' "
                                            "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")));
        const LscRun failed = score(inputs());
        QVERIFY2(failed.error.contains(QStringLiteral("refused by the test")), qPrintable(failed.error));
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM results WHERE type = 'lesson_done'")).toInt(), 0);
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE op = 'XP_ADD'")).toInt(), 0);
        QCOMPARE(storedProgress().value(QStringLiteral("xp_total")).toLongLong(), 0);

        QVERIFY(m_side->exec(QStringLiteral("DROP TRIGGER refuse_upload")));
        // The same session is scored again and earns the full 40; an award left over from the
        // failed run would have turned this into a repeat worth 0.
        const LscRun run = score(inputs());
        QVERIFY2(run.error.isEmpty(), qPrintable(run.error));
        QCOMPARE(run.outcome.xpEarned, 40);
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE op = 'XP_ADD'")).toInt(), 1);
        QTRY_COMPARE(xpUploads(), 1);
    }

    // The server answers the upload with 503. The scoring still succeeds and keeps its XP, and the
    // queue row must not become done, so that the upload is not lost. The Firestore copy does not
    // depend on the upload and is committed all the same.
    void unsentUploadStaysQueued()
    {
        m_cloud.overrideRoute("POST", kScoringXpPath, FakeReply::empty(503));
        seedSession(kScoringSession, {{QStringLiteral("spelling"), 20, 17}}, QStringLiteral("2025-03-05 14:00:00"));
        const LscRun run = score(inputs());
        QVERIFY2(run.error.isEmpty(), qPrintable(run.error));
        QCOMPARE(run.outcome.xpEarned, 40);
        QCOMPARE(xpUploads(), 1);
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE op = 'XP_ADD' AND status <> 'done'")).toInt(), 1);
        QCOMPARE(m_firestore.commitsApplied(), 1);
    }

    // Without a session id no result rows belong to the lesson, so accuracy is 0 and only the 20
    // for completion are earned. Award and queued upload are then filed under progressSessionId.
    void blankSessionAwardsUnderTheProgressSession()
    {
        LessonScoringInputs in = inputs();
        in.sessionId.clear();
        const LscRun run = score(in);
        QVERIFY2(run.error.isEmpty(), qPrintable(run.error));
        QCOMPARE(run.figures.accuracy, 0.0);
        QCOMPARE(run.outcome.xpEarned, 20);
        QCOMPARE(m_side->value(QStringLiteral("SELECT session_id FROM results WHERE type = 'lesson_done'")).toString(),
                 QStringLiteral("progress-session"));
        const QByteArray payload = m_side->value(QStringLiteral("SELECT payload_json FROM sync_queue WHERE op = 'XP_ADD'")).toByteArray();
        QCOMPARE(QJsonDocument::fromJson(payload).object().value(QStringLiteral("sessionId")).toString(), QStringLiteral("progress-session"));
        // The mirror has no session id of its own to name the award by.
        QCOMPARE(m_firestore.transactionsBegun(), 0);
    }

    void unlock_data()
    {
        QTest::addColumn<QList<int>>("required");
        QTest::addColumn<bool>("unlocked");
        // The rows differ only in index 4 against index 3 among the required steps; the perfect
        // comprehension result is the same in both.
        QTest::newRow("reading section required") << QList<int>{2, 4} << true;
        QTest::newRow("no reading section") << QList<int>{2, 3} << false;
    }

    // An unlock moves the learner from ANT to FROG, the next story of level 3. The story index
    // goes from 0 to 1, the learner row and the player's state follow, the label of the old story
    // is dropped, and stateChanged fires once. Without it the story stays ANT, while the
    // achievements are the same.
    void unlock()
    {
        QFETCH(QList<int>, required);
        QFETCH(bool, unlocked);
        // The learner's row has to exist, because the test reads its online_story after the run.
        QVERIFY(awaitTask(LearnerRows::upsertStudentFromApi(
            {{"slug", kScoringLearner}, {"name", "Ana"}, {"online_level", "3"}, {"online_story", "ANT"}}, QStringLiteral("5"))));
        seedSession(kScoringSession, {{QStringLiteral("comprehension"), 10, 10}}, QStringLiteral("2025-03-05 14:00:00"));
        QSignalSpy rebuilds(m_player.get(), &VaduZizovuController::stateChanged);

        const LscRun run = score(inputs(true, required));
        QVERIFY2(run.error.isEmpty(), qPrintable(run.error));
        QCOMPARE(run.outcome.unlock.unlocked, unlocked);
        const LessonPlayerState &state = m_player->state();
        const QVariantMap progress = storedProgress();
        QCOMPARE(progress.value(QStringLiteral("unlocked_level")).toInt(), unlocked ? 3 : 1);
        QCOMPARE(progress.value(QStringLiteral("unlocked_story_index")).toInt(), unlocked ? 1 : 0);
        QCOMPARE(progress.value(QStringLiteral("last_story_slug")).toString(), unlocked ? QStringLiteral("FROG") : QStringLiteral("ANT"));
        QCOMPARE(state.story, unlocked ? QStringLiteral("FROG") : QStringLiteral("ANT"));
        QCOMPARE(state.level, QStringLiteral("3"));
        QCOMPARE(state.storyLabel.has_value(), !unlocked);
        QCOMPARE(rebuilds.count(), unlocked ? 1 : 0);
        QCOMPARE(m_side->value(QStringLiteral("SELECT online_story FROM students WHERE slug = ?"), {kScoringLearner}).toString(),
                 unlocked ? QStringLiteral("FROG") : QStringLiteral("ANT"));
        QCOMPARE(run.outcome.achievements, (QStringList{QStringLiteral("FIRST_LESSON"), QStringLiteral("PERFECT_COMP")}));
    }

    // The player closes while the scoring waits for its first read: the stored steps still run to
    // the end with the values the player had, and nothing touches the closed player.
    void playerClosedDuringScoringStillRecords()
    {
        seedSession(kScoringSession, {{QStringLiteral("comprehension"), 10, 10}}, QStringLiteral("2025-03-05 14:00:00"));
        LscRun run;
        // The player is destroyed while this task is suspended, and the temporary LessonScoring
        // ends with this statement, so the task may not rely on either after its first wait. The
        // local figures and outcome, written by reference, have to outlive the task.
        QCoro::Task<> task = LessonScoring(*m_player).run(inputs(true, {2, 4}), run.figures, run.outcome);
        m_player.reset();
        awaitTask(std::move(task));
        // 20 for completion and 30 for full accuracy, with nothing for improvement on a first
        // lesson.
        QCOMPARE(run.outcome.newTotalXp, 50);
        // Index 4 is among the required steps, yet no story is unlocked once the player is gone,
        // and ANT stays the last story.
        QCOMPARE(run.outcome.unlock.unlocked, false);
        QCOMPARE(storedProgress().value(QStringLiteral("xp_total")).toLongLong(), 50);
        QCOMPARE(storedProgress().value(QStringLiteral("last_story_slug")).toString(), QStringLiteral("ANT"));
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE op = 'XP_ADD'")).toInt(), 1);
    }

    void failedSaveKeepsWhatWasComputed()
    {
        seedSession(kScoringSession, {{QStringLiteral("spelling"), 20, 17}}, QStringLiteral("2025-03-05 14:00:00"));
        // Creates the progress row before the trigger is installed, so the award's write finds a
        // stored streak to keep.
        awaitTask(ProgressRows::getOrCreateStudentProgress(kScoringLearner));
        // The award's own write keeps the stored streak; only the final save carries the new one.
        QVERIFY(m_side->exec(QStringLiteral("CREATE TRIGGER refuse_progress BEFORE INSERT ON student_progress "
                                            "WHEN NEW.streak_days > 0 BEGIN SELECT RAISE(ABORT, 'progress refused'); END")));
        const LscRun run = score(inputs());
        QVERIFY2(run.error.contains(QStringLiteral("progress refused")), qPrintable(run.error));
        QCOMPARE(run.figures.accuracy, 85.0);
        // Both XP outputs still hold the receipt's 7, because the failed save came before they
        // were replaced, while accuracy, new total and bonus rows were already set and remain.
        QCOMPARE(run.figures.xpEarned, 7);
        QCOMPARE(run.outcome.xpEarned, 7);
        QCOMPARE(run.outcome.newTotalXp, 40);
        QCOMPARE(run.outcome.bonusRows.size(), 3);
        // The award written before the failure stays with its upload queued beside it, for a
        // later drain; nothing is sent or mirrored now.
        QCOMPARE(storedProgress().value(QStringLiteral("xp_total")).toLongLong(), 40);
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE op = 'XP_ADD' AND status = 'pending'")).toInt(), 1);
        QCOMPARE(xpUploads(), 0);
        QCOMPARE(m_firestore.transactionsBegun(), 0);
    }

    // A slug of spaces counts as blank. The run returns without an error and leaves the outputs as
    // score() filled them: accuracy 0, XP 7 and no statistics, although rows for the session
    // exist.
    void blankLearnerIsNotScored()
    {
        seedSession(kScoringSession, {{QStringLiteral("spelling"), 20, 17}}, QStringLiteral("2025-03-05 14:00:00"));
        LessonScoringInputs in = inputs();
        in.slug = QStringLiteral("  ");
        const LscRun run = score(in);
        QVERIFY(run.error.isEmpty());
        QCOMPARE(run.figures.accuracy, 0.0);
        QCOMPARE(run.outcome.xpEarned, 7);
        QVERIFY(run.outcome.statisticsRows.isEmpty());
    }

    void improvementLabels_data()
    {
        QTest::addColumn<std::optional<double>>("previous");
        QTest::addColumn<double>("accuracy");
        QTest::addColumn<QString>("label");
        QTest::newRow("first lesson") << std::optional<double>() << 85.0 << QStringLiteral("new baseline");
        // 92.5 - 80 = 12.5, which is rounded up to 13.
        QTest::newRow("gain rounds") << std::optional<double>(80.0) << 92.5 << QStringLiteral("+13%");
        QTest::newRow("drop") << std::optional<double>(70.0) << 60.0 << QStringLiteral("no gain");
        QTest::newRow("same") << std::optional<double>(70.0) << 70.0 << QStringLiteral("no gain");
        // The gain of 0.4 rounds to 0 and is therefore shown as no gain, not as +0%.
        QTest::newRow("below a half") << std::optional<double>(70.0) << 70.4 << QStringLiteral("no gain");
        // Both values are brought into the range 0 to 100 first: -20 becomes 0 and 130 becomes
        // 100, so the label is +100% and not +150%.
        QTest::newRow("clamped") << std::optional<double>(-20.0) << 130.0 << QStringLiteral("+100%");
    }

    void improvementLabels()
    {
        QFETCH(std::optional<double>, previous);
        QFETCH(double, accuracy);
        QFETCH(QString, label);
        QCOMPARE(formatImprovementLabel(previous, accuracy), label);
    }

    // The expected labels show the rule: blanks around the key are cut off, underscores separate
    // words, empty words are dropped, and the first letter of a word is raised. The other letters
    // keep their case, so READING is not lowered.
    void sectionLabels_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("label");
        QTest::newRow("fixed") << QStringLiteral(" Perceptual_Spelling_Adv ") << QStringLiteral("Perceptual Spelling Adv");
        QTest::newRow("comprehension") << QStringLiteral("comprehension") << QStringLiteral("Comprehension");
        QTest::newRow("words") << QStringLiteral("eye_kinetics") << QStringLiteral("Eye Kinetics");
        QTest::newRow("empty words dropped") << QStringLiteral("word__hunt") << QStringLiteral("Word Hunt");
        QTest::newRow("case kept") << QStringLiteral("perceptual_READING") << QStringLiteral("Perceptual READING");
        QTest::newRow("empty") << QString() << QString();
    }

    void sectionLabels()
    {
        QFETCH(QString, type);
        QFETCH(QString, label);
        QCOMPARE(lessonSectionLabel(type), label);
    }

    // Copies the same award twice, first with blanks around both ids. The second call finds s1
    // already awarded, which it could not if the ids had been stored untrimmed, so only one commit
    // is applied.
    void mirrorAddsTheAwardOnce()
    {
        // The seeded totals are a fraction, a number held as text, and a game total that the copy
        // has to leave alone.
        m_firestore.seedDocument(scoringProgressPath(kScoringLearner),
                                 FirestoreCodec::encodeFields({{QStringLiteral("xp_total"), 100.6},
                                                               {QStringLiteral("xp_lesson_total"), QStringLiteral("40")},
                                                               {QStringLiteral("xp_game_total"), 7}}));
        LogCapture log;
        mirror(QStringLiteral(" ana "), QStringLiteral(" s1 "), 62, 80.0, 120.0);
        mirror(kScoringLearner, QStringLiteral("s1"), 62, 80.0, 92.5);
        QCOMPARE(log.count(kScoringWarning), 0);
        QCOMPARE(m_firestore.commitsApplied(), 1);

        const QVariantMap progress = stored(scoringProgressPath(kScoringLearner));
        // 100.6 + 62 is stored as the whole number 163; cutting off the fraction would give 162.
        // In the next check the text 40 is read as a number, 40 + 62 = 102.
        QCOMPARE(progress.value(QStringLiteral("xp_total")).toLongLong(), 163);
        QCOMPARE(progress.value(QStringLiteral("xp_lesson_total")).toLongLong(), 102);
        QCOMPARE(progress.value(QStringLiteral("xp_game_total")).toLongLong(), 7);
        QCOMPARE(progress.value(QStringLiteral("student_slug")).toString(), kScoringLearner);
        QCOMPARE(progress.value(QStringLiteral("last_session_id")).toString(), QStringLiteral("s1"));
        // The accuracy of 120 passed to the first call is limited to 100, here and in the award.
        QCOMPARE(progress.value(QStringLiteral("last_lesson_accuracy_percent")).toDouble(), 100.0);
        QVERIFY(progress.contains(QStringLiteral("updatedAt")));

        const QVariantMap award = stored(scoringAwardPath(kScoringLearner, QStringLiteral("s1")));
        QCOMPARE(award.value(QStringLiteral("xp_awarded")).toLongLong(), 62);
        QCOMPARE(award.value(QStringLiteral("sessionId")).toString(), QStringLiteral("s1"));
        QCOMPARE(award.value(QStringLiteral("studentSlug")).toString(), kScoringLearner);
        QCOMPARE(award.value(QStringLiteral("accuracy_percent")).toDouble(), 100.0);
        QCOMPARE(award.value(QStringLiteral("previous_accuracy_percent")).toDouble(), 80.0);
        QVERIFY(award.contains(QStringLiteral("awardedAt")));

        mirror(kScoringLearner, QStringLiteral("s2"), 40, std::nullopt, 85.0);
        const QVariantMap second = stored(scoringAwardPath(kScoringLearner, QStringLiteral("s2")));
        // With no earlier lesson the field is written as null, not left out. isNull() would be
        // true for an absent field as well, so contains() is checked first.
        QVERIFY(second.contains(QStringLiteral("previous_accuracy_percent")));
        QVERIFY(second.value(QStringLiteral("previous_accuracy_percent")).isNull());
    }

    // The award document alone decides: one already stored for s1 stops the copy, even though it
    // holds 5 XP and the call brings 40. A transaction is begun, but nothing is committed, so both
    // documents stay equal field for field.
    void existingAwardLeavesBothDocuments()
    {
        m_firestore.seedDocument(scoringAwardPath(kScoringLearner, QStringLiteral("s1")),
                                 FirestoreCodec::encodeFields({{QStringLiteral("xp_awarded"), 5}}));
        m_firestore.seedDocument(scoringProgressPath(kScoringLearner), FirestoreCodec::encodeFields({{QStringLiteral("xp_total"), 5}}));
        const QJsonObject award = *m_firestore.fieldsOf(scoringAwardPath(kScoringLearner, QStringLiteral("s1")));
        const QJsonObject progress = *m_firestore.fieldsOf(scoringProgressPath(kScoringLearner));
        mirror(kScoringLearner, QStringLiteral("s1"), 40, std::nullopt, 85.0);
        QCOMPARE(m_firestore.transactionsBegun(), 1);
        QCOMPARE(m_firestore.commitsApplied(), 0);
        QCOMPARE(*m_firestore.fieldsOf(scoringAwardPath(kScoringLearner, QStringLiteral("s1"))), award);
        QCOMPARE(*m_firestore.fieldsOf(scoringProgressPath(kScoringLearner)), progress);
    }

    // The first commit is refused as contended, and the copy runs a second transaction. The total
    // ends at 20 and not 40, so the refused attempt added nothing, and a retry that succeeds logs
    // no warning.
    void contendedCommitIsRetried()
    {
        m_firestore.contendedCommits = 1;
        LogCapture log;
        mirror(kScoringLearner, QStringLiteral("s1"), 20, 70.0, 60.0);
        QCOMPARE(log.count(kScoringWarning), 0);
        QCOMPARE(m_firestore.transactionsBegun(), 2);
        QCOMPARE(m_firestore.commitsApplied(), 1);
        QCOMPARE(stored(scoringProgressPath(kScoringLearner)).value(QStringLiteral("xp_total")).toLongLong(), 20);
    }

    // Where logged is false the copy is skipped in silence; in the other rows an id breaks
    // Firestore's rules for document ids and a warning is written. No request may go out in either
    // case.
    void mirrorSendsNothing_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("session");
        QTest::addColumn<int>("xp");
        QTest::addColumn<bool>("logged");
        QTest::newRow("no xp") << kScoringLearner << QStringLiteral("s1") << 0 << false;
        QTest::newRow("blank session") << kScoringLearner << QStringLiteral("  ") << 20 << false;
        QTest::newRow("blank slug") << QString() << QStringLiteral("s1") << 20 << false;
        QTest::newRow("blocked learner") << QStringLiteral("blocked") << QStringLiteral("s1") << 20 << false;
        // Firestore document ids may not contain a slash, be a single or double dot, or have the
        // form __x__; these three rows try a slash, the double dot and the reserved form.
        QTest::newRow("slug with a slash") << QStringLiteral("a/b") << QStringLiteral("s1") << 20 << true;
        QTest::newRow("dot-dot slug") << QStringLiteral("..") << QStringLiteral("s1") << 20 << true;
        QTest::newRow("reserved slug") << QStringLiteral("__x__") << QStringLiteral("s1") << 20 << true;
        // Firestore limits a document id to 1500 bytes. An ASCII letter takes one byte, so 1501
        // letters are one too many.
        QTest::newRow("long session") << kScoringLearner << QString(1501, QLatin1Char('s')) << 20 << true;
    }

    void mirrorSendsNothing()
    {
        QFETCH(QString, slug);
        QFETCH(QString, session);
        QFETCH(int, xp);
        QFETCH(bool, logged);
        // Blocks the learner within one scope. The key has to name the user, tenant and centre of
        // the session started in init(), or the block would not apply to this copy.
        if (slug == QLatin1String("blocked"))
            awaitTask(RewardAccountStore::instance().markUpgradeRequired(
                slug, RewardAccountStore::scopeKeyFor(QStringLiteral("u1"), RewardDocs::kTenant, RewardDocs::kCentre)));
        LogCapture log;
        mirror(slug, session, xp, 70.0, 80.0);
        QCOMPARE(log.count(kScoringWarning + slug.trimmed() + QStringLiteral(": [cloud_firestore/")), logged ? 1 : 0);
        QCOMPARE(firestoreRequests(), 0);
        QVERIFY(m_firestore.documentPaths().isEmpty());
    }

    // Counterpart of the row with 1501 letters: a session id of exactly 1500 is still stored.
    void longestSessionIdIsAccepted()
    {
        const QString session(1500, QLatin1Char('s'));
        mirror(kScoringLearner, session, 20, std::nullopt, 50.0);
        QCOMPARE(m_firestore.commitsApplied(), 1);
        QVERIFY(m_firestore.fieldsOf(scoringAwardPath(kScoringLearner, session)));
    }

    // A service that is down costs one warning and nothing more: the call returns normally and no
    // document is left behind.
    void unavailableServiceIsLoggedAndSwallowed()
    {
        m_firestore.failUnder({QStringLiteral("student_progress")}, FakeFirestore::Failure::unavailable);
        LogCapture log;
        mirror(kScoringLearner, QStringLiteral("s1"), 20, 70.0, 60.0);
        QCOMPARE(log.count(kScoringWarning + kScoringLearner + QStringLiteral(": [cloud_firestore/")), 1);
        QVERIFY(m_firestore.documentPaths().isEmpty());
    }
};

// The player is built without a page and no window is opened, so a main without GUI support is
// enough.
KESTROVA_GUILESS_TEST_MAIN(LessonScoringTest)
#include "lesson_scoring_test.moc"
