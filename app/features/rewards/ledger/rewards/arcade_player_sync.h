#pragma once

#include "features/rewards/ledger/rewards/arcade_cloud_session.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

class ArcadeCloudService;
class QTimer;

// The arcade players of the signed-in account in step with the arcade cloud: the background sync
// (at launch, every 30 s while the app is in the foreground, on resume, and 2 s after the last
// local progress change of a player), one player's sync, the parent's personal players and the
// watched players. A part of ArcadeCloudService, which owns it.
class ArcadePlayerSync : public QObject
{
    Q_OBJECT
public:
    explicit ArcadePlayerSync(ArcadeCloudService &cloud);
    ~ArcadePlayerSync() override;

    // Starts the background sync; only the first call has an effect. Returns at once.
    void start();
    bool isStarted() const { return m_started; }

    // Players waiting for the next tracked pass (the retry set), in the order added.
    QStringList trackedPlayers() const;

    // One background pass over the signed-in account's players: those with unsettled reward
    // rounds, the retry set, those with queued operations and, with `refreshRemote`, the watched
    // players. One pass at a time, none while paused; it never throws.
    QCoro::Task<> syncTracked(bool refreshRemote = true);
    // Brings one player in step with the arcade cloud (or, for a learner on the rewards scheme and
    // every home player, refreshes the reward account). Gives the cloud player id or the reward
    // account id, or none. Callers of one key share its one running sync. A failure is recorded
    // for a later retry while the account is unchanged; it is thrown only with `requiredOnline`.
    QCoro::Task<std::optional<QString>> syncPlayer(QString playerKey, bool requiredOnline = false);
    // syncPlayer() with options: `background` respects the lookup back-off; a `passive` failure
    // does not put the player on the retry set.
    QCoro::Task<std::optional<QString>> syncPlayerRequest(QString playerKey, bool background = false,
                                                          bool passive = false, bool requiredOnline = false);
    // A background, passive sync of the player unless it was refreshed within the refresh window
    // under the same refresh key. Nothing while paused or signed out; it never throws.
    QCoro::Task<> refreshPlayer(QString playerKey);
    // Registers a parent's new personal player with the cloud and stores its row and binding in
    // one transaction; the row id. The same local id (a UUID v4 of the caller's) always gives
    // the same row, so a lost answer never makes a second player.
    QCoro::Task<qint64> createPersonalPlayer(QString localId, qint64 parentId, QVariantMap profile);
    // Removes a player from the cloud after bringing it in step (the player sync, required to
    // succeed); the local row is the caller's.
    QCoro::Task<> deletePlayer(QString playerKey);
    // Claims the parent's ownerless players for the signed-in user, syncs them, then applies the
    // cloud's list of the user's personal players. Nothing while signed out. Stops at the first
    // failure of the list, a local write or a binding; what was written before stays.
    QCoro::Task<> syncParentPlayers(qint64 parentId);
    // Keeps the player refreshed by the tracked pass until the returned stop is called (every
    // watch needs its own stop). Nothing is watched while signed out or for the guest.
    QCoro::Task<std::function<void()>> watchPlayer(QString playerKey);
    static const QString kSignInToAddText;
    static const QString kUnverifiedPlayerText;
    static const QString kConnectToDeleteText;

    // The cloud profile of a personal player's arcade_players row.
    static QVariantMap profileFor(const QVariantMap &row);

    static const QString kSyncFailedText;
    static const QString kConnectFromDashboardText;
    static const QString kOtherOwnerText;
    static const QString kStillUploadingText;

    bool isPaused() const { return m_paused; }
    bool trackedPassRunning() const { return m_trackedPassRunning; }

public Q_SLOTS:
    // Every state but Qt::ApplicationActive pauses the background sync; Active resumes it with a pass.
    void didChangeAppLifecycleState(Qt::ApplicationState state);

Q_SIGNALS:
    // A sync pass over `players` begins.
    void syncStarted(const QStringList &players, bool refreshFromService);

private:
    void onLocalProgressChanged(const QString &playerKey);
    QCoro::Task<> handleLocalChange(QString playerKey);
    QCoro::Task<> trackedPass(bool refreshRemote);
    // The player sync itself; runs under the key's one in-flight entry.
    QCoro::Task<std::optional<QString>> runPlayerSync(QString playerKey, bool background);
    // The binding and upload of a player; `refreshAccount` once the learner turned out to be on
    // the rewards scheme.
    struct PlayerSyncOutcome
    {
        std::optional<QString> cloudId;
        bool refreshAccount = false;
    };
    QCoro::Task<PlayerSyncOutcome> runPlayerSyncSteps(ArcadeCloudSession session, QString playerKey, bool background);
    // Binds the player to its cloud player; none when the back-off holds or the account changed.
    QCoro::Task<bool> bindPlayer(ArcadeCloudSession session, QString playerKey, bool background);
    // Records a failed player sync: text, status, retry set or retirement.
    QCoro::Task<> recordSyncFailure(QString playerKey, std::exception_ptr failure, bool passive);

    ArcadeCloudService &m_cloud;
    bool m_trackedPassRunning = false;
    bool m_started = false;
    bool m_paused = false;
    QTimer *m_localChangeTimer = nullptr;
    QTimer *m_periodicTimer = nullptr;
};
