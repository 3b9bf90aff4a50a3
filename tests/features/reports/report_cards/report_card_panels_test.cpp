/*
 * Builds the panels of the report cards page as real widgets, shows them at chosen widths, view
 * modes and text scales, and checks the texts, layouts and callbacks that result. PanelHost puts a
 * panel into a shown window inside a dashboard scope, because visibility and width-dependent
 * layout settle there. Session data are plain rows made by sessionRow, and sessionCard connects a
 * card to recording callbacks, so tests can count clicks and inspect the rows handed on. Rules
 * such as initials, column counts and tooltips run from tables of cases. Child widgets are looked
 * up by type, object name or label, so a change to those names shows up here.
 */
#include "test_environment.h"

#include "features/reports/report_cards/lesson_history/lesson_history_action.h"
#include "features/reports/report_cards/report_card_header_panels.h"
#include "features/reports/report_cards/report_card_panels.h"
#include "features/reports/report_cards/report_card_rows.h"
#include "features/reports/report_cards/report_card_session_card.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "kit/ui/reduced_motion.h"
#include "kit/ui/text_scale.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {
// A window of the given width holding `panel` inside a dashboard scope.
struct PanelHost
{
    // The layout gives the panel a parent inside the window, so tests create panels with new and
    // do not delete them. The host must stay in scope for as long as its panel is used.
    PanelHost(QWidget *panel, int width, DashboardViewMode mode = DashboardViewMode::colourful, double scale = 1)
    {
        auto *inner = new QWidget();
        auto *column = new QVBoxLayout(inner);
        column->addWidget(panel);
        // Takes up the spare height, so the panel is not stretched over the 900 px of the window.
        column->addStretch(1);
        window = std::make_unique<DashboardViewScope>(mode, DashboardPalette::forMode(mode), inner);
        // Scale and width are set before the window is shown, so the first visible layout already
        // follows them.
        setTextScaleFactor(window.get(), scale);
        window->resize(width, 900);
        window->show();
        // Delivers the pending show and layout events, so a test can read sizes and visibility
        // straight after building the host.
        QCoreApplication::processEvents();
    }

    std::unique_ptr<DashboardViewScope> window;
};

// Takes extra by value and completes it; type, date_taken and session_id replace entries of the
// same name. The session is fixed to s1, the id that sessionCard passes.
QVariantMap sessionRow(const QString &type, const QString &date, QVariantMap extra = {})
{
    extra.insert(QStringLiteral("type"), type);
    extra.insert(QStringLiteral("date_taken"), date);
    extra.insert(QStringLiteral("session_id"), QStringLiteral("s1"));
    return extra;
}

// The arguments of one details callback. sessionCard fills it by position, so the order of the
// fields matters.
struct DetailsCall
{
    QString title;
    QList<QVariantMap> rows;
    QString filterKey;
};

// The recorders are shared pointers copied into the callbacks, so they live at least as long as
// the card. Null means that the test does not record.
PlaySessionCard *sessionCard(const QList<QVariantMap> &rows, std::shared_ptr<QList<DetailsCall>> calls = nullptr,
                             std::shared_ptr<int> toggles = nullptr)
{
    // Fixed inputs that the tests read back: number 3 for the title, id s1, level 4, and a
    // learning language that gives way to the language of a row.
    return new PlaySessionCard(
        false,
        [toggles]() {
            if (toggles)
                ++*toggles;
        },
        3, QStringLiteral("s1"), rows, QVariantMap{{"online_level", "4"}, {"learning_language", "en"}},
        [](const QVariantMap &row, const QString &key) { return matchesType(row, key); },
        [calls](const QString &title, const QList<QVariantMap> &detailRows, const QString &key) {
            if (calls)
                calls->append({title, detailRows, key});
        },
        []() {});
}
} // namespace

class ReportCardPanelsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initialsFollowTheNameRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        // Runs of blanks separate words just once, and two words are used at most, so the W of the
        // third is left out.
        QTest::newRow("three words, blank runs") << "  ann   van  wyk " << "AV";
        QTest::newRow("one word") << "bo" << "B";
        // Without any letter the badge falls back to S, whereas a dash is a word like any other
        // and stays a dash.
        QTest::newRow("blanks only") << "   " << "S";
        QTest::newRow("dash") << "-" << "-";
    }

    void initialsFollowTheNameRules()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(StudentAvatarBadge::initialsFrom(name), initials);
    }

    void theHeaderShowsItsFallbacks()
    {
        // The student has no name and no language, which brings up the dash for name and initials
        // and the "--" in the language pill.
        auto *card = new HeaderSummaryCard(QVariantMap{{"slug", "kid-a"}, {"online_level", "3"}}, {}, {}, false, false);
        PanelHost host(card, 900);
        QCOMPARE(card->name(), QStringLiteral("-"));
        QCOMPARE(card->avatar()->initials(), QStringLiteral("-"));
        QStringList pills;
        for (const MetaPill *pill : card->findChildren<MetaPill *>())
            pills << pill->text();
        // The pills are compared as a list, so their order is checked along with their texts.
        QCOMPARE(pills, (QStringList{"Level: 3", "Language: --", "Student ID: kid-a"}));
        QVERIFY(card->pillsUnderName());
        // The last flag is false here, so the card has no key figures;
        // theOverviewHeaderShowsKeyFiguresAndGames passes true.
        QVERIFY(!card->keyFigures());
        host.window->resize(560, 900);
        // The new layout may need another turn of the event loop after the resize, so the check is
        // repeated until it holds.
        QTRY_VERIFY(!card->pillsUnderName());

        const QList<QVariantMap> rows{{{"date_taken", "2026-03-04T23:30:00Z"}}, {{"date", "2026-03-09T08:00:00+02:00"}},
                                      {{"date_taken", "not a date"}}};
        // Dates are read from date_taken as well as from date. 9 March is later than 4 March
        // although it stands second, and the unreadable third row is skipped.
        QCOMPARE(HeaderSummaryCard::latestSessionDate(rows), QStringLiteral("2026-03-09"));
        // With no readable date at all, the result is "--" rather than the raw text.
        QCOMPARE(HeaderSummaryCard::latestSessionDate({{{"date", "soon"}}}), QStringLiteral("--"));
    }

    void theLoadStatusShowsItsState()
    {
        int retries = 0;
        // Both flags are set. The running check decides the text and removes the retry button,
        // while the glyph still shows the problem colour.
        auto *both = new ReportLoadStatus(true, true, [&retries]() { ++retries; });
        PanelHost bothHost(both, 700);
        QCOMPARE(both->text(), QStringLiteral("Checking for updates. Saved results stay available."));
        QCOMPARE(both->glyph()->color(), ReportLoadStatus::kProblemColor);
        QVERIFY(!both->retryButton());

        auto *problem = new ReportLoadStatus(false, true, [&retries]() { ++retries; });
        PanelHost problemHost(problem, 700);
        QCOMPARE(problem->text(), QStringLiteral("Some updates are unavailable. You can still use saved reports."));
        QCOMPARE(problem->glyph()->color(), ReportLoadStatus::kProblemColor);
        // Once the check is over, the problem gets its own text and a button that leads to the
        // callback.
        QTest::mouseClick(problem->retryButton(), Qt::LeftButton);
        QCOMPARE(retries, 1);

        // Hosted in classic mode, so the glyph and the fill take their colours from the classic
        // palette.
        auto *ready = new ReportLoadStatus(false, false, {});
        PanelHost readyHost(ready, 700, DashboardViewMode::classic);
        QCOMPARE(ready->text(), QStringLiteral("Reports are ready. You can refresh for the latest results."));
        QCOMPARE(ready->glyph()->color(), DashboardPalette::classic().text);
        QCOMPARE(ready->fillColor(), DashboardPalette::classic().surface);
        // fromRgba reads the number as AARRGGBB, so the alpha is 0xED, or 237 of 255. The plain
        // QColor constructor would ignore that part and give an opaque colour.
        QCOMPARE(problem->fillColor(), QColor::fromRgba(0xED16243B));
    }

    void navigationFollowsTheWindowWidth()
    {
        QStringList chosen;
        const auto select = [&chosen](const QString &key) { chosen << key; };
        // The third argument switches on the note about filtered results, which is looked up by
        // its object name below.
        auto *narrow = new NavigationCard("results", select, true, new LessonHistoryAction("kid-a", "Ann", true));
        PanelHost narrowHost(narrow, 460);
        QVERIFY(narrow->usesDropDown());
        QVERIFY(narrow->dropDown()->isVisible());
        // The segment buttons exist at this width too and are merely hidden, so they can still be
        // asked for by key.
        QVERIFY(!narrow->segmentButton("results")->isVisible());
        QVERIFY(!narrow->historyBesideTitle());
        // Below the title the button fills the row: the card's width less a margin on both sides,
        // with 8 px of tolerance.
        QVERIFY(narrow->lessonHistoryButton()->width() > narrow->width() - 2 * PanelCard::kMargin - 8);
        QCOMPARE(narrow->dropDown()->currentText(), QStringLiteral("Results"));
        QCOMPARE(narrow->dropDown()->count(), 5);
        // Setting the index from code does not make QComboBox emit activated, which it keeps for
        // choices by the user, so the test emits it by hand. The single entry in chosen shows that
        // the index change alone does not call back.
        narrow->dropDown()->setCurrentIndex(1);
        Q_EMIT narrow->dropDown()->activated(1);
        QCOMPARE(chosen, QStringList{"shared"});
        QVERIFY(narrow->findChild<QLabel *>("reportFilteredNote"));

        auto *wide = new NavigationCard("dashboard", select, false, new LessonHistoryAction("kid-a", "Ann", true));
        PanelHost wideHost(wide, 700);
        QVERIFY(!wide->usesDropDown());
        QVERIFY(wide->historyBesideTitle());
        QVERIFY(!wide->findChild<QLabel *>("reportFilteredNote"));
        // The current chip is filled and still calls back.
        QPushButton *current = wide->segmentButton("dashboard");
        // Samples a point 5 px from the left at half height, where the fill of the chip should
        // show rather than its label.
        const QImage picture = current->grab().toImage();
        QCOMPARE(picture.pixelColor(5, picture.height() / 2).rgb(), NavigationCard::kSelectedChip.rgb());
        QTest::mouseClick(current, Qt::LeftButton);
        QTest::mouseClick(wide->segmentButton("sessions"), Qt::LeftButton);
        // "shared" comes from the narrow card above, as both cards append to the same list.
        QCOMPARE(chosen, (QStringList{"shared", "dashboard", "sessions"}));

        // Large text moves the button below again.
        auto *scaled = new NavigationCard("dashboard", select, false, new LessonHistoryAction("kid-a", "Ann", true));
        // Same 700 px as the wide card, so the text scale of 1.5 alone pushes the button down.
        PanelHost scaledHost(scaled, 700, DashboardViewMode::colourful, 1.5);
        QVERIFY(!scaled->historyBesideTitle());
    }

    void theGridColumnsFollowWidthAndScale_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("columns");
        // The same 900 px give three columns at normal text and one at double size, as larger text
        // needs wider tiles.
        QTest::newRow("900 at 1") << 900 << 1.0 << 3;
        QTest::newRow("900 at 2") << 900 << 2.0 << 1;
        QTest::newRow("1012 at 1") << 1012 << 1.0 << 4;
        // Four is the upper bound: nearly twice the width of the case above brings no fifth
        // column.
        QTest::newRow("2000 at 1") << 2000 << 1.0 << 4;
        // The lower bound is one column, even where the width is small.
        QTest::newRow("100 at 1") << 100 << 1.0 << 1;
    }

    void theGridColumnsFollowWidthAndScale()
    {
        QFETCH(int, width);
        QFETCH(double, scale);
        QFETCH(int, columns);
        QCOMPARE(ReportMetricGrid::columnsFor(width, scale), columns);
    }

    void eightTilesInThreeColumnsMakeThreeRows()
    {
        QList<QWidget *> tiles;
        for (int i = 0; i < 8; ++i)
            tiles << new KpiTile(QStringLiteral("Tile %1").arg(i), QStringLiteral("%1").arg(i), "emblem-ok");
        auto *grid = new ReportMetricGrid(tiles);
        auto host = std::make_unique<QWidget>();
        // Done before the host is shown, because a child added to a visible parent stays hidden
        // until it is shown itself.
        grid->setParent(host.get());
        host->show();
        grid->resize(900, 400);
        QTRY_COMPARE(grid->columnCount(), 3);
        QCOMPARE(grid->rowCount(), 3);
        // Three rows of three make nine cells, and eight tiles leave one of them empty.
        QCOMPARE(grid->emptyCellCount(), 1);
        // Tiles 0 and 2 share the first row and must be equally high; tiles 0 and 1 are neighbours
        // and must be equally wide.
        QCOMPARE(tiles.at(0)->height(), tiles.at(2)->height());
        QCOMPARE(tiles.at(0)->width(), tiles.at(1)->width());
    }

    void theOverviewHeaderShowsKeyFiguresAndGames()
    {
        // Newest first: the first row supplies the current figures and the second the previous
        // ones.
        const QList<QVariantMap> rows{
            {{"type", "reading"}, {"reading_wpm", 112}, {"date_taken", "2026-03-05T10:00:00"}, {"session_id", "a"}},
            {{"type", "reading"}, {"reading_wpm", 90}, {"date_taken", "2026-03-01T10:00:00"}, {"session_id", "b"}}};
        auto *card = new HeaderSummaryCard(QVariantMap{{"slug", "kid-a"}, {"name", "Ann"}}, rows, {}, false, true);
        PanelHost host(card, 1012);
        QStringList labels;
        QHash<QString, KpiTile *> tiles;
        // The list keeps the order for the comparison below, while the hash gives access to a tile
        // by its label.
        for (KpiTile *tile : card->keyFigures()->findChildren<KpiTile *>()) {
            labels << tile->label();
            tiles.insert(tile->label(), tile);
        }
        QCOMPARE(labels, (QStringList{"Completed Sessions", "Total Results", "Latest Session", "Reading WPM",
                                      "Perceptual reading LPM", "Comprehension", "Spelling", "Perceptual spelling"}));
        QCOMPARE(tiles.value("Total Results")->value(), QStringLiteral("2"));
        QCOMPARE(tiles.value("Latest Session")->value(), QStringLiteral("2026-03-05"));
        QCOMPARE(tiles.value("Reading WPM")->value(), QStringLiteral("112"));
        // 90 is the speed of the older row. No tested speed is among the rows, so that part shows
        // "--".
        QCOMPARE(tiles.value("Reading WPM")->findChild<QLabel *>("kpiSubLine")->text(),
                 QStringLiteral("Previous 90 \u00B7 Tested --"));
        QCOMPARE(tiles.value("Spelling")->findChild<QLabel *>("kpiSubLine")->text(), QStringLiteral("Previous --"));
        // The words are spelled out in the sub line, so the value contains no abbreviation that a
        // tooltip would have to explain.
        QVERIFY(tiles.value("Reading WPM")->toolTip().isEmpty());

        // The summary is not ready: every game figure is "--", the memory level too; closed at first.
        QVERIFY(!card->gameFigures()->isVisible());
        for (KpiTile *tile : card->gameFigures()->findChildren<KpiTile *>())
            QCOMPARE(tile->value(), QStringLiteral("--"));
        QTest::mouseClick(card->gamesToggle(), Qt::LeftButton);
        QVERIFY(card->gameFigures()->isVisible());

        StudentGameSummary summary;
        summary.totalXp = 1300;
        summary.memoryLevel = 7;
        bool reported = false;
        // The three flags say that the summary is ready, that the key figures are wanted and that
        // the games section starts open.
        auto *ready = new HeaderSummaryCard(QVariantMap{{"slug", "kid-a"}}, rows, summary, true, true, true,
                                            [&reported](bool open) { reported = !open; });
        PanelHost readyHost(ready, 1012);
        QVERIFY(ready->gameFigures()->isVisible());
        QHash<QString, QString> games;
        for (KpiTile *tile : ready->gameFigures()->findChildren<KpiTile *>())
            games.insert(tile->label(), tile->value());
        // The rank is derived from the total: 1300 XP give rank 3 and its name.
        QCOMPARE(games.value("Overall Rank"), QStringLiteral("Achiever · Rank 3"));
        QCOMPARE(games.value("Memory Level"), QStringLiteral("7/20"));
        QCOMPARE(games.value("Total XP"), QStringLiteral("1300"));
        QTest::mouseClick(ready->gamesToggle(), Qt::LeftButton);
        // The section was open, so the click closes it and the callback gets false, which sets
        // reported to true. A missing call, or one with true, would leave it false.
        QVERIFY(reported);
    }

    void abbreviationsGiveTheirTooltip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("current and previous") << "C: 90 P: 80" << "C = Current\nP = Previous";
        // The lines of the tooltip have a fixed order, current, tested, previous, whatever the
        // order in the value.
        QTest::newRow("all three, any order") << "P: 1 T: 2 C: 3" << "C = Current\nT = Tested\nP = Previous";
        QTest::newRow("none") << "90" << QString();
    }

    void abbreviationsGiveTheirTooltip()
    {
        QFETCH(QString, value);
        QFETCH(QString, message);
        // A missing message is turned into empty text, so one column of the table serves this
        // check and the tile's toolTip, which is empty when none is set.
        QCOMPARE(abbreviationTooltipMessage(value).value_or(QString()), message);
        QCOMPARE(KpiTile("Label", value, "emblem-ok").toolTip(), message);
    }

    void sessionChipsShowTheActivities_data()
    {
        QTest::addColumn<QList<QVariantMap>>("rows");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("value");
        const QList<QVariantMap> reading{
            sessionRow("reading", "2026-03-05T10:00:00", {{"reading_wpm", 110}, {"story", "Fox"}}),
            sessionRow("reading_test", "2026-03-04T10:00:00", {{"reading_wpm", 95}, {"story", "Owl"}})};
        // Both row types feed this chip. The 110 of the first row is overwritten by the 95 of the
        // second, although the second is older.
        QTest::newRow("reading: the last row scanned wins") << reading << "Reading" << "95 WPM";
        QTest::newRow("comprehension missing") << reading << "Comprehension" << "--";
        QTest::newRow("perceptual spelling with score")
            << QList<QVariantMap>{sessionRow("perceptual_spelling", "2026-03-05T10:00:00", {{"story", "L1A"}, {"score", 80}})}
            << "Perceptual Spelling" << "L1A 80%";
        // A time takes the place of the score: the 80% is not shown, and 1500.4 is rounded to
        // 1500.
        QTest::newRow("perceptual spelling with time")
            << QList<QVariantMap>{sessionRow("perceptual_spelling", "2026-03-05T10:00:00",
                                             {{"story", "L1A"}, {"score", 80}, {"percept_spelling_ms", 1500.4}})}
            << "Perceptual Spelling" << "L1A @ 1500 ms";
        // percept_spelling_ms is present but unreadable, so the search stops there, the 900 under
        // ms is not tried and the score is shown instead.
        QTest::newRow("a time that is no number hides the later keys")
            << QList<QVariantMap>{sessionRow("perceptual_spelling", "2026-03-05T10:00:00",
                                             {{"story", "L1A"}, {"score", 80}, {"percept_spelling_ms", "soon"}, {"ms", 900}})}
            << "Perceptual Spelling" << "L1A 80%";
        // A time given as text is read as a number too, and its half is rounded up: "2400.5" gives
        // 2401. Unlike perceptual spelling, this chip shows time and score together.
        QTest::newRow("spelling with time")
            << QList<QVariantMap>{sessionRow("spelling", "2026-03-05T10:00:00", {{"score", 70}, {"spelling_ms", "2400.5"}})}
            << "Spelling" << "2401 ms | 70%";
        QTest::newRow("advanced perceptual reading")
            << QList<QVariantMap>{sessionRow("perceptual_reading_lpm", "2026-03-05T10:00:00", {{"story", "ML51"}, {"lpm", 42}})}
            << "Perceptual Reading" << "ML51 @ 42 LPM \u2022 Advanced";
        // With neither a story nor a speed to show, the chip still reports that the activity took
        // place.
        QTest::newRow("perceptual reading without speed")
            << QList<QVariantMap>{sessionRow("perceptual_reading", "2026-03-05T10:00:00", {{"total_questions", 3}})}
            << "Perceptual Reading" << "Done";
        // The title stands in for the story that this row lacks.
        QTest::newRow("sight words without time")
            << QList<QVariantMap>{sessionRow("perceptual_spelling_adv", "2026-03-05T10:00:00", {{"title", "DA1"}})}
            << "Sight Words" << "DA1";
        // One row serves two cases: it marks its own activity as done and must leave the other
        // chip at "--".
        const QList<QVariantMap> eyes{sessionRow("eye_kinetics_done", "2026-03-05T10:00:00")};
        QTest::newRow("eye kinetics done") << eyes << "EyeK" << "Done";
        QTest::newRow("write words not done") << eyes << "WriteWords" << "--";
    }

    void sessionChipsShowTheActivities()
    {
        QFETCH(QList<QVariantMap>, rows);
        QFETCH(QString, chip);
        QFETCH(QString, value);
        auto *card = sessionCard(rows);
        PanelHost host(card, 900);
        // Fails here if no chip has this label, before the pointer is used in the next line.
        QVERIFY(card->chip(chip));
        QCOMPARE(card->chip(chip)->value(), value);
    }

    void theSessionCardHeaderAndActions()
    {
        // The newest row supplies the date line. The headline comes from the reading row, even
        // though the spelling row is newer and has a story as well.
        const QList<QVariantMap> rows{
            sessionRow("spelling", "2026-03-05T10:07:00Z", {{"story", "Cat"}, {"score", 60}, {"language", "af"}}),
            sessionRow("reading", "2026-03-05T10:00:00Z", {{"story", "Fox"}, {"reading_wpm", 110}}),
            sessionRow("eye_kinetics_done", "2026-03-05T09:00:00Z")};
        auto calls = std::make_shared<QList<DetailsCall>>();
        auto toggles = std::make_shared<int>(0);
        auto *card = sessionCard(rows, calls, toggles);
        PanelHost host(card, 900);
        QCOMPARE(card->findChild<QLabel *>("playSessionTitle")->text(), QStringLiteral("Session #3"));
        QCOMPARE(card->dateLine(), QStringLiteral("2026-03-05 10:07"));
        QCOMPARE(card->headline(), QStringLiteral("Fox"));
        QStringList pills;
        for (const MetaPill *pill : card->findChildren<MetaPill *>())
            pills << pill->text();
        // The language af of the spelling row wins over the student's en, while the level is taken
        // from the student's online_level.
        QCOMPARE(pills, (QStringList{"Level: 4", "Language: af", "Session ID: s1"}));
        // The icon tells done from not done: there is a row for eye kinetics and none for write
        // words.
        QCOMPARE(card->chip("EyeK")->iconName(), QStringLiteral("emblem-ok"));
        QCOMPARE(card->chip("WriteWords")->iconName(), QStringLiteral("media-record"));
        QTest::mouseClick(card->selectionCircle(), Qt::LeftButton);
        QCOMPARE(*toggles, 1);
        QVERIFY(card->actionsButton()->isEnabled());
        QCOMPARE(card->actionsButton()->menu()->actions().size(), 1);
        QCOMPARE(card->actionsButton()->toolTip(), QStringLiteral("Session actions"));

        QTest::mouseClick(card->chip("Spelling"), Qt::LeftButton);
        QCOMPARE(calls->size(), 1);
        QCOMPARE(calls->first().title, QStringLiteral("Spelling"));
        QCOMPARE(calls->first().filterKey, QStringLiteral("spelling"));
        // Just the row that matches the filter key is handed on, not all three rows of the
        // session.
        QCOMPARE(calls->first().rows.size(), 1);
        // Text that cannot be read as a date is shown unchanged.
        QCOMPARE(PlaySessionCard::sessionDateLine("yesterday"), QStringLiteral("yesterday"));
    }

    void sightWordsPassTheirOwnRows()
    {
        const QList<QVariantMap> rows{sessionRow("perceptual_spelling_adv", "2026-03-05T10:00:00", {{"story", "DA1"}}),
                                      sessionRow("perceptual_spelling", "2026-03-05T09:00:00", {{"story", "L1A"}}),
                                      sessionRow("sight_words", "2026-03-05T08:00:00")};
        auto calls = std::make_shared<QList<DetailsCall>>();
        auto *card = sessionCard(rows, calls);
        PanelHost host(card, 900);
        QTest::mouseClick(card->chip("Sight Words"), Qt::LeftButton);
        QCOMPARE(calls->size(), 1);
        QCOMPARE(calls->first().title, QStringLiteral("Sight Words (B.A.B.E.s)"));
        QCOMPARE(calls->first().filterKey, QStringLiteral("percSpell"));
        // Two of the three rows go along: perceptual_spelling_adv and sight_words. The plain
        // perceptual_spelling row is left out although the filter key is percSpell, so the rows
        // cannot be derived from the key alone.
        QCOMPARE(calls->first().rows.size(), 2);
    }

    void aHomeTaskSessionIsReadOnly()
    {
        auto toggles = std::make_shared<int>(0);
        // The is_remote mark on its row is what turns the session into a home task.
        auto *card = sessionCard({sessionRow("reading", "2026-03-05T10:00:00", {{"is_remote", true}})}, nullptr, toggles);
        PanelHost host(card, 900);
        QVERIFY(card->isHomeTask());
        QTest::mouseClick(card->selectionCircle(), Qt::LeftButton);
        // The click on the selection circle has no effect, so a home task cannot be selected.
        QCOMPARE(*toggles, 0);
        QVERIFY(!card->actionsButton()->isEnabled());
        // The menu itself still exists and is empty, so it can be asked for its actions without a
        // null check.
        QVERIFY(card->actionsButton()->menu()->actions().isEmpty());
        QStringList pills;
        for (const MetaPill *pill : card->findChildren<MetaPill *>())
            pills << pill->text();
        QVERIFY(pills.contains(QStringLiteral("Source: Home Task")));
    }

    void theFilterBarCallsBackWithItsKeys()
    {
        QList<std::optional<QString>> changes;
        // Three keys but two labels: the pill without a label shows its key instead.
        auto *bar = new ResultTypeFilterBar(
            QStringLiteral("spelling"), [&changes](std::optional<QString> key) { changes << key; },
            {"reading", "spelling", "unlabelled"}, {"Reading", "Spelling"});
        PanelHost host(bar, 900, DashboardViewMode::colourful);
        // The empty key stands for the pill that clears the filter; a click on it passes nullopt
        // to the callback, not an empty string.
        QVERIFY(!bar->pill("")->isSelected());
        QVERIFY(bar->pill("spelling")->isSelected());
        QCOMPARE(bar->pill("unlabelled")->text(), QStringLiteral("unlabelled"));
        QTest::mouseClick(bar->pill(""), Qt::LeftButton);
        QTest::mouseClick(bar->pill("spelling"), Qt::LeftButton);
        // The pill for spelling was already selected, and a click on it calls back all the same.
        QCOMPARE(changes, (QList<std::optional<QString>>{std::nullopt, QStringLiteral("spelling")}));

        // The change of look moves over 180 ms, at once with reduced motion.
        TypeFilterPill *pill = bar->pill("reading");
        QCOMPARE(pill->animationDuration(), TypeFilterPill::kAnimationMs);
        pill->setSelected(true);
        // selection moves from 0 to 1 while the animation runs, so the end value has to be waited
        // for.
        QTRY_COMPARE(pill->selection(), 1.0);
        ReducedMotion::setForTesting(true);
        QCOMPARE(pill->animationDuration(), 0);
        pill->setSelected(false);
        // Checked without waiting: at a duration of zero, the end value must be there as soon as
        // setSelected returns.
        QCOMPARE(pill->selection(), 0.0);
        // The override applies to the whole process, so it is taken back before other tests run.
        ReducedMotion::setForTesting(std::nullopt);
    }

    void anActionChipWithoutActionIsFaded()
    {
        int taps = 0;
        auto *live = new HeaderActionChip(QIcon(), "Select all", QColor(0x38BDF8), [&taps]() { ++taps; });
        auto *dead = new HeaderActionChip(QIcon(), "Clear", QColor(0xCBD5E1), {});
        auto *row = new QWidget();
        auto *layout = new QHBoxLayout(row);
        layout->addWidget(live);
        layout->addWidget(dead);
        PanelHost host(row, 600);
        QTest::mouseClick(live, Qt::LeftButton);
        QTest::mouseClick(dead, Qt::LeftButton);
        // The one tap comes from the live chip. The click on the other has no callback to run and
        // must not fail on the empty function.
        QCOMPARE(taps, 1);
        QVERIFY(!dead->isEnabled());
        // The fading is done with a graphics effect, which the chip with an action must not have.
        QVERIFY(dead->graphicsEffect());
        QVERIFY(!live->graphicsEffect());
    }

    void aValueBadgeFallsBackToLightBlue()
    {
        // Given no colours, this badge uses its defaults, while the other must keep the ones
        // passed to it.
        auto *plain = new ValueBadge("80%");
        auto *given = new ValueBadge("DRAFT", QColor(0x166534), QColor(Qt::white));
        auto *row = new QWidget();
        auto *layout = new QHBoxLayout(row);
        layout->addWidget(plain);
        layout->addWidget(given);
        PanelHost host(row, 600, DashboardViewMode::colourful);
        QColor lightBlue(0x03A9F4);
        lightBlue.setAlphaF(0.18f);
        // Comparing QColor values includes the alpha, so the badge must match the 18 percent
        // opacity as well as the blue.
        QCOMPARE(plain->background(), lightBlue);
        QCOMPARE(plain->foreground(), QColor(Qt::white));
        QCOMPARE(given->background(), QColor(0x166534));
    }
};

// As the test class is defined in this source file, its moc output has to be included after it.
KESTROVA_WIDGET_TEST_MAIN(ReportCardPanelsTest)
#include "report_card_panels_test.moc"
