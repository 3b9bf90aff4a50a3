/*
 * Drives a button's scale from its pressed and released signals: each one calls animateTo(), and
 * the animation's steps store the scale and ask for a repaint.
 */
#include "kit/zori/zori_press.h"

#include "kit/zori/zori_look.h"

#include <QAbstractButton>
#include <QVariantAnimation>

// The button is also the parent, so this object goes with it and m_button needs no null check.
ZoriPressScale::ZoriPressScale(QAbstractButton *button, qreal pressedScale, int ms)
    : QObject(button), m_button(button), m_ms(ms), m_animation(new QVariantAnimation(this))
{
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_scale = value.toReal();
        m_button->update();
    });
    connect(button, &QAbstractButton::pressed, this, [this, pressedScale] { animateTo(pressedScale); });
    connect(button, &QAbstractButton::released, this, [this] { animateTo(1.0); });
}

void ZoriPressScale::animateTo(qreal scale)
{
    m_animation->stop();
    const int duration = ZoriLook::motion(m_button, m_ms);
    if (duration == 0) {
        m_scale = scale;
        m_button->update();
        return;
    }
    // Starts from the current scale, so a release halfway through the press turns back without a
    // jump.
    m_animation->setStartValue(m_scale);
    m_animation->setEndValue(scale);
    m_animation->setDuration(duration);
    m_animation->start();
}
