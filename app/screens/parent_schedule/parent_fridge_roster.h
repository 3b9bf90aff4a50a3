#pragma once

#include "features/schedule/parent_centre_lesson.h"

#include <QDate>
#include <QList>

// The lessons of one child that the printed week shows: not cancelled or removed, on a day of the
// week that starts at `weekStart`, each weekly booking once (the first wins), by weekday and then
// by start time.
QList<ParentCentreLesson> fridgeLessonsForWeek(const QList<ParentCentreLesson> &lessons, const QDate &weekStart);
