#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "core/clock.h"

// The roster day: its timing, its slots, the contract seed, the day load and the due refreshes.
// Until the roster is wired in, the operations complete at once.

void InstitutionDashboardState::queueInitialTimetableLoad() {}

void InstitutionDashboardState::bindScheduleDayStream() {}

void InstitutionDashboardState::buildDaySlots(const QDateTime &) {}

QCoro::Task<> InstitutionDashboardState::seedFromKestrovaContract()
{
    co_return;
}

QCoro::Task<> InstitutionDashboardState::loadRoster(bool, bool, bool)
{
    co_return;
}

QCoro::Task<> InstitutionDashboardState::refreshAuthoritativeRosterIfDue()
{
    co_return;
}

QCoro::Task<> InstitutionDashboardState::refreshTimetableProfilesIfDue()
{
    co_return;
}

QCoro::Task<> InstitutionDashboardState::refreshLiveRosterSignals()
{
    co_return;
}

bool InstitutionDashboardState::isSameCalendarDay(const QDateTime &a, const QDateTime &b)
{
    return a.isValid() && b.isValid() && a.toLocalTime().date() == b.toLocalTime().date();
}

bool InstitutionDashboardState::isViewingToday() const
{
    const QDateTime now = Clock::now();
    return now.date().dayOfWeek() <= 5 && isSameCalendarDay(m_selectedDay, now);
}
