#pragma once

#include "kit/zori/zori_cards.h"
#include "kit/zori/zori_icons.h"

// The options of an expandable card that shows the family symbol `name` in its badge.
inline ZoriExpandableCard::Options cardWithIcon(const QString &name)
{
    ZoriExpandableCard::Options options;
    options.icon = zoriIcon(name);
    return options;
}
