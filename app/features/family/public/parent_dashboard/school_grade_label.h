#pragma once

#include <QString>

#include <optional>

// "School grade: Grade R" for 0, "School grade: Grade <n>" for 1 to 12; none for any other grade.
std::optional<QString> schoolGradeLabel(int grade);
