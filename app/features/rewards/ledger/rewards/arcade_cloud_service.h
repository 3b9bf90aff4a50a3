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
class ArcadePlayerSync;
class ArcadeRewardAccounts;
class ArcadeRewardRounds;
class KestrovaAuthenticatedClient;
class LocalLessonRewardFactory;
class WordRewardJournal;

// The single client of the arcade cloud and rewards service. It owns what its parts share (the
// signed-in session and the requests under it, the statuses and failure texts, the per-account
// sync state, the game reward journals) and the parts themselves: the players' sync with its
// background passes (players()), the learners' reward accounts (accounts()), the reward rounds of
// lessons and games (rounds()), the store and journey (store()), the leaderboards
// (leaderboards()).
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

    // Tests: replaces the instance by a fresh, unstarted one (with these durations).
    static void resetForTesting();
    static void resetForTesting(Timing timing);

    const Timing &timing() const { return m_timing; }

    // The parts, each a child of this service.
    ArcadePlayerSync &players() const { return *m_players; }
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

Q_SIGNALS:
    void statusesChanged(const QHash<QString, ArcadeSyncStatus> &statuses);

private:
    explicit ArcadeCloudService(Timing timing);
    ~ArcadeCloudService() override;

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
    ArcadePlayerSync *m_players = nullptr;
    ArcadeRewardAccounts *m_accounts = nullptr;
    ArcadeRewardRounds *m_rounds = nullptr;
    ArcadeCloudStore *m_store = nullptr;
    ArcadeCloudLeaderboards *m_leaderboards = nullptr;
};
