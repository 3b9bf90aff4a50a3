/*
 * Shows one image in a graphics scene, fitted to the viewport until the user turns the wheel.
 * Wheel steps go through zoomBy(), which keeps m_zoom between 1 and 8 as a factor of the fitted
 * size. Resize and show events call fit() while that factor is still 1, so the picture follows its
 * space until it is enlarged.
 */
#include "features/family/school_records/zoomable_image_view.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QWheelEvent>

#include <algorithm>

namespace {
constexpr double kMinimumZoom = 1;
constexpr double kMaximumZoom = 8;
} // namespace

ZoomableImageView::ZoomableImageView(const QImage &image, QWidget *parent) : QGraphicsView(parent)
{
    setObjectName(QStringLiteral("zoomable-image"));
    auto *scene = new QGraphicsScene(this);
    m_item = scene->addPixmap(QPixmap::fromImage(image));
    m_item->setTransformationMode(Qt::SmoothTransformation);
    setScene(scene);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setRenderHint(QPainter::SmoothPixmapTransform);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(Qt::NoBrush);
    viewport()->setAutoFillBackground(false);
}

void ZoomableImageView::zoomBy(double factor)
{
    // At 7, a step of 1.25 gives 8.75, clamped to 8, so the view is scaled by 8/7 and m_zoom keeps
    // matching the transform.
    const double next = std::clamp(m_zoom * factor, kMinimumZoom, kMaximumZoom);
    if (qFuzzyCompare(next, m_zoom))
        return;
    scale(next / m_zoom, next / m_zoom);
    m_zoom = next;
}

void ZoomableImageView::wheelEvent(QWheelEvent *event)
{
    const int steps = event->angleDelta().y();
    if (steps == 0) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    zoomBy(steps > 0 ? 1.25 : 0.8);
    event->accept();
}

void ZoomableImageView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    // A picture the parent has zoomed into keeps its zoom; a fitted one stays fitted.
    if (qFuzzyCompare(m_zoom, kMinimumZoom))
        fit();
}

void ZoomableImageView::showEvent(QShowEvent *event)
{
    QGraphicsView::showEvent(event);
    if (qFuzzyCompare(m_zoom, kMinimumZoom))
        fit();
}

void ZoomableImageView::fit()
{
    if (m_item->pixmap().isNull())
        return;
    fitInView(m_item, Qt::KeepAspectRatio);
    // fitInView() replaces the earlier scaling, so the factor must start again from 1.
    m_zoom = kMinimumZoom;
}
