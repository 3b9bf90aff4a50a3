#pragma once

#include <QColor>

class QWidget;

// What a drop-down's opened list or a calendar draws in: its rows or days in `text` on `ground`,
// the chosen row, the row under the pointer and a calendar's month bar in `chosenText` on `chosen`.
struct PopupColours
{
    QColor ground;
    QColor text;
    QColor chosen;
    QColor chosenText;
};

// The colours of the look `opener` shows its popups over: inside a dashboard look, that look's
// surface, words and accent; elsewhere the opener's own ground and words, chosen in the centre's
// deep teal under white.
PopupColours popupColoursOver(const QWidget *opener);

// Called for every widget shown (the program's input guard does): a drop-down's opened list or a
// calendar whose chosen colours cannot be read (the platform's highlight under white words, 3.69 : 1)
// takes the colours of its look, and takes them anew each time it opens, so it follows a change of
// look. One whose look or screen gave it readable colours is left as it is.
void givePopupItsLook(QWidget *shown);
