#include "features/schedule/parent_reports_screen.h"

ParentReportsScreen::ParentReportsScreen(QString studentId, QString studentName, QWidget *parent)
    : QWidget(parent), m_studentId(std::move(studentId)), m_studentName(std::move(studentName))
{
    setObjectName(QStringLiteral("ParentReportsScreen"));
}

#include "moc_parent_reports_screen.cpp"
