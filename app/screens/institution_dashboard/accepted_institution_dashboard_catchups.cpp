/*
 * Builds the Catch up page without a parent; m_bodies adopts it when added.
 */
#include "screens/institution_dashboard/accepted_institution_dashboard.h"

#include "screens/institution_dashboard/centre_catchup_section.h"

QWidget *AcceptedInstitutionDashboard::buildCatchupTab()
{
    m_catchupSection = new CentreCatchupSection(m_state);
    return m_catchupSection;
}
