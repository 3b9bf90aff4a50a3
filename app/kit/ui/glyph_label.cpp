/*
 * Measures and paints a one-symbol label from two caches shared by all such labels. Both size
 * hints look in a table keyed by measureKey(), whose entries stay as long as the program runs, and
 * a miss fills both sizes. paintEvent() keeps finished pictures in QPixmapCache, which may drop
 * them, so a miss there just draws again. Each key has to name everything its result depends on,
 * or one label would get another's size or picture.
 */
#include "kit/ui/glyph_label.h"

#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>

namespace {

struct GlyphSize
{
    QSize hint;
    QSize minimum;
};

QHash<QString, GlyphSize> &glyphSizes()
{
    static QHash<QString, GlyphSize> sizes;
    return sizes;
}

QString rectKey(const QSize &size)
{
    return QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height());
}

} // namespace

GlyphLabel::GlyphLabel(const QString &glyph, QWidget *parent) : QLabel(glyph, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

// Everything QLabel's own measure of a plain unwrapped text reads.
QString GlyphLabel::measureKey() const
{
    const QMargins contents = contentsMargins();
    return QStringList{text(), font().key(), QString::number(logicalDpiY()), QString::number(margin()), QString::number(indent()),
                       QString::number(frameWidth()), QString::number(int(alignment())),
                       QString::number(contents.left()), QString::number(contents.top()), QString::number(contents.right()),
                       QString::number(contents.bottom()), rectKey(minimumSize())}
        .join(QLatin1Char('\t'));
}

QSize GlyphLabel::sizeHint() const
{
    const QString key = measureKey();
    auto found = glyphSizes().constFind(key);
    // A miss stores both sizes, so whichever hint is asked first also answers the other. QLabel's
    // versions are named outright, since a virtual call would come straight back here.
    if (found == glyphSizes().constEnd())
        found = glyphSizes().insert(key, {QLabel::sizeHint(), QLabel::minimumSizeHint()});
    return found->hint;
}

QSize GlyphLabel::minimumSizeHint() const
{
    const QString key = measureKey();
    auto found = glyphSizes().constFind(key);
    if (found == glyphSizes().constEnd())
        found = glyphSizes().insert(key, {QLabel::sizeHint(), QLabel::minimumSizeHint()});
    return found->minimum;
}

void GlyphLabel::paintEvent(QPaintEvent *event)
{
    // An indent is measured from the font at paint time; such a label is drawn as QLabel draws it.
    if (indent() >= 0 || frameWidth() > 0 || text().isEmpty()) {
        QLabel::paintEvent(event);
        return;
    }
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    if (area.isEmpty())
        return;
    // Resolves left and right for right-to-left layouts, so the key holds the side really drawn.
    const int align = QStyle::visualAlignment(layoutDirection(), alignment());
    const qreal ratio = devicePixelRatioF();
    // The colour drawn: the palette's current group, or its disabled one.
    const QColor colour = isEnabled() ? palette().color(foregroundRole()) : palette().color(QPalette::Disabled, foregroundRole());
    const QString key = QStringLiteral("glyph-label\t") + text() + QLatin1Char('\t') + font().key() + QLatin1Char('\t')
                        + colour.name(QColor::HexArgb) + QLatin1Char('\t') + QString::number(align) + QLatin1Char('\t')
                        + QString::number(isEnabled()) + QLatin1Char('\t') + rectKey(area.size()) + QLatin1Char('\t')
                        + QString::number(ratio) + QLatin1Char('\t') + QString::number(logicalDpiY());
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        // The picture is sized in device pixels: a 20 by 20 area at ratio 2 gives 40 by 40 pixels,
        // still painted in 20 by 20 coordinates once the ratio is set.
        picture = QPixmap(area.size() * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setFont(font());
        style()->drawItemText(&painter, QRect(QPoint(0, 0), area.size()), align, palette(), isEnabled(), text(),
                              foregroundRole());
        // Painting has to be finished before the pixmap is shared with the cache.
        painter.end();
        QPixmapCache::insert(key, picture);
    }
    QPainter painter(this);
    // A style sheet's background and border are drawn as the frame.
    drawFrame(&painter);
    painter.drawPixmap(area.topLeft(), picture);
}
