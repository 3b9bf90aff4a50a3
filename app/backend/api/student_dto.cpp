#include "backend/api/student_dto.h"

#include "core/utils/json_read.h"

StudentDto StudentDto::fromJson(const QJsonObject &json)
{
    StudentDto student;
    student.slug = textOf(json::firstPresent(json, {"student_slug", "slug", "studentNumber"}));
    student.raw = json;
    student.raw.insert(QStringLiteral("student_slug"), student.slug);
    return student;
}
