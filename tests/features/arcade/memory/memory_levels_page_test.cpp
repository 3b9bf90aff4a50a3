#include "memory_page_rig.h"
#include "silent_audio.h"
#include "test_environment.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "data/database/arcade_rows.h"
#include "data/database/sqlite_worker.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/arcade/memory/memory_card.h"
#include "features/arcade/memory/memory_game.h"
#include "features/arcade/memory/memory_game_screen.h"
#include "features/arcade/memory/memory_levels_page.h"
#include "features/arcade/memory/memory_theme.h"
#include "features/services/game_kit/common/memory_audio_controller.h"
#include "features/services/game_kit/engine/game_loop_widget.h"
#include "platform/preferences.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"
#include "features/services/app_services/arcade_audio_service.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "startup/app_routes.h"
#include "kit/ui/reduced_motion.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using std::chrono::milliseconds;

namespace {

// The key under which progress is stored. It has to equal the one the page reads, or a written
// document would go unseen and the page would look like a fresh start.
const QString kMlptGame = QStringLiteral("memory_match");

// A page that stands in for a whole board and closes when the test says so.
class MlptStandIn : public QWidget
{
public:
    explicit MlptStandIn(MemoryGameScreen *screen) : screen(screen) { screen->setParent(this); }
    MemoryGameScreen *screen;
};

} // namespace

class MemoryLevelsPageTest : public QObject
{
    Q_OBJECT

private:
    // Declared before m_navigator, so that it outlives the pages even if cleanup() did not run.
    MemoryPageRig m_rig;
    std::unique_ptr<Navigator> m_navigator;

    void writeDocument(const QString &learner, const QVariantMap &document)
    {
        // The updater ignores the stored document and returns the new one, so this replaces and
        // does not merge. It waits for the write, so a page opened next reads the new document.
        awaitTask(ArcadeRows::updateGameProgress(learner, kMlptGame, [document](const QVariantMap &) { return document; }));
    }

    // Builds a new navigator on each call and destroys the one before it. Call it once per test,
    // to open the page; after that use m_navigator, or the page under test is lost.
    Navigator &navigator()
    {
        m_navigator = std::make_unique<Navigator>(appRoutes(), QString());
        // An empty root page gives the stack a depth of 1, so a depth of 2 means that the levels
        // page is open with nothing above it.
        m_navigator->replaceAll(new QWidget);
        m_navigator->resize(900, 1400);
        m_navigator->show();
        return *m_navigator;
    }

    MemoryLevelsPage *open(MemoryLevelsPage *page)
    {
        // Launched and not awaited, because the test has to go on while the page is open.
        ErrorZone::launch(navigator().push(page));
        loaded(page);
        return page;
    }

    MemoryLevelsPage *openNamed(const QVariantMap &arguments)
    {
        ErrorZone::launch(navigator().pushNamed(QStringLiteral("/memoryLevels"), arguments));
        // The top page is read right after the launch, so the route has to put its page up without
        // delay. The cast gives null if some other kind of page is on top, and the caller has to
        // check for that.
        auto *page = qobject_cast<MemoryLevelsPage *>(m_navigator->topPage());
        if (page)
            loaded(page);
        return page;
    }

    // Spins until done() holds or the limit of 10000 is reached. The callers wrap it in QVERIFY,
    // since a bare call would let a time-out pass unnoticed.
    static bool until(const std::function<bool()> &done) { return detail::spinUntil(done, 10000); }

    void loaded(MemoryLevelsPage *page)
    {
        // content() is checked along with loading() because playText(), stat() and tile() use it
        // without a null check. QVERIFY returns from the function it stands in, so this helper has
        // to be void.
        QVERIFY(until([page] { return !page->controller()->loading() && page->content(); }));
    }

    // A missing label gives an empty string, and a hidden one still gives its text, so this cannot
    // be used to check visibility.
    static QString text(QWidget *root, const QString &name)
    {
        auto *label = root->findChild<QLabel *>(name);
        return label ? label->text() : QString();
    }

    static QString playText(MemoryLevelsPage *page)
    {
        auto *button = page->content()->findChild<QAbstractButton *>(QStringLiteral("memory-levels-play"));
        return button ? button->text() : QString();
    }

    static QString stat(MemoryLevelsPage *page, const QString &name)
    {
        // Joins figure and caption, as in "0|Levels completed", so that one comparison covers
        // both.
        auto *figure = page->content()->findChild<MemoryStat *>(name);
        return figure ? figure->value() + QLatin1Char('|') + figure->label() : QString();
    }

    // Levels count from 1 and the tile list from 0, so the level passed in must be at least 1.
    static LevelTile *tile(MemoryLevelsPage *page, int level) { return page->content()->tiles().at(level - 1); }

private Q_SLOTS:
    // Set once for the whole class, as no test here turns motion back on.
    void initTestCase() { ReducedMotion::setForTesting(true); }
    void cleanupTestCase() { ReducedMotion::setForTesting(std::nullopt); }

    void init()
    {
        m_rig.init();
        // Replaces the shared audio service before any page is built, so a page or board that asks
        // for the instance gets the silent one.
        ArcadeAudioService::setInstanceForTesting(silentAudioService());
    }

    void cleanup()
    {
        // The order matters: real boards are handed a raw pointer to the rig's clock, so the pages
        // have to be gone before the rig is torn down. The audio service is reset last for the
        // same reason, once no page can still be using it.
        m_navigator.reset();
        m_rig.cleanup();
        ArcadeAudioService::resetInstanceForTesting();
    }

    void guestWithoutProgress()
    {
        // Neither a learner nor a name is given, which makes a guest: the greeting falls back to
        // the general one and level 1 alone is unlocked.
        MemoryLevelsPage *page = open(new MemoryLevelsPage(std::nullopt, std::nullopt));
        QCOMPARE(text(page, "memory-levels-greeting"), QStringLiteral("RUR’S ORBIT PAIRS"));
        QCOMPARE(playText(page), QStringLiteral("Play level 1"));
        QCOMPARE(stat(page, "memory-levels-xp"), QStringLiteral("0|REVEZ earned here"));
        QCOMPARE(stat(page, "memory-levels-unlocked"), QStringLiteral("1 / 20|Levels unlocked"));
        QCOMPARE(stat(page, "memory-levels-completed"), QStringLiteral("0|Levels completed"));
        QVERIFY(tile(page, 1)->current());
        QCOMPARE(tile(page, 1)->badge(), QStringLiteral("LET’S GO"));
        QCOMPARE(tile(page, 1)->line(), QStringLiteral("Find every pair"));
        QCOMPARE(tile(page, 1)->accessibleName(), QStringLiteral("Level 1, available"));
        // Each locked tile names the level before it as the one to finish, so tile 2 reads "Finish
        // level 1" and tile 20 "Finish level 19".
        for (int level = 2; level <= 20; ++level) {
            LevelTile *locked = tile(page, level);
            QVERIFY(locked->locked());
            QCOMPARE(locked->badge(), QStringLiteral("LOCKED"));
            QCOMPARE(locked->line(), QStringLiteral("Finish level %1").arg(level - 1));
            QCOMPARE(locked->accessibleName(), QStringLiteral("Level %1, locked").arg(level));
            QVERIFY(!locked->isEnabled());
        }
        // A locked tile opens nothing.
        QTest::mouseClick(tile(page, 2), Qt::LeftButton);
        // Still the root and the levels page; an opened board would have made it 3.
        QCOMPARE(m_navigator->depth(), 2);
    }

    void savedLettersBoardIsTheCurrentLevel()
    {
        // Level 6 is unlocked, but a saved letters board waits at level 4, and the saved board
        // decides the current level. Level 1 has a best result and so reads COMPLETE; level 5 is
        // unlocked without one and reads PLAY.
        writeDocument(QStringLiteral("amy"),
                      {{"card_mode", "letters"},
                       {"highest_unlocked", 6},
                       {"best_by_level", QVariantMap{{"1", QVariantMap{{"timeSeconds", 12}, {"moves", 3}, {"accuracy", 0.67}, {"xp", 20}}}}},
                       {"checkpoints", QVariantMap{{"letters", QVariantMap{{"level", 4}, {"card_mode", "letters"}, {"session_id", "memory_4_1"}}}}}});
        MemoryLevelsPage *page = open(new MemoryLevelsPage(QStringLiteral("amy"), QStringLiteral("Amy")));
        QCOMPARE(playText(page), QStringLiteral("Continue level 4"));
        QVERIFY(tile(page, 4)->current());
        QVERIFY(!tile(page, 6)->current());
        QCOMPARE(tile(page, 1)->badge(), QStringLiteral("COMPLETE"));
        QCOMPARE(tile(page, 1)->line(), QStringLiteral("Best 12s · 3 moves"));
        QCOMPARE(tile(page, 5)->badge(), QStringLiteral("PLAY"));
        QCOMPARE(text(page, "memory-levels-mode-hint"), QStringLiteral("Match the same letter. Later levels add lowercase letters."));
        auto *picker = page->content()->findChild<MemoryCardModePicker *>();
        QCOMPARE(picker->selected(), MemoryCardMode::letters);
        // While the choice is saved no tile opens anything.
        QTest::mouseClick(picker->segment(MemoryCardMode::pictures), Qt::LeftButton);
        // Saving must have begun by the time the click returns. Level 2 is unlocked, so it is the
        // save in progress that keeps its tile from opening.
        QVERIFY(page->controller()->savingMode());
        QTest::mouseClick(tile(page, 2), Qt::LeftButton);
        QVERIFY(until([page] { return !page->controller()->savingMode(); }));
        QCOMPARE(m_navigator->depth(), 2);
        // Saved boards are kept per card mode. Pictures has none, so the page moves from level 4
        // to the highest unlocked level, 6, and offers Play instead of Continue.
        QCOMPARE(playText(page), QStringLiteral("Play level 6"));
        QVERIFY(tile(page, 6)->current());
        QCOMPARE(text(page, "memory-levels-mode-hint"), QStringLiteral("Find two pictures that are exactly the same."));
    }

    void levelAfterLevel()
    {
        writeDocument(QStringLiteral("amy"), {{"card_mode", "letters"}, {"highest_unlocked", 6}});
        QList<std::pair<int, MemoryCardMode>> opened;
        // The page calls this for a board it is about to open. The lambda notes the level and card
        // mode the board was given and returns the page that is pushed in its place.
        auto wrapper = [&opened](MemoryGameScreen *screen) -> QWidget * {
            opened.append({screen->controller()->arguments().level, screen->controller()->arguments().cardMode});
            return new MlptStandIn(screen);
        };
        MemoryLevelsPage *page = open(new MemoryLevelsPage(QStringLiteral("amy"), std::nullopt, false, wrapper));
        QTest::mouseClick(tile(page, 5), Qt::LeftButton);
        // MlptStandIn has no Q_OBJECT, so dynamic_cast is used here and not qobject_cast.
        QVERIFY(until([this] { return dynamic_cast<MlptStandIn *>(m_navigator->topPage()); }));
        // A result naming level 6 makes the levels page open that level by itself, with no second
        // click on a tile.
        m_navigator->pop(QVariant::fromValue(MemoryGameScreenResult{6}));
        QVERIFY(until([&opened] { return opened.size() == 2; }));
        QVERIFY(until([this] { return dynamic_cast<MlptStandIn *>(m_navigator->topPage()); }));
        // Popping without a result ends the chain: opening() turns false and the levels page is on
        // top again.
        m_navigator->pop();
        QVERIFY(until([page] { return !page->controller()->opening(); }));
        // The card mode has to carry over to the second board too. The extra parentheses keep the
        // commas of the template and the braces from splitting the macro's argument.
        QVERIFY(opened == (QList<std::pair<int, MemoryCardMode>>{{5, MemoryCardMode::letters}, {6, MemoryCardMode::letters}}));
        QCOMPARE(m_navigator->topPage(), page);
    }

    void realBoardThenNextLevel()
    {
        auto *page = new MemoryLevelsPage(std::nullopt, std::nullopt);
        // Set before the page opens a board. The hook applies to the boards this page opens, so
        // their timers run on the rig's clock.
        page->setScreenArgumentsForTesting([this](MemoryGameScreenArguments &arguments) { arguments.timers = m_rig.clock.get(); });
        open(page);
        QTest::mouseClick(page->content()->findChild<QAbstractButton *>(QStringLiteral("memory-levels-play")), Qt::LeftButton);
        MemoryGameScreen *screen = nullptr;
        // The assignment inside the condition is intended: it keeps the screen once found, and a
        // null cast keeps the wait going.
        QVERIFY(until([&] { return (screen = qobject_cast<MemoryGameScreen *>(m_navigator->topPage())); }));
        QCOMPARE(screen->controller()->arguments().level, 1);
        QVERIFY(m_rig.boardReady(screen));
        QVERIFY(m_rig.playThrough(screen));
        QVERIFY(m_rig.resultShown(screen));
        // The button is looked up by its text. If none matches, nothing is clicked and the wait
        // for the next board fails the test.
        for (QAbstractButton *button : screen->resultsOverlay()->findChildren<QAbstractButton *>())
            if (button->text() == QStringLiteral("Next level"))
                QTest::mouseClick(button, Qt::LeftButton);
        MemoryGameScreen *next = nullptr;
        // The finished board is a MemoryGameScreen too and may still be on top, so the wait also
        // asks for a different pointer.
        QVERIFY(until([&] {
            next = qobject_cast<MemoryGameScreen *>(m_navigator->topPage());
            return next && next != screen;
        }));
        QCOMPARE(next->controller()->arguments().level, 2);
        // Closed before its board is ready: back at once with no result.
        QVERIFY(m_navigator->maybePop());
        QVERIFY(until([page] { return !page->controller()->opening(); }));
        // The win completes level 1 and unlocks level 2, which is now current although its board
        // was closed unplayed.
        QVERIFY(tile(page, 1)->completed());
        QCOMPARE(tile(page, 1)->accessibleName(), QStringLiteral("Level 1, completed"));
        QVERIFY(tile(page, 2)->current());
    }

    void wrappedBoardLeavesThroughItsPage()
    {
        // The page is handed to the navigator, which may delete it; a QPointer then reads null
        // instead of dangling.
        QPointer<QWidget> wrapperPage;
        // Unlike MlptStandIn, this wrapper lays the board out so that it can really be played. The
        // top page is then a plain QWidget, and the board has to be found inside it.
        auto wrapper = [&wrapperPage](MemoryGameScreen *screen) -> QWidget * {
            auto *page = new QWidget;
            auto *layout = new QVBoxLayout(page);
            layout->addWidget(screen);
            wrapperPage = page;
            return page;
        };
        auto *page = new MemoryLevelsPage(std::nullopt, std::nullopt, false, wrapper);
        page->setScreenArgumentsForTesting([this](MemoryGameScreenArguments &arguments) { arguments.timers = m_rig.clock.get(); });
        open(page);
        QTest::mouseClick(tile(page, 1), Qt::LeftButton);
        QVERIFY(until([&] { return wrapperPage && m_navigator->topPage() == wrapperPage; }));
        auto *screen = wrapperPage->findChild<MemoryGameScreen *>();
        QVERIFY(m_rig.boardReady(screen));
        // The system back reaches the wrapper: it saves the board, then the wrapper closes.
        QVERIFY(m_navigator->maybePop());
        QVERIFY(until([page] { return !page->controller()->opening(); }));
        QCOMPARE(m_navigator->topPage(), page);
        // "Continue" in place of "Play" shows that the back move stored the unfinished board
        // before the page closed.
        QCOMPARE(playText(page), QStringLiteral("Continue level 1"));
    }

    void figureNamesTheRewardAccount()
    {
        const QString learner = QStringLiteral("amy");
        // Stored before the page opens. With a reward account the figure is captioned "Arcade XP",
        // without one "REVEZ earned here". The check looks at the caption alone, so the amount
        // does not matter.
        m_rig.storeAccount(learner);
        MemoryLevelsPage *page = open(new MemoryLevelsPage(learner, std::nullopt));
        QVERIFY(stat(page, "memory-levels-xp").endsWith(QStringLiteral("|Arcade XP")));
    }

    void backTwiceClosesOnce()
    {
        MemoryLevelsPage *page = open(new MemoryLevelsPage(std::nullopt, std::nullopt));
        // Turns null when the page is deleted. The wait below accepts that as well as a page that
        // is unmounted but not yet deleted.
        QPointer<MemoryLevelsPage> guard = page;
        auto *back = page->findChild<MemoryIconButton *>(QStringLiteral("memory-levels-back"));
        QCOMPARE(back->toolTip(), QStringLiteral("Back to arcade"));
        QTest::mouseClick(back, Qt::LeftButton);
        // A second back move comes while the first may still be closing the page. It has to be
        // accepted, yet must not take the root page away too.
        QVERIFY(m_navigator->maybePop());
        QVERIFY(until([&guard] { return !guard || !Navigator::isMounted(guard); }));
        // Lets the launched tasks run out before the depth is read; otherwise a late second pop
        // could go unseen.
        QVERIFY(until([] { return ErrorZone::running() == 0; }));
        QCOMPARE(m_navigator->depth(), 1);
    }

    // Inside the arcade's page around it (a page handing the back move to its content), leaving the
    // levels by their back arrow or by the window's back closes that page.
    void leavingInsideAWrappingPageClosesIt_data()
    {
        QTest::addColumn<bool>("arrow");
        QTest::newRow("back arrow") << true;
        QTest::newRow("window back") << false;
    }

    void leavingInsideAWrappingPageClosesIt()
    {
        QFETCH(bool, arrow);
        auto *page = new MemoryLevelsPage(std::nullopt, std::nullopt);
        // open() does not fit here: the holder is what gets pushed, while the levels page sits
        // inside it.
        auto *holder = new QWidget;
        (new QVBoxLayout(holder))->addWidget(page);
        // Set before the push, so that the window's back move goes to the holder's content and
        // both rows leave through the levels page.
        Navigator::setBackReachesContent(holder, true);
        ErrorZone::launch(navigator().push(holder));
        loaded(page);
        if (arrow)
            QTest::mouseClick(page->findChild<MemoryIconButton *>(QStringLiteral("memory-levels-back")), Qt::LeftButton);
        else
            QVERIFY(m_navigator->maybePop());
        // A depth of 1 means that the holder itself was closed. Removing just the levels page
        // inside it would leave the depth at 2.
        QVERIFY(until([this] { return m_navigator->depth() == 1; }));
    }

    void failuresShowAndRecover()
    {
        // Text where a number belongs makes the load fail, which the page has to report instead of
        // showing zeros.
        writeDocument(QStringLiteral("amy"), {{"total_xp", "lots"}});
        // Pushed by hand, because open() waits for a finished load with content and this load is
        // meant to fail.
        MemoryLevelsPage *page = new MemoryLevelsPage(QStringLiteral("amy"), std::nullopt);
        ErrorZone::launch(navigator().push(page));
        QVERIFY(until([page] { return page->controller()->loadFailed(); }));
        QVERIFY(page->findChild<QLabel *>(QStringLiteral("memory-levels-failed")));
        // The document is put right while the page stays open, so the retry button alone has to
        // bring the page back.
        writeDocument(QStringLiteral("amy"), {{"total_xp", 5}});
        QAbstractButton *retry = nullptr;
        // Checking visibility keeps the test from clicking a button with the same text that the
        // page holds hidden.
        for (QAbstractButton *button : page->findChildren<QAbstractButton *>())
            if (button->text() == QStringLiteral("Try again") && button->isVisibleTo(page))
                retry = button;
        QVERIFY(retry);
        QTest::mouseClick(retry, Qt::LeftButton);
        loaded(page);
        QCOMPARE(stat(page, "memory-levels-xp"), QStringLiteral("5|REVEZ earned here"));

        // Armed after the last writeDocument(), whose own write would otherwise meet the failure
        // first.
        SqliteWorker::failWriteForTesting(1);
        auto *picker = page->content()->findChild<MemoryCardModePicker *>();
        QTest::mouseClick(picker->segment(MemoryCardMode::letters), Qt::LeftButton);
        QVERIFY(until([page] { return !page->controller()->savingMode(); }));
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("Could not save your card choice. Please try again."));
        // The picker is looked up again in case the page has rebuilt it. It must be back on
        // pictures, the mode in force before the failed save.
        QCOMPARE(page->content()->findChild<MemoryCardModePicker *>()->selected(), MemoryCardMode::pictures);
    }

    void namedRoute_data()
    {
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<QString>("greeting");
        QTest::addColumn<bool>("afrikaans");
        // Spaces around the name are trimmed, a missing name gives the general greeting, and both
        // "af" and "Afrikaans" select the language. With no language given the board is not in
        // Afrikaans.
        QTest::newRow("af") << QVariantMap{{"studentSlug", "amy"}, {"playerName", " Amy "}, {"language", "af"}}
                            << QStringLiteral("LET’S PLAY, Amy!") << true;
        QTest::newRow("Afrikaans") << QVariantMap{{"studentSlug", "amy"}, {"language", "Afrikaans"}}
                                   << QStringLiteral("RUR’S ORBIT PAIRS") << true;
        QTest::newRow("no language") << QVariantMap{{"studentSlug", "amy"}, {"playerName", "Amy"}}
                                     << QStringLiteral("LET’S PLAY, Amy!") << false;
    }
    void namedRoute()
    {
        QFETCH(QVariantMap, arguments);
        QFETCH(QString, greeting);
        QFETCH(bool, afrikaans);
        MemoryLevelsPage *page = openNamed(arguments);
        QVERIFY(page);
        QCOMPARE(text(page, "memory-levels-greeting"), greeting);
        // The greeting reads the same in either language, so the test opens a board and looks at
        // the arguments that the page passed on.
        QTest::mouseClick(page->content()->findChild<QAbstractButton *>(QStringLiteral("memory-levels-play")), Qt::LeftButton);
        MemoryGameScreen *screen = nullptr;
        QVERIFY(until([&] { return (screen = qobject_cast<MemoryGameScreen *>(m_navigator->topPage())); }));
        QCOMPARE(screen->controller()->arguments().afrikaans, afrikaans);
        // The slug from the route has to become the key under which the board stores its progress.
        QCOMPARE(screen->controller()->arguments().progressStore.learnerKey(), QStringLiteral("amy"));
    }

    void gridColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // Each limit is tested from both sides: the third column appears at 360, the fourth at 520
        // and the fifth at 800, while one pixel less still gives the smaller count.
        QTest::newRow("359") << 359 << 2;
        QTest::newRow("360") << 360 << 3;
        QTest::newRow("519") << 519 << 3;
        QTest::newRow("520") << 520 << 4;
        QTest::newRow("799") << 799 << 4;
        QTest::newRow("800") << 800 << 5;
    }
    void gridColumns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        MemoryLevelsPage *page = open(new MemoryLevelsPage(std::nullopt, std::nullopt));
        // The page opens at a width of 900 and is resized afterwards, so the grid has to reflow
        // and not just pick its columns once. The wait is there because the page may get its new
        // width after this call returns.
        m_navigator->resize(width, 900);
        QVERIFY(until([page, width] { return page->width() == width; }));
        QCOMPARE(page->content()->columns(), columns);
    }
};

KESTROVA_WIDGET_TEST_MAIN(MemoryLevelsPageTest)

#include "memory_levels_page_test.moc"
