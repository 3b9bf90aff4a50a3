#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct LessonPlayerState;
struct CentreStoryMeta;
class CentreStoryRepo;
class Preferences;
class StudentSettingsService;

// How long each launch refresh is waited for.
struct LessonLaunchLimits
{
    std::chrono::milliseconds launch{3000};
    std::chrono::milliseconds centreStoryFiles{3000};
    std::chrono::milliseconds narration{3000};
};

// The launch arguments the lesson launch refresh reads.
struct LessonLaunchArguments
{
    std::optional<QVariantMap> lessonOverrides;
    std::optional<QString> franchiseId;
};

// Unset services take the app's own: a settings service made on first use, the process-wide
// centre story repository (and its listing) and preferences.
struct LessonLaunchServices
{
    using CentreStoryLister =
        std::function<QCoro::Task<QList<CentreStoryMeta>>(QString franchiseId, QString language, QString level)>;

    std::shared_ptr<StudentSettingsService> settings;
    CentreStoryRepo *centreStories = nullptr;
    CentreStoryLister listCentreStories;
    Preferences *preferences = nullptr;
};

// What the lesson player refreshes after it has opened with the device's settings: the learner's
// settings from the cloud, the files of a centre's own story and the narration settings; and the
// story list of a level. Every refresh is best effort and waits a bounded time. A late answer
// applies only while the lesson has not moved on (owner still shown, no later merge, same reward
// account, no reward preparation or session, no section finished).
//
// The state, and this object, must live as long as the owner: work that resumes after the owner
// is gone stops before touching either.
class LessonLaunchRefresh : public QObject
{
    Q_OBJECT
public:
    using Limits = LessonLaunchLimits;
    using Arguments = LessonLaunchArguments;
    using CentreStoryLister = LessonLaunchServices::CentreStoryLister;
    using Services = LessonLaunchServices;

    LessonLaunchRefresh(LessonPlayerState &state, QObject *owner, Arguments arguments, Services services = {},
                        Limits limits = {}, QObject *parent = nullptr);
    ~LessonLaunchRefresh() override;

    // Starts refreshLaunchDataInBackground() and keeps its end in the state's `launchRefresh`.
    void startLaunchRefresh();

    // Merges the cloud settings under the launch limit, then starts the centre story files and
    // narration refreshes without waiting for them. Never fails.
    QCoro::Task<> refreshLaunchDataInBackground();
    // Waits for `task` under `limit`; rebuilds when it ended in time and the owner is still shown.
    // Failures, the limit included, are dropped silently.
    QCoro::Task<> refreshOptionalLaunchData(QCoro::Task<> task, std::chrono::milliseconds limit);
    QCoro::Task<> mergeFirestoreStudentSettings(QString slug);
    QCoro::Task<> resolveCentreStoryFiles();
    QCoro::Task<> loadNarrationSettingsForStudent(QString slug);
    // Centre stories first, in their listed case, then the built-in stories of the level's folder,
    // upper-cased and sorted; a slug seen in another case is listed once. Never fails.
    QCoro::Task<QStringList> loadStorySlugsForLevel(QString level);

    // The 50 settings keys a merge takes from the cloud, in the order they are applied.
    static const QStringList &mergedSettingsKeys();

signals:
    void rebuildRequested();

private:
    bool isShown() const { return !m_owner.isNull(); }
    bool isHomeTask() const;
    bool canRefresh() const;
    StudentSettingsService &settingsService();
    CentreStoryRepo &centreStories() const;
    Preferences &preferences() const;
    // The overrides' nested "lessonOverrides" overlaid with its top-level keys.
    QVariantMap effectiveOverrides() const;

    LessonPlayerState &m_state;
    QPointer<QObject> m_owner;
    Arguments m_arguments;
    Services m_services;
    Limits m_limits;
};
