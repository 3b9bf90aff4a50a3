#include "features/report_cards/report_card_screen.h"

ReportCardScreen::ReportCardScreen(QString studentId, QWidget *parent)
    : QWidget(parent), m_studentId(std::move(studentId))
{
    setObjectName(QStringLiteral("ReportCardScreen"));
}

#include "moc_report_card_screen.cpp"
