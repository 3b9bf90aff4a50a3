/*
 * Lays out the body of a bottom sheet and ties it to the OverlaySheet that shows it. open() hands
 * the sheet to the overlay, gives it a rule for the panel's place and listens for its dismissal.
 * Every way of closing meets at m_closed, which lets closed() go out once, and the result is
 * completed before that signal. placeAction() runs on construction, on opening and on each resize,
 * and moves the primary action between the outer column and the list.
 */
#include "kit/zori/zori_sheet.h"

#include "kit/ui/tinted_icon.h"

#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_look.h"
#include "kit/ui/clamped_label.h"
#include "kit/ui/overlay_sheet.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/zori/zori_colours.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// The small drag bar: 36 x 4, centred across, with 6 points above and below in a height of 16.
class ZoriSheetHandle : public QWidget
{
public:
    explicit ZoriSheetHandle(QWidget *parent) : QWidget(parent) { setFixedHeight(16); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(ZoriColour::sheetHandle));
        painter.drawRoundedRect(QRectF((width() - 36) / 2.0, 6, 36, 4), 2, 2);
    }
};
} // namespace

ZoriSheet::ZoriSheet(const QList<QWidget *> &children, Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("zori-sheet"));
    ZoriLook::applyTo(this);
    const ZoriTheme &theme = ZoriLook::theme();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme.page);
    setPalette(palette);
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(20, 4, 20, 16);
    m_outer->setSpacing(10);
    auto *handle = new ZoriSheetHandle(this);
    handle->setObjectName(QStringLiteral("zori-sheet-handle"));
    m_outer->addWidget(handle);

    auto *header = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new ClampedLabel(m_options.title, 2, this);
    title->setObjectName(QStringLiteral("zori-sheet-title"));
    title->setStyleSheet(QStringLiteral("font-size: 19px; font-weight: 700;"));
    title->setAccessibleName(m_options.title);
    texts->addWidget(title);
    if (!m_options.subtitle.isEmpty()) {
        auto *subtitle = new ClampedLabel(m_options.subtitle, 2, this);
        subtitle->setObjectName(QStringLiteral("zori-sheet-subtitle"));
        subtitle->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(theme.mutedText.name()));
        texts->addWidget(subtitle);
    }
    header->addLayout(texts, 1);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("zori-sheet-close"));
    setTextTintedIcon(m_close, zoriIcon(QStringLiteral("close")));
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setAccessibleName(QStringLiteral("Close"));
    m_close->setAutoRaise(true);
    m_close->setMinimumSize(48, 48);
    connect(m_close, &QToolButton::clicked, this, &ZoriSheet::close);
    header->addWidget(m_close, 0, Qt::AlignTop);
    m_outer->addLayout(header);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("zori-sheet-list"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    auto *listWidget = new QWidget;
    m_list = new QVBoxLayout(listWidget);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(12);
    for (QWidget *child : children)
        m_list->addWidget(child);
    // The stretch keeps the children at the top and must stay the last item, since placeAction()
    // inserts just before it.
    m_list->addStretch(1);
    setSeeThroughPage(m_scroll, listWidget);
    m_outer->addWidget(m_scroll, 1);
    placeAction();
}

// The inset comes off after the 92 % is taken: 800 with no inset gives 736, 700 with 300 gives
// 344, and 1000 gives 920, cut to 900.
int ZoriSheet::heightFor(int windowHeight, int bottomInset)
{
    return std::clamp(int(std::lround(0.92 * windowHeight)) - bottomInset, kMinHeight, kMaxHeight);
}

ZoriSheet *ZoriSheet::open(QWidget *context, QWidget *child, Options options)
{
    return open(context, new ZoriSheet(QList<QWidget *>{child}, std::move(options)));
}

ZoriSheet *ZoriSheet::open(QWidget *context, ZoriSheet *sheet)
{
    OverlaySheet *overlay = OverlaySheet::showBareBottomSheet(context, sheet);
    if (!overlay)
        return nullptr;
    sheet->m_overlay = overlay;
    // The overlay holds the functions below and may call them after the sheet is gone; the guard
    // is null by then.
    const QPointer<ZoriSheet> guard(sheet);
    overlay->setPanelRule([guard](const QRect &area) {
        const QWidget *window = guard ? guard->window() : nullptr;
        const int inset = ZoriLook::bottomInset(guard);
        const int windowHeight = window ? window->height() : area.height();
        // heightFor() can give its minimum of 160 even where there is less room, so the height is
        // also limited to the area above the inset.
        const int height = std::min(heightFor(windowHeight, inset), std::max(0, area.height() - inset));
        const int width = std::min(area.width(), 720);
        // QRect::bottom() is the last row inside, hence the + 1. In an area of 1000 x 800 at the
        // origin, with a window height of 800 and no inset, the panel is 720 x 736 at x 140, y 64.
        return QRect(area.left() + (area.width() - width) / 2, area.bottom() + 1 - inset - height, width, height);
    });
    // Covers a dismissal that starts at the overlay. When close() started it, m_closed is already
    // true and nothing is sent twice.
    QObject::connect(overlay, &OverlaySheet::dismissed, sheet, [guard] {
        if (guard && !guard->m_closed) {
            guard->m_closed = true;
            guard->m_result.complete(std::optional<QVariant>());
            Q_EMIT guard->closed();
        }
    });
    sheet->placeAction();
    return sheet;
}

// The value has to go in before close(), which completes the same result with none.
void ZoriSheet::finish(const QVariant &value)
{
    m_result.complete(std::optional<QVariant>(value));
    close();
}

void ZoriSheet::close()
{
    m_result.complete(std::optional<QVariant>());
    if (m_closed)
        return;
    // Set before the signal and the dismissal, so a slot that calls close() again, or the
    // overlay's own dismissed signal, finds the sheet closed.
    m_closed = true;
    Q_EMIT closed();
    if (m_overlay)
        m_overlay->dismiss();
}

void ZoriSheet::placeAction()
{
    QPushButton *action = m_options.primaryAction;
    if (!action)
        return;
    const QWidget *window = this->window();
    // Until the sheet sits inside another window, the overlay's height stands in, or the sheet's
    // own if there is no overlay.
    const int windowHeight = window && window != this ? window->height() : (m_overlay ? m_overlay->height() : height());
    // With an 800 point window and an inset of 350, 450 is left and the action goes into the list;
    // exactly 480 still pins it.
    const bool pinned = windowHeight - ZoriLook::bottomInset(this) >= kPinnedActionHeight;
    // m_pinned starts as false, so without m_placed a first placement in the list would look like
    // no change and be skipped.
    if (m_placed && pinned == m_pinned)
        return;
    m_placed = true;
    m_pinned = pinned;
    // The action is in at most one of the two layouts; removing it from the other does nothing.
    m_outer->removeWidget(action);
    m_list->removeWidget(action);
    action->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (pinned) {
        action->setParent(this);
        m_outer->addWidget(action);
    } else {
        action->setParent(m_scroll->widget());
        m_list->insertWidget(m_list->count() - 1, action);
    }
    // setParent() hides a widget, so it has to be shown again after each move.
    action->show();
}

void ZoriSheet::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeAction();
}
