/*
 * Drives the arcade hub's play page, mission choice, assigned practice and student library through
 * live widgets and compares what they show with the screen state. Most tests fill in
 * ArcadePlatformInputs, build a screen, wait for its load to settle, then click or type and read
 * labels and cards by object name. The helpers turn the page's grids into plain lists of ids, so
 * order counts as well as content. Tests that look at a half-loaded screen pass a wallet loader
 * that is suspended on a PageGate. They must wait until the loader has been entered before they
 * open the gate.
 */
#include "../../../../rewards/ledger/journey_test_case.h"
#include "await_task.h"
#include "hub_page_rig.h"
#include "local/reward_docs.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/arcade_platform_screen.h"
#include "features/arcade/hub/platform/arcade_platform_screen_state.h"
#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/data/developmental_catalogue.h"
#include "features/arcade/hub/platform/launch/arcade_launch_games.h"
#include "features/arcade/hub/platform/pages/arcade_assigned_practice_page.h"
#include "features/arcade/hub/platform/pages/arcade_hub_widgets.h"
#include "features/arcade/hub/platform/pages/arcade_mission_choice_page.h"
#include "features/arcade/hub/platform/pages/arcade_play_page.h"
#include "features/arcade/hub/platform/pages/arcade_student_library_navigation.h"
#include "features/arcade/hub/platform/presentation/kid_game_library.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "features/rewards/ledger/zoralune_journey.h"
#include "backend/session/session_scope_changes.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QDialog>
#include <QTest>
#include <QToolButton>

#include <qcoro/qcorosignal.h>

namespace {

// Holds a wallet loader until opened.
class PageGate : public QObject
{
    Q_OBJECT
public:
    // Resumes only a loader that is already suspended on the signal. An emission that nobody
    // awaits is lost, so callers first wait for the loader's counter, which it raises just before
    // it suspends.
    void open() { emit opened(); }
Q_SIGNALS:
    void opened();
};

// Section name -> the game ids of its grid, as the page shows them.
QList<QPair<QString, QStringList>> shownSections(const QWidget *page)
{
    // Reads the grids that are direct children of the sections container, in child order. A grid
    // without cards still gives an entry, with an empty id list.
    QList<QPair<QString, QStringList>> shown;
    // Used without a null check, so the page passed in must hold a widget of this name.
    const QWidget *sections = page->findChild<QWidget *>("hub-play-sections");
    // The container's children can also be headings or a layout. The cast drops what is not a
    // widget, the name test drops the other widgets.
    for (const QObject *child : sections->children()) {
        const auto *grid = qobject_cast<const QWidget *>(child);
        if (!grid || grid->objectName() != QLatin1String("hub-game-grid"))
            continue;
        QStringList ids;
        for (const ArcadeGameCard *card : grid->findChildren<ArcadeGameCard *>())
            ids.append(card->game().id);
        shown.append({grid->property("section").toString(), ids});
    }
    return shown;
}

// Joins the grids' ids in page order. A game that stands in two sections appears twice, so a
// comparison with this list also catches duplicates.
QStringList shownIds(const QWidget *page)
{
    QStringList ids;
    for (const auto &section : shownSections(page))
        ids += section.second;
    return ids;
}

// Finds the first card of a game, or nullptr when there is none, which tests use to prove absence.
// A null section means any section. The section is read from the card's direct parent, so this
// relies on cards being children of their grid.
ArcadeGameCard *cardOf(const QWidget *page, const QString &gameId, const QString &section = QString())
{
    for (ArcadeGameCard *card : page->findChildren<ArcadeGameCard *>()) {
        if (card->game().id == gameId &&
            (section.isNull() || card->parentWidget()->property("section").toString() == section))
            return card;
    }
    return nullptr;
}

// An empty section asks for the chip that shows all games: null and empty strings compare equal,
// and a button without the property also reads as empty.
QToolButton *chip(const QWidget *page, const QString &section)
{
    for (QToolButton *button : page->findChildren<QToolButton *>("hub-play-chip")) {
        if (button->property("section").toString() == section)
            return button;
    }
    return nullptr;
}

} // namespace

// Each test builds its own screen or state, so they can run alone or in any order. Only the
// fixture and the learner key are shared.
class ArcadeHubPlayPageTest : public QObject
{
    Q_OBJECT

private:
    JourneyTestCase m_case;
    const QString m_learner = RewardDocs::kLearner;

    // The full hub on its play page, settled.
    std::unique_ptr<ArcadePlatformScreen> playHub(ArcadePlatformInputs inputs)
    {
        // May be null when the hub did not settle. It is handed on as null because QVERIFY cannot
        // be used in a function that returns a value; callers check the result first.
        auto screen = settledHub(std::move(inputs));
        if (screen)
            screen->state().go(ArcadePlatformPage::play);
        return screen;
    }

private Q_SLOTS:
    void initTestCase() { m_case.beforeAll(); }
    void cleanupTestCase() { m_case.afterAll(); }
    void init() { m_case.beforeEach(); }
    void cleanup()
    {
        // The store is one instance for the whole process, so what a test leaves in it would
        // otherwise reach the next test.
        RewardAccountStore::instance().resetForTesting();
        m_case.afterEach();
    }

    // Pins the full catalogue layout with no section chosen: which games show, in which section
    // and in which order.
    void allListsEverySectionOnceWithoutChecks()
    {
        auto screen = playHub(walletHubInputs(m_learner));
        QVERIFY(screen);
        auto *page = screen->findChild<ArcadePlayPage *>();
        QVERIFY(page);
        // With a wallet loader the journey is not the subject and is not shown.
        QVERIFY(!page->journey());
        // Seven sections with 27 different ids. The spelling bee stands under language only,
        // although the auditory section lists it too once that is chosen.
        const QList<QPair<QString, QStringList>> expected = {
            {"language",
             {"word_rocket", "hangman", "spelling_bee", "story_detective", "sight_word_dash", "sentence_builder",
              "word_builder"}},
            {"maths", {"meteor_maths", "mission_supplies", "planet_numbers", "space_shop", "fuel_calculator"}},
            {"visual", {"space_scan", "hidden_alien", "laser_tracking"}},
            {"auditory", {"echo_mission", "sound_match", "alien_orders"}},
            {"memory", {"memory_match", "cargo_recall", "alien_sequence"}},
            {"attention", {"space_radar", "colour_clash", "asteroid_watch", "quick_match"}},
            {"reasoning", {"alien_riddles", "code_breaker"}},
        };
        QCOMPARE(shownSections(page), expected);
        QVERIFY(chip(page, QString())->isChecked());
        // A button reads a single ampersand as a shortcut mark, so the doubled one is what draws
        // "Numbers & Maths".
        QCOMPARE(chip(page, "maths")->text(), QStringLiteral("Numbers && Maths"));
        auto *refresh = page->findChild<QToolButton *>("hub-catalogue-refresh");
        QCOMPARE(refresh->text(), QStringLiteral("Refresh games"));
        QVERIFY(!refresh->isEnabled());
        // A mission card's foot tells its time and availability.
        QCOMPARE(cardOf(page, "word_rocket")->footText(), QStringLiteral("3 min · LIMITED CONTENT"));
    }

    // A game's title and place depend on the chosen section: the same spelling bee is renamed
    // under auditory and gets its usual title back under all.
    void listeningListsTheSpellingBeeUnderItsOwnTitle()
    {
        auto screen = playHub(walletHubInputs(m_learner));
        QVERIFY(screen);
        auto *page = screen->findChild<ArcadePlayPage *>();
        // With all sections shown the bee has no card in the auditory grid, so the card found
        // after the click comes from the choice of section.
        QVERIFY(!cardOf(page, "spelling_bee", "auditory"));
        QTest::mouseClick(chip(page, "auditory"), Qt::LeftButton);
        QCOMPARE(screen->state().section(), std::optional(DevelopmentalSection::auditory));
        // Choosing a section leaves one grid. Only membership is checked here, not the order
        // within the section.
        const QList<QPair<QString, QStringList>> shown = shownSections(page);
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().second.contains("spelling_bee"));
        QCOMPARE(cardOf(page, "spelling_bee")->titleText(), QStringLiteral("Listen & Spell"));
        // The section and search outlive a page change.
        screen->state().go(ArcadePlatformPage::stats);
        screen->state().go(ArcadePlatformPage::play);
        // Looked up again because the page may have been rebuilt by the two changes; the old
        // pointer must not be used after them.
        page = screen->findChild<ArcadePlayPage *>();
        QVERIFY(chip(page, "auditory")->isChecked());
        QTest::mouseClick(chip(page, QString()), Qt::LeftButton);
        QCOMPARE(cardOf(page, "spelling_bee")->titleText(), ArcadeCopy(false).game(*ArcadeGameRepository::byId("spelling_bee")));
        QVERIFY(cardOf(page, "spelling_bee", "language"));

        // The Afrikaans table names it too.
        ArcadeCardContext afrikaans;
        afrikaans.copy = ArcadeCopy(true);
        afrikaans.section = DevelopmentalSection::auditory;
        // Built without a screen: the context alone carries the language and the section that
        // decide the title.
        ArcadeGameCard card(*ArcadeGameRepository::byId("spelling_bee"), afrikaans);
        QCOMPARE(card.titleText(), QStringLiteral("Luister en spel"));
    }

    // Typing filters the grids but leaves heading, chips, refresh button and field in place, even
    // when nothing matches.
    void searchKeepsTheControls()
    {
        auto screen = playHub(walletHubInputs(m_learner));
        QVERIFY(screen);
        auto *page = screen->findChild<ArcadePlayPage *>();
        QTest::keyClicks(page->searchField(), "  Rocket");
        // The state holds the trimmed, lower-case form: "  Rocket" becomes "rocket".
        QCOMPARE(screen->state().query(), QStringLiteral("rocket"));
        QCOMPARE(shownIds(page), QStringList{"word_rocket"});
        page->searchField()->clear();
        QTest::keyClicks(page->searchField(), "maths");
        // Four of these five ids do not contain "maths", so the search must look at more than the
        // id. Other games may match as well, since only presence is checked.
        for (const QString &id : {"meteor_maths", "mission_supplies", "planet_numbers", "space_shop", "fuel_calculator"})
            QVERIFY2(shownIds(page).contains(id), qPrintable(id));
        page->searchField()->clear();
        QTest::keyClicks(page->searchField(), "nothing like this");
        QVERIFY(shownIds(page).isEmpty());
        // Section headings go away together with their grids; a title over an empty grid would
        // fail here.
        QVERIFY(page->findChildren<QLabel *>("hub-play-section").isEmpty());
        QCOMPARE(page->findChild<QLabel *>("hub-heading-title")->text(), QStringLiteral("Find your next mission"));
        QVERIFY(page->searchField()->isVisible());
        // The seven sections plus the chip for all. The count does not shrink with the search
        // result.
        QCOMPARE(page->chips().size(), 8);
        QVERIFY(page->findChild<QToolButton *>("hub-catalogue-refresh")->isVisible());
        // The search field keeps the typed text while the page redraws.
        QCOMPARE(page->searchField()->text(), QStringLiteral("nothing like this"));
    }

    // The choice screen reuses the play page, limited to the mission games, and never shows the
    // journey. The inputs are filled by hand here, without a wallet loader.
    void missionChoiceListsTheNineMissions()
    {
        ArcadePlatformInputs inputs;
        inputs.playerKey = m_learner;
        inputs.missionChoice = true;
        int exits = 0;
        inputs.onExit = [&exits] { ++exits; };
        ArcadePlatformScreen screen(inputs);
        screen.resize(1100, 900);
        screen.show();
        QCOMPARE(screen.presentation(), ArcadePlatformScreen::Presentation::missionChoice);
        QVERIFY(hubPageSettled(screen.state()));
        auto *choice = screen.findChild<ArcadeMissionChoicePage *>();
        QCOMPARE(choice->showing(), ArcadeMissionChoicePage::Showing::games);
        // The play page sits inside the choice page, so the same helpers can read its grids.
        auto *page = choice->findChild<ArcadePlayPage *>();
        QVERIFY(page);
        QVERIFY(!page->journey());
        QVERIFY(!screen.findChild<ZoraluneJourney *>());
        QStringList ids = shownIds(page);
        // Both lists are sorted because the page groups games by section; only the set of games
        // has to agree.
        ids.sort();
        QStringList missions = arcade_launch_games::missionGames();
        missions.sort();
        QCOMPARE(ids, missions);
        QCOMPARE(page->findChild<QLabel *>("hub-heading-title")->text(), QStringLiteral("Play your assigned mission"));
        QTest::keyClicks(page->searchField(), "rocket");
        QCOMPARE(shownIds(page), QStringList{"word_rocket"});
        QTest::mouseClick(screen.findChild<ZoriShell *>()->backButton(), Qt::LeftButton);
        // Back leaves through the onExit callback, and exactly once.
        QCOMPARE(exits, 1);
    }

    // Walks one screen through waiting, failed, waiting, games, waiting and ended, to show which
    // state wins when several apply.
    void missionChoiceStatesInPriority()
    {
        // Gate, flag and counter are captured by reference in the loader, so they are declared
        // before the screen and outlive it.
        PageGate gate;
        bool fail = false;
        int reached = 0;
        ArcadePlatformInputs inputs;
        inputs.playerKey = m_learner;
        inputs.missionChoice = true;
        inputs.walletLoader = [&gate, &fail, &reached]() -> QCoro::Task<RevezWallet> {
            ++reached;
            // The flag is read only after the gate opens, so a test can still decide the outcome
            // while the loader is waiting.
            co_await qCoro(&gate, &PageGate::opened);
            if (fail)
                throw std::runtime_error("offline");
            co_return RevezWallet();
        };
        fail = true;
        ArcadePlatformScreen screen(inputs);
        screen.show();
        auto *choice = screen.findChild<ArcadeMissionChoicePage *>();
        // The load has not finished at this point, so the choice page must already show its
        // spinner and not an empty grid.
        QCOMPARE(choice->showing(), ArcadeMissionChoicePage::Showing::waiting);
        QVERIFY(choice->findChild<QProgressBar *>("hub-mission-choice-progress"));
        // The loader may start later than the screen is shown. Opening the gate before it is
        // entered would leave it suspended for good.
        QVERIFY(QTest::qWaitFor([&reached] { return reached == 1; }, 15000));
        gate.open();
        QVERIFY(hubPageSettled(screen.state()));
        QCOMPARE(choice->showing(), ArcadeMissionChoicePage::Showing::failed);
        QCOMPARE(choice->findChild<QLabel *>("hub-mission-choice-message")->text(),
                 ArcadePlatformScreenState::kLoadFailed);
        fail = false;
        // Retry has to run the loader a second time; the counter going to 2 proves that, and that
        // the new run waits at the gate.
        QTest::mouseClick(choice->findChild<QPushButton *>("hub-mission-choice-retry"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&reached] { return reached == 2; }, 15000));
        gate.open();
        QVERIFY(hubPageSettled(screen.state()));
        QCOMPARE(choice->showing(), ArcadeMissionChoicePage::Showing::games);
        // Busy shows the spinner again; an ended session wins over everything.
        screen.state().setBusy(true);
        QCOMPARE(choice->showing(), ArcadeMissionChoicePage::Showing::waiting);
        // The busy flag is still set here, so this shows that an ended session takes precedence
        // over the spinner.
        screen.state().scopeChanged();
        QCOMPARE(choice->showing(), ArcadeMissionChoicePage::Showing::ended);
        QCOMPARE(choice->findChild<QLabel *>("hub-mission-choice-ended")->text(),
                 QStringLiteral("Your session changed. Reopen this mission."));
    }

    // A planned game can be opened for its details like a playable one. Busy blocks both kinds of
    // card, and clicks made meanwhile are dropped, not replayed later.
    void plannedCardsOpenAndBusyCardsDoNot()
    {
        auto screen = playHub(walletHubInputs(m_learner));
        QVERIFY(screen);
        QStringList opened;
        screen->state().openDetail = [&opened](const ArcadeGameDefinition &game) { opened.append(game.id); };
        auto *page = screen->findChild<ArcadePlayPage *>();
        ArcadeGameCard *planned = nullptr;
        // Takes the last card whose game cannot be launched; which game that is depends on the
        // catalogue, so no id is fixed here.
        for (ArcadeGameCard *card : page->findChildren<ArcadeGameCard *>()) {
            if (!card->game().isLaunchable())
                planned = card;
        }
        QVERIFY(planned);
        QCOMPARE(planned->markText(), QStringLiteral("Soon"));
        QCOMPARE(planned->footText(), QStringLiteral("Coming soon"));
        // Kept by value because the cards may be redrawn when the busy state changes. Later steps
        // find the card again by this id.
        const QString plannedId = planned->game().id;
        QTest::mouseClick(planned, Qt::LeftButton);
        QCOMPARE(opened, QStringList{plannedId});
        screen->state().setBusy(true);
        QTest::mouseClick(cardOf(page, "word_rocket"), Qt::LeftButton);
        QTest::mouseClick(cardOf(page, plannedId), Qt::LeftButton);
        // Unchanged after two clicks, one on a playable card and one on a planned card.
        QCOMPARE(opened, QStringList{plannedId});
        screen->state().setBusy(false);
        QTest::mouseClick(cardOf(page, "word_rocket"), Qt::LeftButton);
        QCOMPARE(opened, (QStringList{plannedId, "word_rocket"}));
    }

    // The rows sit on both sides of each step: 460 is the first width with two columns, 750 the
    // first with three.
    void gridColumnsFollowTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("459") << 459 << 1;
        QTest::newRow("460") << 460 << 2;
        QTest::newRow("749") << 749 << 2;
        QTest::newRow("750") << 750 << 3;
    }

    void gridColumnsFollowTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QList<ArcadeGameDefinition> games;
        // Four games are enough for a second row even with three columns, which the last check
        // needs.
        for (const QString id : {"word_rocket", "hangman", "meteor_maths", "space_scan"})
            games.append(*ArcadeGameRepository::byId(id));
        std::unique_ptr<QWidget> grid(ArcadeHubWidgets::gameGrid(games, ArcadeCardContext()));
        grid->resize(width, grid->heightForWidth(width));
        grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        const QList<ArcadeGameCard *> cards = grid->findChildren<ArcadeGameCard *>();
        // Cards in one column share their x, so the number of distinct x values is the number of
        // columns.
        QSet<int> lefts;
        for (const ArcadeGameCard *card : cards)
            lefts.insert(card->x());
        QCOMPARE(lefts.size(), columns);
        // Columns are 12 pixels apart and share the rest, rounded down. At 750 with three columns
        // that is (750 - 24) / 3 = 242, so the second card starts at 254. At 749 with two it is
        // 737 / 2 = 368.
        const int cardWidth = (width - (columns * 12 - 12)) / columns;
        QCOMPARE(cards.first()->width(), cardWidth);
        if (columns > 1)
            QCOMPARE(cards[1]->x(), cardWidth + 12);
        // The card at index columns is the first of the second row, which starts 12 pixels under
        // the first.
        QCOMPARE(cards[columns]->y(), cards[0]->height() + 12);
    }

    // The heights are 222 times 1, 1.5 and 2.5. So a scale of 0.8 does not make the rail lower
    // than 222, and a scale of 3 does not triple it.
    void railHeightFollowsTheTextScale_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("height");
        QTest::newRow("0.8") << 0.8 << 222;
        QTest::newRow("1.5") << 1.5 << 333;
        QTest::newRow("3") << 3.0 << 555;
    }

    void railHeightFollowsTheTextScale()
    {
        QFETCH(double, scale);
        QFETCH(int, height);
        // Reasons are keyed by game id. Only hangman has one, and it takes the place of that
        // card's summary.
        QHash<QString, QString> reasons{{"hangman", "Because you liked words"}};
        std::unique_ptr<QWidget> rail(ArcadeHubWidgets::rail(
            {*ArcadeGameRepository::byId("word_rocket"), *ArcadeGameRepository::byId("hangman")}, ArcadeCardContext(),
            reasons, scale));
        QCOMPARE(rail->height(), height);
        const QList<ArcadeGameCard *> cards = rail->findChildren<ArcadeGameCard *>();
        QCOMPARE(cards.size(), 2);
        // The text scale changes the rail's height, not the width of its cards.
        QCOMPARE(cards[0]->width(), ArcadeHubWidgets::kRailCardWidth);
        QCOMPARE(cards[1]->summaryText(), QStringLiteral("Because you liked words"));
    }

    // Takes the assigned practice page through opening, ready, failed load and ended session, and
    // checks which buttons are offered in each.
    void assignedPracticeStates()
    {
        PageGate gate;
        bool fail = false;
        int reached = 0;
        int exits = 0;
        ArcadePlatformInputs inputs;
        inputs.playerKey = m_learner;
        // The note contains tags so that the checks can tell plain text from rich text: the label
        // must show them literally.
        inputs.initialPractice =
            ArcadePracticeLaunch("hangman", DevelopmentalCatalogue::byId("hangman").steps.first(), "en", "<i>Practise</i>");
        inputs.onExit = [&exits] { ++exits; };
        inputs.walletLoader = [&gate, &fail, &reached]() -> QCoro::Task<RevezWallet> {
            ++reached;
            co_await qCoro(&gate, &PageGate::opened);
            if (fail)
                throw std::runtime_error("offline");
            co_return RevezWallet();
        };
        ArcadePlatformScreen screen(inputs);
        screen.show();
        QCOMPARE(screen.presentation(), ArcadePlatformScreen::Presentation::assignedPractice);
        int opens = 0;
        screen.state().openInitialPractice = [&opens] { ++opens; };
        auto *page = screen.findChild<ArcadeAssignedPracticePage *>();
        QCOMPARE(page->findChild<QLabel *>("hub-practice-title")->text(), ArcadeGameRepository::byId("hangman")->title);
        QCOMPARE(page->findChild<QLabel *>("hub-practice-note")->text(), QStringLiteral("<i>Practise</i>"));
        QCOMPARE(page->findChild<QLabel *>("hub-practice-note")->textFormat(), Qt::PlainText);
        QVERIFY(page->findChild<QLabel *>("hub-practice-opening")->isVisible());
        QVERIFY(!page->openButton()->isVisible());
        QVERIFY(QTest::qWaitFor([&reached] { return reached == 1; }, 15000));
        gate.open();
        QVERIFY(hubPageSettled(screen.state()));
        QVERIFY(page->openButton()->isVisible());
        // The callback may already have run when the load settled, so the click is measured as one
        // more than the count so far.
        const int before = opens;
        QTest::mouseClick(page->openButton(), Qt::LeftButton);
        QCOMPARE(opens, before + 1);

        fail = true;
        // Loads again through the state, as the ready page offers no retry button. The second run
        // waits at the same gate and then throws.
        ErrorZone::launch(screen.state().load(), &screen.state());
        QVERIFY(QTest::qWaitFor([&reached] { return reached == 2; }, 15000));
        gate.open();
        QVERIFY(hubPageSettled(screen.state()));
        QVERIFY(page->retryButton()->isVisible());
        QCOMPARE(page->findChild<QLabel *>("hub-practice-message")->text(), ArcadePlatformScreenState::kLoadFailed);
        // After a failed reload the open button is gone again, even though the first load had
        // succeeded.
        QVERIFY(!page->openButton()->isVisible());

        // An ended session disables both opening and retrying, while the page's own back button
        // still has to work.
        screen.state().scopeChanged();
        QVERIFY(!page->openButton()->isEnabled());
        QVERIFY(!page->retryButton()->isEnabled());
        QCOMPARE(screen.findChild<ZoriShell *>()->backButton()->toolTip(), QStringLiteral("Back to Family"));
        QTest::mouseClick(page->backButton(), Qt::LeftButton);
        QCOMPARE(exits, 1);
    }

    // The student library has its own navigation bar; its checked item must follow the page held
    // in the state.
    void studentLibraryNavigation()
    {
        ArcadePlatformInputs inputs = walletHubInputs(m_learner);
        inputs.studentLibrary = true;
        ArcadePlatformScreen screen(inputs);
        screen.resize(1000, 800);
        screen.show();
        QVERIFY(hubPageSettled(screen.state()));
        auto *navigation = screen.findChild<ArcadeStudentLibraryNavigation *>();
        QVERIFY(navigation);
        QStringList labels;
        for (const QToolButton *item : navigation->items())
            labels.append(item->text());
        QCOMPARE(labels, (QStringList{"Play", "Skill Packs", "Skill Checks", "My Progress", "Shop"}));
        // The first item, "Play", stands for the home page here, not for ArcadePlatformPage::play.
        QCOMPARE(screen.state().page(), ArcadePlatformPage::home);
        QVERIFY(navigation->items()[0]->isChecked());
        QTest::mouseClick(navigation->items()[4], Qt::LeftButton);
        QCOMPARE(screen.state().page(), ArcadePlatformPage::store);
        QVERIFY(navigation->items()[4]->isChecked());
        QVERIFY(!navigation->items()[0]->isChecked());
        // The navigation found before the switch is used after it, so the items must change
        // language without the bar being replaced.
        awaitTask(screen.state().changeArcadeLanguage("af"));
        QCOMPARE(navigation->items()[4]->text(), QStringLiteral("Winkel"));
        QCOMPARE(navigation->items()[1]->text(), QStringLiteral("Vaardigheidspakke"));
    }

    // The student library speaks the learner's language from its first draw, before the journal is
    // read, and keeps it once the profile is seeded from the same record.
    void studentLibraryHeadingInTheLearnersLanguage_data()
    {
        // Both a language name and a tag such as "af-ZA" select Afrikaans. When both keys are
        // present learning_language wins over language, and a record with neither gives English.
        QTest::addColumn<QVariantMap>("student");
        QTest::addColumn<QString>("heading");
        QTest::newRow("learning language Afrikaans")
            << QVariantMap{{"learning_language", "Afrikaans"}} << QStringLiteral("Kies jou avontuur");
        QTest::newRow("language af-ZA") << QVariantMap{{"language", "af-ZA"}} << QStringLiteral("Kies jou avontuur");
        QTest::newRow("learning language first")
            << QVariantMap{{"learning_language", "English"}, {"language", "af"}} << QStringLiteral("Choose your adventure");
        QTest::newRow("no language") << QVariantMap{{"name", "Pieter"}} << QStringLiteral("Choose your adventure");
    }

    void studentLibraryHeadingInTheLearnersLanguage()
    {
        QFETCH(QVariantMap, student);
        QFETCH(QString, heading);
        ArcadePlatformInputs inputs = walletHubInputs(m_learner);
        inputs.studentLibrary = true;
        inputs.student = student;
        // The hub's load ends with the wallet: until the gate opens the journal is not applied.
        PageGate gate;
        int reached = 0;
        inputs.walletLoader = [&gate, &reached]() -> QCoro::Task<RevezWallet> {
            ++reached;
            co_await qCoro(&gate, &PageGate::opened);
            co_return RevezWallet();
        };
        ArcadePlatformScreen screen(inputs);
        // Read before the screen is shown or any event is handled, so this is the heading drawn by
        // the constructor.
        auto *title = screen.findChild<QLabel *>("kid-title");
        QVERIFY(title);
        // No snapshot yet: the language can only have come from the student record in the inputs.
        QVERIFY(!screen.state().snapshot());
        QCOMPARE(title->text(), heading);
        screen.resize(1000, 800);
        screen.show();
        QVERIFY(QTest::qWaitFor([&reached] { return reached == 1; }, 15000));
        gate.open();
        QVERIFY(hubPageSettled(screen.state()));
        QVERIFY(screen.state().snapshot());
        // Looked up again on the page now shown, since the load may have replaced the label of the
        // first draw.
        title = shownPage<KidGameLibrary>(&screen)->findChild<QLabel *>("kid-title");
        QCOMPARE(title->text(), heading);
    }

    // Works on the state alone, without a screen. Afrikaans is set first, so the message's
    // language can be told from the English default.
    void failedLanguageSaveSpeaksTheHubsLanguage()
    {
        ArcadePlatformScreenState state(walletHubInputs(m_learner));
        state.start();
        QVERIFY(hubPageSettled(state));
        awaitTask(state.changeArcadeLanguage("af"));
        QStringList shown;
        state.showMessage = [&shown](const QString &message) { shown.append(message); };
        state.selectArcadeLanguage("fr");
        // The selection is not awaited; its failure arrives later through showMessage, so the test
        // waits for the message.
        QVERIFY(QTest::qWaitFor([&shown] { return !shown.isEmpty(); }, 5000));
        QCOMPARE(shown, QStringList{"Jou taal kon nie gestoor word nie. Probeer weer."});
        // The refused "fr" leaves the former language in force.
        QVERIFY(state.copy(nullptr).afrikaans());
    }
};

KESTROVA_WIDGET_TEST_MAIN(ArcadeHubPlayPageTest)

#include "arcade_hub_play_page_test.moc"
