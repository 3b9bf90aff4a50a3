#include "kit/ui/adaptive_card_shadow.h"

#include "kit/ui/ui_capabilities.h"

#include <QColor>
#include <QGraphicsDropShadowEffect>

QGraphicsDropShadowEffect *adaptiveCardShadow(QObject *parent)
{
    auto *shadow = new QGraphicsDropShadowEffect(parent);
    if (UiCapabilities::allowBlur()) {
        shadow->setColor(QColor(0, 0, 0, 0x33));
        shadow->setOffset(0, 8);
        shadow->setBlurRadius(20);
    } else {
        shadow->setColor(QColor(0, 0, 0, 0x14));
        shadow->setOffset(0, 1);
        shadow->setBlurRadius(4);
    }
    return shadow;
}
