#pragma once

#include <QMetaObject>
#include <QImage>
#include <QPdfDocument>
#include <QSize>
#include <QSizeF>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QIODevice;
class QPdfView;
class QPrinter;
class QWidget;

// Reading PDFs (Qt Pdf), showing their pages (Qt Pdf Widgets) and printing (Qt Print Support) go
// through the documents library (platform/documents/documents_library.cpp), which App loads on
// first use: App links none of the three, so the sign-in screen's first frame does not wait for
// them. Writing PDFs stays in App (QPdfWriter is part of Qt Gui).
class PdfBackend
{
public:
    virtual ~PdfBackend() = default;

    virtual QPdfDocument *newDocument(QObject *parent) = 0;
    virtual void load(QPdfDocument *document, QIODevice *device) = 0;
    virtual QPdfDocument::Status status(const QPdfDocument *document) = 0;
    // Calls `changed` (in `context`) whenever the document's status changes.
    virtual QMetaObject::Connection onStatusChanged(QPdfDocument *document, QObject *context,
                                                    std::function<void()> changed) = 0;
    // Completes once the document is no longer loading, or has gone.
    virtual QCoro::Task<> loaded(QPointer<QPdfDocument> document) = 0;

    virtual int pageCount(const QPdfDocument *document) = 0;
    // The page's size in points.
    virtual QSizeF pagePointSize(const QPdfDocument *document, int page) = 0;
    // The page drawn at `size` pixels; a null image when it cannot be drawn.
    virtual QImage renderPage(QPdfDocument *document, int page, QSize size) = 0;

    // A view of every page under one another, fitted to its width.
    virtual QPdfView *newPagesView(QPdfDocument *document, QWidget *parent) = 0;
    virtual void detachView(QPdfView *view) = 0;

    // Each page of the loaded document drawn into `printer`; see ReportPrinter::printPages.
    virtual QCoro::Task<bool> printPages(QPointer<QPdfDocument> document, std::shared_ptr<QPrinter> printer) = 0;
    // Asks through the system's print dialog, then prints; false when the user cancelled.
    virtual QCoro::Task<bool> printWithDialog(QPointer<QPdfDocument> document, QString documentName,
                                              QPointer<QWidget> parent) = 0;
    // Writes the pages to the PDF file `path` without asking.
    virtual QCoro::Task<bool> printToFile(QPointer<QPdfDocument> document, QString documentName, QString path) = 0;

    // The documents library's backend, loaded on the first call (GUI thread); null, with a warning
    // logged once, when it cannot be loaded.
    static PdfBackend *instance();
    // instance(), or throws AppException saying that PDF pages and printing are not available.
    static PdfBackend &require();
    // What a screen shows where PDF pages would be when the library cannot be loaded.
    static QString unavailableText();
};

// Deletes a document as the QObject it is: App itself names no class of the documents library's Qt
// libraries, not even through the type checks of a sanitizer build.
struct PdfDocumentDelete
{
    void operator()(QPdfDocument *document) const;
};
using PdfDocumentPtr = std::unique_ptr<QPdfDocument, PdfDocumentDelete>;

// Reads `bytes` as a PDF into a document without a parent, which the caller deletes; throws
// AppException(`unreadableMessage`) when the bytes are not a readable PDF, and
// PdfBackend::require()'s when PDFs cannot be read here.
QCoro::Task<PdfDocumentPtr> readPdfDocument(QByteArray bytes, QString unreadableMessage);

inline constexpr char kPdfLibraryEntry[] = "kestrovaPdfBackend";
inline constexpr char kPdfLibraryName[] = "kestrova_documents";
