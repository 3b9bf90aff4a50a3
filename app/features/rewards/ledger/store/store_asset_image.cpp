/*
 * Paints item artwork in a widget and keeps a fallback child over it while there is no decoded
 * picture. The constructor and setArtwork both go through reload, which decodes a bundled picture
 * at once or starts loadStorePicture, a coroutine that fetches, decodes and then writes the image
 * back. Each reload raises a generation number that the coroutine compares with its own copy, so a
 * slow earlier load cannot replace a later one. Bundled pictures decoded at small widths are
 * shared between widgets through a static cache behind a mutex.
 */
#include "features/rewards/ledger/store/store_asset_image.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "features/rewards/ledger/store/store_asset_cache.h"
#include "platform/assets/asset_manifest_cache.h"

#include <QBuffer>
#include <QCache>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QMutex>
#include <QPainter>
#include <QScreen>
#include <QStyle>

#include <cmath>

StoreAssetImage::StoreAssetImage(QString artwork, ArtworkFit fit, std::optional<qreal> width, std::optional<qreal> height,
                                 QWidget *fallback, QWidget *parent)
    : QWidget(parent), m_artwork(std::move(artwork)), m_fit(fit), m_width(width), m_height(height), m_fallback(fallback)
{
    if (!m_fallback) {
        auto *mark = new QLabel;
        // The mark follows the shorter side, held between 8 and 48 pixels: 100 by 30 gives 30, and
        // no sizes at all gives 24.
        const int side = int(std::min(m_width.value_or(24.0), m_height.value_or(24.0)));
        mark->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(std::max(8, std::min(side, 48))));
        mark->setAlignment(Qt::AlignCenter);
        m_fallback = mark;
    }
    m_fallback->setParent(this);
    if (m_width && m_height)
        setFixedSize(int(std::ceil(*m_width)), int(std::ceil(*m_height)));
    reload();
}

void StoreAssetImage::setArtwork(const QString &artwork)
{
    if (artwork == m_artwork)
        return;
    m_artwork = artwork;
    reload();
}

int StoreAssetImage::decodeWidthFor(qreal logicalWidth, qreal pixelRatio)
{
    const qreal pixels = std::ceil(logicalWidth * pixelRatio);
    // A product of 0, a negative one, infinity or NaN ends here, so the conversion to int below
    // only sees a finite number. 100 logical pixels at ratio 1.5 give 150, while 3000 at 1 are cut
    // to 2048.
    if (!std::isfinite(pixels) || pixels <= 0)
        return 512;
    return int(std::clamp<qreal>(pixels, 1, 2048));
}

QImage StoreAssetImage::decodeAsset(const QString &artwork, int decodeWidth)
{
    if (!artwork.startsWith(QLatin1String("assets/")))
        return {};
    // Lists show the same few small pictures (avatars, frames) many times over; the bundle never
    // changes while the app runs, so each size is decoded once. Large backdrops are not kept.
    static QMutex s_cacheLock;
    static QCache<QPair<QString, int>, QImage> s_decoded(kDecodedCacheKiB);
    const bool cacheable = decodeWidth > 0 && decodeWidth <= kCachedDecodeWidth;
    const QPair<QString, int> key(artwork, decodeWidth);
    if (cacheable) {
        // The lock covers the lookup and the copy, because an insert on another thread could evict
        // the entry. It is not held while decoding, so two threads may decode the same key; the
        // later insert then replaces the earlier.
        const QMutexLocker locked(&s_cacheLock);
        if (const QImage *hit = s_decoded.object(key))
            return *hit;
    }
    QByteArray bytes;
    try {
        bytes = AssetManifestCache::loadAsset(artwork);
    } catch (const AppException &) {
        return {};
    }
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    // Scaling is requested before reading so the result already has the wanted size. A 1000 by 300
    // picture at width 250 becomes 250 by 75, and the minimum of 1 keeps a very flat picture from
    // getting height 0.
    if (full.isValid() && full.width() > decodeWidth && decodeWidth > 0)
        reader.setScaledSize(QSize(decodeWidth, std::max(1, int(std::ceil(qreal(full.height()) * decodeWidth / full.width())))));
    const QImage image = reader.read();
    if (cacheable && !image.isNull()) {
        const QMutexLocker locked(&s_cacheLock);
        // The cost is in KiB to match the cache limit, with at least 1 so that tiny pictures count
        // too. The cache owns the new copy and deletes it on eviction.
        s_decoded.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    }
    return image;
}

void StoreAssetImage::drawFitted(QPainter &painter, const QRectF &box, const QImage &image, ArtworkFit fit)
{
    if (image.isNull() || box.isEmpty())
        return;
    if (fit == ArtworkFit::fill) {
        painter.drawImage(box, image);
        return;
    }
    const qreal sx = box.width() / image.width();
    const qreal sy = box.height() / image.height();
    // For a 100 by 50 picture in a 100 by 100 box the ratios are 1 and 2: cover takes 2 and draws
    // 200 by 100, cut at the sides, while contain takes 1 and leaves bands above and below.
    const qreal scale = fit == ArtworkFit::cover ? std::max(sx, sy) : std::min(sx, sy);
    const QSizeF drawn(image.width() * scale, image.height() * scale);
    const QRectF target(box.center().x() - drawn.width() / 2, box.center().y() - drawn.height() / 2, drawn.width(),
                        drawn.height());
    painter.save();
    // Intersecting keeps a clip the caller has already set; restore then brings back that clip and
    // the render hints.
    painter.setClipRect(box, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

void StoreAssetImage::reload()
{
    qreal logical = m_width.value_or(0);
    qreal ratio = devicePixelRatioF();
    // Without a width the primary screen's width is the upper estimate; with no screen the 0 makes
    // decodeWidthFor answer 512.
    if (!m_width) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        logical = screen ? screen->size().width() : 0;
    }
    const int decodeWidth = decodeWidthFor(logical, ratio);
    // This must change on every reload, even for a bundled picture, because it is what makes a
    // store load still running give up.
    ++m_generation;
    m_loading = false;
    m_image = m_artwork.startsWith(QLatin1String("assets/")) ? decodeAsset(m_artwork, decodeWidth) : QImage();
    if (!m_artwork.startsWith(QLatin1String("assets/")) && StoreAssetCache::trustedUri(m_artwork)) {
        m_loading = true;
        ErrorZone::launch(loadStorePicture(m_artwork, m_generation, decodeWidth), this);
    }
    m_fallback->setVisible(m_image.isNull());
    m_fallback->setGeometry(rect());
    update();
}

QCoro::Task<> StoreAssetImage::loadStorePicture(QString artwork, quint64 generation, int decodeWidth)
{
    // The widget can be destroyed while the coroutine is suspended, so members are touched only
    // after this pointer has been checked.
    QPointer<StoreAssetImage> self(this);
    const std::optional<QString> file = co_await StoreAssetCache::instance().resolve(artwork);
    QImage image;
    if (file && self && self->m_generation == generation)
        image = co_await StoreAssetCache::decodeFile(*file, decodeWidth);
    // Checked again because decoding suspends as well. A stale run leaves m_loading alone, since
    // the flag now belongs to the newer load, and does not emit loaded.
    if (!self || self->m_generation != generation)
        co_return;
    m_loading = false;
    // A failed fetch or decode arrives here as a null image, which keeps the fallback visible;
    // loaded is still emitted.
    m_image = image;
    m_fallback->setVisible(m_image.isNull());
    update();
    Q_EMIT loaded();
}

QSize StoreAssetImage::sizeHint() const
{
    if (m_width && m_height)
        return QSize(int(std::ceil(*m_width)), int(std::ceil(*m_height)));
    return m_image.isNull() ? QSize(48, 48) : m_image.size();
}

void StoreAssetImage::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    drawFitted(painter, QRectF(rect()), m_image, m_fit);
}

void StoreAssetImage::resizeEvent(QResizeEvent *)
{
    m_fallback->setGeometry(rect());
}

#include "moc_store_asset_image.cpp"
