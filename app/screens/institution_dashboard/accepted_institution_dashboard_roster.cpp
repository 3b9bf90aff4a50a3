#include "screens/institution_dashboard/accepted_institution_dashboard.h"

#include "features/centre/dashboard/roster/roster_card.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include <QStackedWidget>
#include <QVBoxLayout>

// The Roster tab: the column the state builds, rebuilt after every change of the state while it is
// shown (and when it is shown after a change); the clock only moves the current-slot mark.

QWidget *AcceptedInstitutionDashboard::buildRosterTab()
{
    m_rosterBody = new QWidget();
    auto *layout = new QVBoxLayout(m_rosterBody);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(m_state, &InstitutionDashboardState::changed, this, &AcceptedInstitutionDashboard::queueRosterRebuild);
    connect(m_state, &InstitutionDashboardState::rosterClockChanged, this,
            &AcceptedInstitutionDashboard::redrawRosterClock);
    rebuildRosterTab();
    return m_rosterBody;
}

RosterCard *AcceptedInstitutionDashboard::rosterCard() const
{
    return m_rosterColumn ? m_rosterColumn->findChild<RosterCard *>() : nullptr;
}

void AcceptedInstitutionDashboard::queueRosterRebuild()
{
    // A control of the column may have set off the change: it is replaced after its own event.
    if (m_rosterRebuildQueued)
        return;
    m_rosterRebuildQueued = true;
    QMetaObject::invokeMethod(this, &AcceptedInstitutionDashboard::rebuildRosterTab, Qt::QueuedConnection);
}

void AcceptedInstitutionDashboard::rebuildRosterTab()
{
    m_rosterRebuildQueued = false;
    if (!m_rosterBody || m_state->isDisposed())
        return;
    // A hidden tab is built when it is shown: a centre's changes would otherwise build it each time.
    m_rosterStale = m_rosterColumn && m_bodies && m_bodies->currentWidget() != m_rosterBody;
    if (m_rosterStale)
        return;
    QWidget *old = m_rosterColumn;
    QWidget *column = m_state->roster().safeBuildRosterCard(m_state->timetableState());
    m_rosterBody->layout()->addWidget(column);
    m_rosterColumn = column;
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

void AcceptedInstitutionDashboard::redrawRosterClock()
{
    if (RosterCard *card = rosterCard())
        card->setCurrentSlotIndex(m_state->roster().rosterCurrentSlotMark());
}
