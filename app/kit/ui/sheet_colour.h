#pragma once

#include <QColor>
#include <QString>

// `colour` as a style sheet writes it, so a sheet can name a look's colour role instead of a copy of
// its value: "#rrggbb" when opaque, else "rgba(r, g, b, a)" with the alpha in 0..255 (an alpha of 1
// as a fraction: a sheet reads "1" as fully opaque).
inline QString sheetColour(const QColor &colour)
{
    if (colour.alpha() == 255)
        return colour.name();
    const QString alpha = colour.alpha() == 1 ? QStringLiteral("0.004") : QString::number(colour.alpha());
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(alpha);
}

// `rgba` as a record keeps a colour a person picks: "#RRGGBB" in capitals, as the forms always wrote it.
inline QString recordColourText(QRgb rgba)
{
    return QColor::fromRgba(rgba).name().toUpper();
}
