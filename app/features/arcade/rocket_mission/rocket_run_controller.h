#pragma once

#include "core/timer_factory.h"
#include "features/arcade/rocket_mission/rocket_mission_model.h"

#include <QObject>

#include <chrono>

// Holds one rocket run and its physics: gravity steps pull the rocket down and drain its
// gauges, answers of the mini-missions push it back up. Owns the run's 200 ms gravity timer.
class RocketRunController : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kGravityInterval{200};

    explicit RocketRunController(TimerFactory &timers = TimerFactory::system(), QObject *parent = nullptr);
    ~RocketRunController() override;

    const RocketRunState &state() const { return m_state; }
    bool gravityRunning() const { return m_gravity && m_gravity->isActive(); }

    // Every mission starts from the same values.
    void startRunForMission();
    void start();
    void stop();
    void tickGravity(std::chrono::milliseconds step);
    void applyCorrectAnswer(MissionType type, double seconds);
    void applyWrongAnswer(MissionType type);
    void applyReadingSegmentResult(double accuracy, double wpm);
    void updateResultSummary(int correct, int wrong, double accuracy);
    void markMissionComplete();
    // Stops the timer for good; later changes are no longer announced.
    void dispose();

    // Tests: a run in a given state.
    void setStateForTesting(const RocketRunState &state) { set(state); }

Q_SIGNALS:
    void stateChanged();

private:
    void set(const RocketRunState &state);

    TimerFactory &m_timers;
    RocketRunState m_state;
    TimerHandle m_gravity;
    bool m_disposed = false;
};
