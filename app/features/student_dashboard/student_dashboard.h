#pragma once

#include <QWidget>
#include <QJsonObject>

// One learner's dashboard for centre staff.
class StudentDashboard : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QJsonObject studentData READ studentData CONSTANT)
public:
    explicit StudentDashboard(QJsonObject studentData, QWidget *parent = nullptr);

    const QJsonObject &studentData() const { return m_studentData; }

private:
    QJsonObject m_studentData;
};
