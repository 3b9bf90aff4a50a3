#pragma once

#include "features/gamification/rewards/word_reward_session.h"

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

// The reward round of one word game screen (the spelling bee or the word mystery) for one player:
// obtains the issued round, journals every move before it counts, sends the journalled evidence
// at the end and later sends again the rounds whose confirmation was lost. Without a reward the
// round is practice and a notice says why. Every step belongs to the owner scope taken by
// prepare(); an account change stops it with StateError "Your account changed.". Copies share
// one state, and running calls keep it alive.
class WordRewardCoordinator
{
public:
    using ScopeFunction = std::function<QCoro::Task<std::optional<QString>>()>;
    using SessionIssued = std::function<QCoro::Task<>(const WordRewardSession &)>;

    static const QString kGuestPlayer;     // "arcade_guest"
    static const QString kAccountChanged;  // "Your account changed."
    static const QString kPendingNotice;   // "Reward confirmation pending. Connect to retry."
    static const QString kExpiredNotice;   // "Practice result saved: reward session expired."

    struct Options
    {
        // Defaults: the single store, the single service, a journal of its own, the current scope.
        RewardAccountStore *accounts = nullptr;
        std::optional<QVariantMap> arcadeStage;
        ArcadeCloudService *cloud = nullptr;
        WordRewardJournal *journal = nullptr;
        std::optional<QVariantMap> nativeContent;
        SessionIssued onRewardSessionIssued;
        ScopeFunction scope;
    };

    explicit WordRewardCoordinator(QString player);
    WordRewardCoordinator(QString player, Options options);

    const QString &player() const;
    bool guarded() const;
    const QString &ownerScope() const;
    qint64 arcadeXp() const;
    const std::optional<WordRewardSession> &session() const;
    const std::optional<WordRewardResult> &result() const;
    const std::optional<QString> &notice() const;

    // Obtains the issued round for `requestId`, or leaves a notice (or nothing, for plain practice).
    QCoro::Task<> prepare(QString requestId, QVariantMap selection, bool alreadyStarted = false,
                          std::optional<QString> previousOwnerScope = std::nullopt, bool wasNewScheme = false);
    // Journals the move at `index` of the issued round.
    QCoro::Task<> record(qint64 index, QVariant move);
    // The journalled moves of the issued round, in order.
    QCoro::Task<QVariantList> restore();
    QCoro::Task<> check();
    // Forgets the start intent of the issued round.
    QCoro::Task<> acknowledgeStart();
    // Sends the round and sets the result or the notice; a failed confirmation never throws.
    QCoro::Task<> finish();
    // Sends again the player's complete, unconfirmed word rounds of the current scope.
    QCoro::Task<> recover();
    // recover() without waiting; its failures are dropped.
    void recoverInBackground();

    // "12 XP · 1.5 Revez", else the notice, else "Practice result saved".
    QString resultLabel() const;
    // Revez units as Revez with at least one decimal: 2000 → "2.0", 5 → "0.005".
    static QString revezText(qint64 units);

private:
    struct State;

    static QCoro::Task<> checkOf(std::shared_ptr<State> d);
    static QCoro::Task<> prepareOf(std::shared_ptr<State> d, QString requestId, QVariantMap selection, bool alreadyStarted,
                                   std::optional<QString> previousOwnerScope, bool wasNewScheme);
    static QCoro::Task<QVariantList> restoreOf(std::shared_ptr<State> d);
    static QCoro::Task<> acknowledgeOf(std::shared_ptr<State> d);
    static QCoro::Task<> finishOf(std::shared_ptr<State> d);
    static QCoro::Task<> recoverOf(std::shared_ptr<State> d);
    static QCoro::Task<> recoverPending(std::shared_ptr<State> d, QString ownerScope, int revision);
    // The fresh coordinator of a journalled round: it sees the scope only while the pass holds.
    static Options recoveryOptions(const std::shared_ptr<State> &d, const QVariantMap &saved, int revision);
    static QCoro::Task<> recoverQuietly(std::shared_ptr<State> d);

    std::shared_ptr<State> m_d;
};
