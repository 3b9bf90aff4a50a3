#pragma once

class QWidget;

// Called for every scroll bar shown and on each change of its colours (the program's input guard
// does): a scroll bar over a dark page (inside the dashboards' colourful look, or on a page that
// sets light words for itself) is drawn dark, a thin light handle on a clear groove, instead of the
// platform's light grey; over a light page it is the platform's again. A bar a look's style sheet
// draws (the family look's) is left to it.
void giveScrollBarItsLook(QWidget *widget);

// Whether the kit drew `widget`, a scroll bar, in its dark look (tests read it).
bool scrollBarLooksDark(const QWidget *widget);
