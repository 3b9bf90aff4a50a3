#pragma once

#include <QColor>

class QLabel;
class QProgressBar;
class QString;
class QWidget;
enum class ArcadeCategory;

// The Arcade look over the family theme: Sen, and the Arcade's four colours.
void applyArcadeTheme(QWidget *widget);

// The hub's bottom bars: light words on the galaxy backdrop, the chosen entry filled as the look
// fills a chosen chip, so it reads apart from the others at a glance.
QString arcadeBarButtonStyle();

// The hub's text buttons on the galaxy backdrop ("Your profile", "Ready for School"): light words on a
// dark ground of their own, which keeps them readable where a planet is drawn behind them. Under the
// hub's style sheet a tool button's words leave the palette, so each names its colour.
inline const char *const kArcadeTextButtonStyle =
    "QToolButton { color: white; background: %zori.page/0.6%; border: none; border-radius: 12px;"
    " padding: 4px 10px; font-weight: 600; }"
    "QToolButton:hover { background: %zori.page/0.85%; }";

// A category's colour on pills, icons and cards: the category's position picks one of five.
QColor arcadeCategoryColour(ArcadeCategory category);

// A plain-text label with its own name and style sheet, wrapping unless `wrap` is false.
QLabel *arcadeLabel(const QString &text, QWidget *parent, const QString &objectName, const QString &css,
                    bool wrap = true);

// A thin rounded bar without text, filled to `fraction` (held within 0..1) in `fill` on `track`.
QProgressBar *arcadeBar(double fraction, const QColor &fill, const QColor &track, int height, const QString &objectName,
                        QWidget *parent = nullptr);
