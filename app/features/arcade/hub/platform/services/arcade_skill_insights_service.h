#pragma once

#include "features/arcade/hub/platform/models/arcade_skill_insights_report.h"

class ArcadePlatformSnapshot;

// The skill insights of one player's saved play, per developmental section. Holds no state.
class ArcadeSkillInsightsService
{
public:
    ArcadeSkillInsightsService() = delete;

    // Throws StateError("Arcade checks belong to another player."), StateError("Arcade evidence
    // belongs to another player.") or StateError("An Arcade evidence identity changed."); a round
    // that fails acceptance is left out silently.
    static ArcadeSkillInsightsReport report(const ArcadeInsightScope &scope, const ArcadePlatformSnapshot &snapshot);
};
