#pragma once

#include <QObject>

class QAbstractButton;
class QVariantAnimation;

// Shrinks a button to `pressedScale` while it is held and back on release, over ZoriLook::motion
// of `ms` (at once under reduced motion); the button repaints on every step and reads scale().
class ZoriPressScale : public QObject
{
public:
    ZoriPressScale(QAbstractButton *button, qreal pressedScale, int ms);

    qreal scale() const { return m_scale; }

private:
    void animateTo(qreal scale);

    QAbstractButton *m_button;
    int m_ms;
    qreal m_scale = 1.0;
    QVariantAnimation *m_animation;
};
