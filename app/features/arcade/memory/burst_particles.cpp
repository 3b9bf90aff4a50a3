/*
 * Fills a list with evenly spaced directions and hands it to one particle component, which the
 * caller places in the scene.
 */
#include "features/arcade/memory/burst_particles.h"
#include "features/arcade/memory/memory_theme.h"

#include <cmath>
#include <numbers>

std::unique_ptr<ParticleSystemComponent> buildBurstParticles(QPointF position)
{
    std::vector<CircleParticle> particles;
    particles.reserve(24);
    QColor colour = QColor::fromRgba(MemoryColour::burst);
    colour.setAlphaF(0.85f);
    for (int i = 0; i < 24; ++i) {
        const double angle = double(i) / 24.0 * 2.0 * std::numbers::pi;
        // Speeds cycle through 65, 73 and so on to 113, radii through 1.8, 2.4 and 3.0, so
        // neighbours differ and the ring does not look like a rigid circle.
        const double speed = 65.0 + 8.0 * (i % 7);
        CircleParticle particle;
        particle.radius = 1.8 + 0.6 * (i % 3);
        particle.colour = colour;
        particle.speed = QPointF(std::cos(angle) * speed, std::sin(angle) * speed);
        particle.acceleration = QPointF(0, 55);
        particle.lifespan = 0.5;
        particles.push_back(particle);
    }
    auto burst = std::make_unique<ParticleSystemComponent>(std::move(particles));
    burst->setPosition(position);
    burst->setPriority(0);
    return burst;
}
