#pragma once

#include <QVariantMap>

// The lesson programme a lesson sent home keeps, in learner record form: "learning_language" (when
// present) and every present lesson setting field of the record under its own name.
QVariantMap homeLessonSettingsSnapshot(const QVariantMap &record);
