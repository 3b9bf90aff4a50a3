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
    virtual std::optional<QString> resolveSettingsDocumentPath(QString studentSlug, std::optional<QVariantMap> studentRow);
    // The gateway's snapshot when its settings map is not empty.
    virtual QCoro::Task<std::optional<StudentSettingsCloudSnapshot>> loadGatewaySnapshot(QString studentSlug);
    // The settings document's "settings" map and time; none without a scope, for a missing
    // document, a "settings" value that is no map, or a read error (logged).
    virtual QCoro::Task<std::optional<StudentSettingsCloudSnapshot>> loadFirestoreSnapshot(
        QString studentSlug, std::optional<QVariantMap> studentRow = std::nullopt);

    // A settings document's fields as a snapshot: time from "updatedAtMs", else the "updatedAt"
    // time stamp, else 0.
    static std::optional<StudentSettingsCloudSnapshot> snapshotFromDocument(const QVariantMap &document);

protected:
    StudentSettingsCloudRepository() = default;

    // The cloud side, filled in by the learner cloud mirror; until then no document is read.
    virtual QCoro::Task<std::optional<QVariantMap>> readSettingsDocument(QString documentPath);
};
