#pragma once
// Small value rules shared by the database files.

#include "utils/json_read.h"

#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace dbvalues {

inline const QString kStudentsTable = QStringLiteral("students");
inline const QString kStudentSlugColumn = QStringLiteral("student_slug");
inline const QString kLessonSectionsColumn = QStringLiteral("online_lesson_sections");

// Absent or SQL NULL.
inline bool isNone(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// The store means the empty text where a value is missing, never SQL NULL.
inline QString storedText(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

inline QString jsonText(const QVariantMap &map)
{
    return QString::fromUtf8(json::compact(QJsonObject::fromVariantMap(map)));
}

} // namespace dbvalues
