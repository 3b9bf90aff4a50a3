/*
 * Runs a reading game as a chain of state values: a call or a timer tick works out the changes,
 * copies the state with them and publishes the result. startSession comes first, as it fills in
 * the passages and starts gravity. Reading times then set the pace, while answers move the height
 * and step through challenges and passages. The session ends on the ground, after the last
 * challenge or through finishSession; later ticks, readings and answers are ignored until the next
 * start.
 */
#include "features/arcade/rocket_run/game_session_controller.h"

#include "features/arcade/rocket_run/rocket_run_word_data.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace rocket_run_session {
// Repeated steps of 0.002 leave a rounding crumb above zero; anything this close is the ground.
constexpr double kGround = 1e-9;

// A crumb left above zero would fail the `height <= 0` test and keep the session going for one
// more tick.
double grounded(double height)
{
    return height < kGround ? 0.0 : height;
}
} // namespace rocket_run_session

GameSessionState GameSessionState::copyWith(const Changes &changes) const
{
    GameSessionState next = *this;
    next.isRunning = changes.isRunning.value_or(isRunning);
    next.isFinished = changes.isFinished.value_or(isFinished);
    next.currentSampleIndex = changes.currentSampleIndex.value_or(currentSampleIndex);
    next.currentChallengeIndex = changes.currentChallengeIndex.value_or(currentChallengeIndex);
    next.correctCount = changes.correctCount.value_or(correctCount);
    next.wrongCount = changes.wrongCount.value_or(wrongCount);
    next.rocketHeight = changes.rocketHeight.value_or(rocketHeight);
    next.currentWpmEstimate = changes.currentWpmEstimate.value_or(currentWpmEstimate);
    next.elapsed = changes.elapsed.value_or(elapsed);
    if (changes.sampleWpms)
        next.sampleWpms = *changes.sampleWpms;
    if (changes.sampleCorrect)
        next.sampleCorrect = *changes.sampleCorrect;
    return next;
}

ReadingMetrics GameSessionState::computeMetrics() const
{
    ReadingMetrics metrics;
    const double sum = std::accumulate(sampleWpms.cbegin(), sampleWpms.cend(), 0.0);
    // The list starts with a 0 for each passage, so unread ones count: 120, 0 and 0 average 40.
    metrics.wpm = sampleWpms.isEmpty() ? 0.0 : sum / double(sampleWpms.size());
    // Before the first answer the divisor is 1, which gives an accuracy of 0 instead of a division
    // by zero.
    metrics.accuracy = double(correctCount) / double(std::max(1, correctCount + wrongCount));
    // One level per 50 words a minute, kept within 1..5: a pace of 120 gives 2.4 and so level 2,
    // and a pace of 0 gives level 1.
    metrics.estimatedLevel = int(std::round(std::clamp(metrics.wpm / 50.0, 1.0, 5.0)));
    return metrics;
}

const ReadingSample *GameSessionState::currentSample() const
{
    if (currentSampleIndex < 0 || currentSampleIndex >= samples.size())
        return nullptr;
    return &samples.at(currentSampleIndex);
}

const WordChallenge *GameSessionState::currentChallenge() const
{
    const ReadingSample *sample = currentSample();
    if (!sample || currentChallengeIndex < 0 || currentChallengeIndex >= sample->challenges.size())
        return nullptr;
    return &sample->challenges.at(currentChallengeIndex);
}

GameSessionController::GameSessionController(TimerFactory &timers, std::optional<QList<ReadingSample>> samples, QObject *parent)
    : QObject(parent), m_timers(timers), m_samples(std::move(samples)), m_shuffleSeed(QRandomGenerator::global()->generate())
{
}

GameSessionController::~GameSessionController() = default;

void GameSessionController::publish(GameSessionState state)
{
    // The state is replaced before the signal, so a slot that calls state() reads the same values
    // it was sent.
    m_state = std::move(state);
    Q_EMIT stateChanged(m_state);
}

void GameSessionController::startSession(const LanguageOption &language, const GameLevel &level, const StoryInfo &story)
{
    if (!m_samples)
        m_samples = builtInReadingSamples();
    GameSessionState state;
    state.samples = getSamplesFor(*m_samples, level, language, story);
    // Each start adds one to the seed: with seed 7 the first session shuffles with 7 and the
    // second with 8, so a fixed seed repeats the whole series of orders.
    std::mt19937 shuffle(m_shuffleSeed + m_sessionsStarted++);
    for (ReadingSample &sample : state.samples) {
        for (WordChallenge &challenge : sample.challenges)
            std::shuffle(challenge.options.begin(), challenge.options.end(), shuffle);
    }
    state.isRunning = true;
    state.isFinished = state.samples.isEmpty();
    // One slot per passage, so the passage index also serves for the two result lists.
    state.sampleWpms = QList<double>(state.samples.size(), 0.0);
    state.sampleCorrect = QList<bool>(state.samples.size(), false);
    // Stops the gravity of a session still under way; with no passages in the new one,
    // startGravity would not be there to replace it.
    m_gravity.reset();
    // `state` is moved from here, so the check below reads m_state.
    publish(std::move(state));
    // A session without passages is over before it starts: nothing for gravity to do.
    if (!m_state.isFinished)
        startGravity();
}

void GameSessionController::startGravity()
{
    m_gravity.reset();
    m_gravity = m_timers.periodic(kGravityInterval, [this] { gravityStep(); });
}

void GameSessionController::gravityStep()
{
    if (m_state.isFinished)
        return;
    // From the starting height of 0.2, a run without answers reaches the ground after 100 ticks,
    // about 10 seconds.
    const double height = rocket_run_session::grounded(std::max(0.0, m_state.rocketHeight - kGravityStep));
    // Elapsed time is a count of ticks at 100 ms each, not a clock reading.
    publish(m_state.copyWith({.rocketHeight = height, .elapsed = m_state.elapsed + kGravityInterval}));
    if (height <= 0)
        finishSession();
}

void GameSessionController::handleReadingDone(std::chrono::milliseconds readingTime, int wordCount)
{
    if (m_state.isFinished || m_state.samples.isEmpty())
        return;
    // Whole seconds count: 12900 ms is taken as 12.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(readingTime).count();
    // The floor of 0.1 minutes is 6 seconds: 60 words read in 3 seconds give a pace of 600, not
    // 1200.
    const double minutes = std::clamp(double(seconds) / 60.0, 0.1, 100000.0);
    const double pace = double(wordCount) / minutes;
    QList<double> wpms = m_state.sampleWpms;
    if (m_state.currentSampleIndex >= 0 && m_state.currentSampleIndex < wpms.size())
        wpms[m_state.currentSampleIndex] = pace;
    publish(m_state.copyWith({.currentWpmEstimate = pace, .sampleWpms = wpms}));
}

double GameSessionController::speedBonus(std::chrono::milliseconds reactionTime)
{
    const auto ms = std::clamp<std::int64_t>(reactionTime.count(), 50, 5000);
    // 500 ms earns 0.04 and 5000 ms earns 0.004; 50 ms would earn 0.4 and is cut to 0.12.
    return std::clamp(1000.0 / double(ms) * 0.02, 0.0, 0.12);
}

void GameSessionController::handleAnswerTap(const WordChallenge &challenge, std::chrono::milliseconds reactionTime,
                                            const QString &choice)
{
    if (m_state.isFinished)
        return;
    // Score, height and next position are gathered here and published once, so listeners do not
    // see an answer half applied.
    GameSessionState::Changes changes;
    const int index = m_state.currentSampleIndex;
    if (choice == challenge.target) {
        // At height 0.2, a right answer after 500 ms gives 0.2 + 0.1 + 0.04 = 0.34.
        changes.rocketHeight = std::clamp(m_state.rocketHeight + 0.1 + speedBonus(reactionTime), 0.0, 1.0);
        QList<bool> correct = m_state.sampleCorrect;
        // One right answer marks the whole passage; a later wrong one does not clear it.
        if (index >= 0 && index < correct.size())
            correct[index] = true;
        changes.sampleCorrect = correct;
        changes.correctCount = m_state.correctCount + 1;
    } else {
        // A wrong answer costs as much as 15 gravity ticks, so from 0.02 it lands the rocket.
        changes.rocketHeight = rocket_run_session::grounded(std::max(0.0, m_state.rocketHeight - 0.03));
        changes.wrongCount = m_state.wrongCount + 1;
    }

    const ReadingSample *sample = m_state.currentSample();
    // With no passage at the index the count is 0, and the step below moves on as if its
    // challenges were used up.
    const int challenges = sample ? int(sample->challenges.size()) : 0;
    bool ended = false;
    if (m_state.currentChallengeIndex + 1 < challenges) {
        changes.currentChallengeIndex = m_state.currentChallengeIndex + 1;
    } else if (index + 1 < m_state.samples.size()) {
        changes.currentChallengeIndex = 0;
        changes.currentSampleIndex = index + 1;
    } else {
        changes.currentChallengeIndex = 0;
        ended = true;
    }
    // The last answer goes out with its figures before finishSession publishes the end, and the
    // height test below needs the new state.
    publish(m_state.copyWith(changes));
    if (m_state.rocketHeight <= 0 || ended)
        finishSession();
}

void GameSessionController::finishSession()
{
    // The timer goes first, so no tick follows the final state; scores and paces stay in it for
    // computeMetrics.
    m_gravity.reset();
    publish(m_state.copyWith({.isRunning = false, .isFinished = true}));
}

#include "moc_game_session_controller.cpp"
