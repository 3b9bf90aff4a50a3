#pragma once

#include "features/family/lesson_launch/child_learning_intent.h"
#include "features/family/client/player_repository.h"
#include "backend/sync/node_sync_service.h"

#include <QJsonObject>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class KidAppearanceController;
class PlayerLearningSync;
class ScheduledTimer;
class TimerFactory;

// What the child's home needs from its page.
struct PlayerModeHooks
{
    // The 30 s timer's clock; the system's when none.
    TimerFactory *timers = nullptr;
    // No page is open above the home.
    std::function<bool()> onTop;
    // The launches of the home's views.
    std::function<void(const ChildLearningIntent &)> openIntent;
    std::function<void(const std::optional<QString> &)> openLesson;
};

// The child's home without its widgets: loads the child's home record (the device's cached copy
// first), lays the device's own home lesson submissions over it, reloads it quietly every 30 s
// and on every signal while idle and on top, and ends for good when the session changes.
class PlayerModeScreenState : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kRefreshInterval{30};

    using Hooks = PlayerModeHooks;

    explicit PlayerModeScreenState(std::optional<ChildLearningIntent> intent = std::nullopt, Hooks hooks = {},
                                   QObject *parent = nullptr);
    ~PlayerModeScreenState() override;

    // Starts listening, the timer and the first load.
    void start();
    void dispose();

    const std::optional<QJsonObject> &home() const { return m_home; }
    bool loading() const { return m_loading; }
    bool offline() const { return m_offline; }
    bool ended() const { return m_ended; }
    bool busy() const { return m_busy; }
    bool refreshing() const { return m_refreshing; }
    bool retryingSubmission() const { return m_retryingSubmission; }
    bool exitingKidMode() const { return m_exitingKidMode; }
    bool kidModeLocked() const { return m_kidModeLocked; }
    bool intentOpened() const { return m_intentOpened; }
    int loadGeneration() const { return m_loadGeneration; }
    const std::optional<ChildLearningIntent> &intent() const { return m_intent; }
    // Bumped after every finished load.
    IntNotifier &refreshTick() { return m_refreshTick; }
    KidAppearanceController *look() const { return m_look.get(); }
    // The upload of the child's arcade learning results; none until a fetched home names an arcade id.
    PlayerLearningSync *learningSync() const { return m_learningSync.get(); }
    PlayerRepository &api();

    void setBusy(bool busy);
    void setExitingKidMode(bool exiting);

    // Loads the home; failures end offline, never in an error for the caller.
    QCoro::Task<> load(bool showCached = true);
    // `home` with the device's submission state of its home lesson merged in.
    static QCoro::Task<QJsonObject> withSubmission(QJsonObject home);
    QCoro::Task<> retryPendingSubmission();
    // The quiet reload of the timer and the signals.
    QCoro::Task<> refreshLesson();
    QCoro::Task<> drainLessonTap();

Q_SIGNALS:
    void changed();

private:
    bool mounted() const { return !m_disposed; }
    bool onTop() const;
    void prepareAppearance(const QJsonObject &home);
    // Makes the uploader of the home's arcade player once its journal is open; failures leave none.
    QCoro::Task<> prepareLearningSync(QJsonObject home);
    void disposeLearningSync();
    void lookChanged();
    void sessionChanged();
    void openIntent(const ChildLearningIntent &intent);
    void openLesson(const std::optional<QString> &assignmentId);
    void applicationStateChanged(Qt::ApplicationState state);

    std::optional<ChildLearningIntent> m_intent;
    Hooks m_hooks;
    std::unique_ptr<PlayerRepository> m_api;
    std::optional<QJsonObject> m_home;
    bool m_loading = true;
    bool m_offline = false;
    bool m_ended = false;
    bool m_busy = false;
    bool m_refreshing = false;
    bool m_retryingSubmission = false;
    // A refresh asked for while a submission was retried: the retry's end reloads once for both.
    bool m_refreshAfterRetry = false;
    bool m_exitingKidMode = false;
    bool m_kidModeLocked = false;
    bool m_intentOpened = false;
    bool m_disposed = false;
    bool m_paused = false;
    int m_loadGeneration = 0;
    IntNotifier m_refreshTick;
    std::unique_ptr<KidAppearanceController> m_look;
    QMetaObject::Connection m_lookConnection;
    std::unique_ptr<PlayerLearningSync> m_learningSync;
    std::optional<QString> m_learningSyncArcadeId;
    std::unique_ptr<ScheduledTimer> m_timer;
    QList<QMetaObject::Connection> m_connections;
};
