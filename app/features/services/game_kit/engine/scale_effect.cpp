/*
 * Moves a component's scale along a curve, one update at a time. The outward leg runs first; if a
 * return was asked for, the same method then runs the way back with the ends swapped, and only
 * after the last leg does the effect finish.
 */
#include "features/services/game_kit/engine/scale_effect.h"

#include <algorithm>

ScaleEffect::ScaleEffect(double targetScale, double seconds, QEasingCurve curve)
    : m_target(targetScale), m_seconds(std::max(seconds, 0.0)), m_curve(std::move(curve))
{
}

ScaleEffect &ScaleEffect::reversing(double seconds)
{
    // Zero is a valid, immediate return; the negative default means no return, so a negative
    // argument must not get through.
    m_reverseSeconds = std::max(seconds, 0.0);
    return *this;
}

ScaleEffect &ScaleEffect::then(std::unique_ptr<ScaleEffect> next)
{
    // Held by shared pointer: the completion handler is copied with the effect's function.
    m_next = std::make_shared<std::unique_ptr<ScaleEffect>>(std::move(next));
    // Replaces any completion handler set before. Moving the effect out leaves the shared pointer
    // empty, so a second call adds nothing.
    onComplete = [next = m_next](GameComponent &component) {
        if (*next)
            component.addEffect(std::move(*next));
    };
    return *this;
}

QEasingCurve ScaleEffect::elasticEaseOut()
{
    QEasingCurve curve(QEasingCurve::OutElastic);
    curve.setAmplitude(1.0);
    curve.setPeriod(0.4);
    return curve;
}

void ScaleEffect::update(double dt, GameComponent &target)
{
    if (!m_started) {
        m_started = true;
        // Read at the first update, not at construction, so a chained effect starts from the scale
        // it finds then.
        m_from = target.scale();
    }
    m_elapsed += dt;
    const double from = m_returning ? m_target : m_from;
    const double to = m_returning ? m_from : m_target;
    const double seconds = m_returning ? m_reverseSeconds : m_seconds;
    const double progress = seconds <= 0 ? 1.0 : std::min(m_elapsed / seconds, 1.0);
    // The way back of a reversing effect retraces the same curve.
    const double eased = m_returning ? 1.0 - m_curve.valueForProgress(1.0 - progress) : m_curve.valueForProgress(progress);
    target.setScale(from + (to - from) * eased);
    if (progress < 1.0)
        return;
    // Lands exactly on the end value, whatever the curve gives at its end.
    target.setScale(to);
    if (!m_returning && m_reverseSeconds >= 0) {
        // Time left over goes into the way back: 0.25 s elapsed on a 0.2 s leg passes on 0.05 s.
        // It must be read before m_elapsed is reset.
        const double spare = m_elapsed - seconds;
        m_returning = true;
        m_elapsed = 0;
        if (spare > 0)
            update(spare, target);
        return;
    }
    finish();
}
