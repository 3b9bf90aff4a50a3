/*
 * Shows a PDF given as bytes as a scrollable column of page images, with buttons to save, print
 * and share it. The constructor builds the widgets and starts loadDocument, which ends in either
 * showUnreadable or showPages. Showing the pages queues markViewed, so the document is reported as
 * viewed only once it could be displayed. Zooming and resizing both lead to renderPages, which
 * redraws when the page width changes. Save and share exclude each other through m_busy.
 * Coroutines that use the widget after a wait hold a QPointer to it, because it can be destroyed
 * meanwhile.
 */
#include "features/reports/report_cards/parent_document_preview.h"
#include "kit/ui/program_icon.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "features/reports/report_cards/report_card_pdf_preview.h"
#include "platform/documents/pdf_backend.h"
#include "platform/routing/navigator.h"
#include "kit/ui/see_through_page.h"
#include "kit/zori/zori_look.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QLabel>
#include <QPdfDocument>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// Stands for no timeout in practice, as the saved notice carries the Open action and should not
// vanish before it is used.
constexpr auto kUntilDismissed = std::chrono::hours(24);

// The second name is tried only when the first yields no icon; the result can still be null.
QIcon themedIcon(const char *name, const char *fallback)
{
    QIcon icon = programIcon(QLatin1String(name));
    return icon.isNull() ? programIcon(QLatin1String(fallback)) : icon;
}

QPushButton *actionButton(const QString &text, const char *objectName, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(objectName));
    // Inside a dialog, an auto-default button can be pressed by the Enter key; this rules that
    // out.
    button->setAutoDefault(false);
    return button;
}

// A free function with parameters by value: the coroutine owns what it needs and can run after the
// preview is gone. The navigator is checked after the wait because it may have been destroyed too.
QCoro::Task<> openSaved(ReportCardFileService files, QString path, QPointer<Navigator> navigator)
{
    try {
        co_await files.openFile(path);
    } catch (...) {
        if (navigator)
            navigator->showSnackBar(QStringLiteral("We couldn\u2019t open the saved file."));
    }
}

} // namespace

// A null printer means the standard one. An empty onViewed is allowed and turns markViewed into a
// no-op.
ParentDocumentPreview::ParentDocumentPreview(QString title, QString kind, ReportCardBinaryFile file,
                                             ReportCardFileService files, ViewedStep onViewed, QWidget *parent,
                                             std::shared_ptr<ReportPrinter> printer)
    : QWidget(parent), m_title(std::move(title)), m_kind(std::move(kind)), m_file(std::move(file)),
      m_files(std::move(files)), m_onViewed(std::move(onViewed)),
      m_printer(printer ? std::move(printer) : ReportPrinter::standard())
{
    setObjectName(QStringLiteral("parentDocumentPreview"));
    // A page of the parent's own screens: it stands in their family look, not the platform's grey.
    ZoriLook::applyTo(this);
    // A plain QWidget takes no keyboard focus by default, and without focus keyPressEvent would
    // not get the zoom keys.
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("previewTitle"));
    // QLabel otherwise guesses the format, and a title that looks like markup would be rendered as
    // rich text.
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setText(m_title);
    m_titleLabel->setToolTip(m_title);
    // Lets the layout make the label narrower than its text, which the shortening in resizeEvent
    // depends on. The tooltip keeps the full title readable.
    m_titleLabel->setMinimumWidth(1);
    QFont titleFont = m_titleLabel->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    m_titleLabel->setFont(titleFont);
    m_titleLabel->setContentsMargins(12, 12, 12, 0);
    // The preview is pushed above its list: back returns there.
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(12, 0, 0, 0);
    auto *back = new QPushButton(QStringLiteral("←"), this);
    back->setObjectName(QStringLiteral("previewBack"));
    back->setAccessibleName(QStringLiteral("Back"));
    back->setToolTip(QStringLiteral("Back"));
    connect(back, &QPushButton::clicked, this, [this] {
        // Looked up at the click, not at construction, when the preview may not yet stand under a
        // navigator.
        if (Navigator *navigator = Navigator::of(this))
            navigator->maybePop();
    });
    titleRow->addWidget(back, 0, Qt::AlignBottom);
    titleRow->addWidget(m_titleLabel, 1);
    layout->addLayout(titleRow);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(12, 0, 12, 0);
    m_save = actionButton(QStringLiteral("Save PDF"), "previewSave", this);
    m_save->setIcon(themedIcon("document-save", "download"));
    m_print = actionButton(QStringLiteral("Print"), "previewPrint", this);
    m_print->setIcon(themedIcon("document-print", "printer"));
    m_share = actionButton(QStringLiteral("Share"), "previewShare", this);
    m_share->setIcon(themedIcon("document-share", "emblem-shared"));
    actions->addWidget(m_save);
    actions->addWidget(m_print);
    actions->addWidget(m_share);
    actions->addStretch();
    layout->addLayout(actions);

    m_banner = new QWidget(this);
    m_banner->setObjectName(QStringLiteral("viewedBanner"));
    auto *bannerLayout = new QHBoxLayout(m_banner);
    bannerLayout->setContentsMargins(12, 8, 12, 8);
    m_bannerText = new QLabel(QStringLiteral("Your ") + m_kind
                                  + QStringLiteral(" is open, but its read status couldn\u2019t be saved. NEW will stay "
                                                   "until it syncs."),
                              m_banner);
    m_bannerText->setTextFormat(Qt::PlainText);
    m_bannerText->setWordWrap(true);
    m_retry = actionButton(QStringLiteral("Retry"), "viewedRetry", m_banner);
    bannerLayout->addWidget(m_bannerText, 1);
    bannerLayout->addWidget(m_retry);
    // Stays hidden until markViewed fails; a retry that succeeds hides it again.
    m_banner->hide();
    layout->addWidget(m_banner);

    m_area = new QScrollArea(this);
    m_area->setObjectName(QStringLiteral("previewPages"));
    m_area->setWidgetResizable(true);
    m_area->setFrameShape(QFrame::NoFrame);
    // Wheel and resize events of the scrolled region go to the viewport, so they are caught there
    // and not in this widget's own handlers.
    m_area->viewport()->installEventFilter(this);
    m_pagesBox = new QWidget;
    m_pagesLayout = new QVBoxLayout(m_pagesBox);
    m_pagesLayout->setContentsMargins(kPageGap, kPageGap, kPageGap, kPageGap);
    m_pagesLayout->setSpacing(kPageGap);
    m_pagesLayout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setSeeThroughPage(m_area, m_pagesBox);
    layout->addWidget(m_area, 1);

    m_unreadable = new QLabel(QStringLiteral("This ") + m_kind
                                  + QStringLiteral(" couldn\u2019t be displayed. Please go back and try opening it again."),
                              this);
    m_unreadable->setObjectName(QStringLiteral("previewUnreadable"));
    m_unreadable->setTextFormat(Qt::PlainText);
    m_unreadable->setWordWrap(true);
    m_unreadable->setAlignment(Qt::AlignCenter);
    m_unreadable->hide();
    // Takes the same stretch as the page area, since showUnreadable swaps one for the other.
    layout->addWidget(m_unreadable, 1);

    connect(m_save, &QPushButton::clicked, this, [this] { ErrorZone::launch(save(), this); });
    connect(m_share, &QPushButton::clicked, this, [this] { ErrorZone::launch(share(), this); });
    connect(m_print, &QPushButton::clicked, this, [this] { ErrorZone::launch(print(), this); });
    connect(m_retry, &QPushButton::clicked, this, [this] { ErrorZone::launch(markViewed(), this); });

    // Must come last: the coroutine runs at once up to its first wait and may call showUnreadable
    // straight away, which needs m_area and m_unreadable.
    ErrorZone::launch(loadDocument(), this);
}

ParentDocumentPreview::~ParentDocumentPreview() = default;

// Filled from m_file on first use, so loading, saving, sharing and printing all work from the same
// data. The reference is valid only as long as the widget.
const QByteArray &ParentDocumentPreview::bytes()
{
    if (!m_bytes)
        m_bytes = m_file.bytes;
    return *m_bytes;
}

QCoro::Task<> ParentDocumentPreview::loadDocument()
{
    QPointer<ParentDocumentPreview> self(this);
    m_pdf = PdfBackend::instance();
    if (!m_pdf || bytes().isEmpty()) {
        showUnreadable();
        co_return;
    }
    // The PDF document reads from this device while it is in use, so the buffer belongs to the
    // widget and is not a local of the coroutine.
    m_buffer = new QBuffer(this);
    m_buffer->setData(bytes());
    m_buffer->open(QIODevice::ReadOnly);
    m_document = m_pdf->newDocument(this);
    m_pdf->load(m_document, m_buffer);
    co_await m_pdf->loaded(QPointer<QPdfDocument>(m_document));
    // If the widget was destroyed during the wait, its members must not be touched, not even to
    // report the outcome.
    if (!self)
        co_return;
    // A document that loads but has no pages counts as unreadable.
    if (m_pdf->status(m_document) != QPdfDocument::Status::Ready || m_pdf->pageCount(m_document) <= 0)
        showUnreadable();
    else
        showPages();
}

void ParentDocumentPreview::showUnreadable()
{
    m_area->hide();
    m_unreadable->show();
    // Emitted on both outcomes: it tells that loading has ended, not that it succeeded.
    Q_EMIT documentSettled();
}

void ParentDocumentPreview::showPages()
{
    const int count = m_pdf->pageCount(m_document);
    // Labels are added empty and in page order. renderPages relies on an index in m_pages being
    // the page number, and gives each label its size and image.
    for (int page = 0; page < count; ++page) {
        auto *label = new QLabel(m_pagesBox);
        label->setObjectName(QStringLiteral("previewPage"));
        label->setAccessibleName(m_kind + QStringLiteral(" page ") + QString::number(page + 1));
        label->setAlignment(Qt::AlignCenter);
        m_pagesLayout->addWidget(label, 0, Qt::AlignHCenter);
        m_pages.append(label);
    }
    renderPages();
    Q_EMIT documentSettled();
    // Limits the automatic markViewed to one launch per preview; further attempts come from the
    // Retry button.
    if (m_visibleHandled)
        return;
    m_visibleHandled = true;
    // After the frame that shows the pages, and only while the page is still shown.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (Navigator::isMounted(this))
                ErrorZone::launch(markViewed(), this);
        },
        Qt::QueuedConnection);
}

// Fits pages to the viewport up to kMaxPageWidth, then applies the zoom. A base width of 400 at
// zoom 1.25 gives 500, and a page of 595 by 842 points becomes 500 by 708.
void ParentDocumentPreview::renderPages()
{
    // Resize events can arrive before the document has loaded.
    if (m_pages.isEmpty() || !m_pdf || !m_document)
        return;
    const int available = std::max(1, m_area->viewport()->width() - 2 * kPageGap);
    const int base = std::min(kMaxPageWidth, available);
    const int width = int(std::lround(base * m_zoom));
    // Rendering every page is costly, so a resize that changes only the height, or stays above the
    // maximum width, ends here.
    if (width == m_renderedWidth)
        return;
    m_renderedWidth = width;
    const qreal ratio = devicePixelRatioF();
    for (int page = 0; page < m_pages.size(); ++page) {
        const QSizeF points = m_pdf->pagePointSize(m_document, page);
        // Guards the division below; such a page keeps its empty label.
        if (points.width() <= 0)
            continue;
        const QSize size(width, int(std::lround(width * points.height() / points.width())));
        // A page renders with a clear ground: it is laid on white paper, not on the page's dark look.
        QImage image(size * ratio, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter(&image).drawImage(0, 0, m_pdf->renderPage(m_document, page, size * ratio));
        // Set only after painting, so that drawImage works in raw pixels. At ratio 2, a 500 by 708
        // page is drawn as 1000 by 1416 pixels and then shown at 500 by 708, sharp on a dense
        // screen.
        image.setDevicePixelRatio(ratio);
        m_pages[page]->setFixedSize(size);
        m_pages[page]->setPixmap(QPixmap::fromImage(std::move(image)));
    }
}

void ParentDocumentPreview::setZoom(double zoom)
{
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    // At either limit the clamped value equals the current one, so further steps do nothing.
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    renderPages();
}

void ParentDocumentPreview::keyPressEvent(QKeyEvent *event)
{
    // On many keyboards plus is the shifted equals key, so the unshifted key zooms in as well.
    if (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal) {
        setZoom(m_zoom + 0.25);
        return;
    }
    // The typographic minus sign is matched by its text, as it is a different character from the
    // hyphen-minus of Key_Minus.
    if (event->key() == Qt::Key_Minus || event->text() == QStringLiteral("\u2212")) {
        setZoom(m_zoom - 0.25);
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ParentDocumentPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // Qt reports 120 for one notch of a common wheel: 240 gives two steps and adds 0.5 to
            // the zoom, while 40 gives none.
            const int steps = wheel->angleDelta().y() / 120;
            if (steps != 0)
                setZoom(m_zoom + 0.25 * steps);
            // Consumed even when no step results, so the pages do not scroll while Ctrl is held.
            return true;
        }
    }
    // The viewport already has its new width when this event arrives. The event is passed on, as
    // the viewport needs it too.
    if (watched == m_area->viewport() && event->type() == QEvent::Resize)
        renderPages();
    return QWidget::eventFilter(watched, event);
}

void ParentDocumentPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QFontMetrics metrics(m_titleLabel->font());
    const QMargins margins = m_titleLabel->contentsMargins();
    // Shortened from m_title, not from the label's current text, so the full title returns when
    // the widget widens.
    m_titleLabel->setText(metrics.elidedText(m_title, Qt::ElideRight,
                                             std::max(0, width() - margins.left() - margins.right())));
}

// Share also shows "Saving…", because it writes the file first. Print stays enabled.
void ParentDocumentPreview::setBusy(bool busy)
{
    m_busy = busy;
    m_save->setText(busy ? QStringLiteral("Saving\u2026") : QStringLiteral("Save PDF"));
    m_save->setEnabled(!busy);
    m_share->setEnabled(!busy);
}

void ParentDocumentPreview::setViewedFailed(bool failed)
{
    m_banner->setVisible(failed);
}

void ParentDocumentPreview::say(const QString &message)
{
    if (Navigator *navigator = Navigator::of(this))
        navigator->showSnackBar(message);
}

// Runs after the pages are shown and again on Retry. A failure appears only as the banner and does
// not interrupt reading. Without an onViewed step, neither the banner nor viewedSettled is
// touched.
QCoro::Task<> ParentDocumentPreview::markViewed()
{
    if (!m_onViewed)
        co_return;
    QPointer<ParentDocumentPreview> self(this);
    bool failed = false;
    try {
        co_await m_onViewed();
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    setViewedFailed(failed);
    Q_EMIT viewedSettled();
}

// Both save and share go through here, and a failure surfaces in the catch block of whichever
// called it.
QCoro::Task<SavedReportCardFile> ParentDocumentPreview::saveFile()
{
    // Only the file service's sanitising save puts the server's name on disk.
    co_return co_await m_files.saveDownloadedFile(ReportCardBinaryFile{m_file.fileName, bytes()});
}

QCoro::Task<> ParentDocumentPreview::save()
{
    // The flag stays set across the waits, so a second save or a share started meanwhile returns
    // at once.
    if (m_busy)
        co_return;
    QPointer<ParentDocumentPreview> self(this);
    setBusy(true);
    try {
        const SavedReportCardFile saved = co_await saveFile();
        // The preview can have left the navigator yet still exist. It then shows no notice but
        // must still clear the busy state, since this return skips the reset at the end.
        if (!self || !Navigator::isMounted(this)) {
            if (self)
                setBusy(false);
            co_return;
        }
        const QString path = saved.path;
        // The notice can outlast the preview, so its Open action captures copies and a guarded
        // navigator, never this.
        const ReportCardFileService files = m_files;
        QPointer<Navigator> navigator(Navigator::of(this));
        navigator->showSnackBar(
            (m_kind == QLatin1String("invoice") ? QStringLiteral("Invoice") : QStringLiteral("Report"))
                + QStringLiteral(" saved to your device."),
            kUntilDismissed, QStringLiteral("Open"), [files, path, navigator] {
                ErrorZone::launch(openSaved(files, path, navigator));
            });
    } catch (...) {
        if (self)
            say(QStringLiteral("We couldn\u2019t save the ") + m_kind + QStringLiteral(". Please try again."));
    }
    // Reached after success and after a caught failure, so the buttons come back either way.
    if (self)
        setBusy(false);
}

QCoro::Task<> ParentDocumentPreview::share()
{
    if (m_busy)
        co_return;
    QPointer<ParentDocumentPreview> self(this);
    setBusy(true);
    try {
        const SavedReportCardFile saved = co_await saveFile();
        // Sharing needs the widget and its title, so nothing more happens once it is gone.
        if (!self)
            co_return;
        co_await m_files.shareFile(saved.path, m_title, this);
    } catch (...) {
        // A failed save ends here as well as a failed share, with the same message.
        if (self)
            say(QStringLiteral("Sharing is unavailable. You can save the PDF instead."));
    }
    if (self)
        setBusy(false);
}

// Takes no part in m_busy, so printing can run alongside a save or share.
QCoro::Task<> ParentDocumentPreview::print()
{
    QPointer<ParentDocumentPreview> self(this);
    bool failed = false;
    try {
        co_await ReportPrinter::printBytes(m_printer, bytes(), m_title, QPointer<QWidget>(this));
    } catch (...) {
        failed = true;
    }
    // The message needs a navigator, so it is shown only while the preview is still mounted.
    if (failed && self && Navigator::isMounted(this))
        say(QStringLiteral("Printing is unavailable. You can save the PDF instead."));
}
