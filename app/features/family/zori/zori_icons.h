#pragma once

#include <QIcon>
#include <QString>

// The family screens' symbols by name ("home", "rocket_launch", "lock", …): the built-in icons of
// :/assets/images/icons/. An unknown name gives a null icon.
QIcon zoriIcon(const QString &name);
