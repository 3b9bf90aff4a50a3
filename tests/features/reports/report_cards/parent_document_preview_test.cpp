/*
 * Runs ParentDocumentPreview inside a shown Navigator and uses it as a person would, through its
 * buttons, keys and snack bars. For each test, init() clears the download folder, installs a
 * recording desktop launcher and pushes a blank page; open() then pushes a preview of a PDF drawn
 * in memory. Work started by a click or a push runs as a task, so results are awaited with the
 * QTRY macros rather than read at once. The fixture shares its launcher record and its viewed
 * counters with the callbacks it hands out, which lets a test change an answer half way through.
 */
#include "pdf_read_back.h"
#include "test_environment.h"
#include "local/sample_pdf.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "features/reports/report_cards/parent_document_preview.h"
#include "features/reports/report_cards/report_card_pdf_preview.h"
#include "platform/desktop_files.h"
#include "platform/routing/navigator.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Gives the bytes of a PDF with one filled box on each page. The writer already stands on its
// first page when painting starts, so newPage() comes before the later ones alone: two pages take
// one call.
QByteArray previewPagesPdf(int pages)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the painter, then the writer, before the buffer is read. The end of
        // the PDF is written when painting finishes, so bytes taken earlier would be an incomplete
        // file.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A5));
        QPainter painter(&writer);
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                writer.newPage();
            painter.fillRect(QRect(200, 200, 1500, 600), Qt::darkBlue);
        }
    }
    return buffer.data();
}

QString previewDownloads()
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

// A printer whose task fails, for the path where the preview has to tell the user that printing
// did not work.
class ThrowingPreviewPrinter : public ReportPrinter
{
public:
    QCoro::Task<bool> print(QPointer<QPdfDocument>, QString, QPointer<QWidget>) override
    {
        throw AppException(QStringLiteral("no printer"));
        // Never reached, but a co_return in the body is what makes this a coroutine. The exception
        // is therefore kept in the task and thrown where it is awaited, not out of the call to
        // print().
        co_return false;
    }
};

// What the desktop was asked to open, and what it replies. A URL is recorded even when the answer
// is false.
struct PreviewLauncher
{
    QList<QUrl> opened;
    bool answer = true;
};

// The reveal half of the launcher: it always says no, so the outcome of revealing a file rests on
// the URL half and its `answer`.
QCoro::Task<bool> previewNoFileManager(QString)
{
    co_return false;
}

// Finds the share sheet among the top-level windows, as it is no child the tests hold. A hidden
// sheet can still be in that list until it is deleted, so visibility is checked too; null means no
// sheet is open.
QDialog *previewShareSheet()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QDialog *>(widget); dialog && dialog->objectName() == "shareSheet"
                                                             && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace

class ParentDocumentPreviewTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<Navigator> m_navigator;
    // Shared with the lambda installed in init(), so a test can change `answer` after the launcher
    // is in place.
    std::shared_ptr<PreviewLauncher> m_launcher;
    int m_viewedCalls = 0;
    // Failures still to come from the viewed step.
    int m_viewedFailures = 0;

    // The step the preview runs to mark its document as viewed. The call is counted before it can
    // throw, so a failed attempt counts: one failure and one good retry make 2.
    QCoro::Task<> viewed()
    {
        ++m_viewedCalls;
        if (m_viewedFailures > 0) {
            --m_viewedFailures;
            throw AppException(QStringLiteral("offline"));
        }
        co_return;
    }

    // Pushes a preview without waiting for the push or for the pages to be drawn, so callers wait
    // for what they need. The file name is fixed, and the save tests look for it in the download
    // folder.
    ParentDocumentPreview *open(const QByteArray &bytes, std::shared_ptr<ReportPrinter> printer = nullptr,
                                const QString &title = QStringLiteral("Invoice"))
    {
        auto *page = new ParentDocumentPreview(title, QStringLiteral("invoice"),
                                               ReportCardBinaryFile{QStringLiteral("Invoice-12.pdf"), bytes},
                                               ReportCardFileService(), [this] { return viewed(); }, nullptr,
                                               std::move(printer));
        ErrorZone::launch(m_navigator->push(page));
        return page;
    }

    QPushButton *snackAction() const { return m_navigator->findChild<QPushButton *>("snackBarAction"); }

    // Sorted by name, which puts "Invoice-12 (2).pdf" before "Invoice-12.pdf" because a blank
    // sorts before a dot. The list is empty while the folder does not exist.
    QStringList savedFiles() const { return QDir(previewDownloads()).entryList(QDir::Files, QDir::Name); }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so no count, file or page
    // carries over.
    void init()
    {
        // A file left by an earlier test would make the next save take the "(2)" name.
        QDir(previewDownloads()).removeRecursively();
        m_viewedCalls = m_viewedFailures = 0;
        m_launcher = std::make_shared<PreviewLauncher>();
        DesktopFiles::setLauncherForTesting(DesktopFiles::Launcher{
            [launcher = m_launcher](const QUrl &url) {
                launcher->opened << url;
                return launcher->answer;
            },
            previewNoFileManager});
        m_navigator = std::make_unique<Navigator>(RouteTable{});
        m_navigator->resize(800, 600);
        m_navigator->show();
        // A page below the preview, so that its back control has somewhere to return to.
        ErrorZone::launch(m_navigator->push(new QWidget));
    }

    // The order matters: an open sheet is rejected so that the share waiting on it can end, the
    // navigator goes next, and the launcher is reset once no task is left that could still call
    // it.
    void cleanup()
    {
        if (QDialog *sheet = previewShareSheet())
            sheet->reject();
        m_navigator.reset();
        QTRY_COMPARE(ErrorZone::running(), 0);
        DesktopFiles::resetLauncherForTesting();
    }

    void showsThePagesAndMarksThemViewedOnce()
    {
        auto *page = open(previewPagesPdf(2));
        QCOMPARE(page->saveButton()->text(), QStringLiteral("Save PDF"));
        QCOMPARE(page->printButton()->text(), QStringLiteral("Print"));
        QCOMPARE(page->shareButton()->text(), QStringLiteral("Share"));
        QTRY_COMPARE(page->pageLabels().size(), 2);
        QCOMPARE(page->pageLabels()[0]->accessibleName(), QStringLiteral("invoice page 1"));
        QCOMPARE(page->pageLabels()[1]->accessibleName(), QStringLiteral("invoice page 2"));
        QVERIFY(!page->pageLabels()[0]->pixmap().isNull());
        QCOMPARE(page->titleLabel()->text(), QStringLiteral("Invoice"));
        QTRY_COMPARE(m_viewedCalls, 1);
        QVERIFY(!page->banner()->isVisible());

        // Zoom from 1x to 4x with the keys; pages stay at most 1000 wide at 1x.
        const int base = page->pageLabels()[0]->width();
        QVERIFY(base <= ParentDocumentPreview::kMaxPageWidth);
        QTest::keyClick(page, Qt::Key_Plus);
        QVERIFY(page->pageLabels()[0]->width() > base);
        // Twenty presses are more than the range needs, so the zoom must stop at its limit instead
        // of running past it. The same number of presses back ends at the starting width, which
        // shows that the smallest zoom is 1x.
        for (int i = 0; i < 20; ++i)
            QTest::keyClick(page, Qt::Key_Plus);
        QCOMPARE(page->zoom(), ParentDocumentPreview::kMaxZoom);
        for (int i = 0; i < 20; ++i)
            QTest::keyClick(page, Qt::Key_Minus);
        QCOMPARE(page->zoom(), ParentDocumentPreview::kMinZoom);
        QCOMPARE(page->pageLabels()[0]->width(), base);

        // Gives a second viewed call time to arrive after the zooming before the count is checked
        // again.
        QTest::qWait(50);
        QCOMPARE(m_viewedCalls, 1);
    }

    // The preview is pushed above its list; its back control returns there.
    void backReturnsToThePageBelow()
    {
        // Read before the push, while the blank page from init() is still on top.
        QWidget *below = m_navigator->topPage();
        auto *page = open(previewPagesPdf(1));
        QTRY_COMPARE(m_navigator->topPage(), page);
        auto *back = page->findChild<QPushButton *>(QStringLiteral("previewBack"));
        QVERIFY(back);
        QCOMPARE(back->accessibleName(), QStringLiteral("Back"));
        QTest::mouseClick(back, Qt::LeftButton);
        QTRY_COMPARE(m_navigator->topPage(), below);
    }

    void aLongTitleIsCutOnOneLine()
    {
        // 308 characters, far wider than the 800 pixel navigator. The label ends in an ellipsis
        // and the tool tip keeps the whole title.
        const QString title = QStringLiteral("Invoice ") + QString(300, QLatin1Char('9'));
        auto *page = open(previewPagesPdf(1), nullptr, title);
        QTRY_VERIFY(page->titleLabel()->text().endsWith(QChar(0x2026)));
        QCOMPARE(page->titleLabel()->toolTip(), title);
    }

    void aDocumentThatCannotBeShown_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Has the header and end marker of a PDF but no objects between them, so it fails in the
        // parser and not for want of data as the empty row does.
        QTest::newRow("corrupt") << QByteArray("%PDF-1.7\nthis is not a document\n%%EOF");
        QTest::newRow("empty") << QByteArray();
    }

    void aDocumentThatCannotBeShown()
    {
        QFETCH(QByteArray, bytes);
        auto *page = open(bytes);
        QTRY_VERIFY(page->unreadableLabel()->isVisible());
        QCOMPARE(page->unreadableLabel()->text(),
                 QStringLiteral("This invoice couldn\u2019t be displayed. Please go back and try opening it again."));
        QVERIFY(page->pageLabels().isEmpty());
        // A document nobody could read must not count as viewed, so a late call is given time to
        // show itself.
        QTest::qWait(50);
        QCOMPARE(m_viewedCalls, 0);
    }

    void aFailedViewedStepOffersRetry()
    {
        m_viewedFailures = 1;
        auto *page = open(previewPagesPdf(1));
        QTRY_VERIFY(page->banner()->isVisible());
        QVERIFY(page->banner()->findChild<QLabel *>()->text()
                == QStringLiteral("Your invoice is open, but its read status couldn\u2019t be saved. NEW will stay "
                                  "until it syncs."));
        QTest::mouseClick(page->retryButton(), Qt::LeftButton);
        QTRY_VERIFY(!page->banner()->isVisible());
        QCOMPARE(m_viewedCalls, 2);
    }

    void savesAndOpensTheFile()
    {
        auto *page = open(previewPagesPdf(1));
        QTRY_COMPARE(page->pageLabels().size(), 1);
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(m_navigator->snackBarMessage(), QStringLiteral("Invoice saved to your device."));
        QCOMPARE(savedFiles(), QStringList{QStringLiteral("Invoice-12.pdf")});
        // The page is free again while the snack bar is still up; the Open action does not hold it
        // busy.
        QVERIFY(!page->isBusy());
        QCOMPARE(snackAction()->text(), QStringLiteral("Open"));
        QTest::mouseClick(snackAction(), Qt::LeftButton);
        QTRY_COMPARE(m_launcher->opened.size(), 1);
        QCOMPARE(m_launcher->opened[0].toLocalFile(), QDir(previewDownloads()).filePath("Invoice-12.pdf"));

        // A second save keeps both; an Open the desktop refuses is said.
        m_launcher->answer = false;
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(savedFiles(), (QStringList{QStringLiteral("Invoice-12 (2).pdf"), QStringLiteral("Invoice-12.pdf")}));
        QTRY_VERIFY(snackAction()->isVisible());
        QTest::mouseClick(snackAction(), Qt::LeftButton);
        QTRY_COMPARE(m_navigator->snackBarMessage(), QStringLiteral("We couldn\u2019t open the saved file."));
    }

    void aSaveThatFailsIsSaid()
    {
        auto *page = open(previewPagesPdf(1));
        // Plain files where both folders belong: nothing can be written.
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // A plain file cannot take the name of a folder that exists. The download folder is
        // already gone since init().
        QDir(documents).removeRecursively();
        for (const QString &folder : {previewDownloads(), documents}) {
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(m_navigator->snackBarMessage(), QStringLiteral("We couldn\u2019t save the invoice. Please try again."));
        QVERIFY(page->saveButton()->isEnabled());
        // removeRecursively() in init() acts on folders, so these plain files have to be deleted
        // here or they would block the saves of later tests.
        QFile::remove(previewDownloads());
        QFile::remove(documents);
    }

    void anOpenShareHoldsSaveAndShare()
    {
        auto *page = open(previewPagesPdf(1));
        QTRY_COMPARE(page->pageLabels().size(), 1);
        QTest::mouseClick(page->shareButton(), Qt::LeftButton);
        QTRY_VERIFY(previewShareSheet());
        QVERIFY(page->isBusy());
        // Save shows its busy text although it is a share that is running, as both write the file.
        // Print stays enabled.
        QCOMPARE(page->saveButton()->text(), QStringLiteral("Saving\u2026"));
        QVERIFY(!page->saveButton()->isEnabled());
        QVERIFY(!page->shareButton()->isEnabled());
        QVERIFY(page->printButton()->isEnabled());
        // Called directly, past the disabled buttons: the page itself has to turn them away while
        // it is busy. A call that got through would leave a second file beside the one already
        // there.
        ErrorZone::launch(page->share());
        ErrorZone::launch(page->save());
        QCOMPARE(savedFiles().size(), 1);
        QCOMPARE(previewShareSheet()->findChild<QLabel *>("shareText")->text(), QStringLiteral("Invoice"));

        // No file manager and no folder opener: the share fails and says so.
        m_launcher->answer = false;
        QTest::mouseClick(previewShareSheet()->findChild<QPushButton *>("shareReveal"), Qt::LeftButton);
        QTRY_COMPARE(m_navigator->snackBarMessage(),
                     QStringLiteral("Sharing is unavailable. You can save the PDF instead."));
        QVERIFY(!page->isBusy());
        QVERIFY(page->shareButton()->isEnabled());
    }

    void printsToAPrinter()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("printed.pdf"));
        auto *page = open(previewPagesPdf(2), std::make_shared<FileReportPrinter>(path));
        QTRY_COMPARE(page->pageLabels().size(), 2);
        // Tasks from the pushes may still be counted here, so the end of printing is a return to
        // this number and not to zero.
        const int running = ErrorZone::running();
        QTest::mouseClick(page->printButton(), Qt::LeftButton);
        QTRY_COMPARE(ErrorZone::running(), running);
        QFile printed(path);
        QVERIFY(printed.open(QIODevice::ReadOnly));
        QCOMPARE(pdf_read_back::ReadBack(printed.readAll()).pageCount(), 2);
        QVERIFY(!page->isBusy());

        // Pushed on top of the first preview in the same navigator, whose snack bar then carries
        // the message.
        auto *failing = open(previewPagesPdf(1), std::make_shared<ThrowingPreviewPrinter>());
        QTRY_COMPARE(failing->pageLabels().size(), 1);
        QTest::mouseClick(failing->printButton(), Qt::LeftButton);
        QTRY_COMPARE(m_navigator->snackBarMessage(),
                     QStringLiteral("Printing is unavailable. You can save the PDF instead."));
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included after it.
KESTROVA_WIDGET_TEST_MAIN(ParentDocumentPreviewTest)
#include "parent_document_preview_test.moc"
