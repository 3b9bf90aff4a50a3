#pragma once

class QWidget;

// Dialogs and sheets open outside the widgets that carry their page's look: a dialog is a window
// of its own, which no palette reaches, and a sheet lies over the whole window. Opened from a dark
// page (the dashboards' colourful look, the family look), such a surface would draw the platform's
// light grey. These give it the look of the page it opens over instead.

// Whether the page `opener` shows is drawn in a dark look: the look found at or above `opener`,
// else the first one shown inside it (a route's page holds its dashboard's look inside).
bool opensOverADarkLook(const QWidget *opener);

// Gives `surface` the dark look of the page `opener` shows, if it shows one; else leaves it.
void giveSurfaceTheLookOf(QWidget *surface, const QWidget *opener);

// For a page of the staff dashboards that stands on the navigator beside them, outside their look
// (the story builder): the dashboards' look of the day, dark in the colourful one, following a change.
void giveDashboardPageItsLook(QWidget *page);

// For a standard control a screen leaves in the platform's colours on a page that may be dark (a
// day bar's buttons, a search field, a row of chips): the dashboards' dark look for its fill, words
// and placeholder while its page is dark, the platform's while it is light, following a change of
// the dashboard's look. Decided when it is shown.
void giveControlItsPageLook(QWidget *control);

// Called for every widget shown (the program's input guard does): a button that shows only a symbol
// (an icon, an arrow, a "←") and that no style sheet draws, shown on a dark page or under a dashboard's
// look, takes its page's look as giveControlItsPageLook gives it, instead of the platform's light
// square; a dark icon of its is drawn in its words' colour.
void giveSymbolButtonItsPageLook(QWidget *shown);

// Takes back the look giveSurfaceTheLookOf gave `surface` once something else gave it a style sheet
// (not the look's own): the surface is then its screen's to style.
void withdrawSurfaceLook(QWidget *surface);

// Called for every widget polished and shown (the program's input guard does): a dialog window that
// nobody styled (no style sheet or window colour of its own, none of a look above it) takes the look
// of the page it opens over, once, when it is first polished or shown.
void giveDialogItsLook(QWidget *shown);

// Whether the kit gave `surface` its page's look (tests read it).
bool surfaceTookItsPageLook(const QWidget *surface);
bool controlTookADarkLook(const QWidget *control);
