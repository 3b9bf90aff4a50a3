/*
 * Paints a panel over a blurred copy of what its parent shows behind it. When blur is allowed, a
 * paint renders the parent and the siblings below the panel into an image, blurs it, draws it
 * clipped to the rounded shape and lays the fill and border on top; otherwise only the fill and
 * border are drawn. A counter shared by all panels marks a capture in progress and makes them skip
 * their painting meanwhile.
 */
#include "kit/ui/adaptive_glass_container.h"

#include "kit/ui/gaussian_blur.h"
#include "kit/ui/ui_capabilities.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Glass panels under capture draw nothing of their own, so capturing a backdrop never recurses
// into another capture.
int s_capturing = 0;

struct CaptureGuard
{
    CaptureGuard() { ++s_capturing; }
    ~CaptureGuard() { --s_capturing; }
};
} // namespace

AdaptiveGlassContainer::AdaptiveGlassContainer(QWidget *child, QWidget *parent)
    : AdaptiveGlassContainer(child, Options(), parent)
{
}

AdaptiveGlassContainer::AdaptiveGlassContainer(QWidget *child, Options options, QWidget *parent)
    : QWidget(parent), m_child(child), m_options(std::move(options))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(m_options.margin + m_options.padding);
    layout->setSpacing(0);
    if (m_child)
        layout->addWidget(m_child);
}

AdaptiveGlassContainer::Decoration AdaptiveGlassContainer::effectiveDecoration() const
{
    if (m_options.decoration)
        return *m_options.decoration;
    Decoration decoration;
    QColor fill = m_options.fillColor.value_or(Qt::white);
    // A fillColor from the options keeps its own alpha; only the default white gets 8% with blur
    // or 14% without.
    if (!m_options.fillColor)
        fill.setAlphaF(blurs() ? 0.08f : 0.14f);
    decoration.fill = fill;
    if (m_options.borderColor)
        decoration.border = QPen(*m_options.borderColor, 1);
    decoration.radius = m_options.radius;
    return decoration;
}

QRectF AdaptiveGlassContainer::panelRect() const
{
    return QRectF(rect().marginsRemoved(m_options.margin));
}

QPainterPath AdaptiveGlassContainer::panelPath() const
{
    QPainterPath path;
    const qreal radius = effectiveDecoration().radius;
    path.addRoundedRect(panelRect(), radius, radius);
    return path;
}

QRect AdaptiveGlassContainer::backdropArea() const
{
    // Some surroundings too, so that the blur near the panel's edges mixes in what lies there.
    const int reach = int(std::ceil(m_options.blurSigma * 3));
    // In the parent's coordinates. With a sigma of 12 the reach is 36 pixels, and whatever falls
    // outside the parent is cut off.
    return geometry().adjusted(-reach, -reach, reach, reach) & parentWidget()->rect();
}

QImage AdaptiveGlassContainer::backdrop(const QRect &area) const
{
    QWidget *parent = parentWidget();
    const qreal ratio = devicePixelRatioF();
    QImage image(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);

    CaptureGuard guard;
    QPainter painter(&image);
    // The parent's own painting, then the siblings stacked below this panel. render() puts the
    // top left of the source region at the target offset.
    parent->render(&painter, QPoint(), QRegion(area), QWidget::DrawWindowBackground);
    for (QObject *object : parent->children()) {
        // Qt keeps child widgets in stacking order, so whatever follows this panel lies above it.
        if (object == this)
            break;
        auto *sibling = qobject_cast<QWidget *>(object);
        if (!sibling || sibling->isWindow() || !sibling->isVisible())
            continue;
        const QRect overlap = sibling->geometry() & area;
        if (overlap.isEmpty())
            continue;
        // The target offset is relative to the captured area, while the region is in the sibling's
        // own coordinates.
        sibling->render(&painter, overlap.topLeft() - area.topLeft(), QRegion(overlap.translated(-sibling->pos())),
                        QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    painter.end();
    // The image has more pixels per unit on dense screens, so the sigma grows with it: 12 becomes
    // 24 at a ratio of 2.
    return gaussianBlurred(image, m_options.blurSigma * ratio);
}

void AdaptiveGlassContainer::paintEvent(QPaintEvent *)
{
    if (s_capturing > 0)
        return;
    const Decoration decoration = effectiveDecoration();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = panelPath();

    if (blurs() && parentWidget() && m_options.blurSigma > 0) {
        const QRect area = backdropArea();
        if (!area.isEmpty()) {
            const QImage behind = backdrop(area);
            painter.save();
            painter.setClipPath(path);
            // The area is in the parent's coordinates and the painter in the panel's. A panel at
            // (100, 60) with a reach of 36 has its area start at (64, 24), so the image goes to
            // (-36, -36).
            painter.drawImage(area.topLeft() - pos(), behind);
            painter.restore();
        }
    }
    painter.fillPath(path, decoration.fill);
    if (decoration.border.style() != Qt::NoPen) {
        painter.setPen(decoration.border);
        painter.setBrush(Qt::NoBrush);
        // A stroke is centred on its line, so moving it inwards by half the pen's width keeps it
        // within the panel, where the mask does not cut it.
        const qreal inset = decoration.border.widthF() / 2;
        const QRectF edge = panelRect().adjusted(inset, inset, -inset, -inset);
        painter.drawRoundedRect(edge, decoration.radius, decoration.radius);
    }
}

void AdaptiveGlassContainer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateMask();
}

bool AdaptiveGlassContainer::blurs() const
{
    return !m_options.followLowPower || UiCapabilities::allowBlur();
}

// The mask follows the panel's outline, so it is rebuilt on each resize; toPolygon() rounds it to
// whole pixels.
void AdaptiveGlassContainer::updateMask()
{
    // The child is clipped with the panel only where the backdrop is blurred.
    if (blurs())
        setMask(QRegion(panelPath().toFillPolygon().toPolygon()));
    else
        clearMask();
}

#include "moc_adaptive_glass_container.cpp"
