/*
 * Converts a home lesson's saved settings into learner record fields or launch overrides. Both
 * public functions first go through homeLessonSavedSettings(), which gathers the mixed names under
 * the record fields and lets lessonSettingsFromStudent() turn those into lesson keys. One then
 * maps the keys back to record fields, the other renames them through the alias table.
 */
#include "features/lessons/player/home_lesson_playback.h"

#include "data/models/lesson_settings.h"

#include <QHash>

namespace {

// Lesson keys the lesson launch accepts under another name.
const QHash<QString, QString> &playbackOverrideKeys()
{
    static const QHash<QString, QString> s_aliases{
        {QStringLiteral("percepReadingFile"), QStringLiteral("perceptReadingStory")},
        {QStringLiteral("percepReadingSpeed"), QStringLiteral("perceptReadingWpm")},
        {QStringLiteral("percepReadingMethod"), QStringLiteral("perceptReadingMethod")},
        {QStringLiteral("percepSpellingFile"), QStringLiteral("perceptSpellingStory")},
        {QStringLiteral("percepSpellingSpeedMs"), QStringLiteral("perceptSpellingMs")},
        {QStringLiteral("percepSpellingAdvFile"), QStringLiteral("perceptSpellingAdvStory")},
        {QStringLiteral("percepSpellingAdvSpeedMs"), QStringLiteral("perceptSpellingAdvMs")},
        {QStringLiteral("ticketType"), QStringLiteral("ticketMode")},
    };
    return s_aliases;
}

QString playbackKeyOf(const QString &lessonKey)
{
    // A key without an alias is returned as it is.
    return playbackOverrideKeys().value(lessonKey, lessonKey);
}

// The saved map read as a learner record, whatever names it used, then as lesson settings.
QVariantMap homeLessonSavedSettings(const QVariantMap &saved)
{
    // Starting from the whole saved map keeps entries that no field claims available to
    // lessonSettingsFromStudent().
    QVariantMap record = saved;
    for (const LessonSettingField &field : lessonSettingFields()) {
        QStringList names{field.recordField, field.lessonKey};
        if (const auto alias = playbackOverrideKeys().constFind(field.lessonKey); alias != playbackOverrideKeys().cend())
            names.append(alias.value());
        for (const QString &name : names) {
            const QVariant value = saved.value(name);
            // A value that is not present does not end the search: with the first two names
            // absent, perceptReadingStory set to FOX is stored under the field paired with
            // percepReadingFile.
            if (isLessonSettingPresent(value)) {
                record.insert(field.recordField, value);
                break;
            }
        }
    }
    return lessonSettingsFromStudent(record);
}

} // namespace

QVariantMap homeLessonStudentSettings(const QVariantMap &saved)
{
    const QVariantMap settings = homeLessonSavedSettings(saved);
    QVariantMap student;
    for (const LessonSettingField &field : lessonSettingFields()) {
        const auto it = settings.constFind(field.lessonKey);
        if (it != settings.cend())
            student.insert(field.recordField, it.value());
    }
    // The language is stored under its own record name, apart from the field loop.
    const auto language = settings.constFind(QStringLiteral("language"));
    if (language != settings.cend())
        student.insert(QStringLiteral("learning_language"), language.value());
    return student;
}

QVariantMap homeLessonPlaybackOverrides(const QVariantMap &saved)
{
    const QVariantMap settings = homeLessonSavedSettings(saved);
    QVariantMap overrides;
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        overrides.insert(playbackKeyOf(it.key()), it.value());
    return overrides;
}
