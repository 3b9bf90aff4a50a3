#include "features/student_dashboard/student_dashboard.h"

StudentDashboard::StudentDashboard(QJsonObject studentData, QWidget *parent)
    : QWidget(parent), m_studentData(std::move(studentData))
{
    setObjectName(QStringLiteral("StudentDashboard"));
}

#include "moc_student_dashboard.cpp"
