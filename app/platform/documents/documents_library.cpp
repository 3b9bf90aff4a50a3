// The documents library: Qt Pdf, Qt Pdf Widgets and Qt Print Support behind App's PdfBackend,
// loaded by App on first use.
#include "platform/documents/pdf_backend.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "platform/libraries/app_library.h"

#include <QDialog>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfView>
#include <QPrintDialog>
#include <QPrinter>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace {

// Pages are drawn as images; more detail than this only makes the print job larger.
constexpr qreal kMaxPrintDpi = 300;

// Stops a print job that did not finish, so no half document is sent on.
struct PrintJobGuard
{
    QPrinter &printer;
    QPainter &painter;
    bool finished = false;

    ~PrintJobGuard()
    {
        if (finished || !painter.isActive())
            return;
        printer.abort();
        painter.end();
    }
};

class QtPdfBackend : public PdfBackend
{
public:
    QPdfDocument *newDocument(QObject *parent) override { return new QPdfDocument(parent); }

    void load(QPdfDocument *document, QIODevice *device) override { document->load(device); }

    QPdfDocument::Status status(const QPdfDocument *document) override { return document->status(); }

    QMetaObject::Connection onStatusChanged(QPdfDocument *document, QObject *context,
                                            std::function<void()> changed) override
    {
        return QObject::connect(document, &QPdfDocument::statusChanged, context, std::move(changed));
    }

    QCoro::Task<> loaded(QPointer<QPdfDocument> document) override
    {
        while (document && document->status() == QPdfDocument::Status::Loading)
            co_await qCoro(document.data(), &QPdfDocument::statusChanged);
    }

    int pageCount(const QPdfDocument *document) override { return document->pageCount(); }

    QSizeF pagePointSize(const QPdfDocument *document, int page) override { return document->pagePointSize(page); }

    QImage renderPage(QPdfDocument *document, int page, QSize size) override { return document->render(page, size); }

    QPdfView *newPagesView(QPdfDocument *document, QWidget *parent) override
    {
        auto *view = new QPdfView(parent);
        view->setPageMode(QPdfView::PageMode::MultiPage);
        view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
        view->setDocument(document);
        return view;
    }

    void detachView(QPdfView *view) override { view->setDocument(nullptr); }

    QCoro::Task<bool> printPages(QPointer<QPdfDocument> document, std::shared_ptr<QPrinter> printer) override
    {
        if (!document)
            co_return false;
        if (document->status() != QPdfDocument::Status::Ready)
            throw AppException(QStringLiteral("The report is not loaded."));
        const int pages = document->pageCount();
        if (pages < 1)
            throw AppException(QStringLiteral("The report has no pages."));
        QPainter painter;
        if (!painter.begin(printer.get()))
            throw AppException(QStringLiteral("The printer could not be started."));
        PrintJobGuard guard{*printer, painter};
        const qreal dpi = std::min<qreal>(printer->resolution(), kMaxPrintDpi);
        const QSizeF area = printer->pageLayout().paintRectPixels(printer->resolution()).size();
        for (int page = 0; page < pages; ++page) {
            if (page > 0) {
                // Keeps the window answering between pages.
                co_await yieldToEventLoop();
                if (!document)
                    co_return false;
                if (!printer->newPage())
                    throw AppException(QStringLiteral("The printer refused page %1.").arg(page + 1));
            }
            const QSizeF points = document->pagePointSize(page);
            const QImage image = document->render(page, (points * dpi / 72.0).toSize());
            if (image.isNull())
                throw AppException(QStringLiteral("Page %1 of the report could not be drawn.").arg(page + 1));
            const QSizeF fitted = points.scaled(area, Qt::KeepAspectRatio);
            const QPointF origin((area.width() - fitted.width()) / 2, (area.height() - fitted.height()) / 2);
            painter.drawImage(QRectF(origin, fitted), image);
        }
        guard.finished = true;
        if (!painter.end())
            throw AppException(QStringLiteral("The printer could not finish the report."));
        co_return true;
    }

    QCoro::Task<bool> printWithDialog(QPointer<QPdfDocument> document, QString documentName,
                                      QPointer<QWidget> parent) override
    {
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        printer->setDocName(documentName);
        printer->setPageSize(QPageSize(QPageSize::A4));
        auto *dialog = new QPrintDialog(printer.get(), parent);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        SharedResult<int> closed;
        QObject::connect(dialog, &QDialog::finished, dialog, [closed](int result) mutable { closed.complete(result); });
        QObject::connect(dialog, &QObject::destroyed, dialog,
                         [closed]() mutable { closed.complete(int(QDialog::Rejected)); });
        dialog->open();
        if (co_await closed != QDialog::Accepted)
            co_return false;
        co_return co_await printPages(document, printer);
    }

    QCoro::Task<bool> printToFile(QPointer<QPdfDocument> document, QString documentName, QString path) override
    {
        auto printer = std::make_shared<QPrinter>(QPrinter::ScreenResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        printer->setDocName(documentName);
        printer->setPageSize(QPageSize(QPageSize::A4));
        co_return co_await printPages(document, printer);
    }
};

} // namespace

KESTROVA_LIBRARY_ENTRY void *kestrovaPdfBackend(int version)
{
    return app_library::libraryBackend<PdfBackend, QtPdfBackend>(version);
}
