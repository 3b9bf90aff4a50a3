/*
 * Lays a child widget over the whole host and places a panel with the caller's content inside it.
 * The static show functions go through open(), which finds the host, builds the sheet, gives the
 * panel its look and takes the focus. place() works out all geometry and runs again when the host
 * resizes, the panel rule changes or the drag handle moves. The close button, Escape, a press
 * outside the panel and a drag below the minimum all end in dismiss(), which announces the end
 * once and closes the sheet.
 */
#include "kit/ui/overlay_sheet.h"
#include "kit/ui/surface_look.h"

#include "kit/ui/kestrova_language_scope.h"
#include "kit/zori/zori_colours.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kSheetMaxWidth = 720;
constexpr int kSheetMinHeight = 240;
constexpr int kPopupWidth = 400;
constexpr int kPopupHeight = 560;
constexpr int kPopupMargin = 16;
constexpr int kDragHandleWidth = 42;
constexpr int kDragHandleThickness = 4;
// The handle's widget is taller than the 4 pixel bar it paints, which gives the pointer more to
// grip.
constexpr int kDragHandleZone = 16;

// The bar at the top of a resizable sheet; dragging it sets the sheet's height to the distance
// from the pointer to the bottom of the host.
class OverlaySheetDragHandle : public QWidget
{
public:
    OverlaySheetDragHandle(OverlaySheet *sheet, QWidget *parent) : QWidget(parent), m_sheet(sheet)
    {
        setObjectName(QStringLiteral("overlay-sheet-drag-handle"));
        setFixedHeight(kDragHandleZone);
        setCursor(Qt::SizeVerCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor bar = palette().color(QPalette::WindowText);
        bar.setAlphaF(0.3);
        painter.setBrush(bar);
        painter.drawRoundedRect(QRectF((width() - kDragHandleWidth) / 2.0, (height() - kDragHandleThickness) / 2.0,
                                       kDragHandleWidth, kDragHandleThickness),
                                kDragHandleThickness / 2.0, kDragHandleThickness / 2.0);
    }

    // QWidget ignores a press by default, which would pass it up to the panel and then the sheet.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        QWidget *host = m_sheet->parentWidget();
        if (!(event->buttons() & Qt::LeftButton) || !host || host->height() <= 0)
            return;
        // The handle moves along with the panel it resizes, so the pointer is measured against the
        // host, which stays put. In a host 800 high, a pointer at y = 300 gives (800 - 300) / 800
        // = 0.625.
        const int y = host->mapFromGlobal(event->globalPosition().toPoint()).y();
        m_sheet->dragToHeightFraction(double(host->height() - y) / host->height());
    }

private:
    OverlaySheet *m_sheet;
};

// The sheet's close cross, drawn in the colour of the sheet's title: the rules a page's look gives
// its tool buttons (white symbols for a dark bar) do not reach the panel the sheet lays over it.
class OverlaySheetClose : public QToolButton
{
public:
    OverlaySheetClose(QLabel *title, QWidget *parent) : QToolButton(parent), m_title(title) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        // With its text cleared, the style draws only the button itself; the cross is drawn
        // afterwards in the title's colour.
        option.text.clear();
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
        painter.setPen(m_title ? m_title->palette().color(m_title->foregroundRole()) : palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QPointer<QLabel> m_title;
};
} // namespace

OverlaySheet::OverlaySheet(Kind kind, QWidget *host, QWidget *content, const QString &title, bool titled)
    : QWidget(host), m_kind(kind), m_title(title), m_content(content), m_panel(new QFrame(this))
{
    setObjectName(kind == Kind::bottomSheet ? QStringLiteral("bottom-sheet") : QStringLiteral("popup-sheet"));
    // The close() in dismiss() thereby deletes the sheet, and with it the panel and the content.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);

    m_panel->setObjectName(QStringLiteral("overlay-sheet-panel"));
    m_panel->setAutoFillBackground(true);
    m_panel->setFrameShape(QFrame::StyledPanel);

    auto *layout = new QVBoxLayout(m_panel);
    // A bare sheet gets no margins, title or close button, and returns early, so it has to install
    // the host filter and call place() itself.
    if (!titled) {
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        if (m_content)
            layout->addWidget(m_content, 1);
        // A child is not resized along with its parent, so the sheet watches the host's resize
        // events.
        host->installEventFilter(this);
        place();
        return;
    }

    auto *titleLabel = new QLabel(title, m_panel);
    titleLabel->setObjectName(QStringLiteral("overlay-sheet-title"));
    titleLabel->setTextFormat(Qt::PlainText);
    QFont titleFont = titleLabel->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    titleLabel->setFont(titleFont);

    auto *close = new OverlaySheetClose(titleLabel, m_panel);
    close->setObjectName(QStringLiteral("overlay-sheet-close"));
    close->setText(QStringLiteral("✕"));
    close->setAutoRaise(true);
    close->setAccessibleName(QStringLiteral("Close"));
    connect(close, &QToolButton::clicked, this, &OverlaySheet::dismiss);

    auto *header = new QHBoxLayout();
    header->addWidget(titleLabel, 1);
    header->addWidget(close);

    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(12);
    layout->addLayout(header);
    if (m_content)
        layout->addWidget(m_content, 1);

    host->installEventFilter(this);
    place();
}

OverlaySheet *OverlaySheet::showBottomSheet(QWidget *from, QWidget *content, const QString &title)
{
    return open(Kind::bottomSheet, from, content, title);
}

OverlaySheet *OverlaySheet::showPopup(QWidget *from, QWidget *content, const QString &title)
{
    return open(Kind::popup, from, content, title);
}

OverlaySheet *OverlaySheet::showBareBottomSheet(QWidget *from, QWidget *content)
{
    return open(Kind::bottomSheet, from, content, QString(), false);
}

void OverlaySheet::setPanelRule(PanelRule rule)
{
    m_panelRule = std::move(rule);
    place();
}

OverlaySheet *OverlaySheet::open(Kind kind, QWidget *from, QWidget *content, const QString &title, bool titled)
{
    QWidget *host = hostFor(from);
    if (!host) {
        // The sheet takes over `content` in every case. Without a host there is no sheet to own
        // it, so it is deleted here and the caller must not use it after a null result.
        delete content;
        return nullptr;
    }
    auto *sheet = new OverlaySheet(kind, host, content, title, titled);
    // The sheet lies over the whole window, outside the page that carries the look: its panel takes
    // the look of the page it opens from, unless its screen styles the panel as its own.
    giveSurfaceTheLookOf(sheet->m_panel, from);
    // Installed only after the look is given, so that a style change caused by that step is not
    // taken for the screen's own style sheet in eventFilter().
    sheet->m_panel->installEventFilter(sheet);
    sheet->QWidget::show();
    sheet->raise();
    // Escape reaches keyPressEvent() only while the focus is on the sheet or on a child that lets
    // the key through.
    sheet->setFocus(Qt::PopupFocusReason);
    return sheet;
}

QWidget *OverlaySheet::hostFor(const QWidget *widget)
{
    if (!widget)
        return nullptr;
    if (KestrovaLanguageScope *scope = KestrovaLanguageScope::of(widget))
        return scope;
    return widget->window();
}

QList<OverlaySheet *> OverlaySheet::openOver(const QWidget *widget)
{
    QList<OverlaySheet *> open;
    if (QWidget *host = hostFor(widget)) {
        // raise() moves a widget to the end of its parent's children, which puts the newest sheet
        // last. A dismissed sheet can remain a child until its deferred deletion, so it is
        // skipped.
        for (OverlaySheet *sheet : host->findChildren<OverlaySheet *>(Qt::FindDirectChildrenOnly)) {
            if (!sheet->m_dismissed)
                open.append(sheet);
        }
    }
    return open;
}

void OverlaySheet::dismiss()
{
    if (m_dismissed)
        return;
    // Set before the signal, so a slot that calls dismiss() again returns at once. The signal goes
    // out before close(), while the sheet and its content still exist.
    m_dismissed = true;
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    emit dismissed();
    close();
}

void OverlaySheet::place()
{
    QWidget *host = parentWidget();
    if (!host)
        return;
    setGeometry(host->rect());
    const QRect area = rect();
    // A panel rule goes before everything else, including a height fraction.
    if (m_panelRule) {
        m_panel->setGeometry(m_panelRule(area));
    } else if (m_kind == Kind::bottomSheet) {
        const int width = std::min(area.width(), kSheetMaxWidth);
        // In a host of 1000 x 800 with a size hint of 300, the panel is 720 wide at x = 140 and
        // 300 high at y = 500. Without a fraction the height stops at nine tenths of the host,
        // even below the minimum: a host 200 high gives 180. QRect::bottom() is the last row
        // inside the area, hence the + 1.
        const int wanted = std::max(m_panel->sizeHint().height(), kSheetMinHeight);
        const int height = m_heightFraction > 0 ? int(area.height() * m_heightFraction + 0.5)
                                                : std::min(wanted, area.height() * 9 / 10);
        m_panel->setGeometry(area.left() + (area.width() - width) / 2, area.bottom() + 1 - height, width, height);
    } else {
        // In 1000 x 800 the popup is 400 x 560 at (584, 224). A smaller host shrinks it to keep
        // the margin on both sides: 300 wide gives 268. The lower bound of 0 prevents negative
        // sizes.
        const int width = std::min(kPopupWidth, std::max(0, area.width() - 2 * kPopupMargin));
        const int height = std::min(kPopupHeight, std::max(0, area.height() - 2 * kPopupMargin));
        m_panel->setGeometry(area.right() + 1 - kPopupMargin - width, area.bottom() + 1 - kPopupMargin - height, width, height);
    }
}

void OverlaySheet::setHeightFraction(double initial, double minimum, double maximum)
{
    // Clamped in this order because std::clamp needs its lower bound to be no greater than its
    // upper one. A minimum of 0.4 with a maximum of 0.3 makes both 0.4.
    m_minimumFraction = std::clamp(minimum, 0.0, 1.0);
    m_maximumFraction = std::clamp(maximum, m_minimumFraction, 1.0);
    m_heightFraction = std::clamp(initial, m_minimumFraction, m_maximumFraction);
    if (!m_dragHandle) {
        m_dragHandle = new OverlaySheetDragHandle(this, m_panel);
        if (auto *layout = qobject_cast<QVBoxLayout *>(m_panel->layout()))
            layout->insertWidget(0, m_dragHandle);
    }
    place();
}

void OverlaySheet::dragToHeightFraction(double fraction)
{
    // A fraction of 0 stands for none, here as in place().
    if (m_heightFraction <= 0)
        return;
    // Tested on the raw value, since the clamp below would hide a drag past the minimum. With a
    // minimum of 0.4, 0.35 dismisses the sheet if that is switched on, and otherwise leaves it at
    // 0.4.
    if (m_dragAwayDismisses && fraction < m_minimumFraction) {
        dismiss();
        return;
    }
    m_heightFraction = std::clamp(fraction, m_minimumFraction, m_maximumFraction);
    place();
}

bool OverlaySheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    // A style sheet its screen gives the panel leaves the look's palette aside for what lies in it
    // (no palette reaches a widget under a style sheet): the panel is the screen's, as it was.
    if (watched == m_panel && event->type() == QEvent::StyleChange)
        withdrawSurfaceLook(m_panel);
    return QWidget::eventFilter(watched, event);
}

void OverlaySheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OverlaySheet::mousePressEvent(QMouseEvent *event)
{
    // A press inside the panel also arrives here when no child accepts it, so being called does
    // not mean the press was outside. The panel is a direct child, so its geometry is in the
    // event's coordinates.
    if (!m_panel->geometry().contains(event->position().toPoint())) {
        dismiss();
        return;
    }
    QWidget::mousePressEvent(event);
}

void OverlaySheet::paintEvent(QPaintEvent *)
{
    // A bottom sheet dims the pages behind it; the popup leaves them as they are.
    if (m_kind != Kind::bottomSheet)
        return;
    // The scrim covers the whole sheet; the panel, being a child, is painted over it.
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(ZoriColour::sheetScrim));
}

#include "moc_overlay_sheet.cpp"
