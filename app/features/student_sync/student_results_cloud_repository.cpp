#include "features/student_sync/student_results_cloud_repository.h"

#include "core/app_exception.h"
#include "core/logging.h"

namespace {
StudentResultsCloudRepository *s_rOverrideesultsCloud = nullptr;
} // namespace

StudentResultsCloudRepository &StudentResultsCloudRepository::instance()
{
    static StudentResultsCloudRepository s_instance;
    return s_rOverrideesultsCloud ? *s_rOverrideesultsCloud : s_instance;
}

void StudentResultsCloudRepository::setInstanceForTesting(StudentResultsCloudRepository *repository)
{
    s_rOverrideesultsCloud = repository;
}

QCoro::Task<bool> StudentResultsCloudRepository::syncResult(QVariantMap row)
{
    const QString slug = row.value(QStringLiteral("student_slug")).toString().trimmed();
    if (slug.isEmpty())
        co_return false;
    QString error;
    try {
        const std::optional<StudentCloudScope> scope = co_await cloudScope(slug);
        if (!scope)
            co_return false;
        co_await writeResult(*scope, slug, row);
        co_return true;
    } catch (...) {
        error = describeError(std::current_exception());
    }
    qCWarning(lcStudentSync).noquote() << QStringLiteral("[student.cloud.results] sync failed slug=%1: %2").arg(slug, error);
    co_return false;
}

QCoro::Task<std::optional<StudentCloudScope>> StudentResultsCloudRepository::cloudScope(QString)
{
    co_return std::nullopt;
}

QCoro::Task<> StudentResultsCloudRepository::writeResult(StudentCloudScope, QString, QVariantMap)
{
    co_return;
}
