/*
 * Copies the present lesson settings of a learner record, plus its learning language, into a
 * smaller map.
 */
#include "features/lessons/player/home_lesson_snapshot.h"

#include "data/models/lesson_settings.h"

QVariantMap homeLessonSettingsSnapshot(const QVariantMap &record)
{
    QVariantMap snapshot;
    const QString learningLanguage = QStringLiteral("learning_language");
    if (isLessonSettingPresent(record.value(learningLanguage)))
        snapshot.insert(learningLanguage, record.value(learningLanguage));
    for (const LessonSettingField &field : lessonSettingFields()) {
        const QVariant value = record.value(field.recordField);
        // Absent settings leave no key, so a reader can tell them from saved ones.
        if (isLessonSettingPresent(value))
            snapshot.insert(field.recordField, value);
    }
    return snapshot;
}
