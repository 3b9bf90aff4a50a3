#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class ArcadeCloudException;
class ArcadeCloudService;
class RewardAccountStore;
class WordRewardJournal;

// What every game that earns rewards through issued rounds shares besides the round itself.
namespace issued_rounds {

using ScopeFunction = std::function<QCoro::Task<std::optional<QString>>()>;

// The practice notices of a round that could not be issued.
const QString &noSessionNotice();
const QString &offlineNotice();
const QString &stageRefusedNotice();
const QString &notApprovedNotice();

enum class StartFailure { offline, stageRefused, notApproved, raise };

// How a failed start turns into a practice round, if it does; `notApproved` names the game's
// refusals of the asked content.
StartFailure sortStartFailure(std::exception_ptr failure, bool staged,
                              const std::function<bool(const ArcadeCloudException &)> &notApproved);

// How sending a journalled round again ended: confirmed or given up, or still pending, which ends
// the pass.
enum class RowOutcome { done, pending };

struct RecoveryPass
{
    // "word", "memory" or "mission".
    QString kind;
    // Whether the pass runs under the performance label "recovery." + kind.
    bool measured = false;
    QString player;
    ScopeFunction scope;
    ArcadeCloudService *cloud = nullptr;
    WordRewardJournal *journal = nullptr;
    // Sends one complete, unsettled row again; `saved` is its decoded round document.
    std::function<QCoro::Task<RowOutcome>(QVariantMap row, QVariantMap saved, QString ownerScope, int revision)> send;
};

// Sends again the player's complete, unsettled rounds of the current scope, one pass per service,
// revision, scope, player and kind at a time. A row that fails before its claim stays open
// without holding back the rows behind it; a claim left pending or an account change ends the pass.
QCoro::Task<> recover(RecoveryPass pass);

} // namespace issued_rounds

// What a game adds to the issued-round coordinator of its `Session` type: its kind, journal, start
// intent, cloud calls, start refusals and evidence. Specialised where the game's coordinator is
// built.
template<class Session>
struct IssuedRoundCalls;

// The reward round of one game screen for one player, over the game's session and result types: obtains the issued round,
// journals every move before it counts, sends the journalled evidence at the end and later sends
// again the rounds whose confirmation was lost. Without a reward the round is practice and a notice
// says why. Every step belongs to the owner scope taken by prepare(); an account change stops it
// with SessionChangedError. Copies share one state, and running calls keep it alive.
template<class Session, class Result>
class IssuedRoundCoordinator
{
public:
    using ScopeFunction = issued_rounds::ScopeFunction;
    using SessionIssued = std::function<QCoro::Task<>(const Session &)>;

    static inline const QString kGuestPlayer = QStringLiteral("arcade_guest");
    static inline const QString kPendingNotice = QStringLiteral("Reward confirmation pending. Connect to retry.");
    static inline const QString kExpiredNotice = QStringLiteral("Practice result saved: reward session expired.");

    struct Options
    {
        // Defaults: the single store, the single service, a journal of the game's own kind, the
        // current scope.
        RewardAccountStore *accounts = nullptr;
        std::optional<QVariantMap> arcadeStage;
        ArcadeCloudService *cloud = nullptr;
        WordRewardJournal *journal = nullptr;
        std::optional<QVariantMap> nativeContent;
        SessionIssued onRewardSessionIssued;
        ScopeFunction scope;
    };

    explicit IssuedRoundCoordinator(QString player);
    IssuedRoundCoordinator(QString player, Options options);

    const QString &player() const { return m_d->player; }
    bool guarded() const { return m_d->guarded; }
    const QString &ownerScope() const { return m_d->ownerScope; }
    const std::optional<Session> &session() const { return m_d->session; }
    const std::optional<Result> &result() const { return m_d->result; }
    const std::optional<QString> &notice() const { return m_d->notice; }

    // Obtains the issued round for `requestId`, or leaves a notice (or nothing, for plain practice).
    QCoro::Task<> prepare(QString requestId, QVariantMap selection, bool alreadyStarted = false,
                          std::optional<QString> previousOwnerScope = std::nullopt, bool wasNewScheme = false);
    // Journals the move at `index` of the issued round.
    QCoro::Task<> record(qint64 index, QVariant move);
    // The journalled moves of the issued round, in order.
    QCoro::Task<QVariantList> restore();
    QCoro::Task<> check();
    // Sends the round and sets the result or the notice; a failed confirmation never throws.
    QCoro::Task<> finish();
    // Sends again the player's complete, unconfirmed rounds of the game under the current scope.
    QCoro::Task<> recover();
    // recover() without waiting; its failures are dropped.
    void recoverInBackground();

protected:
    struct State
    {
        QString player;
        RewardAccountStore *accounts = nullptr;
        std::optional<QVariantMap> arcadeStage;
        ArcadeCloudService *cloud = nullptr;
        WordRewardJournal *journal = nullptr;
        std::unique_ptr<WordRewardJournal> ownJournal;
        std::optional<QVariantMap> nativeContent;
        SessionIssued onRewardSessionIssued;
        ScopeFunction scope;

        bool guarded = false;
        QString ownerScope;
        qint64 arcadeXp = 0;
        std::optional<Session> session;
        std::optional<Result> result;
        std::optional<QString> notice;
    };

    // Forgets the start intent of the issued round.
    static QCoro::Task<> acknowledgeOf(std::shared_ptr<State> d);

    std::shared_ptr<State> m_d;

private:
    using Calls = IssuedRoundCalls<Session>;

    static QCoro::Task<> checkOf(std::shared_ptr<State> d);
    static QCoro::Task<> prepareOf(std::shared_ptr<State> d, QString requestId, QVariantMap selection, bool alreadyStarted,
                                   std::optional<QString> previousOwnerScope, bool wasNewScheme);
    static QCoro::Task<QVariantList> restoreOf(std::shared_ptr<State> d);
    static QCoro::Task<> finishOf(std::shared_ptr<State> d);
    static QCoro::Task<> recoverOf(std::shared_ptr<State> d);
    // Prepares and finishes a journalled round again in a fresh coordinator that sees the scope
    // only while the pass holds.
    static QCoro::Task<issued_rounds::RowOutcome> sendAgain(std::shared_ptr<State> d, QVariantMap row, QVariantMap saved,
                                                            int revision);
    static QCoro::Task<> recoverQuietly(std::shared_ptr<State> d);
};
