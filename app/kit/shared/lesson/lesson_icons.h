#pragma once

#include <QColor>
#include <QIcon>

#include <functional>

class QPainter;

// Small line icons of the lesson screens, drawn in one colour so they follow the button they sit on.
namespace LessonIcons {

// An icon drawn by `draw` on a 24-unit square with a round `colour` pen, for icons of the same look
// that this set does not hold.
QIcon drawn(const QColor &colour, const std::function<void(QPainter &)> &draw);

QIcon play(const QColor &colour);
QIcon replay(const QColor &colour);
QIcon moreDots(const QColor &colour);
QIcon arrowBack(const QColor &colour);
QIcon arrowForward(const QColor &colour);
QIcon spellCheck(const QColor &colour);
QIcon check(const QColor &colour);
QIcon checkCircle(const QColor &colour);
QIcon info(const QColor &colour);
QIcon rocket(const QColor &colour);

} // namespace LessonIcons
