#pragma once

#include "features/gamification/rewards/arcade_reward_session.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ArcadeCloudService;
class RewardAccountStore;
class WordRewardJournal;

// The reward round of one space mission for one player: obtains the issued mission, journals each
// of its eight responses before it counts, sends them when the mission ends and later sends again
// the missions whose confirmation was lost. Without a reward the mission is practice and a notice
// says why. Every step belongs to the owner scope taken by prepare(); an account change stops it
// with StateError "Your account changed.". Copies share one state, and running calls keep it alive.
class ArcadeRewardService
{
public:
    using ScopeFunction = std::function<QCoro::Task<std::optional<QString>>()>;
    using SessionIssued = std::function<QCoro::Task<>(const ArcadeRewardSession &)>;

    static const QString kGuestPlayer;     // "arcade_guest"
    static const QString kAccountChanged;  // "Your account changed."
    static const QString kPendingNotice;   // "Reward confirmation pending. Connect to retry."
    static const QString kExpiredNotice;   // "Practice result saved: reward session expired."

    struct Options
    {
        // Defaults: the single store, the single service, a missions journal of its own, the
        // current scope.
        RewardAccountStore *accounts = nullptr;
        std::optional<QVariantMap> arcadeStage;
        ArcadeCloudService *cloud = nullptr;
        WordRewardJournal *journal = nullptr;
        std::optional<QVariantMap> nativeContent;
        SessionIssued onRewardSessionIssued;
        ScopeFunction scope;
    };

    explicit ArcadeRewardService(QString player);
    ArcadeRewardService(QString player, Options options);

    const QString &player() const;
    bool guarded() const;
    const QString &ownerScope() const;
    const std::optional<ArcadeRewardSession> &session() const;
    const std::optional<ArcadeRewardResult> &result() const;
    const std::optional<QString> &notice() const;

    // Obtains the issued mission for `requestId`, or leaves a notice (or nothing, for plain practice).
    QCoro::Task<> prepare(QString requestId, QVariantMap selection, bool alreadyStarted = false,
                          std::optional<QString> previousOwnerScope = std::nullopt, bool wasNewScheme = false);
    // Journals the response {"trialId", "choice"} at `index` of the issued mission.
    QCoro::Task<> record(qint64 index, QVariant response);
    // The journalled responses of the issued mission, in trial order.
    QCoro::Task<QVariantList> restore();
    QCoro::Task<> check();
    // Sends the eight responses and sets the result or the notice; a failed confirmation never throws.
    QCoro::Task<> finish();
    // Sends again the player's complete, unconfirmed missions of the current scope.
    QCoro::Task<> recover();
    // recover() without waiting; its failures are dropped.
    void recoverInBackground();

private:
    struct State;

    static QCoro::Task<> checkOf(std::shared_ptr<State> d);
    static QCoro::Task<> prepareOf(std::shared_ptr<State> d, QString requestId, QVariantMap selection, bool alreadyStarted,
                                   std::optional<QString> previousOwnerScope, bool wasNewScheme);
    static QCoro::Task<QVariantList> restoreOf(std::shared_ptr<State> d);
    static QCoro::Task<> finishOf(std::shared_ptr<State> d);
    static QCoro::Task<> recoverOf(std::shared_ptr<State> d);
    static QCoro::Task<> recoverPending(std::shared_ptr<State> d, QString ownerScope, int revision);
    // The fresh service of a journalled mission: it sees the scope only while the pass holds.
    static Options recoveryOptions(const std::shared_ptr<State> &d, const QVariantMap &saved, int revision);
    static QCoro::Task<> recoverQuietly(std::shared_ptr<State> d);

    std::shared_ptr<State> m_d;
};
