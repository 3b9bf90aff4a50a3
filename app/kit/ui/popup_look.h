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
// surface, words and accent; elsewhere no ground or words (the popup keeps those it has), chosen in
// the centre's deep teal under white.
PopupColours popupColoursOver(const QWidget *opener);

// Called for every widget shown (the program's input guard does): a drop-down's opened list or a
// calendar that would choose in the platform's highlight under white words (3.69 : 1) takes the
// colours of its look, and takes them anew each time it opens, so it follows a change of look. A
// list opens in a window of its own that draws in the colours set on the list, never in the page's,
// so only a list given readable chosen colours of its own (by its screen or its look's style sheet)
// is left as it is; a calendar is left as it is when the colours it inherits can be read.
void givePopupItsLook(QWidget *shown);
