#include "features/student_dashboard/student_dashboard.h"

#include "ui/placeholder_page.h"

StudentDashboard::StudentDashboard(QJsonObject studentData, QWidget *parent)
    : QWidget(parent), m_studentData(std::move(studentData))
{
    setObjectName(QStringLiteral("StudentDashboard"));
    PlaceholderPage::frame(this, QStringLiteral("Student dashboard"));
}

#include "moc_student_dashboard.cpp"
