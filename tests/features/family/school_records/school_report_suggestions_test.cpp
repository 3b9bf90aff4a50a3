/*
 * Feeds lines of report text to SchoolReportDraft and checks the marks it suggests.
 * suggestionRows() turns the lines into ReportTextRow values and suggestionTexts() turns the
 * draft's marks back into strings, so one comparison in suggestions() covers subject, measure,
 * period and order. The two tests after it look at what that text form hides: the JSON of a
 * measure, the row a mark keeps and the order of periods().
 */
#include "test_environment.h"

#include "features/family/school_records/school_records.h"
#include "features/family/school_records/school_report_reader.h"

#include <QTest>

namespace {
// Rows as "text" on page 1 or "<page>|text".
QList<ReportTextRow> suggestionRows(const QStringList &lines)
{
    QList<ReportTextRow> rows;
    for (const QString &line : lines) {
        const qsizetype bar = line.indexOf(QLatin1Char('|'));
        // A bar is a page prefix only at index 1 or 2, so pages go up to 99. "2|Music 70%" becomes
        // page 2 with "Music 70%", while "| Subject |" has its first bar at 0 and "English | 75%"
        // at 8, so both stay whole on page 1. Table text with one or two characters before its
        // first bar would lose them here.
        if (bar > 0 && bar < 3)
            rows.append(ReportTextRow{line.mid(bar + 1), line.left(bar).toInt(), std::nullopt});
        else
            rows.append(ReportTextRow{line, 1, std::nullopt});
    }
    return rows;
}

// "Subject=mark" with " [period]" for a table column.
QStringList suggestionTexts(const SchoolReportDraft &draft)
{
    QStringList out;
    for (const SuggestedSchoolMark &mark : draft.marks()) {
        QString text = mark.subject + QLatin1Char('=') + schoolMeasureText(mark.measure);
        // A mark without a period gets no brackets, so an expected "Mathematics=75%" also asserts
        // that no period was set.
        if (mark.period)
            text += QStringLiteral(" [") + *mark.period + QLatin1Char(']');
        out << text;
    }
    return out;
}
} // namespace

class SchoolReportSuggestionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void suggestions_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("marks");
        const auto row = [](const char *name, QStringList rows, QStringList marks) {
            QTest::newRow(name) << rows << marks;
        };
        row("percentage", {"Mathematics 75%"}, {"Mathematics=75%"});
        // Values out of range give no mark at all; they are not cut down to 100.
        row("percentage above 100", {"Maths 101%"}, {});
        row("four-digit percentage", {"Mathematics 1000%"}, {});
        row("score with spaces", {"English 13 / 20"}, {"English=13 / 20"});
        row("score above out of", {"English 21/20"}, {});
        row("score out of zero", {"English 5/0"}, {});
        row("symbol", {"History B+"}, {"History=B+"});
        row("lower-case symbol", {"history b"}, {});
        row("total", {"Total 80%"}, {});
        row("days absent", {"Days absent 3/5"}, {});
        row("grade in the subject", {"Grade 4 Maths 75%"}, {});
        row("decimal comma", {"Wiskunde 72,5%"}, {"Wiskunde=72.5%"});
        // Cells match the term columns by position: 60% is the first cell and goes to Term 1, 70%
        // to Term 2.
        row("two-term table", {"Subject Term 1 Term 2", "Mathematics 60% 70%"},
            {"Mathematics=60% [Term 1]", "Mathematics=70% [Term 2]"});
        // Numbers without a unit give no mark, but the row does not end the table: English below
        // still gets its terms.
        row("bare numbers keep the table", {"Subject Term 1 Term 2", "Mathematics 60 70", "English 50 % 55 %"},
            {"English=50% [Term 1]", "English=55% [Term 2]"});
        // Here the heading supplies the percent sign for bare numbers, and "(%)" is left out of
        // the period name.
        row("percent columns", {"Vak Kwartaal 1 (%) Kwartaal 2 (%)", "Wiskunde 60 70"},
            {"Wiskunde=60% [Kwartaal 1]", "Wiskunde=70% [Kwartaal 2]"});
        row("dash column", {"Subject Term 1 Term 2", "English 65% \u2013"}, {"English=65% [Term 1]"});
        row("score and symbol cells", {"Learning areas Term 1 Term 2", "English 13 / 20 B"},
            {"English=13 / 20 [Term 1]", "English=B [Term 2]"});
        // The second heading names Term 1 twice, so its columns can't be told apart. It must also
        // end the first table, or the 60% and 70% would be filed under the older heading.
        row("repeated term ends the table", {"Subject Term 1 Term 2", "Subject Term 1 Term 1", "Mathematics 60% 70%"}, {});
        // Two numbers for a single column are ambiguous, so "Afrikaans 72 80" gives nothing.
        row("percentage column", {"Subject Percentage", "Afrikaans 72", "Afrikaans 72 80", "Art 65%"},
            {"Afrikaans=72%", "Art=65%"});
        row("heading stays on its page", {"1|Term 3", "2|Mathematics 75%"}, {"Mathematics=75%"});
        row("lone term heading", {"Term 3", "Mathematics 75%"}, {"Mathematics=75% [Term 3]"});
        row("term in a mark line", {"Mathematics term 2 75%"}, {});
        // Rulings of a photographed table come back as bars.
        row("rulings read as bars", {"| Subject | Term 1 | Term 2 |", "|Mathematics| 60% |70%|", "English | 75%"},
            {"Mathematics=60% [Term 1]", "Mathematics=70% [Term 2]"});
        row("bars around a one-line mark", {"Mathematics | 75% |"}, {"Mathematics=75%"});
        // A subject name that wraps in its cell leaves a line with the rest of the name.
        row("wrapped subject joins its row",
            {"Vak Kwartaal 1 Kwartaal 2", "English First Additional 64% 69%", "Language", "Wiskunde 77% 80%"},
            {"English First Additional Language=64% [Kwartaal 1]", "English First Additional Language=69% [Kwartaal 2]",
             "Wiskunde=77% [Kwartaal 1]", "Wiskunde=80% [Kwartaal 2]"});
        row("three lines of one name", {"Subject Term 1", "Economic and 60%", "Management", "Sciences", "Art 70%"},
            {"Economic and Management Sciences=60% [Term 1]", "Art=70% [Term 1]"});
        // Words after the last row are no part of it: the table ends there as before.
        row("caption after the table", {"Subject Term 1 Term 2", "Mathematics 60% 70%", "General comment", "Art 65%"},
            {"Mathematics=60% [Term 1]", "Mathematics=70% [Term 2]", "Art=65%"});
        // There is no row yet for "Languages" to join, so the table ends and Art comes out without
        // Term 1.
        row("words before any table row end it", {"Subject Term 1", "Languages", "Art 65%"}, {"Art=65%"});
        row("white space runs", {"  Subject   Term 1\tTerm 2 ", "Natural  Sciences  60%   70%"},
            {"Natural Sciences=60% [Term 1]", "Natural Sciences=70% [Term 2]"});
    }

    void suggestions()
    {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, marks);
        const SchoolReportDraft draft(suggestionRows(rows));
        QCOMPARE(suggestionTexts(draft), marks);
        // Lines that give no mark, such as headings and wrapped names, still stay in rows().
        QCOMPARE(draft.rows().size(), rows.size());
    }

    void measuresAreWholeMarks()
    {
        // History and English give one mark each and the Art row gives two, so the Art cells are
        // at 2 and 3.
        const SchoolReportDraft draft(suggestionRows({"History B+", "English 13 / 20", "Subject Term 1 Term 2", "Art 60% 70%"}));
        QCOMPARE(draft.marks().size(), 4);
        const SuggestedSchoolMark &symbol = draft.marks().at(0);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(symbol.measure, (QJsonObject{{"kind", "symbol"}, {"value", "B+"}, {"scale", ""}}));
        QCOMPARE(symbol.row.text, QStringLiteral("History B+"));
        const QJsonObject score = draft.marks().at(1).measure;
        QCOMPARE(score.value("earned").toDouble(), 13.0);
        QCOMPARE(score.value("outOf").toDouble(), 20.0);
        // A table cell keeps the whole row it came from.
        QCOMPARE(draft.marks().at(3).row.text, QStringLiteral("Art 60% 70%"));
    }

    void periodsInFirstSeenOrder()
    {
        const SchoolReportDraft none;
        QVERIFY(none.periods().isEmpty());
        const SchoolReportDraft draft(suggestionRows(
            {"Art 50%", "Subject Term 1", "Maths 60%", "2|Music 70%", "2|Term 2", "2|Drama 80%", "2|Dance 85%"}));
        QCOMPARE(suggestionTexts(draft),
                 (QStringList{"Art=50%", "Maths=60% [Term 1]", "Music=70%", "Drama=80% [Term 2]", "Dance=85% [Term 2]"}));
        // The empty string stands for marks without a period. Art puts it first; Music has none
        // either, as the Term 1 heading stays on page 1, but adds no second entry.
        QCOMPARE(draft.periods(), (QStringList{QString(), "Term 1", "Term 2"}));
    }
};

KESTROVA_GUILESS_TEST_MAIN(SchoolReportSuggestionsTest)
#include "school_report_suggestions_test.moc"
