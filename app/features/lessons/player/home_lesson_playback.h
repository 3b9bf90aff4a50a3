#pragma once

#include <QVariantMap>

// Two views of a home lesson's saved settings. The saved map may hold learner record fields,
// lesson keys, launch override keys or a mix; a field wins over its lesson key, which wins over
// its override key.

// The saved settings in learner record form, plus "learning_language" when a language is set.
QVariantMap homeLessonStudentSettings(const QVariantMap &saved);

// The saved settings as lesson launch overrides: lesson keys, eight of them under their override
// names ("percepReadingFile" as "perceptReadingStory", "ticketType" as "ticketMode", ...).
QVariantMap homeLessonPlaybackOverrides(const QVariantMap &saved);
