/*
 * Sends whole documents over the host's school-report channel and checks the rows, errors and
 * suggested marks that come back. Drawing functions paint a report with known words, and small
 * builders turn the painting into a PDF, a JPEG or an imitation of a phone photo. read() and
 * readError() pass the result to m_host, which initTestCase() starts once for the tests that
 * follow; several tests make a good read after a refused one to show that the host accepts work
 * again. The last test ends that shared host and hides the reader's library, so it has to stay
 * last.
 */
#include "await_task.h"
#include "log_capture.h"
#include "test_environment.h"

#include "host_main.h"

#include "core/kestrova_application.h"
#include "features/family/school_records/school_records.h"
#include "features/family/school_records/school_report_reader.h"
#include "platform/libraries/app_library.h"
#include "platform/method_channel.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QImageWriter>
#include <QMainWindow>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

constexpr const char *kReportChannel = "kestrova/school-report";
// Three minutes, used both to bound the wait for a reply and as the limit given to
// SchoolReportReader.
constexpr int kReadTimeoutMs = 180000;

// Empty until initTestCase() has registered the font. Qt Test runs the _data functions after that,
// so documents drawn there use it too.
QString g_family;

// The report as printed: large text, a line of marks and a two-term table.
void drawReport(QPainter &painter, const QSizeF &page)
{
    // A new QImage holds undefined pixels, so the paper has to be painted first. All measures
    // below are shares of the page, which lets one drawer serve PDF pages in points and images of
    // any size.
    painter.fillRect(QRectF(QPointF(0, 0), page), Qt::white);
    painter.setPen(Qt::black);
    QFont font(g_family);
    font.setPixelSize(qRound(page.height() / 30));
    painter.setFont(font);
    const double line = page.height() / 14;
    const double left = page.width() / 10;
    const double column = page.width() / 2;
    const double third = page.width() * 0.75;
    // Rows count from 0 and y is the text's baseline, so row 2 on an image 1754 high sits at 1754
    // / 14 × 3, about 375.
    const auto at = [&](double x, int row, const QString &text) { painter.drawText(QPointF(x, line * (row + 1)), text); };
    at(left, 0, QStringLiteral("School Report"));
    at(left, 2, QStringLiteral("Mathematics"));
    at(column, 2, QStringLiteral("75%"));
    at(left, 3, QStringLiteral("English"));
    at(column, 3, QStringLiteral("13 / 20"));
    at(left, 5, QStringLiteral("Subject"));
    at(column, 5, QStringLiteral("Term 1"));
    at(third, 5, QStringLiteral("Term 2"));
    at(left, 6, QStringLiteral("Science"));
    at(column, 6, QStringLiteral("60%"));
    at(third, 6, QStringLiteral("70%"));
}

struct TableMark
{
    QString subject; // a line break where the name wraps inside its cell
    QString term1;
    QString term2;
};

// The drawing and the expected suggestions both come from this list, so they cannot drift apart.
// The strings are as printed, with a decimal comma in "74,5%"; the test turns it into a point
// before comparing.
const QList<TableMark> &tableMarks(bool afrikaans)
{
    static const QList<TableMark> english{
        {QStringLiteral("English Home Language"), QStringLiteral("68%"), QStringLiteral("72%")},
        {QStringLiteral("Afrikaans"), QStringLiteral("61%"), QStringLiteral("65%")},
        {QStringLiteral("Mathematics"), QStringLiteral("74%"), QStringLiteral("79%")},
        {QStringLiteral("Natural Sciences"), QStringLiteral("58%"), QStringLiteral("63%")},
        {QStringLiteral("Social Sciences"), QStringLiteral("70%"), QStringLiteral("66%")},
        {QStringLiteral("Life Skills"), QStringLiteral("82%"), QStringLiteral("85%")},
    };
    static const QList<TableMark> afrikaansMarks{
        {QStringLiteral("Afrikaans Huistaal"), QStringLiteral("71%"), QStringLiteral("74,5%")},
        {QStringLiteral("English First Additional\nLanguage"), QStringLiteral("64%"), QStringLiteral("69%")},
        {QStringLiteral("Wiskunde"), QStringLiteral("77%"), QStringLiteral("80%")},
        {QStringLiteral("Natuurwetenskappe"), QStringLiteral("59%"), QStringLiteral("62%")},
        {QStringLiteral("Sosiale Wetenskappe"), QStringLiteral("68%"), QStringLiteral("70%")},
        {QStringLiteral("Lewensvaardighede"), QStringLiteral("83%"), QStringLiteral("86%")},
    };
    return afrikaans ? afrikaansMarks : english;
}

// An A4 report page in the coordinates of a 200 dpi image, its marks in a ruled table with the
// cells' text at the top of each cell and Term 3 and Term 4 still empty.
void drawRuledReport(QPainter &painter, bool afrikaans)
{
    painter.fillRect(QRectF(0, 0, 1654, 2339), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(g_family);
    font.setPixelSize(30); // 11 pt at 200 dpi
    QFont title = font;
    title.setPixelSize(46);
    title.setBold(true);
    painter.setPen(Qt::black);
    painter.setFont(title);
    painter.drawText(QPointF(140, 220), afrikaans ? QStringLiteral("Graad 5 Vorderingsverslag") : QStringLiteral("Grade 5 Progress Report"));
    painter.setFont(font);
    painter.drawText(QPointF(140, 300), afrikaans ? QStringLiteral("Leerder: Thandi Dube") : QStringLiteral("Learner: Thandi Dube"));
    painter.drawText(QPointF(140, 350), afrikaans ? QStringLiteral("Jaaroorsig") : QStringLiteral("Year overview"));

    // Left edges of the five columns, followed by the table's right edge: six rulings for five
    // cells.
    const QList<int> columns{140, 800, 1000, 1200, 1400, 1600};
    const int lineHeight = 44;
    const QString word = afrikaans ? QStringLiteral("Kwartaal") : QStringLiteral("Term");
    QList<QStringList> rows{{afrikaans ? QStringLiteral("Vak") : QStringLiteral("Subject"), word + QStringLiteral(" 1"),
                             word + QStringLiteral(" 2"), word + QStringLiteral(" 3"), word + QStringLiteral(" 4")}};
    for (const TableMark &mark : tableMarks(afrikaans))
        rows << QStringList{mark.subject, mark.term1, mark.term2, QStringLiteral("–"), QStringLiteral("–")};
    int top = 400;
    painter.setPen(QPen(Qt::black, 3));
    painter.drawLine(columns.first(), top, columns.last(), top);
    for (int r = 0; r < rows.size(); ++r) {
        // Only the subject may wrap, so the first cell alone sets the height: 28 + 44 = 72 for one
        // line and 28 + 88 = 116 for two.
        const int lines = int(rows.at(r).first().count(QLatin1Char('\n'))) + 1;
        const int height = 28 + lines * lineHeight;
        // Set anew for each row, so that the weight returns to normal after the heading. The
        // painter keeps its own copy of the font and has to be given the changed one.
        font.setBold(r == 0);
        painter.setFont(font);
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const QStringList cellLines = rows.at(r).at(c).split(QLatin1Char('\n'));
            // The first baseline is 14 + 33 = 47 below the cell's upper ruling and each further
            // line is 44 lower; in the heading row, whose top is 400, the text sits at 447.
            for (int l = 0; l < cellLines.size(); ++l)
                painter.drawText(QPointF(columns.at(c) + 16, top + 14 + 33 + l * lineHeight), cellLines.at(l));
        }
        // The vertical rulings are drawn piece by piece, each as high as its row, because the
        // table's full height is known only at the end.
        for (int x : columns)
            painter.drawLine(x, top, x, top + height);
        top += height;
        painter.drawLine(columns.first(), top, columns.last(), top);
    }
    painter.drawText(QPointF(140, top + 90), afrikaans ? QStringLiteral("Klasonderwyser: Mev. N. Mokoena")
                                                       : QStringLiteral("Class teacher: Mrs N. Mokoena"));
}

QImage ruledReportPage(bool afrikaans)
{
    QImage page(QSize(1654, 2339), QImage::Format_RGB32);
    QPainter painter(&page);
    drawRuledReport(painter, afrikaans);
    return page;
}

// The page as a phone sees it: on a desk, turned 2.5°, lit unevenly, a little soft and grainy.
QImage photographed(const QImage &page)
{
    // Leaves 80 pixels of desk on each side. Turned by 2.5° the page needs about 1754 × 2409 and
    // the photo is 1814 × 2499, so no corner is cut off.
    QImage photo(page.size() + QSize(160, 160), QImage::Format_RGB32);
    photo.fill(QColor(0x8a, 0x7d, 0x6c));
    {
        QPainter painter(&photo);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The origin moves to the photo's middle before the turn, and the page is drawn from minus
        // half its size, so it turns about its own centre.
        painter.translate(photo.width() / 2.0, photo.height() / 2.0);
        painter.rotate(2.5);
        painter.drawImage(QPointF(-page.width() / 2.0, -page.height() / 2.0), page);
        // Without this the shading would be turned and shifted along with the page. It runs from
        // clear at the top left to black at 60 of 255 at the bottom right.
        painter.resetTransform();
        QLinearGradient light(0, 0, photo.width(), photo.height());
        light.setColorAt(0, QColor(255, 255, 255, 0));
        light.setColorAt(1, QColor(0, 0, 0, 60));
        painter.fillRect(photo.rect(), light);
    }
    // Shrinking to 1451 × 1999 and enlarging again loses fine detail, which gives the softness.
    // The new image is assigned only at the end, so both calls to size() see the original size.
    // The painter's scope has ended by now, so nothing is still drawing on the photo.
    photo = photo.scaled(photo.size() * 0.8, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .scaled(photo.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The fixed seed gives the same grain on every run.
    QRandomGenerator noise(401);
    for (int y = 0; y < photo.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            // bounded(41) gives 0 to 40, so the grain runs from -20 to 20. One value serves all
            // three channels of a pixel, changing its brightness and hardly its colour; the clamp
            // keeps 250 + 20 at 255 instead of wrapping round.
            const int grain = int(noise.bounded(41)) - 20;
            const auto channel = [grain](int value) { return std::clamp(value + grain, 0, 255); };
            line[x] = qRgb(channel(qRed(line[x])), channel(qGreen(line[x])), channel(qBlue(line[x])));
        }
    }
    return photo;
}

// The default size is A4 at 150 dpi.
QImage reportImage(QSize size = QSize(1240, 1754))
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    drawReport(painter, QSizeF(size));
    return image;
}

using PageDrawer = std::function<void(QPainter &, const QSizeF &)>;

// An A4 PDF in points, one page per drawer.
QByteArray pdf(const QList<PageDrawer> &pages)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer and painter live in a scope of their own because the PDF's closing parts are
        // written only when painting ends; reading the buffer earlier would give an incomplete
        // file.
        QPdfWriter writer(&buffer);
        // At 72 dpi a device unit is one point, and with the margins at zero width() and height()
        // cover the whole sheet.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        const QSizeF size(writer.width(), writer.height());
        for (qsizetype i = 0; i < pages.size(); ++i) {
            // The writer already has its first page when painting begins, so a new one is needed
            // only between drawers.
            if (i > 0)
                writer.newPage();
            pages.at(i)(painter, size);
        }
    }
    return buffer.data();
}

void textPage(QPainter &painter, const QSizeF &size)
{
    drawReport(painter, size);
}

// The report goes in as a picture, so the page looks the same as textPage() but has no text layer
// to read.
void scannedPage(QPainter &painter, const QSizeF &size)
{
    painter.drawImage(QRectF(QPointF(0, 0), size), reportImage());
}

// A scanned page that does have a text layer, though one holding nothing but spaces, which must
// not count as text.
void spacesPage(QPainter &painter, const QSizeF &size)
{
    scannedPage(painter, size);
    painter.drawText(QPointF(50, 50), QStringLiteral("      "));
}

void blankPage(QPainter &painter, const QSizeF &size)
{
    painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
}

QByteArray numberedPages(int count)
{
    QList<PageDrawer> pages;
    for (int i = 1; i <= count; ++i) {
        // The number is captured by value because the drawer runs later, inside pdf(), when the
        // loop has finished.
        pages << [i](QPainter &painter, const QSizeF &) {
            painter.drawText(QPointF(72, 144), QStringLiteral("Page %1").arg(i));
        };
    }
    return pdf(pages);
}

QByteArray jpeg(const QImage &image, int quality = 90)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(image);
    return buffer.data();
}

// A phone photo taken sideways: stored a quarter turn anticlockwise, with EXIF orientation 6 telling
// the reader to turn it back.
QByteArray sidewaysPhoto()
{
    QByteArray data = jpeg(reportImage().transformed(QTransform().rotate(-90)));
    // "MM" announces big-endian numbers. The lengths are given explicitly because the data
    // contains zero bytes, at which a plain C string would end.
    const QByteArray tiff = QByteArray("MM\x00\x2a\x00\x00\x00\x08", 8) // header, first directory at 8
                            + QByteArray("\x00\x01", 2)                  // one entry
                            + QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00", 12) // Orientation 6
                            + QByteArray(4, '\0');                       // no next directory
    const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
    QByteArray segment("\xff\xe1", 2);
    // The segment's length counts its own two bytes but not the marker in front: 6 + 26 bytes of
    // payload + 2 = 34, stored with the high byte first.
    const int length = int(payload.size()) + 2;
    segment.append(char(length >> 8)).append(char(length & 0xff)).append(payload);
    // The first two bytes are the JPEG's start marker, and the Exif segment has to come directly
    // after it.
    data.insert(2, segment);
    return data;
}

// A PDF whose security handler asks for a password the empty one does not match.
QByteArray lockedPdf()
{
    // As in any such table, object numbers follow the list's order; the trailer's /Encrypt points
    // to the fourth. /O and /U are 32 bytes each, written as 64 hex digits, and are filler not
    // worked out from any password.
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>",
        "<< /Filter /Standard /V 1 /R 2 /P -4 /O <" + QByteArray(64, 'a') + "> /U <" + QByteArray(64, 'b') + "> >>",
    };
    QByteArray out("%PDF-1.4\n");
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R /Encrypt 4 0 R /ID [<"
           + QByteArray(32, 'c') + "> <" + QByteArray(32, 'c') + ">] >>\nstartxref\n" + QByteArray::number(xref)
           + "\n%%EOF\n";
    return out;
}

QVariantMap request(const QByteArray &bytes, const QString &mime)
{
    return QVariantMap{{QStringLiteral("bytes"), bytes}, {QStringLiteral("mime"), mime}};
}

// An empty result means that the call raised no PlatformException, so comparing it with an
// expected code fails when nothing went wrong. Exceptions outside that type pass on to the caller.
QString errorCode(const std::function<void()> &call)
{
    try {
        call();
    } catch (const PlatformException &e) {
        return e.code();
    }
    return QString();
}

QStringList texts(const QVariantList &rows)
{
    QStringList out;
    for (const QVariant &row : rows)
        out << row.toMap().value(QStringLiteral("text")).toString();
    return out;
}

} // namespace

class SchoolReportHostReaderTest : public QObject
{
    Q_OBJECT

    QMainWindow m_window;
    // Held by pointer so that it can be created after the font is registered and ended early by
    // the last test. It is declared after m_window and therefore destroyed before the window it
    // uses.
    std::unique_ptr<KestrovaHost> m_host;

    QVariantList read(const QByteArray &bytes, const QString &mime)
    {
        MethodChannel channel(QString::fromLatin1(kReportChannel), m_host->channels());
        const QVariantMap reply = awaitTask(channel.invokeMethod(QStringLiteral("read"), request(bytes, mime)), kReadTimeoutMs).toMap();
        // QCOMPARE leaves the enclosing function with a plain return, which a function returning a
        // list does not allow. Inside the lambda it ends only the lambda: the failure is recorded
        // and the rows are still returned. An error reply, on the other hand, throws out of
        // awaitTask().
        [&] { QCOMPARE(reply.value(QStringLiteral("version")), QVariant(1)); }();
        return reply.value(QStringLiteral("rows")).toList();
    }

    // Takes any QVariant, not just a well-formed request, so that tests can send unusable
    // arguments and other method names.
    QString readError(const QVariant &arguments, const QString &method = QStringLiteral("read"))
    {
        MethodChannel channel(QString::fromLatin1(kReportChannel), m_host->channels());
        return errorCode([&] { awaitTask(channel.invokeMethod(method, arguments), kReadTimeoutMs); });
    }

private slots:
    void initTestCase()
    {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/Sen/Sen-Regular.ttf"));
        QVERIFY(id >= 0);
        g_family = QFontDatabase::applicationFontFamilies(id).value(0);
        m_host = std::make_unique<KestrovaHost>(&m_window);
        m_host->start();
    }

    void textLayerGivesTextRows()
    {
        const QVariantList rows = read(pdf({textPage}), QStringLiteral("application/pdf"));
        QVERIFY(!rows.isEmpty());
        for (const QVariant &row : rows) {
            const QVariantMap map = row.toMap();
            QCOMPARE(map.value(QStringLiteral("method")).toString(), QStringLiteral("pdf-text"));
            QCOMPARE(map.value(QStringLiteral("page")).toInt(), 1);
            QVERIFY(!map.contains(QStringLiteral("confidence")));
        }
        const QStringList lines = texts(rows);
        // The subject and its mark are drawn separately, half a page apart. They become one row
        // because they share a baseline, with two spaces marking the gap between cells.
        QVERIFY2(lines.contains(QStringLiteral("Mathematics  75%")), qPrintable(lines.join(QLatin1Char('|'))));
        QVERIFY2(lines.contains(QStringLiteral("Science  60%  70%")), qPrintable(lines.join(QLatin1Char('|'))));
        QCOMPARE(lines.first(), QStringLiteral("School Report"));
    }

    // Each page is read by its own kind: the text layer where there is one, recognition elsewhere.
    void pagesAreReadByTheirKind_data()
    {
        QTest::addColumn<QList<PageDrawer>>("pages");
        QTest::addColumn<QStringList>("methods");
        QTest::newRow("scanned") << QList<PageDrawer>{scannedPage} << QStringList{QStringLiteral("ocr")};
        QTest::newRow("text only spaces") << QList<PageDrawer>{spacesPage} << QStringList{QStringLiteral("ocr")};
        QTest::newRow("mixed") << QList<PageDrawer>{textPage, scannedPage}
                               << QStringList{QStringLiteral("pdf-text"), QStringLiteral("ocr")};
    }
    void pagesAreReadByTheirKind()
    {
        QFETCH(QList<PageDrawer>, pages);
        QFETCH(QStringList, methods);
        const QVariantList rows = read(pdf(pages), QStringLiteral("application/pdf"));
        int lastPage = 0;
        for (const QVariant &row : rows) {
            const QVariantMap map = row.toMap();
            const int page = map.value(QStringLiteral("page")).toInt();
            // Rows have to arrive in page order. The range is checked before the page number,
            // which counts from 1, is used as an index into the expected methods.
            QVERIFY(page >= lastPage && page >= 1 && page <= methods.size());
            lastPage = page;
            QCOMPARE(map.value(QStringLiteral("method")).toString(), methods.at(page - 1));
            if (methods.at(page - 1) == QLatin1String("ocr")) {
                const QVariant confidence = map.value(QStringLiteral("confidence"));
                QCOMPARE(confidence.typeId(), QMetaType::Float);
                QVERIFY(confidence.toFloat() >= 0 && confidence.toFloat() <= 1);
            }
        }
        QCOMPARE(lastPage, methods.size());
        const QStringList lines = texts(rows);
        // Recognition may differ in spacing or signs, so it is enough that the subject and the
        // digits of its mark stand in the same row.
        const bool found = std::any_of(lines.cbegin(), lines.cend(), [](const QString &line) {
            return line.contains(QLatin1String("Mathematics")) && line.contains(QLatin1String("75"));
        });
        QVERIFY2(found, qPrintable(lines.join(QLatin1Char('|'))));
    }

    // A page with nothing on it is a successful read with an empty list; an error reply would
    // throw inside read().
    void blankPageGivesNoRows()
    {
        QCOMPARE(read(pdf({blankPage}), QStringLiteral("application/pdf")), QVariantList());
    }

    void sidewaysPhotoReadsUpright()
    {
        const QStringList lines = texts(read(sidewaysPhoto(), QStringLiteral("image/jpeg")));
        const QString all = lines.join(QLatin1Char('|'));
        QVERIFY2(all.contains(QLatin1String("Mathematics")) && all.contains(QLatin1String("Science")), qPrintable(all));
    }

    // A screenshot saved with a see-through background: the background reads as paper.
    void seeThroughPngReadsOnPaper()
    {
        QImage image(QSize(1240, 1754), QImage::Format_ARGB32);
        // Qt::transparent is black with no opacity. If the reader simply dropped the alpha
        // channel, the black text would vanish into a black background.
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            QFont font(g_family);
            font.setPixelSize(58);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(QPointF(124, 375), QStringLiteral("Mathematics"));
            painter.drawText(QPointF(620, 375), QStringLiteral("75%"));
        }
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const QString all = texts(read(buffer.data(), QStringLiteral("image/png"))).join(QLatin1Char('|'));
        QVERIFY2(all.contains(QLatin1String("Mathematics")), qPrintable(all));
    }

    void documentBounds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<bool>("reads");
        QByteArray padded = jpeg(reportImage(QSize(64, 64)));
        // Zero bytes after the end of a JPEG do not disturb its decoding, so the file can be
        // filled up to exactly 10 × 1024 × 1024 bytes and still read.
        padded.append(QByteArray(10485760 - padded.size(), '\0'));
        QTest::newRow("10 MiB") << padded << QStringLiteral("image/jpeg") << true;
        QTest::newRow("one byte more") << padded + QByteArray(1, '\0') << QStringLiteral("image/jpeg") << false;
        QTest::newRow("empty") << QByteArray() << QStringLiteral("application/pdf") << false;
        QTest::newRow("12 pages") << numberedPages(12) << QStringLiteral("application/pdf") << true;
        QTest::newRow("13 pages") << numberedPages(13) << QStringLiteral("application/pdf") << false;
        QTest::newRow("locked") << lockedPdf() << QStringLiteral("application/pdf") << false;
        QTest::newRow("MIME compared exactly") << pdf({textPage}) << QStringLiteral("Application/pdf") << false;
        QTest::newRow("photo as a PDF") << jpeg(reportImage(QSize(200, 200))) << QStringLiteral("application/pdf") << false;
        QTest::newRow("not an image") << QByteArray("not a picture") << QStringLiteral("image/png") << false;
    }
    void documentBounds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, mime);
        QFETCH(bool, reads);
        if (reads) {
            // It is enough that read() does not throw. The rows are not examined, as text drawn on
            // an image of 64 × 64 pixels is far too small to read.
            read(bytes, mime);
        } else {
            QCOMPARE(readError(request(bytes, mime)), QStringLiteral("read_failed"));
            // The flag is back: the next good read is accepted.
            QVERIFY(!read(pdf({textPage}), QStringLiteral("application/pdf")).isEmpty());
        }
    }

    // The program's own reader over the served channel: the host's rows of a generated report
    // become the marks the record editor's review offers.
    void theProgramsReaderSuggestsMarksFromTheHostsRows()
    {
        const SchoolReportReader reader(std::chrono::milliseconds(kReadTimeoutMs), m_host->channels());
        const SchoolReportDraft draft = awaitTask(
            reader.read(SchoolFile(QStringLiteral("report.pdf"), QStringLiteral("application/pdf"), pdf({textPage}))),
            kReadTimeoutMs);
        QVERIFY(!draft.rows().isEmpty());
        QStringList marks;
        // Each mark is written out as subject, measure and period, with "-" for no period.
        // "Mathematics 75% -" comes from the line above the table, which no term heading covers,
        // while "Term 2" comes from the table's heading.
        for (const SuggestedSchoolMark &mark : draft.marks())
            marks << mark.subject + QStringLiteral(" ") + schoolMeasureText(mark.measure) + QStringLiteral(" ")
                         + mark.period.value_or(QStringLiteral("-"));
        QVERIFY2(marks.contains(QStringLiteral("Mathematics 75% -")), qPrintable(marks.join(QLatin1Char('|'))));
        QVERIFY2(draft.periods().contains(QStringLiteral("Term 2")), qPrintable(draft.periods().join(QLatin1Char('|'))));
    }

    // A phone photo and a scan of a printed report whose marks sit in a ruled table: the rulings
    // must not hide the cells from the recogniser, and both terms' marks become suggestions.
    void ruledTableMarksAreSuggested_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<bool>("afrikaans");
        // One photo serves two rows, as a JPEG and as the picture on a PDF page, so the same image
        // is tried along both paths.
        const QImage photo = photographed(ruledReportPage(false));
        QTest::newRow("photo") << jpeg(photo, 80) << QStringLiteral("image/jpeg") << false;
        QTest::newRow("scanned PDF") << pdf({[photo](QPainter &painter, const QSizeF &size) {
            painter.drawImage(QRectF(QPointF(0, 0), size), photo);
        }}) << QStringLiteral("application/pdf") << false;
        QTest::newRow("Afrikaans photo") << jpeg(photographed(ruledReportPage(true)), 80) << QStringLiteral("image/jpeg") << true;
        // Printed from the text: a wrapped subject cell gives a row holding only the rest of its name.
        QTest::newRow("Afrikaans text PDF") << pdf({[](QPainter &painter, const QSizeF &size) {
            // Maps the 1654 × 2339 drawing onto a page measured in points, a factor of about 0.36,
            // so the 30 pixel font becomes about 10.8 points. The words stay text here, and no
            // recognition is needed.
            painter.scale(size.width() / 1654, size.height() / 2339);
            drawRuledReport(painter, true);
        }}) << QStringLiteral("application/pdf") << true;
    }
    void ruledTableMarksAreSuggested()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, mime);
        QFETCH(bool, afrikaans);
        const SchoolReportReader reader(std::chrono::milliseconds(kReadTimeoutMs), m_host->channels());
        const SchoolReportDraft draft = awaitTask(reader.read(SchoolFile(QStringLiteral("report"), mime, bytes)), kReadTimeoutMs);
        QStringList marks;
        for (const SuggestedSchoolMark &mark : draft.marks())
            marks << mark.subject + QStringLiteral(" ") + schoolMeasureText(mark.measure) + QStringLiteral(" ")
                         + mark.period.value_or(QStringLiteral("-"));
        QStringList rows;
        for (const ReportTextRow &row : draft.rows())
            rows << row.text;
        // A failure prints both the marks and the rows, which tells whether the text was misread
        // or was read well and not understood.
        const QString seen = marks.join(QLatin1Char('|')) + QStringLiteral("\nrows: ") + rows.join(QLatin1Char('|'));
        const QString word = afrikaans ? QStringLiteral(" Kwartaal ") : QStringLiteral(" Term ");
        QStringList expected;
        for (const TableMark &mark : tableMarks(afrikaans)) {
            // replace() changes the string it is called on, so it works on a copy of the constant
            // entry. The line break inside a cell becomes a space: the suggestion must carry the
            // whole name, "English First Additional Language", though it was printed on two lines.
            const QString subject = QString(mark.subject).replace(QLatin1Char('\n'), QLatin1Char(' '));
            // The expected mark has a decimal point where the report has a comma: "74,5%" in the
            // second term gives "Afrikaans Huistaal 74.5% Kwartaal 2".
            expected << subject + QLatin1Char(' ') + QString(mark.term1).replace(QLatin1Char(','), QLatin1Char('.')) + word + QLatin1Char('1')
                     << subject + QLatin1Char(' ') + QString(mark.term2).replace(QLatin1Char(','), QLatin1Char('.')) + word + QLatin1Char('2');
        }
        for (const QString &mark : std::as_const(expected))
            QVERIFY2(marks.contains(mark), qPrintable(mark + QStringLiteral(" not in ") + seen));
    }

    void twelvePagesInOrder()
    {
        const QStringList lines = texts(read(numberedPages(12), QStringLiteral("application/pdf")));
        QStringList expected;
        for (int i = 1; i <= 12; ++i)
            expected << QStringLiteral("Page %1").arg(i);
        // Comparing the whole lists also shows that each page gives exactly one row.
        QCOMPARE(lines, expected);
    }

    void unusableArgumentsAreInvalid_data()
    {
        QTest::addColumn<QVariant>("arguments");
        // The bytes have to be a byte array; a list of numbers is not converted. Arguments of the
        // wrong shape give "invalid", whereas a well-formed request with an unreadable document
        // gives "read_failed".
        QTest::newRow("bytes as a list") << QVariant(QVariantMap{{QStringLiteral("bytes"), QVariantList{1, 2}},
                                                                 {QStringLiteral("mime"), QStringLiteral("image/png")}});
        QTest::newRow("no mime") << QVariant(QVariantMap{{QStringLiteral("bytes"), QByteArray("x")}});
        QTest::newRow("not a map") << QVariant(QStringLiteral("read"));
    }
    void unusableArgumentsAreInvalid()
    {
        QFETCH(QVariant, arguments);
        QCOMPARE(readError(arguments), QStringLiteral("invalid"));
        // A refused request must not leave the host marked as busy, or this good read would be
        // turned away.
        QVERIFY(!read(pdf({textPage}), QStringLiteral("application/pdf")).isEmpty());
    }

    void secondReadWhileOneRunsIsBusy()
    {
        MethodChannel channel(QString::fromLatin1(kReportChannel), m_host->channels());
        auto first = channel.invokeMethod(QStringLiteral("read"), request(pdf({scannedPage}), QStringLiteral("application/pdf")));
        // Sent before the first read is awaited. Its arguments are unusable on purpose: the answer
        // "busy" instead of "invalid" shows that a running read is noticed before the arguments
        // are looked at.
        auto second = channel.invokeMethod(QStringLiteral("read"), QVariant(QStringLiteral("bad arguments")));
        QCOMPARE(errorCode([&] { awaitTask(std::move(second)); }), QStringLiteral("busy"));
        // The first read still has to finish with its rows, undisturbed by the refusal.
        QVERIFY(!awaitTask(std::move(first), kReadTimeoutMs).toMap().value(QStringLiteral("rows")).toList().isEmpty());
    }

    void otherMethodsAreNotImplemented()
    {
        MethodChannel channel(QString::fromLatin1(kReportChannel), m_host->channels());
        // Differs from the served method only in its capital letter, so the name is matched with
        // its case.
        QVERIFY_THROWS_EXCEPTION(MissingPluginException,
                                 awaitTask(channel.invokeMethod(QStringLiteral("Read"), request(QByteArray("x"), QStringLiteral("image/png")))));
        QVERIFY(!read(pdf({textPage}), QStringLiteral("application/pdf")).isEmpty());
    }

    void withoutTheLibraryEveryReadFails()
    {
        // The shared host ends before another is built, and the search folders are changed before
        // the new host starts, so that its reads look for the library only in the empty folder.
        m_host.reset();
        QTemporaryDir empty;
        app_library::setFoldersForTesting({empty.path()});
        QMainWindow window;
        KestrovaHost host(&window);
        host.start();
        LogCapture log;
        MethodChannel channel(QString::fromLatin1(kReportChannel), host.channels());
        // Two reads, each of which has to fail with the same code, while the missing library is
        // logged only once for both.
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(errorCode([&] {
                         awaitTask(channel.invokeMethod(QStringLiteral("read"), request(pdf({textPage}), QStringLiteral("application/pdf"))));
                     }),
                     QStringLiteral("read_failed"));
        }
        QCOMPARE(log.count(QStringLiteral("kestrova_report_reader")), 1);
        // The folders are set for the whole process and would otherwise keep pointing at a
        // temporary directory that is about to be deleted.
        app_library::setFoldersForTesting(app_library::defaultFolders());
    }
};

KESTROVA_WIDGET_TEST_MAIN(SchoolReportHostReaderTest)
#include "school_report_host_reader_test.moc"
