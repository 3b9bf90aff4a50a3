#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "core/error_zone.h"
#include "backend/session/root_scope.h"
#include "backend/session/session_notifier.h"
#include "features/centre/dashboard/services/clean_slug.h"

#include <qcoro/qcorotimer.h>

// The Students tab's search and filter, and the small learner rules the roster and the timetable
// share.

void InstitutionDashboardState::resetStudentsTab()
{
    setInstitutionStudentsSearchQuery(QStringLiteral(""), true);
    setInstitutionStudentFilterMode(QStringLiteral("all"), true);
}

void InstitutionDashboardState::setInstitutionStudentsSearchQuery(const QString &text, bool defer)
{
    auto apply = [this, text] {
        if (isMounted())
            m_studentsProviders->institutionStudentsSearchQueryProvider().setValue(text);
    };
    if (defer)
        afterFrame(std::move(apply));
    else
        apply();
}

void InstitutionDashboardState::setInstitutionStudentFilterMode(const QString &mode, bool defer)
{
    auto apply = [this, mode] {
        if (isMounted())
            m_studentsProviders->institutionStudentFilterModeProvider().setValue(mode);
    };
    if (defer)
        afterFrame(std::move(apply));
    else
        apply();
}

void InstitutionDashboardState::filterStudents(const QString &text)
{
    setInstitutionStudentsSearchQuery(text);
}

QString InstitutionDashboardState::cleanSlug(const QString &text) const
{
    return ::cleanSlug(text);
}

QString InstitutionDashboardState::currentUserSlug() const
{
    RootScope *scope = RootScope::current();
    return scope ? cleanSlug(scope->sessionNotifierProvider().state().userSlug) : QString();
}

void InstitutionDashboardState::queueRosterRefreshAfterStudents()
{
    if (m_rosterRefreshQueued)
        return;
    m_rosterRefreshQueued = true;
    // Not afterFrame(): the flag must also be cleared when the dashboard is found gone.
    QMetaObject::invokeMethod(
        this, [this] { ErrorZone::launch(reloadRosterAfterStudents(), this); }, Qt::QueuedConnection);
}

QCoro::Task<> InstitutionDashboardState::reloadRosterAfterStudents()
{
    QPointer<InstitutionDashboardState> self(this);
    co_await QCoro::sleepFor(m_options.rosterRefreshDelay);
    if (!self)
        co_return;
    if (!isMounted()) {
        m_rosterRefreshQueued = false;
        co_return;
    }
    try {
        if (m_options.rosterReloadAfterStudents)
            co_await m_options.rosterReloadAfterStudents();
        else
            co_await loadRoster(true, false);
    } catch (...) {
        // The failure is the reload's own; it goes on to the error zone.
        if (self)
            m_rosterRefreshQueued = false;
        throw;
    }
    if (self)
        m_rosterRefreshQueued = false;
}
