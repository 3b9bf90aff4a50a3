#pragma once

#include "features/lessons/player/lesson_summary.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

// The end of a lesson finish on the lesson player page `player`: the lesson-complete dialog and
// the hand-off to the arcade. The player counts as open while its navigator holds it.

// Shows the summary as a modal dialog over the player and completes once it is closed; does
// nothing when the player is not open. A failure of the dialog propagates.
QCoro::Task<> showMissionCompleteOverlay(QPointer<QWidget> player, LessonSummary summary, double accuracy,
                                         bool submitted, bool afrikaans = false);

// Opens "/arcade" for the learner over the player and completes when that page closes. Problems
// are shown as notices; it never fails.
QCoro::Task<> openLessonArcade(QPointer<QWidget> player, QVariantMap student, QString studentId);
