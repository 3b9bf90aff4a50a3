/*
 * Paints a picture and a sky over it as the background of a child widget. The first paint at a new
 * size renders both into a pixmap at device resolution, and later paints copy only the dirty part
 * of it. The decoded source picture is shared by the instances, while each instance keeps its own
 * pixmap.
 */
#include "features/arcade/hub/zoralune/zoralune_galaxy_backdrop.h"

#include "features/rewards/ledger/store/store_asset_image.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// Decoded once for every galaxy backdrop of the process.
const QImage &galaxyGardenPicture()
{
    static const QImage picture = StoreAssetImage::decodeAsset(QStringLiteral("assets/images/arcade/space_garden.png"),
                                                               zoralune::ZoraluneBackdrop::kDecodeWidth);
    return picture;
}
} // namespace

namespace zoralune {

ZoraluneBackdrop::ZoraluneBackdrop(QWidget *child, const ZoraluneExpedition &expedition, bool light, QWidget *parent)
    : QWidget(parent), m_child(child), m_sky(expedition.accent(), light)
{
    setObjectName(QStringLiteral("zoraluneGalaxyBackdrop"));
    // Qt no longer clears the background before a paint, so paintEvent has to cover the dirty area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_child)
        layout->addWidget(m_child);
}

void ZoraluneBackdrop::paintEvent(QPaintEvent *event)
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // The size is compared in device pixels, so a changed screen ratio also rebuilds the layer:
    // 800 × 600 at ratio 1.5 needs 1200 × 900.
    if (m_layer.size() != pixels && !pixels.isEmpty()) {
        m_layer = QPixmap(pixels);
        // Set before the painter opens, so that the drawing below can use logical coordinates.
        m_layer.setDevicePixelRatio(ratio);
        m_layer.fill(QColor::fromRgba(ArcadeColour::galaxyNight));
        QPainter layer(&m_layer);
        layer.setRenderHint(QPainter::SmoothPixmapTransform, false);
        StoreAssetImage::drawFitted(layer, QRectF(rect()), galaxyGardenPicture(), ArtworkFit::cover);
        m_sky.paint(layer, QSizeF(size()));
        ++m_layersMade;
    }
    QPainter painter(this);
    const QRect dirty = event->rect();
    // The source rectangle is in pixmap pixels: at ratio 2 a dirty area at (10, 20) of 30 × 40
    // reads from (20, 40) with 60 × 80.
    painter.drawPixmap(dirty, m_layer, QRectF(QPointF(dirty.topLeft()) * ratio, QSizeF(dirty.size()) * ratio).toRect());
}

} // namespace zoralune

#include "moc_zoralune_galaxy_backdrop.cpp"
