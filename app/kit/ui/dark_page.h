#pragma once

class QWidget;

// Whether `widget` stands on a dark page: the nearest page around it that says what it is, a
// dashboard look by its mode, a page that sets its words' colour by that colour (light words stand
// on a dark ground). Style sheets leave the palette a widget inherits aside, so only a palette a
// page set is read, and no further than `widget`'s window.
bool overADarkPage(const QWidget *widget);
