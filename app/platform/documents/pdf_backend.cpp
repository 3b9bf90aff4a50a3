#include "platform/documents/pdf_backend.h"

#include "core/app_exception.h"
#include "platform/libraries/app_library.h"

#include <QBuffer>

PdfBackend *PdfBackend::instance()
{
    static PdfBackend *const backend = static_cast<PdfBackend *>(app_library::loadOrWarn(
        QLatin1StringView(kPdfLibraryName), kPdfLibraryEntry, "PDF pages cannot be shown or printed"));
    return backend;
}

PdfBackend &PdfBackend::require()
{
    if (PdfBackend *backend = instance())
        return *backend;
    throw AppException(unavailableText());
}

QString PdfBackend::unavailableText()
{
    return QStringLiteral("Showing and printing PDF files is not available: a part of the program is missing. "
                          "Please reinstall Kestrova.");
}

void PdfDocumentDelete::operator()(QPdfDocument *document) const
{
    delete static_cast<QObject *>(document);
}

QCoro::Task<PdfDocumentPtr> readPdfDocument(QByteArray bytes, QString unreadableMessage)
{
    PdfBackend &backend = PdfBackend::require();
    PdfDocumentPtr document(backend.newDocument(nullptr));
    // The document reads its pages from the buffer whenever it draws one: the buffer goes with it.
    auto *buffer = new QBuffer(document.get());
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    backend.load(document.get(), buffer);
    co_await backend.loaded(QPointer<QPdfDocument>(document.get()));
    if (backend.status(document.get()) != QPdfDocument::Status::Ready)
        throw AppException(unreadableMessage);
    co_return document;
}
