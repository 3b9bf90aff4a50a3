#pragma once

#include "features/reports/report_cards/services/report_card_file_service.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class PdfBackend;
class QBuffer;
class QLabel;
class QPdfDocument;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ReportPrinter;

// A centre document (an invoice or a shared report) on a page of its own for a parent: the pages,
// with "Save PDF", "Print" and "Share". Once the pages show, the opener's viewed step runs; when it
// fails a banner says so and offers "Retry".
class ParentDocumentPreview : public QWidget
{
    Q_OBJECT
public:
    using ViewedStep = std::function<QCoro::Task<>()>;

    static constexpr double kMinZoom = 1.0;
    static constexpr double kMaxZoom = 4.0;
    static constexpr int kMaxPageWidth = 1000;
    static constexpr int kPageGap = 12;

    // `kind` is "invoice" or "report"; it goes into the page's messages.
    ParentDocumentPreview(QString title, QString kind, ReportCardBinaryFile file, ReportCardFileService files,
                          ViewedStep onViewed, QWidget *parent = nullptr,
                          std::shared_ptr<ReportPrinter> printer = nullptr);
    ~ParentDocumentPreview() override;

    QLabel *titleLabel() const { return m_titleLabel; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *shareButton() const { return m_share; }
    QWidget *banner() const { return m_banner; }
    QPushButton *retryButton() const { return m_retry; }
    QLabel *unreadableLabel() const { return m_unreadable; }
    const QList<QLabel *> &pageLabels() const { return m_pages; }
    bool isBusy() const { return m_busy; }
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);

    QCoro::Task<> save();
    QCoro::Task<> share();
    QCoro::Task<> print();
    QCoro::Task<> markViewed();

Q_SIGNALS:
    // The document loaded and its pages show, or it could not be shown.
    void documentSettled();
    // A run of the viewed step ended, either way.
    void viewedSettled();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> loadDocument();
    void showPages();
    void showUnreadable();
    void renderPages();
    void setBusy(bool busy);
    void setViewedFailed(bool failed);
    QCoro::Task<SavedReportCardFile> saveFile();
    void say(const QString &message);
    const QByteArray &bytes();

    QString m_title;
    QString m_kind;
    ReportCardBinaryFile m_file;
    ReportCardFileService m_files;
    ViewedStep m_onViewed;
    std::shared_ptr<ReportPrinter> m_printer;
    // One copy of the document's bytes, for the pages and for printing.
    std::optional<QByteArray> m_bytes;
    bool m_visibleHandled = false;
    bool m_busy = false;
    double m_zoom = kMinZoom;
    int m_renderedWidth = -1;

    PdfBackend *m_pdf = nullptr;
    QBuffer *m_buffer = nullptr;
    QPdfDocument *m_document = nullptr;
    QLabel *m_titleLabel = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_share = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    QPushButton *m_retry = nullptr;
    QScrollArea *m_area = nullptr;
    QWidget *m_pagesBox = nullptr;
    QVBoxLayout *m_pagesLayout = nullptr;
    QLabel *m_unreadable = nullptr;
    QList<QLabel *> m_pages;
};
