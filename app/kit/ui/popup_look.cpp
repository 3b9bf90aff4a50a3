#include "kit/ui/popup_look.h"

#include "kit/shared/dashboard/dashboard_palette.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "kit/ui/calendar_look.h"
#include "kit/ui/colour_contrast.h"
#include "kit/ui/drop_down_list_look.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QPalette>
#include <QWidget>

namespace {
// Set on a popup whose colours the kit chose, so it chooses them again for the look of the day.
constexpr const char *kKitPopupLook = "kitPopupLook";

bool readable(const QPalette &palette)
{
    return contrastRatio(palette.color(QPalette::Active, QPalette::HighlightedText),
                         palette.color(QPalette::Active, QPalette::Highlight))
           >= 4.5;
}

// A calendar draws in the palette it inherits.
bool calendarWantsTheLook(const QCalendarWidget *calendar)
{
    return calendar->property(kKitPopupLook).toBool() || !readable(calendar->palette());
}

// A drop-down's list opens in a window of its own, which draws in the colours set on the list
// itself, not in those of the page around the drop-down.
bool listWantsTheLook(const QAbstractItemView *list)
{
    const QPalette &palette = list->palette();
    const bool own = palette.isBrushSet(QPalette::Active, QPalette::Highlight)
                     && palette.isBrushSet(QPalette::Active, QPalette::HighlightedText);
    return list->property(kKitPopupLook).toBool() || !own || !readable(palette);
}

void setChosenColours(QWidget *popup, const QColor &chosen, const QColor &chosenText)
{
    QPalette palette = popup->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, chosen);
        palette.setColor(group, QPalette::HighlightedText, chosenText);
    }
    popup->setPalette(palette);
}
} // namespace

PopupColours popupColoursOver(const QWidget *opener)
{
    if (const DashboardViewScope *scope = DashboardViewScope::nearest(opener)) {
        const DashboardPalette &look = scope->dashboardPalette();
        if (look.isClassic())
            return {look.surface, look.textStrong, look.accentTertiary, Qt::white};
        return {look.baseSurface, look.textStrong, look.accent, look.background};
    }
    return {QColor(), QColor(), DashboardPalette::classic().accentTertiary, Qt::white};
}

void givePopupItsLook(QWidget *shown)
{
    if (!shown)
        return;
    if (auto *calendar = qobject_cast<QCalendarWidget *>(shown)) {
        if (!calendarWantsTheLook(calendar))
            return;
        const PopupColours colours = popupColoursOver(calendar);
        if (colours.ground.isValid())
            setCalendarColours(calendar, colours.ground, colours.text, colours.chosen, colours.chosenText);
        else
            setChosenColours(calendar, colours.chosen, colours.chosenText);
        calendar->setProperty(kKitPopupLook, true);
        return;
    }
    // A drop-down opens its list in a frame of its own, a child window of the drop-down.
    if (!shown->inherits("QComboBoxPrivateContainer"))
        return;
    auto *choice = qobject_cast<QComboBox *>(shown->parentWidget());
    QAbstractItemView *list = choice ? choice->view() : nullptr;
    if (!list || !listWantsTheLook(list))
        return;
    const PopupColours colours = popupColoursOver(choice);
    if (colours.ground.isValid())
        setDropDownListColours(choice, colours.ground, colours.text, colours.chosen, colours.chosenText);
    else
        setChosenColours(list, colours.chosen, colours.chosenText);
    list->setProperty(kKitPopupLook, true);
}
