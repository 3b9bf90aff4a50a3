/*
 * Drives the kid game library through its real widgets: pages are built with chosen arguments,
 * shown, clicked, and then read back by object name. Most tests pass std::nullopt as the catalogue
 * and so expect the built-in games, 12 tiles in six sections. What a page remembers lives in the
 * static KidGameLibrary::pageMemory(), which is shared between tests and so is cleared before each
 * one. The journey tests also need a reward account in place before the library is built, and they
 * run between the beforeEach and afterEach of m_case.
 */
#include "../../../../rewards/ledger/journey_test_case.h"
#include "local/reward_docs.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "features/arcade/hub/platform/presentation/kid_game_library.h"
#include "features/arcade/hub/platform/presentation/kid_game_tile.h"
#include "features/arcade/hub/platform/presentation/upcoming_learning_showcase.h"
#include "core/app_exception.h"
#include "core/kestrova_application.h"
#include "features/rewards/ledger/zoralune_journey.h"
#include "features/rewards/ledger/zoralune_journey_map.h"
#include "platform/routing/navigator.h"
#include "kit/ui/text_scale.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Keeps the order of grid->tiles(), so comparing the result checks the order of the games as well
// as which ones are there.
QStringList libraryGameIds(const KidGameGrid *grid)
{
    QStringList ids;
    for (const KidGameTile *tile : grid->tiles())
        ids.append(tile->game().id);
    return ids;
}

QStringList libraryChipNames(const KidGameLibrary &library)
{
    QStringList names;
    // findChildren also returns other push buttons on the page, such as the retry button, so chips
    // are picked out by their name prefix. That prefix is nine characters long, hence mid(9):
    // "kid-chip-maths" gives "maths".
    for (const QPushButton *chip : library.findChildren<QPushButton *>()) {
        if (chip->objectName().startsWith(QStringLiteral("kid-chip-")))
            names.append(chip->objectName().mid(9));
    }
    return names;
}

// Gives null when the section has no chip. Callers use the result at once, so they ask for chips
// that the page is expected to have.
QPushButton *libraryChip(const KidGameLibrary &library, const QString &name)
{
    return library.findChild<QPushButton *>(QStringLiteral("kid-chip-") + name);
}

// The toggle's object name is the same key that pageMemory() uses for the open state. This tells
// whether the toggle exists, not whether its rows are open.
bool libraryShowsComingSoon(const KidGameLibrary &library)
{
    return library.findChild<QToolButton *>(QString::fromLatin1(KidGameLibrary::kComingSoonKey)) != nullptr;
}

// Takes the library over and hands it back once it is on screen. Showing matters because
// isVisible() stays false for a child of a hidden window, and processEvents lets pending layout
// and show events run before a test reads the page.
std::unique_ptr<KidGameLibrary> showLibrary(std::unique_ptr<KidGameLibrary> library, int width = 1100)
{
    library->resize(width, 900);
    library->show();
    QCoreApplication::processEvents();
    return library;
}

} // namespace

class KidGameLibraryTest : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests here: set up once in initTestCase, with beforeEach and afterEach called
    // by hand in the tests that need an account.
    JourneyTestCase m_case;

    // The learner's account with a reward policy, on the device and at the service: the journey shows.
    bool holdJourneyAccount(const QString &learner)
    {
        const QString scope = RewardAccountStore::scopeKeyFor("u1", "t1", "centre-1");
        const RewardDocs docs = RewardDocs::centreLearner().withPolicy();
        // A bool is returned because QVERIFY leaves its function with a plain return and so cannot
        // be used here. The caller wraps the call in QVERIFY, and a failed save ends the test
        // before the service gets its account.
        if (!awaitTask(RewardAccountStore::instance().save(learner, scope, RewardAccountSnapshot::fromJson(docs.map(), learner, "t1"))))
            return false;
        // The same map feeds the stored snapshot and the fake service, so the two cannot disagree
        // about the learner.
        m_case.fake.setAccount(learner, docs.map());
        return true;
    }

private Q_SLOTS:
    void initTestCase() { m_case.beforeAll(); }
    void cleanupTestCase() { m_case.afterAll(); }
    // Qt Test runs this before each test function and each data row. Without it, a "coming soon"
    // list opened in one test would start open in the next.
    void init() { KidGameLibrary::pageMemory().clear(); }

    void builtInCatalogueGivesSixSections()
    {
        // With an opener the tiles can be played; std::nullopt asks for the built-in catalogue.
        auto library = showLibrary(std::make_unique<KidGameLibrary>(std::nullopt, "en", [](const ArcadeGameDefinition &) {}));
        const QList<KidGameGrid *> grids = library->grids();
        QStringList shown;
        // Each grid becomes one string of section and games, such as
        // "maths:meteor_maths,mission_supplies", so a single comparison covers section order, game
        // order and membership.
        for (const KidGameGrid *grid : grids)
            shown.append(grid->objectName().mid(9) + QLatin1Char(':') + libraryGameIds(grid).join(QLatin1Char(',')));
        QCOMPARE(shown, (QStringList{"language:word_rocket,hangman,spelling_bee,story_detective",
                                     "maths:meteor_maths,mission_supplies", "visual:space_scan",
                                     "memory:memory_match,cargo_recall", "attention:space_radar,colour_clash",
                                     "reasoning:alien_riddles"}));
        // A section without a shown game gets no heading, and the chip list below has no
        // "auditory" entry either.
        QVERIFY(!library->findChild<QLabel *>("kid-section-auditory"));
        QCOMPARE(library->findChild<QLabel *>("kid-section-maths")->text(), QStringLiteral("Numbers & Maths"));
        QCOMPARE(libraryChipNames(*library),
                 (QStringList{"all", "language", "maths", "visual", "memory", "attention", "reasoning"}));
        QVERIFY(libraryChip(*library, "all")->isChecked());

        QStringList comingSoon;
        for (const ArcadeGameDefinition &game : library->comingSoonGames())
            comingSoon.append(game.id);
        // These 15 games have no tile in the grids above. The count of title labels checked
        // further down must match this list.
        QCOMPARE(comingSoon, (QStringList{"echo_mission", "sight_word_dash", "sentence_builder", "word_builder",
                                          "alien_sequence", "asteroid_watch", "planet_numbers", "space_shop",
                                          "fuel_calculator", "code_breaker", "quick_match", "hidden_alien",
                                          "laser_tracking", "sound_match", "alien_orders"}));
        // Collapsed at first; its open state outlives the page.
        QWidget *rows = library->findChild<QWidget *>("kid-coming-soon-rows");
        // The rows are built even while collapsed: findChild finds them and their labels, and only
        // their visibility changes with the click.
        QVERIFY(!rows->isVisible());
        QCOMPARE(rows->findChildren<QLabel *>("kid-upcoming-title").size(), 15);
        QTest::mouseClick(library->findChild<QToolButton *>("kid-coming-soon"), Qt::LeftButton);
        QVERIFY(rows->isVisible());
        // The new page is built and shown before the assignment destroys the old one. Nothing is
        // handed from one to the other, so the open state has to come from memory outside the
        // page.
        library = showLibrary(std::make_unique<KidGameLibrary>(std::nullopt, "en", nullptr));
        QVERIFY(library->findChild<QWidget *>("kid-coming-soon-rows")->isVisible());
        QVERIFY(library->showcase());
    }

    // Covers both languages with both states, since the pill wording depends on the two together.
    void tilesWithoutAnOpener_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("preparing");
        QTest::addColumn<QString>("pill");
        QTest::newRow("preparing en") << "en" << true << "Getting ready";
        QTest::newRow("preparing af") << "af" << true << "Maak gereed";
        QTest::newRow("idle en") << "en" << false << "Not ready yet";
        QTest::newRow("idle af") << "af" << false << "Nog nie gereed nie";
    }
    void tilesWithoutAnOpener()
    {
        QFETCH(QString, language);
        QFETCH(bool, preparing);
        QFETCH(QString, pill);
        // A null opener is what disables the tiles here; the preparing flag changes the wording
        // and adds the notice, but does not enable anything.
        auto library = showLibrary(std::make_unique<KidGameLibrary>(std::nullopt, language, nullptr, preparing));
        const QList<KidGameTile *> tiles = library->tiles();
        QCOMPARE(tiles.size(), 12);
        for (KidGameTile *tile : tiles) {
            QCOMPARE(tile->pillText(), pill);
            QVERIFY(!tile->isEnabled());
            // The pill is also the last part of the accessible name, so a screen reader user hears
            // why the tile cannot be opened.
            QVERIFY(tile->accessibleName().endsWith(QStringLiteral(". ") + pill));
        }
        // The notice must be present when preparing and absent when idle, so its existence is
        // compared with the flag itself.
        QCOMPARE(library->findChild<QLabel *>("kid-preparing") != nullptr, preparing);
        // A click on a tile that cannot open reaches nothing and changes nothing.
        QTest::mouseClick(tiles.first(), Qt::LeftButton);
        QCOMPARE(library->tiles().size(), 12);
    }

    void tileOpensItsGameAndNamesItself()
    {
        // Declared before the library because the opener holds a reference to it and must not
        // outlive it.
        QList<QString> opened;
        auto library = showLibrary(std::make_unique<KidGameLibrary>(
            std::nullopt, "af", [&opened](const ArcadeGameDefinition &game) { opened.append(game.id); }));
        auto *tile = library->findChild<KidGameTile *>("kid-game-hangman");
        QVERIFY(tile);
        // True selects Afrikaans, so the expected title comes from the same copy the page uses
        // instead of being spelled out here.
        const ArcadeCopy afrikaans(true);
        const QString title = afrikaans.game(*ArcadeGameRepository::byId("hangman"));
        QCOMPARE(tile->titleText(), title);
        // The name is built as title, description and pill, joined by ". ". On a tile that can
        // open, the pill part reads "Speel".
        QCOMPARE(tile->accessibleName(), title + QStringLiteral(". Ontsyfer die geheime woord. Speel"));
        // Assistive technology must see one enabled button. A child count of 0 keeps the labels
        // inside the tile from being announced as separate items.
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(tile);
        QCOMPARE(face->role(), QAccessible::Button);
        QVERIFY(!face->state().disabled);
        QCOMPARE(face->childCount(), 0);
        // The levelled games ship their "_v2" picture.
        QVERIFY(!tile->showsFallbackArt());
        QCOMPARE(KidGameTile::art("hangman"), QStringLiteral("assets/images/arcade/game_tiles/hangman_v2.jpg"));
        QCOMPARE(KidGameTile::art("echo_mission"), QStringLiteral("assets/images/arcade/game_tiles/echo_mission.jpg"));
        QTest::mouseClick(tile, Qt::LeftButton);
        // Comparing the whole list proves that one click opens the game exactly once, and that it
        // is the right game.
        QCOMPARE(opened, QList<QString>{"hangman"});
    }

    void sectionChipHidesTheRest()
    {
        auto library = showLibrary(std::make_unique<KidGameLibrary>(std::nullopt, "en", nullptr));
        // Chips are looked up again after each click rather than kept in a variable, so the test
        // does not depend on whether the page reuses its chips or builds new ones.
        QTest::mouseClick(libraryChip(*library, "maths"), Qt::LeftButton);
        QCOMPARE(library->grids().size(), 1);
        QCOMPARE(libraryGameIds(library->grids().first()), (QStringList{"meteor_maths", "mission_supplies"}));
        QVERIFY(libraryChip(*library, "maths")->isChecked());
        QVERIFY(!libraryChip(*library, "all")->isChecked());
        // A chosen section hides the "coming soon" part too, and "all" brings it back.
        QVERIFY(!libraryShowsComingSoon(*library));
        QTest::mouseClick(libraryChip(*library, "all"), Qt::LeftButton);
        QCOMPARE(library->grids().size(), 6);
        QVERIFY(libraryShowsComingSoon(*library));
        QVERIFY(libraryChip(*library, "all")->isChecked());
    }

    // Tapping a world sets a filter that is separate from the section chips. The first block
    // reaches it through the journey map, the second calls openWorld directly on a catalogue
    // without maths games.
    void worldTappedOnTheJourney()
    {
        m_case.beforeEach();
        const QString learner = RewardDocs::kLearner;
        QVERIFY(holdJourneyAccount(learner));
        {
            // The library lives in its own block so that it is destroyed before afterEach runs.
            auto library = showLibrary(std::make_unique<KidGameLibrary>(std::nullopt, "en", nullptr, false, std::nullopt,
                                                                        nullptr, learner));
            QVERIFY(library->journey());
            // The journey card exists at once, but its map arrives later, so the test waits up to
            // 15 seconds while events keep running.
            QVERIFY(QTest::qWaitFor([&library] { return library->journey()->map() != nullptr; }, 15000));
            ZoraluneJourneyTile *maths = nullptr;
            for (ZoraluneJourneyTile *tile : library->journey()->map()->tiles()) {
                if (tile->ruleId() == QLatin1String("world_maths"))
                    maths = tile;
            }
            QVERIFY(maths);
            // A different section is chosen first, so that the tap has something to clear. The
            // maths tile was found before this click and must still be alive after it.
            QTest::mouseClick(libraryChip(*library, "memory"), Qt::LeftButton);
            QTest::mouseClick(maths, Qt::LeftButton);
            QCOMPARE(library->worldFilter(), std::optional<QString>("maths"));
            // The world replaces the chosen section: "memory" is gone, and the chips shrink to
            // "all" and the world's own section.
            QVERIFY(!library->section());
            QCOMPARE(libraryChipNames(*library), (QStringList{"all", "maths"}));
            // Neither chip is checked, because a world filter counts neither as a chosen section
            // nor as showing everything.
            QVERIFY(!libraryChip(*library, "maths")->isChecked());
            QVERIFY(!libraryChip(*library, "all")->isChecked());
            QCOMPARE(library->grids().size(), 1);
            QVERIFY(library->findChild<QLabel *>("kid-section-maths"));
            // Unlike a section chip on its own, a world filter leaves the "coming soon" part in
            // place.
            QVERIFY(libraryShowsComingSoon(*library));
            // The section chip keeps the world filter.
            QTest::mouseClick(libraryChip(*library, "maths"), Qt::LeftButton);
            QCOMPARE(library->worldFilter(), std::optional<QString>("maths"));
            QVERIFY(libraryChip(*library, "maths")->isChecked());
        }
        {
            // A world whose section holds no shown game.
            QList<PlayerCatalogueEntry> entries;
            // Starts from the merged catalogue for an empty input and drops the maths entries,
            // which leaves the maths world with nothing to show.
            for (const PlayerCatalogueEntry &entry : mergePlayerCatalogue({})) {
                if (entry.section() != DevelopmentalSection::maths)
                    entries.append(entry);
            }
            auto library = showLibrary(std::make_unique<KidGameLibrary>(entries, "en", nullptr));
            library->openWorld("maths");
            // With no game to show there is no maths chip, but "all" must remain as the way out of
            // the empty page.
            QCOMPARE(libraryChipNames(*library), QStringList{"all"});
            QVERIFY(!libraryChip(*library, "all")->isChecked());
            QVERIFY(library->grids().isEmpty());
            QVERIFY(libraryShowsComingSoon(*library));
            QTest::mouseClick(libraryChip(*library, "all"), Qt::LeftButton);
            // Clicking "all" drops the world filter. Five grids return: the usual six less maths.
            QCOMPARE(library->grids().size(), 5);
        }
        m_case.afterEach();
    }

    // A library built before its hub knew the learner shows the journey card once it does.
    void theJourneyCardComesWithItsLearner()
    {
        m_case.beforeEach();
        const QString learner = RewardDocs::kLearner;
        QVERIFY(holdJourneyAccount(learner));
        {
            // No learner id is passed, so the library starts without a journey card although the
            // account already exists.
            auto library = showLibrary(std::make_unique<KidGameLibrary>(std::nullopt, "en", nullptr));
            QVERIFY(!library->journey());
            library->setJourneyLearnerId(learner, 1);
            QVERIFY(library->journey());
            QVERIFY(QTest::qWaitFor([&library] { return library->journey()->map() != nullptr; }, 15000));
            QVERIFY(library->journey()->isVisible());
            // Taking the learner away must remove the card again, not just hide it: journey() goes
            // back to null.
            library->setJourneyLearnerId(std::nullopt, 1);
            QVERIFY(!library->journey());
        }
        m_case.afterEach();
    }

    // The expected tile height is the picture at a 3:2 ratio plus room for text: 192 at normal
    // scale, or 140 times the scale plus 80 in the large text rows. At width 1000 and scale 1.0,
    // three columns share 1000 - 32, so a tile is 322.67 wide and 215.11 + 192 = 407.11 high.
    void gridColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("height");
        // Same width as the next row, but large text takes the grid from three columns to two.
        QTest::newRow("1000 large text") << 1000 << 1.5 << 2 << (1000 - 16) / 2.0 / 1.5 + 140 * 1.5 + 80;
        QTest::newRow("1000 normal text") << 1000 << 1.0 << 3 << (1000 - 32) / 3.0 / 1.5 + 116 + 76;
        // This row and the next sit on either side of the step from one column to two at normal
        // text scale.
        QTest::newRow("540") << 540 << 1.0 << 2 << (540 - 16) / 2.0 / 1.5 + 192;
        QTest::newRow("539") << 539 << 1.0 << 1 << 539 / 1.5 + 192;
        QTest::newRow("1200") << 1200 << 1.0 << 4 << (1200 - 48) / 4.0 / 1.5 + 192;
        QTest::newRow("1400 large text") << 1400 << 1.6 << 3 << (1400 - 32) / 3.0 / 1.5 + 140 * 1.6 + 80;
        QTest::newRow("300 large text") << 300 << 2.0 << 1 << 300 / 1.5 + 360.0;
    }
    void gridColumns()
    {
        QFETCH(int, width);
        QFETCH(double, scale);
        QFETCH(int, columns);
        QFETCH(double, height);
        QWidget holder;
        // The scale is set on the parent before the grid is made, and the grid is expected to pick
        // it up from there.
        setTextScaleFactor(&holder, scale);
        auto *grid = new KidGameGrid(&holder);
        // Five tiles are enough for a second row even at four columns, which keeps tiles[columns]
        // below a valid index.
        for (const QString &id : {"hangman", "space_scan", "meteor_maths", "cargo_recall", "alien_riddles"}) {
            const ArcadeGameDefinition game = *ArcadeGameRepository::byId(id);
            grid->addTile(new KidGameTile(game, game.title, [] {}, false));
        }
        // The grid is given the height it asks for at this width, so the tile positions are read
        // from an exact fit.
        grid->resize(width, grid->heightForWidth(width));
        holder.show();
        QCOMPARE(grid->columns(), columns);
        // The height is a fraction, so it is compared with a small tolerance; the pixel positions
        // below are compared after rounding.
        QVERIFY(qAbs(grid->tileHeight() - height) < 1e-9);
        const QList<KidGameTile *> tiles = grid->tiles();
        QCOMPARE(tiles[0]->height(), qRound(height));
        // The second row starts after one tile and the spacing.
        QCOMPARE(tiles[columns]->y(), qRound(height + 16));
        // With one column the second tile sits at the left edge. With three at width 1000 it
        // starts at 322.67 + 16, rounded to 339.
        QCOMPARE(tiles[1]->x(), columns == 1 ? 0 : qRound((width - 16 * (columns - 1)) / double(columns) + 16));
        // Rounds up to whole rows: five tiles in three columns give (5 + 2) / 3 = 2. The grid then
        // needs 2 * 407.11 + 16 = 830.22, taken up to 831 so the last row is not cut off.
        const int rows = int((tiles.size() + columns - 1) / columns);
        QCOMPARE(grid->heightForWidth(width), int(std::ceil(rows * height + (rows - 1) * 16)));
    }

    void comingSoonTitlesStayEnglishWithoutAKey()
    {
        // Must come before the library is built, so that the page starts from a remembered open
        // state without a click.
        KidGameLibrary::pageMemory().insert(KidGameLibrary::kComingSoonKey, true);
        auto library = showLibrary(std::make_unique<KidGameLibrary>(std::nullopt, "af", nullptr));
        const QList<QLabel *> titles = library->findChildren<QLabel *>("kid-upcoming-title");
        QCOMPARE(titles.size(), 15);
        for (const QLabel *title : titles) {
            // The widget around each title carries the game id in its object name, after a
            // 13-character prefix.
            const QString id = title->parentWidget()->objectName().mid(13);
            // Without a "game." key in the copy, the title falls back to the repository's English
            // one, while the heading checked below is still translated.
            QVERIFY(!ArcadeCopy::contains("game." + id));
            QCOMPARE(title->text(), ArcadeGameRepository::byId(id)->title);
            QCOMPARE(title->textFormat(), Qt::PlainText);
        }
        QCOMPARE(library->findChild<QToolButton *>("kid-coming-soon")->text(),
                 QStringLiteral("Meer avonture · binnekort\nOns bou nog hierdie speletjies."));
    }

    void errorShowsWithItsRetry()
    {
        int retries = 0;
        // The message contains markup on purpose: it must appear letter for letter, tags included.
        auto library = showLibrary(std::make_unique<KidGameLibrary>(std::nullopt, "en", [](const ArcadeGameDefinition &) {},
                                                                    false, QStringLiteral("<b>Load failed</b>"),
                                                                    [&retries] { ++retries; }));
        QCOMPARE(library->findChild<QLabel *>("kid-error")->text(), QStringLiteral("<b>Load failed</b>"));
        QCOMPARE(library->findChild<QLabel *>("kid-error")->textFormat(), Qt::PlainText);
        auto *retry = library->findChild<QPushButton *>("kid-retry");
        QCOMPARE(retry->text(), QStringLiteral("Try again"));
        QTest::mouseClick(retry, Qt::LeftButton);
        QCOMPARE(retries, 1);
        // An error sits beside the games and does not replace them; the tiles stay and can still
        // be opened.
        QCOMPARE(library->tiles().size(), 12);
        QVERIFY(library->tiles().first()->isEnabled());
        // An error without a handler keeps the retry button but disables it. Clearing the error
        // removes the button.
        library->setError(QStringLiteral("Still failing"), nullptr);
        QVERIFY(!library->findChild<QPushButton *>("kid-retry")->isEnabled());
        library->setError(std::nullopt, nullptr);
        QVERIFY(!library->findChild<QPushButton *>("kid-retry"));
    }

    void failedLanguageSaveShowsAMessage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("message");
        QTest::newRow("en") << "en" << "Could not save your language. Try again.";
        QTest::newRow("af") << "af" << "Jou taal kon nie gestoor word nie. Probeer weer.";
    }
    void failedLanguageSaveShowsAMessage()
    {
        QFETCH(QString, language);
        QFETCH(QString, message);
        QStringList asked;
        // The co_return is never reached, but it makes the lambda a coroutine. The error is then
        // delivered through the returned task, as with a real failed save, instead of being thrown
        // out of the call itself.
        KidGameLibrary::LanguageChange failing = [&asked](QString code) -> QCoro::Task<> {
            asked.append(code);
            throw StateError(QStringLiteral("offline"));
            co_return;
        };
        // The page is placed in a Navigator because the failure message is read from the
        // navigator's snack bar.
        Navigator navigator({});
        auto *library = new KidGameLibrary(std::nullopt, language, nullptr, false, std::nullopt, nullptr, std::nullopt,
                                           0, failing);
        navigator.replaceAll(library);
        navigator.resize(1000, 800);
        navigator.show();
        ArcadeLanguageButton *button = library->languageButton();
        QVERIFY(button);
        QVERIFY(button->isEnabled());
        QCOMPARE(button->code(), language);
        // Pick the other language from the button's menu.
        for (QAction *action : button->languageMenu()->actions()) {
            if (action->data().toString() != language)
                action->trigger();
        }
        QVERIFY(QTest::qWaitFor([&navigator] { return !navigator.snackBarMessage().isEmpty(); }, 5000));
        QCOMPARE(navigator.snackBarMessage(), message);
        QCOMPARE(asked.size(), 1);
        // A failed save must leave both the page and its button in the old language.
        QCOMPARE(library->language(), language);
        QCOMPARE(library->languageButton()->code(), language);
    }

    void languageButtonOnlyWithAHandler()
    {
        auto library = showLibrary(std::make_unique<KidGameLibrary>(std::nullopt, "en", nullptr));
        // The row exists without a handler but stays hidden, and setting a handler on a page
        // already on screen reveals it.
        QVERIFY(!library->languageRow()->isVisible());
        library->setOnLanguageChanged([](QString) -> QCoro::Task<> { co_return; });
        QVERIFY(library->languageRow()->isVisible());
        // Changes the language in place: the button and the page title must follow without a new
        // library.
        library->setLanguage("af");
        QCOMPARE(library->languageButton()->code(), QStringLiteral("af"));
        QCOMPARE(library->findChild<QLabel *>("kid-title")->text(), QStringLiteral("Kies jou avontuur"));
    }
};

KESTROVA_WIDGET_TEST_MAIN(KidGameLibraryTest)
#include "kid_game_library_test.moc"
