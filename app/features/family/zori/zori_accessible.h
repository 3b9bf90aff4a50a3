#pragma once

class QAbstractButton;
class QLabel;

// How the family kit's parts read to assistive technology.

// A choice button announced as a button that is selected or not (not as a check box).
void markSelectableButton(QAbstractButton *button, bool selected);
bool isMarkedSelected(const QAbstractButton *button);
// A label announced as a heading. Call before the label gets its text, so no plain reading of it
// is kept.
void markHeading(QLabel *label);
