/*
 * Shows a framed placeholder page for the learner data it was given, and closes by popping itself
 * with a result.
 */
#include "features/student_dashboard/student_dashboard.h"

#include "core/routing/navigator.h"
#include "ui/placeholder_page.h"

StudentDashboard::StudentDashboard(QJsonObject studentData, bool openedFromCentre, QWidget *parent)
    : QWidget(parent), m_studentData(std::move(studentData)), m_openedFromCentre(openedFromCentre)
{
    setObjectName(QStringLiteral("StudentDashboard"));
    PlaceholderPage::frame(this, QStringLiteral("Student dashboard"));
}

void StudentDashboard::closeWithResult(bool changed)
{
    // Without a navigator around the page, the call does nothing.
    if (Navigator *navigator = Navigator::of(this))
        navigator->pop(changed);
}

#include "moc_student_dashboard.cpp"
