/*
 * Turns timed readings into paces in words per minute and gathers them in one state value. A
 * reading goes through readingDone to recordWpm, which publishes the longer list; the third one
 * then runs finish, so listeners hear two changes for it.
 */
#include "features/arcade/rocket_run/calibration_controller.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

CalibrationState CalibrationState::copyWith(const Changes &changes) const
{
    CalibrationState next = *this;
    next.step = changes.step.value_or(step);
    if (changes.wpms)
        next.wpms = *changes.wpms;
    next.completed = changes.completed.value_or(completed);
    return next;
}

CalibrationController::CalibrationController(QObject *parent) : QObject(parent) {}

void CalibrationController::publish(CalibrationState state)
{
    m_state = std::move(state);
    Q_EMIT stateChanged(m_state);
}

void CalibrationController::recordWpm(double value)
{
    QList<double> wpms = m_state.wpms;
    wpms.append(value);
    // The list and its step count go out together, so a listener sees them agree.
    publish(m_state.copyWith({.step = m_state.step + 1, .wpms = wpms}));
}

void CalibrationController::finish()
{
    publish(m_state.copyWith({.completed = true}));
}

double CalibrationController::averageWpm() const
{
    if (m_state.wpms.isEmpty())
        return 0.0;
    return std::accumulate(m_state.wpms.cbegin(), m_state.wpms.cend(), 0.0) / double(m_state.wpms.size());
}

void CalibrationController::readingDone(std::chrono::milliseconds readingTime, int words)
{
    if (m_state.completed || words <= 0)
        return;
    // A press within a second of the snippet showing is not a reading: it counts as one second.
    const double minutes = double(std::max<std::int64_t>(readingTime.count(), 1000)) / 60000.0;
    // 30 words in 15000 ms are 0.25 minutes, a pace of 120.
    recordWpm(double(words) / minutes);
    // recordWpm has already replaced m_state, so this step includes the reading just added.
    if (m_state.step >= kSteps)
        finish();
}

#include "moc_calibration_controller.cpp"
