/*
 * Frames a placeholder page with an English and an Afrikaans title and shows the given section on
 * it.
 */
#include "features/support/parent_bug_report_screen.h"

#include "ui/placeholder_page.h"

#include <QLabel>
#include <QVBoxLayout>

ParentBugReportScreen::ParentBugReportScreen(QString section, QWidget *parent) : QWidget(parent), m_section(std::move(section))
{
    setObjectName(QStringLiteral("ParentBugReportScreen"));
    PlaceholderPage::frame(this, QStringLiteral("Report a problem"), QStringLiteral("Rapporteer ’n probleem"));
    auto *where = new QLabel(m_section, this);
    where->setObjectName(QStringLiteral("parent-bug-report-section"));
    where->setTextFormat(Qt::PlainText);
    // frame() has to run first, since this needs a QVBoxLayout on the widget; index 1 makes the
    // label its second item.
    qobject_cast<QVBoxLayout *>(layout())->insertWidget(1, where);
}

#include "moc_parent_bug_report_screen.cpp"
