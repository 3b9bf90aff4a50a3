#include "kit/ui/surface_look.h"

#include "kit/shared/dashboard/dashboard_palette.h"
#include "kit/shared/dashboard/dashboard_view_mode_controller.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "kit/ui/colour_contrast.h"
#include "kit/ui/dark_page.h"
#include "kit/ui/look_sheet.h"
#include "kit/ui/tinted_icon.h"
#include "kit/zori/zori_look.h"

#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTextCharFormat>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

namespace {
constexpr const char *kSurfaceLook = "kitSurfaceLook";
constexpr const char *kControlLook = "kitDarkControl";

enum class PageLook { none, light, dashboard, family };

// The family look for a surface of its own: the words of check boxes and radio buttons, which leave
// the look's palette aside under its style sheet, named as its labels' are.
const QString &familySurfaceSheet()
{
    static const QString s_sheet = ZoriLook::theme().styleSheet
                                   + lookSheet(QStringLiteral("QCheckBox, QRadioButton, QGroupBox { color: %zori.text%; }"
                                                              "QCheckBox:disabled, QRadioButton:disabled { color: %zori.mutedText%; }"));
    return s_sheet;
}

bool familySheet(const QString &sheet)
{
    return !sheet.isEmpty() && (sheet == ZoriLook::theme().styleSheet || sheet == familySurfaceSheet());
}

PageLook lookOn(const QWidget *widget, const DashboardPalette **dashboard)
{
    if (auto *scope = qobject_cast<const DashboardViewScope *>(widget)) {
        *dashboard = &scope->dashboardPalette();
        return scope->dashboardPalette().isClassic() ? PageLook::light : PageLook::dashboard;
    }
    if (familySheet(widget->styleSheet()))
        return PageLook::family;
    // A page the kit gave the colourful dashboard's look (a dashboard's page of its own).
    if (widget->property(kSurfaceLook).toBool() && relativeLuminance(widget->palette().color(QPalette::Window)) < 0.2) {
        *dashboard = &DashboardPalette::colourful();
        return PageLook::dashboard;
    }
    return PageLook::none;
}

PageLook pageLookOf(const QWidget *opener, const DashboardPalette **dashboard)
{
    for (const QWidget *at = opener; at; at = at->parentWidget()) {
        if (const PageLook look = lookOn(at, dashboard); look != PageLook::none)
            return look;
        if (at->isWindow())
            break;
    }
    if (!opener)
        return PageLook::none;
    for (const QWidget *inside : opener->findChildren<QWidget *>()) {
        if (!inside->isVisible() || inside->isWindow())
            continue;
        if (const PageLook look = lookOn(inside, dashboard); look != PageLook::none)
            return look;
    }
    return PageLook::none;
}

// The colourful dashboard's surface under its words, its fields raised, its accent for what is chosen.
QPalette dashboardSurfacePalette(QPalette palette, const DashboardPalette &look)
{
    const QColor ground = compositeOver(look.surface, look.background);
    const QColor raised = compositeOver(look.surfaceRaised, ground);
    const QColor words = compositeOver(look.textStrong, ground);
    const QColor muted = compositeOver(look.textMuted, ground);
    const QColor line = compositeOver(look.border, ground);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, ground);
        palette.setColor(group, QPalette::WindowText, off ? muted : words);
        palette.setColor(group, QPalette::Base, raised);
        palette.setColor(group, QPalette::AlternateBase, ground);
        palette.setColor(group, QPalette::Text, off ? muted : words);
        palette.setColor(group, QPalette::PlaceholderText, muted);
        palette.setColor(group, QPalette::Button, raised);
        palette.setColor(group, QPalette::ButtonText, off ? muted : words);
        palette.setColor(group, QPalette::BrightText, look.accent);
        palette.setColor(group, QPalette::Highlight, look.accent);
        palette.setColor(group, QPalette::HighlightedText, look.background);
        palette.setColor(group, QPalette::Link, look.accent);
        palette.setColor(group, QPalette::LinkVisited, look.accentSecondary);
        palette.setColor(group, QPalette::ToolTipBase, raised);
        palette.setColor(group, QPalette::ToolTipText, words);
        // The platform's bevels and frames are drawn from these.
        palette.setColor(group, QPalette::Light, raised.lighter(130));
        palette.setColor(group, QPalette::Midlight, raised.lighter(115));
        palette.setColor(group, QPalette::Mid, line);
        palette.setColor(group, QPalette::Dark, ground.darker(130));
        palette.setColor(group, QPalette::Shadow, look.background.darker(150));
    }
    return palette;
}

// The family look's calendar: the month bar filled in its accent, the days on its fields.
constexpr const char *kFamilyCalendarSheet =
    "#qt_calendar_navigationbar { background: %zori.accent%; }"
    "#qt_calendar_monthbutton, #qt_calendar_yearbutton { color: %zori.onAccent%; }"
    "QAbstractItemView { background: %zori.input%; alternate-background-color: %zori.card%; color: %zori.text%;"
    " selection-background-color: %zori.accent%;"
    " selection-color: %zori.onAccent%; outline: 0; }"
    "QAbstractItemView:disabled { color: %zori.mutedText%; }";

// A calendar colours its month bar from its days' view when its palette changes, which it hears
// before the view has taken the new colours: it is told again once the view has them.
void tellCalendarOfItsColours(QCalendarWidget *calendar)
{
    QEvent changed(QEvent::PaletteChange);
    QCoreApplication::sendEvent(calendar, &changed);
}

// A style sheet above the dialog that names dialogs draws it in its own look.
bool styledByALook(const QWidget *dialog)
{
    for (const QWidget *at = dialog; at; at = at->parentWidget()) {
        const QString sheet = at->styleSheet();
        if (at == dialog ? !sheet.isEmpty() : sheet.contains(QLatin1String("QDialog")) || sheet.contains(QLatin1String("QMessageBox")))
            return true;
    }
    return false;
}
} // namespace

bool opensOverADarkLook(const QWidget *opener)
{
    const DashboardPalette *dashboard = nullptr;
    const PageLook look = pageLookOf(opener, &dashboard);
    return look == PageLook::dashboard || look == PageLook::family;
}

void giveSurfaceTheLookOf(QWidget *surface, const QWidget *opener)
{
    if (!surface)
        return;
    const DashboardPalette *dashboard = nullptr;
    switch (pageLookOf(opener, &dashboard)) {
    case PageLook::family: {
        // A window or sheet stands out of the page in the look's sheet colour (a dialog's window
        // takes it from the look's style sheet).
        const ZoriTheme &theme = ZoriLook::theme();
        QPalette palette = theme.palette;
        palette.setColor(QPalette::Window, theme.sheet);
        surface->setPalette(palette);
        surface->setAutoFillBackground(true);
        surface->setStyleSheet(familySurfaceSheet());
        // Under the look's style sheet a calendar's parts keep the palettes they had when polished,
        // the platform's highlight behind the month bar's white words: the calendar names its look.
        for (QCalendarWidget *calendar : surface->findChildren<QCalendarWidget *>()) {
            if (!calendar->styleSheet().isEmpty())
                continue;
            calendar->setStyleSheet(lookSheet(QString::fromLatin1(kFamilyCalendarSheet)));
            // The weekend's red reads at 3.7 : 1 on the look's fields.
            for (const Qt::DayOfWeek day : {Qt::Saturday, Qt::Sunday}) {
                QTextCharFormat format = calendar->weekdayTextFormat(day);
                if (format.foreground().color() == QColor(Qt::red)) {
                    format.setForeground(ZoriLook::theme().error);
                    calendar->setWeekdayTextFormat(day, format);
                }
            }
        }
        break;
    }
    case PageLook::dashboard:
        surface->setPalette(dashboardSurfacePalette(surface->palette(), *dashboard));
        surface->setAutoFillBackground(true);
        for (QCalendarWidget *calendar : surface->findChildren<QCalendarWidget *>())
            tellCalendarOfItsColours(calendar);
        break;
    case PageLook::light:
    case PageLook::none:
        return;
    }
    surface->setProperty(kSurfaceLook, true);
}

void withdrawSurfaceLook(QWidget *surface)
{
    if (!surfaceTookItsPageLook(surface) || surface->styleSheet().isEmpty() || familySheet(surface->styleSheet()))
        return;
    surface->setProperty(kSurfaceLook, false);
    surface->setPalette(QPalette());
}

void giveDashboardPageItsLook(QWidget *page)
{
    if (!page)
        return;
    const auto apply = [page = QPointer<QWidget>(page)] {
        if (!page)
            return;
        const DashboardPalette &look = DashboardPalette::forMode(DashboardViewModeController::instance().state());
        const bool dark = !look.isClassic();
        page->setPalette(dark ? dashboardSurfacePalette(QPalette(), look) : QPalette());
        page->setAutoFillBackground(dark);
        page->setProperty(kSurfaceLook, dark);
    };
    apply();
    QObject::connect(&DashboardViewModeController::instance(), &DashboardViewModeController::stateChanged, page, apply);
}

void giveDialogItsLook(QWidget *shown)
{
    auto *dialog = qobject_cast<QDialog *>(shown);
    if (!dialog || !dialog->isWindow() || dialog->property(kSurfaceLook).isValid())
        return;
    // Decided once, when first shown: what the dialog's screen set on it by then stays its own.
    dialog->setProperty(kSurfaceLook, false);
    if (styledByALook(dialog) || dialog->palette().isBrushSet(QPalette::Active, QPalette::Window))
        return;
    giveSurfaceTheLookOf(dialog, dialog->parentWidget());
}

bool surfaceTookItsPageLook(const QWidget *surface)
{
    return surface && surface->property(kSurfaceLook).toBool();
}

namespace {
// Whether the nearest look above `control` is the family look.
bool onAFamilyPage(const QWidget *control)
{
    for (const QWidget *at = control->parentWidget(); at; at = at->parentWidget()) {
        if (qobject_cast<const DashboardViewScope *>(at))
            return false;
        if (familySheet(at->styleSheet()))
            return true;
        if (at->isWindow())
            break;
    }
    return false;
}

// Decides a control's look whenever it is shown or moves to another page, and when the dashboard
// around it changes its look.
class ControlLook : public QObject
{
public:
    explicit ControlLook(QWidget *control) : QObject(control), m_control(control) { control->installEventFilter(this); }

    void decide()
    {
        DashboardViewScope::follow(m_control, m_scope, [this] { decide(); });
        const bool dark = overADarkPage(m_control);
        if (dark == m_control->property(kControlLook).toBool())
            return;
        m_control->setProperty(kControlLook, dark);
        const DashboardPalette &look = DashboardViewScope::paletteOf(m_control);
        // A style sheet leaves a palette inherited from the page aside, not one set on the control.
        m_control->setPalette(!dark                     ? QPalette()
                              : onAFamilyPage(m_control) ? ZoriLook::theme().palette
                                                         : dashboardSurfacePalette(QPalette(), look.isClassic() ? DashboardPalette::colourful() : look));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_control && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange))
            decide();
        return false;
    }

private:
    QWidget *m_control;
    QPointer<DashboardViewScope> m_scope;
};
} // namespace

void giveControlItsPageLook(QWidget *control)
{
    if (!control || control->property(kControlLook).isValid())
        return;
    control->setProperty(kControlLook, false);
    auto *look = new ControlLook(control);
    if (control->isVisible())
        look->decide();
}

namespace {
bool showsWords(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

// A style sheet above `button` with a rule for every button of its class ("QPushButton { … }")
// draws it in its look; one for marked buttons only ("QToolButton[zoriChip=…]") does not.
bool classDrawnByALook(const QWidget *button, const QString &type)
{
    const QRegularExpression everyOne(QStringLiteral("(^|[\\s,}])%1\\s*[{:,]").arg(type));
    for (const QWidget *at = button->parentWidget(); at; at = at->parentWidget()) {
        if (everyOne.match(at->styleSheet()).hasMatch())
            return true;
        if (at->isWindow())
            break;
    }
    return false;
}

// Whether `button` stands on a surface a style sheet fills between it and the page that says it is
// dark (a light bubble on a dark page): its colour is the sheet's, which says nothing of the page.
bool onASheetSurface(const QWidget *button)
{
    for (const QWidget *at = button->parentWidget(); at; at = at->parentWidget()) {
        if (qobject_cast<const DashboardViewScope *>(at) || familySheet(at->styleSheet())
            || at->palette().isBrushSet(QPalette::Active, QPalette::WindowText))
            return false;
        static const QRegularExpression filled(QStringLiteral("background(-color)?\\s*:\\s*(?!transparent|none)"));
        if (filled.match(at->styleSheet()).hasMatch())
            return true;
        if (at->isWindow())
            break;
    }
    return false;
}

// Whether what `icon` draws is dark (the mean light of its drawn pixels under 0.2): a symbol drawn
// for light pages.
bool darkSymbol(const QIcon &icon, const QSize &size)
{
    const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    double light = 0;
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) < 128)
                continue;
            light += relativeLuminance(QColor(pixel).toRgb());
            ++drawn;
        }
    }
    return drawn > 0 && light / drawn < 0.2;
}
} // namespace

void giveSymbolButtonItsPageLook(QWidget *shown)
{
    auto *button = qobject_cast<QAbstractButton *>(shown);
    const bool tool = qobject_cast<QToolButton *>(shown) != nullptr;
    if (!button || !(tool || qobject_cast<QPushButton *>(shown)) || button->property(kControlLook).isValid()
        || !button->styleSheet().isEmpty() || showsWords(button->text()) || button->objectName().startsWith(QLatin1String("qt_")))
        return;
    // The buttons a field, tab bar or spin box draws inside itself are its own.
    QWidget *parent = button->parentWidget();
    if (!parent || qobject_cast<QLineEdit *>(parent) || qobject_cast<QTabBar *>(parent) || qobject_cast<QAbstractSpinBox *>(parent))
        return;
    if (classDrawnByALook(button, tool ? QStringLiteral("QToolButton") : QStringLiteral("QPushButton")))
        return;
    if ((!overADarkPage(button) && !DashboardViewScope::nearest(button)) || onASheetSurface(button))
        return;
    giveControlItsPageLook(button);
    if (controlTookADarkLook(button) && !button->icon().isNull() && !button->property("kitTintedIcon").toBool()
        && darkSymbol(button->icon(), button->iconSize()))
        setTextTintedIcon(button, button->icon());
}

bool controlTookADarkLook(const QWidget *control)
{
    return control && control->property(kControlLook).toBool();
}
