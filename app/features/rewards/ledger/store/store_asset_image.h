#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QPainter;

enum class ArtworkFit { contain, cover, fill };

// Item artwork: a built-in "assets/" picture, or a trusted store picture of the cloud API loaded
// through StoreAssetCache, drawn with its fit. The fallback shows while a store picture loads, for
// any other text and for a picture that does not decode. A result for an earlier text is never
// drawn, and a path named by outside data never reaches the disk.
class StoreAssetImage : public QWidget
{
    Q_OBJECT
public:
    // No fallback: an outlined "no picture" mark. An empty QWidget draws nothing.
    StoreAssetImage(QString artwork, ArtworkFit fit, std::optional<qreal> width = std::nullopt,
                    std::optional<qreal> height = std::nullopt, QWidget *fallback = nullptr, QWidget *parent = nullptr);

    QString artwork() const { return m_artwork; }
    void setArtwork(const QString &artwork);
    ArtworkFit fit() const { return m_fit; }
    bool showsFallback() const { return m_image.isNull(); }
    // Whether a store picture is being fetched or decoded for the current text.
    bool loading() const { return m_loading; }
    QImage image() const { return m_image; }

    static constexpr int kCachedDecodeWidth = 512;
    static constexpr int kDecodedCacheKiB = 16 * 1024;

    // A built-in picture decoded `decodeWidth` pixels wide (aspect kept; never wider than the
    // picture); null for a text outside the bundle or a picture that does not decode.
    static QImage decodeAsset(const QString &artwork, int decodeWidth);
    static void drawFitted(QPainter &painter, const QRectF &box, const QImage &image, ArtworkFit fit);
    // Pixels for a logical width at a pixel ratio: rounded up, 1 … 2048, 512 when not usable.
    static int decodeWidthFor(qreal logicalWidth, qreal pixelRatio);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

Q_SIGNALS:
    // A store picture's load for the current text ended (drawn or fallback).
    void loaded();

private:
    void reload();
    QCoro::Task<> loadStorePicture(QString artwork, quint64 generation, int decodeWidth);

    QString m_artwork;
    ArtworkFit m_fit;
    std::optional<qreal> m_width;
    std::optional<qreal> m_height;
    QPointer<QWidget> m_fallback;
    QImage m_image;
    quint64 m_generation = 0;
    bool m_loading = false;
};
