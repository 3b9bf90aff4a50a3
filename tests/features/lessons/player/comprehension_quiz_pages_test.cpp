/*
 * Runs the comprehension quiz screen inside a real navigator window and checks loading, keyboard,
 * mouse and swipe input, and the reward attempts that tie a quiz to an issued file. open() pushes
 * the screen over an empty home page and counts its submit requests in m_submits;
 * openWithQuestions() also waits until the questions are in and the screen has the focus. Tests
 * then compare the quiz state with what the pages show, since the two are updated separately and
 * scrolling settles later. Reward tests first store a session in the journal, then pass the
 * attempt in the route arguments. Database, journal, log and navigator are renewed around each
 * test, and cleanup takes them down in a fixed order.
 */
#include "../../rewards/ledger/rewards/spelling_attempt_docs.h"
#include "data/database/local_database.h"
#include "await_task.h"
#include "database_fixture.h"
#include "log_capture.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "platform/assets/asset_manifest_cache.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "features/rewards/ledger/rewards/lesson_reward_journal.h"
#include "features/rewards/ledger/rewards/section_reward_feedback.h"
#include "features/rewards/ledger/rewards/spelling_reward_attempt.h"
#include "features/lessons/player/comprehension_question_page.h"
#include "features/lessons/player/comprehension_screen.h"
#include "features/lessons/player/section_arguments.h"
#include "platform/secure_storage.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QTemporaryDir>
#include <QAbstractButton>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <memory>

namespace {

const QString kPagesBundle = QStringLiteral(":/comprehension_fixture");
// Stands in a data row for a path that is not known yet; loading() writes the file and puts its
// real path into the arguments.
const QString kTempFileMarker = QStringLiteral("<temp file>");
const QString kEmptyFileMarker = QStringLiteral("<empty file>");

// Keeps the event loop turning until the condition holds or the limit of 3000 is reached, and
// returns whether it held, so callers must check the result.
bool settlePages(const std::function<bool()> &done) { return detail::spinUntil(done, 3000); }

// A canned successful submission for the reward attempts. The tests here count submit requests and
// do not compare these figures.
QCoro::Task<SectionRewardFeedback> pagesSectionSubmit()
{
    co_return SectionRewardFeedback::earned(QStringLiteral("Well done"), 5, 2500, true);
}

} // namespace

class ComprehensionQuizPagesTest : public QObject
{
    Q_OBJECT

    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    // Holds the window and the pages pushed onto it, so screen pointers returned by open() are
    // valid only until cleanup resets it.
    std::unique_ptr<Navigator> m_nav;
    std::unique_ptr<LogCapture> m_log;
    // Lives for the whole run and is removed with the test object, so files written by different
    // rows need different names.
    QTemporaryDir m_files;
    int m_submits = 0;

    // Opens the quiz over a home page with `arguments`, as the reading screen does.
    ComprehensionScreen *open(const QVariantMap &arguments)
    {
        RouteTable routes;
        routes.insert(QStringLiteral("/"), [](const RouteSettings &) { return new QWidget; });
        routes.insert(QStringLiteral("/comprehension"), [this](const RouteSettings &) {
            auto *screen = new ComprehensionScreen;
            // The screen is also the context object, so the connection ends with it and a closed
            // quiz can no longer count.
            connect(screen, &ComprehensionScreen::submitRequested, screen, [this] { ++m_submits; });
            return screen;
        });
        m_nav = std::make_unique<Navigator>(routes, QStringLiteral("/"));
        m_nav->resize(480, 760);
        m_nav->show();
        // Launched instead of awaited, so that open() can return while the quiz is still the top
        // page.
        ErrorZone::launch(m_nav->pushNamed(QStringLiteral("/comprehension"), arguments));
        auto *screen = qobject_cast<ComprehensionScreen *>(m_nav->topPage());
        // Visibility checks and window mouse events need an exposed window. A null return covers
        // both this failure and a top page of another type.
        if (screen && !QTest::qWaitForWindowExposed(m_nav.get()))
            return nullptr;
        return screen;
    }

    // Returns null if the expected count or the focus does not arrive in time. Key tests depend on
    // the focus, and the count shows that the asynchronous load is over.
    ComprehensionScreen *openWithQuestions(const QVariantMap &arguments, int count)
    {
        ComprehensionScreen *screen = open(arguments);
        if (!screen || !settlePages([&] { return screen->quiz().state().count() == count && screen->hasFocus(); }))
            return nullptr;
        return screen;
    }

    // Builds an attempt whose session is already in the journal, under the same owner, learner and
    // session keys that journalledAnswersComeBackLocked later uses to add answers.
    std::shared_ptr<SpellingRewardAttempt> readingAttempt(const AttemptIssue &issue)
    {
        const LessonRewardSession session = attemptSession(issue);
        // Must finish before the attempt is used, so the journal holds the session by the time the
        // screen asks for it.
        awaitTask(LessonRewardJournal::instance().save(attemptOwner(), kAttemptLearner, kAttemptSession, session.document()));
        return std::make_shared<SpellingRewardAttempt>(LessonRewardJournal::instance(), &pagesSectionSubmit, session,
                                                       kAttemptLearner, QStringLiteral("reading"));
    }

    // Reads the choice from the page's rows, not from the quiz state, so tests can tell whether
    // the two agree. Empty when no row is marked.
    static QString chosenOnPage(ComprehensionScreen *screen, int page)
    {
        for (ComprehensionOptionRow *row : screen->pages().at(page)->rows()) {
            if (row->isChosen())
                return row->letter();
        }
        return QString();
    }

    // The highlight is the keyboard cursor and is separate from the chosen answer: a page has one
    // before anything is chosen.
    static QString highlightedOnPage(ComprehensionScreen *screen, int page)
    {
        for (ComprehensionOptionRow *row : screen->pages().at(page)->rows()) {
            if (row->isHighlighted())
                return row->letter();
        }
        return QString();
    }

    // Integer division gives the page from the scroll position: with a width of 480, 479 is still
    // page 0 and 480 is page 1. The lower bound of 1 keeps a viewport without width from dividing
    // by zero.
    static int shownPage(ComprehensionScreen *screen)
    {
        const int width = std::max(1, screen->pageArea()->viewport()->width());
        return screen->pageArea()->horizontalScrollBar()->value() / width;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        AssetManifestCache::setBundleRootForTesting(kPagesBundle);
        // One signed-in session for the run: the reward attempts read its scope.
        startRewardTestSession(m_secure);
    }

    void cleanupTestCase() { AssetManifestCache::setBundleRootForTesting(QString()); }

    // The database is opened before the journal is reset, and the log capture starts after both,
    // so it holds only what the test itself causes.
    void init()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        LessonRewardJournal::instance().resetForTesting();
        m_log = std::make_unique<LogCapture>();
        m_submits = 0;
    }

    void cleanup()
    {
        // The navigator goes first, which lets the launched push tasks end. Only when none is
        // running are the log and the database taken away, as a task still at work could use them.
        m_nav.reset();
        QVERIFY(settlePages([] { return ErrorZone::running() == 0; }));
        m_log.reset();
        m_fixture.reset();
    }

    // Each row gives the route arguments, the number of questions expected, and log fragments that
    // must all appear. Zero questions means the failure frame.
    void loading_data()
    {
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QStringList>("logged");
        // The built-in Moon file has three questions, which tells it apart from the one-question
        // device file used further down.
        QTest::newRow("no extension, no level")
            << QVariantMap{{"story", "Moon"}} << 3 << QStringList{"📄 File loaded with 3 questions"};
        QTest::newRow("Afrikaans, level 2")
            << QVariantMap{{"story", "x.BGP"}, {"language", "Afrikaans"}, {"level", 2}} << 1
            << QStringList{"📄 File loaded with 1 questions"};
        // Differs from the row above in two ways: the level is text instead of a number, and the
        // language comes from the learner, not from its own argument.
        QTest::newRow("the learner's language")
            << QVariantMap{{"story", "x.BGP"}, {"level", "2"}, {"student", QVariantMap{{"online_language", "AFR"}}}} << 1
            << QStringList();
        QTest::newRow("device file") << QVariantMap{{"story", "Moon"}, {"bgpPath", kTempFileMarker}} << 1 << QStringList();
        // Both log lines are expected: the device file fails first, then the built-in file of the
        // same story is read.
        QTest::newRow("missing device file, built-in read")
            << QVariantMap{{"story", "Moon"}, {"bgpPath", "/nonexistent/MOON.BGP"}} << 3
            << QStringList{"❌ Failed to load comprehension file: ", "📄 File loaded with 3 questions"};
        QTest::newRow("both missing")
            << QVariantMap{{"story", "Sun"}, {"bgpPath", "/nonexistent/SUN.BGP"}} << 0
            << QStringList{"❌ Failed to load comprehension file: ", "❌ Failed to load fallback BGP file: "};
        // A story name that climbs out of its folder yields no questions and a logged failure.
        QTest::newRow("story leaving its folder")
            << QVariantMap{{"story", "a/../b"}} << 0 << QStringList{"❌ Failed to load comprehension file: "};
        QTest::newRow("forbidden control character")
            << QVariantMap{{"story", "bad"}} << 0
            << QStringList{"❌ Failed to load comprehension file: Invalid comprehension file content."};
        QTest::newRow("no story") << QVariantMap{{"level", "1"}} << 0 << QStringList{"❌ No story argument received."};
        // The file opens and reads without error but has no question in it, which must end in the
        // failure frame as well.
        QTest::newRow("empty question file")
            << QVariantMap{{"story", "Moon"}, {"bgpPath", kEmptyFileMarker}} << 0
            << QStringList{"❌ The comprehension file holds no question."};
    }

    void loading()
    {
        QFETCH(QVariantMap, arguments);
        QFETCH(int, questions);
        QFETCH(QStringList, logged);
        // The data function runs before any file exists, so the markers are exchanged for real
        // paths here.
        if (arguments.value("bgpPath") == kTempFileMarker) {
            const QString path = m_files.filePath(QStringLiteral("moon-device.BGP"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One question with two options. Its markup is there on purpose, for the plain text
            // check near the end of this test.
            file.write("1) Where is <b>home</b>?\na) Here\nb) There\n@B\n");
            file.close();
            arguments.insert("bgpPath", path);
        } else if (arguments.value("bgpPath") == kEmptyFileMarker) {
            const QString path = m_files.filePath(QStringLiteral("empty.BGP"));
            QFile file(path);
            // Opening for writing and closing again is enough to create a file of zero bytes.
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            arguments.insert("bgpPath", path);
        }
        ComprehensionScreen *screen = open(arguments);
        QVERIFY(screen);
        // A count of 0 is already true before loading starts, so the wait also asks for the log
        // lines, the loaded flag and, without questions, the message page.
        QVERIFY(settlePages([&] {
            for (const QString &line : logged) {
                if (!m_log->contains(line))
                    return false;
            }
            // The loaded flag is expected false only in the row without a story, where there is
            // nothing to load.
            return screen->quiz().state().count() == questions && screen->isLoaded() == !logged.contains("❌ No story argument received.")
                   && (questions > 0 || screen->messagePage());
        }));
        QCOMPARE(screen->pages().size(), questions);
        QCOMPARE(screen->header()->isVisible(), questions > 0);
        QCOMPARE(screen->confirmButton()->isEnabled(), questions > 0);
        if (questions == 0) {
            // No endless spinner: the failure frame, whose back control returns to the lesson.
            QVERIFY(!screen->loadingIndicator()->isVisible());
            QCOMPARE(screen->errorMessage(), std::optional<QString>(ComprehensionScreen::kQuestionsUnavailable));
            auto *message = screen->messagePage()->findChild<QLabel *>(QStringLiteral("questionsMessage"));
            QVERIFY(message && message->isVisible());
            QCOMPARE(message->text(), QStringLiteral("Questions could not be loaded. Return to the lesson."));
            auto *back = screen->messagePage()->findChild<QAbstractButton *>(QStringLiteral("frameBack"));
            QVERIFY(back && back->isVisible());
            QTest::mouseClick(back, Qt::LeftButton);
            // Retries while events are processed, as the page may not be gone at the moment of the
            // click. Depth 1 is the home page alone.
            QTRY_COMPARE(m_nav->depth(), 1);
            // The checks that follow read the first question and the first page, which do not
            // exist here.
            return;
        }
        QVERIFY(!screen->messagePage());
        QVERIFY(screen->loadingIndicator()->isHidden() || !screen->loadingIndicator()->isVisible());
        // The only row with a student has an Afrikaans one, so its presence is enough. A row with
        // a learner of another language would need a finer test.
        const bool afrikaans = arguments.value("language").toString().contains("Afr", Qt::CaseInsensitive)
                               || arguments.contains("student");
        QCOMPARE(screen->titleLabel()->text(), afrikaans ? QStringLiteral("Storie-speurder") : QStringLiteral("Radur avezereda"));
        QCOMPARE(screen->counterLabel()->text(), afrikaans ? QStringLiteral("Vraag 1 van %1").arg(questions)
                                                           : QStringLiteral("Question 1 of %1").arg(questions));
        // The assistant's picture is not in this bundle: a round placeholder of the same size.
        QCOMPARE(screen->assistantPicture()->pixmap().size(), QSize(44, 44));
        // Progress counts the question on screen, not the answered ones, so it starts at 1 and a
        // single question shows 1 of 1.
        QCOMPARE(screen->progressBar()->value(), 1);
        QCOMPARE(screen->progressBar()->maximum(), questions);
        // With one question the first page is also the last, so the button reads Finish at once.
        // The doubled ampersand is Qt's way to show a single one on a button, and text() returns
        // it doubled.
        QCOMPARE(screen->confirmButton()->text(),
                 questions == 1 ? (afrikaans ? QStringLiteral("Voltooi") : QStringLiteral("Finish"))
                                : QStringLiteral("Check && next"));
        QCOMPARE(screen->previousButton()->toolTip(),
                 afrikaans ? QStringLiteral("Vorige vraag") : QStringLiteral("Previous question"));
        const ComprehensionQuestionPage *page = screen->pages().first();
        QCOMPARE(page->roundLabel()->text(),
                 afrikaans ? QStringLiteral("Soek die leidrade in jou storie") : QStringLiteral("Find the clues in your story"));
        // Plain text keeps tags in a question file visible as typed: the device file's prompt
        // shows its b tags and no bold word.
        QCOMPARE(page->promptLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(page->rows().size(), screen->quiz().state().questions.first().options.size());
    }

    // Letters and digits are two ways to the same option: A and 1 both give A. Keys are stored as
    // int and cast back when sent.
    void keysChoose_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("letter");
        QTest::newRow("A") << int(Qt::Key_A) << "A";
        QTest::newRow("1") << int(Qt::Key_1) << "A";
        QTest::newRow("B") << int(Qt::Key_B) << "B";
        QTest::newRow("2") << int(Qt::Key_2) << "B";
        QTest::newRow("C") << int(Qt::Key_C) << "C";
        QTest::newRow("3") << int(Qt::Key_3) << "C";
        // The first question has no row D, yet the key is still recorded as the answer.
        QTest::newRow("D, not an option") << int(Qt::Key_D) << "D";
        QTest::newRow("4, not an option") << int(Qt::Key_4) << "D";
    }

    void keysChoose()
    {
        QFETCH(int, key);
        QFETCH(QString, letter);
        ComprehensionScreen *screen = openWithQuestions({{"story", "Moon"}}, 3);
        QVERIFY(screen);
        QTest::keyClick(screen, Qt::Key(key));
        QCOMPARE(screen->quiz().state().selectedAnswers.value(0), letter);
        // For D the quiz state holds an answer while no row on the page is marked, so the expected
        // letter is empty.
        QCOMPARE(chosenOnPage(screen, 0), letter == QLatin1String("D") ? QString() : letter);
        // Choosing by key does not move on; that takes a confirmation.
        QCOMPARE(screen->quiz().state().index, 0);
    }

    // Follows the cursor through three options, then answers the whole quiz by keyboard. Left and
    // Up step back, Right and Down step forward, and both directions wrap.
    void arrowsWrapAndEnterConfirms()
    {
        ComprehensionScreen *screen = openWithQuestions({{"story", "Moon"}}, 3);
        QVERIFY(screen);
        QCOMPARE(highlightedOnPage(screen, 0), QStringLiteral("A"));
        // Stepping back from the first option A wraps round to the last one, C.
        QTest::keyClick(screen, Qt::Key_Left);
        QCOMPARE(highlightedOnPage(screen, 0), QStringLiteral("C"));
        QTest::keyClick(screen, Qt::Key_Down);
        QCOMPARE(highlightedOnPage(screen, 0), QStringLiteral("A"));
        // From A the three keys go to B, back to A and to B again.
        QTest::keyClick(screen, Qt::Key_Right);
        QTest::keyClick(screen, Qt::Key_Up);
        QTest::keyClick(screen, Qt::Key_Right);
        QCOMPARE(highlightedOnPage(screen, 0), QStringLiteral("B"));

        // Nothing was chosen beforehand, so Return takes the highlighted B as the answer and moves
        // to the next question.
        QTest::keyClick(screen, Qt::Key_Return);
        QCOMPARE(screen->quiz().state().selectedAnswers.value(0), QStringLiteral("B"));
        QCOMPARE(screen->quiz().state().index, 1);
        QCOMPARE(screen->counterLabel()->text(), QStringLiteral("Question 2 of 3"));
        // The index changes at once while the page may still be scrolling, so the position is
        // waited for.
        QVERIFY(settlePages([&] { return shownPage(screen) == 1; }));
        // Listed as B, A, C: the cursor still starts on A.
        QCOMPARE(screen->pages().at(1)->rows().first()->letter(), QStringLiteral("B"));
        QCOMPARE(highlightedOnPage(screen, 1), QStringLiteral("A"));

        // The keypad key has its own code, Key_Enter, and must confirm just as Return does.
        QTest::keyClick(screen, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(screen->quiz().state().index, 2);
        QCOMPARE(screen->confirmButton()->text(), QStringLiteral("Finish"));
        // Reaching the last question must not submit; only confirming it does.
        QCOMPARE(m_submits, 0);
        QTest::keyClick(screen, Qt::Key_Return);
        QCOMPARE(m_submits, 1);
        // B came from the arrow keys. The two A answers are the starting highlights, confirmed
        // without a choice.
        QCOMPARE(screen->quiz().state().selectedAnswers,
                 (QHash<int, QString>{{0, "B"}, {1, "A"}, {2, "A"}}));
    }

    void escapeGoesBackWithinTheQuiz_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        QTest::newRow("Backspace") << int(Qt::Key_Backspace);
    }

    // Inside the quiz these keys go back one question; on the first question they do nothing, so a
    // stray press cannot close the quiz.
    void escapeGoesBackWithinTheQuiz()
    {
        QFETCH(int, key);
        ComprehensionScreen *screen = openWithQuestions({{"story", "Moon"}}, 3);
        QVERIFY(screen);
        // Confirming by mouse with nothing chosen also takes the highlighted option, here A.
        QTest::mouseClick(screen->confirmButton(), Qt::LeftButton);
        QCOMPARE(screen->quiz().state().index, 1);
        QCOMPARE(screen->quiz().state().selectedAnswers.value(0), QStringLiteral("A"));

        QTest::keyClick(screen, Qt::Key(key));
        QCOMPARE(screen->quiz().state().index, 0);
        QVERIFY(settlePages([&] { return shownPage(screen) == 0; }));
        QTest::keyClick(screen, Qt::Key(key));
        QCOMPARE(screen->quiz().state().index, 0);
        // Depth 2 is the home page with the quiz above it, so the second press has not popped
        // anything.
        QCOMPARE(m_nav->depth(), 2);
        QCOMPARE(m_nav->topPage(), screen);

        // The frame's own back control leaves with nothing.
        QTest::mouseClick(screen->findChild<QToolButton *>(QStringLiteral("frameBack")), Qt::LeftButton);
        QCOMPARE(m_nav->depth(), 1);
    }

    void clicksAndSwipes()
    {
        ComprehensionScreen *screen = openWithQuestions({{"story", "Moon"}}, 3);
        QVERIFY(screen);
        // A click chooses the row and moves the keyboard cursor to it, so later arrow keys start
        // from C.
        QTest::mouseClick(screen->pages().at(0)->rows().at(2), Qt::LeftButton);
        QCOMPARE(screen->quiz().state().selectedAnswers.value(0), QStringLiteral("C"));
        QCOMPARE(chosenOnPage(screen, 0), QStringLiteral("C"));
        QCOMPARE(highlightedOnPage(screen, 0), QStringLiteral("C"));
        // The focus must be on the screen after a click on a row, or key presses would no longer
        // reach it.
        QVERIFY(settlePages([&] { return screen->hasFocus(); }));

        // A swipe to the left settles on the next page, which becomes the question on screen.
        QWidget *viewport = screen->pageArea()->viewport();
        const int width = viewport->width();
        // Events sent to the window pass through the normal delivery, so the scrolling code sees
        // press, moves and release as one gesture.
        QWindow *window = m_nav->windowHandle();
        // Gives a point at mid-height, a number of tenths across the viewport: with a width of
        // 480, at(9) is x 432 and at(1) is x 48.
        const auto at = [&](int tenths) {
            return viewport->mapTo(m_nav.get(), QPoint(width * tenths / 10, viewport->height() / 2));
        };
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at(9));
        // Eight small moves with a delay of 16 ms each, from at(8) to at(1), form a drag over
        // time; press and release alone would not be a swipe.
        for (int step = 1; step <= 8; ++step)
            QTest::mouseMove(window, at(9 - step), 16);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at(1), 16);
        QVERIFY(settlePages([&] { return screen->quiz().state().index == 1; }));
        QCOMPARE(screen->counterLabel()->text(), QStringLiteral("Question 2 of 3"));
        // Index 0 is A here, although this question lists B first, so the value does not follow
        // the row order. The default of -1 would reveal a missing entry.
        QCOMPARE(screen->quiz().state().highlightedOptionIndex.value(1, -1), 0);

        QTest::mouseClick(screen->previousButton(), Qt::LeftButton);
        QCOMPARE(screen->quiz().state().index, 0);
        // The cursor of the first question is remembered while another question is shown.
        QCOMPARE(highlightedOnPage(screen, 0), QStringLiteral("C"));
    }

    // Each row changes a single thing against the matching attempt: the path, the digest or the
    // question count.
    void verifiedLoadFailures_data()
    {
        QTest::addColumn<QString>("bgpPath");
        QTest::addColumn<QString>("digest");
        QTest::addColumn<int>("questionCount");
        QTest::newRow("another file") << "assets/LEVEL1/MOON.BGP" << QString() << 3;
        QTest::newRow("changed digest") << QString() << QString(64, QLatin1Char('0')) << 3;
        // The file for this story holds three questions, as verifiedLoadServesTheIssuedFile shows,
        // so an issue that states four does not match.
        QTest::newRow("question count changed") << QString() << QString() << 4;
    }

    void verifiedLoadFailures()
    {
        QFETCH(QString, bgpPath);
        QFETCH(QString, digest);
        QFETCH(int, questionCount);
        AttemptIssue issue;
        issue.section = QStringLiteral("reading");
        issue.questionCount = questionCount;
        issue.digest = digest;
        QVariantMap arguments{{"story", "S"}, {"level", 3}, {"rewardAttempt", rewardAttemptArgument(readingAttempt(issue))}};
        // Only the first row names a path; the others leave the argument out, so the mismatch lies
        // in the issue alone.
        if (!bgpPath.isEmpty())
            arguments.insert("bgpPath", bgpPath);
        ComprehensionScreen *screen = open(arguments);
        QVERIFY(screen);
        QVERIFY(settlePages([&] { return screen->messagePage() && screen->messagePage()->isVisible(); }));
        // A failed verification has its own message, different from the one for questions that
        // could not be loaded, and there is no fallback to another file.
        QCOMPARE(screen->errorMessage(), std::optional<QString>(ComprehensionScreen::kVerificationFailed));
        // Gathers the text of every label below the message page, at any depth. Comparing the
        // whole list shows that no question text is left beside the message.
        const QStringList texts = [&] {
            QStringList all;
            for (const QLabel *label : screen->messagePage()->findChildren<QLabel *>())
                all << label->text();
            return all;
        }();
        QCOMPARE(texts, QStringList{ComprehensionScreen::kVerificationFailed});
        QVERIFY(!screen->pageArea()->isVisible());
        QCOMPARE(m_submits, 0);
    }

    void verifiedLoadServesTheIssuedFile()
    {
        AttemptIssue issue;
        issue.section = QStringLiteral("reading");
        issue.questionCount = 3;
        // The path agrees with the story S and level 3, and the count with the issue, so the quiz
        // loads; compare the MOON path in the failure rows.
        ComprehensionScreen *screen = openWithQuestions(
            {{"story", "S"}, {"level", 3}, {"bgpPath", "assets/LEVEL3/S.BGP"}, {"rewardAttempt", rewardAttemptArgument(readingAttempt(issue))}},
            3);
        QVERIFY(screen);
        QVERIFY(!screen->messagePage());
        // Without journalled answers there is nothing to restore, so the quiz stays open to input,
        // as the key press that follows shows.
        QCOMPARE(screen->journalledFirstAnswers(), std::nullopt);
        QTest::keyClick(screen, Qt::Key_B);
        QCOMPARE(screen->quiz().state().selectedAnswers.value(0), QStringLiteral("B"));
        QCOMPARE(m_submits, 0);
    }

    void journalledAnswersComeBackLocked()
    {
        AttemptIssue issue;
        issue.section = QStringLiteral("reading");
        issue.questionCount = 3;
        const std::shared_ptr<SpellingRewardAttempt> attempt = readingAttempt(issue);
        // Must come after readingAttempt, which stores the session, and before the screen opens
        // and reads the journal. The empty middle entry is a question without an answer.
        awaitTask(LessonRewardJournal::instance().readingRound(attemptOwner(), kAttemptLearner, kAttemptSession,
                                                              {"B", "", "A"}));
        ComprehensionScreen *screen = open({{"story", "S"}, {"level", 3}, {"rewardAttempt", rewardAttemptArgument(attempt)}});
        QVERIFY(screen);
        // The request comes without any key or click: restored answers make the screen ask for
        // submission by itself, and exactly once.
        QVERIFY(settlePages([&] { return m_submits == 1; }));
        QCOMPARE(screen->journalledFirstAnswers(), std::optional<QStringList>(QStringList{"B", "", "A"}));
        // The empty entry is not carried over: positions 0 and 2 have answers, and 1 has no key in
        // the map.
        QCOMPARE(screen->quiz().state().selectedAnswers, (QHash<int, QString>{{0, "B"}, {2, "A"}}));
        QCOMPARE(chosenOnPage(screen, 0), QStringLiteral("B"));

        // Tries three ways in: a key, a click and a direct call. The last aims at question 1,
        // which has no answer, and shows that the lock covers the whole quiz and not only answered
        // questions.
        QTest::keyClick(screen, Qt::Key_A);
        QTest::mouseClick(screen->pages().at(0)->rows().at(0), Qt::LeftButton);
        screen->selectOption(1, QStringLiteral("A"));
        QCOMPARE(screen->quiz().state().selectedAnswers, (QHash<int, QString>{{0, "B"}, {2, "A"}}));
        QCOMPARE(chosenOnPage(screen, 0), QStringLiteral("B"));
    }
};

KESTROVA_WIDGET_TEST_MAIN(ComprehensionQuizPagesTest)

#include "comprehension_quiz_pages_test.moc"
