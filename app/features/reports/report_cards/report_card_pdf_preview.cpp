/*
 * Builds a page that shows a report PDF from bytes held in memory and lets the user share,
 * download or print it. The constructor lays out the bar, the file name line and a stack of
 * spinner, pages and error text, then starts loading the document through PdfBackend. From there
 * the document's status drives the page: it picks the visible part of the stack, enables printing
 * and emits documentSettled. Printing runs as a coroutine through a shared ReportPrinter, which
 * may outlast the page, so the page is watched by QPointer across the wait. The document reads
 * from a buffer over the page's own bytes and has to be destroyed before them, which the
 * destructor sees to.
 */
#include "features/reports/report_cards/report_card_pdf_preview.h"
#include "kit/ui/program_icon.h"
#include "kit/ui/tinted_icon.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/error_zone.h"
#include "platform/documents/pdf_backend.h"
#include "platform/routing/navigator.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "kit/ui/look_sheet.h"

#include <QBuffer>
#include <qcoro/qcorosignal.h>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QProgressBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One slot for the whole program, empty until set. It is returned by reference so that
// setDefaultPrinterForTesting can assign to it while ReportPrinter::standard only reads it.
std::shared_ptr<ReportPrinter> &defaultReportPrinter()
{
    static std::shared_ptr<ReportPrinter> printer;
    return printer;
}

QToolButton *previewAction(const QString &tooltip, const QIcon &icon, const char *objectName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(objectName));
    button->setToolTip(tooltip);
    // The buttons are given an icon and no text, so the tooltip's wording also serves screen
    // readers.
    button->setAccessibleName(tooltip);
    button->setIconSize(QSize(22, 22));
    // The preview stands on light and on dark pages: its symbols take the bar's text colour.
    setTextTintedIcon(button, icon);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QIcon cardPreviewIcon(const char *name, const char *fallback)
{
    QIcon icon = programIcon(QLatin1String(name));
    // Only the first name is tested: when the theme lacks both, the null icon of the second is
    // returned and the button still works by its tooltip.
    return icon.isNull() ? programIcon(QLatin1String(fallback)) : icon;
}

// One line of text cut with an ellipsis at the end when it does not fit.
class ElidedLine : public QLabel
{
public:
    // The label's own text is the cut version; m_full keeps the whole one, since each new width
    // has to be cut from the full text and not from an earlier cut.
    ElidedLine(QString text, QWidget *parent) : QLabel(parent), m_full(std::move(text))
    {
        setTextFormat(Qt::PlainText);
        setToolTip(m_full);
        setMinimumWidth(1);
        // With the width hint ignored, a long file name cannot force the page wider, and the
        // setText in elide does not ask the layout for a new width in turn.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        elide();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    // Before the first layout, or in a very narrow window, the contents can have no width; the
    // floor of 1 keeps the measure positive. The next resize cuts again with the font then in use.
    void elide() { setText(fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(contentsRect().width(), 1))); }

    QString m_full;
};

} // namespace

// The pages and the printing are the documents library's (PdfBackend).
QCoro::Task<bool> ReportPrinter::printPages(QPointer<QPdfDocument> document, std::shared_ptr<QPrinter> printer)
{
    co_return co_await PdfBackend::require().printPages(std::move(document), std::move(printer));
}

QCoro::Task<bool> ReportPrinter::printBytes(std::shared_ptr<ReportPrinter> printer, QByteArray bytes, QString jobName,
                                        QPointer<QWidget> parent)
{
    // This local owns the document for the whole awaited print, because the printer is handed only
    // a QPointer. The arguments are taken by value for the same reason: they must last in the
    // coroutine after the caller has returned.
    const PdfDocumentPtr document =
        co_await readPdfDocument(std::move(bytes), QStringLiteral("The report PDF could not be read."));
    co_return co_await printer->print(QPointer<QPdfDocument>(document.get()), jobName, parent);
}

std::shared_ptr<ReportPrinter> ReportPrinter::standard()
{
    if (const std::shared_ptr<ReportPrinter> &printer = defaultReportPrinter())
        return printer;
    // The system printer has no state of its own, so a fresh one per call is as good as a shared
    // one.
    return std::make_shared<SystemReportPrinter>();
}

QCoro::Task<bool> SystemReportPrinter::print(QPointer<QPdfDocument> document, QString documentName, QPointer<QWidget> parent)
{
    co_return co_await PdfBackend::require().printWithDialog(std::move(document), std::move(documentName),
                                                             std::move(parent));
}

QCoro::Task<bool> FileReportPrinter::print(QPointer<QPdfDocument> document, QString documentName, QPointer<QWidget>)
{
    // The parent goes unused, as no dialog is opened; the target is the path given at
    // construction.
    co_return co_await PdfBackend::require().printToFile(std::move(document), std::move(documentName), m_path);
}

SharedReportPdfPreviewScreen::SharedReportPdfPreviewScreen(QString title, QString fileName, QByteArray bytes,
                                                           Action download, Action share, QWidget *parent,
                                                           std::shared_ptr<ReportPrinter> printer)
    : QWidget(parent),
      m_title(std::move(title)),
      m_fileName(std::move(fileName)),
      m_bytes(std::move(bytes)),
      m_downloadAction(std::move(download)),
      m_shareAction(std::move(share)),
      m_printer(std::move(printer))
{
    setObjectName(QStringLiteral("SharedReportPdfPreviewScreen"));
    // Resolved once here, so a default printer set later does not reach a page that already
    // exists.
    if (!m_printer)
        m_printer = ReportPrinter::standard();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("previewTopBar"));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 6, 8, 6);
    auto *back = previewAction(QStringLiteral("Back"), LessonIcons::arrowBack(QColor::fromRgba(DashboardColour::ink)),
                               "previewBack", bar);
    m_back = back;
    // The navigator is looked up at the click, since the page is usually placed under one only
    // after it was built. Without one the click does nothing.
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->maybePop();
    });
    m_titleLabel = new QLabel(m_title, bar);
    m_titleLabel->setObjectName(QStringLiteral("previewTitle"));
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    QFont titleFont = m_titleLabel->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    m_titleLabel->setFont(titleFont);
    m_share = previewAction(QStringLiteral("Share"), cardPreviewIcon("document-share", "emblem-shared"), "previewShare", bar);
    m_print = previewAction(QStringLiteral("Print"), cardPreviewIcon("document-print", "printer"), "previewPrint", bar);
    if (m_downloadAction)
        m_download = previewAction(QStringLiteral("Download"), cardPreviewIcon("download", "document-save"), "previewDownload",
                                   bar);
    // The buttons' width mirrored on the left keeps the title centred on the page.
    auto *actions = new QWidget(bar);
    auto *actionsRow = new QHBoxLayout(actions);
    actionsRow->setContentsMargins(0, 0, 0, 0);
    actionsRow->addWidget(m_share);
    actionsRow->addWidget(m_print);
    // m_download stays null without a download action, so each use of it is guarded.
    if (m_download)
        actionsRow->addWidget(m_download);
    auto *leading = new QWidget(bar);
    auto *leadingRow = new QHBoxLayout(leading);
    leadingRow->setContentsMargins(0, 0, 0, 0);
    leadingRow->addWidget(back);
    leadingRow->addStretch();
    // The hints are read after the buttons went in. With actions 90 wide and a back button of 30,
    // the left side gets a minimum of 90 and the right one of 30, so both end at 90 and the title
    // takes the middle. The second minimum covers the opposite case.
    leading->setMinimumWidth(actions->sizeHint().width());
    actions->setMinimumWidth(back->sizeHint().width());
    barRow->addWidget(leading);
    barRow->addWidget(m_titleLabel, 1);
    barRow->addWidget(actions);
    column->addWidget(bar);

    auto *band = new QWidget(this);
    band->setObjectName(QStringLiteral("previewFileBand"));
    band->setAttribute(Qt::WA_StyledBackground);
    band->setStyleSheet(lookSheet(QStringLiteral("#previewFileBand { background: %dashboard.previewFileBand%; }")));
    auto *bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(16, 6, 16, 6);
    m_fileNameLabel = new ElidedLine(m_fileName, band);
    m_fileNameLabel->setObjectName(QStringLiteral("previewFileName"));
    QFont small = m_fileNameLabel->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_fileNameLabel->setFont(small);
    bandRow->addWidget(m_fileNameLabel);
    column->addWidget(band);

    auto *body = new QStackedWidget(this);
    body->setObjectName(QStringLiteral("previewBody"));
    auto *waiting = new QWidget(body);
    auto *waitingBox = new QVBoxLayout(waiting);
    m_spinner = new QProgressBar(waiting);
    m_spinner->setObjectName(QStringLiteral("previewSpinner"));
    // A range of 0 to 0 puts the bar into its busy mode, without a percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedWidth(160);
    waitingBox->addStretch();
    waitingBox->addWidget(m_spinner, 0, Qt::AlignCenter);
    waitingBox->addStretch();
    // A stacked widget shows the first widget added to it, so the spinner has to go in before the
    // pages and the error text.
    body->addWidget(waiting);

    m_unreadable = new QLabel(QStringLiteral("This report could not be shown."), body);
    m_unreadable->setObjectName(QStringLiteral("previewUnreadable"));
    m_unreadable->setAlignment(Qt::AlignCenter);
    m_unreadable->setWordWrap(true);
    column->addWidget(body, 1);

    // Printing stays off until documentStatusChanged sees a ready document. This line and the
    // connections stand before the early return below, so they also hold for a page without the
    // documents library.
    m_print->setEnabled(false);
    connect(m_share, &QToolButton::clicked, this, [this] { runAction(m_shareAction); });
    if (m_download)
        connect(m_download, &QToolButton::clicked, this, [this] { runAction(m_downloadAction); });
    connect(m_print, &QToolButton::clicked, this, [this] { ErrorZone::launch(printReport(), this); });

    m_pdf = PdfBackend::instance();
    if (!m_pdf) {
        // Without the documents library the page says so; share and download still work.
        m_unreadable->setText(PdfBackend::unavailableText());
        body->addWidget(m_unreadable);
        body->setCurrentWidget(m_unreadable);
        return;
    }
    m_document = m_pdf->newDocument(this);
    // The print job and the window name the report by its file.
    static_cast<QObject *>(m_document)->setObjectName(m_fileName);
    m_view = m_pdf->newPagesView(m_document, body);
    m_view->setObjectName(QStringLiteral("previewPages"));
    body->addWidget(m_view);
    body->addWidget(m_unreadable);

    // Registered before the load starts, so that no status change during loading is missed.
    m_pdf->onStatusChanged(m_document, this, [this, body] {
        documentStatusChanged();
        const QPdfDocument::Status status = m_pdf->status(m_document);
        if (status == QPdfDocument::Status::Ready)
            body->setCurrentWidget(m_view);
        else if (status == QPdfDocument::Status::Error)
            body->setCurrentWidget(m_unreadable);
    });

    // The buffer points at m_bytes and does not copy it: the member must not be changed while the
    // document is in use.
    m_buffer = new QBuffer(&m_bytes, this);
    m_buffer->open(QIODevice::ReadOnly);
    m_pdf->load(m_document, m_buffer);
    // The load may already have settled by now, so the status is read once more. A documentSettled
    // emitted inside the constructor reaches no outside listener; callers should check the
    // document's status before waiting for the signal.
    if (m_pdf->status(m_document) == QPdfDocument::Status::Ready)
        body->setCurrentWidget(m_view);
    else if (m_pdf->status(m_document) == QPdfDocument::Status::Error)
        body->setCurrentWidget(m_unreadable);
    documentStatusChanged();
}

SharedReportPdfPreviewScreen::~SharedReportPdfPreviewScreen()
{
    // No document means no backend either, so nothing below may run. Otherwise the view lets go
    // first, while the document still exists, then the handlers are cut, then the document is
    // deleted. This happens in the destructor's body because m_bytes, which the document reads
    // through m_buffer, is destroyed right after it.
    if (!m_document)
        return;
    // The document reports its closing while it goes: by then this page is half gone.
    m_pdf->detachView(m_view);
    disconnect(m_document, nullptr, this, nullptr);
    PdfDocumentDelete{}(m_document);
}

QString SharedReportPdfPreviewScreen::titleFor(const QString &cardTitle)
{
    // "  Term 2 " gives "Term 2"; a title of blanks only gives the default.
    const QString trimmed = cardTitle.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Report Preview") : trimmed;
}

bool SharedReportPdfPreviewScreen::isReady() const
{
    // The document is tested first: when it is null, m_pdf is null too.
    return m_document && m_pdf->status(m_document) == QPdfDocument::Status::Ready;
}

void SharedReportPdfPreviewScreen::setDefaultPrinterForTesting(std::shared_ptr<ReportPrinter> printer)
{
    // Passing null brings back the system print dialog for pages made afterwards; existing pages
    // keep the printer they hold.
    defaultReportPrinter() = std::move(printer);
}

void SharedReportPdfPreviewScreen::documentStatusChanged()
{
    // Needs the backend, so it is called only past the constructor's early return. A status other
    // than ready turns printing off again, and loading states emit nothing.
    const QPdfDocument::Status status = m_pdf->status(m_document);
    m_print->setEnabled(status == QPdfDocument::Status::Ready);
    if (status == QPdfDocument::Status::Ready || status == QPdfDocument::Status::Error)
        Q_EMIT documentSettled();
}

void SharedReportPdfPreviewScreen::runAction(const Action &action)
{
    // Calling an empty std::function throws. The share button is connected whether or not an
    // action was given, so an empty one is passed over here.
    if (action)
        ErrorZone::launch(action(), this);
}

QCoro::Task<> SharedReportPdfPreviewScreen::printReport()
{
    // The page can be closed while the print dialog is open. The local copy keeps the printer
    // alive until then, and after the wait members may be used only once self has been tested.
    const QPointer<SharedReportPdfPreviewScreen> self(this);
    const std::shared_ptr<ReportPrinter> printer = m_printer;
    try {
        // The answer is dropped on purpose of the flow: a cancelled print returns false and shows
        // no message, only an exception does.
        co_await printer->print(QPointer<QPdfDocument>(m_document), m_fileName, QPointer<QWidget>(this));
    } catch (...) {
        if (!self)
            co_return;
        if (Navigator *navigator = Navigator::of(self)) {
            // Earlier messages are removed first, so repeated failures do not queue up behind each
            // other.
            navigator->clearSnackBars();
            navigator->showSnackBar(QStringLiteral("Could not print report card: ")
                                    + describeError(std::current_exception()));
        }
    }
}

#include "moc_report_card_pdf_preview.cpp"
