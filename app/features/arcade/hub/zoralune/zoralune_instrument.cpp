/*
 * Draws a framed panel, a round scope and a text widget that grows with its content. Panel and
 * scope hold their child inside a margin and paint their shapes beneath it; the scope leaves the
 * drawing to a painter object whose geometry depends on the size alone. The text widget measures
 * its wrapped height for a given width and raises its minimum height on resize, because it has no
 * scroll bars to reach hidden lines.
 */
#include "features/arcade/hub/zoralune/zoralune_instrument.h"

#include <QAbstractTextDocumentLayout>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>

namespace {
QColor instrumentAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}
} // namespace

ZoraluneInstrument::ZoraluneInstrument(const ZoraluneExpedition &expedition, QWidget *child, QWidget *parent)
    : QFrame(parent), m_border(instrumentAlpha(expedition.accent(), 0.42))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    auto *glow = new QGraphicsDropShadowEffect(this);
    glow->setColor(instrumentAlpha(expedition.accent(), 0.18));
    // With no offset the blurred shadow spreads evenly to every side and reads as a glow.
    glow->setOffset(0, 0);
    glow->setBlurRadius(22);
    setGraphicsEffect(glow);
}

void ZoraluneInstrument::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_border, 1.5));
    painter.setBrush(QColor::fromRgba(kFill));
    // The pen is centred on the outline, so an inset of half its width, 0.75, keeps the whole
    // border inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 24, 24);
}

QList<qreal> ZoraluneScopePainter::circleRadii(const QSizeF &size)
{
    // The shorter side decides: 180 × 180 gives a half of 90 and radii of 58.5, 73.8 and 90.
    const qreal half = std::min(size.width(), size.height()) / 2;
    return {0.65 * half, 0.82 * half, half};
}

QList<QLineF> ZoraluneScopePainter::ticks(const QSizeF &size)
{
    const qreal w = size.width();
    const qreal h = size.height();
    constexpr qreal tick = 18;
    // In the order top, right, bottom, left; at 180 × 180 the right tick runs from (180, 90) to
    // (162, 90).
    return {QLineF(w / 2, 0, w / 2, tick), QLineF(w, h / 2, w - tick, h / 2), QLineF(w / 2, h, w / 2, h - tick),
            QLineF(0, h / 2, tick, h / 2)};
}

void ZoraluneScopePainter::paint(QPainter &painter, const QSizeF &size) const
{
    // Saved and restored so that the caller gets its own pen, brush and render hints back.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = instrumentAlpha(m_colour, 0.24);
    const QPointF centre(size.width() / 2, size.height() / 2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ink, 1));
    // Half of the 1-unit pen is taken off the radius, so the outermost circle is not clipped at
    // the edge.
    for (const qreal radius : circleRadii(size))
        painter.drawEllipse(centre, radius - 0.5, radius - 0.5);
    painter.setPen(QPen(ink, 2));
    for (const QLineF &line : ticks(size))
        painter.drawLine(line);
    painter.restore();
}

ZoraluneScope::ZoraluneScope(const QColor &colour, QWidget *content, QWidget *parent)
    : QWidget(parent), m_painter(colour)
{
    setFixedSize(kSide, kSide);
    auto *layout = new QVBoxLayout(this);
    // The margin equals the tick length, which leaves the content 144 × 144 clear of the ticks.
    layout->setContentsMargins(18, 18, 18, 18);
    if (content)
        layout->addWidget(content, 0, Qt::AlignCenter);
}

void ZoraluneScope::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_painter.paint(painter, QSizeF(size()));
}

ZoraluneText::ZoraluneText(const QString &text, int pixelSize, QFont::Weight weight, const QColor &colour,
                           qreal lineHeight, Qt::Alignment alignment, bool selectable, QWidget *parent)
    : QTextEdit(parent), m_lineHeight(lineHeight)
{
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                       : Qt::NoTextInteraction);
    // A selectable text takes focus only when clicked, so the answer buttons come first.
    setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    QFont textFont = font();
    textFont.setPixelSize(pixelSize);
    textFont.setWeight(weight);
    setFont(textFont);
    document()->setDefaultFont(textFont);
    // The document's default margin would otherwise be part of the measured width and height.
    document()->setDocumentMargin(0);
    QPalette ink = palette();
    ink.setColor(QPalette::Text, colour);
    ink.setColor(QPalette::Base, Qt::transparent);
    setPalette(ink);
    setPlainText(text);
    // The format is merged into existing blocks, so the text has to be set first. Proportional
    // height is a percentage: 1.55 becomes 155.
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextBlockFormat spacing;
    spacing.setLineHeight(lineHeight * 100, QTextBlockFormat::ProportionalHeight);
    spacing.setAlignment(alignment);
    all.mergeBlockFormat(spacing);
    setAccessibleName(text);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int ZoraluneText::heightForWidth(int width) const
{
    // Measured on a copy, because a new text width on the live document would lay out the visible
    // text again. The width is kept at 1 or more, since -1 would switch wrapping off. The copy has
    // no parent and is deleted here.
    QTextDocument *measure = document()->clone();
    measure->setTextWidth(std::max(1, width));
    const int height = int(std::ceil(measure->size().height()));
    delete measure;
    return height;
}

QSize ZoraluneText::sizeHint() const
{
    // The width without forced wrapping, but at least 120; the height then follows from that
    // width.
    const int width = std::max(120, int(std::ceil(document()->idealWidth())));
    return QSize(width, heightForWidth(width));
}

QSize ZoraluneText::minimumSizeHint() const
{
    return QSize(40, fontMetrics().height());
}

void ZoraluneText::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    // A new minimum height can trigger another layout pass and resize, so it is set only when it
    // differs.
    const int wanted = heightForWidth(width());
    if (minimumHeight() != wanted)
        setMinimumHeight(wanted);
}

#include "moc_zoralune_instrument.cpp"
