/*
 * Turns the colour constants into one theme: the QColors feed both a QPalette and a style sheet
 * filled in from a template with named placeholders. theme() keeps the finished result and
 * applyTo() puts its palette and sheet on a page, from which the widgets inside take them. The
 * other functions tell the kit's widgets how much of the window bottom is covered and how long an
 * animation runs. The covered height is a single process-wide number.
 */
#include "kit/zori/zori_look.h"

#include "kit/shared/lesson/lesson_fonts.h"
#include "kit/zori/zori_colours.h"
#include "kit/ui/reduced_motion.h"

#include <QWidget>

namespace {
// Writes a colour in the rgba() form of Qt style sheets, alpha included as a number from 0 to 255.
// The accent at 0.35 opacity, for instance, ends in 89.
QString rgba(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

ZoriTheme makeTheme()
{
    ZoriTheme t;
    // fromRgba keeps the alpha byte of the constant; the QColor constructor that takes a QRgb
    // would make the colour opaque.
    t.page = QColor::fromRgba(ZoriColour::page);
    t.sheet = QColor::fromRgba(ZoriColour::sheet);
    t.card = QColor::fromRgba(ZoriColour::card);
    t.cardBorder = QColor::fromRgba(ZoriColour::cardBorder);
    t.input = QColor::fromRgba(ZoriColour::input);
    t.inputOutline = QColor::fromRgba(ZoriColour::inputOutline);
    t.accent = QColor::fromRgba(ZoriColour::accent);
    t.onAccent = QColor::fromRgba(ZoriColour::onAccent);
    t.text = QColor::fromRgba(ZoriColour::text);
    t.mutedText = QColor::fromRgba(ZoriColour::mutedText);
    t.chipOutline = QColor::fromRgba(ZoriColour::chipOutline);
    t.child = QColor::fromRgba(ZoriColour::child);
    t.learning = QColor::fromRgba(ZoriColour::learning);
    t.revez = QColor::fromRgba(ZoriColour::revez);
    t.rewards = QColor::fromRgba(ZoriColour::rewards);
    t.error = QColor::fromRgba(ZoriColour::error);
    t.backdropStart = QColor::fromRgba(ZoriColour::backdropStart);
    t.backdropMiddle = QColor::fromRgba(ZoriColour::backdropMiddle);
    t.backdropEnd = QColor::fromRgba(ZoriColour::backdropEnd);
    // The fonts are registered before their family name is asked for. An empty name falls back to
    // "Sen", so the font rule has a family to name.
    LessonFonts::ensureRegistered();
    t.fontFamily = LessonFonts::bundledTextFamily().isEmpty() ? QStringLiteral("Sen") : LessonFonts::bundledTextFamily();

    QPalette &p = t.palette;
    p.setColor(QPalette::Window, t.page);
    p.setColor(QPalette::WindowText, t.text);
    p.setColor(QPalette::Base, t.input);
    p.setColor(QPalette::AlternateBase, t.card);
    p.setColor(QPalette::Text, t.text);
    p.setColor(QPalette::PlaceholderText, t.mutedText);
    p.setColor(QPalette::Button, t.card);
    p.setColor(QPalette::ButtonText, t.text);
    p.setColor(QPalette::BrightText, t.accent);
    p.setColor(QPalette::Highlight, t.accent);
    p.setColor(QPalette::HighlightedText, t.onAccent);
    p.setColor(QPalette::Link, t.accent);
    p.setColor(QPalette::LinkVisited, t.accent);
    p.setColor(QPalette::ToolTipBase, t.sheet);
    p.setColor(QPalette::ToolTipText, t.text);
    p.setColor(QPalette::Mid, t.cardBorder);
    // The calls above set a role for all colour groups at once, so the disabled shades must come
    // after them or they would be overwritten.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        QColor dimmed = t.text;
        dimmed.setAlphaF(0.4f);
        p.setColor(QPalette::Disabled, role, dimmed);
    }

    // These two shades are used in the style sheet alone. They are changed copies, so the theme's
    // own colours keep their alpha.
    QColor bar = t.mutedText;
    bar.setAlphaF(0.55f);
    QColor disabledAccent = t.accent;
    disabledAccent.setAlphaF(0.35f);
    // The focus rule trades padding for border: 9 + 1 and 8 + 2 both make 10 px above and below,
    // 13 + 1 and 12 + 2 both make 14 px at the sides, so text stays put when a field gains focus.
    // A change to one of the two rules needs the same change in the other.
    t.styleSheet = QStringLiteral(
        "* { font-family: \"%font%\"; }"
        "QPushButton { min-height: %min%px; min-width: %min%px; padding: 0 20px; border-radius: 14px; border: none;"
        " background: %accent%; color: %onAccent%; font-weight: 600; }"
        "QPushButton:disabled { background: %accentDisabled%; }"
        "QPushButton[flat=\"true\"] { background: transparent; color: %accent%; }"
        "QPushButton[flat=\"true\"]:disabled { color: %muted%; }"
        "QPushButton[zoriChip=\"true\"], QToolButton[zoriChip=\"true\"] { min-height: 32px; padding: 4px 12px;"
        " border-radius: 16px; border: 1px solid %chip%; background: transparent; color: %text%; }"
        // A chosen chip is filled: it must read apart from the others of its group at a glance. It
        // keeps their weight: a chip is sized by the font of its plain state, bolder words are cut.
        "QPushButton[zoriChip=\"true\"]:checked, QToolButton[zoriChip=\"true\"]:checked {"
        " background: %accent%; border: 1px solid %accent%; color: %onAccent%; }"
        // A tab bar's current tab is filled as a chosen chip is.
        "QTabBar::tab { background: transparent; color: %text%; border: 1px solid %chip%; border-radius: 14px;"
        " padding: 6px 16px; margin: 4px; }"
        "QTabBar::tab:selected { background: %accent%; border: 1px solid %accent%; color: %onAccent%; }"
        "QFrame[zoriCard=\"true\"] { background: %card%; border: 1px solid %cardBorder%; border-radius: 16px; }"
        "QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateEdit, QTimeEdit {"
        " background: %input%; color: %text%; border: 1px solid %inputOutline%; border-radius: 12px;"
        " padding: 9px 13px; selection-background-color: %accent%; selection-color: %onAccent%; }"
        "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus, QSpinBox:focus,"
        " QDoubleSpinBox:focus, QDateEdit:focus, QTimeEdit:focus { border: 2px solid %accent%; padding: 8px 12px; }"
        // A widget under a style sheet leaves the palette it inherits aside, so labels, the symbol
        // buttons the kit tints (setTextTintedIcon) and the windows a page opens (dialogs, menus,
        // lists, tips) take their colours from here; a colour set with setTextColour names itself in
        // the widget's own sheet and wins over these.
        "QLabel, QToolButton[kitTintedIcon=\"true\"] { color: %text%; }"
        // The language picker's own style sheet draws its outline, so its text leaves the palette too.
        "QToolButton#kestrova-language-picker { color: %text%; }"
        "QDialog { background: %sheet%; color: %text%; }"
        "QMenu { background: %sheet%; color: %text%; border: 1px solid %cardBorder%; padding: 4px; }"
        "QMenu::item { padding: 6px 20px; border-radius: 8px; }"
        "QMenu::item:selected { background: %accent%; color: %onAccent%; }"
        "QMenu::item:disabled { color: %muted%; }"
        "QComboBox QAbstractItemView { background: %sheet%; color: %text%; border: 1px solid %cardBorder%;"
        " selection-background-color: %accent%; selection-color: %onAccent%; outline: 0; }"
        "QToolTip { background: %sheet%; color: %text%; border: 1px solid %cardBorder%; padding: 6px; }"
        "QScrollBar:vertical { background: transparent; width: 12px; margin: 2px; }"
        "QScrollBar:horizontal { background: transparent; height: 12px; margin: 2px; }"
        "QScrollBar::handle:vertical { background: %bar%; border-radius: 4px; min-height: 32px; }"
        "QScrollBar::handle:horizontal { background: %bar%; border-radius: 4px; min-width: 32px; }"
        "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %muted%; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: none; }");
    // A placeholder without a row here would stay in the sheet as text that Qt cannot parse. Both
    // percent signs belong to the name, so %card% does not match inside %cardBorder% and the rows
    // can stand in any order.
    const std::pair<const char *, QString> values[] = {
        {"%min%", QString::number(t.minButtonHeight)},
        {"%font%", t.fontFamily},
        {"%inputOutline%", rgba(t.inputOutline)},
        {"%accentDisabled%", rgba(disabledAccent)},
        {"%accent%", rgba(t.accent)},
        {"%onAccent%", rgba(t.onAccent)},
        {"%muted%", rgba(t.mutedText)},
        {"%chip%", rgba(t.chipOutline)},
        {"%bar%", rgba(bar)},
        {"%text%", rgba(t.text)},
        {"%cardBorder%", rgba(t.cardBorder)},
        {"%card%", rgba(t.card)},
        {"%input%", rgba(t.input)},
        {"%sheet%", rgba(t.sheet)},
    };
    for (const auto &[name, value] : values)
        t.styleSheet.replace(QLatin1String(name), value);
    return t;
}
} // namespace

// The local static is built on the first call, font registration included, and callers may keep
// the reference instead of copying the theme.
const ZoriTheme &ZoriLook::theme()
{
    static const ZoriTheme s_theme = makeTheme();
    return s_theme;
}

// A null page is ignored. The sheet has no background rule for a plain QWidget, so the page is
// filled from the palette's Window colour, which needs autoFillBackground. A style sheet the page
// already had is replaced.
void ZoriLook::applyTo(QWidget *page)
{
    if (!page)
        return;
    const ZoriTheme &t = theme();
    page->setPalette(t.palette);
    page->setAutoFillBackground(true);
    page->setStyleSheet(t.styleSheet);
}

namespace {
// Shared by the getter and the test setter below.
int &zoriBottomInset()
{
    static int s_inset = 0;
    return s_inset;
}
} // namespace

// The widget is not looked at, so null is accepted.
int ZoriLook::bottomInset(const QWidget *)
{
    return zoriBottomInset();
}

// Sends no notice: a shown ZoriSheet takes up the value when its panel rule or placeAction() next
// runs.
void ZoriLook::setBottomInsetForTesting(int inset)
{
    zoriBottomInset() = inset;
}

// Callers have to treat 0 as a jump to the end state, as ZoriPressScale does.
int ZoriLook::motion(const QWidget *, int ms)
{
    return ReducedMotion::platformRequested() ? 0 : ms;
}
