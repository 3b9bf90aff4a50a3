/*
 * Builds the hub's result tile, its dialog and the statistics blocks from made-up rounds and
 * totals, then reads labels and bars back by object name and compares them with the exact text a
 * player sees. Rounds come from a chained builder whose defaults, such as difficulty 2 and 60
 * seconds, fill in what a test row leaves out. Slots ending in _data supply the rows for the slot
 * of the same name. Dates in the expected text depend on the time zone that is set before the
 * first test.
 */
#include "../arcade_practice_rounds.h"
#include "../services/insight_snapshots.h"
#include "test_environment.h"

#include "arcade/platform/pages/arcade_result_tile.h"
#include "arcade/platform/pages/arcade_stats_blocks.h"
#include "utils/ordered_json.h"
#include "core/kestrova_application.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <ctime>

using practice_rounds::Round;

namespace {

// Goes through the JSON form, so the tests also cover how DevelopmentalProgress reads these field
// names. evidenceCount is what the block shows as the number of rounds.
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

// Searches the whole tree below root. When no label has that name the list is empty, which is how
// the tests below check that something is not shown.
QStringList texts(const QWidget *root, const QString &name)
{
    QStringList found;
    for (const QLabel *label : root->findChildren<QLabel *>(name))
        found.append(label->text());
    return found;
}

} // namespace

class ArcadeHubChecksStatsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Days and months are read in local time: two hours ahead of UTC here.
        qputenv("TZ", "Africa/Johannesburg");
        // Makes the C library read TZ again; setting the variable alone need not change a zone
        // already in use.
        tzset();
    }

    void resultTile_data()
    {
        QTest::addColumn<ArcadeGameSession>("round");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("result");
        // 7 of 8 is 87.5%, shown as 88%. The time is rounded to whole seconds: 59499 ms gives 59,
        // while the 59500 ms of the next row gives 60.
        QTest::newRow("7 of 8 without an accuracy") << Round().score(7, 8).lasting(59499).build()
                                                    << "Meteor Maths" << "Difficulty 2 · 59 sec · 1/3" << "88%";
        QTest::newRow("half a second rounds up") << Round().accurate(0.5).lasting(59500).level(4).build()
                                                 << "Meteor Maths" << "Difficulty 4 · 60 sec · 1/3" << "50%";
        // With no attempts there is nothing to divide by, so a word stands where the percentage
        // would be.
        QTest::newRow("no attempt, no accuracy") << Round().score(0, 0).build()
                                                 << "Meteor Maths" << "Difficulty 2 · 60 sec · 1/3" << "Saved";
        // 23:30 UTC on 31 March is 01:30 on 1 April at two hours ahead, hence 1/4, day before
        // month; read in UTC it would be 31/3. The row also covers a game id that gets the general
        // title.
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
        ArcadeResultTile tile(round);
        QCOMPARE(tile.findChild<QLabel *>("hub-result-title")->text(), title);
        QCOMPARE(tile.findChild<QLabel *>("hub-result-subtitle")->text(), subtitle);
        QCOMPARE(tile.findChild<QLabel *>("hub-result-value")->text(), result);
    }

    void resultDialog_data()
    {
        QTest::addColumn<ArcadeGameSession>("round");
        QTest::addColumn<QStringList>("lines");
        // The lines common to all rows; a row adds only what its own round should bring.
        const QStringList base{"Saved on this device", "6 correct · 2 incorrect", "8 attempts · difficulty 2",
                               "30 practice XP"};
        // Kept const and copied with Round(rewarded) where a metric is added, so the mark of one
        // row cannot leak into the next. The 2500 is in thousandths and reads as 2.5 Revez.
        const Round rewarded = Round().earning(30, 12, 2500);
        QTest::newRow("confirmed rewards") << Round(rewarded).metric("rewardConfirmed", 1).build()
                                           << base + QStringList{"12 confirmed XP · 2.5 confirmed Revez"};
        // The same amounts as above, but without rewardConfirmed set to 1 the confirmed line must
        // stay out; the next row shows that 0 does not count as the mark.
        QTest::newRow("amounts without the mark") << rewarded.build() << base;
        QTest::newRow("another mark value") << Round(rewarded).metric("rewardConfirmed", 0).build() << base;
        // 812.5 ms rounds up to 813. A recorded count of 0 still gets its line, unlike signals
        // that were not recorded at all.
        QTest::newRow("signals recorded")
            << Round().earning(30, 0, 0).responses(812.5, 3, 0).build()
            << base + QStringList{"Median response: 813 ms", "Missed signals: 3", "Distractor responses: 0"};
    }
    void resultDialog()
    {
        QFETCH(ArcadeGameSession, round);
        QFETCH(QStringList, lines);
        QWidget host;
        host.show();
        ArcadeResultTile *tile = new ArcadeResultTile(round, true, &host);
        // The click must return while the dialog is open; a dialog run with exec() would hold the
        // test here.
        QTest::mouseClick(tile, Qt::LeftButton);
        // QPointer turns null when the dialog is destroyed, so the last check asks for deletion
        // and not just for a hidden window.
        QPointer<QDialog> dialog = host.findChild<QDialog *>("hub-result-dialog");
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel *>("hub-result-dialog-body")->text().split('\n'), lines);
        QTest::mouseClick(dialog->findChild<QPushButton *>("hub-result-done"), Qt::LeftButton);
        // Deletion may wait for the event loop, so this keeps handling events until the pointer is
        // null or the time runs out.
        QTRY_VERIFY(!dialog);
    }

    void practiceLevel_data()
    {
        QTest::addColumn<qint64>("xp");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("bar");
        QTest::newRow("no practice yet") << qint64(0) << "Practice level 1 · Starter"
                                         << "0 practice XP · 500 to your next practice level" << 0;
        // 4500 is exactly where level 6 starts: the bar is empty and the full 1500 lies ahead.
        QTest::newRow("first Legend") << qint64(4500) << "Practice level 6 · Legend"
                                      << "4500 practice XP · 1500 to your next practice level" << 0;
        // Level 7 runs from 6000 to 7500, so 6750 is 750 of 1500, half way. The bar counts in
        // thousandths, hence 500.
        QTest::newRow("Legend 2, halfway") << qint64(6750) << "Practice level 7 · Legend 2"
                                           << "6750 practice XP · 750 to your next practice level" << 500;
    }
    void practiceLevel()
    {
        QFETCH(qint64, xp);
        QFETCH(QString, level);
        QFETCH(QString, line);
        QFETCH(int, bar);
        // The panel is made without a parent, so the test owns it and has to delete it.
        std::unique_ptr<QWidget> panel(ArcadeStatsBlocks::practiceProgress(xp));
        QCOMPARE(texts(panel.get(), "hub-practice-level"), QStringList{level});
        QCOMPARE(texts(panel.get(), "hub-practice-xp"), QStringList{line});
        QCOMPARE(panel->findChild<QProgressBar *>()->value(), bar);
    }

    void progressRowsOfTheProfileLanguage()
    {
        // The Afrikaans row sits between the two English ones, so the result shows both that it is
        // left out and that the others keep their order. Step 4 of the first game reads as content
        // tier 2, while step 2 of the last reads as practice step 2.
        const QList<DevelopmentalProgress> rows{progressRow("story_detective", "ready", 4, 9, "en"),
                                                progressRow("meteor_maths", "practising", 3, 2, "af"),
                                                progressRow("cargo_recall", "consistent", 2, 5, "en")};
        std::unique_ptr<QWidget> block(ArcadeStatsBlocks::developmentalProgress(rows, "en"));
        QCOMPARE(texts(block.get(), "hub-stats-progress-line"),
                 (QStringList{"READY TO TRY NEXT · Content tier 2 · 9 rounds · EN",
                              "CONSISTENT · Practice step 2 · 5 rounds · EN"}));
        QVERIFY(texts(block.get(), "hub-stats-choose").isEmpty());

        // Only another language's rows: nothing listed, and no invitation either.
        std::unique_ptr<QWidget> other(ArcadeStatsBlocks::developmentalProgress(rows.mid(1, 1), "en"));
        QVERIFY(texts(other.get(), "hub-stats-progress-line").isEmpty());
        QVERIFY(texts(other.get(), "hub-stats-choose").isEmpty());
        // The invitation to choose a skill appears only when there are no rows in any language.
        std::unique_ptr<QWidget> none(ArcadeStatsBlocks::developmentalProgress({}, "en"));
        QCOMPARE(texts(none.get(), "hub-stats-choose"), QStringList{ArcadeStatsBlocks::kChooseSkill});
    }

    void milestones_data()
    {
        QTest::addColumn<int>("missions");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("bar");
        // Milestones lie 5 missions apart and the bar counts from the last one: 7 is 2 past 5,
        // with 3 left to 10.
        QTest::newRow("seven") << 7 << "7 missions · 3 to your 10-mission milestone" << 2;
        // Reaching a milestone starts the next stretch at once, so 5 gives an empty bar and not a
        // full one.
        QTest::newRow("five") << 5 << "5 missions · 5 to your 10-mission milestone" << 0;
        QTest::newRow("one") << 1 << "1 missions · 4 to your 5-mission milestone" << 1;
    }
    void milestones()
    {
        QFETCH(int, missions);
        QFETCH(QString, line);
        QFETCH(int, bar);
        std::unique_ptr<QWidget> panel(ArcadeStatsBlocks::milestonePanel(ArcadeCategory::reading, missions));
        QCOMPARE(texts(panel.get(), "hub-milestone-name"), QStringList{"Reading"});
        QCOMPARE(texts(panel.get(), "hub-milestone-line"), QStringList{line});
        const QProgressBar *progress = panel->findChild<QProgressBar *>();
        // Compares the filled share, so the bar may use any scale; 2 of 5 and 400 of 1000 both
        // pass. The cast avoids whole-number division.
        QCOMPARE(double(progress->value()) / progress->maximum(), bar / 5.0);
    }

    void bestsKeepFirstAppearanceAndRecentAreNewestFirst()
    {
        // Nine groups whose keys sort the other way round from their first appearance.
        QList<ArcadeGameSession> rounds;
        // Group 9 is played first, at 10:01, and group 1 last, at 10:09.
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
        for (const ArcadeGameSession &round : ArcadeStatsBlocks::personalBests(played))
            bests.append(round.sessionId());
        // Only eight groups are kept. The ninth to appear, content-1, drops out, and
        // round-9-better leads because 0.9 beats 0.5 in the group that appeared first.
        QCOMPARE(bests, (QStringList{"round-9-better", "round-8", "round-7", "round-6", "round-5", "round-4", "round-3",
                                     "round-2"}));

        // These rounds differ only in their id, so the expected order comes from their place in
        // the list, last one first. Twelve are kept and "1", the earliest, falls away.
        QList<ArcadeGameSession> thirteen;
        for (int i = 1; i <= 13; ++i)
            thirteen.append(Round().id(QString::number(i)).build());
        QStringList recent;
        for (const ArcadeGameSession &round : ArcadeStatsBlocks::recentRounds(thirteen))
            recent.append(round.sessionId());
        QCOMPARE(recent, (QStringList{"13", "12", "11", "10", "9", "8", "7", "6", "5", "4", "3", "2"}));
    }
};

// Supplies main(). The .moc include after it is needed because the Q_OBJECT class is declared in a
// .cpp file.
KESTROVA_WIDGET_TEST_MAIN(ArcadeHubChecksStatsTest)

#include "arcade_hub_checks_stats_test.moc"
