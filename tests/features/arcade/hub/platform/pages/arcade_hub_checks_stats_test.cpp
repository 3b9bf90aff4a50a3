/*
 * Checks the arcade hub's result tiles, stats panels, stats page, parents' statistics and skill
 * checks page against fixed texts, bar values and navigation targets. Smaller tests build a widget
 * straight from a session or a number. Page tests save rounds to the learner's store, open a hub
 * for the same learner, move its state to a page and read widgets by object name. Rounds must be
 * stored before the hub opens or reloads, since it shows what it last loaded. Expected days rely
 * on the time zone set before the first test.
 */
#include "../../../../rewards/ledger/journey_test_case.h"
#include "../arcade_practice_rounds.h"
#include "../services/insight_snapshots.h"
#include "await_task.h"
#include "hub_page_rig.h"
#include "local/reward_docs.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/pages/arcade_hub_widgets.h"
#include "features/arcade/hub/platform/pages/arcade_result_tile.h"
#include "features/arcade/hub/platform/pages/arcade_checks_page.h"
#include "features/arcade/hub/platform/pages/arcade_stats_page.h"
#include "features/arcade/hub/platform/views/arcade_assessment_history.h"
#include "features/arcade/hub/platform/views/arcade_detailed_stats.h"
#include "features/arcade/hub/platform/views/arcade_game_detail.h"
#include "features/arcade/hub/platform/services/arcade_platform_store.h"
#include "features/arcade/hub/platform/pages/arcade_stats_panels.h"
#include "core/utils/ordered_json.h"
#include "core/kestrova_application.h"

#include <QDialog>
#include <QPointer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <ctime>

using practice_rounds::Round;

namespace {

// Goes through the JSON form because the tests have no need of a stored record: the keys must
// match the ones DevelopmentalProgress reads. The rounds argument ends up as the evidence count.
DevelopmentalProgress progressRow(const QString &game, const QString &status, int step, qint64 rounds,
                                  const QString &language)
{
    OrderedJsonObject row;
    row.insert("gameId", game);
    row.insert("status", status);
    row.insert("selectedStep", step);
    row.insert("evidenceCount", rounds);
    row.insert("language", language);
    return DevelopmentalProgress(row);
}

// Searches the whole subtree by object name and does not look at visibility, so it also works on
// panels that are never shown. A name that matches nothing gives an empty list, which is how the
// tests prove that a line is absent.
QStringList texts(const QWidget *root, const QString &name)
{
    QStringList found;
    for (const QLabel *label : root->findChildren<QLabel *>(name))
        found.append(label->text());
    return found;
}

} // namespace

// Every test slot starts from the state that m_case prepares, so rounds saved by one test are not
// meant to be counted by another. Tests with a matching _data slot run once per row, with init and
// cleanup around each row.
class ArcadeHubChecksStatsTest : public QObject
{
    Q_OBJECT

    JourneyTestCase m_case;
    // Both the store that save writes to and the inputs that hub opens with use this key. If the
    // two differed, the saved rounds would not show up on the pages.
    const QString m_learner = RewardDocs::kLearner;

    // Waits twice, first for the player's store and then for the write, so the round is stored
    // when the call returns and a hub opened afterwards can load it.
    void save(const Round &round) const
    {
        // The parameter is const, so the builder is copied before the learner is set on it.
        // Callers therefore need not name a player themselves.
        awaitTask(awaitTask(ArcadePlatformStore::forPlayer(m_learner)).saveSession(Round(round).player(m_learner)));
    }

    // The restriction has to be set before the inputs are moved into the hub, because pages decide
    // from it which buttons to offer. Callers check the result for null before they use it.
    std::unique_ptr<ArcadePlatformScreen> hub(bool restricted = false)
    {
        ArcadePlatformInputs inputs = walletHubInputs(m_learner);
        inputs.restricted = restricted;
        return settledHub(std::move(inputs));
    }

private Q_SLOTS:
    void init() { m_case.beforeEach(); }
    void cleanup() { m_case.afterEach(); }
    void cleanupTestCase() { m_case.afterAll(); }

    // Runs once, before the first init, so every row and page already formats its dates in the
    // chosen zone.
    void initTestCase()
    {
        m_case.beforeAll();
        // Days and months are read in local time: two hours ahead of UTC here.
        qputenv("TZ", "Africa/Johannesburg");
        // Changing the environment variable alone is not enough: tzset makes the C library read TZ
        // again for the local time conversions that follow.
        tzset();
    }

    // Rows cover the rounding and the fallbacks of the tile. Without an accuracy the value comes
    // from the score, 7 / 8 = 87.5%, shown as 88%. Durations round to the nearest second, so 59499
    // ms is 59 sec and 59500 ms is 60 sec.
    void resultTile_data()
    {
        QTest::addColumn<ArcadeGameSession>("round");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("result");
        QTest::newRow("7 of 8 without an accuracy") << Round().score(7, 8).lasting(59499).build()
                                                    << "Meteor Maths" << "Difficulty 2 · 59 sec · 1/3" << "88%";
        QTest::newRow("half a second rounds up") << Round().accurate(0.5).lasting(59500).level(4).build()
                                                 << "Meteor Maths" << "Difficulty 4 · 60 sec · 1/3" << "50%";
        // With zero attempts there is no ratio to work out, so the tile says Saved instead of
        // dividing by zero or claiming 0%.
        QTest::newRow("no attempt, no accuracy") << Round().score(0, 0).build()
                                                 << "Meteor Maths" << "Difficulty 2 · 60 sec · 1/3" << "Saved";
        // 23:30 UTC on 31 March is 01:30 on 1 April two hours further east, hence 1/4 and not
        // 31/3. The game id is not a known one, so the title falls back to a general name.
        QTest::newRow("local day across midnight")
            << Round().game("old_game").at("2024-03-31T23:30:00Z").accurate(1).build()
            << "Arcade mission" << "Difficulty 2 · 60 sec · 1/4" << "100%";
    }
    void resultTile()
    {
        QFETCH(ArcadeGameSession, round);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, result);
        // The tile lives on the stack without a parent and is never shown; its labels are filled
        // by the constructor alone.
        ArcadeResultTile tile(round);
        QCOMPARE(tile.findChild<QLabel *>("hub-result-title")->text(), title);
        QCOMPARE(tile.findChild<QLabel *>("hub-result-subtitle")->text(), subtitle);
        QCOMPARE(tile.findChild<QLabel *>("hub-result-value")->text(), result);
    }

    // The base lines appear for every row, and the optional ones follow them. Line order matters,
    // as the test compares the whole body.
    void resultDialog_data()
    {
        QTest::addColumn<ArcadeGameSession>("round");
        QTest::addColumn<QStringList>("lines");
        const QStringList base{"Saved on this device", "6 correct · 2 incorrect", "8 attempts · difficulty 2",
                               "30 practice XP"};
        // Kept const and copied for each variant, so a mark set for one row cannot leak into the
        // next. The last argument is in thousandths: 2500 reads as 2.5.
        const Round rewarded = Round().earning(30, 12, 2500);
        QTest::newRow("confirmed rewards") << Round(rewarded).metric("rewardConfirmed", 1).build()
                                           << base + QStringList{"12 confirmed XP · 2.5 confirmed Revez"};
        // Earned amounts alone do not add the confirmed line. It takes the mark with the value 1;
        // a missing mark and a mark of 0 both leave the base text.
        QTest::newRow("amounts without the mark") << rewarded.build() << base;
        QTest::newRow("another mark value") << Round(rewarded).metric("rewardConfirmed", 0).build() << base;
        // The median of 812.5 ms rounds up to 813. A distractor count of 0 is still listed,
        // because a recorded zero differs from no recording.
        QTest::newRow("signals recorded")
            << Round().earning(30, 0, 0).responses(812.5, 3, 0).build()
            << base + QStringList{"Median response: 813 ms", "Missed signals: 3", "Distractor responses: 0"};
    }
    // Covers the way from a click on the tile to the dialog's text and back to a closed dialog.
    void resultDialog()
    {
        QFETCH(ArcadeGameSession, round);
        QFETCH(QStringList, lines);
        QWidget host;
        host.show();
        // The host owns the tile, so the raw pointer needs no delete and must not outlive the
        // host.
        ArcadeResultTile *tile = new ArcadeResultTile(round, true, &host);
        QTest::mouseClick(tile, Qt::LeftButton);
        // Looking below the host works because the dialog is parented there. QPointer turns null
        // by itself once the dialog is destroyed, which the last check waits for.
        QPointer<QDialog> dialog = host.findChild<QDialog *>("hub-result-dialog");
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel *>("hub-result-dialog-body")->text().split('\n'), lines);
        QTest::mouseClick(dialog->findChild<QPushButton *>("hub-result-done"), Qt::LeftButton);
        // Deletion may only happen when the event loop runs again, so the check retries for a
        // while instead of looking once.
        QTRY_VERIFY(!dialog);
    }

    // The numbers are cast to qint64 because Qt Test needs the streamed type to match the column's
    // type exactly; a plain int would not fit the column.
    void practiceLevel_data()
    {
        QTest::addColumn<qint64>("xp");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("bar");
        QTest::newRow("no practice yet") << qint64(0) << "Practice level 1 · Starter"
                                         << "0 practice XP · 500 to your next practice level" << 0;
        // The last named level starts at 4500 XP and the next one lies 1500 further, at 6000. A
        // level just reached has an empty bar.
        QTest::newRow("first Legend") << qint64(4500) << "Practice level 6 · Legend"
                                      << "4500 practice XP · 1500 to your next practice level" << 0;
        // Past the first Legend the levels go on with a number. Level 7 runs from 6000 to 7500, so
        // 6750 is 750 / 1500 = one half, and the bar, which counts in thousandths, stands at 500.
        QTest::newRow("Legend 2, halfway") << qint64(6750) << "Practice level 7 · Legend 2"
                                           << "6750 practice XP · 750 to your next practice level" << 500;
    }
    void practiceLevel()
    {
        QFETCH(qint64, xp);
        QFETCH(QString, level);
        QFETCH(QString, line);
        QFETCH(int, bar);
        // The panel comes back without a parent, so the test takes ownership of it.
        std::unique_ptr<QWidget> panel(ArcadeStatsPanels::practiceProgress(xp));
        QCOMPARE(texts(panel.get(), "hub-practice-level"), QStringList{level});
        QCOMPARE(texts(panel.get(), "hub-practice-xp"), QStringList{line});
        QCOMPARE(panel->findChild<QProgressBar *>()->value(), bar);
    }

    // Rows in another language are left out, while the remaining ones keep their order. The line's
    // wording varies too: step 4 of story_detective reads as content tier 2, but step 2 of
    // cargo_recall stays practice step 2.
    void progressRowsOfTheProfileLanguage()
    {
        const QList<DevelopmentalProgress> rows{progressRow("story_detective", "ready", 4, 9, "en"),
                                                progressRow("meteor_maths", "practising", 3, 2, "af"),
                                                progressRow("cargo_recall", "consistent", 2, 5, "en")};
        std::unique_ptr<QWidget> block(ArcadeStatsPanels::developmentalProgress(rows, "en"));
        QCOMPARE(texts(block.get(), "hub-stats-progress-line"),
                 (QStringList{"READY TO TRY NEXT · Content tier 2 · 9 rounds · EN",
                              "CONSISTENT · Practice step 2 · 5 rounds · EN"}));
        QVERIFY(texts(block.get(), "hub-stats-choose").isEmpty());

        // Only another language's rows: nothing listed, and no invitation either.
        std::unique_ptr<QWidget> other(ArcadeStatsPanels::developmentalProgress(rows.mid(1, 1), "en"));
        QVERIFY(texts(other.get(), "hub-stats-progress-line").isEmpty());
        QVERIFY(texts(other.get(), "hub-stats-choose").isEmpty());
        // The invitation to choose a skill depends on the unfiltered list: it appears for no rows
        // at all, but not when the rows were merely in another language.
        std::unique_ptr<QWidget> none(ArcadeStatsPanels::developmentalProgress({}, "en"));
        QCOMPARE(texts(none.get(), "hub-stats-choose"), QStringList{ArcadeStatsPanels::kChooseSkill});
    }

    // The bar measures the stretch between two milestones in fifths. Seven missions lie 2 past the
    // milestone at 5, so 2 / 5; exactly five begins a new stretch at 0; one mission is 1 / 5 and
    // uses the singular.
    void milestones_data()
    {
        QTest::addColumn<int>("missions");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("bar");
        QTest::newRow("seven") << 7 << "7 missions · 3 to your 10-mission milestone" << 2;
        QTest::newRow("five") << 5 << "5 missions · 5 to your 10-mission milestone" << 0;
        QTest::newRow("one") << 1 << "1 mission · 4 to your 5-mission milestone" << 1;
    }
    void milestones()
    {
        QFETCH(int, missions);
        QFETCH(QString, line);
        QFETCH(int, bar);
        std::unique_ptr<QWidget> panel(ArcadeStatsPanels::milestonePanel(ArcadeCategory::reading, missions));
        QCOMPARE(texts(panel.get(), "hub-milestone-name"), QStringList{"Reading"});
        QCOMPARE(texts(panel.get(), "hub-milestone-line"), QStringList{line});
        const QProgressBar *progress = panel->findChild<QProgressBar *>();
        // Compares the filled share rather than the raw value, so the bar's own maximum may change
        // without breaking the test.
        QCOMPARE(double(progress->value()) / progress->maximum(), bar / 5.0);
    }

    // Tests the two list functions without a page, as their order and limits are easiest to see on
    // plain ids.
    void bestsKeepFirstAppearanceAndRecentAreNewestFirst()
    {
        // Nine groups whose keys sort the other way round from their first appearance.
        QList<ArcadeGameSession> rounds;
        // Counting down gives content-9 the earliest time, 10:01, and content-1 the latest, 10:09.
        // An implementation that sorts by key would thus return the reverse order and fail.
        for (int group = 9; group >= 1; --group) {
            rounds.append(Round()
                              .id(QStringLiteral("round-%1").arg(group))
                              .content(QStringLiteral("content-%1").arg(group))
                              .at(practice_rounds::moment("2024-03-01T10:00:00Z") + std::chrono::minutes(10 - group))
                              .accurate(0.5)
                              .build());
        }
        // A later, better round of the first group takes its place, not a new one.
        rounds.append(Round().id("round-9-better").content("content-9").at("2024-03-02T10:00:00Z").accurate(0.9).build());
        const ArcadePlatformSnapshot played = insight_snapshots::snapshot({}, rounds);
        QStringList bests;
        for (const ArcadeGameSession &round : ArcadeStatsPanels::personalBests(played))
            bests.append(round.sessionId());
        // Nine groups are cut to eight, so the last to appear, content-1, drops out. The improved
        // round stands first because its group was first, although it was played a day later.
        QCOMPARE(bests, (QStringList{"round-9-better", "round-8", "round-7", "round-6", "round-5", "round-4", "round-3",
                                     "round-2"}));

        QList<ArcadeGameSession> thirteen;
        // These rounds differ only in their id, so the expected order comes from their position in
        // the list, with the end of the list as the newest.
        for (int i = 1; i <= 13; ++i)
            thirteen.append(Round().id(QString::number(i)).build());
        QStringList recent;
        for (const ArcadeGameSession &round : ArcadeStatsPanels::recentRounds(thirteen))
            recent.append(round.sessionId());
        // Twelve rounds are kept, and the oldest, with id 1, falls away.
        QCOMPARE(recent, (QStringList{"13", "12", "11", "10", "9", "8", "7", "6", "5", "4", "3", "2"}));
    }

    // Nothing is saved first, so each section has to show its empty text and the starting level
    // instead of staying blank.
    void statsPageOfANewPlayer()
    {
        auto screen = hub();
        QVERIFY(screen);
        screen->state().go(ArcadePlatformPage::stats);
        ArcadeStatsPage *page = shownPage<ArcadeStatsPage>(screen.get());
        QVERIFY(page);
        QCOMPARE(shownTexts(page, "hub-pill"),
                 QStringList({"0 games", "0 minutes played", "0 day streak", "Best streak 0"}));
        QCOMPARE(shownTexts(page, "hub-practice-level"), QStringList{"Practice level 1 · Starter"});
        QCOMPARE(shownTexts(page, "hub-practice-xp"), QStringList{"0 practice XP · 500 to your next practice level"});
        QCOMPARE(shownTexts(page, "hub-stats-choose"), QStringList{ArcadeStatsPanels::kChooseSkill});
        QCOMPARE(shownTexts(page, "hub-empty-text"),
                 QStringList({"Complete a mission to begin your first milestone.",
                              "Your first completed mission will start your story.", "Ready for your first mission?"}));
        QCOMPARE(shownTexts(page, "hub-section-title-text"),
                 QStringList({"Your mission milestones", "Personal bests", "Recent missions"}));

        // Two of the links lead to the same skills page, so the pairs are a list and not a map
        // from page to button.
        const QList<std::pair<QString, ArcadePlatformPage>> links = {
            {"hub-stats-insights", ArcadePlatformPage::skills},   {"hub-stats-sets", ArcadePlatformPage::skillPacks},
            {"hub-stats-skills", ArcadePlatformPage::skills},     {"hub-stats-badges", ArcadePlatformPage::achievements}};
        for (const auto &[name, target] : links) {
            // The click of the previous pass left the stats page, so the loop goes back and looks
            // the page up again before using it.
            screen->state().go(ArcadePlatformPage::stats);
            page = shownPage<ArcadeStatsPage>(screen.get());
            QTest::mouseClick(shownButton(page, name), Qt::LeftButton);
            QCOMPARE(screen->state().page(), target);
        }
    }

    // Follows saved rounds through counts, milestones, bests and recent rounds on one page. The
    // times matter: reading from 08:00, maths from 09:00 and the check at 10:00 fix the order of
    // appearance.
    void statsPageOfSavedRounds()
    {
        // Seven reading missions, five maths missions and a check round: thirteen rounds.
        for (int i = 0; i < 7; ++i)
            save(Round().id(QStringLiteral("reading-%1").arg(i)).game("word_rocket").accurate(0.5 + i / 20.0)
                     .at(practice_rounds::moment("2024-03-01T08:00:00Z") + std::chrono::minutes(i)));
        for (int i = 0; i < 5; ++i)
            save(Round().id(QStringLiteral("maths-%1").arg(i)).game("meteor_maths").level(i + 1)
                     .at(practice_rounds::moment("2024-03-01T09:00:00Z") + std::chrono::minutes(i)));
        save(Round().id("check").game("memory_check").at("2024-03-01T10:00:00Z"));
        auto screen = hub();
        QVERIFY(screen);
        screen->state().go(ArcadePlatformPage::stats);
        ArcadeStatsPage *page = shownPage<ArcadeStatsPage>(screen.get());
        QVERIFY(page);
        // The check adds its minute but is no game.
        QCOMPARE(shownTexts(page, "hub-pill").mid(0, 2), QStringList({"12 games", "13 minutes played"}));
        QCOMPARE(shownTexts(page, "hub-milestone-name"), QStringList({"Reading", "Maths"}));
        QCOMPARE(shownTexts(page, "hub-milestone-line"),
                 QStringList({"7 missions · 3 to your 10-mission milestone",
                              "5 missions · 5 to your 10-mission milestone"}));
        // Seven reading missions fill 2 / 5 = 0.4 of their bar, and five maths missions have just
        // reached a milestone, so 0.0.
        QList<double> bars;
        for (const QProgressBar *bar : page->findChildren<QProgressBar *>("hub-milestone-bar"))
            bars.append(double(bar->value()) / bar->maximum());
        QCOMPARE(bars, QList<double>({0.4, 0.0}));
        QVERIFY(shownTexts(page, "hub-empty-text").isEmpty());

        // Six maths groups and one reading group: the first eight groups to appear, as best tiles.
        const QList<ArcadeResultTile *> bests = page->findChild<QWidget *>("hub-stats-bests")->findChildren<ArcadeResultTile *>();
        QCOMPARE(bests.size(), 7);
        // The reading accuracies climb from 0.5 to 0.5 + 6 / 20 = 0.8, so the seventh round is the
        // best and stands for all seven.
        QCOMPARE(bests.first()->round().sessionId(), QStringLiteral("reading-6"));
        QVERIFY(bests.first()->best());
        // Both sections hold the same tile type, so each search starts at its own container to
        // keep the lists apart.
        const QList<ArcadeResultTile *> recent =
            page->findChild<QWidget *>("hub-stats-recent")->findChildren<ArcadeResultTile *>();
        QCOMPARE(recent.size(), 12);
        QCOMPARE(recent.first()->round().sessionId(), QStringLiteral("check"));
        // Newest first, the twelve are the check, five maths rounds and six reading rounds. That
        // leaves out the oldest, reading-0.
        QCOMPARE(recent.last()->round().sessionId(), QStringLiteral("reading-1"));

        // A recent round opens its result; Done closes it.
        QTest::mouseClick(recent.at(1), Qt::LeftButton);
        QPointer<QDialog> dialog = screen->findChild<QDialog *>("hub-result-dialog");
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QTest::mouseClick(dialog->findChild<QPushButton *>("hub-result-done"), Qt::LeftButton);
        // Accepts a dialog that is hidden as well as one that is deleted; the null test comes
        // first so that a deleted dialog is not touched.
        QTRY_VERIFY(!dialog || !dialog->isVisible());
    }

    // A reload must refresh the numbers without replacing the widget or losing the parent's
    // selection.
    void parentsPageKeepsTheChosenActivityThroughAReload()
    {
        save(Round().id("maths-1").game("meteor_maths"));
        save(Round().id("rocket-1").game("word_rocket").at("2024-03-01T11:00:00Z"));
        auto screen = hub();
        QVERIFY(screen);
        screen->state().go(ArcadePlatformPage::support);
        // The guarded pointer shows whether the reload destroyed the widget: it would then be null
        // at the later check.
        QPointer<ArcadeDetailedStats> stats = screen->findChild<ArcadeDetailedStats *>();
        QVERIFY(stats);
        QCOMPARE(shownTexts(stats, "stats-count"), QStringList{"2 saved rounds in English"});
        stats->chooseActivity(QStringLiteral("meteor_maths"));
        QCOMPARE(shownTexts(stats, "stats-count"), QStringList{"1 saved round in English"});

        // A round saved elsewhere reaches the page on the next load; the choice stays.
        save(Round().id("maths-2").game("meteor_maths").at("2024-03-01T12:00:00Z"));
        // The round went straight to the store, so the open hub does not know of it until it loads
        // again.
        awaitTask(screen->state().load());
        QVERIFY(hubPageSettled(screen->state()));
        QVERIFY(stats);
        QVERIFY(shownPage<ArcadeDetailedStats>(screen.get()) == stats);
        QCOMPARE(stats->selectedActivity(), std::optional<QString>("meteor_maths"));
        // Three rounds are stored by now, so a count of 2 shows that the reload kept the
        // meteor_maths choice.
        QCOMPARE(shownTexts(stats, "stats-count"), QStringList{"2 saved rounds in English"});
    }

    void checksPage_data()
    {
        QTest::addColumn<bool>("restricted");
        QTest::newRow("open") << false;
        QTest::newRow("restricted") << true;
    }

    // The same page is checked with and without the restriction. The cards and the practice button
    // are there in both cases; the button for parents is not.
    void checksPage()
    {
        QFETCH(bool, restricted);
        auto screen = hub(restricted);
        QVERIFY(screen);
        screen->state().go(ArcadePlatformPage::assess);
        ArcadeChecksPage *page = shownPage<ArcadeChecksPage>(screen.get());
        QVERIFY(page);
        QStringList checks;
        for (const ArcadeGameCard *card : page->findChildren<ArcadeGameCard *>())
            checks.append(card->game().id);
        QCOMPARE(checks, QStringList({"quick_reading_check", "attention_profile", "maths_profile", "memory_check"}));
        QCOMPARE(shownTexts(page, "hub-section-title-text"), QStringList{"Saved Skill Checks"});
        QVERIFY(page->findChild<ArcadeAssessmentHistory *>());
        if (!restricted) {
            // A check card opens its sheet; starting there asks the hub to launch it.
            QSignalSpy started(screen.get(), &ArcadePlatformScreen::gameRequested);
            // Index 3 is memory_check, the last id in the order compared above.
            QTest::mouseClick(page->findChildren<ArcadeGameCard *>().at(3), Qt::LeftButton);
            ArcadeGameDetail *detail = nullptr;
            // The sheet may appear only after some events have run, so the wait looks again each
            // time and keeps the pointer it finds for the next step.
            QVERIFY(QTest::qWaitFor([&] { return (detail = screen->findChild<ArcadeGameDetail *>()) != nullptr; }));
            QTest::mouseClick(detail->startButton(), Qt::LeftButton);
            QCOMPARE(started.size(), 1);
            QCOMPARE(started.first().at(0).value<ArcadeGameDefinition>().id, QStringLiteral("memory_check"));
            QTRY_VERIFY(!screen->findChild<ArcadeGameDetail *>());
            // Looked up again after the sheet has closed, so that the checks below work on the
            // page shown now.
            page = shownPage<ArcadeChecksPage>(screen.get());
        }
        // Turns the button's presence into a bool, so one line covers both rows: present when
        // open, absent when restricted.
        QCOMPARE(shownButton(page, "hub-checks-parents") != nullptr, !restricted);
        QTest::mouseClick(shownButton(page, "hub-checks-practice"), Qt::LeftButton);
        QCOMPARE(screen->state().page(), ArcadePlatformPage::skillPacks);
        if (!restricted) {
            // The practice button has just led to another page, so the test returns to the checks
            // before it tries the button for parents.
            screen->state().go(ArcadePlatformPage::assess);
            page = shownPage<ArcadeChecksPage>(screen.get());
            QCOMPARE(shownButton(page, "hub-checks-parents")->text(), QStringLiteral("Information for parents"));
            QTest::mouseClick(shownButton(page, "hub-checks-parents"), Qt::LeftButton);
            QCOMPARE(screen->state().page(), ArcadePlatformPage::support);
        }
    }
};

// The class uses Q_OBJECT inside a .cpp, so the generated .moc has to be included after it in the
// same source.
KESTROVA_WIDGET_TEST_MAIN(ArcadeHubChecksStatsTest)

#include "arcade_hub_checks_stats_test.moc"
