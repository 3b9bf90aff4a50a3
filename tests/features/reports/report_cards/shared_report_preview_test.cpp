/*
 * Runs the report card preview screen against PDFs drawn in memory and checks its title, file
 * name, tool buttons, page view and printing. Most tests go through open(), which builds the
 * screen, pushes it onto a Navigator made fresh for that test and hands back the page to poll and
 * click. Printing is steered by the ReportPrinter given to the screen: one writes a file, one
 * throws, and null brings up the system print dialog. ErrorZone::running() tells when launched
 * work has ended, and the navigator's snack bar message shows whether a failure reached the user.
 */
#include "await_task.h"
#include "pdf_read_back.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/reports/report_cards/report_card_pdf_preview.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

namespace {

// Draws an A4 document with one green bar on each page, so the tests need no sample file on disk.
QByteArray pagesPdf(int pages)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope destroys the painter and then the writer before the buffer is read. The
        // end of a PDF is written only when painting finishes, so bytes taken earlier would not
        // form a complete document.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        // A QPdfWriter starts out on its first page, so newPage() is called only between pages:
        // three pages take two calls.
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                writer.newPage();
            painter.fillRect(QRect(200, 200 + page * 300, 2000, 600), Qt::darkGreen);
        }
    }
    return buffer.data();
}

// A printer that fails the way a driver does.
class RefusingPrinter : public ReportPrinter
{
public:
    QCoro::Task<bool> print(QPointer<QPdfDocument>, QString, QPointer<QWidget>) override
    {
        throw AppException(QStringLiteral("the printer is offline"));
        // This line is not reached, but it makes print() a coroutine. The exception is therefore
        // stored in the returned task and surfaces where that is awaited, not at the call itself.
        co_return false;
    }
};

} // namespace

class SharedReportPreviewTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<Navigator> m_navigator;
    int m_shared = 0;
    int m_downloaded = 0;

    // Callers must poll the returned page before checking its document, because the bytes may
    // still be loading. A null printer is passed on as it is.
    SharedReportPdfPreviewScreen *open(const QString &fileName, const QByteArray &bytes,
                                       std::shared_ptr<ReportPrinter> printer, bool withDownload = true)
    {
        // Stays empty when withDownload is false, which is how the screen is told to build no
        // download button.
        SharedReportPdfPreviewScreen::Action download;
        if (withDownload)
            download = [this]() {
                ++m_downloaded;
                return done();
            };
        auto *page = new SharedReportPdfPreviewScreen(QStringLiteral("Term report"), fileName, bytes, download,
                                                      [this]() {
                                                          ++m_shared;
                                                          return done();
                                                      }, nullptr, std::move(printer));
        // The push is launched, not awaited, because its task stays open as long as the page does.
        // It therefore counts in ErrorZone::running() until the page goes.
        ErrorZone::launch(m_navigator->push(page));
        return page;
    }

    static QCoro::Task<> done() { co_return; }

private Q_SLOTS:
    void init()
    {
        m_shared = m_downloaded = 0;
        m_navigator = std::make_unique<Navigator>(RouteTable{});
        m_navigator->resize(800, 600);
        m_navigator->show();
        // A blank page goes underneath, so the preview is pushed on top of something as a second
        // page.
        ErrorZone::launch(m_navigator->push(new QWidget));
    }

    void cleanup()
    {
        // Dropping the navigator takes its pages with it and lets their push tasks end. Waiting
        // for zero keeps work from one test out of the next, which resets the shared counters.
        m_navigator.reset();
        QTRY_COMPARE(ErrorZone::running(), 0);
    }

    void titleOfACard_data()
    {
        QTest::addColumn<QString>("cardTitle");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << QString() << QStringLiteral("Report Preview");
        QTest::newRow("blank") << QStringLiteral("   ") << QStringLiteral("Report Preview");
        // Surrounding spaces are trimmed before the empty check, so three blanks fall back to the
        // default title just as an empty string does.
        QTest::newRow("padded") << QStringLiteral("  Term 1  ") << QStringLiteral("Term 1");
    }

    void titleOfACard()
    {
        QFETCH(QString, cardTitle);
        QFETCH(QString, shown);
        QCOMPARE(SharedReportPdfPreviewScreen::titleFor(cardTitle), shown);
    }

    void barBandAndPages()
    {
        // 296 letters plus ".pdf" make 300 characters, far too wide for the 800 pixel window, so
        // the label has to shorten the name. The document's object name must still carry all 300.
        const QString longName = QString(296, QLatin1Char('r')) + QStringLiteral(".pdf");
        auto *page = open(longName, pagesPdf(2), std::make_shared<RefusingPrinter>());
        QTRY_VERIFY(page->isReady());
        QCOMPARE(page->titleLabel()->text(), QStringLiteral("Term report"));
        QCOMPARE(page->document()->pageCount(), 2);
        QCOMPARE(page->document()->objectName(), longName);
        QCOMPARE(page->view()->pageMode(), QPdfView::PageMode::MultiPage);
        QVERIFY(page->printButton()->isEnabled());
        QVERIFY(!page->spinner()->isVisible());

        // Share, Print, Download from left to right, named by their tooltips.
        QList<QToolButton *> order{page->shareButton(), page->printButton(), page->downloadButton()};
        QCOMPARE(order[0]->toolTip(), QStringLiteral("Share"));
        QCOMPARE(order[1]->toolTip(), QStringLiteral("Print"));
        QCOMPARE(order[2]->toolTip(), QStringLiteral("Download"));
        // A widget's x() is relative to its parent, so the positions are mapped into the page
        // before they are compared.
        QVERIFY(order[0]->mapTo(page, QPoint()).x() < order[1]->mapTo(page, QPoint()).x());
        QVERIFY(order[1]->mapTo(page, QPoint()).x() < order[2]->mapTo(page, QPoint()).x());

        // One line, cut at the end.
        const QString shown = page->fileNameLabel()->text();
        QVERIFY(shown.size() < longName.size());
        // U+2026 is the single ellipsis character. Finding it last and the letters first shows
        // that the cut is at the right end.
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QVERIFY(shown.startsWith(QStringLiteral("rrrr")));
        QVERIFY(page->fileNameLabel()->width() <= page->width());

        QTest::mouseClick(page->shareButton(), Qt::LeftButton);
        QTest::mouseClick(page->downloadButton(), Qt::LeftButton);
        QTRY_COMPARE(m_shared, 1);
        QTRY_COMPARE(m_downloaded, 1);
    }

    void withoutADownloadAction()
    {
        auto *page = open(QStringLiteral("Report.pdf"), pagesPdf(1), nullptr, false);
        // The search by object name also rules out a button that exists but is merely hidden.
        QVERIFY(page->downloadButton() == nullptr);
        QCOMPARE(page->findChildren<QToolButton *>(QStringLiteral("previewDownload")).size(), 0);
        QTRY_VERIFY(page->isReady());
    }

    void bytesThatAreNoPdf()
    {
        // Loading has to fail on plain text, after which the message label shows and printing
        // stays disabled.
        auto *page = open(QStringLiteral("Report.pdf"), QByteArray("not a pdf at all"), nullptr);
        QTRY_VERIFY(page->findChild<QLabel *>(QStringLiteral("previewUnreadable"))->isVisible());
        QVERIFY(!page->printButton()->isEnabled());
    }

    void printingEveryPageToAFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("printed.pdf"));
        auto *page = open(QStringLiteral("Report.pdf"), pagesPdf(3), std::make_shared<FileReportPrinter>(path));
        QTRY_VERIFY(page->printButton()->isEnabled());
        // The pages already open have running tasks of their own, so the print is over when the
        // count returns to this baseline, not to zero.
        const int pagesOpen = ErrorZone::running();
        QTest::mouseClick(page->printButton(), Qt::LeftButton);
        QTRY_COMPARE(ErrorZone::running(), pagesOpen);
        QFile printed(path);
        QVERIFY(printed.open(QIODevice::ReadOnly));
        const pdf_read_back::ReadBack readBack(printed.readAll());
        QVERIFY(readBack.isValid());
        QCOMPARE(readBack.pageCount(), 3);
        // A4 pages, whatever the source pages were.
        QCOMPARE(qRound(readBack.pageSize(0).width()), 595);
        QVERIFY(m_navigator->snackBarMessage().isEmpty());
    }

    void aFailingPrinter_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no folder for the file") << QStringLiteral("file");
        QTest::newRow("refused by the driver") << QStringLiteral("refusing");
    }

    void aFailingPrinter()
    {
        QFETCH(QString, kind);
        std::shared_ptr<ReportPrinter> printer;
        // The path lies in folders that do not exist, so the file cannot be created. The other
        // printer fails by throwing.
        if (kind == QLatin1String("file"))
            printer = std::make_shared<FileReportPrinter>(QDir::temp().filePath(QStringLiteral("missing-folder/x/y.pdf")));
        else
            printer = std::make_shared<RefusingPrinter>();
        auto *page = open(QStringLiteral("Report.pdf"), pagesPdf(1), printer);
        QTRY_VERIFY(page->printButton()->isEnabled());
        QTest::mouseClick(page->printButton(), Qt::LeftButton);
        QTRY_VERIFY(m_navigator->snackBarMessage().startsWith(QStringLiteral("Could not print report card: ")));
        // Only the throwing printer has a fixed message to compare in full; for the file, the
        // prefix alone is checked.
        if (kind == QLatin1String("refusing"))
            QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("Could not print report card: the printer is offline"));
    }

    void theSystemPrinterAsksFirst()
    {
        auto *page = open(QStringLiteral("Report.pdf"), pagesPdf(1), nullptr);
        QTRY_VERIFY(page->printButton()->isEnabled());
        const int pagesOpen = ErrorZone::running();
        QTest::mouseClick(page->printButton(), Qt::LeftButton);
        QPrintDialog *dialog = nullptr;
        // The assignment inside the check is intended: each poll searches again until the dialog
        // exists, and the pointer is then kept for the lines below.
        QTRY_VERIFY((dialog = page->findChild<QPrintDialog *>()));
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->printer()->docName(), QStringLiteral("Report.pdf"));
        // Cancelling prints nothing and says nothing.
        dialog->reject();
        QTRY_COMPARE(ErrorZone::running(), pagesOpen);
        QVERIFY(m_navigator->snackBarMessage().isEmpty());
    }

    void aFailureWithoutANavigatorIsDropped()
    {
        // This page is built directly and not pushed, so it has no navigator to report to. The
        // failed print must not turn up on the fixture's navigator either.
        SharedReportPdfPreviewScreen page(QStringLiteral("T"), QStringLiteral("Report.pdf"), pagesPdf(1), {}, {},
                                          nullptr, std::make_shared<RefusingPrinter>());
        awaitTask(page.printReport());
        QVERIFY(m_navigator->snackBarMessage().isEmpty());
    }
};

KESTROVA_WIDGET_TEST_MAIN(SharedReportPreviewTest)
#include "shared_report_preview_test.moc"
