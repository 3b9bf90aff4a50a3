/*
 * Paints a crew member's picture centred in a fixed square, or a disc with an initial when the
 * picture could not be decoded. Decoded images are shared by all portraits, while each portrait
 * keeps its own scaled copy.
 */
#include "features/arcade/hub/zoralune/zoralune_crew_portrait.h"

#include "features/rewards/ledger/store/store_asset_image.h"
#include "kit/shared/arcade/arcade_colours.h"
#include "kit/ui/role_alpha.h"

#include <QHash>
#include <QPainter>

#include <cmath>

namespace {
// Each crew picture is decoded once for the whole program.
const QImage &crewPicture(ZoraluneCrew crew)
{
    // A failed decode is stored too, as a null image, so it is not tried again. The returned
    // reference points into this hash, so use it before asking for another crew member's picture.
    static QHash<int, QImage> pictures;
    const int key = int(crew);
    auto it = pictures.find(key);
    if (it == pictures.end())
        it = pictures.insert(key, StoreAssetImage::decodeAsset(zoraluneCrewAsset(crew),
                                                                ZoraluneCrewPortrait::kDecodeWidth));
    return *it;
}
} // namespace

ZoraluneCrewPortrait::ZoraluneCrewPortrait(ZoraluneCrew crew, qreal size, QWidget *parent)
    : QWidget(parent), m_crew(crew), m_size(size)
{
    setAccessibleName(zoraluneCrewDisplayName(crew));
    // Rounded up so that a fractional size is not cut: 90.5 gives a side of 91.
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
}

// Asking this decodes the picture if no portrait has needed it yet.
bool ZoraluneCrewPortrait::showsFallback() const
{
    return crewPicture(m_crew).isNull();
}

QSize ZoraluneCrewPortrait::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

void ZoraluneCrewPortrait::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QImage &picture = crewPicture(m_crew);
    if (picture.isNull()) {
        // Stand-by: a soft disc with the crew member's initial.
        painter.setPen(Qt::NoPen);
        painter.setBrush(roleAt(ArcadeColour::veil, 40));
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        QFont initial = font();
        initial.setBold(true);
        // A size of 104 gives a 41 pixel letter; small portraits stop at 8.
        initial.setPixelSize(std::max(8, int(m_size * 0.4)));
        painter.setFont(initial);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, zoraluneCrewDisplayName(m_crew).left(1));
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // The target is in device pixels to stay sharp on dense screens. A 384 × 192 picture in a 104
    // square at ratio 2 becomes 208 × 104.
    const QSize target = (QSizeF(picture.size()).scaled(QSizeF(size()) * ratio, Qt::KeepAspectRatio)).toSize();
    if (m_scaled.isNull() || m_scaled.size() != target) {
        m_scaled = QPixmap::fromImage(picture.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        m_scaled.setDevicePixelRatio(ratio);
    }
    // Centring works in logical units, so the device ratio is divided out again: 208 pixels at
    // ratio 2 take up 104.
    const QSizeF logical = QSizeF(m_scaled.size()) / ratio;
    painter.drawPixmap(QPointF((width() - logical.width()) / 2, (height() - logical.height()) / 2), m_scaled);
}

#include "moc_zoralune_crew_portrait.cpp"
