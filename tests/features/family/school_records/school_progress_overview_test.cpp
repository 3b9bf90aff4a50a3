/*
 * Builds the progress overview from made-up reports and checks what it shows: label texts, widget
 * names, stored state and the colours actually painted. Records go in as JSON, become timelines
 * through overviewTimelines(), and reach the overview's constructor with the language and partial
 * flags. Tests that sample plot pixels first lay the overview out with showAt(), because the
 * geometry they compute depends on the plot's real width. A choice made by click or signal
 * rebuilds the contents, so tests call settleWidgets() and look widgets up again before judging
 * the result.
 */
#include "school_records_fixture.h"
#include "school_widget_helpers.h"
#include "test_environment.h"

#include "features/family/school_records/school_progress_overview.h"
#include "features/family/school_records/school_report_reader.h"
#include "kit/zori/zori_look.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace {
// Goes through the same fromRecords() grouping for single and multiple reports. Records that
// differ in school end up in separate timelines, so four records from two schools give two entries
// in the context box.
QList<SchoolProgressTimeline> overviewTimelines(const QList<QJsonObject> &objects)
{
    QList<SchoolRecord> records;
    for (const QJsonObject &object : objects)
        records << SchoolRecord(object);
    return SchoolProgressTimeline::fromRecords(records);
}

// Compares red, green and blue separately and ignores alpha. The limit is strict: a channel that
// differs by 11 still matches, one that differs by 12 does not. The slack absorbs small shifts
// from painting, while palette colours must stay further apart than this to be told apart.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 && std::abs(a.blue() - b.blue()) < 12;
}

// The overview laid out and painted at `width`.
void showAt(SchoolProgressOverview &overview, int width)
{
    // The size is set before the widget is shown, so the first layout already uses the test's
    // width. The events processed after exposure let pending layout and paint work run before a
    // test reads plot->width() or grabs pixels.
    overview.resize(width, 1200);
    overview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&overview));
    QCoreApplication::processEvents();
}

// Takes a point in the plot's own coordinates and uses it directly as an image pixel, so the two
// agree at a device pixel ratio of 1.
QColor pixelOfPlot(SchoolProgressOverview &overview, QPointF at)
{
    // The plot is looked up on each call instead of being passed in, because a choice replaces the
    // chart and an older pointer would no longer be the one on screen.
    auto *plot = overview.findChild<SchoolProgressPlot *>("school-progress-plot");
    if (!plot)
        return QColor();
    return plot->grab().toImage().pixelColor(at.toPoint());
}

// A symbol mark carries its scale next to its value. The overview prints that scale under the
// result and has no number to plot, which is what symbolsOnlyDrawNoChart() relies on.
QJsonObject overviewSymbol(const QString &value)
{
    return QJsonObject{{"kind", "symbol"}, {"value", value}, {"scale", "A-E"}};
}
} // namespace

// Holds no fields: each test makes its own timelines and overview, so the tests do not depend on
// the order they run in.
class SchoolProgressOverviewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The kind column picks the input that texts() builds, and the two lists say which labels must
    // and must not exist. Texts that several rows share are kept in constants, so a wording change
    // is made in one place and the absent lists cannot drift from the present ones.
    void texts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("partial");
        QTest::addColumn<bool>("afrikaans");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        const QString compare = "Compare the same school, grade, subject and marking scale. Symbols stay as symbols. A lower "
                                "mark is a reason to talk with the teacher about support, not a verdict on ability.";
        const QString partialNote = "Showing loaded reports only. Load more records below for the full picture.";
        const QString incomplete = "This report is a starting point. Its school, grade/group and curriculum must be filled in "
                                   "before comparing it with other reports.";
        const QString noSubjects = "The report is saved. Its marks need to be reviewed and saved before they appear on this graph.";
        // This is the full picture for a complete saved report. The three notes for partial,
        // incomplete and empty input must stay away here, which shows that they depend on the
        // input.
        QTest::newRow("records") << "records" << false << false
                                 << QStringList{"THE LEARNING JOURNEY", "Every subject. A clearer story.",
                                                "See where marks rose, held steady or fell. Select a date to explore the results.",
                                                "School & grade", "Subjects on the graph", "Results · 2026-03-27", compare,
                                                "Compared with the preceding date or term. Missing marks are never zero.",
                                                "Marks shown as % · original scores below"}
                                 << QStringList{partialNote, incomplete, noSubjects, "SCAN PREVIEW"};
        // A scanned draft has no date, so its results heading falls back to the term: the row
        // \"Subject Term 2\" gives \"Kwartaal 2\". The page number 1 of the rows gives
        // \"Bronbladsy 1\". The school and grade heading is missing because a draft offers no
        // context to choose.
        QTest::newRow("draft afrikaans")
            << "draft" << false << true
            << QStringList{"SKANDERINGVOORSKOU", "Elke vak. ’n Duideliker prentjie.",
                           "Slegs gelese punte. Gaan die oorspronklike na en kies die korrekte punte voordat jy stoor.",
                           "Vakke op die grafiek", "Resultate · Kwartaal 2", "Bronbladsy 1"}
            << QStringList{"Skool en graad", "DIE LEERREIS"};
        // Both notes must appear together, since one comes from the record's blank school and the
        // other from the constructor's partial flag.
        QTest::newRow("incomplete and partial") << "incomplete" << true << false << QStringList{incomplete, partialNote}
                                                << QStringList{noSubjects};
        // A report without entries still gets the comparison advice, but the heading over the
        // subject choices goes, as there is nothing to choose.
        QTest::newRow("no subjects") << "empty" << false << false << QStringList{noSubjects, compare}
                                     << QStringList{"Subjects on the graph"};
        // With no timelines at all the overview swaps to an invitation to add a report, and the
        // normal heading and advice must not remain beside it.
        QTest::newRow("nothing") << "none" << false << false
                                 << QStringList{"A picture of their progress",
                                                "Add a school report to start. Review the scanned subjects and marks, then "
                                                "save. The next comparable report will show what changed."}
                                 << QStringList{"Every subject. A clearer story.", compare};
        QTest::newRow("nothing afrikaans") << "none" << false << true
                                           << QStringList{"’n Prentjie van hul vordering"}
                                           << QStringList{"A picture of their progress"};
    }

    // Labels are matched as whole strings, because QStringList::contains() compares complete
    // items. A label that merely includes an expected sentence does not count as present, and an
    // absent text is not found inside a longer label.
    void texts()
    {
        QFETCH(QString, kind);
        QFETCH(bool, partial);
        QFETCH(bool, afrikaans);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        QList<SchoolProgressTimeline> timelines;
        if (kind == "records") {
            timelines = overviewTimelines({schoolRecord("r1")});
        } else if (kind == "draft") {
            // The draft is made from two rows of recognised text, as a scan would give them: one
            // that names the term and one that holds a subject with its mark.
            timelines = {SchoolProgressTimeline::fromDraft(SchoolReportDraft(
                {ReportTextRow{"Subject Term 2", 1, std::nullopt}, ReportTextRow{"Mathematics 60%", 1, std::nullopt}}))};
        } else if (kind == "incomplete") {
            // Blanking the school alone is enough to make the report incomplete; the rest of the
            // record keeps its fixture values.
            QJsonObject record = schoolRecord("r1");
            record.insert("school", "");
            timelines = overviewTimelines({record});
        } else if (kind == "empty") {
            timelines = overviewTimelines({datedSchoolRecord("r1", "2026-03-27", {})});
        }
        SchoolProgressOverview overview(timelines, afrikaans, partial);
        const QStringList texts = labelTexts(&overview);
        for (const QString &text : present)
            QVERIFY2(texts.contains(text), qPrintable(text));
        for (const QString &text : absent)
            QVERIFY2(!texts.contains(text), qPrintable(text));
        // The context box exists for any saved report, even when there is a single context, and is
        // missing for a draft or for no input. Comparing the two conditions checks both directions
        // in one line.
        QCOMPARE(overview.findChild<QComboBox *>() != nullptr, kind == "records" || kind == "incomplete" || kind == "empty");
    }

    // A single date has no span to spread over, so its marks must sit at the centre of the plot
    // and a click anywhere along the width must select it.
    void oneDateSitsInTheMiddle()
    {
        SchoolProgressOverview overview(
            overviewTimelines({datedSchoolRecord("r1", "2026-03-01", {schoolEntry("Art", percentage(70)), schoolEntry("Maths", percentage(60))})}),
            false, false);
        showAt(overview, 700);
        auto *plot = overview.findChild<SchoolProgressPlot *>("school-progress-plot");
        QVERIFY(plot);
        // The 72 is two side margins of 36. For a plot 700 wide this gives (700 - 72) / 2 + 36 =
        // 350, the centre of the drawing area.
        const double middle = (plot->width() - 72) / 2.0 + 36;
        // Maths is the second entry, so it takes the palette colour at index 1; Art before it
        // takes index 0.
        const QColor maths = SchoolProgressOverview::subjectPalette().at(1);
        // The sample lies 4 to the right of the mark's centre, so the mark has to be painted at
        // least that wide. Art at 70 has another height, which keeps its colour away from this
        // point.
        QVERIFY(near(pixelOfPlot(overview, QPointF(middle + 4, SchoolProgressPlot::yAt(60, 240))), maths));
        // Read before the clicks, because a click replaces the chart and `plot` must not be used
        // after that.
        const int width = plot->width();
        // Covers the left edge, the centre and the last column inside the widget. The edges lie in
        // the margins, outside the drawing area, and must still pick the nearest date.
        for (double x : {0.0, middle, double(width - 1)}) {
            // Each choice draws a new chart.
            QTest::mouseClick(overview.findChild<SchoolProgressPlot *>("school-progress-plot"), Qt::LeftButton, {},
                              QPoint(int(x), 100));
            settleWidgets();
            QCOMPARE(overview.state().selectedDate, std::optional<QString>("2026-03-01"));
        }
        // Two statuses are expected, one for each subject, and both say that there is nothing
        // earlier to compare with.
        QCOMPARE(labelTexts(&overview, "result-status"),
                 (QStringList{"No comparable previous mark", "No comparable previous mark"}));
    }

    // Symbols cannot be placed on a percentage axis, so the plot and the subject chips are left
    // out. The tiles remain and count zero, and the results keep the order of the entries. The
    // overview need not be shown, as its child widgets exist once it is constructed.
    void symbolsOnlyDrawNoChart()
    {
        SchoolProgressOverview overview(overviewTimelines({datedSchoolRecord(
                                            "r1", "2026-03-01",
                                            {schoolEntry("Art", overviewSymbol("B")), schoolEntry("Music", overviewSymbol("A"))})}),
                                        false, false);
        QVERIFY(!overview.findChild<SchoolProgressPlot *>());
        QVERIFY(overview.findChildren<QPushButton *>("subject-chip").isEmpty());
        QCOMPARE(labelTexts(&overview, "tile-higher"), QStringList{"\u2197 0 Higher"});
        QCOMPARE(labelTexts(&overview, "tile-steady"), QStringList{"\u2192 0 Steady"});
        QCOMPARE(labelTexts(&overview, "tile-lower"), QStringList{"\u2198 0 Lower"});
        QCOMPARE(labelTexts(&overview, "result-mark"), (QStringList{"B", "A"}));
        QCOMPARE(labelTexts(&overview, "result-scale"), (QStringList{"A-E", "A-E"}));
    }

    void tenDatesScroll()
    {
        QList<QJsonObject> records;
        // The day is padded to two digits, giving 2026-01-01 up to 2026-01-10, so the dates stay
        // in ISO form and sort correctly as text too. The marks climb by one a day from 51 to 60.
        for (int day = 1; day <= 10; ++day)
            records << datedSchoolRecord(QString::number(day), QStringLiteral("2026-01-%1").arg(day, 2, 10, QLatin1Char('0')),
                                      {schoolEntry("Maths", percentage(50 + day))});
        SchoolProgressOverview overview(overviewTimelines(records), false, false);
        showAt(overview, 600);
        auto *plot = overview.findChild<SchoolProgressPlot *>("school-progress-plot");
        // Without the two margins of 36 this leaves 1000, which is 100 for each of the ten dates.
        // The plot keeps that width although the overview is 600 wide, and so the area around it
        // has to scroll.
        QCOMPARE(plot->width(), 1072);
        QCOMPARE(plot->height(), 240);
        auto *area = overview.findChild<QScrollArea *>("school-progress-plot-area");
        QVERIFY(area->horizontalScrollBar()->maximum() > 0);
        // The last date is chosen; the tiles count its rise.
        QCOMPARE(labelTexts(&overview, "tile-higher"), QStringList{"\u2197 1 Higher"});
    }

    // Seven subjects are loaded but the first five start out drawn. The test compares one pixel
    // before and after the sixth chip is clicked, so it covers the painting as well as the checked
    // state.
    void onlyFiveSubjectsAreDrawnAtFirst()
    {
        QJsonArray entries;
        const QStringList names{"A1", "B2", "C3", "D4", "E5", "F6", "G7"};
        // The first letter of each name gives subjects Ax to Gx, and the marks run 10, 24, 38, 52,
        // 66, 80, 94. The gaps of 14 keep the marks apart on the plot, so a sampled pixel belongs
        // to one subject.
        for (int i = 0; i < names.size(); ++i)
            entries.append(schoolEntry(names.at(i).left(1) + QStringLiteral("x"), percentage(10 + 14 * i)));
        const QList<SchoolProgressTimeline> timelines = overviewTimelines({datedSchoolRecord("r1", "2026-03-01", entries)});
        SchoolProgressOverview overview(timelines, false, false);
        showAt(overview, 700);
        const SchoolProgressTimeline &timeline = timelines.first();
        // The seventh subject is back at the first colour: the palette has six entries and index 6
        // wraps round to 0.
        QCOMPARE(SchoolProgressOverview::subjectColour(timeline, timeline.subjects().at(6).key),
                 SchoolProgressOverview::subjectPalette().at(0));
        const QList<QPushButton *> chips = overview.findChildren<QPushButton *>("subject-chip");
        QCOMPARE(chips.size(), 7);
        QCOMPARE(chips.at(4)->isChecked(), true);
        QCOMPARE(chips.at(5)->isChecked(), false);
        auto *plot = overview.findChild<SchoolProgressPlot *>("school-progress-plot");
        // The sixth subject's mark is 10 + 14 * 5 = 80. The point is computed once and reused
        // after the click, which holds because the new chart keeps its width and height.
        const QPointF sixth((plot->width() - 72) / 2.0 + 36 + 4, SchoolProgressPlot::yAt(10 + 14 * 5, 240));
        const QColor colour = SchoolProgressOverview::subjectPalette().at(5);
        QVERIFY(!near(pixelOfPlot(overview, sixth), colour));
        chips.at(5)->click();
        settleWidgets();
        // `shown` is dereferenced after the click, when a choice of subjects has been stored. The
        // five default subjects must be carried into it along with the new one, hence 6.
        QCOMPARE(overview.state().shown->size(), 6);
        QVERIFY(overview.state().shown->contains(timeline.subjects().at(5).key));
        QVERIFY(near(pixelOfPlot(overview, sixth), colour));
    }

    // Under the family look, eight subjects with long names: the chips wrap onto lines of their own
    // with whole names, and chips and marks draw in their subjects' colours.
    void subjectChipsWrapInTheirColours()
    {
        const QStringList names{"Afrikaans First Additional Language", "English Home Language", "Mathematics",
                                "Natural Sciences and Technology", "Social Sciences", "Life Skills",
                                "Economic and Management Sciences", "Creative Arts"};
        QJsonArray entries;
        // The marks rise by 5 from 50 to 85, so each is unique. Mathematics, at index 2, has 60,
        // and that lets its result be found by the text \"60%\".
        for (int i = 0; i < names.size(); ++i)
            entries.append(schoolEntry(names.at(i), percentage(50 + 5 * i)));
        const QList<SchoolProgressTimeline> timelines = overviewTimelines({datedSchoolRecord("r1", "2026-03-01", entries)});
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        // Allocated on the heap because the layout makes `page` its parent, and the page then
        // deletes it.
        auto *overview = new SchoolProgressOverview(timelines, false, false);
        column->addWidget(overview);
        ZoriLook::applyTo(&page);
        page.resize(700, 1600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        settleWidgets();
        // Long subject names could push the minimum width past the window; the overview has to
        // stay within the 700 given to the page.
        QVERIFY(overview->width() <= 700);
        const QList<QPushButton *> chips = overview->findChildren<QPushButton *>("subject-chip");
        QCOMPARE(chips.size(), 8);
        // Chips on one line share a y position, so the number of different values is the number of
        // lines.
        QSet<int> lines;
        for (QPushButton *chip : chips) {
            QVERIFY(names.contains(chip->text()));
            QVERIFY(chip->geometry().right() <= chip->parentWidget()->width());
            lines.insert(chip->y());
        }
        QVERIFY(lines.size() > 1);
        const SchoolProgressTimeline &timeline = timelines.first();
        // Renders the widget and stops at the first pixel close to the colour. Searching the whole
        // image avoids depending on where the style puts the text or the border.
        const auto drawsIn = [](QWidget *widget, const QColor &colour) {
            const QImage image = widget->grab().toImage();
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (near(image.pixelColor(x, y), colour))
                        return true;
                }
            }
            return false;
        };
        const auto subject = std::find_if(timeline.subjects().cbegin(), timeline.subjects().cend(),
                                          [](const SchoolProgressSubject &s) { return s.subject == "Mathematics"; });
        QVERIFY(subject != timeline.subjects().cend());
        const QString key = subject->key;
        const QColor colour = SchoolProgressOverview::subjectColour(timeline, key);
        QPushButton *maths = *std::find_if(chips.cbegin(), chips.cend(), [](QPushButton *chip) { return chip->text() == "Mathematics"; });
        QVERIFY(drawsIn(maths, colour));
        // The text test comes first in the condition, so just the label reading \"60%\" is
        // rendered, and one match is enough.
        bool markInColour = false;
        for (QLabel *mark : overview->findChildren<QLabel *>("result-mark"))
            markInColour = markInColour || (mark->text() == "60%" && drawsIn(mark, colour));
        QVERIFY(markInColour);
    }

    // A date chosen in one school means nothing in another. Changing the context therefore has to
    // drop the choice and fall back to the last date of the new context.
    void choosingAContextReturnsToItsLastDate()
    {
        QJsonObject other = datedSchoolRecord("o1", "2025-03-01", {schoolEntry("Maths", percentage(40))});
        other.insert("school", "Other School");
        QJsonObject otherLater = datedSchoolRecord("o2", "2025-06-01", {schoolEntry("Maths", percentage(45))});
        otherLater.insert("school", "Other School");
        SchoolProgressOverview overview(overviewTimelines({datedSchoolRecord("h1", "2026-03-01", {schoolEntry("Maths", percentage(60))}),
                                                           datedSchoolRecord("h2", "2026-06-01", {schoolEntry("Maths", percentage(70))}),
                                                           other, otherLater}),
                                        false, false);
        overview.findChildren<QPushButton *>("date-chip").first()->click();
        settleWidgets();
        QCOMPARE(overview.state().selectedDate, std::optional<QString>("2026-03-01"));
        QVERIFY(labelTexts(&overview).contains("Results · 2026-03-01"));
        auto *contexts = overview.findChild<QComboBox *>("overview-context");
        QCOMPARE(contexts->count(), 2);
        QCOMPARE(contexts->itemText(1), QStringLiteral("Other School · Grade 3 · English · CAPS"));
        // The signal is emitted by hand because QComboBox sends activated() for user interaction
        // and not when the index is set from code.
        Q_EMIT contexts->activated(1);
        settleWidgets();
        // The empty choice stands for the latest date, so the heading shows 2025-06-01 and the
        // mark is 45%, not the 40% of March.
        QVERIFY(!overview.state().selectedDate);
        QVERIFY(labelTexts(&overview).contains("Results · 2025-06-01"));
        QCOMPARE(labelTexts(&overview, "result-mark"), QStringList{"45%"});
    }

    // Each row gives the later report's entries; the earlier report has Maths at 60 throughout. A
    // fall alone is drawn in the warning colour.
    void statusLines_data()
    {
        QTest::addColumn<QJsonArray>("later");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("warning");
        // 56.76 - 60 is -3.24, shown with one decimal as -3.2. The extra digit in the mark is
        // there to exercise the rounding.
        QTest::newRow("fell") << QJsonArray{schoolEntry("Maths", percentage(56.76))} << "-3.2 percentage points" << true;
        QTest::newRow("rose") << QJsonArray{schoolEntry("Maths", percentage(65))} << "+5.0 percentage points" << false;
        QTest::newRow("held") << QJsonArray{schoolEntry("Maths", percentage(60))} << "Unchanged" << false;
        // Two Maths marks on one date leave no single value to compare with 60, so the line asks
        // for a check and gives no difference.
        QTest::newRow("two results") << QJsonArray{schoolEntry("Maths", percentage(65)), schoolEntry("Maths", percentage(66))}
                                     << "More than one result — check the records" << false;
        // The later report has Art but no Maths. Maths must keep its card and say that the mark is
        // missing, not disappear or count as zero.
        QTest::newRow("missing") << QJsonArray{schoolEntry("Art", percentage(65))} << "No mark for this period" << false;
    }

    void statusLines()
    {
        QFETCH(QJsonArray, later);
        QFETCH(QString, status);
        QFETCH(bool, warning);
        SchoolProgressOverview overview(overviewTimelines({datedSchoolRecord("a", "2026-03-01", {schoolEntry("Maths", percentage(60))}),
                                                           datedSchoolRecord("b", "2026-06-01", later)}),
                                        false, false);
        // The status is reached through the card that holds the \"Maths\" label, since the
        // \"missing\" row also has a card for Art and the first status found could belong to that
        // one.
        QLabel *line = nullptr;
        for (QLabel *card : overview.findChildren<QLabel *>("result-subject")) {
            if (card->text() == "Maths")
                line = card->parentWidget()->findChild<QLabel *>("result-status");
        }
        QVERIFY(line);
        QCOMPARE(line->text(), status);
        // Comparing the equality with the flag also makes the rows without a warning fail if they
        // use the warning colour.
        QCOMPARE(line->palette().color(QPalette::WindowText) == SchoolProgressOverview::warningColour(), warning);
    }

    // The button needs two things at once: a record with a file and a callback to open it. The
    // test has both first, then takes away the callback, then the file.
    void sourceReportOpensThroughTheCallback()
    {
        QJsonObject withFile = datedSchoolRecord("f1", "2026-03-01", {schoolEntry("Maths", percentage(60))});
        withFile.insert("hasFile", true);
        QString opened;
        SchoolProgressOverview overview(overviewTimelines({withFile}), false, false,
                                        [&opened](const SchoolRecord &record) { opened = record.id(); });
        QVERIFY(labelTexts(&overview).contains("Term 1 · Term 1"));
        auto *view = overview.findChild<QPushButton *>("view-source-report");
        QVERIFY(view);
        QCOMPARE(view->text(), QStringLiteral("View source report"));
        view->click();
        QCOMPARE(opened, QStringLiteral("f1"));

        SchoolProgressOverview withoutCallback(overviewTimelines({withFile}), false, false);
        QVERIFY(!withoutCallback.findChild<QPushButton *>("view-source-report"));
        // Replaces the value stored under the existing key, so the record otherwise stays the same
        // and the missing file is the sole reason for the missing button.
        withFile.insert("hasFile", false);
        SchoolProgressOverview withoutFile(overviewTimelines({withFile}), false, false, [](const SchoolRecord &) {});
        QVERIFY(!withoutFile.findChild<QPushButton *>("view-source-report"));
    }

    void newInputsKeepTheChoice()
    {
        const QList<SchoolProgressTimeline> timelines =
            overviewTimelines({datedSchoolRecord("a", "2026-03-01", {schoolEntry("Maths", percentage(60))}),
                               datedSchoolRecord("b", "2026-06-01", {schoolEntry("Maths", percentage(70))})});
        SchoolProgressOverview overview(timelines, false, false);
        overview.findChildren<QPushButton *>("date-chip").first()->click();
        settleWidgets();
        // The second argument switches to Afrikaans, which the heading \"Resultate\" confirms. The
        // earlier date must survive the change even though the default would be 2026-06-01.
        overview.setInputs(timelines, true, false);
        QCOMPARE(overview.state().selectedDate, std::optional<QString>("2026-03-01"));
        QVERIFY(labelTexts(&overview).contains("Resultate · 2026-03-01"));
    }
};

// The Q_OBJECT class is defined in this .cpp, so the .moc include that follows is needed for its
// meta-object code to be linked.
KESTROVA_WIDGET_TEST_MAIN(SchoolProgressOverviewTest)
#include "school_progress_overview_test.moc"
