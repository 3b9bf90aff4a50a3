/*
 * Shows a placeholder frame titled Create student and stores the franchise id, which the frame
 * does not use.
 */
#include "features/affiliated/institution_dashboard/create_student_screen.h"

#include "ui/placeholder_page.h"

CreateStudentScreen::CreateStudentScreen(QString franchiseId, QWidget *parent)
    : QWidget(parent), m_franchiseId(std::move(franchiseId))
{
    setObjectName(QStringLiteral("CreateStudentScreen"));
    PlaceholderPage::frame(this, QStringLiteral("Create student"));
}

#include "moc_create_student_screen.cpp"
