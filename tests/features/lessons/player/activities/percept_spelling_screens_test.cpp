/*
 * Plays spelling rounds on two screens that share one view type: a word flashes, the learner types
 * it, feedback appears and the next word follows. A hand-driven clock moves the flash phases,
 * while saving, journalling and routing run as background tasks that the helpers wait for. Most
 * tests run from open() through playRound() to a check of the stored rows or of the value the
 * route returned. Assessed rounds also carry a reward attempt whose answers are kept in a journal,
 * so a round can resume or open finished. The journal, session and token state outlive a test and
 * are reset before each one.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "log_capture.h"
#include "shown_texts.h"
#include "manual_clock.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"
#include "../../../rewards/ledger/rewards/spelling_attempt_docs.h"

#include "platform/assets/asset_manifest_cache.h"
#include "platform/assets/video_asset_controller_factory.h"
#include "backend/auth/token_store.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "features/rewards/ledger/rewards/lesson_reward_journal.h"
#include "features/lessons/player/activities/percept_spelling_advanced_screen.h"
#include "features/lessons/player/activities/percept_spelling_screen.h"
#include "features/lessons/player/lesson_feedback.h"
#include "features/lessons/player/presentation/lesson_result_action.h"
#include "features/lessons/player/section_arguments.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <climits>
#include <memory>
#include <optional>

namespace {

const QString kPerceptBundle = QStringLiteral(":/percept_spelling_fixture");
const QString kSpellingRoute = QStringLiteral("/perceptSpelling");
const QString kSightRoute = QStringLiteral("/perceptSpellingAdvanced");
// The exact bytes matter, final newline included: the attempt's digest is computed from them. The
// same words also have to be in the fixture bundle's "da1" list, since the rounds are compared
// with the list below.
const QByteArray kDa1Words = "kat\nhond\nson\nmaan\nboom\nhuis\nvis\nbal\nboek\npen\n";
// Built from the constant above, so it has to stay after it: constants in one source file are
// initialised from top to bottom. Skipping empty parts drops the piece behind the last newline and
// leaves ten words.
const QStringList kDa1List = QString::fromLatin1(kDa1Words).split(u'\n', Qt::SkipEmptyParts);

using PerceptResult = std::shared_ptr<std::optional<QVariant>>;

// Ends when the opened page is popped. Route, arguments and slot are copied into the coroutine,
// because it outlives the call that starts it. The navigator is a plain pointer and has to stay
// alive until it is destroyed on purpose in cleanup().
QCoro::Task<> perceptOpen(Navigator *navigator, QString route, QVariantMap arguments, PerceptResult out)
{
    *out = co_await navigator->pushNamed(route, arguments);
}

QVariantMap perceptArgs(const QString &story = QStringLiteral("da1"))
{
    // The slug sits inside "student", the first place where the controller looks for it.
    return QVariantMap{{"story", story},
                       {"student", QVariantMap{{"slug", "amy"}, {"name", "Amy"}}},
                       {"session_id", "lesson-1"},
                       {"language", "English"}};
}

struct PerceptSubmitCounter
{
    int runs = 0;
    SectionSubmitAction action()
    {
        // The action points back to this counter, so the counter must not move while an attempt
        // holds the action. Assigning a new value to m_submit, as init() does, keeps the address.
        return [this]() -> QCoro::Task<SectionRewardFeedback> {
            ++runs;
            co_return SectionRewardFeedback::plain(QStringLiteral("Section saved"));
        };
    }
};

} // namespace

class PerceptSpellingScreensTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<SideConnection> m_side;
    std::unique_ptr<Navigator> m_navigator;
    SecureStorage m_secure;
    // One clock serves all tests and is never set back, so a test may rely on how far it advances
    // the clock but not on its absolute time.
    ManualClock m_clock;
    PerceptSubmitCounter m_submit;

    void signIn(const QString &user)
    {
        // Awaited so that the new identity is stored before the next step runs. A second call with
        // another user changes who is signed in, which journalRefusalKeepsText() uses.
        awaitTask(TokenStore().saveToken(identityJwt(user, QStringLiteral("t1"), QStringLiteral("centre-1"))));
    }

    std::shared_ptr<SpellingRewardAttempt> attempt(const QString &module)
    {
        // The digest covers the same bytes that the word source below returns, which is what lets
        // the attempt pass verification. unverifiedAssessment() breaks just this match.
        const LessonRewardSession session =
            attemptSession({.section = module, .questionCount = 10, .digest = attemptDigest(kDa1Words)});
        // The session is put into the journal before the attempt is created, so answers recorded
        // through the attempt find the session they belong to.
        awaitTask(LessonRewardJournal::instance().save(attemptOwner(), kAttemptLearner, kAttemptSession,
                                                       session.document()));
        return std::make_shared<SpellingRewardAttempt>(LessonRewardJournal::instance(), m_submit.action(), session,
                                                       kAttemptLearner, module,
                                                       [](const QString &) { return kDa1Words; });
    }

    // Opens the route and waits until it has left the loading view.
    PerceptSpellingView *open(const QString &route, const QVariantMap &arguments, PerceptResult &result)
    {
        result = std::make_shared<std::optional<QVariant>>();
        // Launched and not awaited, since the push completes only when the page closes.
        ErrorZone::launch(perceptOpen(m_navigator.get(), route, arguments, result));
        auto *screen = qobject_cast<PerceptSpellingView *>(m_navigator->topPage());
        if (!screen)
            return nullptr;
        // Both the state before loading and the loading view count as not ready. If the time runs
        // out the screen is still returned, and the test's own check of the page reports the
        // failure.
        detail::spinUntil(
            [screen] {
                return screen->page() != PerceptSpellingView::Page::none
                    && screen->page() != PerceptSpellingView::Page::loading;
            },
            5000);
        return screen;
    }

    void toInput(PerceptSpellingView *screen)
    {
        // Two steps for two phases: one second before the word appears, then the time it stays
        // visible. The clamp mirrors the limits expected in flashTime(): -20 becomes 0 and
        // 5000000000 becomes INT_MAX.
        m_clock.advance(std::chrono::seconds(1));
        m_clock.advance(std::chrono::milliseconds(std::clamp<qint64>(screen->controller()->flashMs(), 0, INT_MAX)));
    }

    static LessonWordFeedbackDialog *openFeedback(PerceptSpellingView *screen)
    {
        // Dialogs of earlier words can still be children of the screen after closing, so the first
        // match might be an old one. Null means that no feedback is open.
        for (LessonWordFeedbackDialog *dialog : screen->findChildren<LessonWordFeedbackDialog *>()) {
            if (!dialog->isClosed())
                return dialog;
        }
        return nullptr;
    }

    // Types `text` for the current word, checks it and goes on from the feedback. The answer
    // field holds no more characters than the word has, so `direct` hands longer texts to the
    // check itself.
    void answer(PerceptSpellingView *screen, const QString &text, bool direct = false)
    {
        // Each word begins with its own wait and flash, so the clock has to be moved before there
        // is an answer panel.
        toInput(screen);
        LessonAnswerPanel *panel = screen->answerPanel();
        QVERIFY(panel);
        if (direct) {
            screen->controller()->setInput(text);
            // Launched and not awaited, so that this method can go on to find the feedback and
            // dismiss it.
            ErrorZone::launch(screen->controller()->handleInputSubmit());
        } else {
            panel->field()->insert(text);
            QTest::mouseClick(panel->submitButton(), Qt::LeftButton);
        }
        QVERIFY(detail::spinUntil([screen] { return openFeedback(screen) != nullptr; }, 5000));
        openFeedback(screen)->goOn();
        // The next word is ready once its first timer is pending. Returning earlier would let the
        // next toInput() move the clock before that timer exists, and the word would then never
        // leave its first phase.
        QVERIFY(detail::spinUntil(
            [&] { return m_clock.pendingTimers() > 0 || screen->page() == PerceptSpellingView::Page::results; }, 5000));
    }

    // Answers the round's words in order, right where `right` says so.
    void playRound(PerceptSpellingView *screen, const QList<bool> &right)
    {
        for (const bool correct : right) {
            const QString word = screen->controller()->currentWord().value_or(QString());
            // A wrong answer of the word's length, since the field takes no more.
            QString wrong = word;
            wrong[0] = wrong.at(0) == u'q' ? u'z' : u'q';
            answer(screen, correct ? word : wrong);
            // A failed QVERIFY in a helper leaves only that helper. Each level has to ask for the
            // failure itself, or the round would go on from a broken state.
            if (QTest::currentTestFailed())
                return;
        }
    }

    static void press(PerceptSpellingView *screen, const QString &name)
    {
        // Searches the current page and not the whole screen, so a button of the same name on
        // another page cannot be hit.
        auto *button = screen->currentPage()->findChild<LessonResultAction *>(name);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QList<QVariantMap> storedRows()
    {
        // Goes through the side connection to see what was really written, in the order of
        // insertion.
        return m_side->rows(QStringLiteral("SELECT student_slug, type, story, total_questions, correct_answers, score, "
                                           "session_id FROM results ORDER BY id"));
    }

    // The right answers come first: pattern(10, 7) is seven times true, then three times false.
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
        // The bundle is chosen before the navigator exists, because screens load their word lists
        // from it as they open.
        AssetManifestCache::setBundleRootForTesting(kPerceptBundle);
        VideoAssetControllerFactory::resetForTesting();
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        // These objects live as long as the process, so an earlier test's answers or signed-in
        // user would otherwise leak into this one. Both tokens are removed before the new one is
        // saved for the same reason.
        LessonRewardJournal::instance().resetForTesting();
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        for (const QString &key : {TokenStore::kMainTokenKey, TokenStore::kNodeTokenKey})
            awaitTask(m_secure.remove(key));
        signIn(QStringLiteral("u1"));
        m_submit = PerceptSubmitCounter();
        Preferences::instance().setBool(QStringLiteral("lesson_audio.effects"), false);
        RouteTable routes;
        routes.insert(QStringLiteral("/home"), [](const RouteSettings &) { return new QWidget; });
        // Both screens receive the same clock, so the helpers can drive either without knowing
        // which one is open.
        routes.insert(kSpellingRoute, [this](const RouteSettings &) { return new PerceptSpellingScreen(m_clock); });
        routes.insert(kSightRoute, [this](const RouteSettings &) { return new PerceptSpellingAdvancedScreen(m_clock); });
        m_navigator = std::make_unique<Navigator>(routes, QStringLiteral("/home"));
        m_navigator->resize(900, 700);
        m_navigator->show();
    }

    void cleanup()
    {
        // The screen goes first, and its tasks are waited for, so nothing still writes when the
        // database is removed.
        m_navigator.reset();
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 5000));
        m_side.reset();
        m_fixture.reset();
        AssetManifestCache::setBundleRootForTesting({});
    }

    void flashTime_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariantMap>("timing");
        QTest::addColumn<qint64>("flashMs");
        QTest::addColumn<qint64>("shownMs");

        // The time is looked up under "spellingMs", then "flashMs", then "ms". 600 is used when
        // none holds a value or when the first one that does is unusable.
        QTest::newRow("default") << kSpellingRoute << QVariantMap() << qint64(600) << qint64(600);
        QTest::newRow("zero shows for no time") << kSightRoute << QVariantMap{{"spellingMs", 0}} << qint64(0) << qint64(0);
        // Unreadable text counts as found, so the 100 under "flashMs" is not reached and the
        // default applies.
        QTest::newRow("text that does not parse stops the search")
            << kSpellingRoute << QVariantMap{{"spellingMs", "fast"}, {"flashMs", 100}} << qint64(600) << qint64(600);
        QTest::newRow("whole number text") << kSightRoute << QVariantMap{{"ms", " 750 "}} << qint64(750) << qint64(750);
        QTest::newRow("flashMs before ms") << kSpellingRoute << QVariantMap{{"flashMs", 300}, {"ms", 50}} << qint64(300)
                                           << qint64(300);
        // A null entry is passed over as if the key were missing, unlike unreadable text, so the
        // 50 under "ms" is used.
        QTest::newRow("null is no value") << kSpellingRoute << QVariantMap{{"spellingMs", QVariant()}, {"ms", 50}}
                                          << qint64(50) << qint64(50);
        // 250.5 is neither cut to 250 nor rounded; a value that is not a whole number gives the
        // default.
        QTest::newRow("fraction is another kind") << kSightRoute << QVariantMap{{"spellingMs", 250.5}} << qint64(600)
                                                  << qint64(600);
        // The controller keeps -20 as given, but what counts for the display is 0, so the word is
        // not shown. The two columns exist to separate the stored time from the shown one.
        QTest::newRow("negative hides at once") << kSpellingRoute << QVariantMap{{"spellingMs", -20}} << qint64(-20)
                                                << qint64(0);
        // 5000000000 does not fit the int range, so the display time stops at INT_MAX while the
        // controller still reports the full number.
        QTest::newRow("beyond the timer range") << kSpellingRoute << QVariantMap{{"spellingMs", qlonglong(5000000000)}}
                                                << qint64(5000000000) << qint64(INT_MAX);
    }

    void flashTime()
    {
        QFETCH(QString, route);
        QFETCH(QVariantMap, timing);
        QFETCH(qint64, flashMs);
        QFETCH(qint64, shownMs);
        QVariantMap arguments = perceptArgs();
        arguments.insert(timing);
        PerceptResult result;
        PerceptSpellingView *screen = open(route, arguments, result);
        QVERIFY(screen);
        QCOMPARE(screen->controller()->flashMs(), flashMs);
        QCOMPARE(screen->controller()->roundWords(), kDa1List);
        QVERIFY(screen->flashPanel());
        QVERIFY(!screen->flashPanel()->isShowing());

        // At 999 ms the panel is there but blank, and the next millisecond shows the word. This
        // pins the first phase to exactly one second.
        m_clock.advance(std::chrono::milliseconds(999));
        QVERIFY(screen->flashPanel() && !screen->flashPanel()->isShowing());
        m_clock.advance(std::chrono::milliseconds(1));
        if (shownMs > 0) {
            QVERIFY(screen->flashPanel() && screen->flashPanel()->isShowing());
            QCOMPARE(screen->flashPanel()->wordLabel()->text(), QStringLiteral("kat"));
            // The same method fixes the end: still visible 1 ms before the time is up, gone at the
            // full time. With a shown time of 0 this block is skipped, since the panel has to
            // vanish within the step that ended the first second.
            m_clock.advance(std::chrono::milliseconds(shownMs - 1));
            QVERIFY(screen->flashPanel() && screen->flashPanel()->isShowing());
            m_clock.advance(std::chrono::milliseconds(1));
        }
        QVERIFY(!screen->flashPanel());
        LessonAnswerPanel *panel = screen->answerPanel();
        QVERIFY(panel);
        QCOMPARE(panel->letterCount(), 3);
        QCOMPARE(panel->submitButton()->text(), QStringLiteral("Check answer"));
    }

    void judgement()
    {
        PerceptResult result;
        PerceptSpellingView *screen = open(kSpellingRoute, perceptArgs(QStringLiteral("ps9")), result);
        QVERIFY(screen);
        QCOMPARE(screen->controller()->roundWords(),
                 (QStringList{"Cat", QStringLiteral("café"), "don't", "ice cream"}));
        // Each answer tests one rule. Outer blanks and letter case are forgiven, while a missing
        // accent, a missing apostrophe and a doubled inner blank are not.
        for (const QString &typed : {QStringLiteral(" cAT "), QStringLiteral("cafe"), QStringLiteral("dont"),
                                     QStringLiteral("ice  cream")}) {
            // Handed over directly, because " cAT " and "ice  cream" are longer than their words
            // and the field would not take them whole.
            answer(screen, typed, true);
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(screen->page(), PerceptSpellingView::Page::results);
        QCOMPARE(screen->controller()->results(), (QList<bool>{true, false, false, false}));
        // The stored answer is trimmed but keeps the learner's capitals, even though the
        // comparison ignored them.
        QCOMPARE(screen->controller()->answers().first(), QStringLiteral("cAT"));
        QCOMPARE(screen->controller()->resultVideoAsset(), QStringLiteral("assets/png/unhappy_cow.mp4"));
        QVERIFY(detail::spinUntil([this] { return storedRows().size() == 1; }, 5000));
        // One right out of four is 25 percent, which also selects the unhappy clip.
        QCOMPARE(storedRows().first().value("score").toDouble(), 25.0);
    }

    void practiceRounds_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("practiceHeading");
        QTest::newRow("perceptual spelling") << kSpellingRoute << "perceptual_spelling"
                                             << "Perceptual spelling • Practice round";
        QTest::newRow("sight words") << kSightRoute << "perceptual_spelling_adv" << "Sight words • Practice round";
    }

    void practiceRounds()
    {
        QFETCH(QString, route);
        QFETCH(QString, type);
        QFETCH(QString, practiceHeading);
        PerceptResult result;
        PerceptSpellingView *screen = open(route, perceptArgs(), result);
        QVERIFY(screen);
        // Seven right out of ten leave "bal", "boek" and "pen" to practise, and 70 percent is
        // enough for the happy clip.
        playRound(screen, pattern(10, 7));
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(screen->page(), PerceptSpellingView::Page::results);
        QCOMPARE(screen->controller()->resultVideoAsset(), QStringLiteral("assets/png/happy_cow.mp4"));
        // The practice heading belongs to later rounds only, so the first result must not carry it
        // yet.
        QVERIFY(screen->resultPanel()->eyebrowText() != practiceHeading);
        QVERIFY(detail::spinUntil([this] { return storedRows().size() == 1; }, 5000));
        QCOMPARE(storedRows().first(), (QVariantMap{{"student_slug", "amy"},
                                                    {"type", type},
                                                    {"story", "da1"},
                                                    {"total_questions", 10},
                                                    {"correct_answers", 7},
                                                    {"score", 70.0},
                                                    {"session_id", "lesson-1"}}));

        press(screen, QStringLiteral("practiseTrickyWords"));
        // Only the sight words screen asks before it starts the practice round.
        if (route == kSightRoute) {
            QVERIFY(detail::spinUntil([screen] { return screen->redoQuestion() != nullptr; }, 5000));
            QTest::mouseClick(screen->redoQuestion()->redoNowButton(), Qt::LeftButton);
        }
        QVERIFY(detail::spinUntil([screen] { return screen->page() == PerceptSpellingView::Page::round; }, 5000));
        QVERIFY(screen->controller()->isPracticeRound());
        QCOMPARE(screen->controller()->roundWords(), kDa1List.mid(7));
        // "bal" and "pen" are right and "boek" is wrong. The next round then starts by itself with
        // that one word, without a result page or a question in between.
        playRound(screen, {true, false, true});
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(screen->page(), PerceptSpellingView::Page::round);
        QCOMPARE(screen->controller()->roundWords(), QStringList{kDa1List.at(8)});
        playRound(screen, {true});
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(screen->page(), PerceptSpellingView::Page::results);
        QCOMPARE(screen->resultPanel()->eyebrowText(), practiceHeading);
        // The counts on the last result belong to the final round of one word, not to the first
        // ten.
        QCOMPARE(screen->controller()->correctCount(), 1);
        QCOMPARE(screen->controller()->roundWords().size(), 1);
        // Nothing is left to practise, so the button is gone.
        QVERIFY(!screen->currentPage()->findChild<LessonResultAction *>(QStringLiteral("practiseTrickyWords")));

        press(screen, QStringLiteral("backToLesson"));
        QVERIFY(detail::spinUntil([&] { return result->has_value(); }, 5000));
        QCOMPARE(**result, QVariant(true));
        // Practice rounds are not saved: the only row is still that of the first round.
        QCOMPARE(storedRows().size(), 1);
    }

    void withoutSlugBackKeyLeaves()
    {
        LogCapture log;
        QVariantMap arguments = perceptArgs(QStringLiteral("ps9"));
        arguments.remove("student");
        // The learner keeps a name but has no slug, which is the case where the result can be
        // shown but not stored.
        arguments.insert("student", QVariantMap{{"name", "Amy"}});
        PerceptResult result;
        PerceptSpellingView *screen = open(kSpellingRoute, arguments, result);
        QVERIFY(screen);
        playRound(screen, {true, true, true, true});
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(screen->page(), PerceptSpellingView::Page::results);
        QVERIFY(!screen->currentPage()->findChild<LessonResultAction *>(QStringLiteral("practiseTrickyWords")));
        QVERIFY(detail::spinUntil([&] { return log.contains("Cannot save perceptual spelling: missing student slug"); },
                                  5000));
        // Leaving by the back key from the results still returns true, as the round was completed
        // even though no row was written.
        QVERIFY(m_navigator->maybePop());
        QVERIFY(detail::spinUntil([&] { return result->has_value(); }, 5000));
        QCOMPARE(**result, QVariant(true));
        QVERIFY(storedRows().isEmpty());
    }

    void slugFallbacks_data()
    {
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<QVariant>("slug");
        // The order is the slug inside "student", then "student_slug", then "slug"; a number such
        // as 42 is turned into text.
        QTest::newRow("student slug first") << QVariantMap{{"student", QVariantMap{{"slug", "bo"}}}, {"student_slug", "x"}}
                                            << QVariant("bo");
        QTest::newRow("student_slug before slug") << QVariantMap{{"student_slug", "cy"}, {"slug", "x"}} << QVariant("cy");
        QTest::newRow("number as text") << QVariantMap{{"studentNumber", 42}} << QVariant("42");
        // An empty text ends the search, so the "x" under "slug" is not used. This is a different
        // outcome from finding nothing, which the last row expects.
        QTest::newRow("empty text holds a value") << QVariantMap{{"student_slug", ""}, {"slug", "x"}} << QVariant("");
        QTest::newRow("none") << QVariantMap{{"student", 5}} << QVariant();
    }

    void slugFallbacks()
    {
        QFETCH(QVariantMap, arguments);
        QFETCH(QVariant, slug);
        const std::optional<QString> read = PerceptSpellingController::slugOf(arguments);
        // A missing slug is mapped to an invalid QVariant, so the comparison can tell it from a
        // slug that is present but empty.
        QCOMPARE(read ? QVariant(*read) : QVariant(), slug);
    }

    void assessment_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("module");
        QTest::newRow("perceptual spelling") << kSpellingRoute << "perceptual_spelling";
        QTest::newRow("sight words") << kSightRoute << "perceptual_spelling_adv";
    }

    void assessment()
    {
        QFETCH(QString, route);
        QFETCH(QString, module);
        const std::shared_ptr<SpellingRewardAttempt> issued = attempt(module);
        // All ten answers are recorded before the screen opens, four of them right but in
        // capitals. Each is awaited so that they arrive in order, and the tenth sets off the
        // single submission.
        for (int i = 0; i < 10; ++i)
            awaitTask(issued->record(i, i < 4 ? kDa1List.at(i).toUpper() : QStringLiteral("no")));
        QCOMPARE(m_submit.runs, 1);

        // The route names a story other than the attempt's words. The row below shows that the
        // words come from the attempt and the stored story from the route.
        QVariantMap arguments = perceptArgs(QStringLiteral("other"));
        arguments.insert("rewardAttempt", rewardAttemptArgument(issued));
        PerceptResult result;
        PerceptSpellingView *screen = open(route, arguments, result);
        QVERIFY(screen);
        // A fully answered attempt has nothing left to ask, so the screen goes straight to the
        // results rebuilt from the recorded answers, and still saves a row.
        QCOMPARE(screen->page(), PerceptSpellingView::Page::results);
        QCOMPARE(screen->controller()->results(), pattern(10, 4));
        QCOMPARE(screen->resultPanel()->statusLabel() ? screen->resultPanel()->statusLabel()->text() : QString(),
                 QString());
        QVERIFY(screen->resultPanel()->rewardBuilder());
        QVERIFY(detail::spinUntil([this] { return storedRows().size() == 1; }, 5000));
        QCOMPARE(storedRows().first().value("correct_answers").toInt(), 4);
        QCOMPARE(storedRows().first().value("story").toString(), QStringLiteral("other"));
    }

    void assessmentJournalsFirstRoundOnly()
    {
        const std::shared_ptr<SpellingRewardAttempt> issued = attempt(QStringLiteral("perceptual_spelling"));
        // Eight of ten answers are already there, so the round has to resume at index 8, "boek",
        // and not at the first word.
        for (int i = 0; i < 8; ++i)
            awaitTask(issued->record(i, kDa1List.at(i)));
        QVariantMap arguments = perceptArgs();
        arguments.insert("rewardAttempt", rewardAttemptArgument(issued));
        PerceptResult result;
        PerceptSpellingView *screen = open(kSpellingRoute, arguments, result);
        QVERIFY(screen);
        QCOMPARE(screen->controller()->index(), 8);
        QCOMPARE(screen->controller()->currentWord(), std::optional<QString>(QStringLiteral("boek")));
        // The two remaining words complete the attempt, and completing it is what submits, whether
        // the answers are right or wrong.
        playRound(screen, {false, false});
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(m_submit.runs, 1);
        const QString journalModule = QStringLiteral("perceptual_spelling");
        // Asks the journal again on each call, so the counts before and after the practice round
        // are both current.
        auto journalled = [&] {
            return awaitTask(LessonRewardJournal::instance().answers(attemptOwner(), kAttemptLearner, kAttemptSession,
                                                                     journalModule));
        };
        QCOMPARE(journalled().size(), 10);
        press(screen, QStringLiteral("practiseTrickyWords"));
        QVERIFY(detail::spinUntil([screen] { return screen->page() == PerceptSpellingView::Page::round; }, 5000));
        // This answer belongs to a practice round. An eleventh entry or a second submission would
        // mean that practice leaks into the assessment.
        playRound(screen, {false});
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(journalled().size(), 10);
        QCOMPARE(m_submit.runs, 1);
    }

    void unverifiedAssessment()
    {
        // Built like attempt(), except that the digest is taken from other bytes than the word
        // source returns. The mismatch has to stop the round before any word is shown.
        const LessonRewardSession session = attemptSession(
            {.section = QStringLiteral("perceptual_spelling"), .questionCount = 10, .digest = attemptDigest("other")});
        awaitTask(LessonRewardJournal::instance().save(attemptOwner(), kAttemptLearner, kAttemptSession,
                                                       session.document()));
        auto issued = std::make_shared<SpellingRewardAttempt>(LessonRewardJournal::instance(), m_submit.action(), session,
                                                              kAttemptLearner, QStringLiteral("perceptual_spelling"),
                                                              [](const QString &) { return kDa1Words; });
        QVariantMap arguments = perceptArgs();
        arguments.insert("rewardAttempt", rewardAttemptArgument(issued));
        PerceptResult result;
        PerceptSpellingView *screen = open(kSpellingRoute, arguments, result);
        QVERIFY(screen);
        QCOMPARE(screen->page(), PerceptSpellingView::Page::error);
        QCOMPARE(screen->currentPage()->findChild<QLabel *>(QStringLiteral("errorText"))->text(),
                 QStringLiteral("This assessment could not be verified. Return to the lesson and refresh."));
    }

    void journalRefusalKeepsText()
    {
        QVariantMap arguments = perceptArgs();
        arguments.insert("rewardAttempt", rewardAttemptArgument(attempt(QStringLiteral("perceptual_spelling"))));
        PerceptResult result;
        PerceptSpellingView *screen = open(kSpellingRoute, arguments, result);
        QVERIFY(screen);
        // The user changes after the round has opened, while the attempt still belongs to the
        // first one. That makes the journal turn the answer down.
        signIn(QStringLiteral("u2"));
        toInput(screen);
        LessonAnswerPanel *panel = screen->answerPanel();
        QVERIFY(panel);
        panel->field()->insert(QStringLiteral("kat"));
        QTest::mouseClick(panel->submitButton(), Qt::LeftButton);
        QVERIFY(detail::spinUntil([&] { return !m_navigator->snackBarMessage().isEmpty(); }, 5000));
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("Your answer could not be saved. Please retry."));
        // The message can appear before the submission has fully ended, so the panel is checked
        // only once it is no longer busy.
        QVERIFY(detail::spinUntil([&] { return !panel->isBusy(); }, 5000));
        // It has to be the same panel, not a rebuilt one, or the typed text would be lost. Index
        // and results stay as they were, so the learner can retry the same word.
        QCOMPARE(screen->answerPanel(), panel);
        QCOMPARE(panel->field()->text(), QStringLiteral("kat"));
        QCOMPARE(screen->controller()->index(), 0);
        QVERIFY(screen->controller()->results().isEmpty());
        QVERIFY(!screen->findChild<LessonWordFeedbackDialog *>());
    }

    void sightWordsRedoQuestion()
    {
        PerceptResult result;
        PerceptSpellingView *screen = open(kSightRoute, perceptArgs(QStringLiteral("ps9")), result);
        QVERIFY(screen);
        playRound(screen, {true, false, true, true});
        QVERIFY(!QTest::currentTestFailed());
        press(screen, QStringLiteral("practiseTrickyWords"));
        QVERIFY(detail::spinUntil([screen] { return screen->redoQuestion() != nullptr; }, 5000));
        PerceptRedoQuestion *question = screen->redoQuestion();
        // A click beside the panel goes on like "Redo Now".
        QTest::mouseClick(question, Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(detail::spinUntil([screen] { return screen->page() == PerceptSpellingView::Page::round; }, 5000));
        QCOMPARE(screen->controller()->roundWords(), QStringList{QStringLiteral("café")});
        QVERIFY(screen->controller()->isPracticeRound());
    }

    void sightWordsBackToAdjust()
    {
        PerceptResult result;
        PerceptSpellingView *screen = open(kSightRoute, perceptArgs(QStringLiteral("ps9")), result);
        QVERIFY(screen);
        playRound(screen, {false, false, true, true});
        QVERIFY(!QTest::currentTestFailed());
        // The first round is stored before the learner decides. The false returned further down
        // therefore speaks of going back to adjust and not of an unsaved result.
        QVERIFY(detail::spinUntil([this] { return storedRows().size() == 1; }, 5000));
        press(screen, QStringLiteral("practiseTrickyWords"));
        QVERIFY(detail::spinUntil([screen] { return screen->redoQuestion() != nullptr; }, 5000));
        QTest::mouseClick(screen->redoQuestion()->backToAdjustButton(), Qt::LeftButton);
        QVERIFY(detail::spinUntil([&] { return result->has_value(); }, 5000));
        QCOMPARE(**result, QVariant(false));
    }

    // An Afrikaans learner meets the prompt, the feedback, the results and the redo question in
    // Afrikaans, from the first word to the way back.
    void afrikaansLearner_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("title");
        // On this screen the title and the result heading differ in one capital letter, so they
        // need separate columns; for sight words both are the same.
        QTest::newRow("perceptual spelling") << kSpellingRoute << "Perseptuele spelling" << "Perseptuele Spelling";
        QTest::newRow("sight words") << kSightRoute << "B.A.B.E.s • Sigwoorde" << "B.A.B.E.s • Sigwoorde";
    }

    void afrikaansLearner()
    {
        QFETCH(QString, route);
        QFETCH(QString, heading);
        QFETCH(QString, title);
        // Texts that must not appear on the result page. They are compared as whole labels, so an
        // English word inside a longer text would not be found by this list.
        const QStringList english{"What did you see?", "Check answer", "Your answer", "Watch • remember • spell",
                                  "Practise the tricky words", "Back to lesson", "Redo Now", "Back to Adjust",
                                  "Correct", "Accuracy"};
        QVariantMap arguments = perceptArgs(QStringLiteral("ps9"));
        arguments.insert(QStringLiteral("language"), QStringLiteral("Afrikaans"));
        PerceptResult result;
        PerceptSpellingView *screen = open(route, arguments, result);
        QVERIFY(screen);

        toInput(screen);
        LessonAnswerPanel *panel = screen->answerPanel();
        QVERIFY(panel);
        QStringList texts = shownTexts(screen);
        // The bullets are not ASCII, so the literals are decoded as UTF-8 before the comparison.
        for (const char *expected : {"Wat het jy gesien?", "Kontroleer antwoord", "Jou antwoord", "Kyk • onthou • spel"})
            QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);
        QVERIFY2(texts.contains(title), qPrintable(texts.join(u'|')));

        // A wrong answer typed and checked by Enter: the feedback answers in Afrikaans too.
        panel->field()->setFocus();
        // "qat" has the length of "Cat" and fits the field, yet it is wrong, so a word is left for
        // the practice round at the end.
        QTest::keyClicks(panel->field(), QStringLiteral("qat"));
        QTest::keyClick(panel->field(), Qt::Key_Return);
        QVERIFY(detail::spinUntil([screen] { return openFeedback(screen) != nullptr; }, 5000));
        texts = shownTexts(openFeedback(screen));
        QVERIFY2(texts.contains(QStringLiteral("Hou aan oefen!")), qPrintable(texts.join(u'|')));
        QVERIFY(texts.contains(QStringLiteral("Korrekte woord")));
        openFeedback(screen)->goOn();
        // Without answer() this wait has to be written out: the next word's timer must exist
        // before playRound() moves the clock. Three answers are left because the first word is
        // done.
        QVERIFY(detail::spinUntil([&] { return m_clock.pendingTimers() > 0; }, 5000));
        playRound(screen, {true, true, true});
        QVERIFY(!QTest::currentTestFailed());

        QCOMPARE(screen->page(), PerceptSpellingView::Page::results);
        QCOMPARE(screen->resultPanel()->eyebrowText(), heading);
        texts = shownTexts(screen);
        for (const char *expected : {"Oefen die moeilike woorde", "Terug na les", "Korrek", "Akkuraatheid"})
            QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);
        for (const QString &shown : texts)
            QVERIFY2(!english.contains(shown), qPrintable(shown));

        press(screen, QStringLiteral("practiseTrickyWords"));
        if (route == kSightRoute) {
            QVERIFY(detail::spinUntil([screen] { return screen->redoQuestion() != nullptr; }, 5000));
            texts = shownTexts(screen->redoQuestion());
            QVERIFY2(texts.contains(QStringLiteral("Doen nou weer")), qPrintable(texts.join(u'|')));
            QVERIFY(texts.contains(QStringLiteral("Terug na verstelling")));
            QTest::mouseClick(screen->redoQuestion()->redoNowButton(), Qt::LeftButton);
        }
        // Both routes meet again here, and the practice round has to keep the learner's language
        // too.
        QVERIFY(detail::spinUntil([screen] { return screen->page() == PerceptSpellingView::Page::round; }, 5000));
        toInput(screen);
        QVERIFY(shownTexts(screen).contains(QStringLiteral("Wat het jy gesien?")));
    }

    // An English lesson on an Afrikaans page: the bar names the activity in the page's language.
    void pageLanguageNamesTheActivity()
    {
        // Set before the screen opens. The lesson's own language stays English, so an Afrikaans
        // name in the bar can come only from the page's locale.
        m_navigator->setLocale(QLocale(QStringLiteral("af_ZA")));
        PerceptResult result;
        PerceptSpellingView *screen = open(kSpellingRoute, perceptArgs(QStringLiteral("ps9")), result);
        QVERIFY(screen);
        QVERIFY2(shownTexts(screen).contains(QStringLiteral("Perseptuele spelling")), qPrintable(shownTexts(screen).join(u'|')));
        QVERIFY(!shownTexts(screen).contains(QStringLiteral("Perceptual Spelling")));
    }

    void spellingAsksNothing()
    {
        PerceptResult result;
        PerceptSpellingView *screen = open(kSpellingRoute, perceptArgs(QStringLiteral("ps9")), result);
        QVERIFY(screen);
        playRound(screen, {false, true, true, true});
        QVERIFY(!QTest::currentTestFailed());
        press(screen, QStringLiteral("practiseTrickyWords"));
        QVERIFY(detail::spinUntil([screen] { return screen->page() == PerceptSpellingView::Page::round; }, 5000));
        // The round has already begun here, so a question created along the way would still show
        // up as a child of the screen.
        QVERIFY(!screen->findChild<PerceptRedoQuestion *>());
        QCOMPARE(screen->controller()->roundWords(), QStringList{QStringLiteral("Cat")});
    }

    void noWordList_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<QString>("logged");
        // A missing story and a missing file each leave a message, while an empty file is simply a
        // list without words. The empty expectation in the last row switches the log check off.
        QTest::newRow("no story") << kSpellingRoute << QVariantMap{{"student_slug", "amy"}}
                                  << "No story found in arguments!";
        QTest::newRow("missing file") << kSightRoute << perceptArgs(QStringLiteral("nope")) << "Error loading SPL file: ";
        QTest::newRow("empty file") << kSpellingRoute << perceptArgs(QStringLiteral("empty")) << QString();
    }

    void noWordList()
    {
        QFETCH(QString, route);
        QFETCH(QVariantMap, arguments);
        QFETCH(QString, logged);
        // Has to exist before open(), since the messages are written during loading.
        LogCapture log;
        PerceptResult result;
        PerceptSpellingView *screen = open(route, arguments, result);
        QVERIFY(screen);
        QCOMPARE(screen->page(), PerceptSpellingView::Page::noWords);
        if (!logged.isEmpty())
            QVERIFY(log.contains(logged));
        auto *back = screen->currentPage()->findChild<QWidget *>(QStringLiteral("frameBack"));
        QVERIFY(back);
        QTest::mouseClick(back, Qt::LeftButton);
        QVERIFY(detail::spinUntil([&] { return result->has_value(); }, 5000));
        // The route did return, but with no value at all. That sets a round that never began apart
        // from true for a finished one and false for going back to adjust.
        QVERIFY(!(*result)->isValid());
        QVERIFY(storedRows().isEmpty());
    }
};

// The class lives in this .cpp, so its moc output is included after it to supply the Q_OBJECT
// code.
KESTROVA_WIDGET_TEST_MAIN(PerceptSpellingScreensTest)
#include "percept_spelling_screens_test.moc"
