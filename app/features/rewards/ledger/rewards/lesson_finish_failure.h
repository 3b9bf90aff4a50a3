#pragma once

#include <QString>

#include <exception>

// The stages of a lesson finish, in the order they run.
enum class LessonFinishStage { progress = 0, account = 1, rewards = 2, results = 3, sync = 4, summary = 5 };

// "progress", "account", ...
QString lessonFinishStageName(LessonFinishStage stage);
// "LessonFinishStage.<name>".
QString toString(LessonFinishStage stage);
// The stage as support codes name it: the name in upper case.
QString lessonFinishStageCode(LessonFinishStage stage);

// The one sentence a learner sees when the finish failed in `stage`: what went wrong, what to do,
// and a code support can look up. Never throws.
QString lessonFinishFailure(const std::exception_ptr &error, LessonFinishStage stage);
