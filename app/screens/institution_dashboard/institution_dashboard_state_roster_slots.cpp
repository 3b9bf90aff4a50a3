#include "screens/institution_dashboard/institution_dashboard_state.h"

// Adding learners to a slot, moving them between slots, a slot's class session, the roster's
// teaching-space link and the roster time.

QCoro::Task<> InstitutionDashboardState::openAddToSlotDialog(int)
{
    co_return;
}

QCoro::Task<> InstitutionDashboardState::assignStudentsToSlot(int, QStringList)
{
    co_return;
}

QCoro::Task<> InstitutionDashboardState::moveStudentToSlot(QString, int, int)
{
    co_return;
}

QCoro::Task<> InstitutionDashboardState::openSlotSessionSheet(int)
{
    co_return;
}

QCoro::Task<> InstitutionDashboardState::saveRosterSlotSessionAssignment(InstitutionTimetableState, int, QString)
{
    co_return;
}

QCoro::Task<> InstitutionDashboardState::openRosterTeachingSpaceLinkSheet()
{
    co_return;
}

QCoro::Task<> InstitutionDashboardState::saveRosterTeachingSpaceLink(InstitutionTimetableState, TeachingSpaceSummary)
{
    co_return;
}

QCoro::Task<> InstitutionDashboardState::openRosterTimeSheet()
{
    co_return;
}
