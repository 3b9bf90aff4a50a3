#pragma once

#include "features/services/game_kit/engine/game_component.h"

#include <QEasingCurve>

#include <memory>

// Scales a component to a target over a duration along an easing curve. A reversing effect goes
// back to the scale it started from in `reverseSeconds`; a chained effect starts when this one ends.
class ScaleEffect : public GameEffect
{
public:
    ScaleEffect(double targetScale, double seconds, QEasingCurve curve = QEasingCurve::Linear);

    // Goes back to the starting scale afterwards, in `seconds`.
    ScaleEffect &reversing(double seconds);
    // `next` is added to the component when this effect ends.
    ScaleEffect &then(std::unique_ptr<ScaleEffect> next);

    void update(double dt, GameComponent &target) override;

    double targetScale() const { return m_target; }

    static QEasingCurve easeOut() { return QEasingCurve(QEasingCurve::OutCubic); }
    static QEasingCurve elasticEaseOut();

private:
    double m_target;
    double m_seconds;
    QEasingCurve m_curve;
    double m_reverseSeconds = -1;
    bool m_started = false;
    bool m_returning = false;
    double m_from = 1.0;
    double m_elapsed = 0;
    std::shared_ptr<std::unique_ptr<ScaleEffect>> m_next;
};
