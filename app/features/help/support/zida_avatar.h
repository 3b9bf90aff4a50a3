#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <array>

class QVariantAnimation;

// Where every part of Zode's face sits at animation value t, in units of the avatar's side.
struct ZidaFace
{
    bool talking = false;
    qreal pulse = 0.5;
    bool blinking = false;
    qreal glowOpacity = 0.28;
    QPointF antennaCentre;
    qreal antennaRadius = 0;
    std::array<QRectF, 2> eyes;
    qreal eyeRadius = 0;
    // Five bars while talking, else none and the resting curve instead.
    QList<QRectF> mouthBars;
    qreal mouthBarRadius = 0;
    QPointF restFrom, restControl, restTo;
    qreal restWidth = 0;
    std::array<QPointF, 2> cheeks;
    qreal cheekRadius = 0;
};

ZidaFace zidaFaceAt(qreal t);

// Zode, the assistant's robot: the robot picture with a painted face that talks once as a
// greeting or loops while speaking, and otherwise rests with a smile. It moves only while it is
// shown, the application is active and animations are allowed.
class ZidaAvatar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMotionMs = 2400;

    explicit ZidaAvatar(int size, bool greeting = false, bool speaking = false, bool animated = true,
                        QWidget *parent = nullptr);

    int avatarSize() const { return m_size; }
    bool greeting() const { return m_greeting; }
    bool speaking() const { return m_speaking; }
    bool animated() const { return m_animated; }
    void setGreeting(bool greeting);
    void setSpeaking(bool speaking);
    void setAnimated(bool animated);

    // The application's lifecycle reached the avatar.
    void didChangeAppLifecycleState(Qt::ApplicationState state);
    bool foreground() const { return m_foreground; }

    bool isMoving() const;
    bool isLooping() const { return m_looping; }
    bool greetingPlayed() const { return m_played; }
    qreal motionValue() const;
    int paintCount() const { return m_paintCount; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *motion();
    void syncMotion();
    void rest();

    int m_size;
    bool m_greeting;
    bool m_speaking;
    bool m_animated;
    bool m_foreground;
    bool m_built = false;
    bool m_played = false;
    bool m_looping = false;
    int m_paintCount = 0;
    QVariantAnimation *m_motion = nullptr;
};
