#include "await_task.h"
#include "school_widget_helpers.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "features/family/school_records/school_pdf_insights.h"
#include "platform/method_channel.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include <qcoro/qcorotimer.h>

using namespace std::chrono_literals;

namespace {
// The order of the lines matters: a term heading applies to the marks after it, so a mark placed
// before "Term 2" stays unlabelled. The rows carry no confidence.
SchoolReportDraft insightsDraft(const QStringList &lines)
{
    QList<ReportTextRow> rows;
    for (const QString &line : lines)
        rows << ReportTextRow{line, 1, std::nullopt};
    return SchoolReportDraft(rows);
}

// The name and type stay the same and the tail changes the bytes, so files made with "a" and "b"
// differ in content alone.
SchoolFile insightsPdf(const QByteArray &tail = QByteArray("1"))
{
    return SchoolFile(QStringLiteral("report.pdf"), QStringLiteral("application/pdf"), QByteArray("%PDF-1.4\n") + tail);
}

const QString kReadFailed = QStringLiteral(
    "The report graph could not be read on this device. Saved marks remain available in School reports.");
} // namespace

class SchoolReportInsightsTest : public QObject
{
    Q_OBJECT

    MethodChannelBus m_bus;
    // Counts requests when they reach the host, before its wait, so a reading whose answer is
    // later dropped is counted too.
    int m_calls = 0;
    bool m_fail = false;

    // Resets the failure switch as well as the counter, so a test that wants a failure sets m_fail
    // after this call.
    void serveReports()
    {
        m_calls = 0;
        m_fail = false;
        m_bus.setHandler(QStringLiteral("kestrova/school-report"), [this](MethodCall) -> QCoro::Task<QVariant> {
            ++m_calls;
            // Taken before the wait, so changing m_fail while a request is under way affects the
            // next request and not this one.
            const bool fail = m_fail;
            // The pause leaves time to see the view while it is still reading, to hand it a draft,
            // or to delete it before the answer comes.
            co_await QCoro::sleepFor(5ms);
            if (fail)
                throw PlatformException(QStringLiteral("read_failed"), QStringLiteral("Could not read this report."));
            // The heading row gives the two terms their columns, so the second row becomes one
            // subject, Science, with two marks.
            co_return QVariantMap{{"version", 1},
                                  {"rows", QVariantList{QVariantMap{{"text", "Subject Term 1 Term 2"}, {"page", 1}},
                                                        QVariantMap{{"text", "Science 60% 70%"}, {"page", 1}}}}};
        });
    }

    // The view stops reading before its new labels are certain to be in place, so the widgets are
    // settled as well before a test looks at them.
    void waitForReading(const SchoolPdfInsights &view)
    {
        QTRY_VERIFY(!view.reading());
        settleWidgets();
    }

private Q_SLOTS:
    // A change line needs two labelled numeric marks of one subject, and its figure is last minus
    // first: 70 - 60 gives "+10.0". The terms need not be neighbours, as the first row goes from
    // term 1 to term 3.
    void changeLines_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("changes");
        QTest::newRow("term 1 to term 3") << QStringList{"Subject Term 1 Term 3", "Mathematics 60% 70%"}
                                          << QStringList{"+10.0 percentage points from first to last labelled term"};
        QTest::newRow("one term") << QStringList{"Subject Term 1", "Mathematics 60%"} << QStringList{};
        // No change is still reported, with a plus sign, which keeps it apart from the cases where
        // no line appears.
        QTest::newRow("equal") << QStringList{"Subject Term 1 Term 2", "Mathematics 60% 60%"}
                               << QStringList{"+0.0 percentage points from first to last labelled term"};
        QTest::newRow("fell") << QStringList{"Subject Term 1 Term 2", "Mathematics 60% 55%"}
                              << QStringList{"-5.0 percentage points from first to last labelled term"};
        // The first mark comes before the heading and has no term. That leaves one labelled mark,
        // so there is nothing to compare.
        QTest::newRow("unlabelled and term 2") << QStringList{"Mathematics 60%", "Term 2", "Mathematics 70%"} << QStringList{};
        // B and C have terms but no numbers, so no difference can be worked out.
        QTest::newRow("symbols") << QStringList{"Subject Term 1 Term 2", "Art B C"} << QStringList{};
    }

    void changeLines()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, changes);
        // With a draft given, the null reader is not needed and the marks can be checked without
        // waiting.
        SchoolPdfInsights view(insightsPdf(), insightsDraft(lines), nullptr, false);
        QVERIFY(!view.reading());
        QCOMPARE(labelTexts(&view, "series-change"), changes);
    }

    void marksAndBars()
    {
        SchoolPdfInsights view(insightsPdf(), insightsDraft({"English 12/20", "History B", "Maths 60%", "Maths 30/50"}), nullptr,
                               false);
        // Maths is listed twice because a percentage and a mark out of 50 are separate series,
        // even though both come to 60%.
        QCOMPARE(labelTexts(&view, "series-subject"), (QStringList{"English", "History", "Maths", "Maths"}));
        QCOMPARE(labelTexts(&view, "series-mark"),
                 (QStringList{"Reported result · 12 / 20", "Reported result · B", "Reported result · 60%",
                              "Reported result · 30 / 50"}));
        // Four marks give three bars: the letter B has no share of a total to draw.
        const QList<QProgressBar *> bars = view.findChildren<QProgressBar *>("series-bar");
        QCOMPARE(bars.size(), 3);
        // English 12/20 should fill 0.6 of its bar. Comparing the ratio keeps the test free of the
        // bar's own scale.
        QCOMPARE(double(bars.first()->value()) / bars.first()->maximum(), 0.6);
        const QStringList texts = labelTexts(&view);
        QVERIFY(texts.contains("Progress from this report"));
        QVERIFY(texts.contains("All detected marks"));
        QVERIFY(!texts.contains("No clear subject results were detected. Enter and save the marks to build the graph."));
        // The overview below reads from the report alone.
        QVERIFY(texts.contains("SCAN PREVIEW"));
    }

    // Marks join a series when subject, kind and total all match, with series in order of first
    // appearance. Here that gives Maths in percent (60, 70), Maths out of 50 (30, 35), Maths out
    // of 40, and "maths" in percent, which stays apart because of its small letter.
    void seriesGroupBySubjectKindAndOutOf()
    {
        const QList<SchoolPdfSeries> series = schoolPdfSeries(
            insightsDraft({"Maths 60%", "Maths 30/50", "Maths 20/40", "Maths 70%", "maths 50%", "Maths 35/50"}));
        QCOMPARE(series.size(), 4);
        QCOMPARE(series.at(0).marks.size(), 2);
        QCOMPARE(series.at(1).marks.size(), 2);
        // The second mark out of 50 joins the earlier one although three other lines stand between
        // them.
        QCOMPARE(series.at(1).marks.last().row.text, QStringLiteral("Maths 35/50"));
        QCOMPARE(series.at(3).subject(), QStringLiteral("maths"));
    }

    // A draft without marks keeps both headings and adds the hint to type the marks in. The last
    // constructor argument switches the texts to Afrikaans.
    void nothingDetected()
    {
        SchoolPdfInsights view(insightsPdf(), insightsDraft({"School Report"}), nullptr, true);
        const QStringList texts = labelTexts(&view);
        QVERIFY(texts.contains("Vordering uit hierdie verslag"));
        QVERIFY(texts.contains("Geen duidelike vakresultate is gevind nie. Vul die punte in en stoor dit om die grafiek te bou."));
        QVERIFY(texts.contains("’n Prentjie van hul vordering"));
        QVERIFY(texts.contains("Alle gelese punte"));
    }

    void afrikaansChangeLine()
    {
        SchoolPdfInsights view(insightsPdf(), insightsDraft({"Vak Kwartaal 1 Kwartaal 3", "Wiskunde 60% 70%"}), nullptr, true);
        QCOMPARE(labelTexts(&view, "series-change"),
                 QStringList{"+10.0 persentasiepunte van eerste tot laaste gemerkte kwartaal"});
        // Where a term is known it takes the place of the "Reported result" wording used for
        // unlabelled marks.
        QCOMPARE(labelTexts(&view, "series-mark"), (QStringList{"Kwartaal 1 · 60%", "Kwartaal 3 · 70%"}));
    }

    void readsOncePerFileAndDraft()
    {
        serveReports();
        SchoolReportReader reader(90s, &m_bus);
        SchoolPdfInsights view(insightsPdf("a"), std::nullopt, &reader, false);
        QVERIFY(view.reading());
        QCOMPARE(view.findChildren<QProgressBar *>("insights-reading").size(), 1);
        // During a reading the progress bar stands alone, with no headings or hints yet.
        QVERIFY(labelTexts(&view).isEmpty());
        waitForReading(view);
        QCOMPARE(m_calls, 1);
        QCOMPARE(labelTexts(&view, "series-subject"), QStringList{"Science"});

        // An equal file in a new object does not start another reading: the content is compared,
        // not the object.
        view.setInputs(insightsPdf("a"), std::nullopt);
        QVERIFY(!view.reading());
        view.setInputs(insightsPdf("b"), std::nullopt);
        QVERIFY(view.reading());
        waitForReading(view);
        QCOMPARE(m_calls, 2);

        const SchoolReportDraft draft = insightsDraft({"Art 80%"});
        // A draft makes reading needless, and giving the same one twice changes nothing, so the
        // count stays at 2 while the subject switches from Science to Art.
        view.setInputs(insightsPdf("b"), draft);
        view.setInputs(insightsPdf("b"), draft);
        settleWidgets();
        QCOMPARE(m_calls, 2);
        QCOMPARE(labelTexts(&view, "series-subject"), QStringList{"Art"});
    }

    void failureShowsOnlyItsLine()
    {
        serveReports();
        // Must follow serveReports(), which clears the switch.
        m_fail = true;
        SchoolReportReader reader(90s, &m_bus);
        SchoolPdfInsights view(insightsPdf(), std::nullopt, &reader, false);
        waitForReading(view);
        // Compares the full list of labels, so a leftover heading or hint beside the failure line
        // would fail the test.
        QCOMPARE(labelTexts(&view), QStringList{kReadFailed});
        QVERIFY(view.findChildren<QProgressBar *>().isEmpty());
    }

    void lateReadingsAreDropped()
    {
        serveReports();
        SchoolReportReader reader(90s, &m_bus);
        SchoolPdfInsights view(insightsPdf("old"), std::nullopt, &reader, false);
        // The draft arrives while the host is still in its pause, so two sources compete for the
        // same view.
        view.setInputs(insightsPdf("old"), insightsDraft({"Art 80%"}));
        // The first reading ends after the draft arrived: its answer is dropped.
        QTRY_COMPARE(ErrorZone::running(), 0);
        settleWidgets();
        QCOMPARE(m_calls, 1);
        // Science here would mean that the late answer had overwritten the draft.
        QCOMPARE(labelTexts(&view, "series-subject"), QStringList{"Art"});

        auto *closing = new SchoolPdfInsights(insightsPdf("gone"), std::nullopt, &reader, false);
        // The view goes while its request is pending. The reading must still run to its end
        // without touching the deleted widget, and the count of 2 shows that the host was really
        // asked.
        delete closing;
        QTRY_COMPARE(ErrorZone::running(), 0);
        QCOMPARE(m_calls, 2);
    }
};

// The test class with Q_OBJECT is defined in a .cpp file, so the generated moc code has to be
// included at the end, after the class is complete.
KESTROVA_WIDGET_TEST_MAIN(SchoolReportInsightsTest)
#include "school_report_insights_test.moc"
