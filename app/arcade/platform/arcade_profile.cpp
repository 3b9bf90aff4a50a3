/*
 * Reads a learner's school grade from a loosely filled record as a number from 0 to 12.
 */
#include "arcade/platform/arcade_profile.h"

#include <QRegularExpression>
#include <QVariant>

std::optional<int> ArcadeProfile::schoolGrade(const QVariantMap &record)
{
    static const QRegularExpression gradePattern(QStringLiteral("^(?:(?:grade|graad|gr)\\s+)?(r|[0-9]|1[0-2])$"));
    QVariant value = record.value(QStringLiteral("school_grade"));
    // "grade" counts only when "school_grade" is absent or null; an unreadable "school_grade" such
    // as "abc" gives none.
    if (!value.isValid() || value.isNull())
        value = record.value(QStringLiteral("grade"));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    // A prefix needs a space after it: "Gr 3" is read, "gr3" is not.
    const QRegularExpressionMatch match = gradePattern.match(value.toString().trimmed().toLower());
    if (!match.hasMatch())
        return std::nullopt;
    const QString grade = match.captured(1);
    return grade == QLatin1String("r") ? 0 : grade.toInt();
}
