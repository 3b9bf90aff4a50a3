#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// How every parent screen reads a home lesson (a home task or an open lesson of a child, as a
// map; missing keys count as empty).

// "status", trimmed and lower-cased.
QString homeLessonStatus(const QVariantMap &task);
// Completed, or handed in.
bool homeLessonSubmitted(const QVariantMap &task);
// Still to be played: not handed in, not waiting to be sent, and in an open status.
bool homeLessonPlayable(const QVariantMap &task);
// What a child's card shows about home lessons: "assignmentId", "available", "completed",
// "submissionPending" and "isNew" of the first playable open lesson that is no home task, else of
// the first home task; none without either.
std::optional<QVariantMap> homeLessonPresentation(const QList<QVariantMap> &openLessons,
                                                  const QList<QVariantMap> &childTasks);
