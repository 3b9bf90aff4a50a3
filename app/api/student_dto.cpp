/*
 * Takes a learner's slug from one of four keys and keeps the whole object, so toJson returns the
 * received fields with the slug under "slug".
 */
#include "api/student_dto.h"

#include "utils/json_read.h"

StudentDto StudentDto::fromJson(const QJsonObject &json)
{
    StudentDto student;
    student.slug = json::textOr(json, {QStringLiteral("slug"), QStringLiteral("studentSlug"), QStringLiteral("student_slug"),
                                       QStringLiteral("id")});
    student.raw = json;
    return student;
}

QJsonObject StudentDto::toJson() const
{
    QJsonObject json = raw;
    json.insert(QStringLiteral("slug"), slug);
    return json;
}
