#pragma once

#include <QJsonObject>
#include <QString>

// A learner as any backend sends it: the slug, and the object as received with "student_slug" set
// to that slug. Every other property is read from `raw` by key.
struct StudentDto
{
    // Empty when the object names none.
    QString slug;
    QJsonObject raw;

    // The slug is the first present (not null) of "student_slug", "slug" and "studentNumber", as
    // text, even when that is empty.
    static StudentDto fromJson(const QJsonObject &json);
    QJsonObject toJson() const { return raw; }
    bool operator==(const StudentDto &other) const = default;
};
