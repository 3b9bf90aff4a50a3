/*
 * Keeps the learner's id and fills the widget with a "Report card" placeholder; no report data is
 * read here.
 */
#include "features/report_cards/report_card_screen.h"

#include "ui/placeholder_page.h"

ReportCardScreen::ReportCardScreen(QString studentId, QWidget *parent)
    : QWidget(parent), m_studentId(std::move(studentId))
{
    setObjectName(QStringLiteral("ReportCardScreen"));
    PlaceholderPage::frame(this, QStringLiteral("Report card"));
}

#include "moc_report_card_screen.cpp"
