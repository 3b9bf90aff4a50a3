#pragma once

#include "features/arcade/rocket_mission/rocket_mission_model.h"

#include <QWidget>

class QLabel;
class QSequentialAnimationGroup;
class QVariantAnimation;

namespace rocket_mission {

// The sky with the planet badge and the rocket sprite. The sprite's distance from the bottom edge
// is (1 - height) x the view's height, kept within 0..height - 80: it climbs on screen as the run
// loses height. Moves ease out over 250 ms; a stall shakes the sprite, and its first showing
// pulses it; with reduced motion everything changes at once.
class RocketView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSprite = 64;

    explicit RocketView(QWidget *parent = nullptr);
    ~RocketView() override;

    void setState(double height, bool stalled);
    double rocketHeight() const { return m_height; }
    bool stalled() const { return m_stalled; }
    // Where the sprite's lower edge is headed, measured up from the bottom edge.
    double targetBottomOffset() const;
    // Where it is drawn now.
    double bottomOffset() const { return m_offset; }
    bool isShaking() const;

    QSize sizeHint() const override { return {360, 320}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void moveSprite(bool animate);
    void updateShake();

    double m_height = 0;
    bool m_stalled = false;
    double m_offset = 0;
    double m_shift = 0;
    double m_scale = 1;
    bool m_pulsed = false;
    QVariantAnimation *m_move = nullptr;
    QVariantAnimation *m_shake = nullptr;
    QSequentialAnimationGroup *m_pulse = nullptr;
};

} // namespace rocket_mission

// The strip of gauges over the run: fuel, oxygen and accuracy bars, the reading speed and the title.
class RocketHud : public QWidget
{
    Q_OBJECT
public:
    explicit RocketHud(QWidget *parent = nullptr);

    void setState(const RocketRunState &state, const QString &title);
    // The bar values as drawn, each within 0..1.
    double fuelShown() const { return m_fuel; }
    double oxygenShown() const { return m_oxygen; }
    double accuracyShown() const { return m_accuracy; }
    // The gauges' names as drawn under them, in the hud's language.
    QStringList gaugeLabels() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_fuel = 0;
    double m_oxygen = 0;
    double m_accuracy = 0;
    QLabel *m_wpm = nullptr;
    QLabel *m_title = nullptr;
};
