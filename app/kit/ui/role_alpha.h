#pragma once

#include <QColor>
#include <QRgb>

// A look's colour role at `alpha` (0..255), for a veil or shade a widget paints: the code counterpart of
// a style sheet's "%look.role/alpha%" (kit/ui/look_sheet.h).
inline QColor roleAt(QRgb role, int alpha)
{
    return QColor::fromRgba((role & 0x00FFFFFFu) | (QRgb(alpha & 0xFF) << 24));
}
