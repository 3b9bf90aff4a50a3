#pragma once

#include "features/records/schedule/parent_centre_lesson.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>

#include <qcoro/qcorotask.h>

// The printable one-week poster of a family's centre lessons as PDF bytes. Fails only when the
// bundled fonts or background, or the document itself, cannot be made; a missing logo, avatar or
// achievement list leaves that part out.
QCoro::Task<QByteArray> buildParentFridgeRoster(ParentScheduleBranding branding, QString centreName,
                                                QHash<QString, QList<ParentCentreLesson>> lessonsByStudent,
                                                QList<ParentScheduleStudent> students, QDate weekStart);

// The bytes of a picture the poster shows: a bundled asset ("assets/…"), one GET of an http(s)
// address (status 200, at most 5 MiB), or a file inside the app's own data or cache folder. Any
// other source, or any failure, throws StateError "Image unavailable".
QCoro::Task<QByteArray> fridgeRosterPictureBytes(QString source);

// The lessons of one child that the printed week shows: not cancelled or removed, on a day of the
// week that starts at `weekStart`, each weekly booking once (the first wins), by weekday and then
// by start time.
QList<ParentCentreLesson> fridgeLessonsForWeek(const QList<ParentCentreLesson> &lessons, const QDate &weekStart);
