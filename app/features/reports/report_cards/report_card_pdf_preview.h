#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class PdfBackend;
class QBuffer;
class QLabel;
class QPdfDocument;
class QPdfView;
class QPrinter;
class QProgressBar;
class QToolButton;

// Where the preview sends a report to print. The system variant asks through the print dialog;
// the file variant writes the pages to a PDF file without asking.
class ReportPrinter
{
public:
    virtual ~ReportPrinter() = default;
    // Prints every page of the loaded document; answers whether the pages were printed (false when
    // the user cancelled) and throws when printing failed. The document may go while the printer
    // waits for the user: printing then stops without an error, answering false.
    virtual QCoro::Task<bool> print(QPointer<QPdfDocument> document, QString documentName, QPointer<QWidget> parent) = 0;

    // Draws each page into the printer, one page after another, the page image fitted into the
    // printable area. Throws AppException when the printer cannot be started or a page cannot be
    // drawn; returns false when the document went meanwhile.
    static QCoro::Task<bool> printPages(QPointer<QPdfDocument> document, std::shared_ptr<QPrinter> printer);

    // Reads `bytes` as a PDF and prints it under `jobName`, answering whether it was printed;
    // throws AppException when the bytes are not a readable PDF.
    static QCoro::Task<bool> printBytes(std::shared_ptr<ReportPrinter> printer, QByteArray bytes, QString jobName,
                                    QPointer<QWidget> parent);

    // The printer of screens given none: the one set by
    // SharedReportPdfPreviewScreen::setDefaultPrinterForTesting, else the system print dialog.
    static std::shared_ptr<ReportPrinter> standard();
};

class SystemReportPrinter : public ReportPrinter
{
public:
    QCoro::Task<bool> print(QPointer<QPdfDocument> document, QString documentName, QPointer<QWidget> parent) override;
};

class FileReportPrinter : public ReportPrinter
{
public:
    explicit FileReportPrinter(QString path) : m_path(std::move(path)) {}
    QCoro::Task<bool> print(QPointer<QPdfDocument> document, QString documentName, QPointer<QWidget> parent) override;

private:
    QString m_path;
};

// A report PDF on a page of its own: the title with "Share", "Print" and "Download", the file
// name, and the pages. Share and download are the opener's; a page without a download action
// has no "Download" button.
class SharedReportPdfPreviewScreen : public QWidget
{
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<>()>;

    SharedReportPdfPreviewScreen(QString title, QString fileName, QByteArray bytes, Action download, Action share,
                                 QWidget *parent = nullptr, std::shared_ptr<ReportPrinter> printer = nullptr);
    ~SharedReportPdfPreviewScreen() override;

    // A card's title trimmed, or "Report Preview" when that is empty.
    static QString titleFor(const QString &cardTitle);

    const QString &title() const { return m_title; }
    const QString &fileName() const { return m_fileName; }
    // Both null when PDF pages cannot be shown here (the page says so).
    QPdfDocument *document() const { return m_document; }
    QPdfView *view() const { return m_view; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *fileNameLabel() const { return m_fileNameLabel; }
    QProgressBar *spinner() const { return m_spinner; }
    QToolButton *backButton() const { return m_back; }
    QToolButton *shareButton() const { return m_share; }
    QToolButton *printButton() const { return m_print; }
    // Null without a download action.
    QToolButton *downloadButton() const { return m_download; }
    bool isReady() const;

    // Prints through the page's printer; a failure shows "Could not print report card: <error>"
    // while the page is on a navigator, and is dropped otherwise.
    QCoro::Task<> printReport();

    // The printer of pages and report workspaces made without one (the system print dialog when
    // unset); see ReportPrinter::standard.
    static void setDefaultPrinterForTesting(std::shared_ptr<ReportPrinter> printer);

Q_SIGNALS:
    // The document finished loading, or failed to.
    void documentSettled();

private:
    void documentStatusChanged();
    void runAction(const Action &action);

    QString m_title;
    QString m_fileName;
    QByteArray m_bytes;
    Action m_downloadAction;
    Action m_shareAction;
    std::shared_ptr<ReportPrinter> m_printer;
    QBuffer *m_buffer = nullptr;
    // Null, with the document and view, when PDF pages cannot be shown here.
    PdfBackend *m_pdf = nullptr;
    QPdfDocument *m_document = nullptr;
    QPdfView *m_view = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_fileNameLabel = nullptr;
    QLabel *m_unreadable = nullptr;
    QProgressBar *m_spinner = nullptr;
    QToolButton *m_back = nullptr;
    QToolButton *m_share = nullptr;
    QToolButton *m_print = nullptr;
    QToolButton *m_download = nullptr;
};
