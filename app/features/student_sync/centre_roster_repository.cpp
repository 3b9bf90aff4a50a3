#include "features/student_sync/centre_roster_repository.h"

#include "core/app_exception.h"
#include "core/logging.h"

namespace {
CentreRosterRepository *s_rOverrideoster = nullptr;
} // namespace

CentreRosterRepository &CentreRosterRepository::instance()
{
    static CentreRosterRepository s_instance;
    return s_rOverrideoster ? *s_rOverrideoster : s_instance;
}

void CentreRosterRepository::setInstanceForTesting(CentreRosterRepository *repository)
{
    s_rOverrideoster = repository;
}

QCoro::Task<> CentreRosterRepository::syncStudentBySlug(QString studentSlug, QString franchiseId)
{
    const QString slug = studentSlug.trimmed();
    if (slug.isEmpty())
        co_return;
    std::optional<StudentCloudScope> scope;
    QString error;
    try {
        scope = co_await rosterScope(slug, franchiseId.trimmed());
        if (!scope)
            co_return;
        co_await writeStudent(*scope, slug);
        co_return;
    } catch (...) {
        error = describeError(std::current_exception());
    }
    qCWarning(lcStudentSync).noquote() << QStringLiteral("[centre.roster] sync failed tenant=%1 centre=%2 slug=%3: %4")
                                              .arg(scope ? scope->tenantId : QString(), scope ? scope->centreId : franchiseId,
                                                   slug, error);
}

QCoro::Task<> CentreRosterRepository::deactivateStudent(QString studentSlug)
{
    const QString slug = studentSlug.trimmed();
    if (slug.isEmpty())
        co_return;
    std::optional<StudentCloudScope> scope;
    QString error;
    try {
        scope = co_await rosterScope(slug, QString());
        if (!scope)
            co_return;
        co_await writeDeactivation(*scope, slug);
        co_return;
    } catch (...) {
        error = describeError(std::current_exception());
    }
    qCWarning(lcStudentSync).noquote() << QStringLiteral("[centre.roster] deactivate failed tenant=%1 centre=%2 slug=%3: %4")
                                              .arg(scope ? scope->tenantId : QString(), scope ? scope->centreId : QString(),
                                                   slug, error);
}

QCoro::Task<std::optional<StudentCloudScope>> CentreRosterRepository::rosterScope(QString, QString)
{
    co_return std::nullopt;
}

QCoro::Task<> CentreRosterRepository::writeStudent(StudentCloudScope, QString)
{
    co_return;
}

QCoro::Task<> CentreRosterRepository::writeDeactivation(StudentCloudScope, QString)
{
    co_return;
}
