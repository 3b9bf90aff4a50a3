#include "features/affiliated/institution_dashboard/create_student_screen.h"

CreateStudentScreen::CreateStudentScreen(QString franchiseId, QWidget *parent)
    : QWidget(parent), m_franchiseId(std::move(franchiseId))
{
    setObjectName(QStringLiteral("CreateStudentScreen"));
}

#include "moc_create_student_screen.cpp"
