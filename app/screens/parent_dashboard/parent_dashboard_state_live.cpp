#include "screens/parent_dashboard/parent_dashboard_screen_state.h"

// The refreshes that keep the home current: the parent's inbox, the home schedule, the parent's own
// players, invoices, the players sync and the live lessons, with the poll and the lesson listener.

QCoro::Task<> ParentDashboardScreenState::refreshInbox(bool force)
{
    Q_UNUSED(force);
    co_return;
}

QCoro::Task<> ParentDashboardScreenState::refreshHomeSchedule(bool force)
{
    Q_UNUSED(force);
    co_return;
}

QCoro::Task<> ParentDashboardScreenState::reloadOwnPlayers(qint64 parentId)
{
    Q_UNUSED(parentId);
    co_return;
}

QCoro::Task<> ParentDashboardScreenState::refreshVisibleInvoiceCounts(bool force, QList<QVariantMap> students)
{
    Q_UNUSED(force);
    Q_UNUSED(students);
    co_return;
}

QCoro::Task<> ParentDashboardScreenState::syncOnlinePlayers(qint64 parentId)
{
    Q_UNUSED(parentId);
    co_return;
}

QCoro::Task<> ParentDashboardScreenState::refreshLiveLessonState(bool force)
{
    Q_UNUSED(force);
    co_return;
}

void ParentDashboardScreenState::onLessonSubmission() {}

void ParentDashboardScreenState::pollLive() {}
