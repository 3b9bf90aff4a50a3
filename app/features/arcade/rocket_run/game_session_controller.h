#pragma once

#include "core/timer_factory.h"
#include "features/arcade/rocket_run/rocket_run_models.h"

#include <QList>
#include <QObject>

#include <chrono>
#include <optional>

// One rocket run session. Immutable: every change goes through copyWith, which never replaces the
// session's passages.
struct GameSessionState
{
    bool isRunning = false;
    bool isFinished = false;
    int currentSampleIndex = 0;
    int currentChallengeIndex = 0;
    int correctCount = 0;
    int wrongCount = 0;
    double rocketHeight = 0.2;
    double currentWpmEstimate = 0.0;
    std::chrono::milliseconds elapsed{0};
    QList<ReadingSample> samples;
    QList<double> sampleWpms;
    QList<bool> sampleCorrect;

    struct Changes
    {
        std::optional<bool> isRunning;
        std::optional<bool> isFinished;
        std::optional<int> currentSampleIndex;
        std::optional<int> currentChallengeIndex;
        std::optional<int> correctCount;
        std::optional<int> wrongCount;
        std::optional<double> rocketHeight;
        std::optional<double> currentWpmEstimate;
        std::optional<std::chrono::milliseconds> elapsed;
        std::optional<QList<double>> sampleWpms;
        std::optional<QList<bool>> sampleCorrect;
    };
    GameSessionState copyWith(const Changes &changes) const;

    ReadingMetrics computeMetrics() const;

    // The passage and challenge on show, when the indices lie inside the lists.
    const ReadingSample *currentSample() const;
    const WordChallenge *currentChallenge() const;
};

// Runs the rocket run: gravity pulls the rocket down every 100 ms, right answers lift it with a
// bonus for speed, wrong ones lower it. Owns the session's one gravity timer.
class GameSessionController : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kGravityInterval{100};
    static constexpr double kGravityStep = 0.002;

    // Without `samples` the game plays the built-in passages, read when the first session starts.
    explicit GameSessionController(TimerFactory &timers = TimerFactory::system(),
                                   std::optional<QList<ReadingSample>> samples = std::nullopt, QObject *parent = nullptr);
    ~GameSessionController() override;

    const GameSessionState &state() const { return m_state; }
    TimerFactory &timers() const { return m_timers; }
    bool gravityRunning() const { return m_gravity && m_gravity->isActive(); }

    void startSession(const LanguageOption &language, const GameLevel &level, const StoryInfo &story);
    void handleReadingDone(std::chrono::milliseconds readingTime, int wordCount);
    void handleAnswerTap(const WordChallenge &challenge, std::chrono::milliseconds reactionTime, const QString &choice);
    void finishSession();

    static double speedBonus(std::chrono::milliseconds reactionTime);

    // The answer buttons of each challenge are shuffled when a session starts, so the right word is
    // not always in one place; tests give a fixed seed to repeat an order.
    void setShuffleSeed(quint32 seed) { m_shuffleSeed = seed; }

    // Tests: the session in a given state (the gravity timer left as it is).
    void setStateForTesting(const GameSessionState &state) { publish(state); }

Q_SIGNALS:
    void stateChanged(const GameSessionState &state);

private:
    void publish(GameSessionState state);
    void startGravity();
    void gravityStep();

    TimerFactory &m_timers;
    std::optional<QList<ReadingSample>> m_samples;
    GameSessionState m_state;
    TimerHandle m_gravity;
    quint32 m_shuffleSeed;
    quint32 m_sessionsStarted = 0;
};
