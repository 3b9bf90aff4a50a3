/*
 * Shows the detailed statistics view with rounds built as values and checks its texts, chart
 * points and choices. Rounds go in through show or setInputs, choices are made by key presses on
 * the two drop-downs, and the results are read back by object name with shownTexts or from a chart
 * panel found by its title. Each test owns its own view, so nothing but the time zone carries
 * over. Renaming a widget's object name in the view breaks these lookups.
 */
#include "../arcade_practice_rounds.h"
#include "shown_widgets.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/views/arcade_detailed_stats.h"
#include "core/kestrova_application.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <chrono>
#include <ctime>
#include <memory>

using practice_rounds::Round;

namespace {

// Searches the body by type, so the result holds the difficulty panel as well as the accuracy
// panels.
QList<ArcadeStatsChartPanel *> panels(const ArcadeDetailedStats &view)
{
    QList<ArcadeStatsChartPanel *> shown;
    for (ArcadeStatsChartPanel *panel : view.body()->findChildren<ArcadeStatsChartPanel *>())
        shown.append(panel);
    return shown;
}

// The panel whose title is `title`.
ArcadeStatsChartPanel *panelTitled(const ArcadeDetailedStats &view, const QString &title)
{
    for (ArcadeStatsChartPanel *panel : panels(view)) {
        // Compares with a list of one, so a panel matches when it shows exactly this title and no
        // second one.
        if (shownTexts(panel, "stats-chart-title") == QStringList{title})
            return panel;
    }
    // Null means no such panel, so callers verify the pointer before they read from it.
    return nullptr;
}

// A round `minutes` after the first morning.
Round at(Round round, int minutes)
{
    return round.at(practice_rounds::moment("2024-03-01T08:00:00Z") + std::chrono::minutes(minutes));
}

} // namespace

class ArcadeDetailedStatsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ArcadeDetailedStats> show(const QList<ArcadeGameSession> &rounds, const QString &language = "en")
    {
        auto view = std::make_unique<ArcadeDetailedStats>(rounds, language);
        // Size and visibility matter: chart points depend on the width, and the texts are read
        // from widgets as shown.
        view->resize(600, 900);
        view->show();
        return view;
    }

    // Picks an activity the way a keyboard user does: down the drop-down until it is chosen.
    static void pickActivity(ArcadeDetailedStats &view, const QString &name)
    {
        QComboBox *box = view.activityBox();
        box->setFocus();
        // Starts from the first entry, so the walk down meets each activity whatever was chosen
        // before.
        QTest::keyClick(box, Qt::Key_Home);
        // Stops at the last entry when the name is missing. The caller's check then fails instead
        // of the loop running forever.
        while (box->currentText() != name && box->currentIndex() < box->count() - 1)
            QTest::keyClick(box, Qt::Key_Down);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before any view exists, because the days shown are local ones; tzset makes the C
        // library take up the new value.
        qputenv("TZ", "Africa/Johannesburg");
        tzset();
    }

    void noRoundInTheLanguage()
    {
        // The single round is in Afrikaans while the view is in English, so counts, charts and
        // recent rounds must all be empty.
        const auto view = show({Round().in(QStringLiteral("af"))});
        QCOMPARE(shownTexts(view.get(), "stats-heading"), QStringList{"Performance history"});
        QCOMPARE(shownTexts(view.get(), "stats-count"), QStringList{"0 saved rounds in English"});
        QCOMPARE(shownTexts(view.get(), "stats-empty"),
                 QStringList{"Complete an activity in this language to start your history."});
        QVERIFY(panels(*view).isEmpty());
        QVERIFY(shownTexts(view.get(), "stats-recent").isEmpty());
        QVERIFY(shownTexts(view.get(), "stats-choose").isEmpty());
        // Every activity of every language is offered.
        QCOMPARE(view->activityBox()->count(), 2);
        QCOMPARE(view->activityBox()->itemText(1), QStringLiteral("Meteor Maths"));
    }

    void oneRoundSitsInTheMiddle()
    {
        // One round with a median of 412.6 ms, shown as 413, two missed signals and one distractor
        // response. Six correct out of eight attempts agree with the accuracy of 0.75.
        const auto view = show({Round().accurate(0.75).responses(412.6, 2, 1)});
        QCOMPARE(shownTexts(view.get(), "stats-count"), QStringList{"1 saved round in English"});
        QCOMPARE(shownTexts(view.get(), "stats-choose"), QStringList{"Choose an activity to see its difficulty history."});
        ArcadeStatsChartPanel *accuracy = panelTitled(*view, "Meteor Maths · difficulty 2");
        QVERIFY(accuracy);
        QCOMPARE(shownTexts(accuracy, "stats-chart-subtitle"),
                 QStringList{"Accuracy · 1 comparable rounds\ncontent-v1 · arcade-practice-v1"});
        QCOMPARE(shownTexts(accuracy, "stats-chart-best"), QStringList{"Personal best 75% accuracy"});
        // A single round has nothing earlier to compare with, so no trend line is shown.
        QVERIFY(shownTexts(accuracy, "stats-chart-trend").isEmpty());
        QCOMPARE(shownTexts(accuracy, "stats-chart-days"), QStringList{"2024-03-01 → 2024-03-01"});
        ArcadeStatsChart *chart = accuracy->chart();
        QCOMPARE(chart->height(), 110);
        // With a margin of 4 above and below, 102 of the 110 pixels are left for values. An
        // accuracy of 0.75 lies a quarter down from the top, at 4 + 25.5 = 29.5. A lone point has
        // no span to spread over and sits in the middle.
        QCOMPARE(chart->points(chart->width()), QList<QPointF>{QPointF(chart->width() / 2.0, 4 + 0.25 * 102)});
        QCOMPARE(chart->accessibleName(), QStringLiteral("Accuracy chart. 2024-03-01: 75 percent accuracy"));
        QCOMPARE(shownTexts(view.get(), "stats-round-line"),
                 QStringList({"Meteor Maths · difficulty 2", "2024-03-01", "6 correct · 2 incorrect · 8 attempts",
                              "Active time: 60.0 seconds", "Accuracy: 75%", "Missed signals: 2",
                              "Distractor responses: 1", "Median response: 413 ms"}));
        // The drawn chart shows its line in the grab: the dot's centre carries the line colour.
        const QImage image = chart->grab().toImage();
        const QPointF dot = chart->points(chart->width()).constFirst();
        // The grabbed image is in device pixels, so the point is scaled by the pixel ratio; on a
        // dense screen the unscaled position would miss the dot.
        QCOMPARE(image.pixelColor(dot.toPoint() * chart->devicePixelRatioF()).name(), QStringLiteral("#72f2ce"));
    }

    void difficultyChartOfTheChosenActivity()
    {
        // Three Meteor Maths rounds at levels 2, 5 and 3, a minute apart, and a later Word Rocket
        // round that the choice has to filter out.
        const auto view = show({at(Round().id("a").level(2), 0), at(Round().id("b").level(5), 1),
                                at(Round().id("c").level(3), 2), at(Round().id("d").game("word_rocket"), 3)});
        QCOMPARE(view->activityBox()->itemText(1), QStringLiteral("Meteor Maths"));
        QCOMPARE(view->activityBox()->itemText(2), QStringLiteral("Word Rocket"));
        pickActivity(*view, "Meteor Maths");
        QCOMPARE(view->selectedActivity(), std::optional<QString>("meteor_maths"));
        // Counts the rounds of the chosen activity, so Word Rocket is left out: three and not
        // four.
        QCOMPARE(shownTexts(view.get(), "stats-count"), QStringList{"3 saved rounds in English"});
        ArcadeStatsChartPanel *difficulty = panelTitled(*view, "Difficulty played");
        QVERIFY(difficulty);
        QCOMPARE(shownTexts(difficulty, "stats-chart-subtitle"),
                 QStringList{"Your actual difficulty in the last 12 saved rounds."});
        QCOMPARE(shownTexts(difficulty, "stats-chart-top"), QStringList{"Difficulty 5"});
        QCOMPARE(shownTexts(difficulty, "stats-chart-bottom"), QStringList{"0"});
        ArcadeStatsChart *chart = difficulty->chart();
        QCOMPARE(chart->top(), 5.0);
        const QList<QPointF> points = chart->points(chart->width());
        QCOMPARE(points.size(), 3);
        QCOMPARE(points.at(0).x(), 4.0);
        // Points run from the oldest on the left to the newest on the right, evenly spaced between
        // margins of 4. The middle round has level 5, equal to the top of the scale, so it touches
        // the upper margin.
        QCOMPARE(points.at(1), QPointF(4 + (chart->width() - 8) / 2.0, 4.0));
        QCOMPARE(points.at(2).x(), chart->width() - 4.0);
        QCOMPARE(chart->accessibleName(),
                 QStringLiteral("Difficulty chart. 2024-03-01: difficulty 2; 2024-03-01: difficulty 5; "
                                "2024-03-01: difficulty 3"));
        // Three difficulties are three groups, the newest first.
        QCOMPARE(shownTexts(view.get(), "stats-chart-title").mid(1),
                 QStringList({"Meteor Maths · difficulty 3", "Meteor Maths · difficulty 5",
                              "Meteor Maths · difficulty 2"}));
        // The note on comparing appears once for the page, not once for each of the three groups.
        QCOMPARE(shownTexts(view.get(), "stats-comparable-note").size(), 1);
    }

    void trendOfSixComparableRounds()
    {
        QList<ArcadeGameSession> rounds;
        // The three earlier rounds average 0.5 and the three recent ones 0.8, which makes +30.0
        // points. All six share game, level and language, so they form one comparable group.
        const QList<double> accuracies = {0.5, 0.5, 0.5, 0.8, 0.8, 0.8};
        for (int i = 0; i < accuracies.size(); ++i)
            rounds.append(at(Round().id(QString::number(i)).accurate(accuracies.at(i)), i));
        const auto view = show(rounds);
        ArcadeStatsChartPanel *accuracy = panelTitled(*view, "Meteor Maths · difficulty 2");
        QVERIFY(accuracy);
        QCOMPARE(shownTexts(accuracy, "stats-chart-trend"),
                 QStringList{"+30.0 percentage points · three recent rounds compared with three earlier rounds"});
        QCOMPARE(shownTexts(accuracy, "stats-chart-best"), QStringList{"Personal best 80% accuracy"});
        // The trend keeps one decimal, so -0.125 reads as -12.5 and is not rounded to a whole
        // point.
        QCOMPARE(ArcadeStatsChartPanel::trendText(-0.125),
                 QStringLiteral("-12.5 percentage points · three recent rounds compared with three earlier rounds"));
        // Twelve cards at most, newest first.
        for (int i = 6; i < 14; ++i)
            rounds.append(at(Round().id(QString::number(i)).level(3), i));
        // Eight more rounds make fourteen, two over the limit of cards. They have level 3 and
        // later times, so the first line must name difficulty 3.
        view->setInputs(rounds, "en");
        const QStringList lines = shownTexts(view.get(), "stats-round-line");
        QCOMPARE(view->body()->findChildren<QFrame *>("stats-round").size(), 12);
        QCOMPARE(lines.first(), QStringLiteral("Meteor Maths · difficulty 3"));
    }

    void chartRepaintsOnlyForNewValues()
    {
        ArcadeStatsChart chart;
        // The same values and top twice count as one request. A new top alone is the second and a
        // changed value the third. The chart is never shown, so the counter covers requests and
        // not actual painting.
        chart.setValues({1, 2}, 5);
        chart.setValues({1, 2}, 5);
        QCOMPARE(chart.repaintRequests(), 1);
        chart.setValues({1, 2}, 6);
        chart.setValues({1, 3}, 6);
        QCOMPARE(chart.repaintRequests(), 3);
    }

    void languageKeepsTheActivityNewInputsClearIt()
    {
        const auto view = show({Round().id("a"), Round().id("b").game("word_rocket").in("af")});
        pickActivity(*view, "Meteor Maths");
        QCOMPARE(view->selectedActivity(), std::optional<QString>("meteor_maths"));
        QComboBox *language = view->languageBox();
        language->setFocus();
        // One step down from English reaches Afrikaans.
        QTest::keyClick(language, Qt::Key_Down);
        QCOMPARE(view->resultsLanguage(), QStringLiteral("af"));
        QCOMPARE(view->selectedActivity(), std::optional<QString>("meteor_maths"));
        // The chosen activity stays although it has no Afrikaans rounds, so the count drops to 0
        // instead of showing the Word Rocket round.
        QCOMPARE(shownTexts(view.get(), "stats-count"), QStringList{"0 saved rounds in Afrikaans"});

        // The same language input keeps the chosen results language; a round of the activity keeps it.
        view->setInputs({Round().id("a"), Round().id("c")}, "en");
        // The input language is compared with the previous input, not with the language picked in
        // the box: "en" came in before as well, so the learner's choice of Afrikaans stands.
        QCOMPARE(view->resultsLanguage(), QStringLiteral("af"));
        QCOMPARE(view->selectedActivity(), std::optional<QString>("meteor_maths"));
        // A new language replaces it; without any round of the activity the choice goes.
        view->setInputs({Round().id("b").game("word_rocket")}, "af");
        // Meteor Maths has no round in the new list, so keeping it would leave a choice that the
        // drop-down no longer offers.
        QCOMPARE(view->selectedActivity(), std::nullopt);
        view->setInputs({Round().id("b").game("word_rocket")}, "en");
        // This time the input changed from "af" to "en", so the results language follows it.
        QCOMPARE(view->resultsLanguage(), QStringLiteral("en"));
        QCOMPARE(view->activityBox()->currentText(), QStringLiteral("All activities"));
        QCOMPARE(shownTexts(view.get(), "stats-count"), QStringList{"1 saved round in English"});
    }

    void unknownGameShowsItsId()
    {
        // An id that looks like markup shows two things at once: an unknown game falls back to its
        // id, and the tags appear as typed.
        const auto view = show({Round().game(QStringLiteral("<b>mystery</b>"))});
        QCOMPARE(view->activityBox()->itemText(1), QStringLiteral("<b>mystery</b>"));
        for (const QLabel *label : view->findChildren<QLabel *>("stats-round-line"))
            QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(shownTexts(view.get(), "stats-round-line").first(), QStringLiteral("<b>mystery</b> · difficulty 2"));
    }
};

// Supplies the main function; the moc include below it brings in the meta-object code for the test
// class defined in this source.
KESTROVA_WIDGET_TEST_MAIN(ArcadeDetailedStatsTest)
#include "arcade_detailed_stats_test.moc"
