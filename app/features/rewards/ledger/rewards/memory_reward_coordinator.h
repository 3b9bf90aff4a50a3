#pragma once

#include "features/rewards/ledger/rewards/issued_round_coordinator.h"
#include "features/rewards/ledger/rewards/memory_reward_session.h"

#include <QString>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ArcadeCloudService;
class WordRewardJournal;

// Turns a memory board into XP and Revez once: journals the board's turns as they are played,
// sends the solved board with exactly those turns, and later sends again a completed board whose
// confirmation was lost. A board is finished once at a time per service, from its claim until its
// journal row is settled: a recovery pass meeting a board's finish, or a retry meeting a pass,
// waits for that finish and takes its outcome. Every step belongs to one reward scope and stops
// with SessionChangedError when the account changes under it. Copies share their collaborators.
class MemoryRewardCoordinator
{
public:
    using ScopeFunction = std::function<QCoro::Task<std::optional<QString>>()>;

    struct Options
    {
        // None: the single instance.
        ArcadeCloudService *cloud = nullptr;
        // None: a journal of its own in memory mode. A given journal must outlive the coordinator.
        WordRewardJournal *journal = nullptr;
        // None: RewardAccountStore::currentScopeKey.
        ScopeFunction scope;
    };

    static const QString kUnfinishedBoard;  // "Finish every pair."

    explicit MemoryRewardCoordinator(QString player);
    MemoryRewardCoordinator(QString player, Options options);

    const QString &player() const { return m_state->player; }

    // Journals the board's turns so far (a turn is [first card, second card]); the row becomes
    // complete once the turns match every pair. Bad turns journal nothing.
    QCoro::Task<> record(MemoryRewardSession session, QVariantList turns);
    // Sends the solved board and settles its row. A refusal for an expired or missing session
    // gives the board up; any other failure leaves it complete and open for recover().
    QCoro::Task<MemoryRewardResult> finish(MemoryRewardSession session, QVariantList turns);
    // Sends every completed, unconfirmed board of the player under the current scope, one pass
    // at a time; never raises.
    QCoro::Task<> recover();

private:
    struct State
    {
        QString player;
        ArcadeCloudService *cloud = nullptr;
        WordRewardJournal *journal = nullptr;
        std::unique_ptr<WordRewardJournal> ownJournal;
        ScopeFunction scope;
    };

    // SessionChangedError unless the sign-in is steady, the revision is `revision` and the
    // scope function yields `ownerScope`.
    QCoro::Task<> check(QString ownerScope, int revision) const;
    // Runs the board's finish unless one is under way, then takes that one's outcome. With
    // `onlyOpen` (a recovery pass) a board whose row is no longer complete and unsettled is not
    // sent and yields none.
    QCoro::Task<std::optional<MemoryRewardResult>> finishOnce(MemoryRewardSession session, QVariantList played,
                                                              bool onlyOpen) const;
    static QCoro::Task<std::optional<MemoryRewardResult>> send(MemoryRewardCoordinator self, MemoryRewardSession session,
                                                               QVariantList played, bool onlyOpen);
    // Sends a journalled board again: a board this device can no longer verify or replay fails
    // before its claim; a claim that stays unconfirmed is pending.
    static QCoro::Task<issued_rounds::RowOutcome> sendAgain(MemoryRewardCoordinator self, QVariantMap row, QVariantMap saved,
                                                            QString ownerScope, int revision);

    std::shared_ptr<State> m_state;
};
