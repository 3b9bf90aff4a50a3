/*
 * Draws counted slices as a ring with their total and a label in the middle, and reports which
 * slice a left click was released on. Painting and hit testing both share out a full turn by
 * count, starting at the top and going clockwise, so the two must change together. New slices or a
 * new label refresh the accessible name as well as the picture.
 */
#include "features/family/insights/practice_mix_chart.h"

#include "kit/zori/zori_look.h"
#include "kit/zori/zori_colours.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

// Shares of the widget's shorter side and of half of it. At 200 pixels the ring is 26 wide and
// covers distances 74 to 100 from the centre, while clicks count from 62 to 100, a little inside
// the ring too.
constexpr double kStroke = 0.13;
constexpr double kInnerReach = 0.62;
constexpr double kMaxGap = 0.035;
const QColor kTrack = QColor::fromRgba(ZoriColour::card);

// `font` at `pointSize`, made smaller until `text` fits `width`.
QFont fitted(QFont font, const QString &text, qreal width, qreal pointSize)
{
    font.setPointSizeF(pointSize);
    // Goes down a point at a time and stops at 6 or below, so a very long text can still be wider
    // than `width`.
    while (font.pointSizeF() > 6 && QFontMetricsF(font).horizontalAdvance(text) > width)
        font.setPointSizeF(font.pointSizeF() - 1);
    return font;
}

} // namespace

PracticeMixChart::PracticeMixChart(QList<PracticeSlice> slices, Tap onTap, QString label, QWidget *parent)
    : QWidget(parent), m_slices(std::move(slices)), m_onTap(std::move(onTap)), m_label(std::move(label))
{
    setObjectName(QStringLiteral("practice-mix-chart"));
    setMinimumSize(120, 120);
    setCursor(Qt::PointingHandCursor);
    updateAccessibleName();
}

void PracticeMixChart::setSlices(QList<PracticeSlice> slices)
{
    // Equal slices cause no repaint, so callers can pass the same data again freely.
    if (slices == m_slices)
        return;
    m_slices = std::move(slices);
    updateAccessibleName();
    update();
}

void PracticeMixChart::setLabel(QString label)
{
    if (label == m_label)
        return;
    m_label = std::move(label);
    updateAccessibleName();
    update();
}

int PracticeMixChart::total() const
{
    int total = 0;
    for (const PracticeSlice &slice : m_slices)
        total += slice.count;
    return total;
}

void PracticeMixChart::updateAccessibleName()
{
    setAccessibleName(QString::number(total()) + QLatin1Char(' ') + m_label);
}

std::optional<PracticeSlice> PracticeMixChart::sliceAt(const QPointF &point) const
{
    const int sum = total();
    if (sum <= 0)
        return std::nullopt;
    const qreal half = std::min(width(), height()) / 2.0;
    // QRectF keeps the half pixel that QRect's whole-number centre would lose; paintEvent() uses
    // the same centre.
    const QPointF offset = point - QRectF(rect()).center();
    const qreal distance = std::hypot(offset.x(), offset.y());
    if (distance < kInnerReach * half || distance > half)
        return std::nullopt;
    const double full = 2 * std::numbers::pi;
    // 0 at the top, growing clockwise (screen y grows downwards).
    const double angle = std::fmod(std::atan2(offset.y(), offset.x()) + std::numbers::pi / 2 + full, full);
    double end = 0;
    for (const PracticeSlice &slice : m_slices) {
        // With counts 1 and 3 the first slice ends at a quarter turn: a point at the upper right,
        // an eighth of a turn, is in the first, and one straight below the centre is in the
        // second.
        end += slice.count * full / sum;
        if (end > angle)
            return slice;
    }
    // Rounding can leave the last end just under a full turn. The sum is above zero here, so the
    // list is not empty.
    return m_slices.constLast();
}

void PracticeMixChart::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !m_onTap)
        return;
    // The slice is a copy, so the callback may replace the chart's slices while using it.
    if (const std::optional<PracticeSlice> slice = sliceAt(event->position()))
        m_onTap(*slice);
}

void PracticeMixChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    const qreal stroke = side * kStroke;
    // The pen is centred on its path, so half a stroke comes off to keep the outer edge inside the
    // widget.
    const qreal radius = side / 2 - stroke / 2;
    const QPointF centre = QRectF(rect()).center();
    const QRectF ring(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2);

    QPen track(kTrack, stroke);
    track.setCapStyle(Qt::FlatCap);
    painter.setPen(track);
    painter.drawEllipse(ring);

    const int sum = total();
    if (sum > 0) {
        const double full = 2 * std::numbers::pi;
        double start = -std::numbers::pi / 2;
        for (const PracticeSlice &slice : m_slices) {
            const double sweep = slice.count * full / sum;
            // In radians: a wide slice gives up 0.035, a sweep of 0.2 only 0.024, so small slices
            // keep 88% of their arc.
            const double gap = std::min(0.12 * sweep, kMaxGap);
            QPen pen(slice.color, stroke);
            // Qt's default square cap would run past each end and cover the gaps.
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            // Qt's angles are in sixteenths of a degree, counter-clockwise from three o'clock.
            const double from = start + gap / 2;
            // Both signs are turned to go clockwise. A first slice of a quarter turn starts at
            // 1424, just past the top at 1440, and spans -1408.
            painter.drawArc(ring, int(std::lround(-from * 180 / std::numbers::pi * 16)),
                            int(std::lround(-(sweep - gap) * 180 / std::numbers::pi * 16)));
            start += sweep;
        }
    }

    // The total and the label in a 140 x 140 box, scaled down to fit.
    const qreal box = std::min<qreal>(140, radius * 2 - stroke);
    const QString number = QString::number(sum);
    painter.setPen(ZoriLook::theme().text);
    QFont numberFont = font();
    numberFont.setWeight(QFont::Bold);
    // The starting size follows the box: at 200 pixels the box is 140, so the number starts at 35
    // points and the label near 11.7.
    numberFont = fitted(numberFont, number, box, std::max<qreal>(8, box / 4));
    QFont labelFont = fitted(font(), m_label, box, std::max<qreal>(6, box / 12));
    const qreal numberHeight = QFontMetricsF(numberFont).height();
    const qreal labelHeight = QFontMetricsF(labelFont).height();
    // The two lines are centred as one block, with the label directly under the number.
    const qreal top = centre.y() - (numberHeight + labelHeight) / 2;
    painter.setFont(numberFont);
    painter.drawText(QRectF(centre.x() - box / 2, top, box, numberHeight), Qt::AlignCenter, number);
    painter.setFont(labelFont);
    painter.setPen(ZoriLook::theme().mutedText);
    painter.drawText(QRectF(centre.x() - box / 2, top + numberHeight, box, labelHeight), Qt::AlignCenter, m_label);
}
