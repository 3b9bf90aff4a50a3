/*
 * Lays out a message page and makes the labels, back arrow and colours that go with it. build()
 * puts an optional bar above a scroll area whose column is limited in width and centred both ways;
 * the caller fills the layout of the column it returns. Theme colours are read when a widget is
 * made and written into its style sheet or icon.
 */
#include "screens/message_page_frame.h"

#include "kit/zori/zori_look.h"
#include "kit/ui/see_through_page.h"
#include "kit/zori/zori_colours.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// HexArgb keeps the alpha, so opaque white becomes "#ffffffff"; the default name() would lose any
// transparency.
QString textStyle(int pixelSize, bool bold, const QColor &colour)
{
    return QStringLiteral("font-size: %1px; font-weight: %2; color: %3; background: transparent;")
        .arg(pixelSize)
        .arg(bold ? 600 : 400)
        .arg(colour.name(QColor::HexArgb));
}
// A left-pointing arrow in one colour; the style's own arrow keeps the toolkit's dark text.
QIcon backArrowIcon(const QColor &colour)
{
    // Twice the 24 pixels backArrow() shows it at, so the icon is scaled down rather than up on
    // displays with a ratio of up to 2.
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(38, 24), QPointF(10, 24));
    // The arms end 13 above and 13 below the shaft at y 24, and the tip lies one unit beyond the
    // shaft's end so that the round caps merge.
    painter.drawPolyline(QPolygonF{QPointF(22, 11), QPointF(9, 24), QPointF(22, 37)});
    // Painting has to be finished before the icon takes its copy of the pixmap.
    painter.end();
    return QIcon(pixmap);
}
} // namespace

// The page must not have a layout yet, as a widget takes only one. A given bar is taken over by
// the page's layout; a null bar leaves just the scroll area.
QWidget *MessagePageFrame::build(QWidget *page, QLayout *bar)
{
    ZoriLook::applyTo(page);
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(16, 12, 16, 12);
    outer->setSpacing(8);
    if (bar)
        outer->addLayout(bar);

    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("page-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The holder grows to fill the viewport, which gives the stretches below room to centre a
    // short message; taller content scrolls.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);

    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("page-holder"));
    holder->setAutoFillBackground(false);
    auto *rows = new QVBoxLayout(holder);
    rows->setContentsMargins(0, 0, 0, 0);
    auto *centre = new QHBoxLayout();
    centre->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget(holder);
    column->setObjectName(QStringLiteral("page-column"));
    column->setMaximumWidth(kColumnMaxWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *inner = new QVBoxLayout(column);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(12);
    // The column takes all the width it may; the stretches only share what is left beyond 520.
    centre->addStretch(1);
    // With a maximum of 520, a holder 800 wide leaves 280, so 140 on each side; in one 400 wide
    // the 1:1000:1 shares leave under a pixel per side.
    centre->addWidget(column, 1000);
    centre->addStretch(1);
    rows->addStretch(1);
    rows->addLayout(centre);
    rows->addStretch(1);
    setSeeThroughPage(scroll, holder);
    outer->addWidget(scroll, 1);
    return column;
}

// No click handler is connected here; that is left to the caller.
QToolButton *MessagePageFrame::backArrow(QWidget *parent)
{
    auto *arrow = new QToolButton(parent);
    arrow->setIcon(backArrowIcon(ZoriLook::theme().text));
    arrow->setIconSize(QSize(24, 24));
    arrow->setAutoRaise(true);
    arrow->setToolTip(QStringLiteral("Back"));
    // The 20-pixel radius in the style sheet is half of this size, which makes the hover
    // background a circle.
    arrow->setFixedSize(40, 40);
    arrow->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: transparent; border: none; border-radius: 20px; }"
                                        "QToolButton:hover { background: %2; }")
                             .arg(ZoriLook::theme().text.name(), ZoriLook::theme().card.name()));
    return arrow;
}

QLabel *MessagePageFrame::title(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(textStyle(18, true, ZoriLook::theme().text));
    return label;
}

QLabel *MessagePageFrame::centredText(const QString &text, int pixelSize, bool bold, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Without this, QLabel guesses the format, and text that looks like markup would be rendered
    // instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    // The page has no horizontal scroll bar, so long text has to wrap to stay readable.
    label->setWordWrap(true);
    label->setStyleSheet(textStyle(pixelSize, bold, colour));
    return label;
}

// fromRgba() takes the alpha from the constant, which the plain QRgb constructor would ignore.
QColor MessagePageFrame::errorColour()
{
    // A light red that keeps its contrast on the dark page.
    return QColor::fromRgba(ZoriColour::messageError);
}

// Follows the theme at each call, whereas errorColour() comes from a constant.
QColor MessagePageFrame::mutedColour()
{
    return ZoriLook::theme().mutedText;
}
