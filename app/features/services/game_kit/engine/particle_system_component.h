#pragma once

#include "features/services/game_kit/engine/game_component.h"

#include <QColor>
#include <QPointF>

#include <vector>

// A filled circle that moves from the system's position with a speed and a constant acceleration
// until its lifespan ends.
struct CircleParticle
{
    double radius = 1;
    QColor colour;
    QPointF speed;        // pixels per second
    QPointF acceleration; // pixels per second squared
    double lifespan = 1;  // seconds
};

// Particles that all start together at the component's position; the component removes itself
// once every particle has expired.
class ParticleSystemComponent : public GameComponent
{
public:
    explicit ParticleSystemComponent(std::vector<CircleParticle> particles);

    void update(double dt) override;
    void render(QPainter &painter) override;
    QTransform localTransform() const override;

    const std::vector<CircleParticle> &particles() const { return m_particles; }
    double age() const { return m_age; }
    // Where particle `i` is now, relative to the system's position.
    QPointF offsetOf(int i) const;
    bool expired(int i) const { return m_age >= m_particles[std::size_t(i)].lifespan; }

private:
    std::vector<CircleParticle> m_particles;
    double m_age = 0;
};
