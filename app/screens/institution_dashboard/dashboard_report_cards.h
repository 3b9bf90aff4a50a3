#pragma once

#include "features/reports/report_cards/management/report_management_workspace.h"
#include "screens/institution_dashboard/institution_dashboard_students_providers.h"

#include <QObject>
#include <QPointer>
#include <QString>

class InstitutionDashboardState;
class QWidget;

// The Report Card tab: one report workspace for every learner of the centre, made afresh for
// another centre and given the new learners as they arrive.
class DashboardReportCards : public QObject
{
public:
    explicit DashboardReportCards(InstitutionDashboardState &state);
    ~DashboardReportCards() override;

    // The tab's body; it follows the state's changes while it lives.
    QWidget *buildTab();
    ReportManagementWorkspace *workspace() const { return m_workspace; }
    // Gives the workspace the state's learners; while the tab is hidden that waits until it is shown.
    void refreshTab();

private:

    InstitutionDashboardState &m_state;
    QPointer<QWidget> m_tabHost;
    QPointer<ReportManagementWorkspace> m_workspace;
    QString m_workspaceFranchiseId;
    // The learners the workspace was last given.
    StudentRows m_workspaceRows;
};
