#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QWidget;

// The family hub's dark look: navy pages and surfaces, the Zori lilac accent beside the child,
// learning, Revez and rewards accents, bordered rounded cards, filled inputs with a thin outline
// and a lilac focus border, buttons at least 48 x 48 and outlined chips, all in the "Sen" font.
// Cards are QFrames with the property zoriCard=true, chips buttons with zoriChip=true.
struct ZoriTheme
{
    QColor page;
    QColor sheet;
    QColor card;
    QColor cardBorder;
    QColor input;
    QColor accent;
    QColor onAccent;
    QColor text;
    QColor mutedText;
    QColor chipOutline;
    QColor inputOutline;
    QColor child;
    QColor learning;
    QColor revez;
    QColor rewards;
    QColor error;
    QString fontFamily;
    // The backdrop's diagonal gradient, top left to bottom right.
    QColor backdropStart;
    QColor backdropMiddle;
    QColor backdropEnd;
    int minButtonHeight = 48;
    QPalette palette;
    QString styleSheet;
};

class ZoriLook
{
public:
    // One theme for the whole process, made on first use and never changed.
    static const ZoriTheme &theme();
    // Gives `page` and everything in it the theme.
    static void applyTo(QWidget *page);
    // The duration of a family animation of `ms`: 0 only when the platform asks for reduced
    // motion (the low-power switch leaves family motion as it is).
    static int motion(const QWidget *widget, int ms = 180);
    // The part of the window an on-screen keyboard covers at the bottom: none on the desktop.
    static int bottomInset(const QWidget *widget);
    static void setBottomInsetForTesting(int inset);
};
