#pragma once

#include "kit/family/family_colours.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QWidget;

// The light look of the child's player mode (its live frame and pages) and the encouragement screen:
// the "Sen" font, a scheme seeded from purple on a light page, heavy headlines and tall rounded buttons.
struct FamilyTheme
{
    QString fontFamily;
    QColor seed;
    QColor page;
    QColor surface;
    QColor primary;
    QColor onPrimary;
    QColor text;
    QColor mutedText;
    QColor outline;
    int headlineLarge = 36;
    int headlineMedium = 27;
    int title = 21;
    int bodyLarge = 17;
    int bodyMedium = 15;
    int minButtonHeight = 52;
    int buttonRadius = 18;
    QPalette palette;
    QString styleSheet;

    QFont font(int pixelSize, QFont::Weight weight = QFont::Normal) const;
};

class FamilyLook
{
public:
    static constexpr QRgb kSeed = FamilyColour::primary;

    // Built on each call.
    static FamilyTheme theme();
    // Gives `page` and its children the look.
    static void applyTo(QWidget *page);
};
