#pragma once

#include <QString>

// A slug as people and older records write it, reduced to the slug itself: blanks around it, a
// leading "zentaro:" and braces around it (when something lies between them) are dropped.
QString cleanSlug(const QString &text);
