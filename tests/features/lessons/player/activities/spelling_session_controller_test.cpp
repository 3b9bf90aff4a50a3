/*
 * Drives a SpellingSessionController through loading, timed word flashes, answers, saving and redo
 * rounds, and checks what it publishes and what it stores. Tests move a shared manual clock to
 * pass the controller's pauses, while loading, database work and uploads run on the real event
 * loop and are awaited or polled. Stored rows are read back over a second database connection,
 * uploads are caught by a recording cloud, and reward answers are read straight from the journal.
 * Setup must install the bundle, database, sign-in and fakes before a controller starts, and
 * teardown must let background work finish before taking them away.
 */
#include "await_task.h"
#include "data/database/local_database.h"
#include "session_change.h"
#include "database_fixture.h"
#include "manual_clock.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"
#include "../../../rewards/ledger/rewards/spelling_attempt_docs.h"

#include "core/app_exception.h"
#include "backend/auth/token_store.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "features/rewards/ledger/rewards/lesson_reward_journal.h"
#include "features/lessons/player/activities/spelling_session_controller.h"
#include "features/records/student_sync/student_report_card_sync_repository.h"
#include "features/records/student_sync/student_results_cloud_repository.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QString kSessionBundle = QStringLiteral(":/spelling_session_fixture");
// These bytes must match the "ten" story in the bundle: flashCycleAndEarlyCheck() expects the
// loaded list to equal the one split from them, and attempt() uses them both for the digest and as
// the words its loader returns.
const QByteArray kTenWords = "cat\ndog\nsun\nhat\nmap\npen\ncup\nbox\nfig\njam\n";
// Skipping empty parts drops the empty string after the last newline, so the list has 10 words and
// not 11.
const QStringList kTenList = QString::fromLatin1(kTenWords).split(u'\n', Qt::SkipEmptyParts);

// Keeps a copy of each uploaded row and reports success, so a test can read exactly what the save
// sent. Uploads can land after the round has finished, so wait for the row count before reading.
class SessionResultsCloud : public StudentResultsCloudRepository
{
public:
    QList<QVariantMap> rows;
    QCoro::Task<bool> syncResult(QVariantMap row) override
    {
        rows.append(row);
        co_return true;
    }
};

// Finishes at once without doing anything, so a refresh that follows a save neither reaches a
// server nor changes the local data under test.
class SessionReportCards : public StudentReportCardSyncRepository
{
public:
    QCoro::Task<> refreshSnapshotFromRemote(QString, bool) override { co_return; }
};

// The returned action holds a pointer to this counter, so the counter has to outlive every attempt
// built with it and must stay at the same address.
struct SessionSubmitCounter
{
    int runs = 0;
    SectionSubmitAction action()
    {
        return [this]() -> QCoro::Task<SectionRewardFeedback> {
            ++runs;
            co_return SectionRewardFeedback::earned(QStringLiteral("Well done"), 5, 2500, true);
        };
    }
};

// Turns the outcome of a step into text that QCOMPARE can print. Handlers are tried in order, so a
// session change gets its fixed outcome before the general handler can answer with a message. An
// empty string means nothing was thrown; other exception types pass through to the caller.
QString sessionErrorOf(const std::function<void()> &step)
{
    try {
        step();
    } catch (const SessionChangedError &) {
        return kSessionChangedOutcome;
    } catch (const AppException &error) {
        return error.message();
    }
    return QString();
}

} // namespace

// Qt Test calls init() before each test row and cleanup() after it, and pairs each slot with the
// _data slot of the same name. The object itself lives through all tests, so members keep their
// state unless init() renews them.
class SpellingSessionControllerTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DatabaseFixture> m_fixture;
    // Opened on the fixture's file, so it is created after m_fixture and released before it.
    std::unique_ptr<SideConnection> m_side;
    SecureStorage m_secure;
    // This and m_reportCards are installed as plain pointers by init(); the test keeps ownership,
    // and cleanup() clears both pointers.
    SessionResultsCloud m_cloud;
    SessionReportCards m_reportCards;
    SessionSubmitCounter m_submit;
    // Not reset between tests, so tests only move it by relative steps. The checks for zero
    // pending timers also count on earlier controllers having left none behind.
    ManualClock m_clock;

    // Baseline for a normal, saved round: a student with a slug, a session id and a 500 ms flash,
    // with no reward attempt. Tests change only the fields they are about.
    static SpellingSessionArgs args(const QString &story = QStringLiteral("ten"))
    {
        SpellingSessionArgs result;
        result.story = story;
        result.student = QVariantMap{{QStringLiteral("slug"), QStringLiteral("amy")}};
        result.sessionId = QStringLiteral("lesson-1");
        result.flashMs = 500;
        return result;
    }

    // The session document is saved first, under the same owner, learner and session id that
    // journalled() reads, so answers recorded by the attempt have an entry to belong to. The
    // digest and the word loader use the same bytes, which keeps the issued words and the loaded
    // words in agreement.
    SpellingRewardAttempt attempt()
    {
        const LessonRewardSession session =
            attemptSession({.questionCount = 10, .digest = attemptDigest(kTenWords)});
        awaitTask(LessonRewardJournal::instance().save(attemptOwner(), kAttemptLearner, kAttemptSession,
                                                       session.document()));
        return SpellingRewardAttempt(LessonRewardJournal::instance(), m_submit.action(), session, kAttemptLearner,
                                     QStringLiteral("spelling"), [](const QString &) { return kTenWords; });
    }

    // Reads the journal directly instead of asking the controller, so tests can compare what was
    // persisted with what originalRewardAnswers() reports.
    QStringList journalled()
    {
        return awaitTask(LessonRewardJournal::instance().answers(attemptOwner(), kAttemptLearner, kAttemptSession,
                                                                 QStringLiteral("spelling")));
    }

    // Calling this again with another user replaces the session under a running controller;
    // refusedAnswerChangesNothing() uses that to provoke a session change.
    void signIn(const QString &user)
    {
        awaitTask(TokenStore().saveToken(identityJwt(user, QStringLiteral("t1"), QStringLiteral("centre-1"))));
    }

    // Spinning runs the real event loop but leaves m_clock still. The controller therefore comes
    // back loaded and still in its blank pause, with the first word not yet shown.
    std::unique_ptr<SpellingSessionController> start(const SpellingSessionArgs &sessionArgs)
    {
        auto controller = std::make_unique<SpellingSessionController>(sessionArgs, m_clock);
        detail::spinUntil([&] { return !controller->state().isLoading; }, 5000);
        return controller;
    }

    // Past the blank pause and the flash, into the input phase.
    void toInput(SpellingSessionController &controller)
    {
        // The first second ends the blank pause and the second step ends the flash: with flashMs
        // 500 the clock moves 1000 and then 500 ms. A negative flash is already over after the
        // pause, so it is clamped to 0 rather than moving the clock backwards.
        m_clock.advance(std::chrono::seconds(1));
        m_clock.advance(std::chrono::milliseconds(std::max<qint64>(0, controller.state().flashMs)));
    }

    // Needs the input phase, so call toInput() first; otherwise the submit comes back as not
    // accepted.
    static SpellingSubmitResult answer(SpellingSessionController &controller, const QString &text)
    {
        controller.updateUserInput(text);
        return awaitTask(controller.submitAnswer());
    }

    // Plays the rest of the round, answering right where `right` says so.
    void playRound(SpellingSessionController &controller, const QList<bool> &right)
    {
        for (const bool correct : right) {
            toInput(controller);
            const QString word = controller.state().currentWord().value_or(QString());
            // An added "x" is wrong for any word, since judging forgives only letter case and
            // outer spaces.
            const SpellingSubmitResult result = answer(controller, correct ? word : word + QStringLiteral("x"));
            QVERIFY(result.accepted);
            QCOMPARE(result.isCorrect, correct);
            // Ends the feedback for this word before the next turn moves the clock. It matters
            // after the last word too: the answer alone moves the index past the list but leaves
            // showResults false.
            controller.resumeAfterResultVideo();
        }
    }

    // Reads through the side connection, so it shows what reached the database file and not what
    // the controller believes it saved. Ordering by id makes two reads comparable as whole lists.
    QList<QVariantMap> storedRows()
    {
        return m_side->rows(QStringLiteral("SELECT student_slug, type, story, total_questions, correct_answers, score, "
                                           "session_id FROM results ORDER BY id"));
    }

    // Puts the right answers first: pattern(3, 2) gives true, true, false. The words to redo are
    // therefore always the tail of the list.
    static QList<bool> pattern(int count, int right)
    {
        QList<bool> list;
        for (int i = 0; i < count; ++i)
            list.append(i < right);
        return list;
    }

private Q_SLOTS:
    void init()
    {
        // Order matters from here on. The fixture has to exist before LocalDatabase opens, and the
        // open is awaited before the side connection is made, so that connection finds a database
        // that is ready.
        AssetManifestCache::setBundleRootForTesting(kSessionBundle);
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        LessonRewardJournal::instance().resetForTesting();
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        // A test may end signed in as another user, so both tokens are removed before u1 signs in.
        for (const QString &key : {TokenStore::kMainTokenKey, TokenStore::kNodeTokenKey})
            awaitTask(m_secure.remove(key));
        signIn(QStringLiteral("u1"));
        m_cloud.rows.clear();
        // Assigns into the existing member, which resets the count but keeps the address that
        // actions point to.
        m_submit = SessionSubmitCounter();
        StudentResultsCloudRepository::setInstanceForTesting(&m_cloud);
        StudentReportCardSyncRepository::setInstanceForTesting(&m_reportCards);
        // No sound output in these tests.
        Preferences::instance().setBool(QStringLiteral("lesson_audio.effects"), false);
    }

    void cleanup()
    {
        // Saving can leave tasks running after a test returns. They may still use the fakes and
        // the database, so wait for them before either is removed.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 5000));
        StudentResultsCloudRepository::setInstanceForTesting(nullptr);
        StudentReportCardSyncRepository::setInstanceForTesting(nullptr);
        // Close the second connection before the fixture that owns the file goes.
        m_side.reset();
        m_fixture.reset();
        AssetManifestCache::setBundleRootForTesting({});
    }

    // The rows fix how a route is read. The first time key present decides even when its value is
    // unusable: spellingMs "x" with flashMs 1500 gives the default 2000, not 1500. Text holding a
    // whole number counts, a boolean does not, and negative values pass unchanged. student_slug
    // only fills a slug that is missing or empty, and leaves the student's other entries alone.
    void arguments_data()
    {
        QTest::addColumn<QVariantMap>("route");
        QTest::addColumn<qint64>("flashMs");
        QTest::addColumn<QVariantMap>("student");

        const QVariantMap amy{{"slug", "amy"}};
        QTest::newRow("spellingMs text not a number stops the search")
            << QVariantMap{{"spellingMs", "x"}, {"flashMs", 1500}} << qint64(2000) << QVariantMap();
        QTest::newRow("only flashMs") << QVariantMap{{"flashMs", 1500}} << qint64(1500) << QVariantMap();
        QTest::newRow("spellingMs before ms") << QVariantMap{{"spellingMs", 800}, {"ms", 50}} << qint64(800)
                                              << QVariantMap();
        QTest::newRow("whole number text") << QVariantMap{{"ms", "750"}} << qint64(750) << QVariantMap();
        QTest::newRow("no limits") << QVariantMap{{"flashMs", -5}} << qint64(-5) << QVariantMap();
        QTest::newRow("boolean is no time") << QVariantMap{{"spellingMs", true}, {"ms", 50}} << qint64(2000)
                                            << QVariantMap();
        QTest::newRow("student_slug fills a missing slug")
            << QVariantMap{{"student_slug", "amy"}} << qint64(2000) << amy;
        QTest::newRow("student_slug fills an empty slug")
            << QVariantMap{{"student", QVariantMap{{"slug", ""}, {"name", "Amy"}}}, {"student_slug", "amy"}} << qint64(2000)
            << QVariantMap{{"slug", "amy"}, {"name", "Amy"}};
        QTest::newRow("a slug stays") << QVariantMap{{"student", QVariantMap{{"slug", "bo"}}}, {"student_slug", "amy"}}
                                      << qint64(2000) << QVariantMap{{"slug", "bo"}};
        QTest::newRow("empty student_slug changes nothing")
            << QVariantMap{{"student", QVariantMap{{"name", "Amy"}}}, {"student_slug", ""}} << qint64(2000)
            << QVariantMap{{"name", "Amy"}};
    }

    // No row sets language, level, practice or a session id, so the fixed checks at the end cover
    // the defaults for every row.
    void arguments()
    {
        QFETCH(QVariantMap, route);
        const SpellingSessionArgs read = SpellingSessionArgs::fromRoute(route);
        QTEST(read.flashMs, "flashMs");
        QTEST(read.student, "student");
        QCOMPARE(read.language, QStringLiteral("eng"));
        QCOMPARE(read.level, QStringLiteral("1"));
        QVERIFY(!read.practice);
        QVERIFY(!read.sessionId);
    }

    // Shows which values are converted and which are dropped. The number 3 becomes the level text
    // "3", but a number for splPath is ignored, and practice needs a real boolean, so the text
    // "true" leaves it off. An invalid QVariant gives default arguments instead of failing.
    void argumentTexts()
    {
        const SpellingSessionArgs read = SpellingSessionArgs::fromRoute(QVariantMap{
            {"story", "ten"}, {"language", "afr"}, {"level", 3}, {"session_id", "s-9"}, {"splPath", 7},
            {"storyLabel", "Ten words"}, {"practice", "true"}, {"rewardAttempt", QVariant::fromValue(attempt())}});
        QCOMPARE(read.story, QStringLiteral("ten"));
        QCOMPARE(read.language, QStringLiteral("afr"));
        QCOMPARE(read.level, QStringLiteral("3"));
        QCOMPARE(read.sessionId, std::optional<QString>(QStringLiteral("s-9")));
        QVERIFY(!read.splPath);
        QCOMPARE(read.storyLabel, std::optional<QString>(QStringLiteral("Ten words")));
        QVERIFY(!read.practice);
        QVERIFY(read.rewardAttempt);
        QVERIFY(SpellingSessionArgs::fromRoute(QVariantMap{{"practice", true}}).practice);
        QVERIFY(SpellingSessionArgs::fromRoute(QVariant()).story.isEmpty());
    }

    // Only letter case and outer white space are forgiven: "  cAT \t" trims to "cAT" and matches
    // "Cat". Accents, apostrophes, inner spaces and regional spellings must match exactly, and an
    // empty answer is wrong.
    void judgement_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("correct");

        QTest::newRow("case and outer spaces") << "Cat" << "  cAT \t" << true;
        QTest::newRow("upper case answer") << "dog" << "DOG" << true;
        QTest::newRow("missing accent") << "café" << "cafe" << false;
        QTest::newRow("missing apostrophe") << "don't" << "dont" << false;
        QTest::newRow("inner space missing") << "ice cream" << "icecream" << false;
        QTest::newRow("extra inner space") << "ice cream" << "ice  cream" << false;
        QTest::newRow("variant spelling") << "colour" << "color" << false;
        QTest::newRow("empty answer") << "sun" << "" << false;
    }

    // Each row writes its word to a one-line file and passes it as splPath, which wins over the
    // "ten" story set by args(). Practice mode keeps the round out of the results table.
    void judgement()
    {
        QFETCH(QString, word);
        QFETCH(QString, typed);
        QFETCH(bool, correct);
        const QString path = TestEnvironment::homePath() + QStringLiteral("/one.spl");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((word + QStringLiteral("\n")).toUtf8());
        // Closing flushes the word to disk before the controller opens the file.
        file.close();

        SpellingSessionArgs sessionArgs = args();
        sessionArgs.splPath = path;
        sessionArgs.practice = true;
        const auto controller = start(sessionArgs);
        QCOMPARE(controller->state().wordList, QStringList{word});
        toInput(*controller);
        const SpellingSubmitResult result = answer(*controller, typed);
        QCOMPARE(result.isCorrect, correct);
        QCOMPARE(result.expectedWord, word.trimmed());
        QCOMPARE(result.answer, typed.trimmed());
        QVERIFY(result.showFeedback);
        QCOMPARE(controller->state().results, QList<bool>{correct});
        // The only word is answered, so the index is already 1, but the results stay hidden while
        // feedback is due.
        QVERIFY(controller->state().showResults == false);
        QCOMPARE(controller->state().currentWordIndex, 1);
    }

    // Checks both edges of each phase: the word is hidden at 999 ms and shown at 1000 ms, then
    // still shown 499 ms into the flash and hidden at 500 ms.
    void flashCycleAndEarlyCheck()
    {
        const auto controller = start(args());
        QSignalSpy spy(controller.get(), &SpellingSessionController::stateChanged);
        QCOMPARE(controller->state().wordList, kTenList);
        QVERIFY(!controller->state().showWord);

        m_clock.advance(std::chrono::milliseconds(999));
        QVERIFY(!controller->state().showWord);
        m_clock.advance(std::chrono::milliseconds(1));
        QVERIFY(controller->state().showWord);

        // A check during the flash is refused and changes nothing.
        controller->updateUserInput(QStringLiteral("cat"));
        const SpellingSessionState before = controller->state();
        // Counting signals catches a refused check that republishes an equal state, which
        // comparing states alone would not notice.
        const int changes = int(spy.size());
        QCOMPARE(awaitTask(controller->submitAnswer()), SpellingSubmitResult::notAccepted());
        QCOMPARE(controller->state(), before);
        QCOMPARE(int(spy.size()), changes);

        m_clock.advance(std::chrono::milliseconds(499));
        QVERIFY(controller->state().showWord);
        m_clock.advance(std::chrono::milliseconds(1));
        QVERIFY(!controller->state().showWord);
        QVERIFY(controller->state().inputPhase);
        QCOMPARE(answer(*controller, QStringLiteral("cat")).accepted, true);
        QVERIFY(!controller->state().inputPhase);
        // Not in the input phase any more.
        QCOMPARE(awaitTask(controller->submitAnswer()), SpellingSubmitResult::notAccepted());
    }

    // A negative flash still goes through the shown state: the second of blank pause yields two
    // changes, one showing the word and one hiding it, and leaves no timer waiting.
    void negativeFlashHidesAtOnce()
    {
        SpellingSessionArgs sessionArgs = args();
        sessionArgs.flashMs = -5;
        const auto controller = start(sessionArgs);
        QSignalSpy spy(controller.get(), &SpellingSessionController::stateChanged);
        m_clock.advance(std::chrono::seconds(1));
        QVERIFY(controller->state().inputPhase);
        QVERIFY(!controller->state().showWord);
        QCOMPARE(spy.size(), 2);
        // The signal's second argument is the new state, so this reads the state as it was
        // published, not as it is now.
        QVERIFY(spy.at(0).at(1).value<SpellingSessionState>().showWord);
        QCOMPARE(m_clock.pendingTimers(), 0);
    }

    // Leaves out the manual clock so the controller runs on its default one. Timing starts just
    // after construction, when the pause may already be running, so the limit is 990 ms instead of
    // the full 1000.
    void realOneSecondPause()
    {
        SpellingSessionArgs sessionArgs = args();
        sessionArgs.flashMs = 50;
        auto controller = std::make_unique<SpellingSessionController>(sessionArgs);
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(detail::spinUntil([&] { return controller->state().showWord; }, 5000));
        QVERIFY2(elapsed.elapsed() >= 990, qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY(detail::spinUntil([&] { return controller->state().inputPhase; }, 5000));
    }

    void roundRows_data()
    {
        QTest::addColumn<QString>("story");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("total");
        QTest::addColumn<double>("score");

        QTest::newRow("7 of 10") << "ten" << 7 << 10 << 70.0;
        // The score is a percentage stored unrounded: 2 of 3 is 200 / 3, about 66.67.
        QTest::newRow("2 of 3") << "three" << 2 << 3 << 200.0 / 3.0;
    }

    void roundRows()
    {
        QFETCH(QString, story);
        QFETCH(int, right);
        QFETCH(int, total);
        QFETCH(double, score);
        // The last answer of the round triggers the save, so the fixed time has to hold until
        // playRound() returns; date_taken is compared with it below.
        Clock::setNow(QDateTime::fromString(kFixedNow, Qt::ISODateWithMs));
        auto sessionArgs = args(story);
        sessionArgs.storyLabel = QStringLiteral("Label of ") + story;
        const auto controller = start(sessionArgs);
        playRound(*controller, pattern(total, right));
        Clock::reset();
        QVERIFY(controller->state().firstRoundSaved);
        QVERIFY(!controller->state().isSavingResult);
        QCOMPARE(controller->state().currentWordIndex, total);

        const QList<QVariantMap> rows = storedRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value("student_slug").toString(), QStringLiteral("amy"));
        QCOMPARE(rows[0].value("type").toString(), QStringLiteral("spelling"));
        QCOMPARE(rows[0].value("total_questions").toInt(), total);
        QCOMPARE(rows[0].value("correct_answers").toInt(), right);
        QCOMPARE(rows[0].value("score").toDouble(), score);
        QCOMPARE(rows[0].value("session_id").toString(), QStringLiteral("lesson-1"));

        // The local row is there as soon as the round ends, while the upload may still be under
        // way, so poll for it.
        QVERIFY(detail::spinUntil([&] { return m_cloud.rows.size() == 1; }, 5000));
        const QVariantMap cloud = m_cloud.rows[0];
        QStringList answers;
        QStringList results;
        for (int i = 0; i < total; ++i) {
            const QString word = controller->state().wordList.at(i);
            // Builds the expected compact JSON by hand, without spaces. For 7 of 10 the answers
            // end in "boxx","figx","jamx" and the results are seven true followed by three false.
            answers << QStringLiteral("\"%1\"").arg(i < right ? word : word + QStringLiteral("x"));
            results << (i < right ? QStringLiteral("true") : QStringLiteral("false"));
        }
        QCOMPARE(cloud.value("user_answers").toString(), QStringLiteral("[%1]").arg(answers.join(u',')));
        QCOMPARE(cloud.value("results").toString(), QStringLiteral("[%1]").arg(results.join(u',')));
        QCOMPARE(cloud.value("story_label").toString(), QStringLiteral("Label of ") + story);
        QCOMPARE(cloud.value("date_taken").toString(), kFixedNow);

        // Completing again writes nothing more.
        awaitTask(controller->completeSession());
        QCOMPARE(storedRows().size(), 1);
    }

    // Practice wins even when a reward attempt is supplied: no row, no journal entry and no
    // submit. Redo still works, here on the six words answered wrong.
    void practiceWritesAndJournalsNothing()
    {
        SpellingSessionArgs sessionArgs = args();
        sessionArgs.practice = true;
        sessionArgs.rewardAttempt = attempt();
        const auto controller = start(sessionArgs);
        QVERIFY(controller->state().practice);
        playRound(*controller, pattern(10, 4));
        awaitTask(controller->completeSession());
        awaitTask(controller->redoIncorrectWords());
        QVERIFY(controller->state().redoMode);
        QCOMPARE(storedRows().size(), 0);
        QVERIFY(journalled().isEmpty());
        QVERIFY(controller->originalRewardAnswers().isEmpty());
        QCOMPARE(m_submit.runs, 0);
    }

    void restoredAnswers_data()
    {
        QTest::addColumn<int>("restored");
        QTest::newRow("4 of 10") << 4;
        QTest::newRow("all 10") << 10;
    }

    // Answers journalled before the controller exists must be judged again on start. With 4
    // restored, they are "CAT", "nope", "SUN", "nope", judged true, false, true, false, and play
    // goes on at index 4, "map". With all 10 restored there is no current word and the results
    // show straight away.
    void restoredAnswers()
    {
        QFETCH(int, restored);
        SpellingRewardAttempt issued = attempt();
        QStringList given;
        for (int i = 0; i < restored; ++i) {
            // Even positions are right but in capitals, which shows that restored answers keep
            // their typed form and are still judged without regard to case.
            given << (i % 2 == 0 ? kTenList.at(i).toUpper() : QStringLiteral("nope"));
            awaitTask(issued.record(i, given.last()));
        }
        SpellingSessionArgs sessionArgs = args();
        sessionArgs.rewardAttempt = issued;
        const auto controller = start(sessionArgs);
        QList<bool> judged;
        for (int i = 0; i < restored; ++i)
            judged << (i % 2 == 0);
        QCOMPARE(controller->state().currentWordIndex, restored);
        QCOMPARE(controller->state().userAnswers, given);
        QCOMPARE(controller->state().results, judged);
        QCOMPARE(controller->originalRewardAnswers(), given);
        QCOMPARE(controller->state().showResults, restored == 10);
        QCOMPARE(controller->state().currentWord(),
                 restored < 10 ? std::optional<QString>(kTenList.at(restored)) : std::nullopt);
    }

    // A redo round replaces the visible list, index and results, but must leave the stored row,
    // the journal and the original reward answers as the first round set them.
    void redoRoundKeepsFirstRound()
    {
        SpellingSessionArgs sessionArgs = args();
        sessionArgs.rewardAttempt = attempt();
        const auto controller = start(sessionArgs);
        playRound(*controller, pattern(10, 7));
        QCOMPARE(m_submit.runs, 1);
        const QStringList firstAnswers = controller->originalRewardAnswers();
        QCOMPARE(firstAnswers.size(), 10);
        QCOMPARE(journalled(), firstAnswers);
        const QList<QVariantMap> rowsBefore = storedRows();
        QCOMPARE(rowsBefore.size(), 1);

        awaitTask(controller->redoIncorrectWords());
        QVERIFY(controller->state().redoMode);
        // With seven right answers first, the wrong words are the last three: box, fig and jam.
        QCOMPARE(controller->state().wordList, kTenList.mid(7));
        QCOMPARE(controller->state().currentWordIndex, 0);
        QVERIFY(controller->state().results.isEmpty());
        QVERIFY(!controller->state().showResults);
        playRound(*controller, {true, false, true});
        QVERIFY(controller->state().showResults);
        QCOMPARE(controller->state().currentWordIndex, 3);
        QCOMPARE(controller->state().results, (QList<bool>{true, false, true}));

        // Completing while in redo must not save the redo's own score of 2 out of 3.
        awaitTask(controller->completeSession());
        QCOMPARE(storedRows(), rowsBefore);
        QCOMPARE(controller->originalRewardAnswers(), firstAnswers);
        QCOMPARE(journalled(), firstAnswers);
    }

    // With no wrong words, redo is a no-op: the finished round and its results stay on show.
    void nothingToRedo()
    {
        const auto controller = start(args(QStringLiteral("three")));
        playRound(*controller, pattern(3, 3));
        awaitTask(controller->redoIncorrectWords());
        QVERIFY(!controller->state().redoMode);
        QVERIFY(controller->state().showResults);
        QCOMPARE(controller->state().currentWordIndex, 3);
    }

    // The attempt was issued while u1 was signed in, so submitting as u2 is refused before any
    // state changes.
    void refusedAnswerChangesNothing()
    {
        SpellingSessionArgs sessionArgs = args();
        sessionArgs.rewardAttempt = attempt();
        const auto controller = start(sessionArgs);
        toInput(*controller);
        controller->updateUserInput(QStringLiteral("cat"));
        const SpellingSessionState before = controller->state();
        signIn(QStringLiteral("u2"));
        // The second try shows that the first refusal left the controller able to submit and fail
        // in the same way, with the typed text still in place.
        for (int attemptNumber = 0; attemptNumber < 2; ++attemptNumber) {
            QCOMPARE(sessionErrorOf([&] { awaitTask(controller->submitAnswer()); }), kSessionChangedOutcome);
            QCOMPARE(controller->state(), before);
        }
        QVERIFY(controller->originalRewardAnswers().isEmpty());
    }

    // Renaming the table makes the insert fail. The last answer still counts, so the index reaches
    // 3, but firstRoundSaved stays false and isSavingResult is cleared, which lets
    // completeSession() try again.
    void failedWriteIsWrittenAgain()
    {
        const auto controller = start(args(QStringLiteral("three")));
        playRound(*controller, pattern(2, 1));
        QVERIFY(m_side->exec(QStringLiteral("ALTER TABLE results RENAME TO results_away")));
        toInput(*controller);
        controller->updateUserInput(QStringLiteral("cow"));
        QVERIFY(!sessionErrorOf([&] { awaitTask(controller->submitAnswer()); }).isEmpty());
        QCOMPARE(controller->state().currentWordIndex, 3);
        QVERIFY(!controller->state().firstRoundSaved);
        QVERIFY(!controller->state().isSavingResult);

        QVERIFY(!sessionErrorOf([&] { awaitTask(controller->completeSession()); }).isEmpty());
        QVERIFY(!controller->state().firstRoundSaved);
        QVERIFY(m_side->exec(QStringLiteral("ALTER TABLE results_away RENAME TO results")));
        awaitTask(controller->completeSession());
        QVERIFY(controller->state().firstRoundSaved);
        const QList<QVariantMap> rows = storedRows();
        QCOMPARE(rows.size(), 1);
        // The first word was right, the second wrong and "cow" right, so the late write still
        // carries the score of 2.
        QCOMPARE(rows[0].value("correct_answers").toInt(), 2);
    }

    // A completion that arrives during a save must not start a second write.
    void completingDuringTheLastSaveWritesOneRow()
    {
        SpellingSessionArgs sessionArgs = args(QStringLiteral("three"));
        // Without a session id every write adds a row, so a second write would show.
        sessionArgs.sessionId.reset();
        const auto controller = start(sessionArgs);
        playRound(*controller, pattern(2, 2));
        toInput(*controller);
        controller->updateUserInput(QStringLiteral("cow"));
        // The task is kept and not awaited yet. A QCoro task runs at once up to its first
        // suspension, so the save is already in progress when completeSession() is called.
        QCoro::Task<SpellingSubmitResult> submit = controller->submitAnswer();
        QVERIFY(controller->state().isSavingResult);
        QCoro::Task<> complete = controller->completeSession();
        awaitTask(std::move(complete));
        QVERIFY(awaitTask(std::move(submit)).accepted);
        QVERIFY(controller->state().firstRoundSaved);
        QCOMPARE(storedRows().size(), 1);
    }

    // A slug of only spaces means there is no student to store for. The round still counts as
    // saved, so completing it again does not retry.
    void blankSlugWritesNoRow()
    {
        SpellingSessionArgs sessionArgs = args(QStringLiteral("three"));
        sessionArgs.student = QVariantMap{{QStringLiteral("slug"), QStringLiteral("  ")}};
        const auto controller = start(sessionArgs);
        playRound(*controller, pattern(3, 1));
        awaitTask(controller->completeSession());
        QVERIFY(controller->state().firstRoundSaved);
        QCOMPARE(storedRows().size(), 0);
    }

    // Both failures end loading with an error message and showResults set, so start() returns
    // instead of waiting out its limit. A file with only blank lines loads as an empty list, and
    // its message names the story.
    void loadingFailures()
    {
        const auto missing = start(args(QStringLiteral("nowhere")));
        QVERIFY(missing->state().errorMessage->startsWith(QStringLiteral("Failed to load words: ")));
        QVERIFY(missing->state().showResults);

        const QString path = TestEnvironment::homePath() + QStringLiteral("/blank.spl");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("\n  \n");
        file.close();
        SpellingSessionArgs sessionArgs = args(QStringLiteral("blank"));
        sessionArgs.splPath = path;
        const auto empty = start(sessionArgs);
        QCOMPARE(empty->state().errorMessage, std::optional<QString>(QStringLiteral("No words available for blank")));
        QVERIFY(empty->state().showResults);
        QVERIFY(empty->state().wordList.isEmpty());

        // A later change that names no error clears it.
        empty->updateUserInput(QStringLiteral("x"));
        QVERIFY(!empty->state().errorMessage);
    }

    // dispose() cancels the pending timers as well as silencing changes. Five seconds is well past
    // the 1.5 s that the pause and flash need, so a surviving timer would show up as a signal.
    void disposedPublishesNothing()
    {
        const auto controller = start(args());
        QSignalSpy spy(controller.get(), &SpellingSessionController::stateChanged);
        controller->dispose();
        QCOMPARE(m_clock.pendingTimers(), 0);
        m_clock.advance(std::chrono::seconds(5));
        controller->updateUserInput(QStringLiteral("cat"));
        QCOMPARE(spy.size(), 0);
    }
};

// Supplies the program's entry point. The .moc include after it is needed because the Q_OBJECT
// class is declared in a .cpp and not in a header.
KESTROVA_GUILESS_TEST_MAIN(SpellingSessionControllerTest)
#include "spelling_session_controller_test.moc"
