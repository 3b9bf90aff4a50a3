/*
 * Picks the label by range, 0 first and then 1 to 12, so -1 and 13 reach nullopt.
 */
#include "features/family/public/parent_dashboard/school_grade_label.h"

std::optional<QString> schoolGradeLabel(int grade)
{
    if (grade == 0)
        return QStringLiteral("School grade: Grade R");
    if (grade >= 1 && grade <= 12)
        return QStringLiteral("School grade: Grade %1").arg(grade);
    return std::nullopt;
}
