#pragma once

#include "features/arcade/hub/platform/models/arcade_level_progress.h"

class ArcadeGameSession;

// Practice XP a round is worth and the XP level of a total. Stateless.
class ArcadeProgressionService
{
public:
    ArcadeProgressionService() = delete;

    static constexpr int maxPracticeXp = 28;

    // 0 for a round without attempts or shorter than a second; else
    // 2 x difficulty (1..5) + floor(accuracy x 10) + 8, within 0..28.
    static int practiceXpFor(const ArcadeGameSession &round);
    // The level ladder is the learner's overall rank ladder.
    static ArcadeLevelProgress levelForXp(qint64 xp);
};
