#pragma once

#include "features/rewards/ledger/rewards/arcade_reward_session.h"
#include "features/rewards/ledger/rewards/issued_round_coordinator.h"

extern template class IssuedRoundCoordinator<ArcadeRewardSession, ArcadeRewardResult>;

// The reward round of one space mission for one player: eight responses journalled before they
// count and sent when the mission ends; see IssuedRoundCoordinator.
class ArcadeRewardService : public IssuedRoundCoordinator<ArcadeRewardSession, ArcadeRewardResult>
{
public:
    using IssuedRoundCoordinator::IssuedRoundCoordinator;
};
