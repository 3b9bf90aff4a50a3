#pragma once

#include <QList>
#include <QObject>

#include <chrono>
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

// The quick calibration: the child reads three snippets, and the time each took gives one pace;
// the third completes it. Never reset while the program runs.
class CalibrationController : public QObject
{
    Q_OBJECT
public:
    explicit CalibrationController(QObject *parent = nullptr);

    const CalibrationState &state() const { return m_state; }

    static constexpr int kSteps = 3;

    void recordWpm(double value);
    void finish();
    double averageWpm() const;
    // The snippet on show, of `words` words, was read in `readingTime`; nothing once completed.
    void readingDone(std::chrono::milliseconds readingTime, int words);

Q_SIGNALS:
    void stateChanged(const CalibrationState &state);

private:
    void publish(CalibrationState state);

    CalibrationState m_state;
};
