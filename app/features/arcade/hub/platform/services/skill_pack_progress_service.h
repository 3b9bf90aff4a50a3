#pragma once

#include "features/arcade/hub/platform/models/skill_pack_progress.h"

// Pack progress recomputed from saved rounds. Stateless.
class SkillPackProgressService
{
public:
    SkillPackProgressService() = delete;

    // The rounds of `pack` that carry a pack session, grouped into runs, oldest run first.
    static SkillPackProgress progress(const SkillPackDefinition &pack, const QList<ArcadeGameSession> &rounds);
};
