#pragma once

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

// A learner's lesson settings as a cloud copy holds them; `updatedAtMs` is 0 when the copy
// carries no time.
struct StudentSettingsCloudSnapshot
{
    QVariantMap settings;
    qint64 updatedAtMs = 0;
};

// Reads a learner's settings from the gateway and from the learner's settings document. One
// instance per process. The loaders never fail: an error gives none.
class StudentSettingsCloudRepository
{
public:
    static StudentSettingsCloudRepository &instance();
    // Tests: a recording fake in place of the real repository (nullptr restores it).
    static void setInstanceForTesting(StudentSettingsCloudRepository *repository);

    virtual ~StudentSettingsCloudRepository() = default;

    // The learner's settings document path, or none when no cloud scope resolves for the learner.
    // Resolved from the session (and the row) alone: the cloud identity is not read here.
    virtual std::optional<QString> resolveSettingsDocumentPath(QString studentSlug, std::optional<QVariantMap> studentRow);
    // The gateway's snapshot when its settings map is not empty.
    virtual QCoro::Task<std::optional<StudentSettingsCloudSnapshot>> loadGatewaySnapshot(QString studentSlug);
    // The settings document's "settings" map and time; none without a scope, for a missing
    // document, a "settings" value that is no map, or a read error (logged).
    virtual QCoro::Task<std::optional<StudentSettingsCloudSnapshot>> loadFirestoreSnapshot(
        QString studentSlug, std::optional<QVariantMap> studentRow = std::nullopt);

    // The newer of the gateway's and the settings document's snapshots (equal times: the
    // document's); a failed document read is logged and gives the gateway's.
    virtual QCoro::Task<std::optional<StudentSettingsCloudSnapshot>> loadSnapshot(QString studentSlug);
    // The settings map of loadSnapshot, or none.
    QCoro::Task<std::optional<QVariantMap>> load(QString studentSlug);

    // A settings document's fields as a snapshot: time from "updatedAtMs", else the "updatedAt"
    // time stamp, else 0. None when "settings" is not a map.
    static std::optional<StudentSettingsCloudSnapshot> snapshotFromDocument(const QVariantMap &document);

protected:
    StudentSettingsCloudRepository() = default;

    // The document's fields, or none when it does not exist; read failures reach the caller.
    virtual QCoro::Task<std::optional<QVariantMap>> readSettingsDocument(QString documentPath);
};
