#pragma once

#include <qcoro/qcorotask.h>

// Settles the lesson rewards a learner earned but the rewards service has not confirmed yet.
class LessonRewardCoordinator
{
public:
    LessonRewardCoordinator() = default;

    // Runs the recovery of every learner of the signed-in reward scope that has unsettled lesson
    // rewards, one learner after another, stopping when the scope changes. Nothing without a scope.
    QCoro::Task<> recoverPending();
};
