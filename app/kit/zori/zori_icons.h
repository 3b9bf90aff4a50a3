#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// The family screens' symbols by name ("home", "rocket_launch", "lock", …): the built-in icons of
// :/assets/images/icons/ (or a desktop name the program draws, see programIcon). An unknown name gives
// a null icon.
QIcon zoriIcon(const QString &name);
// `icon` drawn at `size` points in one colour, for a screen of `ratio` device pixels per point.
QPixmap zoriTintedPixmap(const QIcon &icon, int size, const QColor &colour, qreal ratio);
