#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "features/centre/dashboard/views/institution_dashboard_dialogs.h"
#include "features/student/dashboard/student_dashboard.h"
#include "core/utils/json_read.h"

#include <QJsonObject>

// What the learner rows of the Students tab and the boards do with one learner.

QCoro::Task<> InstitutionDashboardState::openStudentDashboardBySlug(QString slug, QPointer<QWidget> context)
{
    if (slug.isEmpty())
        co_return;
    if (!context)
        context = pageWidget();
    QPointer<InstitutionDashboardState> self(this);
    const std::optional<QVariantMap> learner = co_await m_facade->getStudentByNumber(slug);
    if (!self || !context || !isMounted())
        co_return;
    if (!learner) {
        showDashboardSnackBar(QStringLiteral("Student not found in database"));
        co_return;
    }
    Navigator *navigator = Navigator::of(routePage());
    if (!navigator)
        co_return;
    // A new page each time: nothing of an earlier learner's dashboard is reused.
    const QVariant answer = co_await navigator->push(new StudentDashboard(QJsonObject::fromVariantMap(*learner), true));
    if (!self || answer.typeId() != QMetaType::Bool || !answer.toBool())
        co_return;
    co_await refreshStudentsByFranchise(true);
}

QCoro::Task<> InstitutionDashboardState::confirmAndDeleteStudent(QVariantMap row)
{
    const QString name = textOf(row.value(QStringLiteral("name")));
    const QString slug = textOf(row.value(QStringLiteral("slug")));
    QPointer<InstitutionDashboardState> self(this);
    // The dialogs may outlive the state while the question is open.
    dialogs();
    const std::shared_ptr<InstitutionDashboardDialogs> dialogs = m_dialogs;
    const bool confirmed =
        co_await dialogs->confirm(QStringLiteral("Confirm Delete"),
                                  QStringLiteral("Are you sure you want to delete \"%1\"?").arg(name),
                                  QStringLiteral("Cancel"), QStringLiteral("Delete"));
    if (!confirmed || !self || slug.trimmed().isEmpty())
        co_return;
    co_await m_facade->deleteStudentBySlug(slug);
    if (self && !m_disposed)
        ErrorZone::launch(loadStudentsByFranchise(), this);
}
