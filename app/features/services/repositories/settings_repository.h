#pragma once

#include "data/database/db_write_lock.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

// A learner's lesson programme as this device keeps it. `updatedAt` is the revision time in epoch
// milliseconds, 0 when unknown.
struct StudentSettings
{
    QString studentSlug;
    QVariantMap data;
    qint64 updatedAt = 0;

    QJsonObject toJson() const;
    static StudentSettings fromJson(const QJsonObject &json);
};

struct SettingsSaveResult
{
    // The backend accepted the save before the call returned.
    bool synced = false;
    std::optional<QString> firestorePath;
    std::optional<QString> failureReason;
};

struct SettingsRefreshResult
{
    std::optional<StudentSettings> settings;
    // "firestore", "gateway", "local" or "none".
    QString source = QStringLiteral("none");
    std::optional<QString> firestorePath;
    bool localAvailable = false;
    bool firestoreAvailable = false;
    bool gatewayAvailable = false;
};

struct SettingsBackgroundOptions
{
    std::chrono::milliseconds period = std::chrono::seconds(30);
    // Each tick's steps; by default the outbox drain and the session learners' reconciliation.
    std::function<QCoro::Task<>()> drain;
    std::function<QCoro::Task<>()> reconcile;
};

// Owns each learner's record in `student_settings`: reads and seeds it, merges and normalises
// every write, mirrors it into the learner row, sends saves through the outbox and refreshes it
// from the cloud copies. Also runs the process-wide background sync. One instance per process.
class SettingsRepository
{
public:
    static constexpr auto kRetryMessage = "Saved locally. Online sync will retry when the backend is available.";

    using BackgroundOptions = SettingsBackgroundOptions;

    static SettingsRepository &instance();
    // Tests: stops and forgets the background timer and takes new tick options.
    static void resetForTesting(BackgroundOptions options = {});

    // The stored record; none for an empty slug or without a row. An unreadable `json` fails
    // with the decoding error.
    QCoro::Task<std::optional<StudentSettings>> loadLocal(QString studentSlug);
    QCoro::Task<std::optional<StudentSettings>> loadOrSeed(QString studentSlug, QVariantMap student);
    // The record built from the learner row, stored (merging) without touching the row.
    QCoro::Task<StudentSettings> seedFromStudent(QString studentSlug, QVariantMap student);
    QCoro::Task<> saveLocal(QString studentSlug, QVariantMap settings, qint64 revisionMs, bool mergeWithExisting = true,
                            bool updateStudent = true);
    QCoro::Task<SettingsSaveResult> saveAndSyncDetailed(QString studentSlug, QVariantMap settings,
                                                        std::optional<QVariantMap> studentRow = std::nullopt,
                                                        bool waitForSync = true);
    QCoro::Task<bool> saveAndSync(QString studentSlug, QVariantMap settings);
    // A learner change made on this device, as one change: the learner row's `studentFields`,
    // its snapshot, the settings record merged with `settings`, and the "SAVE_STUDENT_SETTINGS"
    // row that carries them commit together or not at all; then the row is sent. A failure of that
    // transaction reaches the caller with nothing stored.
    QCoro::Task<SettingsSaveResult> saveStudentChange(QString studentSlug, QVariantMap studentFields, QVariantMap settings,
                                                      std::optional<QVariantMap> studentRow, bool waitForSync = true);
    QCoro::Task<SettingsRefreshResult> refreshFromIdentityDetailed(QString studentSlug,
                                                                   std::optional<QVariantMap> studentRow);

    // The first call starts the periodic sync, which runs until the process ends.
    void startBackgroundSync();
    QCoro::Task<> drainSyncQueue();
    // Tests: the running timer, or nullptr before the first start.
    QTimer *backgroundTimer() const { return m_timer; }

    // Legacy and alternative keys copied to the lesson keys, the story slug and label settled and
    // the file codes normalised. Works on a copy; never removes a key.
    static QVariantMap normalizeSettingsData(const QVariantMap &data);
    // The `students` columns the settings set; the name is never among them.
    static QVariantMap studentRowPatch(const QVariantMap &settings);

private:
    struct StoredRead
    {
        std::optional<StudentSettings> settings;
        std::optional<QString> decodeError;
    };

    SettingsRepository() = default;

    QCoro::Task<StoredRead> readStored(QString studentSlug);
    // The cloud document of the learner's settings, from `studentRow` or else the stored row.
    static QCoro::Task<std::optional<QString>> settingsDocumentPath(QString studentSlug,
                                                                    std::optional<QVariantMap> studentRow);
    QCoro::Task<> saveLocalLocked(QString studentSlug, QVariantMap settings, qint64 revisionMs, bool mergeWithExisting,
                                  bool updateStudent, DbWriteScope scope);
    static QCoro::Task<> backgroundTick(std::function<QCoro::Task<>()> drain, std::function<QCoro::Task<>()> reconcile);

    BackgroundOptions m_background;
    QPointer<QTimer> m_timer;
};
