#pragma once

#include "core/timer_factory.h"

#include <QPointF>
#include <QWidget>

#include <chrono>

class QLabel;

// The Reduz an approved mission earned ("+<n> Reduz"), counted up over 1.7 s with fourteen stars
// flying out, on a deep purple card with three lines under it. It
// shows the final number at once when not animating, under reduced motion or while assistive
// technology is active, and jumps to its end when either turns on later. The burst is one
// accessible live region naming the final amount; its lines and painted stars are hidden from
// accessibility and let clicks through. Object name "zori-award-burst".
class ZoriAwardBurst : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDuration{1700};
    static constexpr int kParticles = 14;

    ZoriAwardBurst(int stars, bool animate, bool af, QWidget *parent = nullptr,
                   TimerFactory &timers = TimerFactory::system());
    ~ZoriAwardBurst() override;

    // Progress of the flight, 0 to 1.
    double progress() const { return m_t; }
    // round(stars × easeOutCubic(progress)).
    int shownStars() const;
    static double easeOutCubic(double t);
    // The particle centres at progress `t` in a box `width` wide (none at t ≤ 0 or t ≥ 1).
    static QList<QPointF> particleOffsets(double t, double width);
    QString liveText() const;

private:
    void tick();
    void finish();
    void update_();

    int m_stars;
    bool m_af;
    double m_t = 0.0;
    TimerFactory &m_timers;
    TimerHandle m_timer;
    std::chrono::microseconds m_started{0};
    QLabel *m_number = nullptr;
    QWidget *m_particles = nullptr;
};
