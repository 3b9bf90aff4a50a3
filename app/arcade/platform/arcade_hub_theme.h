#pragma once

#include <QColor>

class QLabel;
class QProgressBar;
class QString;
class QWidget;
enum class ArcadeCategory;

// The Arcade look over the family theme: Sen, and the Arcade's four colours.
void applyArcadeTheme(QWidget *widget);

// The hub's bottom bars: light words on the galaxy backdrop, the chosen entry on a faint light ground.
inline const char *const kArcadeBarButtonStyle =
    "QToolButton { color: white; border: none; border-radius: 12px; padding: 4px 8px; }"
    "QToolButton:checked { background: rgba(255, 255, 255, 0.16); }";

// A category's colour on pills, icons and cards: the category's position picks one of five.
QColor arcadeCategoryColour(ArcadeCategory category);

// A plain-text label with its own name and style sheet, wrapping unless `wrap` is false.
QLabel *arcadeLabel(const QString &text, QWidget *parent, const QString &objectName, const QString &css,
                    bool wrap = true);

// A thin rounded bar without text, filled to `fraction` (held within 0..1) in `fill` on `track`.
QProgressBar *arcadeBar(double fraction, const QColor &fill, const QColor &track, int height, const QString &objectName,
                        QWidget *parent = nullptr);
