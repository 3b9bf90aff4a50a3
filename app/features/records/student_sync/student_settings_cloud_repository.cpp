#include "features/records/student_sync/student_settings_cloud_repository.h"

#include "backend/api/gateway_client.h"
#include "core/app_exception.h"
#include "core/logging.h"
#include "features/records/student_sync/student_cloud_scope.h"
#include "platform/firebase/firebase_firestore.h"
#include "core/utils/json_read.h"

#include <QDateTime>

#include <cmath>

namespace {
StudentSettingsCloudRepository *s_settingsCloudOverride = nullptr;
} // namespace

StudentSettingsCloudRepository &StudentSettingsCloudRepository::instance()
{
    static StudentSettingsCloudRepository s_instance;
    return s_settingsCloudOverride ? *s_settingsCloudOverride : s_instance;
}

void StudentSettingsCloudRepository::setInstanceForTesting(StudentSettingsCloudRepository *repository)
{
    s_settingsCloudOverride = repository;
}

std::optional<QString> StudentSettingsCloudRepository::resolveSettingsDocumentPath(QString studentSlug,
                                                                                    std::optional<QVariantMap> studentRow)
{
    const std::optional<StudentCloudScope> scope = StudentCloudScopeResolver::resolveFromSession(studentSlug, studentRow);
    if (!scope)
        return std::nullopt;
    return scope->settingsDoc().join(QLatin1Char('/'));
}

QCoro::Task<std::optional<StudentSettingsCloudSnapshot>> StudentSettingsCloudRepository::loadSnapshot(QString studentSlug)
{
    const std::optional<StudentSettingsCloudSnapshot> gateway = co_await loadGatewaySnapshot(studentSlug);
    const std::optional<QString> path = resolveSettingsDocumentPath(studentSlug, std::nullopt);
    if (!path)
        co_return gateway;
    std::optional<StudentSettingsCloudSnapshot> cloud;
    QString error;
    try {
        if (const std::optional<QVariantMap> document = co_await readSettingsDocument(*path))
            cloud = snapshotFromDocument(*document);
    } catch (...) {
        error = describeError(std::current_exception());
    }
    if (!error.isEmpty()) {
        qCWarning(lcStudentSync).noquote()
            << QStringLiteral("[student.cloud.settings] load failed slug=%1: %2").arg(studentSlug, error);
        co_return gateway;
    }
    if (!cloud)
        co_return gateway;
    if (!gateway)
        co_return cloud;
    co_return gateway->updatedAtMs > cloud->updatedAtMs ? gateway : cloud;
}

QCoro::Task<std::optional<QVariantMap>> StudentSettingsCloudRepository::load(QString studentSlug)
{
    const std::optional<StudentSettingsCloudSnapshot> snapshot = co_await loadSnapshot(std::move(studentSlug));
    if (!snapshot)
        co_return std::nullopt;
    co_return snapshot->settings;
}

QCoro::Task<std::optional<StudentSettingsCloudSnapshot>> StudentSettingsCloudRepository::loadGatewaySnapshot(QString studentSlug)
{
    GatewayClient client;
    const std::optional<GatewayStudentSettingsSnapshot> snapshot = co_await client.getStudentSettingsSnapshot(studentSlug);
    if (!snapshot || snapshot->settings.isEmpty())
        co_return std::nullopt;
    co_return StudentSettingsCloudSnapshot{snapshot->settings.toVariantMap(), snapshot->updatedAtMs};
}

QCoro::Task<std::optional<StudentSettingsCloudSnapshot>> StudentSettingsCloudRepository::loadFirestoreSnapshot(
    QString studentSlug, std::optional<QVariantMap> studentRow)
{
    QString error;
    try {
        const std::optional<QString> path = resolveSettingsDocumentPath(studentSlug, studentRow);
        if (!path)
            co_return std::nullopt;
        const std::optional<QVariantMap> document = co_await readSettingsDocument(*path);
        if (!document)
            co_return std::nullopt;
        co_return snapshotFromDocument(*document);
    } catch (...) {
        error = describeError(std::current_exception());
    }
    qCWarning(lcStudentSync).noquote()
        << QStringLiteral("[student.cloud.settings] firestore-only load failed slug=%1: %2").arg(studentSlug, error);
    co_return std::nullopt;
}

namespace {

// A whole number as is, a real rounded half away from zero, a trimmed text read as a whole number.
std::optional<qint64> wholeMilliseconds(const QVariant &value)
{
    if (isIntegerVariant(value))
        return value.toLongLong();
    if (isNumberVariant(value)) {
        const double real = value.toDouble();
        if (!std::isfinite(real) || std::fabs(real) > 9.0e18)
            return std::nullopt;
        return static_cast<qint64>(std::round(real));
    }
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 parsed = value.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(parsed) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<StudentSettingsCloudSnapshot> StudentSettingsCloudRepository::snapshotFromDocument(const QVariantMap &document)
{
    const QVariant settings = document.value(QStringLiteral("settings"));
    if (settings.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    StudentSettingsCloudSnapshot snapshot;
    snapshot.settings = settings.toMap();
    const QVariant updatedAtMs = document.value(QStringLiteral("updatedAtMs"));
    const QVariant updatedAt = document.value(QStringLiteral("updatedAt"));
    if (const std::optional<qint64> ms = wholeMilliseconds(updatedAtMs))
        snapshot.updatedAtMs = *ms;
    else if (updatedAt.typeId() == QMetaType::QDateTime && updatedAt.toDateTime().isValid())
        snapshot.updatedAtMs = updatedAt.toDateTime().toMSecsSinceEpoch();
    return snapshot;
}

QCoro::Task<std::optional<QVariantMap>> StudentSettingsCloudRepository::readSettingsDocument(QString documentPath)
{
    const std::optional<FirestoreDocument> document
        = co_await FirebaseFirestore::instance().getDocument(documentPath.split(QLatin1Char('/')));
    if (!document)
        co_return std::nullopt;
    co_return document->data;
}
