#pragma once

#include "core/async.h"
#include "features/rewards/ledger/rewards/arcade_cloud_session.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ArcadeCloudLeaderboards;
class ArcadeCloudStore;
class ArcadeRewardAccounts;
class ArcadeRewardRounds;
class KestrovaAuthenticatedClient;
class LocalLessonRewardFactory;
class QTimer;
class WordRewardJournal;

// The single client of the arcade cloud and rewards service. Its background sync runs at launch,
// every 30 s while the app is in the foreground, on resume, and 2 s after the last local progress
// change of a player. It owns what its parts share (the session, the statuses and failure texts,
// the per-account sync state, the game reward journals) and the parts themselves: the learners'
// reward accounts (accounts()), the reward rounds of lessons and games (rounds()), the store and
// journey (store()), the leaderboards (leaderboards()).
class ArcadeCloudService : public QObject
{
    Q_OBJECT
public:
    struct Timing
    {
        std::chrono::milliseconds localChangeDelay{2000};
        std::chrono::milliseconds period{30000};
        // The longest wait for one answer of the rewards service.
        std::chrono::milliseconds requestLimit{12000};
        // A watched player is refreshed in the background at most once in this time.
        std::chrono::milliseconds refreshWindow{30000};
        // The first wait after the cloud did not know a player; it doubles up to 15 of it.
        std::chrono::milliseconds resolveBackoffUnit{60000};
    };

    // Per player: consecutive 404 answers of the player lookup and when background syncs may
    // look the player up again.
    struct ResolveBackoff
    {
        int failures = 0;
        QDateTime until;
    };

    // What the service knows of the players of the signed-in account. A change of account
    // empties it (the statuses and failure texts are kept apart, they outlive an account).
    struct AccountSyncState
    {
        // The one running sync of each player and its failure text, if any.
        QHash<QString, SharedResult<std::optional<QString>>> syncsInFlight;
        // Players to sync again on the next tracked pass, in the order added.
        QStringList retrySet;
        QHash<QString, ResolveBackoff> resolveBackoff;
        // Keyed by refreshKey().
        QHash<QString, QDateTime> lastRefresh;
        QHash<QString, QSet<quint64>> watchers;
        QHash<QString, ArcadeCloudSession> watchedPlayers;
    };

    static ArcadeCloudService &instance();

    // Starts the background sync; only the first call has an effect. Returns at once.
    void start();
    bool isStarted() const { return m_started; }

    // Players waiting for the next tracked pass (the retry set), in the order added.
    QStringList trackedPlayers() const { return m_accountState.retrySet; }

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

    // Tests: replaces the instance by a fresh, unstarted one (with these durations).
    static void resetForTesting();
    static void resetForTesting(Timing timing);

    // The parts, each a child of this service.
    ArcadeRewardAccounts &accounts() const { return *m_accounts; }
    ArcadeRewardRounds &rounds() const { return *m_rounds; }
    ArcadeCloudStore &store() const { return *m_store; }
    ArcadeCloudLeaderboards &leaderboards() const { return *m_leaderboards; }

    // The identity named by the stored tokens, or none; reads them every time and never throws.
    QCoro::Task<std::optional<ArcadeCloudSession>> readSession();
    // The current identity, or none while none is settled. A different account than the last one
    // seen empties the per-account state.
    QCoro::Task<std::optional<ArcadeCloudSession>> session();
    // A GET of `path` under the service base, or a POST of `body` when given. Answers outside
    // 200-299 and refusals on the device throw ArcadeCloudException; transport failures
    // (HttpException, TimeoutException) pass unchanged.
    QCoro::Task<QVariantMap> request(ArcadeCloudSession session, QString path,
                                     std::optional<QVariantMap> body = std::nullopt);

    // Fails with SessionChangedError unless `session` is still the signed-in account.
    QCoro::Task<> checkAccount(ArcadeCloudSession session);
    // A claim's POST: a failure while another account signed in meanwhile is told as the account
    // change, any other failure passes unchanged.
    QCoro::Task<QVariantMap> claimRequest(ArcadeCloudSession session, QString path, QVariantMap body);

    QHash<QString, ArcadeSyncStatus> statuses() const { return m_statuses; }
    // Publishes a copy of the statuses with this player's entry set.
    void status(const QString &playerKey, ArcadeSyncStatus status);

    QHash<QString, QString> &failureTexts() { return m_failureTexts; }
    AccountSyncState &accountSyncState() { return m_accountState; }
    // uid:tenantId:centreId (or null):session revision:playerKey.
    static QString refreshKey(const ArcadeCloudSession &session, const QString &playerKey);

    // The game reward journals: mission rounds, word rounds and memory boards.
    WordRewardJournal &missionJournal() { return *m_missionJournal; }
    WordRewardJournal &wordJournal() { return *m_wordJournal; }
    WordRewardJournal &memoryJournal() { return *m_memoryJournal; }
    // The same journals for a call that holds its journal until it ends.
    std::shared_ptr<WordRewardJournal> missionJournalHandle() const { return m_missionJournal; }
    std::shared_ptr<WordRewardJournal> wordJournalHandle() const { return m_wordJournal; }
    std::shared_ptr<WordRewardJournal> memoryJournalHandle() const { return m_memoryJournal; }
    // Prepares lesson reward sessions on the device.
    const LocalLessonRewardFactory &localLessonRewardFactory() const { return *m_localLessonRewards; }

    // Whether `account` is still the signed-in account of `service`; false once the service is gone.
    static QCoro::Task<bool> stillSignedIn(QPointer<ArcadeCloudService> service, ArcadeCloudSession account);

    bool isPaused() const { return m_paused; }
    bool trackedPassRunning() const { return m_trackedPassRunning; }

public Q_SLOTS:
    // Every state but Qt::ApplicationActive pauses the background sync; Active resumes it with a pass.
    void didChangeAppLifecycleState(Qt::ApplicationState state);

Q_SIGNALS:
    // A sync pass over `players` begins.
    void syncStarted(const QStringList &players, bool refreshFromService);
    void statusesChanged(const QHash<QString, ArcadeSyncStatus> &statuses);

private:
    explicit ArcadeCloudService(Timing timing);
    ~ArcadeCloudService() override;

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


    Timing m_timing;
    std::unique_ptr<KestrovaAuthenticatedClient> m_client;
    // Shared with the calls under way, which hold them until they end: a journal must outlive its calls.
    std::shared_ptr<WordRewardJournal> m_missionJournal;
    std::shared_ptr<WordRewardJournal> m_wordJournal;
    std::shared_ptr<WordRewardJournal> m_memoryJournal;
    std::unique_ptr<LocalLessonRewardFactory> m_localLessonRewards;
    std::optional<ArcadeCloudSession> m_cachedSession;
    std::optional<int> m_cachedRevision;
    QHash<QString, ArcadeSyncStatus> m_statuses;
    QHash<QString, QString> m_failureTexts;
    AccountSyncState m_accountState;
    bool m_trackedPassRunning = false;
    bool m_started = false;
    bool m_paused = false;
    QTimer *m_localChangeTimer = nullptr;
    QTimer *m_periodicTimer = nullptr;
    ArcadeRewardAccounts *m_accounts = nullptr;
    ArcadeRewardRounds *m_rounds = nullptr;
    ArcadeCloudStore *m_store = nullptr;
    ArcadeCloudLeaderboards *m_leaderboards = nullptr;
};
