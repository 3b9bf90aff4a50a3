/*
 * Turns a round into practice XP and an XP total into a level, without keeping state.
 */
#include "features/arcade/hub/platform/services/arcade_progression_service.h"

#include "features/arcade/hub/platform/models/arcade_game_session.h"
#include "features/rewards/ledger/overall_rank.h"

#include <algorithm>
#include <cmath>

int ArcadeProgressionService::practiceXpFor(const ArcadeGameSession &round)
{
    if (round.attempts() <= 0 || round.durationMs() < 1000)
        return 0;
    // A round without a measured accuracy scores as 0 there. Difficulty 3 with accuracy 0.87 gives
    // 6 + 8 + 8 = 22; difficulty 5 with accuracy 1 gives 10 + 10 + 8 = 28, the maximum.
    const double accuracy = round.measuredAccuracy().value_or(0.0);
    const int difficulty = std::clamp(round.difficulty(), 1, 5);
    const double xp = 2.0 * difficulty + std::floor(accuracy * 10.0) + 8.0;
    return int(std::clamp(xp, 0.0, double(maxPracticeXp)));
}

ArcadeLevelProgress ArcadeProgressionService::levelForXp(qint64 xp)
{
    // A negative total is treated as 0.
    const OverallRank rank = OverallRank::fromXp(std::max<qint64>(xp, 0));
    ArcadeLevelProgress progress;
    progress.level = rank.rank();
    progress.xp = std::max<qint64>(xp, 0);
    progress.levelStartXp = OverallRank::minimumFor(progress.level);
    progress.nextLevelXp = OverallRank::minimumFor(progress.level + 1);
    progress.name = OverallRank::nameFor(progress.level);
    return progress;
}
