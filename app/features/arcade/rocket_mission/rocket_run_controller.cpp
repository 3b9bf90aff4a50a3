/*
 * Turns gravity ticks, answers and mission results into the next run state and announces it
 * through set() until the controller is disposed. A run begins with startRunForMission(), which
 * loads the starting values and then starts the gravity timer. Ticks and wrong answers also decide
 * whether the run is over, while completing the mission or disposing the controller stops the
 * timer.
 */
#include "features/arcade/rocket_mission/rocket_run_controller.h"

#include <algorithm>

namespace {
// Written as a negated test that all is well, so a NaN counts as a stall too. Fuel or oxygen at
// exactly 0.01 already stalls.
bool stalls(double height, double fuel, double oxygen)
{
    return !(height > 0 && fuel > 0.01 && oxygen > 0.01);
}

double ratio(int correct, int wrong)
{
    // The divisor is at least 1, so no answers give 0 instead of dividing by zero; 3 right and 1
    // wrong give 0.75.
    return double(correct) / double(std::max(1, correct + wrong));
}
} // namespace

RocketRunController::RocketRunController(TimerFactory &timers, QObject *parent) : QObject(parent), m_timers(timers) {}

RocketRunController::~RocketRunController() = default;

void RocketRunController::set(const RocketRunState &state)
{
    m_state = state;
    if (!m_disposed)
        Q_EMIT stateChanged();
}

void RocketRunController::startRunForMission()
{
    set(RocketRunState::runStart());
    start();
}

void RocketRunController::start()
{
    if (m_disposed)
        return;
    m_gravity.reset();
    m_gravity = m_timers.periodic(kGravityInterval, [this] { tickGravity(kGravityInterval); });
}

void RocketRunController::stop()
{
    m_gravity.reset();
}

// Only the height loss follows `step`: 200 ms costs 0.0016 with full fuel and 0.0032 with none.
// Fuel and oxygen lose a fixed amount per call, so more frequent calls drain them faster.
void RocketRunController::tickGravity(std::chrono::milliseconds step)
{
    if (m_state.isGameOver || m_state.isMissionComplete)
        return;
    const double seconds = double(step.count()) / 1000.0;
    const double height = std::max(0.0, m_state.rocketHeight - seconds * 0.008 * ((1 - m_state.fuel) + 1));
    const double fuel = std::max(0.0, m_state.fuel - 0.003);
    const double oxygen = std::max(0.0, m_state.oxygen - 0.002);
    set(m_state.copyWith({.rocketHeight = height,
                          .fuel = fuel,
                          .oxygen = oxygen,
                          .isGameOver = stalls(height, fuel, oxygen),
                          .elapsed = m_state.elapsed + step}));
}

void RocketRunController::applyCorrectAnswer(MissionType type, double seconds)
{
    // The floor of 0.2 s keeps 1 / t finite. An answer after 2 s gives a boost of 0.08 * 1.5 =
    // 0.12, so the rocket rises by 0.20 in all; below about 0.67 s the boost stays at its cap of
    // 0.2.
    const double t = std::max(seconds, 0.2);
    const double boost = std::clamp(0.08 * (1 / t + 1), 0.05, 0.2);
    const int correct = m_state.correctCount + 1;
    set(m_state.copyWith({.rocketHeight = std::clamp(m_state.rocketHeight + 0.08 + boost, 0.0, 1.0),
                          .fuel = std::clamp(m_state.fuel + (type == MissionType::spellingBurn ? 0.05 : 0.03), 0.0, 1.0),
                          .oxygen = std::clamp(m_state.oxygen + (type == MissionType::oxygenLeak ? 0.1 : 0.02), 0.0, 1.0),
                          .avgAccuracy = ratio(correct, m_state.wrongCount),
                          .correctCount = correct}));
}

void RocketRunController::applyWrongAnswer(MissionType type)
{
    const double height = std::max(0.0, m_state.rocketHeight - (type == MissionType::perceptMeteor ? 0.08 : 0.05));
    const double fuel = std::max(0.0, m_state.fuel - (type == MissionType::spellingBurn ? 0.06 : 0.03));
    const double oxygen = std::max(0.0, m_state.oxygen - (type == MissionType::oxygenLeak ? 0.08 : 0.02));
    const int wrong = m_state.wrongCount + 1;
    set(m_state.copyWith({.rocketHeight = height,
                          .fuel = fuel,
                          .oxygen = oxygen,
                          .avgAccuracy = ratio(m_state.correctCount, wrong),
                          .wrongCount = wrong,
                          .isGameOver = stalls(height, fuel, oxygen)}));
}

void RocketRunController::applyReadingSegmentResult(double accuracy, double wpm)
{
    // The reading accuracy weighs as much as all earlier answers together: with none given yet, a
    // perfect 1 yields 0.5.
    const double mean = std::clamp((ratio(m_state.correctCount, m_state.wrongCount) + accuracy) / 2, 0.0, 1.0);
    set(m_state.copyWith({.rocketHeight = std::clamp(m_state.rocketHeight + 0.08 + wpm / 4000, 0.0, 1.0),
                          .currentWpm = wpm,
                          .avgAccuracy = mean}));
}

// Replaces the counts instead of adding to them, so the caller passes totals.
void RocketRunController::updateResultSummary(int correct, int wrong, double accuracy)
{
    set(m_state.copyWith({.avgAccuracy = accuracy, .correctCount = correct, .wrongCount = wrong}));
}

void RocketRunController::markMissionComplete()
{
    set(m_state.copyWith({.isMissionComplete = true}));
    // The flag is already set by now, so a tickGravity() call from another timer changes nothing
    // either.
    stop();
}

void RocketRunController::dispose()
{
    stop();
    m_disposed = true;
}

#include "moc_rocket_run_controller.cpp"
