#pragma once

class QAbstractButton;
class QLabel;
class QWidget;

#include <initializer_list>

// How the family kit's parts read to assistive technology.

// A choice button announced as a button that is selected or not (not as a check box).
void markSelectableButton(QAbstractButton *button, bool selected);
bool isMarkedSelected(const QAbstractButton *button);
// Parts drawn inside a button: they let the pointer through to it and are hidden from assistive
// technology (null entries are passed over).
void markDecorativeParts(std::initializer_list<QWidget *> parts);
// A label announced as a heading. Call before the label gets its text, so no plain reading of it
// is kept.
void markHeading(QLabel *label);
