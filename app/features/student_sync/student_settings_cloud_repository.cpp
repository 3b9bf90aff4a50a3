/*
 * Loads a learner's lesson settings from two independent sources, the gateway and a settings
 * document, and returns both in the same snapshot form. The document route runs in steps: resolve
 * a path, read the document, convert it with snapshotFromDocument(), stopping with no result at
 * the first step that yields nothing. Path lookup and reading are virtual, and their base versions
 * yield nothing.
 */
#include "features/student_sync/student_settings_cloud_repository.h"

#include "api/gateway_client.h"
#include "core/app_exception.h"
#include "core/logging.h"
#include "utils/json_read.h"

#include <QDateTime>
#include <QJsonValue>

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

std::optional<QString> StudentSettingsCloudRepository::resolveSettingsDocumentPath(QString, std::optional<QVariantMap>)
{
    // Without a path, loadFirestoreSnapshot() ends before it tries to read, so a subclass must
    // override this as well as readSettingsDocument().
    return std::nullopt;
}

QCoro::Task<std::optional<StudentSettingsCloudSnapshot>> StudentSettingsCloudRepository::loadGatewaySnapshot(QString studentSlug)
{
    GatewayClient client;
    const std::optional<GatewayStudentSettingsSnapshot> snapshot = co_await client.getStudentSettingsSnapshot(studentSlug);
    // An empty settings object counts as no snapshot, so a caller can't mistake it for saved
    // settings.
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

std::optional<StudentSettingsCloudSnapshot> StudentSettingsCloudRepository::snapshotFromDocument(const QVariantMap &document)
{
    const QVariant settings = document.value(QStringLiteral("settings"));
    // Only the type is checked: an empty map still makes a snapshot here, unlike on the gateway
    // route.
    if (settings.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    StudentSettingsCloudSnapshot snapshot;
    snapshot.settings = settings.toMap();
    const QVariant updatedAtMs = document.value(QStringLiteral("updatedAtMs"));
    const QVariant updatedAt = document.value(QStringLiteral("updatedAt"));
    // The test is for a value being present, not for it being non-zero. An "updatedAtMs" of 0 is
    // therefore kept, and "updatedAt" is looked at only when the first field does not read as an
    // integer.
    if (const std::optional<qint64> ms = json::toInteger(QJsonValue::fromVariant(updatedAtMs)))
        snapshot.updatedAtMs = *ms;
    else if (updatedAt.typeId() == QMetaType::QDateTime && updatedAt.toDateTime().isValid())
        snapshot.updatedAtMs = updatedAt.toDateTime().toMSecsSinceEpoch();
    return snapshot;
}

QCoro::Task<std::optional<QVariantMap>> StudentSettingsCloudRepository::readSettingsDocument(QString)
{
    co_return std::nullopt;
}
