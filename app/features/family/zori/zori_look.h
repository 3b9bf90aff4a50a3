#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QWidget;

// The family hub's dark look: navy pages and sheets, a lilac accent, bordered rounded cards,
// filled dark inputs with a lilac focus border, buttons at least 48 high and outlined chips.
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
};
