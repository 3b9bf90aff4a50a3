#pragma once

// What the arcade roads share: the first learner, the rewards service's routes they count, and the
// state the backends start from.
#include "road_walks.h"

#include <QString>

namespace Road {

inline const QString kFirstLearner = QStringLiteral("lin");
inline const QString kMissionFinish = QStringLiteral("/rewards/missions/finish");
inline const QString kStoreCommands = QStringLiteral("/rewards/commands");
inline const QString kWordFinish = QStringLiteral("/rewards/words/finish");
// The cheapest look in the shop costs 80 Revez; the learner's account holds 79 from earlier rounds,
// and one Meteor Maths round on the road earns the last one (the service's default mission award).
inline const QString kCheapestLook = QStringLiteral("frame_orbit");
inline constexpr qint64 kLookUnits = 80000;
inline constexpr qint64 kEarlierUnits = 79000;
inline constexpr qint64 kRoundRevezUnits = 1000;
// What a finished word stage earns in Revez.
inline constexpr qint64 kWordRevezUnits = 1000;
// The file the road's parent leaves in the shared home once the rewards service holds a word
// stage's finish (the award applied, the answer held back): the finish is then on its way.
inline const QString kWordFinishHeld = QStringLiteral("road-word-finish-held");
// The file a walk leaves in the shared home once its memory board is shown saved after a lost
// finish: the parent's rewards service answers finishes from then on.
inline const QString kMemoryNetworkBack = QStringLiteral("road-memory-network-back");

// The centre has set the first learner's programme: her story at her pace, the reading her one
// activity.
void seedFirstLearnersProgramme(Backends &backends);
// The first learner's reward account: earning, buying and equipping allowed, no XP, 79 Revez from
// earlier rounds, nothing bought; the factory's trials and words, and the word rounds' award. The
// second learner has none.
void seedRewards(Backends &backends);
// The rewards service answers every route again, but for the first learner's arcade player, which
// has moved to her reward account: the player sync is told so and reads the account instead.
void rewardsAnswerAgain(Backends &backends);
// As seedRewards, but the cheapest look was bought and is worn, and `balanceUnits` are left.
void seedRewardsWithTheLookBought(Backends &backends, qint64 balanceUnits);
// The road's first run in a fresh home: the centre signs in and the first learner's arcade opens
// from her dashboard, before any reward account is seeded. A reward account is read by the runs
// that start signed in.
void firstRun(Backends &backends);
// Two runs: Meteor Maths' first stage played through with its reward round, and the look bought
// with the Revez it earned (the state the later rounds of the stage start from).
void playAndBuyTheLook(Backends &backends);

} // namespace Road
