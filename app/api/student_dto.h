#pragma once

#include <QJsonObject>
#include <QString>

// A learner as the backends send it.
struct StudentDto
{
    QString slug;
    // The learner as received, so no field the backend sent is lost.
    QJsonObject raw;

    static StudentDto fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};
