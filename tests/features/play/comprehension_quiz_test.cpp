/*
 * Plays the comprehension quiz through a real Navigator with key presses and swipes, from loading
 * a story to the map the screen returns when its dialog closes. On the way it checks the row in
 * the local database, the copy sent to the cloud, the answers kept in the reward journal and the
 * practice round for wrong answers. Each test gets a new database and journal, while the story
 * files, the session and the recording cloud are set once for the class. Background work has to
 * finish before the database goes, which cleanup() sees to.
 */
#include "../gamification/rewards/spelling_attempt_docs.h"
#include "await_task.h"
#include "database_fixture.h"
#include "log_capture.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "core/assets/asset_manifest_cache.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "core/routing/navigator.h"
#include "features/gamification/rewards/lesson_reward_journal.h"
#include "features/gamification/rewards/section_reward_feedback.h"
#include "features/gamification/rewards/spelling_reward_attempt.h"
#include "features/play/comprehension_completion_dialog.h"
#include "features/play/comprehension_question_page.h"
#include "features/play/comprehension_screen.h"
#include "features/play/presentation/lesson_result_action.h"
#include "features/play/presentation/lesson_result_panel.h"
#include "features/play/section_arguments.h"
#include "features/student_sync/student_results_cloud_repository.h"
#include "platform/secure_storage.h"
#include "ui/reduced_motion.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

const QString kQuizBundle = QStringLiteral(":/comprehension_fixture");

// Keeps the event loop turning until `done` holds, and returns false when time runs out, so the
// result has to be checked.
bool settleQuiz(const std::function<bool()> &done) { return detail::spinUntil(done, 3000); }

// Keeps every cloud copy of a result row.
class QuizRecordingCloud : public StudentResultsCloudRepository
{
public:
    QList<QVariantMap> rows;

    // Reports success without a network and stores the row as it was passed in, so a test can
    // compare it with the local one.
    QCoro::Task<bool> syncResult(QVariantMap row) override
    {
        rows.append(row);
        co_return true;
    }
};

// Waits for the pushed page's result and stores it. The arguments are taken by value and the
// target is shared, because the coroutine lives on after the caller's line has ended and may
// outlast the test function.
QCoro::Task<> quizPushAndKeep(Navigator *navigator, QVariantMap arguments, std::shared_ptr<std::optional<QVariant>> out)
{
    *out = co_await navigator->pushNamed(QStringLiteral("/comprehension"), arguments);
}

QStringList quizTexts(const QList<QLabel *> &labels)
{
    QStringList texts;
    for (const QLabel *label : labels)
        texts << label->text();
    return texts;
}

} // namespace

class ComprehensionQuizTest : public QObject
{
    Q_OBJECT

    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<Navigator> m_nav;
    std::unique_ptr<LogCapture> m_log;
    QuizRecordingCloud m_cloud;
    // Empty while the page is open. Once it has closed, the outer optional has a value, even if
    // the page returned an empty QVariant.
    std::shared_ptr<std::optional<QVariant>> m_result;
    // Counts the screen's submit signals, whether or not the submission then succeeds.
    int m_submits = 0;
    // Counts calls to the reward submission, failed ones included.
    int m_sectionSubmits = 0;
    // The number of coming reward submissions that are to throw; each failure takes one off.
    int m_failingSubmits = 0;

    // Opens the quiz over an empty start page. With `questions` at 0 or more it waits until that
    // many are loaded and the screen has focus; -1 skips this for a quiz that fails to load or
    // submits by itself. Returns null on a timeout or a wrong page.
    ComprehensionScreen *open(const QVariantMap &arguments, int questions)
    {
        RouteTable routes;
        routes.insert(QStringLiteral("/"), [](const RouteSettings &) { return new QWidget; });
        routes.insert(QStringLiteral("/comprehension"), [this](const RouteSettings &) {
            auto *screen = new ComprehensionScreen;
            // Connected while the page is being built, so that a submission made during loading,
            // without any key press, is counted too.
            connect(screen, &ComprehensionScreen::submitRequested, screen, [this] { ++m_submits; });
            return screen;
        });
        m_nav = std::make_unique<Navigator>(routes, QStringLiteral("/"));
        m_nav->resize(480, 760);
        m_nav->show();
        m_result = std::make_shared<std::optional<QVariant>>();
        ErrorZone::launch(quizPushAndKeep(m_nav.get(), arguments, m_result));
        // The push is expected to have put the page on top by the time launch() returns, so there
        // is no wait before this.
        auto *screen = qobject_cast<ComprehensionScreen *>(m_nav->topPage());
        if (!screen || !QTest::qWaitForWindowExposed(m_nav.get()))
            return nullptr;
        if (questions >= 0
            && !settleQuiz([&] { return screen->quiz().state().count() == questions && screen->hasFocus(); }))
            return nullptr;
        return screen;
    }

    // One character per question: an upper-case letter is chosen and confirmed with Enter, a
    // lower-case one chosen and swiped past, "-" swiped past unanswered.
    static void answer(ComprehensionScreen *screen, const QString &letters)
    {
        for (int i = 0; i < letters.size(); ++i) {
            const QChar letter = letters.at(i);
            // The letter's distance from 'A' is added to Key_A: 'c' becomes 'C', 2 further on, and
            // gives Key_C.
            if (letter != QLatin1Char('-'))
                QTest::keyClick(screen, Qt::Key(Qt::Key_A + (letter.toUpper().unicode() - 'A')));
            // Enter moves to the next question, or submits on the last one, so a confirmed answer
            // needs no swipe. "-" is not upper case and goes on to the swipe.
            if (letter.isUpper()) {
                QTest::keyClick(screen, Qt::Key_Return);
                continue;
            }
            QScrollBar *bar = screen->pageArea()->horizontalScrollBar();
            // Page i + 1 starts at that many viewport widths: after question index 0 the bar goes
            // to 1 width, after index 1 to 2 widths.
            bar->setValue((i + 1) * screen->pageArea()->viewport()->width());
        }
    }

    ComprehensionCompletionDialog *dialogOf(ComprehensionScreen *screen)
    {
        // The dialog may exist before it is shown, and a key sent too early could be lost, so both
        // are awaited.
        if (!settleQuiz([&] { return screen->completionDialog() && screen->completionDialog()->isVisible(); }))
            return nullptr;
        return screen->completionDialog();
    }

    QVariantMap closeWithKey(ComprehensionCompletionDialog *dialog, Qt::Key key)
    {
        QTest::keyClick(dialog, key);
        // The result arrives after the dialog has closed and the page has been popped. On a
        // timeout a marker map is returned, so the caller's comparison fails instead of reading an
        // empty optional.
        if (!settleQuiz([&] { return m_result->has_value(); }))
            return {{"timedOut", true}};
        return m_result->value().toMap();
    }

    // Builds a reward attempt for a reading section with a submission under the test's control.
    // The session is saved in the journal first, so that the answers have an entry to belong to.
    std::shared_ptr<SpellingRewardAttempt> readingAttempt(const QString &story, int questions)
    {
        AttemptIssue issue;
        issue.section = QStringLiteral("reading");
        issue.story = story;
        issue.questionCount = questions;
        const LessonRewardSession session = attemptSession(issue);
        awaitTask(LessonRewardJournal::instance().save(attemptOwner(), kAttemptLearner, kAttemptSession, session.document()));
        SectionSubmitAction submit = [this]() -> QCoro::Task<SectionRewardFeedback> {
            // Counted before the throw: with one failure planned, a refused try and a good one
            // make 2.
            ++m_sectionSubmits;
            if (m_failingSubmits > 0) {
                --m_failingSubmits;
                throw AppException(QStringLiteral("reward service unreachable"));
            }
            co_return SectionRewardFeedback::earned(QStringLiteral("Well done"), 5, 2500, true);
        };
        return std::make_shared<SpellingRewardAttempt>(LessonRewardJournal::instance(), submit, session, kAttemptLearner,
                                                       QStringLiteral("reading"));
    }

    QList<QVariantMap> storedRows()
    {
        // Read through a separate connection to the file, so a row counts only once it has really
        // been written.
        SideConnection side(m_fixture->databasePath());
        return side.rows(QStringLiteral("SELECT * FROM results ORDER BY id"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Stories are read from the test's own bundle, so the questions and right answers are
        // fixed.
        AssetManifestCache::setBundleRootForTesting(kQuizBundle);
        startRewardTestSession(m_secure);
        // The repository is handed a pointer to a member of this class, which cleanupTestCase()
        // takes back before the object is destroyed.
        StudentResultsCloudRepository::setInstanceForTesting(&m_cloud);
        // Pages change at once, so a swipe can follow a confirm straight away.
        ReducedMotion::setForTesting(true);
    }

    void cleanupTestCase()
    {
        StudentResultsCloudRepository::setInstanceForTesting(nullptr);
        ReducedMotion::setForTesting(std::nullopt);
        AssetManifestCache::setBundleRootForTesting(QString());
    }

    void init()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
        // Opens the database now, so that the results table is there when resultRow() renames it
        // through a second connection.
        awaitTask(DBHelper::instance().database());
        // The journal is shared by the whole process; without the reset, answers from one test
        // could be restored in the next.
        LessonRewardJournal::instance().resetForTesting();
        m_log = std::make_unique<LogCapture>();
        m_cloud.rows.clear();
        m_submits = 0;
        m_sectionSubmits = 0;
        m_failingSubmits = 0;
    }

    void cleanup()
    {
        // Closing the navigator lets the waiting push end. The log and the database may go only
        // after the last launched task has finished, since such a task could still use them.
        m_nav.reset();
        QVERIFY(settleQuiz([] { return ErrorZone::running() == 0; }));
        m_log.reset();
        m_fixture.reset();
    }

    void resultRow_data()
    {
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<QString>("letters");
        QTest::addColumn<bool>("breakTable");
        QTest::addColumn<int>("correct");
        QTest::addColumn<int>("total");
        QTest::addColumn<double>("score");
        QTest::addColumn<QString>("logged");
        // The fourth answer is wrong: 3 / 4 gives 75. This row also carries a label and a session
        // id.
        QTest::newRow("3 of 4, labelled")
            << QVariantMap{{"story", "four"}, {"storyLabel", "Four friends"}, {"slug", "amy"}, {"session_id", 42}}
            << "AAAB" << false << 3 << 4 << 75.0 << "📝 Saving result: ";
        // The slug comes from the nested student record here. There is no label, so the story name
        // stands in for it.
        QTest::newRow("2 of 3, learner record slug")
            << QVariantMap{{"story", "Moon"}, {"student", QVariantMap{{"slug", "bo"}}}} << "BAB" << false << 2 << 3
            << 200.0 / 3.0 << "📝 Saving result: ";
        // "studentNumber" serves as the slug, and the assessment flag changes the map that is
        // returned.
        QTest::newRow("assessment") << QVariantMap{{"story", "Moon"}, {"studentNumber", "cy"}, {"isEvaluation", true}}
                                    << "BAA" << false << 3 << 3 << 100.0 << "📝 Saving result: ";
        // All answers are right, but without a slug the result belongs to nobody, so no row is
        // written and the dialog still opens.
        QTest::newRow("no slug") << QVariantMap{{"story", "Moon"}} << "BAA" << false << 3 << 3 << 100.0
                                 << "❗ Cannot save result: missing studentSlug";
        QTest::newRow("failing write") << QVariantMap{{"story", "Moon"}, {"slug", "amy"}} << "CAA" << true << 2 << 3
                                       << 200.0 / 3.0 << "🔥 Failed to save comprehension result: ";
    }

    void resultRow()
    {
        QFETCH(QVariantMap, arguments);
        QFETCH(QString, letters);
        QFETCH(bool, breakTable);
        QFETCH(int, correct);
        QFETCH(int, total);
        QFETCH(double, score);
        QFETCH(QString, logged);
        if (breakTable) {
            // With the table renamed, the insert fails as a real write error would, and the quiz
            // must carry on to its dialog.
            SideConnection side(m_fixture->databasePath());
            QVERIFY(side.exec(QStringLiteral("ALTER TABLE results RENAME TO results_moved")));
        }
        ComprehensionScreen *screen = open(arguments, total);
        QVERIFY(screen);
        answer(screen, letters);
        ComprehensionCompletionDialog *dialog = dialogOf(screen);
        QVERIFY(dialog);
        QVERIFY(m_log->contains(logged));
        // The table can't be queried under its old name after the rename, so the list is left
        // empty in that case.
        const QList<QVariantMap> rows = breakTable ? QList<QVariantMap>() : storedRows();
        // The expected log line decides the rest: the saving message goes with one local row and
        // one cloud row, the two error messages with none.
        const bool written = logged.startsWith(QStringLiteral("📝"));
        QCOMPARE(rows.size(), written ? 1 : 0);
        QCOMPARE(m_cloud.rows.size(), written ? 1 : 0);
        if (written) {
            const QVariantMap &row = rows.first();
            QCOMPARE(row.value("type").toString(), QStringLiteral("comprehension"));
            QCOMPARE(row.value("story").toString(), arguments.value("story").toString());
            QCOMPARE(row.value("correct_answers").toInt(), correct);
            QCOMPARE(row.value("total_questions").toInt(), total);
            QCOMPARE(row.value("score").toDouble(), score);
            QCOMPARE(row.value("session_id").toString(), arguments.value("session_id").toString());
            // toString() is empty both for a null and for an empty text, so the null is checked
            // apart: without a session id in the arguments the column must be null.
            QCOMPARE(row.value("session_id").isNull(), !arguments.contains("session_id"));
            QVERIFY(QDateTime::fromString(row.value("date_taken").toString(), Qt::ISODateWithMs).isValid());
            const QString label = arguments.value("storyLabel", arguments.value("story")).toString();
            QCOMPARE(m_cloud.rows.first().value("story_label").toString(), label);
        }

        const QVariantMap result = closeWithKey(dialog, Qt::Key_Return);
        const double percentage = double(correct) / total * 100.0;
        // An assessment returns a map of four keys with its own name for the percentage, while a
        // normal lesson returns the eight keys below.
        if (arguments.value("isEvaluation").toBool()) {
            QCOMPARE(result, (QVariantMap{{"comprehensionPercentage", percentage},
                                          {"correctCount", correct},
                                          {"totalQuestions", total},
                                          {"redoCompleted", false}}));
            return;
        }
        QCOMPARE(QSet<QString>(result.keyBegin(), result.keyEnd()),
                 (QSet<QString>{"completed", "exitReading", "section", "correctCount", "totalQuestions", "scorePct",
                                "redoCompleted", "wrongAnswers"}));
        QCOMPARE(result.value("completed"), QVariant(true));
        QCOMPARE(result.value("exitReading"), QVariant(true));
        QCOMPARE(result.value("section"), QVariant("comprehension"));
        QCOMPARE(result.value("correctCount").toInt(), correct);
        QCOMPARE(result.value("totalQuestions").toInt(), total);
        QCOMPARE(result.value("scorePct").toDouble(), percentage);
        // For 3 right out of 4 the list holds 1 entry.
        QCOMPARE(result.value("wrongAnswers").toList().size(), total - correct);
    }

    void allRightListsEveryQuestion()
    {
        ComprehensionScreen *screen = open({{"story", "Moon"}, {"slug", "amy"}}, 3);
        QVERIFY(screen);
        answer(screen, QStringLiteral("BAA"));
        ComprehensionCompletionDialog *dialog = dialogOf(screen);
        QVERIFY(dialog);
        QVERIFY(screen->isDialogOpen());
        QCOMPARE(dialog->actionKeys(), QStringList{"back"});
        QCOMPARE(dialog->panel()->eyebrowText(), QStringLiteral("Comprehension"));
        // No reward attempt was passed in, so the panel has no reward part.
        QVERIFY(!dialog->panel()->rewardBuilder());
        QCOMPARE(dialog->reviewToggle()->text(), QStringLiteral("Review your answers"));
        // The review starts folded and opens on a click, with its height capped so that a long
        // quiz can't push the buttons away.
        QVERIFY(!dialog->reviewList()->isVisible());
        QTest::mouseClick(dialog->reviewToggle(), Qt::LeftButton);
        QVERIFY(dialog->reviewList()->isVisible());
        QVERIFY(dialog->reviewList()->height() <= ComprehensionCompletionDialog::kReviewMaxHeight);
        const QStringList texts = quizTexts(dialog->reviewLabels());
        // Two labels for each question, the question and then the answers: 3 questions make 6, and
        // the third question is at index 4.
        QCOMPARE(texts.size(), 6);
        QCOMPARE(texts.at(0), QStringLiteral("Q1: 1) Who flew to the moon?"));
        QCOMPARE(texts.at(1), QStringLiteral("Your answer: B (A cow)\nCorrect answer: B (A cow)"));
        QCOMPARE(texts.at(4), QStringLiteral("Q3: 3) When did it come home?"));
        // Plain text keeps characters such as "<" in a story from being read as markup.
        for (const QLabel *label : dialog->reviewLabels())
            QCOMPARE(label->textFormat(), Qt::PlainText);

        // Question keys do nothing while the dialog is up.
        QTest::keyClick(screen, Qt::Key_Escape);
        QCOMPARE(m_nav->topPage(), screen);
        const QVariantMap result = closeWithKey(dialog, Qt::Key_Space);
        QCOMPARE(result.value("wrongAnswers").toList(), QVariantList());
        QCOMPARE(result.value("redoCompleted"), QVariant(false));
        QCOMPARE(result.value("scorePct").toDouble(), 100.0);
    }

    void practiceRound_data()
    {
        QTest::addColumn<bool>("withAttempt");
        QTest::newRow("without an attempt") << false;
        QTest::newRow("with an attempt") << true;
    }

    void practiceRound()
    {
        QFETCH(bool, withAttempt);
        QVariantMap arguments{{"story", "F"}, {"level", 3}, {"slug", "amy"}};
        if (withAttempt)
            arguments.insert("rewardAttempt", rewardAttemptArgument(readingAttempt(QStringLiteral("F"), 5)));
        // In this story questions 2 and 5 are answered wrongly by "AACAA", so 3 of 5 are right and
        // two go into the practice round.
        ComprehensionScreen *screen = open(arguments, 5);
        QVERIFY(screen);
        answer(screen, QStringLiteral("AACAA"));
        ComprehensionCompletionDialog *dialog = dialogOf(screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->actionKeys(), (QStringList{"redo", "back"}));
        // "back" has the focus at first, so a plain Enter leaves the quiz; practising has to be
        // chosen.
        QCOMPARE(dialog->focusedAction(), 1);
        QCOMPARE(dialog->shownButton(0)->text(), QStringLiteral("Practise wrong answers"));
        QCOMPARE(bool(dialog->panel()->rewardBuilder()), withAttempt);
        // The first round lists what was right.
        QCOMPARE(quizTexts(dialog->reviewLabels()).filter(QStringLiteral("Q")).size(), 3);
        const QVariantList wrong = screen->wrongAnswers();
        QCOMPARE(wrong.size(), 2);
        QCOMPARE(wrong.at(0).toMap(), (QVariantMap{{"questionNumber", 2},
                                                    {"question", "2) Where to?"},
                                                    {"selectedAnswer", "A"},
                                                    {"selectedText", "Home"},
                                                    {"correctAnswer", "B"},
                                                    {"correctText", "School"}}));
        QCOMPARE(wrong.at(1).toMap().value("questionNumber").toInt(), 5);

        QTest::keyClick(dialog, Qt::Key_1);
        // Both are awaited, as the dialog closes before the second round is set up.
        QVERIFY(settleQuiz([&] { return !screen->completionDialog() && screen->quiz().state().isRedo; }));
        QVERIFY(!screen->isSubmitting());
        QVERIFY(!screen->isDialogOpen());
        QCOMPARE(m_nav->snackBarMessage(),
                 QStringLiteral("Check the correct answers in your book and complete the second round."));
        // The pages are rebuilt for the two missed questions, and the counter starts again at 1 of
        // 2.
        QCOMPARE(screen->pages().size(), 2);
        QCOMPARE(screen->counterLabel()->text(), QStringLiteral("Question 1 of 2"));
        QCOMPARE(screen->pages().first()->roundLabel()->text(), QStringLiteral("Let’s try this one again"));
        QVERIFY(settleQuiz([&] { return screen->hasFocus(); }));

        // B is right for the old question 2; A is wrong once more for the old question 5.
        answer(screen, QStringLiteral("BA"));
        dialog = dialogOf(screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->actionKeys(), QStringList{"back"});
        QCOMPARE(dialog->panel()->eyebrowText(), QStringLiteral("Comprehension • Practice round"));
        // After practice the review lists what is still wrong. "Q2" is the place in this round,
        // while "5)" belongs to the question's own text.
        QCOMPARE(quizTexts(dialog->reviewLabels()),
                 (QStringList{"Q2: 5) Why?", "Your answer: A (Late)\nCorrect answer: B (Hungry)"}));
        // The practice round is for learning only: it adds no reward submission, no local row and
        // no cloud copy.
        QCOMPARE(m_sectionSubmits, withAttempt ? 1 : 0);
        QCOMPARE(storedRows().size(), 1);
        QCOMPARE(m_cloud.rows.size(), 1);

        const QVariantMap result = closeWithKey(dialog, Qt::Key_Return);
        QCOMPARE(result.value("redoCompleted"), QVariant(true));
        // With an attempt the first round stays the official score, 3 of 5 or 60. Without one the
        // practice round's score is returned, 1 of 2 or 50.
        QCOMPARE(result.value("correctCount").toInt(), withAttempt ? 3 : 1);
        QCOMPARE(result.value("totalQuestions").toInt(), withAttempt ? 5 : 2);
        QCOMPARE(result.value("scorePct").toDouble(), withAttempt ? 60.0 : 50.0);
        // In both cases the returned list is the one from the first round, although one of its
        // questions has since been answered correctly.
        QCOMPARE(result.value("wrongAnswers").toList(), wrong);
    }

    // Answers are journalled by position, so a skipped question needs an empty entry; leaving it
    // out would move "D" and "A" to the wrong questions.
    void unansweredQuestionIsJournalledEmpty()
    {
        const std::shared_ptr<SpellingRewardAttempt> attempt = readingAttempt(QStringLiteral("S"), 3);
        ComprehensionScreen *screen
            = open({{"story", "S"}, {"level", 3}, {"slug", "amy"}, {"rewardAttempt", rewardAttemptArgument(attempt)}}, 3);
        QVERIFY(screen);
        // The second question has no option D.
        answer(screen, QStringLiteral("-dA"));
        ComprehensionCompletionDialog *dialog = dialogOf(screen);
        QVERIFY(dialog);
        QCOMPARE(screen->journalledFirstAnswers(), std::optional<QStringList>(QStringList{"", "D", "A"}));
        QCOMPARE(awaitTask(LessonRewardJournal::instance().answers(attemptOwner(), kAttemptLearner, kAttemptSession,
                                                                   QStringLiteral("reading"))),
                 (QStringList{"", "D", "A"}));
        // Question 1 has neither letter nor text. Question 2 keeps the letter "D" but has a null
        // text, since no option goes with it.
        QCOMPARE(screen->wrongAnswers(), (QVariantList{QVariantMap{{"questionNumber", 1},
                                                                   {"question", "1) Who sat?"},
                                                                   {"selectedAnswer", QVariant()},
                                                                   {"selectedText", QVariant()},
                                                                   {"correctAnswer", "A"},
                                                                   {"correctText", "The cat"}},
                                                       QVariantMap{{"questionNumber", 2},
                                                                   {"question", "2) Where?"},
                                                                   {"selectedAnswer", "D"},
                                                                   {"selectedText", QVariant()},
                                                                   {"correctAnswer", "B"},
                                                                   {"correctText", "Hat"}}}));
        QCOMPARE(m_sectionSubmits, 1);
        QVERIFY(dialog->panel()->rewardBuilder());
    }

    void restoredAnswersGoStraightToTheDialog()
    {
        const std::shared_ptr<SpellingRewardAttempt> attempt = readingAttempt(QStringLiteral("S"), 3);
        // The answers are journalled before the page opens, as if the app had been closed after
        // the first round.
        awaitTask(LessonRewardJournal::instance().readingRound(attemptOwner(), kAttemptLearner, kAttemptSession,
                                                              {"B", "B", "A"}));
        // -1 because the screen submits by itself, and the dialog may be up before any wait for
        // focus could succeed.
        ComprehensionScreen *screen
            = open({{"story", "S"}, {"level", 3}, {"slug", "amy"}, {"rewardAttempt", rewardAttemptArgument(attempt)}}, -1);
        QVERIFY(screen);
        ComprehensionCompletionDialog *dialog = dialogOf(screen);
        QVERIFY(dialog);
        QCOMPARE(m_submits, 1);
        QCOMPARE(dialog->actionKeys(), (QStringList{"redo", "back"}));
        QCOMPARE(screen->wrongAnswers().size(), 1);
        // The right answers are A, B, A, so the journalled B, B, A score 2.
        QCOMPARE(storedRows().value(0).value("correct_answers").toInt(), 2);
        // The restored answers are submitted once and stay as they were journalled.
        QCOMPARE(m_sectionSubmits, 1);
        QCOMPARE(awaitTask(LessonRewardJournal::instance().answers(attemptOwner(), kAttemptLearner, kAttemptSession,
                                                                   QStringLiteral("reading"))),
                 (QStringList{"B", "B", "A"}));
        // A submitted answer is locked: choosing A for the first question leaves B in place.
        screen->selectOption(0, QStringLiteral("A"));
        QCOMPARE(screen->quiz().state().selectedAnswers.value(0), QStringLiteral("B"));
    }

    void journalRefusalKeepsTheAnswers()
    {
        // Set before the quiz opens, so the first reward submission throws and the next one goes
        // through.
        m_failingSubmits = 1;
        const std::shared_ptr<SpellingRewardAttempt> attempt = readingAttempt(QStringLiteral("S"), 3);
        ComprehensionScreen *screen
            = open({{"story", "S"}, {"level", 3}, {"slug", "amy"}, {"rewardAttempt", rewardAttemptArgument(attempt)}}, 3);
        QVERIFY(screen);
        answer(screen, QStringLiteral("ABB"));
        // The count alone goes up before the failure has been handled; isSubmitting() turning
        // false shows that the screen is ready again.
        QVERIFY(settleQuiz([&] { return m_sectionSubmits == 1 && !screen->isSubmitting(); }));
        QCOMPARE(m_nav->snackBarMessage(), QStringLiteral("Your answers could not be saved. Please retry."));
        QVERIFY(!screen->completionDialog());
        // After the failure nothing counts as saved: there are no journalled answers on the
        // screen, no dialog and no result row. The choices stay and the button works, so the
        // learner can confirm again without answering anew.
        QCOMPARE(screen->journalledFirstAnswers(), std::nullopt);
        QCOMPARE(screen->quiz().state().selectedAnswers, (QHash<int, QString>{{0, "A"}, {1, "B"}, {2, "B"}}));
        QVERIFY(screen->confirmButton()->isEnabled());
        QVERIFY(storedRows().isEmpty());

        // A second confirm succeeds; a double Enter submits once.
        QTest::keyClick(screen, Qt::Key_Return);
        QTest::keyClick(screen, Qt::Key_Return);
        ComprehensionCompletionDialog *dialog = dialogOf(screen);
        QVERIFY(dialog);
        // One submission from the first confirm and one from the two Enter presses.
        QCOMPARE(m_submits, 2);
        QCOMPARE(m_sectionSubmits, 2);
        // The failed try left no row behind, so the retry writes the single one.
        QCOMPARE(storedRows().size(), 1);
        QCOMPARE(screen->journalledFirstAnswers(), std::optional<QStringList>(QStringList{"A", "B", "B"}));
    }

    // The focus starts on "back", index 1 of two, and each move wraps round. So Left, Up and Tab
    // lead to "redo" at 0, a second Up returns to 1, and Right then Down also ends on "back". An
    // empty `closedWith` stands for a dialog that stays open.
    void dialogKeys_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("closedWith");
        QTest::newRow("Space on the focused back") << QList<int>{Qt::Key_Space} << "back";
        QTest::newRow("1 with two actions") << QList<int>{Qt::Key_1} << "redo";
        QTest::newRow("2") << QList<int>{Qt::Key_2} << "back";
        QTest::newRow("Left, Enter") << QList<int>{Qt::Key_Left, Qt::Key_Return} << "redo";
        QTest::newRow("Tab wraps") << QList<int>{Qt::Key_Tab, Qt::Key_Enter} << "redo";
        QTest::newRow("Up twice wraps") << QList<int>{Qt::Key_Up, Qt::Key_Up, Qt::Key_Space} << "back";
        QTest::newRow("Right, Down, Return") << QList<int>{Qt::Key_Right, Qt::Key_Down, Qt::Key_Return} << "back";
        QTest::newRow("Escape stays open") << QList<int>{Qt::Key_Escape} << QString();
    }

    void dialogKeys()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, closedWith);
        ComprehensionCompletionDialog::Inputs inputs;
        inputs.eyebrow = QStringLiteral("Comprehension");
        inputs.correct = 1;
        inputs.total = 2;
        inputs.actions = {{QStringLiteral("redo"), QStringLiteral("Practise wrong answers"), QIcon()},
                          {QStringLiteral("back"), QStringLiteral("Back to lesson"), QIcon()}};
        ComprehensionCompletionDialog dialog(inputs);
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // No questions were put into the inputs, so there is nothing to review and no toggle.
        QVERIFY(!dialog.reviewToggle());
        // The focused button has the main look and the other one the secondary look; they swap
        // when the focus moves.
        QVERIFY(!dialog.shownButton(1)->isSecondary());
        QVERIFY(dialog.shownButton(0)->isSecondary());
        for (int key : keys) {
            // Left is also checked on the way, to see focus and button style change together
            // before the dialog closes.
            if (key == Qt::Key_Left) {
                QTest::keyClick(&dialog, Qt::Key_Left);
                QCOMPARE(dialog.focusedAction(), 0);
                QVERIFY(!dialog.shownButton(0)->isSecondary());
                QVERIFY(dialog.shownButton(1)->isSecondary());
                continue;
            }
            // Qt reports the number pad's Enter as Key_Enter with the keypad modifier, and the
            // main one as Key_Return, so both ways to confirm are covered.
            QTest::keyClick(&dialog, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        }
        QCOMPARE(dialog.chosenKey(), closedWith);
        // A chosen action closes the dialog; Escape leaves it open with no key chosen.
        QCOMPARE(dialog.isVisible(), closedWith.isEmpty());
    }

    void dialogActionClickCloses()
    {
        // The story can't be loaded in this language, so no questions are awaited.
        ComprehensionScreen *screen = open({{"story", "Moon"}, {"language", "afr"}, {"slug", "amy"}}, -1);
        QVERIFY(screen);
        QVERIFY(settleQuiz([&] { return m_log->contains(QStringLiteral("❌ Failed to load comprehension file: ")); }));
        // A quiz without questions submitted anyway ends in a dialog with a zero score.
        screen->submitAnswers();
        ComprehensionCompletionDialog *dialog = dialogOf(screen);
        QVERIFY(dialog);
        // The language argument also sets the dialog's own texts.
        QCOMPARE(dialog->panel()->eyebrowText(), QStringLiteral("Begripstoets"));
        QCOMPARE(dialog->shownButton(0)->text(), QStringLiteral("Terug na les"));
        QVERIFY(!dialog->reviewToggle());
        QTest::mouseClick(dialog->shownButton(0), Qt::LeftButton);
        QVERIFY(settleQuiz([&] { return m_result->has_value(); }));
        // With 0 questions the score must come out as 0, not as the result of 0 / 0.
        QCOMPARE(m_result->value().toMap().value("scorePct").toDouble(), 0.0);
        QCOMPARE(m_result->value().toMap().value("totalQuestions").toInt(), 0);
    }
};

KESTROVA_WIDGET_TEST_MAIN(ComprehensionQuizTest)

#include "comprehension_quiz_test.moc"
