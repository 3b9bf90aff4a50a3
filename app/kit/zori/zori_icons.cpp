#include "kit/zori/zori_icons.h"

#include "kit/ui/tinted_icon.h"

#include <QFile>
#include <QHash>
#include <QPainter>

QIcon zoriIcon(const QString &name)
{
    // One icon per name, so its rendered pixmaps are reused by every view that draws it.
    static QHash<QString, QIcon> icons;
    const auto found = icons.constFind(name);
    if (found != icons.constEnd())
        return *found;
    const QString path = QStringLiteral(":/assets/images/icons/%1.svg").arg(name);
    const QIcon icon = QFile::exists(path) ? QIcon(path) : QIcon();
    icons.insert(name, icon);
    return icon;
}

QPixmap zoriTintedPixmap(const QIcon &icon, int size, const QColor &colour, qreal ratio)
{
    return tintedIconPixmap(icon, size, colour, ratio);
}
