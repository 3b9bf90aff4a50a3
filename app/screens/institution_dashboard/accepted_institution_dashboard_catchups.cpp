#include "screens/institution_dashboard/accepted_institution_dashboard.h"

#include "screens/institution_dashboard/institution_catchup_section.h"

QWidget *AcceptedInstitutionDashboard::buildCatchupTab()
{
    m_catchupSection = new InstitutionCatchupSection(m_state);
    return m_catchupSection;
}
