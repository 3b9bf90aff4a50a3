#include "kit/ui/dark_page.h"

#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "kit/ui/colour_contrast.h"

#include <QPalette>
#include <QWidget>

bool overADarkPage(const QWidget *widget)
{
    for (const QWidget *at = widget ? widget->parentWidget() : nullptr; at; at = at->parentWidget()) {
        if (auto *scope = qobject_cast<const DashboardViewScope *>(at))
            return !scope->dashboardPalette().isClassic();
        const QPalette &palette = at->palette();
        if (palette.isBrushSet(QPalette::Active, QPalette::WindowText))
            return relativeLuminance(palette.color(QPalette::Active, QPalette::WindowText)) > 0.5;
        // A window of its own (a dialog) takes no palette from the page that opened it.
        if (at->isWindow())
            break;
    }
    return false;
}
