#pragma once

#include <QList>
#include <QObject>

#include <optional>

struct CalibrationState
{
    int step = 0;
    QList<double> wpms;
    bool completed = false;

    struct Changes
    {
        std::optional<int> step;
        std::optional<QList<double>> wpms;
        std::optional<bool> completed;
    };
    CalibrationState copyWith(const Changes &changes) const;
};

// The quick calibration: each press records a pace from the step on show; the third press
// completes it, and later presses keep recording. Never reset while the program runs.
class CalibrationController : public QObject
{
    Q_OBJECT
public:
    explicit CalibrationController(QObject *parent = nullptr);

    const CalibrationState &state() const { return m_state; }

    void recordWpm(double value);
    void finish();
    double averageWpm() const;
    // One press of the calibration button while `shownStep` was on show.
    void press(int shownStep);

Q_SIGNALS:
    void stateChanged(const CalibrationState &state);

private:
    void publish(CalibrationState state);

    CalibrationState m_state;
};
