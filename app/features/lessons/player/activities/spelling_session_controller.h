#pragma once

#include "core/async.h"
#include "core/timer_factory.h"
#include "features/lessons/player/activities/spelling_session_state.h"

#include <QObject>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

// Runs one spelling session for the spelling screen, without widgets: loads the words (or resumes
// an issued list), flashes each word on two timers, judges and journals first answers, writes the
// first round's result row once, and runs one round of the missed words. Every change publishes
// a whole new state. Work that finds the controller disposed stops without publishing.
class SpellingSessionController : public QObject
{
    Q_OBJECT

public:
    // Starts loading at once. `flashDelay` is the blank pause before each word.
    explicit SpellingSessionController(SpellingSessionArgs args, TimerFactory &timers = TimerFactory::system(),
                                       std::chrono::milliseconds flashDelay = std::chrono::seconds(1),
                                       QObject *parent = nullptr);
    ~SpellingSessionController() override;

    const SpellingSessionState &state() const { return m_state; }
    // Cancels both timers; later work publishes nothing.
    void dispose();
    bool isDisposed() const { return m_disposed; }

    void updateUserInput(const QString &text);
    // Judges the typed answer. Fails when the journal refuses it (the state is then unchanged) or
    // when the first round's row cannot be written after its last word.
    QCoro::Task<SpellingSubmitResult> submitAnswer();
    // Flashes the current word, when there is one and the results are not asked for.
    void resumeAfterResultVideo();
    // Writes the first round's row unless it was handled, then plays the missed words again.
    QCoro::Task<> redoIncorrectWords();
    // Writes the first round's row unless it was handled (nothing during a redo round).
    QCoro::Task<> completeSession();
    QCoro::Task<> ensureFirstRoundSaved();
    // The first answers of an issued list, in question order.
    QStringList originalRewardAnswers() const { return m_originalAnswers; }

Q_SIGNALS:
    void stateChanged(const SpellingSessionState &previous, const SpellingSessionState &current);

private:
    QCoro::Task<> load();
    void startFlashCycle();
    QCoro::Task<> writeRound();
    void publish(SpellingSessionState next);

    TimerFactory &m_timers;
    const std::chrono::milliseconds m_flashDelay;
    std::optional<SpellingRewardAttempt> m_attempt;
    SpellingSessionState m_state;
    QStringList m_originalAnswers;
    TimerHandle m_delayTimer;
    TimerHandle m_flashTimer;
    // The first round's write while it runs.
    std::optional<SharedResult<>> m_pendingSave;
    bool m_recording = false;
    bool m_disposed = false;
};
