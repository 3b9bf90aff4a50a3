/*
 * Drives a spelling screen from route push to closed route and checks what the learner sees, what
 * the route returns and what lands in the database. open() pushes the screen on a fresh Navigator,
 * playRound() and playWord() move the manual clock and type answers, and closedPayload() reads the
 * value the route finished with. The helpers share the navigator, clock, result holder and call
 * counters held as members, which init() renews, apart from the result holder that open() makes. A
 * test must open the screen before any other screen helper, and each step waits for background
 * work to go idle so the next one starts from a settled state.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "manual_clock.h"
#include "reward_test_session.h"
#include "test_environment.h"
#include "../../../rewards/ledger/rewards/spelling_attempt_docs.h"

#include "platform/assets/asset_manifest_cache.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "data/database/local_database.h"
#include "features/rewards/ledger/rewards/lesson_reward_journal.h"
#include "features/lessons/player/activities/spelling_screen.h"
#include "features/lessons/player/activities/spelling_session_controller.h"
#include "features/lessons/player/lesson_feedback.h"
#include "features/lessons/player/presentation/lesson_answer_panel.h"
#include "features/lessons/player/presentation/lesson_result_action.h"
#include "features/lessons/player/presentation/lesson_result_panel.h"
#include "features/lessons/player/section_arguments.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

using namespace std::chrono_literals;

const QString kSpellingScreenBundle = QStringLiteral(":/spelling_screen_fixture");
const QStringList kSpellingScreenWords{"cat", "dog", "sun", "hat", "map", "pen", "cup", "box", "fig", "jam"};
// The same ten words in the same order as the list above, one per line. The tests pick words by
// index and the attempt's digest is taken from these bytes, so a change to one constant has to be
// made in the other.
const QByteArray kSpellingScreenList = "cat\ndog\nsun\nhat\nmap\npen\ncup\nbox\nfig\njam\n";

// Both parameters are taken by value so they live in the coroutine frame while the route is open.
// An empty optional means the route has not finished; an optional holding an invalid QVariant
// means it closed without a payload.
QCoro::Task<> spellingScreenCapture(QCoro::Task<QVariant> route, std::shared_ptr<std::optional<QVariant>> out)
{
    *out = co_await std::move(route);
}

} // namespace

// Qt Test runs all slots on this one object, so members carry over from test to test unless init()
// or cleanup() resets them. Both also run around every row of a data-driven test.
class SpellingScreenTest : public QObject
{
    Q_OBJECT

private:
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    // A second connection to the fixture's database file, used to count rows and to rename the
    // table behind the application's back.
    std::unique_ptr<SideConnection> m_side;
    std::unique_ptr<Navigator> m_nav;
    std::unique_ptr<ManualClock> m_clock;
    // Shared with the capture coroutine started in open(), which fills it when the route finishes.
    std::shared_ptr<std::optional<QVariant>> m_result;
    // Counts calls of the route's own section report, failed ones included, because the increment
    // comes before the throw.
    int m_reports = 0;
    bool m_reportFails = false;

    QVariantMap arguments(const QVariantMap &extra = {})
    {
        // 500 ms is the flash length; afrikaansTexts() advances the clock by that same amount, so
        // the two must agree.
        QVariantMap map{{QStringLiteral("story"), QStringLiteral("ten")},
                        {QStringLiteral("level"), QStringLiteral("1")},
                        {QStringLiteral("student"), QVariantMap{{QStringLiteral("slug"), QStringLiteral("amy")}}},
                        {QStringLiteral("session_id"), QStringLiteral("lesson-1")},
                        {QStringLiteral("spellingMs"), 500},
                        {QStringLiteral("onSectionCompleted"), sectionCompletedArgument(reportAction())}};
        // Entries in extra replace defaults with the same key, which is how a test swaps the
        // session id or the language.
        map.insert(extra);
        return map;
    }

    SectionSubmitAction reportAction()
    {
        // m_reportFails is read when the report runs, not when the action is built. The exception
        // is kept in the task and comes out where the task is awaited.
        return [this]() -> QCoro::Task<SectionRewardFeedback> {
            ++m_reports;
            if (m_reportFails)
                throw std::runtime_error("offline");
            co_return SectionRewardFeedback::earned(QStringLiteral("Section saved"), 5, 2500, false);
        };
    }

    // Kept apart from m_reports so a test can tell whether the attempt or the screen reported the
    // section.
    int m_attemptSubmits = 0;

    // The issued spelling assessment of the session, its journal saved; the attempt reports the
    // section itself.
    std::shared_ptr<SpellingRewardAttempt> issuedAttempt()
    {
        // The question count and the digest must match the list handed back by the loader lambda
        // below, which is ten words from the same bytes.
        const LessonRewardSession session
            = attemptSession({.questionCount = 10, .digest = attemptDigest(kSpellingScreenList)});
        // The session is journalled before the attempt exists. fullyJournalledOpensOnTheResults()
        // calls this twice and relies on the second save leaving the answers recorded in between
        // in place.
        awaitTask(LessonRewardJournal::instance().save(attemptOwner(), kAttemptLearner, kAttemptSession,
                                                       session.document()));
        SectionSubmitAction submit = [this]() -> QCoro::Task<SectionRewardFeedback> {
            ++m_attemptSubmits;
            co_return SectionRewardFeedback::earned(QStringLiteral("Spelling reward saved"), 5, 2500, false);
        };
        return std::make_shared<SpellingRewardAttempt>(LessonRewardJournal::instance(), submit, session, kAttemptLearner,
                                                       QStringLiteral("spelling"),
                                                       [](const QString &) { return kSpellingScreenList; });
    }

    QVariantMap attemptArguments(std::shared_ptr<SpellingRewardAttempt> attempt)
    {
        // The session id has to be the one the journal entry was saved under, so it replaces the
        // default "lesson-1".
        QVariantMap map = arguments({{QStringLiteral("session_id"), kAttemptSession},
                                     {QStringLiteral("rewardAttempt"), rewardAttemptArgument(std::move(attempt))}});
        // Without the callback, the attempt is the only reporter these arguments carry.
        map.remove(QStringLiteral("onSectionCompleted"));
        return map;
    }

    // The capture coroutine itself counts as running work while the route is open, so one task is
    // allowed then. Once the result has arrived, or before open() has made a holder, the limit is
    // zero.
    bool idle() const { return ErrorZone::running() <= (m_result && !m_result->has_value() ? 1 : 0); }
    bool settle() { return detail::spinUntil([&] { return idle(); }, 5000); }

    // Returns null when another page is on top, the window is not exposed, or loading takes more
    // than five seconds, so callers verify the pointer before using it.
    SpellingScreen *open(const QVariantMap &route)
    {
        RouteTable routes;
        routes.insert(QStringLiteral("/"), [](const RouteSettings &) { return new QWidget; });
        routes.insert(QStringLiteral("/spelling"),
                      [this](const RouteSettings &) { return new SpellingScreen(nullptr, *m_clock); });
        m_nav = std::make_unique<Navigator>(routes, QStringLiteral("/"));
        m_nav->resize(480, 760);
        m_nav->show();
        // The holder is made before the launch, since the coroutine gets its own reference to it
        // and idle() reads it from then on.
        m_result = std::make_shared<std::optional<QVariant>>();
        ErrorZone::launch(spellingScreenCapture(m_nav->pushNamed(QStringLiteral("/spelling"), route), m_result));
        auto *screen = qobject_cast<SpellingScreen *>(m_nav->topPage());
        if (!screen || !QTest::qWaitForWindowExposed(m_nav.get()))
            return nullptr;
        // There are two ways to be ready: the missing-arguments notice is up, or the controller
        // has loaded its words and nothing runs in the background. The first lets a test without a
        // story get its screen back.
        const bool ready = detail::spinUntil(
            [&] {
                return screen->findChild<QLabel *>(QStringLiteral("spellingMissing"))
                       || (screen->controller() && !screen->controller()->state().isLoading && idle());
            },
            5000);
        return ready ? screen : nullptr;
    }

    // Plays one word: the pause, the flash, the typed answer and the feedback dialog.
    // A wrong answer fits the word's slots: its last letter changed.
    static QString missed(const QString &word) { return word.chopped(1) + u'q'; }

    // Pass expectFeedback as false for an answer after which no dialog is to be waited for; the
    // call then only settles. The result is false if the answer panel is missing or a wait times
    // out.
    bool playWord(SpellingScreen *screen, bool right, bool expectFeedback = true)
    {
        const SpellingSessionState &state = screen->controller()->state();
        // The word is copied before the clock moves, because the state is a reference to the
        // controller's live one.
        const QString word = state.currentWord().value_or(QString());
        // The pause has to run out before the flash. The flash length comes from the state, so
        // this follows whatever spellingMs the route was given, and the answer panel is looked up
        // only after both.
        m_clock->advance(1s);
        m_clock->advance(std::chrono::milliseconds(state.flashMs));
        auto *panel = screen->findChild<LessonAnswerPanel *>();
        if (!panel)
            return false;
        // A miss swaps the last letter for q, so "cat" is typed as "caq". A word ending in q would
        // come out unchanged and count as right; none of the ten does.
        QTest::keyClicks(panel->field(), right ? word : missed(word));
        QTest::mouseClick(panel->submitButton(), Qt::LeftButton);
        if (!expectFeedback)
            return settle();
        LessonWordFeedbackDialog *dialog = nullptr;
        if (!detail::spinUntil([&] { return (dialog = openDialog(screen)) != nullptr; }, 5000))
            return false;
        QTest::mouseClick(dialog->continueButton(), Qt::LeftButton);
        // Waiting for the dialog to go and for work to finish keeps the next word from being
        // played against the old one.
        return detail::spinUntil([&] { return !openDialog(screen) && idle(); }, 5000);
    }

    // The word feedback on show; a closed one may linger until deleted.
    static LessonWordFeedbackDialog *openDialog(SpellingScreen *screen)
    {
        for (LessonWordFeedbackDialog *dialog : screen->findChildren<LessonWordFeedbackDialog *>()) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    // Entry i is the answer to the i-th word of the current round. Play stops at the first word
    // that fails.
    bool playRound(SpellingScreen *screen, const QList<bool> &right)
    {
        for (const bool correct : right) {
            if (!playWord(screen, correct))
                return false;
        }
        return true;
    }

    // The right answers come first, so the misses fall on the last words: pattern(10, 7) misses
    // box, fig and jam.
    static QList<bool> pattern(int count, int right)
    {
        QList<bool> list;
        for (int i = 0; i < count; ++i)
            list.append(i < right);
        return list;
    }

    // Null while no result panel exists, which the tests use to tell whether the round has ended.
    static LessonResultPanel *panelOf(SpellingScreen *screen) { return screen->findChild<LessonResultPanel *>(); }

    static LessonResultAction *action(SpellingScreen *screen, const QString &name)
    {
        return screen->findChild<LessonResultAction *>(name);
    }

    // On a timeout the map is empty, and missing keys then read as 0 or false. A test should
    // therefore also check a value that is neither.
    QVariantMap closedPayload()
    {
        if (!detail::spinUntil([&] { return m_result->has_value(); }, 5000))
            return {};
        return (*m_result)->toMap();
    }

    int rowCount() { return m_side->value(QStringLiteral("SELECT COUNT(*) FROM results")).toInt(); }

    // Gives each wrong item as word=answer, for example "fig=fiq", in payload order.
    static QStringList wrongWords(const QVariantMap &payload)
    {
        QStringList words;
        for (const QVariant &item : payload.value(QStringLiteral("wrongItems")).toList())
            words << item.toMap().value(QStringLiteral("word")).toString() + u'=' + item.toMap().value(QStringLiteral("answer")).toString();
        return words;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before any test opens a screen, so the words are looked up in the fixture bundle.
        AssetManifestCache::setBundleRootForTesting(kSpellingScreenBundle);
        Preferences::instance().setBool(QStringLiteral("lesson_audio.effects"), false);
    }

    void cleanupTestCase() { AssetManifestCache::setBundleRootForTesting(QString()); }

    void init()
    {
        // The fixture comes first, then the application's database is opened, and only then the
        // side connection on the same path.
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        startRewardTestSession(m_secure);
        LessonRewardJournal::instance().resetForTesting();
        m_clock = std::make_unique<ManualClock>();
        m_reports = 0;
        m_reportFails = false;
        m_attemptSubmits = 0;
    }

    void cleanup()
    {
        // The navigator goes first because its screen still uses the clock and the database. The
        // wait asks for zero tasks, not idle(), so the capture coroutine must have ended too
        // before those are destroyed.
        m_nav.reset();
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 5000));
        m_side.reset();
        m_fixture.reset();
        m_clock.reset();
    }

    void missingStoryShowsTheNotice()
    {
        SpellingScreen *screen = open({{QStringLiteral("story"), QString()}});
        QVERIFY(screen);
        QVERIFY(!screen->hasRecord());
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("spellingMissing"))->text(),
                 QStringLiteral("Spelling session arguments missing"));
        QVERIFY(m_nav->maybePop());
        QVERIFY(detail::spinUntil([&] { return m_result->has_value(); }, 5000));
        // The holder is filled but its value is invalid: the route closed and returned nothing.
        QVERIFY(!(*m_result)->isValid());
    }

    void resultVideoFollowsTheScore_data()
    {
        QTest::addColumn<int>("right");
        QTest::addColumn<QString>("video");
        // The two rows sit on either side of the switch: seven right of ten still earns the happy
        // video, six does not.
        QTest::newRow("7 of 10") << 7 << QStringLiteral("assets/png/happy_cow.mp4");
        QTest::newRow("6 of 10") << 6 << QStringLiteral("assets/png/unhappy_cow.mp4");
    }

    void resultVideoFollowsTheScore()
    {
        QFETCH(int, right);
        SpellingScreen *screen = open(arguments());
        QVERIFY(screen);
        QVERIFY(playRound(screen, pattern(10, right)));
        QVERIFY(panelOf(screen));
        QTEST(screen->requestedVideo(), "video");
        QCOMPARE(m_reports, 1);
        QCOMPARE(rowCount(), 1);
        // A missing label and an empty one both pass as no status.
        QCOMPARE(panelOf(screen)->statusLabel() ? panelOf(screen)->statusLabel()->text() : QString(), QString());
        QVERIFY(panelOf(screen)->rewardBuilder());
        QCOMPARE(panelOf(screen)->eyebrowText(), QStringLiteral("Spelling"));
        QCOMPARE(panelOf(screen)->accuracyText().isEmpty(), false);
        // No video in the fixture bundle: the panel keeps its picture.
        QVERIFY(!panelOf(screen)->mascot()->visual());

        // A round of the missed words reports nothing more and offers no second redo.
        QVERIFY(action(screen, QStringLiteral("spellingRedo")));
        action(screen, QStringLiteral("spellingRedo"))->click();
        QVERIFY(detail::spinUntil([&] { return !panelOf(screen) && idle(); }, 5000));
        QVERIFY(screen->controller()->state().redoMode);
        // With 7 right the redo round has three words, box, fig and jam, and only box is answered
        // correctly. With 6 right it has four, and cup is the correct one.
        const QList<bool> redo = pattern(10 - right, 1);
        QVERIFY(playRound(screen, redo));
        QVERIFY(panelOf(screen));
        QCOMPARE(m_reports, 1);
        // Words are still missed at this point, so it is the finished redo that removes the
        // button, not a clean score.
        QVERIFY(!action(screen, QStringLiteral("spellingRedo")));

        action(screen, QStringLiteral("spellingBackToLesson"))->click();
        const QVariantMap payload = closedPayload();
        QCOMPARE(payload.value("completed").toBool(), true);
        QCOMPARE(payload.value("section").toString(), QStringLiteral("spelling"));
        QCOMPARE(payload.value("redoCompleted").toBool(), true);
        // Here the payload counts the redo round alone: 1 of 3 after a first round with 7 right.
        QCOMPARE(payload.value("correctCount").toInt(), 1);
        QCOMPARE(payload.value("totalQuestions").toInt(), 10 - right);
        // Only the words missed again, with the answers of the redo round.
        QStringList expected;
        // The word at index right was corrected in the redo, so the list starts one later; for 7
        // that leaves fig=fiq and jam=jaq.
        for (int i = right + 1; i < 10; ++i)
            expected << kSpellingScreenWords.at(i) + u'=' + missed(kSpellingScreenWords.at(i));
        QCOMPARE(wrongWords(payload), expected);
    }

    void allRightOffersNoRedo()
    {
        SpellingScreen *screen = open(arguments());
        QVERIFY(screen);
        QVERIFY(playRound(screen, pattern(10, 10)));
        QVERIFY(panelOf(screen));
        QVERIFY(!action(screen, QStringLiteral("spellingRedo")));
        QVERIFY(action(screen, QStringLiteral("spellingBackToLesson")));
    }

    void failedReportShowsPending()
    {
        m_reportFails = true;
        SpellingScreen *screen = open(arguments());
        QVERIFY(screen);
        QVERIFY(playRound(screen, pattern(10, 9)));
        // The label appears only after the report has failed, so it is waited for rather than read
        // at once.
        QVERIFY(detail::spinUntil([&] { return panelOf(screen) && panelOf(screen)->statusLabel(); }, 5000));
        QCOMPARE(panelOf(screen)->statusLabel()->text(), QString::fromUtf8(SpellingScreen::kSectionPendingMessage));
        // One call shows that the failed report was not repeated by itself.
        QCOMPARE(m_reports, 1);
    }

    void practiceWritesNoRow()
    {
        SpellingScreen *screen = open(arguments({{QStringLiteral("practice"), true}}));
        QVERIFY(screen);
        QVERIFY(playRound(screen, pattern(10, 8)));
        QCOMPARE(panelOf(screen)->eyebrowText(), QStringLiteral("Practice spelling"));
        action(screen, QStringLiteral("spellingBackToLesson"))->click();
        const QVariantMap payload = closedPayload();
        QCOMPARE(payload.value("correctCount").toInt(), 8);
        QCOMPARE(payload.value("totalQuestions").toInt(), 10);
        QCOMPARE(payload.value("redoCompleted").toBool(), false);
        QCOMPARE(wrongWords(payload), (QStringList{"fig=fiq", "jam=jaq"}));
        // Counted after the route has closed, so a write made on leaving would show up as well.
        QCOMPARE(rowCount(), 0);
    }

    void failedRowWriteHoldsTheLearner()
    {
        SpellingScreen *screen = open(arguments());
        QVERIFY(screen);
        QVERIFY(playRound(screen, pattern(9, 9)));
        // The table is moved away after nine words, so the write at the end of the round finds no
        // results table.
        QVERIFY(m_side->exec(QStringLiteral("ALTER TABLE results RENAME TO results_away")));
        // The last answer sets off the failing write, so this only settles and does not wait for a
        // feedback dialog.
        QVERIFY(playWord(screen, true, false));
        QCOMPARE(m_nav->snackBarMessage(), QString::fromUtf8(SpellingScreen::kSaveFailedMessage));
        QVERIFY(panelOf(screen));

        // Clearing the first message proves that the one checked below comes from a new attempt to
        // save.
        m_nav->clearSnackBars();
        action(screen, QStringLiteral("spellingBackToLesson"))->click();
        QVERIFY(settle());
        QVERIFY(!m_result->has_value());
        QCOMPARE(m_nav->snackBarMessage(), QString::fromUtf8(SpellingScreen::kSaveFailedMessage));
        // Going back is held in the same way as the button: the route stays open while the row is
        // unsaved.
        QVERIFY(m_nav->maybePop());
        QVERIFY(settle());
        QVERIFY(!m_result->has_value());

        QVERIFY(m_side->exec(QStringLiteral("ALTER TABLE results_away RENAME TO results")));
        // With the table back, leaving saves the row and closes the route. The earlier failed
        // tries must not add rows, hence exactly one.
        QVERIFY(m_nav->maybePop());
        const QVariantMap payload = closedPayload();
        QCOMPARE(payload.value("correctCount").toInt(), 10);
        QCOMPARE(rowCount(), 1);
    }

    // With an issued assessment the payload judges the first answers, whatever a redo round did.
    void issuedRedoKeepsTheFirstAnswers()
    {
        SpellingScreen *screen = open(attemptArguments(issuedAttempt()));
        QVERIFY(screen);
        QVERIFY(playRound(screen, pattern(10, 8)));
        QVERIFY(detail::spinUntil([&] { return m_attemptSubmits == 1 && panelOf(screen)->rewardBuilder(); }, 5000));
        QCOMPARE(panelOf(screen)->statusLabel() ? panelOf(screen)->statusLabel()->text() : QString(), QString());
        // The attempt submitted the section, so the screen's own report count stays at zero.
        QCOMPARE(screen->sectionReports(), 0);
        action(screen, QStringLiteral("spellingRedo"))->click();
        QVERIFY(detail::spinUntil([&] { return !panelOf(screen) && idle(); }, 5000));
        // Both missed words, fig and jam, are now right, yet the payload below still says 8 of 10
        // and lists them. Without an attempt the same redo would have replaced those figures.
        QVERIFY(playRound(screen, {true, true}));
        QVERIFY(m_nav->maybePop());
        const QVariantMap payload = closedPayload();
        QCOMPARE(payload.value("redoCompleted").toBool(), true);
        QCOMPARE(payload.value("correctCount").toInt(), 8);
        QCOMPARE(payload.value("totalQuestions").toInt(), 10);
        QCOMPARE(wrongWords(payload), (QStringList{"fig=fiq", "jam=jaq"}));
        // Finishing the redo round does not submit the attempt a second time.
        QCOMPARE(m_attemptSubmits, 1);
    }

    void fullyJournalledOpensOnTheResults()
    {
        std::shared_ptr<SpellingRewardAttempt> earlier = issuedAttempt();
        // All ten answers are journalled with no screen open, the third as "sum" for "sun". The
        // attempt given to the screen is a new object, so it can know them only through the
        // journal.
        for (int i = 0; i < 10; ++i)
            awaitTask(earlier->record(i, i == 2 ? QStringLiteral("sum") : kSpellingScreenWords.at(i)));
        SpellingScreen *screen = open(attemptArguments(issuedAttempt()));
        QVERIFY(screen);
        QVERIFY(detail::spinUntil([&] { return panelOf(screen) && idle(); }, 5000));
        // With nothing left to answer, the screen must skip the answer panel altogether.
        QVERIFY(!screen->findChild<LessonAnswerPanel *>());
        action(screen, QStringLiteral("spellingBackToLesson"))->click();
        const QVariantMap payload = closedPayload();
        QCOMPARE(payload.value("correctCount").toInt(), 9);
        QCOMPARE(payload.value("redoCompleted").toBool(), false);
        QCOMPARE(wrongWords(payload), QStringList{"sun=sum"});
    }

    void afrikaansTexts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("texts");
        QTest::addColumn<bool>("afrikaansDialog");
        // The screen texts and the feedback dialog judge the language code separately: " AFR "
        // turns only the texts Afrikaans, while "afrikaans-za" turns only the dialog.
        QTest::newRow("padded AFR") << QStringLiteral(" AFR ") << true << false;
        QTest::newRow("afr") << QStringLiteral("afr") << true << true;
        QTest::newRow("af") << QStringLiteral("af") << true << true;
        QTest::newRow("afrikaans-za") << QStringLiteral("afrikaans-za") << false << true;
        QTest::newRow("english") << QStringLiteral("eng") << false << false;
    }

    void afrikaansTexts()
    {
        QFETCH(QString, language);
        QFETCH(bool, texts);
        QFETCH(bool, afrikaansDialog);
        SpellingScreen *screen = open(arguments({{QStringLiteral("language"), language}}));
        QVERIFY(screen);
        QCOMPARE(screen->isAfrikaans(), texts);
        QCOMPARE(screen->isFeedbackAfrikaans(), afrikaansDialog);
        // One second of pause, then the 500 ms flash from arguments(), after which the answer
        // panel for the first word, "cat", is up with its three letters.
        m_clock->advance(1s);
        m_clock->advance(500ms);
        auto *panel = screen->findChild<LessonAnswerPanel *>();
        QVERIFY(panel);
        QCOMPARE(panel->submitButton()->text(), texts ? QStringLiteral("Kontroleer antwoord") : QStringLiteral("Check answer"));
        QCOMPARE(panel->letterCount(), 3);
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("frameTitle"))->text(),
                 texts ? QStringLiteral("Speltoets") : QStringLiteral("Spelling Test"));
        QTest::keyClicks(panel->field(), QStringLiteral("cat"));
        QTest::mouseClick(panel->submitButton(), Qt::LeftButton);
        LessonWordFeedbackDialog *feedback = nullptr;
        QVERIFY(detail::spinUntil([&] { return (feedback = openDialog(screen)) != nullptr; }, 5000));
        // The dialog's button follows the dialog flag, not the one that set the panel texts above.
        QCOMPARE(feedback->continueButton()->text(),
                 afrikaansDialog ? QStringLiteral("Volgende woord") : QStringLiteral("Next word"));
    }
};

// The moc include after this must stay, because a class with Q_OBJECT declared in a .cpp file
// needs its generated code in the same translation unit.
KESTROVA_WIDGET_TEST_MAIN(SpellingScreenTest)

#include "spelling_screen_test.moc"
