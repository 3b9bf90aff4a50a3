#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class Preferences;
struct GatewayStudentSettingsSnapshot;
struct StudentSettings;
struct StudentSettingsCloudSnapshot;

// A learner's narration switch, voice language and preferred reading pace.
struct StudentNarrationSettings
{
    bool narrationEnabled = false;
    QString narrationLanguage = QStringLiteral("en-ZA");
    int preferredWpm = 120;

    bool operator==(const StudentNarrationSettings &) const = default;
};

// The settings a lesson opens with: the cloud copy (the gateway's snapshot, else the settings
// document), or the device's own newer copy when its upload is recorded in the outbox. The
// account scope is compared after every wait: when it changes the answer is dropped, so one
// account's settings never reach another account's lesson. Keeps no state between calls.
class StudentSettingsService
{
public:
    using GatewaySnapshotSource = std::function<QCoro::Task<std::optional<GatewayStudentSettingsSnapshot>>(QString slug)>;
    using LocalSource = std::function<QCoro::Task<std::optional<StudentSettings>>(QString slug)>;
    using CloudSource = std::function<QCoro::Task<std::optional<StudentSettingsCloudSnapshot>>(QString slug)>;
    using RevisionCheck = std::function<QCoro::Task<bool>(std::optional<QString> scope, QJsonObject settings, QString slug,
                                                          qint64 revisionMs)>;

    // Unset sources take the app's own: a new gateway client, the local settings record, the
    // learner's settings document and the outbox.
    struct Sources
    {
        GatewaySnapshotSource gatewaySnapshot;
        LocalSource localSettings;
        CloudSource cloudSnapshot;
        RevisionCheck pendingRevision;
    };

    // `preferences` (tests) must outlive the calls; by default the app's preferences.
    explicit StudentSettingsService(Sources sources = {}, Preferences *preferences = nullptr);

    // The normalised settings, or none for a blank slug, when nothing is found, or when the
    // account scope changed during the call.
    QCoro::Task<std::optional<QVariantMap>> loadStudentSettings(QString slug) const;
    // Never fails for want of data: the loaded settings, else the learner's preferences, else
    // the defaults.
    QCoro::Task<StudentNarrationSettings> getNarrationSettings(QString slug) const;

    // A copy of `settings` with every lesson key set under its column and its lesson name
    // (possibly to null); keys it does not name stay as they were.
    static QVariantMap normalizeLoadedSettings(const QVariantMap &settings);
    static StudentNarrationSettings narrationFrom(const QVariantMap &settings);

private:
    struct Setup
    {
        Sources sources;
        Preferences *preferences = nullptr;
    };

    static QCoro::Task<std::optional<QVariantMap>> load(std::shared_ptr<const Setup> setup, QString slug);
    static QCoro::Task<StudentNarrationSettings> narration(std::shared_ptr<const Setup> setup, QString slug);

    std::shared_ptr<const Setup> m_setup;
};
