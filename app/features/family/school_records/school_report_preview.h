#pragma once

#include <QWidget>

class PdfBackend;
class QPdfDocument;
class QPdfView;
class SchoolFile;

// The original report: a PDF's pages one under another (no print or share), or the photo in a
// pan-and-zoom view; `unreadableImage` stands in for a photo that cannot be decoded.
class SchoolReportPreview : public QWidget
{
    Q_OBJECT
public:
    SchoolReportPreview(const SchoolFile &file, const QString &unreadableImage, QWidget *parent = nullptr);
    ~SchoolReportPreview() override;

private:
    PdfBackend *m_pdf = nullptr;
    QPdfDocument *m_document = nullptr;
    QPdfView *m_view = nullptr;
};
