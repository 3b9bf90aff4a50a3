#pragma once

#include <QVariantMap>

#include <optional>

class ArcadeProfile
{
public:
    // The school grade of a learner or child record: "school_grade", else "grade", read as
    // "Grade 3", "graad 3", "Gr 3", "3" or "R" (Grade R is 0); none for anything else. Never throws.
    static std::optional<int> schoolGrade(const QVariantMap &record);
};
