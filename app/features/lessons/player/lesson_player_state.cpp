/*
 * Resolves two fallback chains of the player record, the learner's slug and the story name to
 * show; slug candidates that are blank after trimming are skipped, while story texts are tested
 * untrimmed.
 */
#include "features/lessons/player/lesson_player_state.h"

#include "core/utils/json_read.h"

QString LessonPlayerState::resolvedStudentSlug() const
{
    for (const char *key : {"slug", "student_slug", "studentNumber"}) {
        const QString value = textOf(student.value(QLatin1String(key))).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return studentId.trimmed();
}

QString LessonPlayerState::displayStory() const
{
    if (storyLabel && !storyLabel->isEmpty())
        return *storyLabel;
    if (story && !story->isEmpty())
        return *story;
    return QStringLiteral("Not set");
}
