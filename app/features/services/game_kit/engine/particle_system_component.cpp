/*
 * Plays a burst of particles from one shared age: update() advances it, and each position is
 * computed afresh from that age, so no particle keeps a state of its own.
 */
#include "features/services/game_kit/engine/particle_system_component.h"

#include <QPainter>

ParticleSystemComponent::ParticleSystemComponent(std::vector<CircleParticle> particles)
    : m_particles(std::move(particles))
{
}

QTransform ParticleSystemComponent::localTransform() const
{
    // Only the position enters here; the component's scale is not read.
    return QTransform::fromTranslate(position().x(), position().y());
}

QPointF ParticleSystemComponent::offsetOf(int i) const
{
    const CircleParticle &particle = m_particles[std::size_t(i)];
    // Time stops at the lifespan, so an expired particle keeps its last offset. At t = 2, speed 10
    // and acceleration 4 give 20 + 8 = 28.
    const double t = std::min(m_age, particle.lifespan);
    return particle.speed * t + particle.acceleration * (0.5 * t * t);
}

void ParticleSystemComponent::update(double dt)
{
    m_age += dt;
    // With no particles this stays false, and the first update removes the component.
    bool alive = false;
    for (const CircleParticle &particle : m_particles)
        alive = alive || m_age < particle.lifespan;
    if (!alive)
        removeFromParent();
}

void ParticleSystemComponent::render(QPainter &painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < int(m_particles.size()); ++i) {
        if (expired(i))
            continue;
        painter.setBrush(m_particles[std::size_t(i)].colour);
        const double r = m_particles[std::size_t(i)].radius;
        painter.drawEllipse(offsetOf(i), r, r);
    }
    painter.restore();
}
