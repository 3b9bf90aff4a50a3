/*
 * Checks the arcade hub's home page: what it shows to a new player, how saved rounds change it,
 * where its buttons lead and how it picks recent games and next badges. Some tests open the Arcade
 * through a navigator route as the guest player, another settles a hub directly with chosen
 * inputs, and two call the page's static functions with plain lists. Data and the clock have to be
 * set before the hub opens. Pages are looked up again after navigation, and cleanup closes the
 * window before it resets the clock.
 */
#include "../../../../rewards/ledger/journey_test_case.h"
#include "../arcade_practice_rounds.h"
#include "../services/insight_snapshots.h"
#include "await_task.h"
#include "hub_page_rig.h"
#include "local/reward_docs.h"
#include "silent_audio.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/arcade_screen.h"
#include "features/arcade/hub/platform/current_arcade_player.h"
#include "features/arcade/hub/platform/pages/arcade_home_page.h"
#include "features/arcade/hub/platform/pages/arcade_hub_widgets.h"
#include "features/arcade/hub/platform/pages/arcade_play_page.h"
#include "features/arcade/hub/platform/pages/arcade_skill_sets_page.h"
#include "features/arcade/hub/platform/pages/arcade_checks_page.h"
#include "features/arcade/hub/platform/pages/arcade_stats_page.h"
#include "features/arcade/hub/platform/services/arcade_platform_store.h"
#include "features/arcade/hub/platform/services/arcade_progression_service.h"
#include "core/clock.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "features/services/app_services/arcade_audio_service.h"

#include <QDialog>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using practice_rounds::Round;

namespace {

// The player key the routed hub ends up with when no one else is chosen. Rounds must be saved
// under it to appear on that hub's home page.
const QString kGuest = QStringLiteral("arcade_guest");

// Accepts a null rail and returns an empty list, so a missing section fails as a readable
// comparison and does not crash the test. Titles keep the order in which the cards are found.
QStringList cardTitles(const QWidget *rail)
{
    QStringList titles;
    if (!rail)
        return titles;
    for (const ArcadeGameCard *card : rail->findChildren<ArcadeGameCard *>())
        titles.append(card->titleText());
    return titles;
}

// Fills just the fields that the choice of next badges needs. An empty count means the progress is
// unknown, which is not the same as a known 0.
ArcadeAchievementProgress badge(const QString &id, std::optional<qint64> count, qint64 target, bool achieved = false)
{
    ArcadeAchievementProgress progress;
    progress.achievement.id = id;
    progress.count = count;
    progress.target = target;
    progress.achieved = achieved;
    return progress;
}

} // namespace

// Each test begins with a fresh case and a reset current player; the silent audio service is
// shared by the whole run.
class ArcadeHubHomeTest : public QObject
{
    Q_OBJECT

private:
    JourneyTestCase m_case;
    // Held as a member so that the window outlives routeHub. Pointers to the hub or its pages that
    // came from it are good until cleanup resets this.
    std::unique_ptr<Navigator> m_navigator;

    // Picks the store by player but leaves the round as it is, so the caller must set the same
    // player on the round. It returns after the write has finished.
    static void save(const QString &player, const ArcadeGameSession &round)
    {
        awaitTask(awaitTask(ArcadePlatformStore::forPlayer(player)).saveSession(round));
    }

    // The Arcade opened through its route, on the home page once the hub has loaded.
    ArcadePlatformScreen *routeHub()
    {
        // The route table can stay empty because the screen is pushed as an object and not looked
        // up by name. The plain widget below it gives the navigator a first page to push over.
        m_navigator = std::make_unique<Navigator>(RouteTable{});
        m_navigator->replaceAll(new QWidget);
        m_navigator->resize(1100, 900);
        m_navigator->show();
        auto *screen = new ArcadeScreen(ArcadeTab::games);
        // Launched and not awaited: waiting for the push here would block until the page is left.
        // The wait that follows tests for the hub first, as it may not exist yet, and gives up
        // after 15 seconds with null, which the callers check.
        ErrorZone::launch(m_navigator->push(screen, RouteSettings{QStringLiteral("/arcade"), {}}));
        // The push runs until the page leaves: wait for the hub's load only.
        if (!QTest::qWaitFor([screen] { return screen->hub() && !screen->hub()->state().loading(); }, 15000))
            return nullptr;
        return screen->hub();
    }

    // Goes to the home page and returns the one now shown. Tests call it after every step that
    // leaves home, so they do not keep using an earlier pointer.
    static ArcadeHomePage *home(ArcadePlatformScreen &hub)
    {
        hub.state().go(ArcadePlatformPage::home);
        return shownPage<ArcadeHomePage>(&hub);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Comes before any stored day is read, since daily goals and streaks depend on where local
        // midnight falls.
        insight_snapshots::fixTimeZone();
        m_case.beforeAll();
        // Replaces the audio players with silent ones before a screen is created, so the tests
        // need no sound device.
        ArcadeScreen::setAudioServiceForTesting(
            ArcadeAudioService::create([] { return std::make_shared<SilentAudioPlayer>(); }));
    }
    void cleanupTestCase()
    {
        // The override is static and would otherwise outlast the tests; it is taken back before
        // the case shuts down.
        ArcadeScreen::setAudioServiceForTesting(nullptr);
        m_case.afterAll();
    }
    void init()
    {
        m_case.beforeEach();
        // The current player is kept outside the screen, so it is reset for each test to have the
        // route choose its player anew.
        CurrentArcadePlayer::resetForTesting();
    }
    // The order matters: the window goes first, so no page is still open when the clock returns to
    // real time and the case clears up.
    void cleanup()
    {
        m_navigator.reset();
        Clock::reset();
        m_case.afterEach();
    }

    // Starts with no saved rounds, checks each part of the home page and then follows its ways out
    // one after the other.
    void aNewPlayersHomeLeadsEverywhere()
    {
        ArcadePlatformScreen *hub = routeHub();
        QVERIFY(hub);
        QCOMPARE(hub->state().inputs().playerKey, kGuest);
        QCOMPARE(hub->state().page(), ArcadePlatformPage::home);
        ArcadeHomePage *page = shownPage<ArcadeHomePage>(hub);
        QVERIFY(page);
        QCOMPARE(shownTexts(page, "hub-section-title-text"),
                 QStringList({"Picked for you", "Explore your skills", "New in the Zoralune"}));
        QCOMPARE(cardTitles(page->findChild<QWidget *>("hub-home-new")),
                 QStringList({"Word Rocket", "Cargo Recall", "Space Radar", "Meteor Maths", "Alien Patterns"}));
        QCOMPARE(shownTexts(page, "hub-home-hello"), QStringList{"Hi, Explorer!"});
        // A greeting can hold a player's name. Plain text keeps QLabel from treating a name that
        // looks like markup as rich text.
        QCOMPARE(page->findChild<QLabel *>("hub-home-hello")->textFormat(), Qt::PlainText);
        // The expected level line is worked out from the hub's own XP, so the test does not depend
        // on particular level names or limits. The XP left is the next level's threshold minus the
        // current XP.
        const ArcadeLevelProgress level = ArcadeProgressionService::levelForXp(hub->state().arcadeXp());
        QCOMPARE(shownTexts(page, "hub-home-level"),
                 QStringList{QStringLiteral("Level %1 · %2").arg(level.level).arg(level.name)});
        QCOMPARE(shownTexts(page, "hub-home-level-left"),
                 QStringList{QStringLiteral("%1 XP to level %2").arg(level.nextLevelXp - level.xp).arg(level.level + 1)});
        QCOMPARE(shownTexts(page, "hub-home-daily-line"), QStringList{"0/3 · +20 practice XP"});
        // Badges, support and the claimed mark need earlier play, so for a new player they must be
        // absent altogether, not just empty.
        QVERIFY(!page->findChild<QWidget *>("hub-home-badges"));
        QVERIFY(!page->findChild<QWidget *>("hub-home-support"));
        QVERIFY(!page->findChild<QWidget *>("hub-home-daily-claimed"));
        const QStringList picks = cardTitles(page->findChild<QWidget *>("hub-home-picks"));
        // The picks themselves are not pinned down; there only has to be at least one, and each
        // must give the same reason.
        QVERIFY(!picks.isEmpty());
        for (const ArcadeGameCard *card : page->findChild<QWidget *>("hub-home-picks")->findChildren<ArcadeGameCard *>())
            QCOMPARE(card->summaryText(), ArcadeHomePage::kPickReason);

        // Every entry of the bottom navigation shows its page's content.
        const QList<std::pair<QString, ArcadePlatformPage>> entries = {
            {"hub-nav-play", ArcadePlatformPage::play},   {"hub-nav-sets", ArcadePlatformPage::skillPacks},
            {"hub-nav-checks", ArcadePlatformPage::assess}, {"hub-nav-progress", ArcadePlatformPage::stats},
            {"hub-nav-home", ArcadePlatformPage::home}};
        // Home is the last entry, so the loop starts on home, visits the other four pages and ends
        // where it began.
        for (const auto &[name, target] : entries) {
            QTest::mouseClick(shownButton(hub, name), Qt::LeftButton);
            QCOMPARE(hub->state().page(), target);
        }
        QVERIFY(shownPage<ArcadeHomePage>(hub));
        hub->state().go(ArcadePlatformPage::play);
        QVERIFY(shownPage<ArcadePlayPage>(hub));
        hub->state().go(ArcadePlatformPage::skillPacks);
        QVERIFY(shownPage<ArcadeSkillSetsPage>(hub));
        hub->state().go(ArcadePlatformPage::assess);
        QVERIFY(shownPage<ArcadeChecksPage>(hub));
        hub->state().go(ArcadePlatformPage::stats);
        QVERIFY(shownPage<ArcadeStatsPage>(hub));

        // The home page's ways out.
        page = home(*hub);
        QTest::mouseClick(shownButton(page, "hub-home-play"), Qt::LeftButton);
        QCOMPARE(hub->state().page(), ArcadePlatformPage::play);
        page = home(*hub);
        QTest::mouseClick(shownButton(page, "hub-home-revez"), Qt::LeftButton);
        QCOMPARE(hub->state().page(), ArcadePlatformPage::revez);
        page = home(*hub);
        QAbstractButton *maths = nullptr;
        // All seven chips share one object name, so the maths chip is found by its section
        // property. The pointer stays null if there is none, which is checked before the click.
        for (QToolButton *chip : page->findChildren<QToolButton *>("hub-home-skill")) {
            if (chip->property("section").toString() == QLatin1String("maths"))
                maths = chip;
        }
        QCOMPARE(page->findChildren<QToolButton *>("hub-home-skill").size(), 7);
        QVERIFY(maths);
        QTest::mouseClick(maths, Qt::LeftButton);
        QCOMPARE(hub->state().page(), ArcadePlatformPage::play);
        // The chip does more than change the page: it also sets the section, so the play page can
        // open on maths.
        QCOMPARE(hub->state().section(), std::optional<DevelopmentalSection>(DevelopmentalSection::maths));
        page = home(*hub);
        // Several section titles use the same action name, so the button's text is needed to tell
        // them apart.
        QTest::mouseClick(shownButton(page, "hub-section-title-action", "Your profile"), Qt::LeftButton);
        // Searched from the window, because the dialog need not be a child of the hub itself.
        QDialog *dialog = hub->window()->findChild<QDialog *>("hub-profile-dialog");
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        dialog->reject();
    }

    // Three rounds over two days turn the new player's home into one with recent games, a
    // part-filled daily goal and badges in progress.
    void roundsFillRecentGamesTodayAndTheNextBadges()
    {
        // Set before the hub loads, so that 5 March counts as today. Two of the rounds then fall
        // on today, giving 2/3, and the one on 4 March makes the streak two days long.
        Clock::setNow(QDateTime::fromString(QStringLiteral("2024-03-05T10:00:00.000Z"), Qt::ISODateWithMs));
        // A shared base that is copied for each round, so the id and time set for one do not carry
        // over to another.
        const Round rocket = Round().game("word_rocket").player(kGuest);
        save(kGuest, Round(rocket).id("yesterday").at("2024-03-04T09:00:00Z"));
        save(kGuest, Round(rocket).id("today-1").at("2024-03-05T07:00:00Z"));
        save(kGuest, Round(rocket).id("today-2").at("2024-03-05T08:00:00Z"));
        ArcadePlatformScreen *hub = routeHub();
        QVERIFY(hub);
        ArcadeHomePage *page = home(*hub);
        QVERIFY(page);
        QCOMPARE(shownTexts(page, "hub-section-title-text").value(0), QStringLiteral("Keep exploring"));
        // Three rounds of one game give three cards: repeats are not merged in the recent rail.
        QCOMPARE(cardTitles(page->findChild<QWidget *>("hub-home-recent")), QStringList(3, "Word Rocket"));
        QCOMPARE(shownTexts(page, "hub-home-daily-title"), QStringList{"Complete 3 missions"});
        QCOMPARE(shownTexts(page, "hub-home-daily-line"), QStringList{"2/3 · +20 practice XP"});
        // Three reading missions are the furthest badge, then the two-day streak.
        QCOMPARE(shownTexts(page, "hub-section-title-text").value(4), QStringLiteral("Your next discoveries"));
        QWidget *badges = page->findChild<QWidget *>("hub-home-badges");
        QVERIFY(badges);
        // The outer loop runs over the ids in their expected order, so the titles come out
        // furthest first and not in the order of the definitions. Taking them from the definitions
        // spares the test from repeating their wording.
        QStringList furthest;
        for (const QString &id : {arcade_achievement::readingRookie, arcade_achievement::explorer7}) {
            for (const ArcadeAchievementDefinition &definition : ArcadeAchievementDefinition::all()) {
                if (definition.id == id)
                    furthest.append(definition.title);
            }
        }
        QCOMPARE(shownTexts(badges, "hub-badge-name"), furthest);
        QTest::mouseClick(shownButton(page, "hub-section-title-action", "All badges"), Qt::LeftButton);
        QCOMPARE(hub->state().page(), ArcadePlatformPage::achievements);

        // A recent game's card asks the hub for its level ladder, which opens over the home.
        page = home(*hub);
        QVERIFY(page);
        // Created before the click so that the request is recorded. Whichever recent card is found
        // first will do, as all three are word_rocket.
        QSignalSpy levels(hub, &ArcadePlatformScreen::levelsRequested);
        QTest::mouseClick(page->findChild<QWidget *>("hub-home-recent")->findChild<ArcadeGameCard *>(), Qt::LeftButton);
        QCOMPARE(levels.size(), 1);
        QCOMPARE(levels.first().at(0).value<ArcadeGameDefinition>().id, QStringLiteral("word_rocket"));
    }

    void supportIsSuggestedProfessionalHelpOnlyUnrestricted_data()
    {
        QTest::addColumn<bool>("restricted");
        QTest::newRow("open") << false;
        QTest::newRow("restricted") << true;
    }

    // Builds a history of repeated practice without better check results, which brings up the
    // support card. The card shows in both rows, but the button for professional help is there
    // only without the restriction.
    void supportIsSuggestedProfessionalHelpOnlyUnrestricted()
    {
        QFETCH(bool, restricted);
        const QString player = insight_snapshots::kPlayer;
        const ArcadePlatformStore journal = awaitTask(ArcadePlatformStore::forPlayer(player));
        // Three checks, one week apart and all with the same 0.5 scores, so the results show no
        // gain.
        for (const char *day : {"2025-03-01T12:00:00Z", "2025-03-08T12:00:00Z", "2025-03-15T12:00:00Z"}) {
            awaitTask(journal.saveAssessment(
                insight_snapshots::readingCheck(QString::fromLatin1(day), day, 0.5, 0.5)));
        }
        // Six runs on four different days, 4 to 7 March, all between the first and the second
        // check.
        const QList<const char *> runs = {"2025-03-04T09:00:00Z", "2025-03-04T15:00:00Z", "2025-03-05T09:00:00Z",
                                          "2025-03-06T09:00:00Z", "2025-03-07T09:00:00Z", "2025-03-07T15:00:00Z"};
        for (qsizetype i = 0; i < runs.size(); ++i) {
            // One run is made up of several rounds, and each is saved and awaited in turn, so the
            // history is complete before the hub loads it.
            for (const ArcadeGameSession &round : insight_snapshots::boosterRun(QStringLiteral("run-%1").arg(i), runs.at(i), 6))
                awaitTask(journal.saveSession(round));
        }
        ArcadePlatformInputs inputs = walletHubInputs(player);
        inputs.restricted = restricted;
        // The inputs are moved in, so the restriction has to be set before this call; changing
        // them later would not reach the hub.
        auto hub = settledHub(std::move(inputs));
        QVERIFY(hub);
        ArcadeHomePage *page = home(*hub);
        QVERIFY(page->findChild<QWidget *>("hub-home-support"));
        QCOMPARE(shownButton(page, "hub-home-professional") != nullptr, !restricted);
        QTest::mouseClick(shownButton(page, "hub-home-continue"), Qt::LeftButton);
        QCOMPARE(hub->state().page(), ArcadePlatformPage::skillPacks);
        if (!restricted) {
            page = home(*hub);
            QTest::mouseClick(shownButton(page, "hub-home-professional"), Qt::LeftButton);
            QCOMPARE(hub->state().page(), ArcadePlatformPage::support);
        }
    }

    // The rounds run from oldest to newest and come back newest first. Unknown games must be
    // dropped before the list is shortened: cutting to the newest three first would leave ids 5, 4
    // and 3, of which only meteor_maths is known.
    void recentGamesSkipUnknownGamesFirst()
    {
        const QList<ArcadeGameSession> rounds = {Round().id("1").game("word_rocket"), Round().id("2").game("cargo_recall"),
                                                 Round().id("3").game("old_game"), Round().id("4").game("meteor_maths"),
                                                 Round().id("5").game("gone_game")};
        QStringList ids;
        for (const ArcadeGameDefinition &game : ArcadeHomePage::recentGames(rounds))
            ids.append(game.id);
        QCOMPARE(ids, QStringList({"meteor_maths", "cargo_recall", "word_rocket"}));
        QVERIFY(ArcadeHomePage::recentGames({}).isEmpty());
    }

    // Badges are ordered by share and not by count: 4 / 5 = 0.8, then 1 / 2 = 0.5, then 1 / 100 =
    // 0.01, although the last two have the same count. Those with zero, unknown or completed
    // progress are left out.
    void nextBadgesHaveSomeProgress()
    {
        const QList<ArcadeAchievementProgress> progress = {
            badge("zero", 0, 5),          badge("unknown", std::nullopt, 1000), badge("half", 1, 2),
            badge("earned", 5, 5, true),  badge("most", 4, 5),                  badge("little", 1, 100)};
        QStringList ids;
        for (const ArcadeAchievementProgress &next : ArcadeHomePage::nextBadges(progress))
            ids.append(next.achievement.id);
        QCOMPARE(ids, QStringList({"most", "half", "little"}));
        // With only zero and unknown progress the result is empty, which lets the home page leave
        // the section out.
        QVERIFY(ArcadeHomePage::nextBadges({badge("zero", 0, 5), badge("unknown", std::nullopt, 1)}).isEmpty());
    }
};

KESTROVA_WIDGET_TEST_MAIN(ArcadeHubHomeTest)
#include "arcade_hub_home_test.moc"
