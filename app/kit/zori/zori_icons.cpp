/*
 * Thin wrappers that give the family screens the shared icon lookup and single-colour icon
 * drawing.
 */
#include "kit/zori/zori_icons.h"

#include "kit/ui/program_icon.h"
#include "kit/ui/tinted_icon.h"

#include <QPainter>

QIcon zoriIcon(const QString &name)
{
    return programIcon(name);
}

QPixmap zoriTintedPixmap(const QIcon &icon, int size, const QColor &colour, qreal ratio)
{
    return tintedIconPixmap(icon, size, colour, ratio);
}
