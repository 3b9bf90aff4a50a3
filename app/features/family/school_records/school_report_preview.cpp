/*
 * Shows a report file according to its content type: a PDF through the shared backend, anything
 * else decoded as an image. Where neither can be shown, a label takes the place of the content.
 */
#include "features/family/school_records/school_report_preview.h"

#include "features/family/school_records/school_records.h"
#include "features/family/school_records/zoomable_image_view.h"
#include "platform/documents/pdf_backend.h"
#include "kit/ui/plain_label.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPdfView>
#include <QVBoxLayout>

SchoolReportPreview::SchoolReportPreview(const SchoolFile &file, const QString &unreadableImage, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("school-report-preview"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (file.contentType() == QLatin1String("application/pdf")) {
        m_pdf = PdfBackend::instance();
        if (!m_pdf) {
            column->addWidget(plainLabel(PdfBackend::unavailableText(), this, QStringLiteral("report-preview-unavailable")));
            return;
        }
        // Created without a parent, so the destructor below has to delete it.
        m_document = m_pdf->newDocument(nullptr);
        // A child of the document, so the bytes last as long as the document that reads from them.
        auto *buffer = new QBuffer(m_document);
        // Must precede open(), because QBuffer ignores setData() while it is open.
        buffer->setData(file.bytes());
        buffer->open(QIODevice::ReadOnly);
        m_pdf->load(m_document, buffer);
        m_view = m_pdf->newPagesView(m_document, this);
        m_view->setObjectName(QStringLiteral("report-preview-pages"));
        column->addWidget(m_view);
        return;
    }
    // A local buffer is enough here, since read() decodes the whole image before returning.
    QBuffer bytes;
    bytes.setData(file.bytes());
    bytes.open(QIODevice::ReadOnly);
    QImageReader reader(&bytes);
    // A phone photo taken upright is often stored sideways with a mark saying how to turn it.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        column->addWidget(plainLabel(unreadableImage, this, QStringLiteral("report-preview-unreadable")));
        return;
    }
    column->addWidget(new ZoomableImageView(image, this));
}

SchoolReportPreview::~SchoolReportPreview()
{
    // Null for a photo and when there is no backend; then m_pdf and m_view need no clean-up
    // either.
    if (!m_document)
        return;
    // The document reports its closing while it goes: the view lets go of it first.
    m_pdf->detachView(m_view);
    PdfDocumentDelete{}(m_document);
}
