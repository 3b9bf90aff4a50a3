#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// How a learner record's stored value becomes a lesson setting.
enum class LessonSettingRule {
    copied,   // the stored value, whatever its type
    number,   // a rounded integer; an unreadable value leaves the setting out
    flag,     // true only for true, 1, "1" or "true"
    sections, // a parsed section selection; none leaves the setting out
};

// One learner record field and the lesson key it is read into.
struct LessonSettingField
{
    QString recordField;
    QString lessonKey;
    LessonSettingRule rule;
};

// There and not null (a JSON null counts as null); blank text is present.
bool isLessonSettingPresent(const QVariant &value);

// The 24 lesson settings of a learner record, in the order they are read.
const QList<LessonSettingField> &lessonSettingFields();

// The learner record's lesson programme under lesson keys. Holds only the keys whose field has a
// usable value; defaults belong to the lesson launch. "language" prefers the record's
// "learning_language" over "online_language".
QVariantMap lessonSettingsFromStudent(const QVariantMap &record);
