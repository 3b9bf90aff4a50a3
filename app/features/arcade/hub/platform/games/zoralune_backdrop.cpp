/*
 * Paints a dashboard backdrop as a flat colour or as a picture under a gradient veil. The picture
 * is decoded on first need and shared, while each widget keeps its own copy cropped to its size.
 * Painting reads the scope's mode each time, so the look isn't stored here.
 */
#include "features/arcade/hub/platform/games/zoralune_backdrop.h"

#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>

const QColor ZoraluneBackdrop::kClassicColour = QColor::fromRgba(ArcadeColour::backdropClassic);
const QColor ZoraluneBackdrop::kNavy = QColor::fromRgba(ArcadeColour::backdropNight);

namespace {
constexpr int kBackdropDecodeWidth = 1600;

// Decoded once for every backdrop of the process.
const QImage &spaceGardenPicture()
{
    static const QImage s_picture = [] {
        QImageReader reader(QStringLiteral(":/assets/images/arcade/space_garden.png"));
        const QSize full = reader.size();
        // Scaling while reading keeps the shared image small: 3200 × 1800 is held as 1600 × 900.
        if (full.isValid() && full.width() > kBackdropDecodeWidth)
            reader.setScaledSize(QSize(kBackdropDecodeWidth, full.height() * kBackdropDecodeWidth / full.width()));
        return reader.read();
    }();
    return s_picture;
}
} // namespace

ZoraluneBackdrop::ZoraluneBackdrop(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("zoraluneBackdrop"));
    // Qt no longer clears the widget first, so both looks must fill the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ZoraluneBackdrop::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (DashboardViewScope::of(this).mode == DashboardViewMode::classic) {
        painter.fillRect(rect(), kClassicColour);
        return;
    }
    painter.fillRect(rect(), kNavy);
    const QImage &picture = spaceGardenPicture();
    if (!picture.isNull() && !size().isEmpty()) {
        // The pixmap starts null with size 0 × 0, so the first non-empty paint builds it.
        if (m_covering.size() != size()) {
            const QImage scaled = picture.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            // Cuts the centre: a 1600 × 800 picture covering 800 × 600 becomes 1200 × 600 and
            // loses 200 on each side.
            const QRect middle((scaled.width() - width()) / 2, (scaled.height() - height()) / 2, width(), height());
            m_covering = QPixmap::fromImage(scaled.copy(middle));
        }
        painter.drawPixmap(0, 0, m_covering);
    }
    QLinearGradient veil(0, 0, 0, height());
    QColor top = kNavy;
    top.setAlphaF(1.0f / 3.0f);
    QColor bottom = kNavy;
    bottom.setAlphaF(0.9f);
    veil.setColorAt(0, top);
    veil.setColorAt(1, bottom);
    painter.fillRect(rect(), veil);
}
