/*
 * Builds a drop shadow effect whose colour, offset and blur depend on UiCapabilities::allowBlur()
 * at the moment of the call, so a shadow made earlier keeps its look when that answer changes.
 */
#include "kit/ui/adaptive_card_shadow.h"

#include "kit/ui/ui_capabilities.h"
#include "kit/shared/dashboard/dashboard_colours.h"

#include <QColor>
#include <QGraphicsDropShadowEffect>

QGraphicsDropShadowEffect *adaptiveCardShadow(QObject *parent)
{
    auto *shadow = new QGraphicsDropShadowEffect(parent);
    if (UiCapabilities::allowBlur()) {
        shadow->setColor(QColor::fromRgba(DashboardColour::cardShadow));
        shadow->setOffset(0, 8);
        shadow->setBlurRadius(20);
    } else {
        shadow->setColor(QColor::fromRgba(DashboardColour::cardShadowFlat));
        shadow->setOffset(0, 1);
        shadow->setBlurRadius(4);
    }
    return shadow;
}
