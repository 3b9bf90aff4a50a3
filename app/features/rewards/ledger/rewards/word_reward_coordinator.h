#pragma once

#include "features/rewards/ledger/rewards/issued_round_coordinator.h"
#include "features/rewards/ledger/rewards/word_reward_session.h"

extern template class IssuedRoundCoordinator<WordRewardSession, WordRewardResult>;

// The reward round of one word game screen (the spelling bee or the word mystery) for one player;
// see IssuedRoundCoordinator.
class WordRewardCoordinator : public IssuedRoundCoordinator<WordRewardSession, WordRewardResult>
{
public:
    using IssuedRoundCoordinator::IssuedRoundCoordinator;

    // The learner's arcade XP as the account last told it.
    qint64 arcadeXp() const { return m_d->arcadeXp; }
    // Forgets the start intent of the issued round.
    QCoro::Task<> acknowledgeStart();

    // "12 XP · 1.5 Revez", else the notice, else "Practice result saved".
    QString resultLabel() const;
    // Revez units as Revez with at least one decimal: 2000 → "2.0", 5 → "0.005".
    static QString revezText(qint64 units);
};
