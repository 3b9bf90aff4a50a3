#pragma once
// Small value rules shared by the database files.

#include "core/utils/json_read.h"

#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <limits>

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

// a + b, held at the 64-bit limits instead of wrapping.
inline qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

inline QString jsonText(const QVariantMap &map)
{
    return QString::fromUtf8(json::compact(QJsonObject::fromVariantMap(map)));
}

} // namespace dbvalues
