/*
 * Builds LearningProgressPanel widgets straight from rows made by learning_rows and reads them
 * back through object names, label texts and accessible names. The clock is frozen at midday on 10
 * June 2025 and row times are offsets from that moment, so weeks, periods and dates come out the
 * same on each run. Tests change a panel by clicking its buttons or by passing new inputs to
 * setInputs(), then look the widgets up again.
 */
#include "learning_rows.h"
#include "test_environment.h"

#include "core/clock.h"
#include "features/family/insights/learning_progress_panel.h"
#include "kit/ui/kestrova_language_scope.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>

#include <ctime>

class LearningProgressPanelTest : public QObject
{
    Q_OBJECT

private:
    // Local time, since no zone is given, so it depends on the time zone that initTestCase() sets.
    static QDateTime now()
    {
        return QDateTime(QDate(2025, 6, 10), QTime(12, 0));
    }

    // Six fixed rounds, three at `older` then three at `newer` accuracy, a minute apart.
    static QJsonArray series(double older, double newer, const QJsonObject &overrides = {})
    {
        QJsonArray rows;
        // With now() at 12:00, s0 starts at 11:00 and s5 at 11:05. The last row is therefore the
        // newest, and s3 to s5 are the latest three that a trend compares with s0 to s2.
        for (int i = 0; i < 6; ++i)
            rows.append(learning_rows::practice(QStringLiteral("s%1").arg(i), now().addSecs(-3600 + 60 * i), i < 3 ? older : newer, overrides));
        return rows;
    }

    // The learner is the one the rows are made for. Tests that need another one change learnerId
    // afterwards.
    static LearningProgressPanel::Inputs inputsFor(const QJsonArray &items)
    {
        LearningProgressPanel::Inputs inputs;
        inputs.response = learning_rows::answer(items);
        inputs.learnerId = learning_rows::kLearner;
        return inputs;
    }

    // Takes hidden labels too, so the evidence section can be read without opening it or even
    // showing the panel.
    static QStringList texts(const QWidget *root)
    {
        QStringList all;
        for (const QLabel *label : root->findChildren<QLabel *>()) {
            if (!label->text().isEmpty())
                all.append(label->text());
        }
        return all;
    }

    // Looks for a label whose whole text is equal. Part of a longer text does not count.
    static bool shows(const QWidget *root, const QString &text)
    {
        return texts(root).contains(text);
    }

    static QWidget *byName(const QWidget *root, const QString &name)
    {
        return root->findChild<QWidget *>(name);
    }

    // The suffix chooses the kind of bar: "practice rounds" finds the days of the week strip and
    // "% accuracy" the bars of an accuracy chart.
    static QStringList accessibleNames(const QWidget *root, const QString &suffix)
    {
        QStringList names;
        for (const QWidget *widget : root->findChildren<QWidget *>()) {
            if (widget->accessibleName().endsWith(suffix))
                names.append(widget->accessibleName());
        }
        return names;
    }

    // These texts are compared whole. The first three are the advice for similar, higher and lower
    // accuracy, and the last stands in when no practice round matches the selection.
    static inline const QString kKeepLevel = QStringLiteral("Keep the next round at the same level and language to build a clearer "
                                              "comparison. Ask your child to explain one answer.");
    static inline const QString kCelebrate = QStringLiteral("Celebrate the effort and ask your child to explain their strategy. Keep "
                                              "practising at this level; a higher level remains a deliberate choice.");
    static inline const QString kRested = QStringLiteral("Try the same level again when your child is rested. Ask which part felt tricky; "
                                           "discuss repeated difficulty with your learning provider.");
    static inline const QString kNoEvidence = QStringLiteral("No practice evidence for this selection yet. This is an invitation to "
                                               "explore, not a learning gap.");

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("TZ", "Africa/Johannesburg");
        tzset();
        // Comes after the time zone is set, because now() builds a local time.
        Clock::setNow(now());
    }

    // The frozen clock is static state, so it is put back once the tests are done.
    void cleanupTestCase() { Clock::reset(); }

    void checksAloneShowAnEmptyWeekAndTheChecks()
    {
        // Two checks within the period are enough to keep the page from counting as fresh, but
        // they are not practice rounds, so the bars of the week stay at zero and no group appears.
        LearningProgressPanel panel(inputsFor({learning_rows::check("c1", now().addSecs(-600)), learning_rows::check("c2", now().addSecs(-300))}));
        const QStringList week = accessibleNames(&panel, QStringLiteral("practice rounds"));
        QCOMPARE(week.size(), 7);
        // The strip covers seven days and ends today: 10 June and the six days before it, which
        // begins at 4 June.
        QCOMPARE(week.constFirst(), QStringLiteral("4/6/2025: 0 practice rounds"));
        QCOMPARE(week.constLast(), QStringLiteral("10/6/2025: 0 practice rounds"));
        for (const QWidget *bar : panel.findChildren<QWidget *>(QStringLiteral("learning-bar")))
            QCOMPARE(bar->height(), 0);
        QVERIFY(shows(&panel, kNoEvidence));
        QVERIFY(!byName(&panel, QStringLiteral("learning-group")));
        QWidget *checks = byName(&panel, QStringLiteral("learning-checks"));
        QVERIFY(checks);
        QVERIFY(shows(checks, QStringLiteral("2 recorded checks")));
        QCOMPARE(checks->findChildren<QWidget *>(QStringLiteral("learning-round")).size(), 2);
        QVERIFY(shows(checks, QStringLiteral("10/6/2025 · Level 1 · English")));
        QVERIFY(shows(checks, QStringLiteral("4/5 correct · 1 incorrect")));
    }

    void nothingInThePeriodIsAFreshPage()
    {
        // Forty days back lies outside the default period of 30 days. With neither rounds nor
        // checks left, the fresh page replaces the week strip and the no-evidence text as well.
        LearningProgressPanel panel(inputsFor({learning_rows::practice("old", now().addDays(-40))}));
        QVERIFY(byName(&panel, QStringLiteral("learning-fresh-page")));
        QVERIFY(!byName(&panel, QStringLiteral("learning-week")));
        QVERIFY(!shows(&panel, kNoEvidence));
    }

    void trendWording_data()
    {
        QTest::addColumn<double>("newer");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("advice");
        // The change is rounded to whole points. 0.496 against 0.5 is -0.4 points, which shows as
        // 0 without a minus sign and counts as similar. 0.516 gives +1.6, shown as +2 and higher,
        // and 0.46 gives -4 and lower.
        QTest::newRow("-0.004") << 0.496 << "Recent accuracy is similar"
                                << "0 percentage points: latest 3 rounds compared with the previous 3." << kKeepLevel;
        QTest::newRow("+0.016") << 0.516 << "Recent accuracy is higher"
                                << "+2 percentage points: latest 3 rounds compared with the previous 3." << kCelebrate;
        QTest::newRow("-0.04") << 0.46 << "Recent accuracy is lower"
                               << "-4 percentage points: latest 3 rounds compared with the previous 3." << kRested;
    }

    void trendWording()
    {
        QFETCH(double, newer);
        QFETCH(QString, status);
        QFETCH(QString, change);
        QFETCH(QString, advice);
        LearningProgressPanel panel(inputsFor(series(0.5, newer)));
        QWidget *group = byName(&panel, QStringLiteral("learning-group"));
        QVERIFY(group);
        QCOMPARE(group->findChild<QLabel *>(QStringLiteral("learning-group-status"))->text(), status);
        QCOMPARE(group->findChild<QLabel *>(QStringLiteral("learning-group-change"))->text(), change);
        QCOMPARE(group->findChild<QLabel *>(QStringLiteral("learning-group-advice"))->text(), advice);
        QVERIFY(shows(group, QStringLiteral("Accuracy across up to three latest matching rounds.")));
        QVERIFY(shows(group, QStringLiteral("Level 2 · English · 6 recorded rounds")));
        const QStringList chart = accessibleNames(group, QStringLiteral("% accuracy"));
        QCOMPARE(chart.size(), 6);
        // The bars run from the oldest round to the newest, so the first one belongs to s0 with
        // its 50%.
        QCOMPARE(chart.constFirst(), QStringLiteral("10/6/2025: 50% accuracy"));
    }

    void adaptiveRoundsHaveNoTrend()
    {
        // Both fields are overridden together, since adaptive rounds do not belong to the fixed
        // protocol that practice() uses by default.
        const QJsonObject adaptive{{"adaptive", true}, {"protocol", "arcade-indicators-v1"}};
        QJsonArray rows = series(0.5, 0.9, adaptive);
        LearningProgressPanel panel(inputsFor(rows));
        QWidget *group = byName(&panel, QStringLiteral("learning-group"));
        // The latest three rounds are all at 0.9, so an accuracy of 90% is still given. Only the
        // comparison with the earlier three is withheld, though there are six rounds.
        QCOMPARE(group->findChild<QLabel *>(QStringLiteral("learning-group-accuracy"))->text(), QStringLiteral("90%"));
        QCOMPARE(group->findChild<QLabel *>(QStringLiteral("learning-group-status"))->text(),
                 QStringLiteral("Building a picture"));
        QVERIFY(shows(group, QStringLiteral("Adaptive or unverified mode: no comparable trend.")));
        QVERIFY(!byName(group, QStringLiteral("learning-accuracy-chart")));
        QCOMPARE(group->findChild<QLabel *>(QStringLiteral("learning-group-change"))->text(),
                 QStringLiteral("A trend needs six comparable fixed rounds. One great or difficult round is only one "
                                "observation."));

        // With a protocol the panel does not know, the group is still listed but not even an
        // accuracy is shown for it.
        LearningProgressPanel unknown(inputsFor(series(0.5, 0.9, {{"adaptive", true}, {"protocol", "made-up-v9"}})));
        QVERIFY(byName(&unknown, QStringLiteral("learning-group")));
        QVERIFY(!byName(&unknown, QStringLiteral("learning-group-accuracy")));
    }

    void skillChipsFilterAndClear()
    {
        QJsonArray rows = series(0.5, 0.6);
        rows.append(learning_rows::practice("radar", now().addSecs(-30), 0.7, {{"gameId", "space_radar"}}));
        LearningProgressPanel panel(inputsFor(rows));
        QCOMPARE(panel.findChildren<QWidget *>(QStringLiteral("learning-group")).size(), 2);
        // Looks the chip up on each use, because a click may rebuild the panel and leave an
        // earlier pointer stale.
        auto chipNamed = [&](const QString &name) { return panel.findChild<QPushButton *>(name); };
        // In Qt button text "&&" stands for one visible ampersand, and text() returns it doubled.
        // The counts are the six series rounds and the one space_radar round.
        QCOMPARE(chipNamed("skill-language")->text(), QStringLiteral("Reading && Language · 6"));
        QCOMPARE(chipNamed("skill-attention")->text(), QStringLiteral("Attention && Self-Regulation · 1"));
        QCOMPARE(chipNamed("skill-maths")->text(), QStringLiteral("Numbers && Maths · 0"));

        QTest::mouseClick(chipNamed("skill-language"), Qt::LeftButton);
        QTRY_COMPARE(panel.section(), DevelopmentalSection::language);
        QCOMPARE(panel.findChildren<QWidget *>(QStringLiteral("learning-group")).size(), 1);
        QVERIFY(chipNamed("skill-language")->isChecked());
        QVERIFY(!chipNamed("skill-all")->isChecked());

        // A second click on the chosen chip takes the filter away again, which brings back "all"
        // and both groups.
        QTest::mouseClick(chipNamed("skill-language"), Qt::LeftButton);
        QTRY_VERIFY(!panel.section());
        QVERIFY(chipNamed("skill-all")->isChecked());
        QCOMPARE(panel.findChildren<QWidget *>(QStringLiteral("learning-group")).size(), 2);
    }

    void otherOnlyShowsUnknownGamesWithoutPractice()
    {
        QJsonArray rows = series(0.5, 0.6);
        // moon_maze belongs to no known skill, so it is the only group left by otherOnly and is
        // shown under its raw id. The six known rounds are left out.
        rows.append(learning_rows::practice("moon", now().addSecs(-30), 0.7, {{"gameId", "moon_maze"}}));
        LearningProgressPanel::Inputs inputs = inputsFor(rows);
        inputs.compact = true;
        inputs.otherOnly = true;
        // A handler is given on purpose: the practise button is then missing because of what is
        // shown, not because nobody listens.
        inputs.onPractice = [](const QJsonObject &) {};
        LearningProgressPanel panel(inputs);
        const QList<QWidget *> groups = panel.findChildren<QWidget *>(QStringLiteral("learning-group"));
        QCOMPARE(groups.size(), 1);
        QVERIFY(shows(groups.constFirst(), QStringLiteral("moon_maze")));
        QVERIFY(!byName(&panel, QStringLiteral("learning-practise")));
        QVERIFY(!byName(&panel, QStringLiteral("learning-progress-header")));
    }

    void roundEntries_data()
    {
        QTest::addColumn<QJsonObject>("overrides");
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<QString>("median");
        // Milliseconds are rounded to the nearest second: 1,499 becomes 1 and 1,500 becomes 2. The
        // third row keeps the default duration, shown as 55 seconds.
        QTest::newRow("1,499 ms") << QJsonObject{{"durationMs", 1499}}
                                  << "1 seconds recorded" << QString();
        QTest::newRow("1,500 ms") << QJsonObject{{"durationMs", 1500}, {"reactionTimeMedian", 1200}}
                                  << "2 seconds recorded" << "Median response: 1200 ms";
        // A median sent as text is ignored instead of being converted, so no line for it appears.
        QTest::newRow("median as text") << QJsonObject{{"reactionTimeMedian", "1200"}} << "55 seconds recorded" << QString();
    }

    void roundEntries()
    {
        QFETCH(QJsonObject, overrides);
        QFETCH(QString, seconds);
        QFETCH(QString, median);
        QJsonObject row = learning_rows::practice("p", now().addSecs(-3600), 0.8, overrides);
        // Takes away any median the fixture brings along, so that a row that does not set one
        // really has none.
        if (!overrides.contains("reactionTimeMedian"))
            row = learning_rows::without(row, {"reactionTimeMedian"});
        LearningProgressPanel panel(inputsFor({row}));
        QWidget *entry = byName(byName(&panel, QStringLiteral("learning-evidence")), QStringLiteral("learning-round"));
        QVERIFY(entry);
        QVERIFY(shows(entry, seconds));
        const QStringList shown = texts(entry);
        // Searches by prefix, so an entry with a wrong or empty median value would be noticed as
        // well.
        const bool hasMedian = std::any_of(shown.cbegin(), shown.cend(),
                                           [](const QString &text) { return text.startsWith(QStringLiteral("Median")); });
        QCOMPARE(hasMedian, !median.isEmpty());
        if (!median.isEmpty())
            QVERIFY(shows(entry, median));
    }

    void evidenceOpensOnRequest()
    {
        LearningProgressPanel panel(inputsFor(series(0.5, 0.6)));
        // isVisible() is true only when the parents are shown too, so without this the check after
        // the click could not succeed.
        panel.show();
        QWidget *evidence = byName(&panel, QStringLiteral("learning-evidence"));
        QVERIFY(!evidence->isVisible());
        QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("learning-evidence-toggle")), Qt::LeftButton);
        QVERIFY(evidence->isVisible());
        QVERIFY(shows(evidence, QStringLiteral("Content: word-rocket-v2\nMeasurement: arcade-assessment-fixed-v1")));
        QCOMPARE(evidence->findChildren<QWidget *>(QStringLiteral("learning-round")).size(), 6);
    }

    void practiseHandsTheNewestRow()
    {
        QList<QJsonObject> asked;
        LearningProgressPanel::Inputs inputs = inputsFor(series(0.5, 0.6));
        // While a refresh runs the button is there but disabled, and a click must not reach the
        // handler.
        inputs.refreshing = true;
        inputs.onPractice = [&asked](const QJsonObject &row) { asked.append(row); };
        LearningProgressPanel panel(inputs);
        panel.show();
        auto *practise = panel.findChild<QPushButton *>(QStringLiteral("learning-practise"));
        QVERIFY(practise);
        QVERIFY(!practise->isEnabled());
        QTest::mouseClick(practise, Qt::LeftButton);
        QVERIFY(asked.isEmpty());

        inputs.refreshing = false;
        panel.setInputs(inputs);
        // Fetched again because setInputs() may have rebuilt the widgets.
        practise = panel.findChild<QPushButton *>(QStringLiteral("learning-practise"));
        QVERIFY(practise->isEnabled());
        QTest::mouseClick(practise, Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.constFirst().value("id").toString(), QStringLiteral("s5"));
        // The handler gets the entire original row, not a shortened copy. It is s5, the newest of
        // the group.
        QCOMPARE(asked.constFirst(), series(0.5, 0.6).at(5).toObject());
    }

    void countTilesWrapBelow580()
    {
        LearningProgressPanel panel(inputsFor(series(0.5, 0.6)));
        QVERIFY(shows(panel.findChild<LearningCountTiles *>(), QStringLiteral("Days with practice")));
        // Plain labels are enough here, since only the positions and widths of the tiles are
        // checked.
        QList<QWidget *> three{new QLabel("a"), new QLabel("b"), new QLabel("c")};
        LearningCountTiles tiles(three);
        tiles.resize(579, 300);
        tiles.show();
        QCOMPARE(tiles.columns(), 1);
        // Applies the layout at once, so the positions can be read without waiting for the event
        // loop.
        tiles.layout()->activate();
        QVERIFY(three.at(1)->y() > three.at(0)->y());
        tiles.resize(580, 300);
        QCOMPARE(tiles.columns(), 3);
        tiles.layout()->activate();
        QCOMPARE(three.at(1)->y(), three.at(0)->y());
        // Two gaps of 10 leave 560 of the 580 pixels, about 186 for each tile. One pixel either
        // way allows for rounding.
        QVERIFY(std::abs(three.at(0)->width() - (580 - 2 * 10) / 3) <= 1);
    }

    void anotherLearnerResetsTheChoices()
    {
        LearningProgressPanel::Inputs inputs = inputsFor(series(0.5, 0.6));
        LearningProgressPanel panel(inputs);
        QCOMPARE(panel.days(), 30);
        QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("period-7")), Qt::LeftButton);
        QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("skill-memory")), Qt::LeftButton);
        QTRY_COMPARE(panel.section(), DevelopmentalSection::memory);
        QCOMPARE(panel.days(), 7);

        // New inputs for the same learner, such as a refresh that starts, must leave the chosen
        // period and skill alone.
        inputs.refreshing = true;
        panel.setInputs(inputs);
        QCOMPARE(panel.days(), 7);
        QCOMPARE(panel.section(), DevelopmentalSection::memory);

        // Another learner starts from the defaults, 30 days and no skill, so one child's filter is
        // not carried over to the next.
        inputs.learnerId = QStringLiteral("learner-2");
        panel.setInputs(inputs);
        QCOMPARE(panel.days(), 30);
        QVERIFY(!panel.section());
        QVERIFY(panel.findChild<QPushButton *>(QStringLiteral("period-30"))->isChecked());
    }

    void headerNotes()
    {
        LearningProgressPanel::Inputs inputs;
        // The number 5 is not a record and causes the note about records left out. The second
        // argument, true, brings the note about the latest 50 records, and refreshing adds the one
        // about earlier results.
        inputs.response = learning_rows::answer({learning_rows::practice("p", now().addSecs(-3600)), QJsonValue(5)}, true);
        inputs.learnerId = learning_rows::kLearner;
        inputs.refreshing = true;
        LearningProgressPanel panel(inputs);
        QVERIFY(shows(&panel, QStringLiteral("Latest activity: 10/6/2025")));
        QVERIFY(shows(&panel, QStringLiteral("Only the latest 50 synced records are available here. Period totals may be incomplete.")));
        QVERIFY(shows(&panel, QStringLiteral("Some records could not be compared safely and were left out of this summary.")));
        QVERIFY(shows(&panel, QStringLiteral("Showing previously received results while refresh is unavailable or in progress.")));
    }

    void childAndAfrikaansWording()
    {
        // From 0.5 to 0.516 counts as higher, so this is the child's version of the praise that a
        // parent would get.
        LearningProgressPanel::Inputs inputs = inputsFor(series(0.5, 0.516));
        inputs.childWording = true;
        auto *panel = new LearningProgressPanel(inputs);
        QVERIFY(shows(panel, QStringLiteral("Try this next")));
        QVERIFY(shows(panel, QStringLiteral("Nice effort! Tell your grown-up how you worked it out. Try this level again to practise your strategy.")));
        QCOMPARE(panel->findChild<QPushButton *>(QStringLiteral("learning-evidence-toggle"))->text(),
                 QStringLiteral("Explore your rounds"));

        KestrovaLanguageScope scope(panel);
        KestrovaLanguageScope::select(panel, QStringLiteral("af"));
        // Polled, because the new language may only be drawn once the event loop has run. The
        // group line then checks that the name of the language is translated too, with "English"
        // becoming "Engels".
        QTRY_VERIFY(shows(panel, QStringLiteral("Jou leerprentjie")));
        QVERIFY(shows(panel, QStringLiteral("Vlak 2 · Engels · 6 aangetekende rondtes")));
    }
};

KESTROVA_WIDGET_TEST_MAIN(LearningProgressPanelTest)
#include "learning_progress_panel_test.moc"
