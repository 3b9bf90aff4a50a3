/*
 * Checks what SchoolReportReader sends to the host over the method channel, which replies it
 * accepts, and which error each kind of failure ends in. Most tests install a canned handler on
 * the class's own bus, then run read() to its end with awaitTask, which hands the draft or the
 * exception to the test. The handler and the tests share the reply, the call count and the last
 * arguments, so the handler must be installed before reading starts. The last test uses
 * HostChannels on a separate bus to read a PDF drawn here.
 */
#include "await_task.h"
#include "test_environment.h"

#include "host_channels.h"

#include "core/app_exception.h"
#include "features/family/school_records/school_records.h"
#include "features/family/school_records/school_report_reader.h"
#include "platform/method_channel.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>

#include <qcoro/qcorosignal.h>

#include <limits>

using namespace std::chrono_literals;

namespace {
// Handlers have to be registered under the very name the reader calls, or its requests would not
// reach them.
constexpr auto kReaderChannel = "kestrova/school-report";

// The values are QVariants so that a test can put in a wrong type, such as a number as the text or
// a string as the page.
QVariantMap readerRow(const QVariant &text, const QVariant &page, const QVariant &confidence = {})
{
    QVariantMap row{{"text", text}, {"page", page}, {"method", "ocr"}};
    // An invalid QVariant leaves the key out altogether. A QVariant holding nullptr is valid and
    // is stored as null, so "missing" and "null" can be tested apart.
    if (confidence.isValid())
        row.insert("confidence", confidence);
    return row;
}

// The version is a QVariant too, so 1.0 and "1" can be sent as well as 1.
QVariantMap readerReply(const QVariantList &rows, const QVariant &version = 1)
{
    return QVariantMap{{"version", version}, {"rows", rows}};
}

// The rows are identical, so their count and total length are easy to work out: 60 rows of 2000
// characters make 120000.
QVariantList manyRows(int count, const QString &text = QStringLiteral("Row"))
{
    QVariantList rows;
    for (int i = 0; i < count; ++i)
        rows << readerRow(text, 1);
    return rows;
}

// Name and type are fixed as PDF, which leaves the bytes to decide whether the reader's file check
// passes.
SchoolFile reportPdfFile(const QByteArray &bytes)
{
    return SchoolFile(QStringLiteral("report.pdf"), QStringLiteral("application/pdf"), bytes);
}

// Enough for the reader's file check to let the file through. It has no pages, which does not
// matter as the canned handlers do not parse it.
QByteArray minimalPdf()
{
    return QByteArray("%PDF-1.4\n%%EOF\n");
}

// A one-page report with a text layer: two one-line marks and a two-term table.
QByteArray generatedReport(const QString &family)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer and painter live in an inner block because the PDF is completed when they are
        // destroyed. The painter is declared last and so ends first, while its writer still
        // exists.
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one unit is one point, so an A4 page is about 595 by 842 units.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // Without margins the fractions used below refer to the whole sheet.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        const QSizeF page(writer.width(), writer.height());
        QFont font(family);
        font.setPixelSize(qRound(page.height() / 30));
        painter.setFont(font);
        const double line = page.height() / 14;
        // x is a fraction of the page width, and rows count from 0. The text stands on its
        // baseline, so one line is added to keep row 0 on the page: with lines of about 60 units,
        // row 0 sits at 60 and row 6 at about 421.
        const auto at = [&](double x, int row, const QString &text) {
            painter.drawText(QPointF(page.width() * x, line * (row + 1)), text);
        };
        at(0.1, 0, QStringLiteral("School Report"));
        at(0.1, 2, QStringLiteral("Mathematics"));
        at(0.5, 2, QStringLiteral("75%"));
        at(0.1, 3, QStringLiteral("English"));
        at(0.5, 3, QStringLiteral("13 / 20"));
        // The headings use the same x positions as the marks below them, 0.5 and 0.75, so that
        // each percentage can be matched to its term by column.
        at(0.1, 5, QStringLiteral("Subject"));
        at(0.5, 5, QStringLiteral("Term 1"));
        at(0.75, 5, QStringLiteral("Term 2"));
        at(0.1, 6, QStringLiteral("Science"));
        at(0.5, 6, QStringLiteral("60%"));
        at(0.75, 6, QStringLiteral("70%"));
    }
    // Read after the block has closed, when the end of the PDF has been written.
    return buffer.data();
}
} // namespace

class SchoolReportReaderTest : public QObject
{
    Q_OBJECT

    MethodChannelBus m_bus;
    // Read by the handler at the time of the call, so it holds the reply for the next request.
    QVariant m_reply;
    int m_calls = 0;
    QVariantMap m_arguments;
    // Set by the silent host once it wakes, which proves that its late answer really ran.
    bool m_lateAnswer = false;

Q_SIGNALS:
    // Lets a host that has not answered yet answer now.
    void hostReleased();

private:
    // Installs a handler that counts the call, keeps its arguments and returns the stored reply.
    // It replaces the handler of an earlier test, as the bus lives as long as the test object.
    void answerWith(QVariant reply)
    {
        m_reply = std::move(reply);
        m_bus.setHandler(QString::fromLatin1(kReaderChannel), [this](MethodCall call) -> QCoro::Task<QVariant> {
            ++m_calls;
            m_arguments = call.arguments.toMap();
            co_return m_reply;
        });
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, which is why a single row can
    // expect a count of exactly 1.
    void init()
    {
        m_calls = 0;
        m_arguments.clear();
    }

    // "accepted" means a draft comes back, "refused" a FormatException and "type" a TypeError.
    // Limits are tested in pairs, the last value that passes and the first that does not, such as
    // 1500 and 1501 rows or pages 12 and 13.
    void replyLimits_data()
    {
        QTest::addColumn<QVariant>("reply");
        QTest::addColumn<QString>("outcome");
        const auto one = [](const QVariantMap &row) { return readerReply({row}); };
        QTest::newRow("1500 rows") << QVariant(readerReply(manyRows(1500))) << "accepted";
        QTest::newRow("1501 rows") << QVariant(readerReply(manyRows(1501))) << "refused";
        QTest::newRow("page 1") << QVariant(one(readerRow("A", 1))) << "accepted";
        QTest::newRow("page 12") << QVariant(one(readerRow("A", 12))) << "accepted";
        QTest::newRow("page 0") << QVariant(one(readerRow("A", 0))) << "refused";
        QTest::newRow("page 13") << QVariant(one(readerRow("A", 13))) << "refused";
        QTest::newRow("page as text") << QVariant(one(readerRow("A", "2"))) << "refused";
        QTest::newRow("page 2.5") << QVariant(one(readerRow("A", 2.5))) << "refused";
        // A whole number sent as a double is refused for the page, although the version accepts
        // 1.0 further down.
        QTest::newRow("page 2.0") << QVariant(one(readerRow("A", 2.0))) << "refused";
        QTest::newRow("text 2000") << QVariant(one(readerRow(QString(2000, 'x'), 1))) << "accepted";
        QTest::newRow("text 2001") << QVariant(one(readerRow(QString(2001, 'x'), 1))) << "refused";
        QTest::newRow("text not a string") << QVariant(one(readerRow(5, 1))) << "refused";
        QTest::newRow("total 120000") << QVariant(readerReply(manyRows(60, QString(2000, 'x')))) << "accepted";
        // Every text here is within 2000 characters and 61 rows are well within the row limit, so
        // the one extra character can fail on the total alone.
        QVariantList over = manyRows(60, QString(2000, 'x'));
        over << readerRow("x", 1);
        QTest::newRow("total 120001") << QVariant(readerReply(over)) << "refused";
        QTest::newRow("confidence 0") << QVariant(one(readerRow("A", 1, 0))) << "accepted";
        QTest::newRow("confidence 1") << QVariant(one(readerRow("A", 1, 1.0))) << "accepted";
        QTest::newRow("confidence 1.01") << QVariant(one(readerRow("A", 1, 1.01))) << "refused";
        QTest::newRow("confidence -0.1") << QVariant(one(readerRow("A", 1, -0.1))) << "refused";
        // NaN is neither below 0 nor above 1, so a check that looks just for values outside the
        // range would let it through.
        QTest::newRow("confidence NaN") << QVariant(one(readerRow("A", 1, std::numeric_limits<double>::quiet_NaN()))) << "refused";
        QTest::newRow("confidence infinity") << QVariant(one(readerRow("A", 1, std::numeric_limits<double>::infinity()))) << "refused";
        QTest::newRow("confidence missing") << QVariant(one(readerRow("A", 1))) << "accepted";
        // Null counts as no confidence given, the same as a missing key.
        QTest::newRow("confidence null") << QVariant(one(readerRow("A", 1, QVariant::fromValue(nullptr)))) << "accepted";
        // The one case that ends in a TypeError: text in place of the number is not treated as a
        // format fault.
        QTest::newRow("confidence as text") << QVariant(one(readerRow("A", 1, "0.5"))) << "type";
        QTest::newRow("row not a map") << QVariant(readerReply({QVariant("Mathematics 75%")})) << "refused";
        QTest::newRow("version 1.0") << QVariant(readerReply({}, 1.0)) << "accepted";
        QTest::newRow("version 2") << QVariant(readerReply({}, 2)) << "refused";
        QTest::newRow("version as text") << QVariant(readerReply({}, "1")) << "refused";
        QTest::newRow("version missing") << QVariant(QVariantMap{{"rows", QVariantList()}}) << "refused";
        QTest::newRow("rows not a list") << QVariant(QVariantMap{{"version", 1}, {"rows", QVariantMap()}}) << "refused";
        // An invalid QVariant stands for a host that returns nothing.
        QTest::newRow("no reply") << QVariant() << "refused";
        QTest::newRow("reply not a map") << QVariant(QVariantList{1}) << "refused";
    }

    void replyLimits()
    {
        QFETCH(QVariant, reply);
        QFETCH(QString, outcome);
        answerWith(reply);
        const SchoolReportReader reader(90s, &m_bus);
        try {
            const SchoolReportDraft draft = awaitTask(reader.read(reportPdfFile(minimalPdf())));
            QCOMPARE(QStringLiteral("accepted"), outcome);
            // No row may be lost or added on the way into the draft.
            QCOMPARE(draft.rows().size(), reply.toMap().value("rows").toList().size());
        } catch (const FormatException &e) {
            QCOMPARE(QStringLiteral("refused"), outcome);
            // A refused reply carries no message of its own, unlike the file check, which tells
            // the user what to choose.
            QCOMPARE(e.message(), QString());
        } catch (const TypeError &) {
            QCOMPARE(QStringLiteral("type"), outcome);
        }
        // Holds for all three outcomes: a bad reply does not make the reader ask again.
        QCOMPARE(m_calls, 1);
    }

    void acceptedRowsKeepTheirValues()
    {
        answerWith(readerReply({readerRow("Mathematics 75%", 2, 0.5), readerRow("Notes", 3)}));
        // The temporary reader lives until the end of this full statement, so it outlasts the wait
        // inside awaitTask.
        const SchoolReportDraft draft = awaitTask(SchoolReportReader(90s, &m_bus).read(reportPdfFile(minimalPdf())));
        QCOMPARE(m_arguments.value("bytes").toByteArray(), minimalPdf());
        QCOMPARE(m_arguments.value("mime").toString(), QStringLiteral("application/pdf"));
        QCOMPARE(draft.rows().size(), 2);
        QCOMPARE(draft.rows().at(0).page, 2);
        QCOMPARE(draft.rows().at(0).confidence, std::optional<double>(0.5));
        // A missing confidence stays empty and does not become 0, which would read as very
        // uncertain.
        QCOMPARE(draft.rows().at(1).confidence, std::optional<double>());
        // Both rows are kept as text, but "Notes" holds no result, so one mark comes from two
        // rows.
        QCOMPARE(draft.marks().size(), 1);
    }

    void hostErrorsPassThrough_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("busy") << "busy" << "A report is already being read.";
        QTest::newRow("invalid") << "invalid" << "Choose a PDF or photo.";
        QTest::newRow("read_failed") << "read_failed"
                                     << "Could not read this report. Use an unlocked PDF of up to 12 pages or a clear photo, up to 10 MB.";
    }

    // The host's code and message must arrive unchanged, as the same exception type, so that
    // callers can tell "busy" from "read_failed".
    void hostErrorsPassThrough()
    {
        QFETCH(QString, code);
        QFETCH(QString, message);
        m_bus.setHandler(QString::fromLatin1(kReaderChannel), [code, message](MethodCall) -> QCoro::Task<QVariant> {
            throw PlatformException(code, message);
            // Not reached, but the co_return makes this lambda a coroutine. Without it the
            // exception would leave the plain call directly instead of travelling through the
            // task.
            co_return QVariant();
        });
        try {
            awaitTask(SchoolReportReader(90s, &m_bus).read(reportPdfFile(minimalPdf())));
            QFAIL("expected the host's error");
        } catch (const PlatformException &e) {
            QCOMPARE(e.code(), code);
            QCOMPARE(e.message(), message);
        }
    }

    void silentHostTimesOut()
    {
        m_bus.setHandler(QString::fromLatin1(kReaderChannel), [this](MethodCall) -> QCoro::Task<QVariant> {
            // Suspends until the test emits the signal, so the host stays silent for as long as
            // the test needs.
            co_await qCoro(this, &SchoolReportReaderTest::hostReleased);
            m_lateAnswer = true;
            co_return QVariant(readerReply({}));
        });
        // The limit is 20 ms here instead of 90 s, so the timeout comes quickly. The reader is a
        // temporary and is gone when the statement ends.
        QVERIFY_THROWS_EXCEPTION(TimeoutException, awaitTask(SchoolReportReader(20ms, &m_bus).read(reportPdfFile(minimalPdf()))));
        // The late answer lands on nobody.
        Q_EMIT hostReleased();
        // Waits until the host's coroutine has resumed. Otherwise the test could end before the
        // late answer had been tried.
        QTRY_VERIFY(m_lateAnswer);
        QCoreApplication::processEvents();
    }

    void invalidFileSendsNothing()
    {
        answerWith(readerReply({}));
        try {
            awaitTask(SchoolReportReader(90s, &m_bus).read(reportPdfFile(QByteArray("not a pdf"))));
            QFAIL("expected the file check");
        } catch (const FormatException &e) {
            QCOMPARE(e.message(), QStringLiteral("Choose a PDF, PNG or JPEG up to 10 MB."));
        }
        // Gives a request that might have been queued the chance to reach the handler, so the
        // count of 0 means that nothing was sent.
        QCoreApplication::processEvents();
        QCOMPARE(m_calls, 0);
    }

    // Goes the whole way from a drawn PDF through the host to parsed marks, with no canned reply.
    void readsAGeneratedReportThroughTheHost()
    {
        // The font comes from the resources, so the drawing does not depend on installed fonts. A
        // failed load returns -1.
        const int font = QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/Sen/Sen-Regular.ttf"));
        QVERIFY(font >= 0);
        MethodChannelBus bus;
        HostChannels channels(&bus);
        // The reader below is built without a bus, so the current one has to be set first.
        MethodChannelBus::setCurrent(&bus);
        const SchoolReportReader reader;
        const SchoolReportDraft draft =
            awaitTask(reader.read(reportPdfFile(generatedReport(QFontDatabase::applicationFontFamilies(font).first()))), 180000);
        // The bus is a local variable, so the global pointer to it is cleared before it goes out
        // of scope.
        MethodChannelBus::setCurrent(nullptr);
        QStringList marks;
        // Writes each mark as one string, with "-" where there is no term, so a single comparison
        // covers subject, measure, period and order.
        for (const SuggestedSchoolMark &mark : draft.marks())
            marks << mark.subject + QLatin1Char('=') + schoolMeasureText(mark.measure) + QLatin1Char(' ') + mark.period.value_or("-");
        // The two one-line marks have no term. The Science row splits into two marks, each with
        // the term from the heading above its column.
        QCOMPARE(marks, (QStringList{"Mathematics=75% -", "English=13 / 20 -", "Science=60% Term 1", "Science=70% Term 2"}));
    }
};

KESTROVA_WIDGET_TEST_MAIN(SchoolReportReaderTest)
#include "school_report_reader_test.moc"
