/*
 * Builds the family theme, with its font family, colours, palette and style sheet, and puts it on
 * a page. `theme` fills a fresh FamilyTheme from the colour constants, and `applyTo` hands its
 * parts to the widget. The palette and the sheet are made from the same colours, so a colour
 * changed in the theme before they are built reaches both.
 */
#include "kit/family/family_look.h"

#include "kit/family/family_colours.h"
#include "kit/shared/lesson/lesson_fonts.h"
#include "kit/ui/look_sheet.h"

#include <QWidget>

QFont FamilyTheme::font(int pixelSize, QFont::Weight weight) const
{
    QFont f(fontFamily);
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

FamilyTheme FamilyLook::theme()
{
    // Registration comes before the bundled family is asked for. If that name is empty, the font
    // is requested by the name "Sen" instead.
    LessonFonts::ensureRegistered();
    FamilyTheme t;
    const QString bundled = LessonFonts::bundledTextFamily();
    t.fontFamily = bundled.isEmpty() ? QStringLiteral("Sen") : bundled;
    t.seed = QColor::fromRgba(kSeed);
    // The primary colour is the seed itself, so changing `kSeed` recolours filled buttons, links
    // and selections together.
    t.primary = t.seed;
    t.onPrimary = QColor::fromRgba(FamilyColour::onPrimary);
    t.page = QColor::fromRgba(FamilyColour::page);
    t.surface = QColor::fromRgba(FamilyColour::surface);
    t.text = QColor::fromRgba(FamilyColour::text);
    t.mutedText = QColor::fromRgba(FamilyColour::mutedText);
    t.outline = QColor::fromRgba(FamilyColour::outline);

    // `p` refers to the palette inside `t`. Setting a role without a colour group sets it for
    // active, inactive and disabled widgets alike.
    QPalette &p = t.palette;
    p.setColor(QPalette::Window, t.page);
    p.setColor(QPalette::WindowText, t.text);
    p.setColor(QPalette::Base, t.surface);
    p.setColor(QPalette::AlternateBase, QColor::fromRgba(FamilyColour::alternateSurface));
    p.setColor(QPalette::Text, t.text);
    p.setColor(QPalette::PlaceholderText, t.mutedText);
    p.setColor(QPalette::Button, t.surface);
    p.setColor(QPalette::ButtonText, t.primary);
    p.setColor(QPalette::Highlight, t.primary);
    p.setColor(QPalette::HighlightedText, t.onPrimary);
    p.setColor(QPalette::Link, t.primary);
    p.setColor(QPalette::Mid, t.outline);

    // The first two arg calls fill %1 and %2 (52 and 18), then the seven strings fill %3 to %9 in
    // one pass. Markers are numbered by argument order, not by where they appear, so a new value
    // must keep that order. The flat rule comes after the general button rule and takes back its
    // minimum height.
    t.styleSheet =
        QStringLiteral("QPushButton { min-height: %1px; border-radius: %2px; padding: 0 22px; font-weight: 700;"
                       " background: %3; color: %4; border: none; }"
                       "QPushButton:disabled { background: %7; color: %6; }"
                       "QPushButton[familyOutlined=\"true\"] { background: transparent; color: %3; border: 1px solid %5; }"
                       "QPushButton[flat=\"true\"] { background: transparent; color: %3; min-height: 0; }"
                       // Under a style sheet a label leaves its inherited palette aside: labels and
                       // the windows a page opens name their colours here (setTextColour wins).
                       "QLabel { color: %8; }"
                       "QDialog, QMenu, QToolTip, QComboBox QAbstractItemView { background: %9; color: %8; }"
                       "QMenu::item:selected { background: %3; color: %4; }")
            .arg(t.minButtonHeight)
            .arg(t.buttonRadius)
            .arg(t.primary.name(), t.onPrimary.name(), t.outline.name(), t.mutedText.name(), lookSheet(QStringLiteral("%family.disabledSurface%")),
                 t.text.name(), t.surface.name());
    return t;
}

void FamilyLook::applyTo(QWidget *page)
{
    if (!page)
        return;
    const FamilyTheme t = theme();
    // Palette, font and sheet also reach the page's children. The fill makes the page paint its
    // Window colour, and setStyleSheet replaces any sheet the page had before.
    page->setPalette(t.palette);
    page->setFont(t.font(t.bodyMedium));
    page->setAutoFillBackground(true);
    page->setStyleSheet(t.styleSheet);
}
