#pragma once

class QWidget;

// Marks a purely decorative widget (a painted sky, a progress track) as invisible to assistive
// technology; its parent's own name and description still read out.
void hideFromScreenReaders(QWidget *widget);
bool isHiddenFromScreenReaders(const QWidget *widget);
