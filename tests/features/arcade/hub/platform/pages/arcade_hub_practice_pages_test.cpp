/*
 * Checks the skill sets, star trail and Ready for School pages against rounds saved for one
 * learner. A test first saves its rounds through the player's store, then loads a hub, goes to a
 * page and reads the labels by object name. The order matters, because the hub is loaded with what
 * the store holds at that time. The rule for marking star trail rounds is also tested directly,
 * without a screen.
 */
#include "../../../../rewards/ledger/journey_test_case.h"
#include "../arcade_practice_rounds.h"
#include "await_task.h"
#include "hub_page_rig.h"
#include "local/reward_docs.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/arcade_platform_screen.h"
#include "features/arcade/hub/platform/arcade_platform_screen_state.h"
#include "features/arcade/hub/platform/models/school_strand.h"
#include "features/arcade/hub/platform/models/skill_pack_definition.h"
#include "features/arcade/hub/platform/pages/arcade_ready_for_school_page.h"
#include "features/arcade/hub/platform/pages/arcade_skill_sets_page.h"
#include "features/arcade/hub/platform/pages/arcade_star_trail_page.h"
#include "features/arcade/hub/platform/services/arcade_platform_store.h"
#include "features/arcade/hub/platform/space_theme.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"

#include <QLabel>
#include <QDialog>
#include <QTest>
#include <QToolButton>

using practice_rounds::Round;

namespace {

// Texts come in child order, so an index in the result stands for the position of a set, stop or
// strand on the page. No match gives an empty list.
QStringList labelTexts(const QWidget *page, const char *name)
{
    QStringList shown;
    for (const QLabel *label : page->findChildren<QLabel *>(name))
        shown.append(label->text());
    return shown;
}

} // namespace

class ArcadeHubPracticePagesTest : public QObject
{
    Q_OBJECT

private:
    JourneyTestCase m_case;
    const QString m_learner = RewardDocs::kLearner;

    // Loads and settles a hub for the learner; rounds to be counted must be saved before this
    // call. The result may be null, so callers check it.
    std::unique_ptr<ArcadePlatformScreen> hub()
    {
        return settledHub(walletHubInputs(m_learner));
    }

    void save(const ArcadeGameSession &round)
    {
        // Both tasks are awaited, so the round is stored before the next line of the test runs.
        const ArcadePlatformStore store = awaitTask(ArcadePlatformStore::forPlayer(m_learner));
        awaitTask(store.saveSession(round));
    }

private Q_SLOTS:
    void initTestCase() { m_case.beforeAll(); }
    void cleanupTestCase() { m_case.afterAll(); }
    void init() { m_case.beforeEach(); }
    void cleanup()
    {
        RewardAccountStore::instance().resetForTesting();
        m_case.afterEach();
    }

    // Gives the starting texts of the three pages for a learner with no rounds: nothing completed,
    // yet everything playable is on offer.
    void aPlayerWithoutRounds()
    {
        auto screen = hub();
        QVERIFY(screen);
        screen->state().go(ArcadePlatformPage::skillPacks);
        auto *sets = screen->findChild<ArcadeSkillSetsPage *>();
        QVERIFY(sets);
        QCOMPARE(labelTexts(sets, "hub-set-title"), (QStringList{"Reading Booster", "Memory Booster", "Focus Booster",
                                                            "Spelling Booster", "Maths Booster"}));
        // Builds five equal entries, one for each set, so a single differing status fails.
        QCOMPARE(labelTexts(sets, "hub-set-status"), QStringList(5, "0 sessions completed · Available"));

        screen->state().go(ArcadePlatformPage::adventures);
        auto *trail = screen->findChild<ArcadeStarTrailPage *>();
        QCOMPARE(labelTexts(trail, "hub-trail-title"), (QStringList{"Word Rocket", "Meteor Maths", "Alien Patterns"}));
        QCOMPARE(labelTexts(trail, "hub-trail-status"), QStringList(3, "Ready to explore"));
        QCOMPARE(trail->findChildren<QToolButton *>("hub-trail-play").first()->toolTip(),
                 QStringLiteral("Play Word Rocket"));

        screen->state().go(ArcadePlatformPage::readyForSchool);
        auto *school = screen->findChild<ArcadeReadyForSchoolPage *>();
        QStringList counts;
        // Keeps the part before the first space: "0/1 available activities practised" becomes
        // "0/1".
        for (const QString &shown : labelTexts(school, "hub-strand-count"))
            counts.append(shown.section(QLatin1Char(' '), 0, 0));
        // The second numbers add up to 1 + 2 + 1 = 4, which matches the four activity buttons
        // below. A strand with no playable activity shows 0/0.
        QCOMPARE(counts, (QStringList{"0/1", "0/2", "0/0", "0/0", "0/0", "0/0", "0/1"}));
        QStringList activities;
        for (const QToolButton *button : school->findChildren<QToolButton *>("hub-strand-activity"))
            activities.append(button->text());
        QCOMPARE(activities, (QStringList{"Space Scan", "Memory Grid", "Cargo Recall", "Alien Patterns"}));
        QVERIFY(labelTexts(school, "hub-strand-planned").contains("same different\nCOMING SOON / PLANNED"));
        // Planned activities are labels, not buttons, and are greyed out.
        for (const QLabel *planned : school->findChildren<QLabel *>("hub-strand-planned"))
            QVERIFY(!planned->isEnabled());
    }

    // A round played from the library does not complete a stop on the trail; only a round that
    // carries the yarlaStarTrail metric does.
    void starTrailMarksOnlyItsOwnRounds()
    {
        save(Round().id("library").game("word_rocket").player(m_learner));
        save(Round().id("trail").game("meteor_maths").player(m_learner).metric("yarlaStarTrail", qint64(1)));
        auto screen = hub();
        QVERIFY(screen);
        screen->state().go(ArcadePlatformPage::adventures);
        auto *trail = screen->findChild<ArcadeStarTrailPage *>();
        QCOMPARE(labelTexts(trail, "hub-trail-status"),
                 (QStringList{"Ready to explore", "Mission completed · play again", "Ready to explore"}));
    }

    // The Afrikaans round leaves the first strand at 0/1 while the learner's profile is in
    // English; the cargo round lifts the second to 1/2.
    void strandsCountOnlyTheProfileLanguage()
    {
        save(Round().id("scan-af").game("space_scan").player(m_learner).in("af"));
        save(Round().id("cargo-en").game("cargo_recall").player(m_learner));
        auto screen = hub();
        QVERIFY(screen);
        screen->state().go(ArcadePlatformPage::readyForSchool);
        auto *school = screen->findChild<ArcadeReadyForSchoolPage *>();
        const QStringList counts = labelTexts(school, "hub-strand-count");
        QCOMPARE(counts[0], QStringLiteral("0/1 available activities practised"));
        QCOMPARE(counts[1], QStringLiteral("1/2 available activities practised"));
    }

    // starTrailMetrics works from its arguments alone: the metrics so far, the game being launched
    // and the saved rounds.
    void starTrailMarksTheLaunchedRound()
    {
        // Metrics passed in are kept, and the trail mark is added to them.
        const ArcadeExtraMetrics first = ArcadeStarTrailPage::starTrailMetrics({{"score", qint64(4)}}, "word_rocket", {});
        QCOMPARE(first, (ArcadeExtraMetrics{{"score", qint64(4)}, {"yarlaStarTrail", qint64(1)}}));
        // The last stop completes the adventure; a library round of a stop does not count.
        const QList<ArcadeGameSession> saved = {
            Round().id("r1").game("word_rocket").metric("yarlaStarTrail", qint64(1)),
            Round().id("r2").game("meteor_maths")};
        // Launching the last stop with only the first one marked adds no adventureCompleted,
        // because the round of meteor_maths has no mark.
        QCOMPARE(ArcadeStarTrailPage::starTrailMetrics({}, "alien_riddles", saved),
                 (ArcadeExtraMetrics{{"yarlaStarTrail", qint64(1)}}));
        const QList<ArcadeGameSession> marked = {
            Round().id("r1").game("word_rocket").metric("yarlaStarTrail", qint64(1)),
            Round().id("r2").game("meteor_maths").metric("yarlaStarTrail", qint64(1))};
        // With both earlier stops marked, the launch of the last one completes the adventure. Its
        // own round need not be among the saved ones.
        QCOMPARE(ArcadeStarTrailPage::starTrailMetrics({}, "alien_riddles", marked),
                 (ArcadeExtraMetrics{{"yarlaStarTrail", qint64(1)}, {"adventureCompleted", qint64(1)}}));
    }

    // A pack session counts once a single run holds a round for each of the pack's games. The
    // rounds are tied together by the run id.
    void packRunsCountOnlyWhenComplete()
    {
        const SkillPackDefinition pack = *skillPackById("memory_booster");
        // One complete run and one that stops after its first round.
        qint64 at = 0;
        // Each call moves on by one minute, starting at 10:01, so no two rounds share a time.
        const auto stamp = [&at] { return practice_rounds::moment("2024-03-01T10:00:00Z") + std::chrono::minutes(++at); };
        for (qsizetype i = 0; i < pack.games.size(); ++i)
            save(Round().id(QStringLiteral("a%1").arg(i)).game(pack.games[i]).player(m_learner).inPack(pack.id, "run-a", i).at(stamp()));
        // The second run stops at index 0, so the count must stay at 1.
        save(Round().id("b0").game(pack.games[0]).player(m_learner).inPack(pack.id, "run-b", 0).at(stamp()));
        auto screen = hub();
        QVERIFY(screen);
        screen->state().go(ArcadePlatformPage::skillPacks);
        auto *sets = screen->findChild<ArcadeSkillSetsPage *>();
        // Index 1 is the Memory Booster, the second set on the page.
        QCOMPARE(labelTexts(sets, "hub-set-status")[1], QStringLiteral("1 sessions completed · Available"));
    }

    // Busy is shown differently from page to page: sets and stops disable their buttons, strand
    // activities look enabled but do nothing when clicked.
    void busyDisablesSetsAndStopsButNotStrands()
    {
        auto screen = hub();
        QVERIFY(screen);
        QStringList opened;
        QStringList packs;
        screen->state().openDetail = [&opened](const ArcadeGameDefinition &game) { opened.append(game.id); };
        screen->state().openPack = [&packs](const SkillPackDefinition &pack) { packs.append(pack.id); };
        screen->state().go(ArcadePlatformPage::skillPacks);
        auto *sets = screen->findChild<ArcadeSkillSetsPage *>();
        QTest::mouseClick(sets->findChildren<SpaceButton *>("hub-set-open").first(), Qt::LeftButton);
        QCOMPARE(packs, QStringList{"reading_booster"});
        screen->state().setBusy(true);
        // The state is read from buttons found after the change, so the test holds whether the
        // page updates or rebuilds them.
        for (const SpaceButton *open : sets->findChildren<SpaceButton *>("hub-set-open"))
            QVERIFY(!open->isEnabled());

        screen->state().go(ArcadePlatformPage::adventures);
        auto *trail = screen->findChild<ArcadeStarTrailPage *>();
        for (const QToolButton *play : trail->findChildren<QToolButton *>("hub-trail-play"))
            QVERIFY(!play->isEnabled());

        screen->state().go(ArcadePlatformPage::readyForSchool);
        auto *school = screen->findChild<ArcadeReadyForSchoolPage *>();
        QToolButton *activity = school->findChildren<QToolButton *>("hub-strand-activity").first();
        QVERIFY(activity->isEnabled());
        QTest::mouseClick(activity, Qt::LeftButton);
        // The click was delivered to an enabled button, so it was the busy state that kept
        // openDetail from being called.
        QVERIFY(opened.isEmpty());
        screen->state().setBusy(false);
        // Found again because the page may have redrawn its buttons when busy ended.
        activity = school->findChildren<QToolButton *>("hub-strand-activity").first();
        QTest::mouseClick(activity, Qt::LeftButton);
        QCOMPARE(opened, QStringList{"space_scan"});
    }

    // Only the titles and statuses of the sets are translated. The button to Ready for School,
    // that page's heading and the trail's statuses stay in English.
    void afrikaansSwitchesOnlyTheSkillSets()
    {
        auto screen = hub();
        QVERIFY(screen);
        // Awaited before the page is opened, so the sets are read with the new language already in
        // force.
        awaitTask(screen->state().changeArcadeLanguage("af"));
        screen->state().go(ArcadePlatformPage::skillPacks);
        auto *sets = screen->findChild<ArcadeSkillSetsPage *>();
        QCOMPARE(labelTexts(sets, "hub-set-title").first(), QStringLiteral("Leesversterker"));
        QCOMPARE(labelTexts(sets, "hub-set-status").first(), QStringLiteral("0 sessies voltooi · Beskikbaar"));
        QCOMPARE(sets->findChild<QToolButton *>("hub-sets-school")->text(), QStringLiteral("Ready for School"));
        QTest::mouseClick(sets->findChild<QToolButton *>("hub-sets-school"), Qt::LeftButton);
        QCOMPARE(screen->state().page(), ArcadePlatformPage::readyForSchool);
        auto *school = screen->findChild<ArcadeReadyForSchoolPage *>();
        QCOMPARE(school->findChild<QLabel *>("hub-heading-title")->text(), QStringLiteral("Ready for School"));
        screen->state().go(ArcadePlatformPage::adventures);
        QCOMPARE(labelTexts(screen->findChild<ArcadeStarTrailPage *>(), "hub-trail-status").first(),
                 QStringLiteral("Ready to explore"));
    }
};

KESTROVA_WIDGET_TEST_MAIN(ArcadeHubPracticePagesTest)

#include "arcade_hub_practice_pages_test.moc"
