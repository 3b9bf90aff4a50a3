#include "features/family/zori/zori_icons.h"

#include <QFile>
#include <QPainter>

QIcon zoriIcon(const QString &name)
{
    const QString path = QStringLiteral(":/assets/images/icons/%1.svg").arg(name);
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

QPixmap zoriTintedPixmap(const QIcon &icon, int size, const QColor &colour, qreal ratio)
{
    QPixmap pixmap = icon.pixmap(QSize(size, size), ratio);
    if (pixmap.isNull())
        return pixmap;
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), colour);
    return pixmap;
}
