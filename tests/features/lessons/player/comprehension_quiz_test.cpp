/*
 * Runs the comprehension quiz from route arguments to the value the route returns, with a real
 * Navigator, a local database and a reward journal. open() brings up the screen, answerRound()
 * answers and submits, and dialogOf() waits for the completion dialog, where a key press either
 * ends the route or starts a practice round. The tests then compare what each stage left behind:
 * the results row, the cloud copy, the journalled answers, the log and the popped result. init()
 * and cleanup() renew this shared state around each test, and their order matters because launched
 * tasks may still be using it. The last tests drive the dialog without a screen.
 */
#include "../../rewards/ledger/rewards/spelling_attempt_docs.h"
#include "data/database/local_database.h"
#include "await_task.h"
#include "database_fixture.h"
#include "log_capture.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "features/rewards/ledger/rewards/lesson_reward_journal.h"
#include "features/rewards/ledger/rewards/spelling_reward_attempt.h"
#include "features/lessons/player/comprehension_completion_dialog.h"
#include "features/lessons/player/comprehension_screen.h"
#include "features/lessons/player/presentation/lesson_result_action.h"
#include "features/lessons/player/presentation/lesson_result_panel.h"
#include "features/lessons/player/section_arguments.h"
#include "features/records/student_sync/student_results_cloud_repository.h"
#include "platform/secure_storage.h"
#include "kit/ui/reduced_motion.h"

#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// The bound makes a condition that never comes true fail the test instead of hanging it. The
// result says whether the condition was met, so callers have to check it.
bool settleQuiz(const std::function<bool()> &done) { return detail::spinUntil(done, 3000); }

// Every result row the screen hands to the cloud copy.
class QuizResultsCloud : public StudentResultsCloudRepository
{
public:
    QList<QVariantMap> rows;
    // Records the row and reports success without suspending, so no network takes part.
    QCoro::Task<bool> syncResult(QVariantMap row) override
    {
        rows.append(row);
        co_return true;
    }
};

// Gives 3 of 5 when wrong is set and 5 of 5 otherwise; the single review entry stays the same. Its
// heading contains markup, which dialogLooks() expects to see shown literally.
ComprehensionCompletionDialog::Options quizDialogOptions(bool practice, bool wrong)
{
    ComprehensionCompletionDialog::Options options;
    options.practiceRound = practice;
    options.hasWrongAnswers = wrong;
    options.correct = wrong ? 3 : 5;
    options.total = 5;
    options.review = {{QStringLiteral("Q1: <b>Who</b> ran?"), QStringLiteral("Your answer: A (Sam)\nCorrect answer: A (Sam)"), true}};
    return options;
}

} // namespace

// m_secure serves the session started once in initTestCase() and lasts for the whole run. The
// other members are renewed, cleared or zeroed by init() and cleanup(), so counts and rows do not
// carry over between tests.
class ComprehensionQuizTest : public QObject
{
    Q_OBJECT

    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<Navigator> m_nav;
    std::unique_ptr<LogCapture> m_log;
    // Registered by pointer as the repository instance in init(), and unregistered in cleanup().
    QuizResultsCloud m_cloud;
    // Stays empty while the route is open, so has_value() tells a closed route from an open one
    // whatever value it returned.
    std::optional<QVariant> m_result;
    // Counts the screen's submitRequested signals, while m_sectionSubmits counts calls to the
    // reward submit. The two can differ, since an attempt is optional.
    int m_submits = 0;
    int m_sectionSubmits = 0;
    // The number of coming reward submits that throw; each failure uses one up.
    int m_failSubmits = 0;

    // Returns the screen once it can take input: the window is exposed, the expected number of
    // questions is loaded and the screen has focus. Anything else, including a different question
    // count, ends in nullptr, so callers verify the pointer first.
    ComprehensionScreen *open(const QVariantMap &arguments, int questions)
    {
        RouteTable routes;
        routes.insert(QStringLiteral("/"), [](const RouteSettings &) { return new QWidget; });
        routes.insert(QStringLiteral("/comprehension"), [this](const RouteSettings &) {
            auto *screen = new ComprehensionScreen;
            // The screen is also the context object, so the connection ends with it.
            connect(screen, &ComprehensionScreen::submitRequested, screen, [this] { ++m_submits; });
            return screen;
        });
        m_nav = std::make_unique<Navigator>(routes, QStringLiteral("/"));
        m_nav->resize(480, 760);
        m_nav->show();
        auto pushing = [this](QVariantMap args) -> QCoro::Task<> {
            const QVariant result = co_await m_nav->pushNamed(QStringLiteral("/comprehension"), args);
            m_result = result;
        };
        // Launched rather than awaited, because the push completes only when the route closes and
        // the test still has to answer the questions.
        ErrorZone::launch(pushing(arguments));
        // There is no wait before this, so the page has to be on top by the time launch() returns.
        auto *screen = qobject_cast<ComprehensionScreen *>(m_nav->topPage());
        if (!screen || !QTest::qWaitForWindowExposed(m_nav.get()))
            return nullptr;
        if (!settleQuiz([&] { return screen->quiz().state().count() == questions && screen->hasFocus(); }))
            return nullptr;
        return screen;
    }

    // Answers the round's questions in order ("" skips one) and confirms the last.
    static void answerRound(ComprehensionScreen *screen, const QStringList &letters)
    {
        for (int i = 0; i < letters.size(); ++i) {
            // A skipped question gets no selectOption() call at all, which is different from
            // choosing an empty letter.
            if (!letters[i].isEmpty())
                screen->selectOption(i, letters[i]);
            // Three letters take two steps, so the last question is still the current one when the
            // round is submitted.
            if (i < letters.size() - 1)
                screen->goNext();
        }
        screen->submitAnswers();
    }

    // Builds a reward attempt for the reading section. The session is saved in the journal before
    // the attempt is made from it, so the answers recorded later belong to a session the journal
    // already knows.
    std::shared_ptr<SpellingRewardAttempt> readingAttempt(const QString &story, int questions)
    {
        AttemptIssue issue;
        issue.section = QStringLiteral("reading");
        issue.story = story;
        issue.questionCount = questions;
        const LessonRewardSession session = attemptSession(issue);
        awaitTask(LessonRewardJournal::instance().save(attemptOwner(), kAttemptLearner, kAttemptSession, session.document()));
        auto submit = [this]() -> QCoro::Task<SectionRewardFeedback> {
            // Counted before the possible throw, so a refused submit and its retry make 2.
            ++m_sectionSubmits;
            if (m_failSubmits > 0) {
                --m_failSubmits;
                throw AppException(QStringLiteral("rewards service unreachable"));
            }
            co_return SectionRewardFeedback::earned(QStringLiteral("Well done"), 5, 2500, false);
        };
        return std::make_shared<SpellingRewardAttempt>(LessonRewardJournal::instance(), submit, session, kAttemptLearner,
                                                       QStringLiteral("reading"));
    }

    // Reads with the same owner, learner, session and section that readingAttempt() uses; a
    // different key would look up another record.
    QStringList journalled()
    {
        return awaitTask(LessonRewardJournal::instance().answers(attemptOwner(), kAttemptLearner, kAttemptSession,
                                                                 QStringLiteral("reading")));
    }

    // Waits until the dialog is visible, not merely created, and gives nullptr if that does not
    // happen in time. Call it again after a practice round instead of keeping the earlier pointer.
    ComprehensionCompletionDialog *dialogOf(ComprehensionScreen *screen)
    {
        if (!settleQuiz([&] { return screen->completionDialog() && screen->completionDialog()->isVisible(); }))
            return nullptr;
        return screen->completionDialog();
    }

    // Reads the database file over a side connection, so the tests see what was really written and
    // not what the screen believes it saved. Ordering by rowid keeps the first saved row at index
    // 0.
    QList<QVariantMap> savedRows()
    {
        SideConnection side(m_fixture->databasePath());
        return side.rows(QStringLiteral("SELECT * FROM results ORDER BY rowid"));
    }

private slots:
    // Runs once, before the first init(). The stories the tests name, such as THREE and FIVE, are
    // looked up below this Qt resource root.
    void initTestCase()
    {
        AssetManifestCache::setBundleRootForTesting(QStringLiteral(":/comprehension_rounds_fixture"));
        startRewardTestSession(m_secure);
    }

    void cleanupTestCase() { AssetManifestCache::setBundleRootForTesting(QString()); }

    void init()
    {
        // Keeps animation time out of the waits, which are bounded by settleQuiz().
        ReducedMotion::setForTesting(true);
        m_fixture = std::make_unique<DatabaseFixture>();
        // The fixture has to exist before the database is opened, and the opening is awaited so
        // that the results table is there when a test reaches it over a side connection.
        awaitTask(LocalDatabase::instance().database());
        LessonRewardJournal::instance().resetForTesting();
        StudentResultsCloudRepository::setInstanceForTesting(&m_cloud);
        m_cloud.rows.clear();
        // Created after the database and journal are set up, so a log check cannot match a message
        // from that setup.
        m_log = std::make_unique<LogCapture>();
        m_result.reset();
        m_submits = 0;
        m_sectionSubmits = 0;
        m_failSubmits = 0;
    }

    void cleanup()
    {
        m_nav.reset();
        QVERIFY(settleQuiz([] { return ErrorZone::running() == 0; }));
        StudentResultsCloudRepository::setInstanceForTesting(nullptr);
        m_log.reset();
        m_fixture.reset();
        ReducedMotion::setForTesting(std::nullopt);
        // rows() fixes the clock, and without this the later tests would run at that same moment.
        Clock::reset();
    }

    void rows_data()
    {
        QTest::addColumn<QString>("story");
        QTest::addColumn<QStringList>("letters");
        QTest::addColumn<int>("correct");
        QTest::addColumn<double>("score");

        QTest::newRow("3 of 4") << QStringLiteral("FOUR") << QStringList{"A", "B", "A", "A"} << 3 << 75.0;
        // Two of three is 66.66…, and the expected value is left as a division because the stored
        // score is not rounded.
        QTest::newRow("2 of 3") << QStringLiteral("THREE") << QStringList{"A", "A", "B"} << 2 << 200.0 / 3;
    }

    void rows()
    {
        QFETCH(QString, story);
        QFETCH(QStringList, letters);
        QFETCH(int, correct);
        QFETCH(double, score);

        ComprehensionScreen *screen = open({{"story", story}, {"level", 3}, {"student_slug", "ana"},
                                            {"storyLabel", "The Long Walk"}, {"session_id", 42}},
                                           int(letters.size()));
        QVERIFY(screen);
        // Set after the screen has opened and before the round is submitted, so a date taken at
        // opening time would not match. The milliseconds have to survive into the row as .123.
        Clock::setNow(QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9, 123)));
        answerRound(screen, letters);
        QVERIFY(dialogOf(screen));
        // Read as soon as the dialog shows, so the local row must be written before that.
        const QList<QVariantMap> rows = savedRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value("type").toString(), QStringLiteral("comprehension"));
        QCOMPARE(rows[0].value("date_taken").toString(), QStringLiteral("2026-03-07T14:05:09.123"));
        QCOMPARE(rows[0].value("student_slug").toString(), QStringLiteral("ana"));
        QCOMPARE(rows[0].value("correct_answers").toInt(), correct);
        QCOMPARE(rows[0].value("total_questions").toInt(), int(letters.size()));
        QCOMPARE(rows[0].value("score").toDouble(), score);
        QCOMPARE(rows[0].value("session_id").toString(), QStringLiteral("42"));
        // The cloud copy may arrive later than the dialog, so it gets a wait of its own.
        QVERIFY(settleQuiz([&] { return !m_cloud.rows.isEmpty(); }));
        QCOMPARE(m_cloud.rows[0].value("story_label").toString(), QStringLiteral("The Long Walk"));
        QCOMPARE(m_cloud.rows[0].value("story").toString(), story);
        QVERIFY(m_log->contains(QStringLiteral("📝 Saving result: ")));
    }

    void rowProblemsOnlyLog_data()
    {
        QTest::addColumn<bool>("slug");
        QTest::addColumn<QString>("logged");
        QTest::newRow("no slug") << false << QStringLiteral("❗ Cannot save result: missing studentSlug");
        QTest::newRow("failing write") << true << QStringLiteral("🔥 Failed to save comprehension result: ");
    }

    // Losing the row must not cost the student the round: in both cases the dialog still appears,
    // one submit is counted and the problem shows up in the log.
    void rowProblemsOnlyLog()
    {
        QFETCH(bool, slug);
        QFETCH(QString, logged);

        QVariantMap arguments{{"story", "THREE"}, {"level", 3}};
        if (slug) {
            arguments.insert("student_slug", "ana");
            SideConnection side(m_fixture->databasePath());
            // With the table renamed, the screen's insert finds no results table and fails.
            QVERIFY(side.exec(QStringLiteral("ALTER TABLE results RENAME TO results_gone")));
        }
        ComprehensionScreen *screen = open(arguments, 3);
        QVERIFY(screen);
        answerRound(screen, {"A", "A", "A"});
        QVERIFY(dialogOf(screen));
        QVERIFY(m_log->contains(logged));
        // Only the row without a slug can ask savedRows(), since the other one has renamed the
        // table it selects from.
        if (!slug)
            QVERIFY(savedRows().isEmpty());
        QCOMPARE(m_submits, 1);
    }

    // The journal keeps a place for a skipped question, so "A", "", "B" still lines up with
    // questions 1 to 3. Dropping the blank would shift B onto question 2.
    void skippedQuestionIsJournalledEmpty()
    {
        ComprehensionScreen *screen = open({{"story", "THREE"}, {"level", 3}, {"student_slug", "amy"},
                                            {"rewardAttempt", rewardAttemptArgument(readingAttempt("THREE", 3))}},
                                           3);
        QVERIFY(screen);
        answerRound(screen, {"A", "", "B"});
        QVERIFY(dialogOf(screen));
        QCOMPARE(journalled(), QStringList({"A", "", "B"}));
        QCOMPARE(m_sectionSubmits, 1);
        // Two entries: question 2, which was skipped, and question 3, where B was chosen. A
        // skipped question counts as wrong, with null for both the chosen letter and its text.
        const QVariantList wrong = screen->wrongAnswers();
        QCOMPARE(wrong.size(), 2);
        const QVariantMap skipped = wrong[0].toMap();
        // Numbered from 1, unlike the index 1 that the quiz state uses for the same question.
        QCOMPARE(skipped.value("questionNumber").toInt(), 2);
        QCOMPARE(skipped.value("question").toString(), QStringLiteral("2) Two?"));
        QVERIFY(skipped.value("selectedAnswer").isNull());
        QVERIFY(skipped.value("selectedText").isNull());
        QCOMPARE(skipped.value("correctAnswer").toString(), QStringLiteral("A"));
        QCOMPARE(skipped.value("correctText").toString(), QStringLiteral("Yes"));
        QCOMPARE(wrong[1].toMap().value("selectedText").toString(), QStringLiteral("No"));
        // The dialog shows the section's reward the submit gave.
        QVERIFY(screen->completionDialog()->panel()->rewardBuilder());
    }

    // With nothing to practise, the dialog offers only the back action. It has the focus, so Space
    // chooses it and the route closes with the full result map.
    void allRight()
    {
        ComprehensionScreen *screen = open({{"story", "THREE"}, {"level", 3}, {"student_slug", "ana"}}, 3);
        QVERIFY(screen);
        answerRound(screen, {"A", "A", "A"});
        ComprehensionCompletionDialog *dialog = dialogOf(screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->actionKeys(), QStringList{QStringLiteral("back")});
        // Only the review headings begin with Q, so counting them gives one per question; the
        // first round lists right answers too.
        int headings = 0;
        for (const QLabel *label : dialog->reviewList()->findChildren<QLabel *>())
            headings += label->text().startsWith(QLatin1Char('Q')) ? 1 : 0;
        QCOMPARE(headings, 3);
        QTest::keyClick(dialog, Qt::Key_Space);
        QVERIFY(settleQuiz([&] { return m_result.has_value(); }));
        const QVariantMap result = m_result->toMap();
        QCOMPARE(result.value("completed").toBool(), true);
        QCOMPARE(result.value("exitReading").toBool(), true);
        QCOMPARE(result.value("section").toString(), QStringLiteral("comprehension"));
        QCOMPARE(result.value("correctCount").toInt(), 3);
        QCOMPARE(result.value("totalQuestions").toInt(), 3);
        QCOMPARE(result.value("scorePct").toDouble(), 100.0);
        QCOMPARE(result.value("redoCompleted").toBool(), false);
        QVERIFY(result.value("wrongAnswers").toList().isEmpty());
    }

    void practiceRound_data()
    {
        QTest::addColumn<bool>("attempt");
        QTest::addColumn<int>("correct");
        QTest::addColumn<int>("total");
        // The first round scores 3 of 5 and the practice round 1 of 2. An attempt keeps the first
        // score in the returned result, and without one the practice score replaces it.
        QTest::newRow("without an attempt the practice counts") << false << 1 << 2;
        QTest::newRow("with an attempt the first round counts") << true << 3 << 5;
    }

    void practiceRound()
    {
        QFETCH(bool, attempt);
        QFETCH(int, correct);
        QFETCH(int, total);

        QVariantMap arguments{{"story", "FIVE"}, {"level", 3}, {"student_slug", "amy"}};
        if (attempt)
            arguments.insert("rewardAttempt", rewardAttemptArgument(readingAttempt("FIVE", 5)));
        ComprehensionScreen *screen = open(arguments, 5);
        QVERIFY(screen);
        // Questions 2 and 5 are wrong here and the B for question 4 is right, so the practice
        // round consists of 2 and 5.
        answerRound(screen, {"A", "A", "A", "B", "A"});
        ComprehensionCompletionDialog *dialog = dialogOf(screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->actionKeys(), QStringList({QStringLiteral("redo"), QStringLiteral("back")}));
        QTest::keyClick(dialog, Qt::Key_1);
        // Waits for the first submit to end as well as for the redo state, so the next round does
        // not start on a screen that is still submitting.
        QVERIFY(settleQuiz([&] { return screen->quiz().state().isRedo && !screen->isSubmitting(); }));
        QCOMPARE(m_nav->snackBarMessage(),
                 QStringLiteral("Check the correct answers in your book and complete the second round."));
        QCOMPARE(screen->quiz().state().count(), 2);
        QCOMPARE(screen->pages().size(), 2);
        QCOMPARE(screen->counterLabel()->text(), QStringLiteral("Question 1 of 2"));
        // The wrong question moves to index 0 of the practice round but keeps its own prompt,
        // number included.
        QCOMPARE(screen->quiz().state().questions[0].prompt, QStringLiteral("2) Where to?"));
        // The dialog held the focus, so the screen has to get it back before the second round is
        // answered.
        QVERIFY(settleQuiz([&] { return screen->hasFocus(); }));

        // Practice: the second still wrong.
        answerRound(screen, {"B", "A"});
        dialog = dialogOf(screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->actionKeys(), QStringList{QStringLiteral("back")});
        QCOMPARE(dialog->panel()->eyebrowText(), QStringLiteral("Comprehension • Practice round"));
        QStringList headings;
        for (const QLabel *label : dialog->reviewList()->findChildren<QLabel *>())
            if (label->text().startsWith(QLatin1Char('Q')))
                headings << label->text();
        // Q2 is the place within the practice round, while 5) belongs to the original prompt.
        // Question 2, now answered correctly, is left out, whereas a first-round review lists
        // right answers as well.
        QCOMPARE(headings, QStringList{QStringLiteral("Q2: 5) How?")});
        QTest::keyClick(dialog, Qt::Key_Return);
        QVERIFY(settleQuiz([&] { return m_result.has_value(); }));
        const QVariantMap result = m_result->toMap();
        QCOMPARE(result.value("correctCount").toInt(), correct);
        QCOMPARE(result.value("totalQuestions").toInt(), total);
        QCOMPARE(result.value("redoCompleted").toBool(), true);
        // Still the two from the first round, although only one is wrong after the practice.
        QCOMPARE(result.value("wrongAnswers").toList().size(), 2);
        // Only the first round was saved and journalled.
        QCOMPARE(savedRows().size(), 1);
        QCOMPARE(savedRows()[0].value("correct_answers").toInt(), 3);
        if (attempt)
            QCOMPARE(journalled(), QStringList({"A", "A", "A", "B", "A"}));
    }

    // In evaluation mode the route returns a smaller map, but the row is still saved. One wrong
    // answer gives two actions, so key 2 picks the last of them, back.
    void evaluationReturnsFourKeys()
    {
        ComprehensionScreen *screen =
            open({{"story", "FOUR"}, {"level", 3}, {"student_slug", "ana"}, {"isEvaluation", true}}, 4);
        QVERIFY(screen);
        answerRound(screen, {"A", "A", "B", "A"});
        ComprehensionCompletionDialog *dialog = dialogOf(screen);
        QVERIFY(dialog);
        QTest::keyClick(dialog, Qt::Key_2);
        QVERIFY(settleQuiz([&] { return m_result.has_value(); }));
        const QVariantMap result = m_result->toMap();
        // QVariantMap keeps its keys sorted, so the expected list is alphabetical and an extra key
        // would fail the comparison.
        QCOMPARE(result.keys(), QStringList({"comprehensionPercentage", "correctCount", "redoCompleted", "totalQuestions"}));
        QCOMPARE(result.value("comprehensionPercentage").toDouble(), 75.0);
        QCOMPARE(savedRows().size(), 1);
    }

    void journalRefusalKeepsAnswers()
    {
        // The first reward submit throws and the next one goes through.
        m_failSubmits = 1;
        ComprehensionScreen *screen = open({{"story", "THREE"}, {"level", 3}, {"student_slug", "amy"},
                                            {"rewardAttempt", rewardAttemptArgument(readingAttempt("THREE", 3))}},
                                           3);
        QVERIFY(screen);
        screen->selectOption(0, QStringLiteral("A"));
        screen->goNext();
        screen->selectOption(1, QStringLiteral("B"));
        screen->goNext();
        screen->selectOption(2, QStringLiteral("A"));
        // A double Enter submits once.
        QTest::keyClick(screen, Qt::Key_Return);
        QTest::keyClick(screen, Qt::Key_Return);
        QVERIFY(settleQuiz([&] { return !m_nav->snackBarMessage().isEmpty(); }));
        QCOMPARE(m_nav->snackBarMessage(), QStringLiteral("Your answers could not be saved. Please retry."));
        QCOMPARE(m_submits, 1);
        // A refusal leaves the screen ready for another try: no longer submitting, no dialog, no
        // row in the database and the three answers as they were.
        QVERIFY(!screen->isSubmitting());
        QVERIFY(!screen->completionDialog());
        QCOMPARE(screen->quiz().state().selectedAnswers, (QHash<int, QString>{{0, "A"}, {1, "B"}, {2, "A"}}));
        QVERIFY(savedRows().isEmpty());

        // Retries with the kept answers, without selecting anything again.
        QTest::keyClick(screen, Qt::Key_Return);
        QVERIFY(dialogOf(screen));
        // One refused and one accepted call. The row count of 1 below shows that the refused one
        // wrote nothing.
        QCOMPARE(m_sectionSubmits, 2);
        QCOMPARE(journalled(), QStringList({"A", "B", "A"}));
        QCOMPARE(savedRows().size(), 1);
    }

    // A round that is already in the journal is not asked again: the screen restores it and shows
    // the dialog without a key press or a submit from the test.
    void restoredAnswersGoStraightToTheDialog()
    {
        const std::shared_ptr<SpellingRewardAttempt> attempt = readingAttempt("THREE", 3);
        // Journals the round before a screen exists, with the third question left blank.
        awaitTask(LessonRewardJournal::instance().readingRound(attemptOwner(), kAttemptLearner, kAttemptSession,
                                                              {"A", "B", ""}));
        // open() is not used here because it waits for the screen itself to have focus, while in
        // this test the dialog comes up on its own. The pointer stays null until the route is
        // built, so the wait below tests it first.
        ComprehensionScreen *screen = nullptr;
        {
            QVariantMap arguments{{"story", "THREE"}, {"level", 3}, {"student_slug", "amy"},
                                  {"rewardAttempt", rewardAttemptArgument(attempt)}};
            RouteTable table;
            table.insert(QStringLiteral("/"), [](const RouteSettings &) { return new QWidget; });
            table.insert(QStringLiteral("/comprehension"), [&screen](const RouteSettings &) {
                screen = new ComprehensionScreen;
                return screen;
            });
            m_nav = std::make_unique<Navigator>(table, QStringLiteral("/"));
            m_nav->resize(480, 760);
            m_nav->show();
            ErrorZone::launch(m_nav->pushNamed(QStringLiteral("/comprehension"), arguments));
        }
        QVERIFY(settleQuiz([&] { return screen && screen->completionDialog() && screen->completionDialog()->isVisible(); }));
        ComprehensionCompletionDialog *dialog = screen->completionDialog();
        // A is right, B is wrong and the blank counts as wrong, which makes 1 of 3.
        QCOMPARE(dialog->panel()->metrics().at(0)->value(), QStringLiteral("1 / 3"));
        QCOMPARE(journalled(), QStringList({"A", "B", ""}));
        QCOMPARE(screen->journalledFirstAnswers(), std::optional<QStringList>(QStringList({"A", "B", ""})));
        // Restored answers are fixed: choosing A for the blank question has no effect, and it
        // still reads back as empty.
        screen->selectOption(2, QStringLiteral("A"));
        QCOMPARE(screen->quiz().state().selectedAnswers.value(2), QString());
    }

    // With two actions, redo is at 0 and back at 1, and back starts with the focus. Left goes from
    // 1 to 0, Down wraps from 1 to 0, and two Tabs go to 0 and return to 1. The number keys choose
    // at once, without moving the focus first.
    void dialogKeys_data()
    {
        QTest::addColumn<bool>("wrong");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("chosen");

        QTest::newRow("space on the focused back action") << true << QList<int>{Qt::Key_Space} << QStringLiteral("back");
        QTest::newRow("1 with two actions redoes") << true << QList<int>{Qt::Key_1} << QStringLiteral("redo");
        QTest::newRow("2 is the last action") << true << QList<int>{Qt::Key_2} << QStringLiteral("back");
        QTest::newRow("left then enter") << true << QList<int>{Qt::Key_Left, Qt::Key_Return} << QStringLiteral("redo");
        QTest::newRow("down wraps to the first") << true << QList<int>{Qt::Key_Down, Qt::Key_Enter} << QStringLiteral("redo");
        QTest::newRow("tab wraps too") << true << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space} << QStringLiteral("back");
        QTest::newRow("1 alone does nothing with one action") << false << QList<int>{Qt::Key_1, Qt::Key_Escape, Qt::Key_2}
                                                              << QStringLiteral("back");
    }

    void dialogKeys()
    {
        QFETCH(bool, wrong);
        QFETCH(QList<int>, keys);
        QFETCH(QString, chosen);

        QWidget host;
        host.resize(600, 800);
        host.show();
        // The outer optional tells whether ask() has returned, the inner one whether an action was
        // chosen. A dialog closed without a choice would turn into an empty string below, which
        // does not match a row.
        std::optional<std::optional<QString>> answer;
        auto asking = [&]() -> QCoro::Task<> {
            answer = co_await ComprehensionCompletionDialog::ask(&host, quizDialogOptions(false, wrong));
        };
        ErrorZone::launch(asking());
        ComprehensionCompletionDialog *dialog = nullptr;
        // ask() creates the dialog itself, so the test has to find it among the host's children
        // once it is visible.
        QVERIFY(settleQuiz([&] {
            dialog = host.findChild<ComprehensionCompletionDialog *>();
            return dialog && dialog->isVisible();
        }));
        QCOMPARE(dialog->actionKeys(), wrong ? QStringList({QStringLiteral("redo"), QStringLiteral("back")})
                                             : QStringList({QStringLiteral("back")}));
        QCOMPARE(dialog->focusedIndex(), int(dialog->actionKeys().indexOf(QStringLiteral("back"))));
        for (int key : keys) {
            // Once there is an answer the dialog may be gone, so no further key is sent to its
            // pointer.
            if (answer)
                break;
            QTest::keyClick(dialog, Qt::Key(key));
        }
        QVERIFY(settleQuiz([&] { return answer.has_value(); }));
        QCOMPARE(answer->value_or(QString()), chosen);
    }

    void dialogLooks()
    {
        ComprehensionCompletionDialog first(quizDialogOptions(false, true));
        QCOMPARE(first.panel()->eyebrowText(), QStringLiteral("Comprehension"));
        QCOMPARE(first.actions().size(), 2);
        QCOMPARE(first.actions()[0]->text(), QStringLiteral("Practise wrong answers"));
        // The secondary look follows the focus: the focused action is the primary one. Back starts
        // focused, so redo looks secondary until the Up key moves the focus to it and the two
        // swap.
        QVERIFY(first.actions()[0]->isSecondary());
        QVERIFY(!first.actions()[1]->isSecondary());
        QTest::keyClick(&first, Qt::Key_Up);
        // Lets pending events run before the new looks are read.
        QCoreApplication::processEvents();
        QVERIFY(!first.actions()[0]->isSecondary());
        QVERIFY(first.actions()[1]->isSecondary());
        // Moving the focus must not count as choosing.
        QVERIFY(first.isVisible() == false && !first.chosen());

        QVERIFY(first.reviewToggle());
        QCOMPARE(first.reviewToggle()->text(), QStringLiteral("Review your answers"));
        // The dialog is not shown in this test, so isVisible() would be false for its children in
        // both states. isHidden() reports the list's own setting and does tell them apart.
        QVERIFY(first.reviewList()->isHidden());
        QVERIFY(first.reviewList()->maximumHeight() <= 220);
        first.reviewToggle()->click();
        QVERIFY(!first.reviewList()->isHidden());
        // Stays false unless a label with exactly this text is found, so a missing heading fails
        // as surely as one rendered as rich text.
        bool plain = false;
        for (const QLabel *label : first.reviewList()->findChildren<QLabel *>())
            if (label->text() == QStringLiteral("Q1: <b>Who</b> ran?"))
                plain = label->textFormat() == Qt::PlainText;
        QVERIFY(plain);

        // A practice round offers no further practice even with wrong answers left, so only back
        // remains. The language changes the visible texts but not the action keys, and an empty
        // review removes the toggle.
        auto options = quizDialogOptions(true, true);
        options.afrikaans = true;
        options.review.clear();
        ComprehensionCompletionDialog practice(options);
        QCOMPARE(practice.panel()->eyebrowText(), QStringLiteral("Begripstoets • Oefenronde"));
        QCOMPARE(practice.actionKeys(), QStringList({QStringLiteral("back")}));
        QCOMPARE(practice.actions()[0]->text(), QStringLiteral("Terug na les"));
        QVERIFY(practice.reviewToggle() == nullptr);
    }
};

KESTROVA_WIDGET_TEST_MAIN(ComprehensionQuizTest)

#include "comprehension_quiz_test.moc"
