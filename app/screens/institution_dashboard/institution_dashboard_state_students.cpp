#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "core/app_exception.h"
#include "core/logging.h"
#include "features/affiliated/institution_dashboard/services/institution_dashboard_facade.h"

// The centre's learners: the rows stored on this device, the live roster stream and the main
// learner load.

namespace {
StudentRows copiesOfStudentRows(const QList<QVariantMap> &rows)
{
    StudentRows copies;
    copies.reserve(rows.size());
    for (const QVariantMap &row : rows)
        copies.append(std::make_shared<QVariantMap>(row));
    return copies;
}
} // namespace

void InstitutionDashboardState::publishStudents(const StudentRows &rows)
{
    m_studentsProviders->institutionStudentsSourceProvider().setValue(rows);
    m_studentsProviders->institutionStudentsLoadingProvider().setValue(false);
}

QCoro::Task<> InstitutionDashboardState::seedStudentsFromLocalCache()
{
    QPointer<InstitutionDashboardState> self(this);
    try {
        const QList<QVariantMap> stored = co_await m_facade->getStudentsForFranchise(m_franchiseId);
        if (!self || stored.isEmpty() || !isMounted())
            co_return;
        const StudentRows rows = copiesOfStudentRows(stored);
        // A list that a load already applied stays; the published list is replaced either way.
        if (m_students.isEmpty()) {
            m_students = rows;
            Q_EMIT changed();
        }
        publishStudents(rows);
        queueRosterRefreshAfterStudents();
    } catch (...) {
        qCWarning(lcInstitution).noquote()
            << QStringLiteral("❌ Failed seeding local students: ") + describeError(std::current_exception());
    }
}

void InstitutionDashboardState::bindRosterStudentsStream() {}

QCoro::Task<> InstitutionDashboardState::loadStudentsByFranchise()
{
    co_return;
}
