#include "kit/ui/check_box_look.h"

#include "kit/ui/colour_contrast.h"
#include "kit/ui/dark_page.h"
#include "kit/ui/sheet_colour.h"

#include <QCheckBox>
#include <QPalette>
#include <QString>

namespace {
constexpr const char *kDarkCheckBox = "kitDarkCheckBox";
constexpr const char *kDrawnSheet = "kitCheckBoxSheet";

// `colour` laid over `ground` at `share` of its strength.
QColor blended(const QColor &colour, const QColor &ground, double share)
{
    return QColor::fromRgbF(float(colour.redF() * share + ground.redF() * (1 - share)),
                            float(colour.greenF() * share + ground.greenF() * (1 - share)),
                            float(colour.blueF() * share + ground.blueF() * (1 - share)));
}

// The softer of the words' colour that still stands 3 : 1 off the ground.
QColor outlineOn(const QColor &words, const QColor &ground)
{
    for (const double share : {0.6, 0.75, 0.9}) {
        const QColor outline = blended(words, ground, share);
        if (contrastRatio(outline, ground) >= 3)
            return outline;
    }
    return words;
}

QString darkSheet(const QCheckBox *box)
{
    // The page's colours: the box's own palette is the platform's once it has a style sheet.
    const QPalette &palette = box->parentWidget() ? box->parentWidget()->palette() : box->palette();
    const QColor ground = palette.color(QPalette::Active, QPalette::Window);
    const QColor words = palette.color(QPalette::Active, QPalette::WindowText);
    const QColor outline = outlineOn(words, ground);
    // A page that sets only its active words leaves the platform's dark disabled words beside them.
    QColor offWords = palette.color(QPalette::Disabled, QPalette::WindowText);
    if (contrastRatio(offWords, ground) < 3)
        offWords = outlineOn(words, ground);
    const QColor off = outlineOn(offWords, ground);
    const QColor accent = palette.color(QPalette::Active, QPalette::Highlight);
    const QColor chosen = contrastRatio(accent, ground) >= 3 ? accent : outline;
    // A style sheet leaves the palette the box inherits aside: its words' colours are named too.
    return QStringLiteral("QCheckBox { color: %5; } QCheckBox:disabled { color: %6; }"
                          "QCheckBox::indicator { width: 14px; height: 14px; border: 2px solid %1; border-radius: 4px;"
                          " background: %2; }"
                          "QCheckBox::indicator:checked, QCheckBox::indicator:indeterminate { border-color: %3;"
                          " image: url(:/assets/images/icons/check.svg); }"
                          "QCheckBox::indicator:disabled { border-color: %4; }")
        .arg(sheetColour(outline), sheetColour(palette.color(QPalette::Active, QPalette::Base)), sheetColour(chosen),
             sheetColour(off), sheetColour(words), sheetColour(offWords));
}

// A style sheet above the box draws it in its own look: under it the box leaves the page's palette
// aside, which then says nothing of what is drawn.
bool drawnByAnotherLook(const QWidget *box)
{
    for (const QWidget *at = box->parentWidget(); at; at = at->parentWidget()) {
        const QString &sheet = at->styleSheet();
        if (!sheet.isEmpty())
            return true;
    }
    return false;
}

void decideCheckBox(QCheckBox *box)
{
    const bool kitDrawn = box->property(kDarkCheckBox).toBool();
    if (kitDrawn ? box->styleSheet() != box->property(kDrawnSheet).toString()
                 : !box->styleSheet().isEmpty() || drawnByAnotherLook(box))
        return;
    const bool dark = overADarkPage(box);
    const QString sheet = dark ? darkSheet(box) : QString();
    if (sheet == box->styleSheet())
        return;
    box->setProperty(kDarkCheckBox, dark);
    box->setProperty(kDrawnSheet, sheet);
    box->setStyleSheet(sheet);
}
} // namespace

void giveCheckBoxItsLook(QWidget *widget)
{
    if (auto *box = qobject_cast<QCheckBox *>(widget))
        decideCheckBox(box);
}

bool checkBoxLooksDark(const QWidget *widget)
{
    return widget && widget->property(kDarkCheckBox).toBool();
}
