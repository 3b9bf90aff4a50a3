#pragma once

#include "features/services/game_kit/engine/particle_system_component.h"

#include <memory>

// The burst of a found pair at `position`: 24 small circles flying out in every direction and
// falling a little, gone after half a second. Drawn under the cards.
std::unique_ptr<ParticleSystemComponent> buildBurstParticles(QPointF position);
