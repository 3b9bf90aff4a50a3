#pragma once

#include <QColor>
#include <QIcon>

// Small line icons of the lesson screens, drawn in one colour so they follow the button they sit on.
namespace LessonIcons {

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
