#pragma once

#include <QColor>

class QLabel;
class QString;
class QWidget;
enum class ArcadeCategory;

// The Arcade look over the family theme: Sen, and the Arcade's four colours.
void applyArcadeTheme(QWidget *widget);

// A category's colour on pills, icons and cards: the category's position picks one of five.
QColor arcadeCategoryColour(ArcadeCategory category);

// A plain-text label with its own name and style sheet, wrapping unless `wrap` is false.
QLabel *arcadeLabel(const QString &text, QWidget *parent, const QString &objectName, const QString &css,
                    bool wrap = true);
