#pragma once

class QWidget;

// Called for every check box shown and on each change of its colours (the program's input guard
// does): the platform draws a tick box's outline a shade darker than the page's ground, which on a
// dark page is not seen (1.3 : 1). A check box over a dark page draws its box outlined in its words'
// colour (at least 3 : 1 against its ground), ticked in white on its field; over a light page it is
// the platform's again. A box a look's style sheet draws is left to it.
void giveCheckBoxItsLook(QWidget *widget);

// Whether the kit drew `widget`, a check box, in its dark look (tests read it).
bool checkBoxLooksDark(const QWidget *widget);
