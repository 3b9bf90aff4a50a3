#include "features/family/zori/zori_icons.h"

#include "ui/tinted_icon.h"

#include <QFile>
#include <QPainter>

QIcon zoriIcon(const QString &name)
{
    const QString path = QStringLiteral(":/assets/images/icons/%1.svg").arg(name);
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

QPixmap zoriTintedPixmap(const QIcon &icon, int size, const QColor &colour, qreal ratio)
{
    return tintedIconPixmap(icon, size, colour, ratio);
}
