/*
 * Dresses a widget in the Arcade's palette and font and builds the small styled parts its screens
 * share. Category colours come from fixed ArcadeColour constants, while the bar button style reads
 * ZoriLook's theme at the moment of the call, so a string already built does not follow a later
 * theme change.
 */
#include "features/arcade/hub/platform/arcade_hub_theme.h"

#include "features/arcade/hub/platform/models/arcade_category.h"
#include "kit/zori/zori_look.h"
#include "kit/ui/plain_label.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QWidget>

#include <algorithm>
#include <array>

void applyArcadeTheme(QWidget *widget)
{
    // The family look goes on first. Palette and font are then read back from the widget, so just
    // the roles and the font family set below depart from it.
    ZoriLook::applyTo(widget);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Highlight, QColor::fromRgba(ArcadeColour::mint));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    palette.setColor(QPalette::Button, QColor::fromRgba(ArcadeColour::control));
    palette.setColor(QPalette::ButtonText, QColor::fromRgba(ArcadeColour::text));
    palette.setColor(QPalette::Base, QColor::fromRgba(ArcadeColour::control));
    palette.setColor(QPalette::Text, QColor::fromRgba(ArcadeColour::text));
    palette.setColor(QPalette::WindowText, QColor::fromRgba(ArcadeColour::text));
    palette.setColor(QPalette::Link, QColor::fromRgba(ArcadeColour::gold));
    widget->setPalette(palette);
    QFont font = widget->font();
    font.setFamily(QStringLiteral("Sen"));
    widget->setFont(font);
}

QString arcadeBarButtonStyle()
{
    const ZoriTheme &look = ZoriLook::theme();
    return QStringLiteral("QToolButton { color: white; border: none; border-radius: 12px; padding: 4px 8px; }"
                          "QToolButton:checked { background: %1; color: %2; }")
        .arg(look.accent.name(), look.onAccent.name());
}

QColor arcadeCategoryColour(ArcadeCategory category)
{
    static constexpr std::array<QRgb, 5> colours = {ArcadeColour::mint, ArcadeColour::butter,
                                                    ArcadeColour::categoryLilac, ArcadeColour::categoryBlue,
                                                    ArcadeColour::coral};
    // The modulo keeps the index inside the table: a category at position 5 gives 5 % 5 = 0 and
    // takes mint again.
    return QColor::fromRgba(colours[std::size_t(category) % colours.size()]);
}

QLabel *arcadeLabel(const QString &text, QWidget *parent, const QString &objectName, const QString &css, bool wrap)
{
    QLabel *label = plainLabel(text, parent, objectName);
    label->setWordWrap(wrap);
    label->setStyleSheet(css);
    return label;
}

QProgressBar *arcadeBar(double fraction, const QColor &fill, const QColor &track, int height, const QString &objectName,
                        QWidget *parent)
{
    constexpr int kSteps = 1000;
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(objectName);
    bar->setRange(0, kSteps);
    // Adding 0.5 before the cut to int rounds to the nearest step: 0.3337 gives 333.7 + 0.5 =
    // 334.2, so 334.
    bar->setValue(int(std::clamp(fraction, 0.0, 1.0) * kSteps + 0.5));
    bar->setTextVisible(false);
    bar->setFixedHeight(height);
    // The track keeps its alpha through rgba(), while name() writes the fill as #RRGGBB without
    // alpha. Both uses of %6 get the same radius, half the height in whole pixels: a height of 7
    // gives 3.
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: rgba(%1, %2, %3, %4); border: none; border-radius: %6px; }"
                                      "QProgressBar::chunk { background: %5; border-radius: %6px; }")
                           .arg(track.red())
                           .arg(track.green())
                           .arg(track.blue())
                           .arg(track.alpha())
                           .arg(fill.name())
                           .arg(height / 2));
    return bar;
}
