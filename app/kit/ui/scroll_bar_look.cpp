/*
 * Gives a scroll bar the kit's dark style sheet over a dark page and takes it off again over a
 * light one, leaving alone bars that another sheet draws. A property on the bar records whether
 * the dark sheet is the kit's. The first bar decided under a dashboard scope also connects to that
 * scope's mode changes, which decide the bars below it again.
 */
#include "kit/ui/scroll_bar_look.h"

#include "kit/shared/dashboard/dashboard_palette.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "kit/ui/dark_page.h"
#include "kit/ui/sheet_colour.h"

#include <QPalette>
#include <QPointer>
#include <QScrollBar>
#include <QString>

namespace {
constexpr const char *kDarkBar = "kitDarkScrollBar";
constexpr const char *kScopeFollowed = "kitScrollBarsFollowScope";

// The colourful dashboard's muted words, fainter at rest: a handle that shows without drawing the eye.
const QString &darkBarSheet()
{
    static const QString s_sheet = [] {
        const QColor hover = DashboardPalette::colourful().textMuted;
        QColor rest = hover;
        rest.setAlphaF(0.36f);
        return QStringLiteral("QScrollBar:vertical { background: transparent; width: 12px; margin: 2px; }"
                              "QScrollBar:horizontal { background: transparent; height: 12px; margin: 2px; }"
                              "QScrollBar::handle:vertical { background: %1; border-radius: 4px; min-height: 32px; }"
                              "QScrollBar::handle:horizontal { background: %1; border-radius: 4px; min-width: 32px; }"
                              "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %2; }"
                              "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }"
                              "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
            .arg(sheetColour(rest), sheetColour(hover));
    }();
    return s_sheet;
}

// A style sheet above the bar that names scroll bars draws them in its own look.
bool drawnByALook(const QWidget *bar)
{
    // Starts at the parent, since decide() looks at the bar's own sheet itself.
    for (const QWidget *at = bar->parentWidget(); at; at = at->parentWidget()) {
        if (at->styleSheet().contains(QLatin1String("QScrollBar")))
            return true;
    }
    return false;
}

void decide(QScrollBar *bar)
{
    const bool kitDrawn = bar->property(kDarkBar).toBool();
    // A bar the kit darkened has a sheet of its own too; without the mark it would pass for one
    // styled elsewhere and never turn light again.
    if (!kitDrawn && (!bar->styleSheet().isEmpty() || drawnByALook(bar)))
        return;
    DashboardViewScope *scope = DashboardViewScope::nearest(bar);
    // The flag sits on the scope, so many bars share one connection.
    if (scope && !scope->property(kScopeFollowed).toBool()) {
        // A change of the dashboard's look changes no palette: the bars below it are decided again.
        scope->setProperty(kScopeFollowed, true);
        QObject::connect(scope, &DashboardViewScope::modeChanged, scope, [scope = QPointer<DashboardViewScope>(scope)] {
            if (!scope)
                return;
            for (QScrollBar *below : scope->findChildren<QScrollBar *>())
                decide(below);
        });
    }
    const bool dark = overADarkPage(bar);
    if (dark == kitDrawn)
        return;
    // The mark is set before the sheet, so a call that arrives while the sheet is being applied
    // finds the new state and returns.
    bar->setProperty(kDarkBar, dark);
    bar->setStyleSheet(dark ? darkBarSheet() : QString());
}
} // namespace

void giveScrollBarItsLook(QWidget *widget)
{
    // Null and widgets of other kinds fail the cast and are left as they are.
    if (auto *bar = qobject_cast<QScrollBar *>(widget))
        decide(bar);
}

bool scrollBarLooksDark(const QWidget *widget)
{
    return widget && widget->property(kDarkBar).toBool();
}
