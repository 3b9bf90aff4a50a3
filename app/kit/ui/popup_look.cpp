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

bool choosesReadably(const QWidget *popup)
{
    const QPalette &palette = popup->palette();
    return contrastRatio(palette.color(QPalette::Active, QPalette::HighlightedText),
                         palette.color(QPalette::Active, QPalette::Highlight))
           >= 4.5;
}

bool wantsTheLook(QWidget *popup)
{
    return popup->property(kKitPopupLook).toBool() || !choosesReadably(popup);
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
    const QPalette &own = opener->palette();
    return {own.color(QPalette::Active, QPalette::Base), own.color(QPalette::Active, QPalette::Text),
            DashboardPalette::classic().accentTertiary, Qt::white};
}

void givePopupItsLook(QWidget *shown)
{
    if (!shown)
        return;
    if (auto *calendar = qobject_cast<QCalendarWidget *>(shown)) {
        if (!wantsTheLook(calendar))
            return;
        const PopupColours colours = popupColoursOver(calendar);
        setCalendarColours(calendar, colours.ground, colours.text, colours.chosen, colours.chosenText);
        calendar->setProperty(kKitPopupLook, true);
        return;
    }
    // A drop-down opens its list in a frame of its own, a child window of the drop-down.
    if (!shown->inherits("QComboBoxPrivateContainer"))
        return;
    auto *choice = qobject_cast<QComboBox *>(shown->parentWidget());
    QAbstractItemView *list = choice ? choice->view() : nullptr;
    if (!list || !wantsTheLook(list))
        return;
    const PopupColours colours = popupColoursOver(choice);
    setDropDownListColours(choice, colours.ground, colours.text, colours.chosen, colours.chosenText);
    list->setProperty(kKitPopupLook, true);
}
