/*
 * Drives the game's pages with simulated clicks and key presses and checks what they show against
 * the shared holders behind them. `init` puts the holders on a fresh manual clock, `openWindow`
 * builds a navigator over the routes, and `open` and `click` act on it and then let queued work
 * run. Game time passes when a test advances the clock, so heights and paces come out as exact
 * numbers. A test reads the page through its widgets and the session through
 * `gameSessionProvider()`, which outlives the pages. `cleanup` removes the window first and the
 * clock last, since the holders run on that clock.
 */
#include "manual_clock.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "features/arcade/rocket_run/calibration_controller.h"
#include "features/arcade/rocket_run/choice_buttons_panel.h"
#include "features/arcade/rocket_run/game_session_controller.h"
#include "features/arcade/rocket_run/hud_stats_bar.h"
#include "features/arcade/rocket_run/reading_panel.h"
#include "features/arcade/rocket_run/rocket_run_calibration_screen.h"
#include "features/arcade/rocket_run/rocket_run_game_screen.h"
#include "features/arcade/rocket_run/rocket_run_level_select_screen.h"
#include "features/arcade/rocket_run/rocket_run_main_menu_screen.h"
#include "features/arcade/rocket_run/rocket_run_providers.h"
#include "features/arcade/rocket_run/rocket_run_results_screen.h"
#include "features/arcade/rocket_run/rocket_run_rocket_view.h"
#include "features/arcade/rocket_run/rocket_run_word_data.h"
#include "startup/app_routes.h"
#include "kit/ui/reduced_motion.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QRegularExpression>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;

// The rocket run as the program opens it: by name through a navigator over the real routes, on
// the real holders, with gravity and tap times on a manual clock.
class RocketRunScreensTest : public QObject
{
    Q_OBJECT
private:
    ManualClock *m_clock = nullptr;
    std::unique_ptr<QWidget> m_window;
    // Not owned: the layout makes the navigator a child of `m_window`, which deletes it. The
    // pointer dangles once the window is reset, so `cleanup` clears it right after.
    Navigator *m_navigator = nullptr;

    // Returns void because QVERIFY leaves its function with a bare return. A failed check
    // therefore ends this helper and not the calling test, though the failure is still recorded.
    // The same holds for `clickBack` and `choose`.
    void openWindow(const QString &first = QStringLiteral("/home"))
    {
        // The blank page under "/home" is a neutral first page, so a depth of 1 means that the
        // rocket run has been left altogether.
        RouteTable routes = appRoutes();
        routes.insert(QStringLiteral("/home"), [](const RouteSettings &) -> QWidget * { return new QWidget(); });
        m_window = std::make_unique<QWidget>();
        m_navigator = new Navigator(routes, first);
        (new QVBoxLayout(m_window.get()))->addWidget(m_navigator);
        m_window->resize(1000, 800);
        m_window->show();
        // The pages' Escape is a shortcut of their window: it reaches them while the window is the
        // active one, as the window a person types into is (a real X server activates it only on request).
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void settle() { m_clock->settle(); }

    void open(const QString &route)
    {
        ErrorZone::launch(m_navigator->pushNamed(route));
        settle();
    }

    // Gives null when the top page is of another class, so `QVERIFY(top<X>())` doubles as the
    // check of which page is showing.
    template<typename Screen>
    Screen *top() const
    {
        return qobject_cast<Screen *>(m_navigator->topPage());
    }

    QString topName() const { return m_navigator->topSettings().name; }

    // The shown buttons of the top page reading `text`.
    QList<QAbstractButton *> buttonsReading(const QString &text) const
    {
        // The search starts at the top page, so buttons of the pages underneath don't match.
        // Hidden buttons are left out too, so to `click` a hidden button is the same as a missing
        // one.
        QList<QAbstractButton *> found;
        for (QAbstractButton *button : m_navigator->topPage()->findChildren<QAbstractButton *>())
            if (button->isVisible() && button->text() == text)
                found.append(button);
        return found;
    }

    // Presses the first match in child order; with two buttons of equal text, such as "widow", it
    // can't reach the second. False means that nothing was pressed, so the result has to be
    // checked.
    bool click(const QString &text)
    {
        const QList<QAbstractButton *> found = buttonsReading(text);
        if (found.isEmpty())
            return false;
        QTest::mouseClick(found.constFirst(), Qt::LeftButton);
        settle();
        return true;
    }

    void clickBack()
    {
        // Must be showing, not just exist: the first page of the stack has this button too, but
        // hidden.
        auto *back = m_navigator->topPage()->findChild<QToolButton *>(QStringLiteral("pageBack"));
        QVERIFY(back && back->isVisible());
        QTest::mouseClick(back, Qt::LeftButton);
        settle();
    }

    QStringList shownLabels() const
    {
        QStringList texts;
        for (QLabel *label : m_navigator->topPage()->findChildren<QLabel *>())
            if (label->isVisible())
                texts << label->text();
        return texts;
    }

    // On the level screen: moves each list down by key presses, as a person would.
    void choose(int levelSteps, int storySteps)
    {
        // Steps count from the rows now selected, so (0, 0) keeps the current choice and (1, 1)
        // after a reset gives level 2 and the second story. The language is left alone.
        auto *screen = top<RocketRunLevelSelectScreen>();
        QVERIFY(screen);
        auto *level = screen->findChild<QComboBox *>(QStringLiteral("rr-level"));
        auto *story = screen->findChild<QComboBox *>(QStringLiteral("rr-story"));
        for (int i = 0; i < levelSteps; ++i)
            QTest::keyClick(level, Qt::Key_Down);
        for (int i = 0; i < storySteps; ++i)
            QTest::keyClick(story, Qt::Key_Down);
    }

    // From the menu: "Play", a choice, "Start Mission".
    RocketRunGameScreen *startFromMenu(int levelSteps, int storySteps)
    {
        if (!click(QStringLiteral("Play")))
            return nullptr;
        choose(levelSteps, storySteps);
        if (!click(QStringLiteral("Start Mission")))
            return nullptr;
        return top<RocketRunGameScreen>();
    }

    QStringList hudOf(const RocketRunGameScreen *game) const
    {
        const HudStatsBar *hud = game->hud();
        return {hud->correctText(), hud->wrongText(), hud->wpmText(), hud->altitudeText()};
    }

    // Counts through the whole stack, so a second copy lying under another page is noticed. The
    // class is named in text: after a rename a stale name would count 0 and still satisfy the
    // checks that expect 0.
    int pagesOf(const char *className) const
    {
        int count = 0;
        for (QWidget *page : m_navigator->pages())
            count += page && page->inherits(className) ? 1 : 0;
        return count;
    }

private Q_SLOTS:
    // The clock comes first because the holders are rebuilt on it, which also replaces a session
    // left by an earlier test. Reduced motion is on for the tests here except `rocketPlacement`,
    // which turns it off itself.
    void init()
    {
        m_clock = new ManualClock();
        ReducedMotion::setForTesting(true);
        RocketRunProviders::resetForTesting(*m_clock);
    }

    void cleanup()
    {
        // The window goes first, while the holders its pages read still have their state. The
        // forced DeferredDelete pass then destroys what was handed to deleteLater, so that it
        // doesn't linger into the next test.
        m_window.reset();
        m_navigator = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Moves the holders off the manual clock before it is deleted; the other way round, a
        // session could be left with a destroyed timer source.
        RocketRunProviders::resetForTesting();
        ReducedMotion::setForTesting(std::nullopt);
        delete m_clock;
        m_clock = nullptr;
    }

    // One long visit: a mission flown to its end, a crash, another level, and the ways back. The
    // depth tells a page that was pushed from one that took another's place: it grows to 4 with
    // the game and stays at 4 when the results replace it.
    void theRoad()
    {
        openWindow();
        open(QStringLiteral("/rocket_run"));
        QVERIFY(top<RocketRunMainMenuScreen>());
        QVERIFY(shownLabels().contains(QStringLiteral("Yarla's Rocket Run – Zoralune Reading Lab")));
        QVERIFY(click(QStringLiteral("Play")));
        QVERIFY(top<RocketRunLevelSelectScreen>());
        QCOMPARE(m_navigator->depth(), 3);
        auto *screen = top<RocketRunLevelSelectScreen>();
        QCOMPARE(screen->findChild<QComboBox *>(QStringLiteral("rr-language"))->currentText(), QStringLiteral("English"));
        QCOMPARE(screen->findChild<QComboBox *>(QStringLiteral("rr-level"))->currentText(), QStringLiteral("Level 1: Easy"));
        QCOMPARE(screen->findChild<QComboBox *>(QStringLiteral("rr-story"))->currentText(), QStringLiteral("Zoralune Dawn"));
        choose(1, 1);
        QCOMPARE(screen->findChild<QComboBox *>(QStringLiteral("rr-level"))->currentText(), QStringLiteral("Level 2: Medium"));
        QCOMPARE(rocketRunSelectedLevelProvider().value()->id, QStringLiteral("medium"));
        QCOMPARE(rocketRunSelectedStoryProvider().value()->title, QStringLiteral("Meteor Maze"));
        QVERIFY(click(QStringLiteral("Start Mission")));
        RocketRunGameScreen *game = top<RocketRunGameScreen>();
        QVERIFY(game);
        QCOMPARE(m_navigator->depth(), 4);
        QCOMPARE(hudOf(game), QStringList({"Correct 0", "Wrong 0", "WPM 0", "Altitude 20%"}));

        // Each passage: read for 3 s, the right word of its first challenge a second later, a wrong
        // one for its second challenge a second after.
        const QList<ReadingSample> passages = gameSessionProvider().state().samples;
        // These passages come from the session and have their options already shuffled, so
        // comparing them with the buttons also checks the order on screen.
        QCOMPARE(passages.size(), 3);
        for (int passage = 0; passage < passages.size(); ++passage) {
            QCOMPARE(game->readingPanel()->passage(), passages.at(passage).text);
            // Gravity takes 0.002 every 100 ms, so the 5 s of one passage cost 0.10. The right
            // word after 1 s gives 0.12 and the wrong one takes 0.03, a net loss of 0.01. From
            // 0.20 the rocket ends near 0.17 after three passages; much longer waits would ground
            // it before the last answer.
            m_clock->advance(3s);
            QVERIFY(click(QStringLiteral("Done reading")));
            QCOMPARE(hudOf(game).at(2), QStringLiteral("WPM %1").arg(gameSessionProvider().state().currentWpmEstimate, 0, 'f', 0));
            const QList<WordChallenge> &challenges = passages.at(passage).challenges;
            for (int c = 0; c < challenges.size(); ++c) {
                QCOMPARE(game->choices()->options(), challenges.at(c).options);
                QCOMPARE(pagesOf("RocketRunResultsScreen"), 0);
                m_clock->advance(1s);
                const WordChallenge &challenge = challenges.at(c);
                const auto wrong = std::find_if(challenge.options.cbegin(), challenge.options.cend(),
                                                [&challenge](const QString &option) { return option != challenge.target; });
                QVERIFY(click(c == 0 ? challenge.target : *wrong));
                // The last answer replaces the game page, so `game` may point to a destroyed page
                // by then and its HUD must not be read.
                if (top<RocketRunGameScreen>())
                    QCOMPARE(hudOf(game).at(3), QStringLiteral("Altitude %1%").arg(std::lround(100 * gameSessionProvider().state().rocketHeight)));
            }
        }
        // The results take the game's place, once.
        m_clock->advance(2s);
        QVERIFY(top<RocketRunResultsScreen>());
        QCOMPARE(m_navigator->depth(), 4);
        QCOMPARE(pagesOf("RocketRunResultsScreen"), 1);
        QCOMPARE(pagesOf("RocketRunGameScreen"), 0);
        const GameSessionState ended = gameSessionProvider().state();
        // Pace and level are worked out from the same state the page shows. Accuracy is fixed by
        // the taps: 3 right of 6 is 50%, low enough for the advice about many mistakes.
        const ReadingMetrics metrics = ended.computeMetrics();
        QCOMPARE(ended.correctCount, 3);
        QCOMPARE(ended.wrongCount, 3);
        QVERIFY(ended.rocketHeight > 0);
        const QStringList shown = shownLabels();
        for (const QString &line : {QStringLiteral("Mission Complete"), QStringLiteral("WPM: %1").arg(metrics.wpm, 0, 'f', 1),
                                    QStringLiteral("Accuracy: 50%"), QStringLiteral("Estimated Level: %1").arg(metrics.estimatedLevel),
                                    QStringLiteral("Insights:"), QStringLiteral("Many mistakes — slow down and reread for comprehension.")})
            QVERIFY2(shown.contains(line), qPrintable(line + " in " + shown.join(" | ")));

        // "Play Again" starts afresh in the results' place; gravity alone then crashes the rocket.
        QVERIFY(click(QStringLiteral("Play Again")));
        game = top<RocketRunGameScreen>();
        QVERIFY(game);
        QCOMPARE(m_navigator->depth(), 4);
        QCOMPARE(hudOf(game), QStringList({"Correct 0", "Wrong 0", "WPM 0", "Altitude 20%"}));
        // A height of 0.2 lasts 100 steps of 0.002. After 9.9 s, 99 steps leave 0.002 and the game
        // is still up; the last 100 ms ground the rocket. Splitting the time there pins the crash
        // to its exact step.
        m_clock->advance(9900ms);
        QVERIFY(top<RocketRunGameScreen>());
        m_clock->advance(100ms);
        QVERIFY(top<RocketRunResultsScreen>());
        QVERIFY(shownLabels().contains(QStringLiteral("Rocket Crashed – Try Again!")));
        m_clock->advance(1s);
        QCOMPARE(pagesOf("RocketRunResultsScreen"), 1);

        // "Try Another Level" goes back down to the level screen, which kept the choice.
        QVERIFY(click(QStringLiteral("Try Another Level")));
        QVERIFY(top<RocketRunLevelSelectScreen>());
        QCOMPARE(m_navigator->depth(), 3);
        QCOMPARE(top<RocketRunLevelSelectScreen>()->findChild<QComboBox *>(QStringLiteral("rr-story"))->currentText(), QStringLiteral("Meteor Maze"));
        QVERIFY(click(QStringLiteral("Start Mission")));
        m_clock->advance(10s);
        QVERIFY(top<RocketRunResultsScreen>());
        QCOMPARE(m_navigator->depth(), 4);

        // Back from the results: the level screen, the menu, the page that opened the menu.
        clickBack();
        QVERIFY(top<RocketRunLevelSelectScreen>());
        QVERIFY(click(QStringLiteral("Start Mission")));
        m_clock->advance(10s);
        // Goes back to the menu already in the stack and drops the level screen on the way: depth
        // 4 becomes 2.
        QVERIFY(click(QStringLiteral("Main Menu")));
        QVERIFY(top<RocketRunMainMenuScreen>());
        QCOMPARE(m_navigator->depth(), 2);
        QVERIFY(click(QStringLiteral("Play")));
        QVERIFY(click(QStringLiteral("Start Mission")));
        m_clock->advance(10s);
        QVERIFY(top<RocketRunResultsScreen>());
        for (const char *below : {"RocketRunLevelSelectScreen", "RocketRunMainMenuScreen"}) {
            clickBack();
            QVERIFY2(m_navigator->topPage()->inherits(below), below);
        }
        clickBack();
        QCOMPARE(topName(), QStringLiteral("/home"));
        QCOMPARE(m_navigator->depth(), 1);
    }

    // The "Main Menu" of results reached without the menu below takes the results' place.
    void mainMenuWithoutMenuBelow()
    {
        // The level screen is the first page here and has nothing to go back to, so its back
        // button exists but stays hidden.
        openWindow(QStringLiteral("/rocket_run/levels"));
        QVERIFY(top<RocketRunLevelSelectScreen>());
        QVERIFY(!m_navigator->topPage()->findChild<QToolButton *>(QStringLiteral("pageBack"))->isVisible());
        QVERIFY(click(QStringLiteral("Start Mission")));
        m_clock->advance(10s);
        QVERIFY(top<RocketRunResultsScreen>());
        QVERIFY(click(QStringLiteral("Main Menu")));
        QVERIFY(top<RocketRunMainMenuScreen>());
        QCOMPARE(m_navigator->depth(), 2);
        clickBack();
        QVERIFY(top<RocketRunLevelSelectScreen>());
    }

    // The game route can be opened without a mission. The hint is then the sole label on the page,
    // hence the comparison with the whole list instead of `contains`, and Escape still closes the
    // page.
    void theGameBeforeAnySession()
    {
        openWindow();
        open(QStringLiteral("/rocket_run/game"));
        RocketRunGameScreen *game = top<RocketRunGameScreen>();
        QVERIFY(game);
        QCOMPARE(shownLabels(), QStringList{"Start a mission from level select"});
        QVERIFY(!game->hud()->isVisible());
        QVERIFY(buttonsReading(QStringLiteral("Done reading")).isEmpty());
        QTest::keyClick(game, Qt::Key_Escape);
        settle();
        QCOMPARE(m_navigator->depth(), 1);
    }

    // The first "Done reading" measures the time since the passage showed, not zero.
    void theFirstReadingIsTimedFromThePassage()
    {
        openWindow();
        open(QStringLiteral("/rocket_run"));
        RocketRunGameScreen *game = startFromMenu(0, 0);
        QVERIFY(game);
        const QString passage = game->readingPanel()->passage();
        QVERIFY(!passage.isEmpty());
        // Nine seconds are 0.15 minutes and lie above the 6 s floor of the pace, so the time
        // itself shows in the result: 12 words would give 80.
        m_clock->advance(9s);
        QVERIFY(click(QStringLiteral("Done reading")));
        const double words = double(passage.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size());
        QCOMPARE(gameSessionProvider().state().currentWpmEstimate, words / 0.15);
    }

    // A choice without passages opens an empty game that never moves on by itself.
    void aChoiceWithoutPassages()
    {
        // Replaces the reset made in `init`, before any page opens. The compiled list has no
        // passage for easy with the second story, which is what steps (0, 1) choose.
        RocketRunProviders::resetForTesting(*m_clock, mockWordData());
        openWindow();
        open(QStringLiteral("/rocket_run"));
        RocketRunGameScreen *game = startFromMenu(0, 1);
        QVERIFY(game);
        QCOMPARE(game->readingPanel()->passage(), QString());
        QVERIFY(game->choices()->buttons().isEmpty());
        QCOMPARE(hudOf(game).at(3), QStringLiteral("Altitude 20%"));
        // A session without passages is finished as it starts, so gravity has no timer. The 15 s
        // below are longer than the 10 s of a fall from 0.2, so a rocket falling unseen would show
        // up as a results page.
        QCOMPARE(m_clock->pendingTimers(), 0);
        m_clock->advance(15s);
        QVERIFY(top<RocketRunGameScreen>());
        QCOMPARE(pagesOf("RocketRunResultsScreen"), 0);
        // "Done reading" and an answer change nothing.
        QVERIFY(click(QStringLiteral("Done reading")));
        QCOMPARE(hudOf(game).at(2), QStringLiteral("WPM 0"));
    }

    // A state pointing past its lists shows no passage and no buttons, and taps on it do no harm.
    void indicesOutsideTheLists()
    {
        openWindow();
        open(QStringLiteral("/rocket_run/levels"));
        QVERIFY(click(QStringLiteral("Start Mission")));
        RocketRunGameScreen *game = top<RocketRunGameScreen>();
        QVERIFY(game);
        // Three passages are loaded, so index 7 lies past the end. `copyWith` changes the named
        // fields and keeps the others.
        gameSessionProvider().setStateForTesting(gameSessionProvider().state().copyWith({.currentSampleIndex = 7, .currentChallengeIndex = 5}));
        QCOMPARE(game->readingPanel()->passage(), QString());
        QVERIFY(game->choices()->buttons().isEmpty());
        m_clock->advance(1s);
        QVERIFY(click(QStringLiteral("Done reading")));
        // The empty text counts as one word over the floor of 0.1 minutes: 1 / 0.1 = 10. The
        // estimate takes this value, but the paces per passage stay at 0, since index 7 has no
        // entry there.
        QCOMPARE(gameSessionProvider().state().currentWpmEstimate, 10.0);
        QCOMPARE(gameSessionProvider().state().sampleWpms, QList<double>({0.0, 0.0, 0.0}));
        // The opposite case: a valid passage with a challenge index below zero shows its text and
        // still no buttons.
        gameSessionProvider().setStateForTesting(gameSessionProvider().state().copyWith({.currentSampleIndex = 0, .currentChallengeIndex = -1}));
        QCOMPARE(game->readingPanel()->passage(), gameSessionProvider().state().samples.constFirst().text);
        QVERIFY(game->choices()->buttons().isEmpty());
    }

    void theWindowChallengeShowsBothWidows()
    {
        // With the compiled list alone, medium and the first story have one passage, whose second
        // challenge offers "widow" twice. Both must become buttons, so the options can't be
        // gathered in a set or keyed by their text.
        RocketRunProviders::resetForTesting(*m_clock, mockWordData());
        openWindow();
        open(QStringLiteral("/rocket_run"));
        RocketRunGameScreen *game = startFromMenu(1, 0);
        QVERIFY(game);
        // Any answer leads on to the next challenge; this one brings up the "window" buttons.
        // Their order is shuffled, so the texts are sorted before they are compared.
        QVERIFY(click(QStringLiteral("stars")));
        QStringList shown;
        for (QPushButton *button : game->choices()->buttons()) {
            QVERIFY(button->isVisible());
            QVERIFY(button->width() >= 120 && button->height() >= 48);
            shown << button->text();
        }
        shown.sort();
        QCOMPARE(shown, QStringList({"widow", "widow", "wind", "window"}));
        QCOMPARE(buttonsReading(QStringLiteral("widow")).size(), 2);
    }

    // Before any "Done reading" an answer is timed from the moment the passage showed, not made at
    // once with the full bonus.
    void anAnswerBeforeReadingIsTimedFromThePassage()
    {
        openWindow();
        open(QStringLiteral("/rocket_run"));
        RocketRunGameScreen *game = startFromMenu(0, 0);
        QVERIFY(game);
        m_clock->advance(2s);
        QVERIFY(click(gameSessionProvider().state().currentChallenge()->target));
        // 20 gravity steps, then the lift with the bonus of a 2 s answer.
        QVERIFY(qAbs(gameSessionProvider().state().rocketHeight - (0.2 - 20 * 0.002 + 0.1 + 0.01)) < 1e-9);
        // 0.2 - 0.04 + 0.1 + 0.01 = 0.27, shown as 27%. WPM stays 0 because an answer isn't a
        // reading.
        QCOMPARE(hudOf(game), QStringList({"Correct 1", "Wrong 0", "WPM 0", "Altitude 27%"}));
        // The answer set the mark: reading done 7 s later.
        m_clock->advance(7s);
        QVERIFY(click(QStringLiteral("Done reading")));
        // One answer leaves the mission on its first passage, so the current sample is still the
        // one being read. Timing from the start of the passage would divide by 9 instead of 7.
        const int words = int(gameSessionProvider().state().currentSample()->text.split(' ').size());
        QCOMPARE(gameSessionProvider().state().currentWpmEstimate, words * 60.0 / 7.0);
    }

    // The session belongs to the holders and not to the page, so gravity goes on after Back and
    // grounds the rocket 10 s after the start. With no game page open, that finish brings up no
    // results.
    void closingTheGameLeavesTheSessionRunning()
    {
        openWindow();
        open(QStringLiteral("/rocket_run/levels"));
        QVERIFY(click(QStringLiteral("Start Mission")));
        QVERIFY(top<RocketRunGameScreen>());
        clickBack();
        QVERIFY(top<RocketRunLevelSelectScreen>());
        QCOMPARE(m_clock->pendingTimers(), 1);
        m_clock->advance(5s);
        QVERIFY(gameSessionProvider().state().isRunning);
        m_clock->advance(5s);
        QVERIFY(gameSessionProvider().state().isFinished);
        QVERIFY(top<RocketRunLevelSelectScreen>());
        QCOMPARE(m_navigator->depth(), 2);

        // A finish whose results call is still queued when the game page closes opens nothing.
        QVERIFY(click(QStringLiteral("Start Mission")));
        QVERIFY(top<RocketRunGameScreen>());
        // The order matters: finish, close, then let the queue run. Settling between the first two
        // would open the results while the game page is still there, and the case would not be
        // met.
        gameSessionProvider().finishSession();
        m_navigator->pop();
        settle();
        QVERIFY(top<RocketRunLevelSelectScreen>());
        QCOMPARE(pagesOf("RocketRunResultsScreen"), 0);
    }

    // The rows sit near the edges of the advice. At 170 WPM, 4 of 5 is exactly 0.8 and still
    // balanced, while 9 of 10 is fast and accurate; 59 of 100 brings the warning about mistakes.
    // The level goes from 3 to 4 between 170 and 200 WPM, and a height of 0 gives the crash title.
    void results_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("wpm");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("wrong");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("crash, 1 right, no reading")
            << 0.0 << 0.0 << 1 << 0
            << QStringList({"Rocket Crashed – Try Again!", "WPM: 0.0", "Accuracy: 100%", "Estimated Level: 1",
                            "Accurate but slower — focus on fluency and pacing."});
        QTest::newRow("170 wpm, accuracy exactly 0.8")
            << 0.4 << 170.0 << 4 << 1
            << QStringList({"Mission Complete", "WPM: 170.0", "Accuracy: 80%", "Estimated Level: 3",
                            "Balanced performance — keep practicing for consistency."});
        QTest::newRow("accuracy 0.59")
            << 0.4 << 200.0 << 59 << 41
            << QStringList({"Mission Complete", "WPM: 200.0", "Accuracy: 59%", "Estimated Level: 4",
                            "Many mistakes — slow down and reread for comprehension."});
        QTest::newRow("170 wpm, accuracy 0.9")
            << 0.7 << 170.0 << 9 << 1
            << QStringList({"Mission Complete", "WPM: 170.0", "Accuracy: 90%", "Estimated Level: 3",
                            "Fast and accurate — consider a higher difficulty."});
    }

    void results()
    {
        QFETCH(double, height);
        QFETCH(double, wpm);
        QFETCH(int, right);
        QFETCH(int, wrong);
        QFETCH(QStringList, lines);
        // The finished state is put in before the page opens and without starting a session, so
        // the page has to work from the state alone. The single entry in `sampleWpms` makes the
        // average equal to the row's pace.
        gameSessionProvider().setStateForTesting(GameSessionState().copyWith({.isFinished = true,
                                                                              .correctCount = right,
                                                                              .wrongCount = wrong,
                                                                              .rocketHeight = height,
                                                                              .sampleWpms = QList<double>{wpm}}));
        openWindow();
        open(QStringLiteral("/rocket_run/results"));
        QVERIFY(top<RocketRunResultsScreen>());
        const QStringList shown = shownLabels();
        QVERIFY(shown.contains(QStringLiteral("Mission Results")));
        for (const QString &line : lines)
            QVERIFY2(shown.contains(line), qPrintable(line + " in " + shown.join(" | ")));
        // Recomputed when the session changes.
        gameSessionProvider().setStateForTesting(gameSessionProvider().state().copyWith({.rocketHeight = 0.0}));
        QVERIFY(shownLabels().contains(QStringLiteral("Rocket Crashed – Try Again!")));
    }

    // "Play Again" and "Start Mission" do nothing while a choice is missing.
    void missingChoiceStartsNothing()
    {
        openWindow();
        open(QStringLiteral("/rocket_run/levels"));
        // Emptied in the holder while the page is open; the list must follow and show no row (-1)
        // instead of keeping the former story.
        rocketRunSelectedStoryProvider().set(std::nullopt);
        QCOMPARE(top<RocketRunLevelSelectScreen>()->findChild<QComboBox *>(QStringLiteral("rr-story"))->currentIndex(), -1);
        QVERIFY(click(QStringLiteral("Start Mission")));
        QVERIFY(top<RocketRunLevelSelectScreen>());
        QVERIFY(!gameSessionProvider().state().isRunning);
        open(QStringLiteral("/rocket_run/results"));
        QVERIFY(click(QStringLiteral("Play Again")));
        QVERIFY(top<RocketRunResultsScreen>());
        QVERIFY(!gameSessionProvider().state().isRunning);
    }

    // The calibration shows a snippet at a time and times it from the moment it shows; "Done"
    // closes it.
    void calibration()
    {
        openWindow();
        open(QStringLiteral("/rocket_run"));
        QVERIFY(click(QStringLiteral("Calibrate My Speed")));
        QVERIFY(top<RocketRunCalibrationScreen>());
        QVERIFY(shownLabels().contains(QStringLiteral("Quick Calibration")));
        QVERIFY(shownLabels().contains(QStringLiteral("Read the snippet then tap \"Done\". This sets your starting WPM and gravity balance.")));
        QVERIFY(shownLabels().contains(QStringLiteral("Steps completed: 0")));
        const QStringList snippets = RocketRunCalibrationScreen::snippetsFor(QStringLiteral("en"));
        QCOMPARE(snippets.size(), 3);
        double total = 0;
        for (int step = 0; step < snippets.size(); ++step) {
            QVERIFY(shownLabels().contains(snippets.at(step)));
            // 6, 9 and 12 s: the times differ, so a timer not restarted for the next snippet would
            // give another average. All lie above the calibration's floor of one second.
            const int seconds = 6 + 3 * step;
            m_clock->advance(std::chrono::seconds(seconds));
            total += double(comparableWords(snippets.at(step)).size()) * 60.0 / seconds;
            QVERIFY(click(QStringLiteral("I finished reading")));
        }
        const QString average = QStringLiteral("Avg WPM: %1").arg(total / 3, 0, 'f', 1);
        // Checked after the third snippet and again after closing and reopening the page, because
        // the calibration lives in its holder and must still be complete. It returns a bool, as
        // QVERIFY's bare return doesn't fit a lambda that returns a value.
        const auto done = [this, &average, &snippets] {
            const QStringList shown = shownLabels();
            return shown.contains(QStringLiteral("Steps completed: 3")) && shown.contains(average)
                   && !shown.contains(snippets.last()) && buttonsReading(QStringLiteral("Done")).size() == 1;
        };
        QVERIFY(done());
        clickBack();
        QVERIFY(top<RocketRunMainMenuScreen>());
        QVERIFY(click(QStringLiteral("Calibrate My Speed")));
        QVERIFY(done());
        QVERIFY(click(QStringLiteral("Done")));
        QVERIFY(top<RocketRunMainMenuScreen>());
        QCOMPARE(calibrationProvider().state().wpms.size(), 3);
    }

    // The centre follows y = 525 - 450 × height, so 0.2 gives 525 - 90 = 435.
    void rocketPlacement_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("centreY");
        // A 600 high area: the capsule's centre runs from 75 (top) to 525 (ground).
        QTest::newRow("ground") << 0.0 << 525.0;
        QTest::newRow("start") << 0.2 << 435.0;
        QTest::newRow("middle") << 0.5 << 300.0;
        QTest::newRow("top") << 1.0 << 75.0;
    }

    void rocketPlacement()
    {
        QFETCH(double, height);
        QFETCH(double, centreY);
        ReducedMotion::setForTesting(false);
        RocketRunRocketView view;
        view.resize(300, 600);
        // The expected centres hold for a height of 600 only, so a minimum size that overrules the
        // resize is caught first. The starting height of 0.3 below is used by no row, so each row
        // has to move the rocket.
        QCOMPARE(view.height(), 600);
        view.setRocket(0.3, false);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The capsule may take a while to arrive, hence the polling check. Its centre stays at x =
        // 150, half the width of 300, whatever the height.
        view.setRocket(height, true);
        QTRY_VERIFY2(qAbs(view.capsuleRect().center().y() - centreY) < 0.01 && qAbs(view.capsuleRect().center().x() - 150) < 0.01
                         && qAbs(view.capsuleRect().width() - RocketRunRocketView::kCapsuleWidth) < 0.01,
                     qPrintable(QString::number(view.capsuleRect().center().y())));
    }

    void passagesAndOptionsArePlainText()
    {
        // The first compiled passage belongs to easy, English and the first story, which is the
        // choice after a reset, so the marked copy is reached without touching the lists.
        ReadingSample marked = mockWordData().constFirst();
        marked.text = QStringLiteral("<b>Yarla</b> & the rocket");
        marked.challenges = {{QStringLiteral("<i>Yarla</i>"), {QStringLiteral("<i>Yarla</i>"), QStringLiteral("A&B")}}};
        RocketRunProviders::resetForTesting(*m_clock, QList<ReadingSample>{marked});
        openWindow();
        open(QStringLiteral("/rocket_run/levels"));
        QVERIFY(click(QStringLiteral("Start Mission")));
        RocketRunGameScreen *game = top<RocketRunGameScreen>();
        QVERIFY(game);
        QCOMPARE(game->readingPanel()->passage(), QStringLiteral("<b>Yarla</b> & the rocket"));
        QVERIFY(!buttonsReading(QStringLiteral("<i>Yarla</i>")).isEmpty());
        // A button reads a single "&" as the mark of a shortcut letter, so the option "A&B" stands
        // in its text as "A&&B", and the click has to look for that. The word isn't the target and
        // counts as wrong.
        QVERIFY(click(QStringLiteral("A&&B")));
        QCOMPARE(gameSessionProvider().state().wrongCount, 1);
    }
};

KESTROVA_WIDGET_TEST_MAIN(RocketRunScreensTest)
#include "rocket_run_screens_test.moc"
