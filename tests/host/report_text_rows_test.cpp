/*
 * Checks how the report reader groups positioned pieces of text into rows, mostly by handing its
 * backend fragments made by hand instead of documents. initTestCase() loads the backend from its
 * library once, and the tests share that pointer. In both the text-layer and the recognition tests
 * a larger y is higher on the page, and rows are expected from the top down with their pieces
 * joined left to right by two spaces. The last test passes in a whole PDF that takes too long to
 * render, to see the time limit at work.
 */
#include "test_environment.h"

#include "report_reader/report_reader_backend.h"

#include "platform/libraries/app_library.h"

#include <QTest>

using Fragments = QList<TextFragment>;

namespace {
// A one-page PDF without text whose drawing runs to two million filled shapes: rendered in full it
// keeps one processor busy for minutes.
QByteArray endlessDrawingPdf()
{
    // A triangle covering half of the 595 × 842 page, so each fill touches many pixels. At 28
    // bytes a shape the drawing is 56 million bytes long, but such repetition compresses to a
    // small file.
    const QByteArray shape = "0 0 m 595 842 l 0 842 l h f\n";
    QByteArray drawing;
    drawing.reserve(shape.size() * 2000000);
    for (int i = 0; i < 2000000; ++i)
        drawing += shape;
    const QByteArray stream = qCompress(drawing, 1).mid(4); // zlib data, without Qt's length in front
    // Position i becomes object i + 1, and the dictionaries refer to each other by those numbers
    // ("2 0 R"), so the order cannot change on its own.
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(stream.size()) + " /Filter /FlateDecode >>\nstream\n" + stream + "\nendstream",
    };
    QByteArray out("%PDF-1.4\n");
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // The cross-reference table needs the byte at which each object begins, so the size is
        // noted before the object is added. The first object starts at 9, the length of the header
        // line.
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // Entry 0 is the head of the free list that the format requires, so the table has one entry
    // more than there are objects: 5 for these 4.
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes, hence the ten padded digits and the space before the
    // line break; the first one reads "0000000009 00000 n ".
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}
} // namespace
using Recognised = QList<RecognisedFragment>;

class ReportTextRowsTest : public QObject
{
    Q_OBJECT

    ReportReaderBackend *m_reader = nullptr;

    static QStringList texts(const QVariantList &rows)
    {
        QStringList out;
        for (const QVariant &row : rows)
            out << row.toMap().value(QStringLiteral("text")).toString();
        return out;
    }

private slots:
    void initTestCase()
    {
        // If the library does not load, this check fails and Qt Test skips the test functions, so
        // none of them meets a null m_reader.
        const app_library::Load load =
            app_library::load(QString::fromLatin1(report_reader::kLibraryName), report_reader::kEntry);
        QVERIFY2(load.backend, qPrintable(load.error));
        m_reader = static_cast<ReportReaderBackend *>(load.backend);
    }

    // Two pieces share a line when their vertical mid-points differ by at most 0.4 of the smaller
    // height. In "only the latest line is compared" the mid-points are 100, 99 and 97: b is 1
    // high, so its limit is 0.4 and it leaves a's line; c is 2 away from b and starts a third
    // line, though it is only 3 from a, within the limit of 4 that two heights of 10 would give.
    void textLayerLines_data()
    {
        QTest::addColumn<Fragments>("fragments");
        QTest::addColumn<QString>("wholeText");
        QTest::addColumn<QStringList>("rows");
        // Mid-points 105 and 109, the smaller height 10: 4 apart is exactly 0.4 × 10.
        QTest::newRow("exactly 0.4 of the smaller height joins")
            << Fragments{{QRectF(60, 100, 50, 10), QStringLiteral("75%")}, {QRectF(0, 103, 50, 12), QStringLiteral("Maths")}}
            << QString() << QStringList{QStringLiteral("Maths  75%")};
        // The mid-points are now 105 and 109.001, so the distance of 4.001 is over the limit of 4.
        // Maths comes first because it is higher on the page.
        QTest::newRow("a hair more splits")
            << Fragments{{QRectF(60, 100, 50, 10), QStringLiteral("75%")}, {QRectF(0, 104.001, 50, 10), QStringLiteral("Maths")}}
            << QString() << QStringList{QStringLiteral("Maths"), QStringLiteral("75%")};
        // The third fits the first line but is compared with the second, thin one only.
        QTest::newRow("only the latest line is compared")
            << Fragments{{QRectF(0, 95, 50, 10), QStringLiteral("a")},
                         {QRectF(0, 98.5, 50, 1), QStringLiteral("b")},
                         {QRectF(100, 92, 50, 10), QStringLiteral("c")}}
            << QString() << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        // All three mid-points are 55, so the left edge decides: 0 comes before 10. The two pieces
        // at 10 tie completely, which takes a stable sort to keep in order.
        QTest::newRow("equal mid-points and left edges keep input order")
            << Fragments{{QRectF(10, 50, 40, 10), QStringLiteral("first")},
                         {QRectF(10, 50, 40, 10), QStringLiteral("second")},
                         {QRectF(0, 51, 5, 8), QStringLiteral("left")}}
            << QString() << QStringList{QStringLiteral("left  first  second")};
        QTest::newRow("top of the page first")
            << Fragments{{QRectF(0, 100, 50, 10), QStringLiteral("lower")}, {QRectF(0, 700, 50, 10), QStringLiteral("upper")}}
            << QString() << QStringList{QStringLiteral("upper"), QStringLiteral("lower")};
        // Zero width, white space alone and an infinite width each rule a piece out. One usable
        // piece is enough for the whole text to be left aside.
        QTest::newRow("blank and arealess lines dropped, the rest trimmed")
            << Fragments{{QRectF(0, 100, 50, 10), QStringLiteral("  Maths \n")},
                         {QRectF(0, 80, 0, 10), QStringLiteral("no width")},
                         {QRectF(0, 60, 50, 10), QStringLiteral(" \t ")},
                         {QRectF(0, 40, qInf(), 10), QStringLiteral("endless")}}
            << QStringLiteral("ignored") << QStringList{QStringLiteral("Maths")};
        // The only piece has no height, so the rows come from the whole text instead. It is split
        // at both kinds of line break and blank lines are dropped, but here the outer spaces stay,
        // whereas usable pieces are trimmed.
        QTest::newRow("none usable: the whole text line by line, spaces kept")
            << Fragments{{QRectF(0, 100, 50, 0), QStringLiteral("flat")}}
            << QStringLiteral("  Maths 75%  \n\n \t \nEnglish\r\nTerm 1\t")
            << QStringList{QStringLiteral("  Maths 75%  "), QStringLiteral("English"), QStringLiteral("Term 1\t")};
        QTest::newRow("no lines, no text") << Fragments{} << QString() << QStringList{};
    }
    void textLayerLines()
    {
        QFETCH(Fragments, fragments);
        QFETCH(QString, wholeText);
        QFETCH(QStringList, rows);
        // Page 3 is an arbitrary number that has to come back in every row.
        const QVariantList built = m_reader->textLayerRows(fragments, wholeText, 3);
        QCOMPARE(texts(built), rows);
        for (const QVariant &row : built) {
            const QVariantMap map = row.toMap();
            QCOMPARE(map.value(QStringLiteral("page")).toInt(), 3);
            QCOMPARE(map.value(QStringLiteral("method")).toString(), QStringLiteral("pdf-text"));
            QVERIFY(!map.contains(QStringLiteral("confidence")));
        }
    }

    void recognisedLines_data()
    {
        QTest::addColumn<Recognised>("fragments");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QList<float>>("confidences");
        // The limit is exclusive here: a distance of exactly 0.012 already splits, while the text
        // layer still joins at its limit.
        QTest::newRow("exactly 0.012 apart splits")
            << Recognised{{QRectF(0.1, 0.0, 0.2, 0), QStringLiteral("low"), 0.9f},
                          {QRectF(0.5, 0.012, 0.2, 0), QStringLiteral("high"), 0.8f}}
            << QStringList{QStringLiteral("high"), QStringLiteral("low")} << QList<float>{0.8f, 0.9f};
        // Measured from Maths at 0.0119, A is 0.0069 away and 75 is 0.0119 away, both under 0.012.
        // The joined row takes the least confidence of its pieces, 0.4 out of 0.9, 0.4 and 0.7.
        QTest::newRow("a hair less joins, left to right, lowest confidence")
            << Recognised{{QRectF(0.5, 0.0, 0.2, 0), QStringLiteral("75"), 0.9f},
                          {QRectF(0.1, 0.0119, 0.2, 0), QStringLiteral("Maths"), 0.4f},
                          {QRectF(0.8, 0.005, 0.1, 0), QStringLiteral("A"), 0.7f}}
            << QStringList{QStringLiteral("Maths  75  A")} << QList<float>{0.4f};
        // The line keeps its first box's position: the third is 0.008 from the second, 0.016 from the first.
        QTest::newRow("a slanted line breaks at its first box")
            << Recognised{{QRectF(0.0, 0.5, 0.1, 0), QStringLiteral("a"), 0.5f},
                          {QRectF(0.2, 0.492, 0.1, 0), QStringLiteral("b"), 0.6f},
                          {QRectF(0.4, 0.484, 0.1, 0), QStringLiteral("c"), 0.7f}}
            << QStringList{QStringLiteral("a  b"), QStringLiteral("c")} << QList<float>{0.5f, 0.7f};
        QTest::newRow("recognised text kept as returned")
            << Recognised{{QRectF(0.1, 0.3, 0.2, 0.02), QStringLiteral(" Term 1 "), 0.25f}}
            << QStringList{QStringLiteral(" Term 1 ")} << QList<float>{0.25f};
    }
    void recognisedLines()
    {
        QFETCH(Recognised, fragments);
        QFETCH(QStringList, rows);
        QFETCH(QList<float>, confidences);
        const QVariantList built = m_reader->groupRecognised(fragments, 1);
        QCOMPARE(texts(built), rows);
        for (qsizetype i = 0; i < built.size(); ++i) {
            const QVariantMap map = built.at(i).toMap();
            QCOMPARE(map.value(QStringLiteral("method")).toString(), QStringLiteral("ocr"));
            QCOMPARE(map.value(QStringLiteral("page")).toInt(), 1);
            const QVariant confidence = map.value(QStringLiteral("confidence"));
            // The type is checked first because toFloat() would convert a double just as well. The
            // values pass through unchanged, so comparing them exactly is sound.
            QCOMPARE(confidence.typeId(), QMetaType::Float);
            QCOMPARE(confidence.toFloat(), confidences.at(i));
        }
    }

    // A row holds at most 2000 characters as a reader sees them. The family is five code points
    // and eight UTF-16 units but counts as one, so 1999 letters plus the family make 2000 and the
    // "b" is cut. Counting units instead would cut the emoji apart. Both ways of building rows
    // have to cut alike.
    void longLinesAreCutToWholeCharacters()
    {
        const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        const QString line = QString(1999, QLatin1Char('a')) + family + QStringLiteral("b");
        const QVariantList text = m_reader->groupTextLayer({{QRectF(0, 0, 10, 10), line}}, 1);
        QCOMPARE(texts(text), QStringList{QString(1999, QLatin1Char('a')) + family});
        const QVariantList ocr = m_reader->groupRecognised({{QRectF(0, 0, 1, 0.1), line, 0.5f}}, 1);
        QCOMPARE(texts(ocr), texts(text));
    }

    // Both limits are inclusive: 1500 rows and 120,000 characters still pass. 100 rows of 1200
    // reach the second limit exactly, and one "x" goes over it. With the emoji the sum is 99 ×
    // 1200 + 1199 + 1 = 120,000.
    void rowLimits_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("charactersPerRow");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("tooLarge");
        QTest::newRow("1500 rows") << 1500 << 1 << QString() << false;
        QTest::newRow("1501 rows") << 1501 << 1 << QString() << true;
        QTest::newRow("120,000 characters") << 100 << 1200 << QString() << false;
        QTest::newRow("120,001 characters") << 100 << 1200 << QStringLiteral("x") << true;
        // An emoji sequence of five code points counts as one character: 120,000 in all.
        QTest::newRow("an emoji sequence is one character")
            << 99 << 1200 << QString(1199, QLatin1Char('m')) + QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467")
            << false;
    }
    // The row without text is added only in the cases that test characters, since in the 1500-row
    // case it would itself break the row limit.
    void rowLimits()
    {
        QFETCH(int, rows);
        QFETCH(int, charactersPerRow);
        QFETCH(QString, extra);
        QFETCH(bool, tooLarge);
        QVariantList built;
        for (int i = 0; i < rows; ++i)
            built << QVariantMap{{QStringLiteral("text"), QString(charactersPerRow, QLatin1Char('m'))}};
        if (!extra.isEmpty())
            built << QVariantMap{{QStringLiteral("text"), extra}};
        // A row without text counts nothing towards the characters.
        if (charactersPerRow > 1)
            built << QVariantMap{{QStringLiteral("page"), 1}};
        const auto error = m_reader->checkRowLimits(built);
        QCOMPARE(error.has_value(), tooLarge);
        if (error)
            QCOMPARE(*error, SchoolReportReadError::tooLarge);
    }

    // The reader stops a page that would render for longer than the app waits for its answer.
    void aPageThatRendersTooLongIsStopped()
    {
        // With a limit of half a second the read has to be broken off in the middle of the page.
        // The result names the reason and carries no partial rows.
        const ReportReadResult result =
            m_reader->read(endlessDrawingPdf(), QStringLiteral("application/pdf"), std::chrono::milliseconds(500));
        QCOMPARE(result.failure, QStringLiteral("timeLimit"));
        QVERIFY(result.rows.isEmpty());
    }
};

KESTROVA_GUILESS_TEST_MAIN(ReportTextRowsTest)
#include "report_text_rows_test.moc"
