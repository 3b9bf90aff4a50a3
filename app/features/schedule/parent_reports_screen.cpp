/*
 * Keeps the learner's id and name and an optional report id for its accessors, then has
 * PlaceholderPage frame the widget under the title Reports.
 */
#include "features/schedule/parent_reports_screen.h"

#include "ui/placeholder_page.h"

ParentReportsScreen::ParentReportsScreen(QString studentId, QString studentName, std::optional<QString> refId,
                                         QWidget *parent)
    : QWidget(parent), m_studentId(std::move(studentId)), m_studentName(std::move(studentName)), m_refId(std::move(refId))
{
    setObjectName(QStringLiteral("ParentReportsScreen"));
    PlaceholderPage::frame(this, QStringLiteral("Reports"));
}

#include "moc_parent_reports_screen.cpp"
