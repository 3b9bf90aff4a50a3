/*
 * Ends a word that is won or lost. finish() lets one run through at a time and passes it to the
 * single-word or the stage steps, which save the checkpoint, settle the reward, build the result
 * and set m_result last. That order matters: saveCheckpoint() does nothing once m_result is set,
 * and an unset m_result is what lets retrySave() run the whole sequence again after a failure. In
 * a stage, the reward and the store's complete() wait for the last word.
 */
#include "features/arcade/diraziru/diraziru_controller.h"

#include "features/arcade/diraziru/diraziru_progress_store.h"

#include <QPointer>

#include <algorithm>

namespace {

// Sends the round's evidence and settles it (or leaves the coordinator's notice), then makes sure
// the account did not change meanwhile.
QCoro::Task<> settleReward(WordRewardCoordinator round)
{
    // The coordinator is taken by value so that it outlives the controller during the awaits. The
    // callers read the outcome through m_rewards afterwards, which relies on copies sharing their
    // state.
    co_await round.finish();
    co_await round.check();
}

// Hands a final result to the store and gives the XP to show: the account's arcade XP on the
// reward scheme, else the store's.
QCoro::Task<qint64> completeRound(std::shared_ptr<DiraziruProgressStore> store, std::optional<WordRewardCoordinator> rewards,
                                  ArcadeGameResult result)
{
    // The store takes the result before any XP is read, so a failure here throws and no XP is
    // shown for a round that was not stored.
    co_await store->complete(result);
    if (rewards && rewards->guarded())
        co_return rewards->arcadeXp();
    co_return co_await store->readXp();
}

// The settled reward of a finished word or stage, when there is one; whether there was.
bool insertRewardResult(QVariantMap &extra, const WordRewardCoordinator &rewards)
{
    // Without a settled result no key is added, so a reader can tell "no reward yet" from a reward
    // of 0.
    if (!rewards.result())
        return false;
    extra.insert(QStringLiteral("rewardXp"), rewards.result()->xp());
    extra.insert(QStringLiteral("revezAwardedUnits"), rewards.result()->revezUnits());
    extra.insert(QStringLiteral("rewardReason"), rewards.result()->reason());
    return true;
}

} // namespace

// --- finishing --------------------------------------------------------------------------------

QCoro::Task<> DiraziruController::finish()
{
    // A set m_result means this word is already finished; returning here keeps it from being
    // settled and stored twice.
    if (m_finishing || m_result || !over())
        co_return;
    QPointer<DiraziruController> self(this);
    // Set before the first co_await, because canGuess() and newRound() rely on it to keep letters
    // and new rounds out while the finish is suspended.
    m_finishing = true;
    m_stopwatch.stop();
    notify();
    if (m_stage)
        co_await finishStageWord();
    else
        co_await finishSingleWord();
    // Both finishing steps catch their exceptions, so control comes back here after a failure too
    // and m_finishing does not stay set.
    if (!self)
        co_return;
    m_finishing = false;
    notify();
}

QVariantMap DiraziruController::singleWordExtra() const
{
    QVariantMap extra;
    if (m_selection) {
        // Practice means that no reward session was issued, even if a coordinator is present.
        extra.insert(QStringLiteral("practiceOnly"), !issued());
        extra.insert(QStringLiteral("contentVersion"), diraziru::kContentVersion);
        extra.insert(QStringLiteral("contentBand"), m_selection->level());
        extra.insert(QStringLiteral("language"), m_selection->language());
    }
    const QString &word = m_engine.word();
    const QStringList &guessed = m_engine.guessedLetters();
    extra.insert(QStringLiteral("word"), word);
    extra.insert(QStringLiteral("wordLength"), word.size());
    extra.insert(QStringLiteral("guessCount"), guessed.size());
    // Counts different letters, not positions: for "anna" with a, n and x guessed, 2 of 3 guesses
    // are correct. Unlike the stage count it applies no isLetter() filter.
    extra.insert(QStringLiteral("correctGuesses"),
                 std::count_if(guessed.cbegin(), guessed.cend(), [&word](const QString &g) { return word.contains(g); }));
    extra.insert(QStringLiteral("sessionId"), m_sessionId);
    return extra;
}

QVariantMap DiraziruController::stageWordExtra(bool complete) const
{
    const DiraziruStageRound &stage = *m_stage;
    // Goes through the engines of all ten words, so the count covers the whole stage. The
    // isLetter() test leaves out hyphens and spaces, which the player did not guess.
    qint64 correct = 0;
    for (int i = 0; i < DiraziruStageRound::kWordCount; ++i) {
        const GuessingGameEngine engine = stage.engineAt(i);
        for (const QString &guessed : engine.guessedLetters()) {
            if (isLetter(guessed) && engine.word().contains(guessed))
                ++correct;
        }
    }
    // Mixes two scopes: word, wordLength and stageWordNumber describe the word in play (index 2 is
    // word number 3), while wordsSolved, guessCount and correctGuesses describe the stage.
    QVariantMap extra{{QStringLiteral("sessionId"), m_sessionId},
                      {QStringLiteral("word"), m_engine.word()},
                      {QStringLiteral("wordLength"), m_engine.word().size()},
                      {QStringLiteral("stageWordNumber"), stage.index + 1},
                      {QStringLiteral("stageWordCount"), DiraziruStageRound::kWordCount},
                      {QStringLiteral("stageComplete"), complete},
                      {QStringLiteral("wordsSolved"), stage.solved()},
                      {QStringLiteral("guessCount"), stage.evidenceLength()},
                      {QStringLiteral("correctGuesses"), correct},
                      {QStringLiteral("contentVersion"), diraziru::kContentVersion},
                      {QStringLiteral("practiceOnly"), !issued()}};
    if (m_selection) {
        extra.insert(QStringLiteral("contentBand"), m_selection->level());
        extra.insert(QStringLiteral("language"), m_selection->language());
    }
    return extra;
}

void DiraziruController::addSingleWordRewardKeys(QVariantMap &extra) const
{
    if (!rewardScheme())
        return;
    const WordRewardCoordinator &rewards = *m_rewards;
    extra.insert(QStringLiteral("newRewards"), true);
    extra.insert(QStringLiteral("rewardLabel"), rewards.resultLabel());
    insertRewardResult(extra, rewards);
    // Built from player and session, so finishing the same round again after a failure gives the
    // same id.
    extra.insert(QStringLiteral("rewardResultId"), rewards.player() + QLatin1Char(':') + m_sessionId);
    if (rewards.notice())
        extra.insert(QStringLiteral("rewardNotice"), *rewards.notice());
    // Derived from the wording of the notice: it must contain "pending" in lower case. No notice
    // counts as not pending.
    extra.insert(QStringLiteral("rewardPending"), rewards.notice().value_or(QString()).contains(QLatin1String("pending")));
}

void DiraziruController::addStageRewardKeys(QVariantMap &extra, bool complete) const
{
    if (rewardScheme())
        extra.insert(QStringLiteral("newRewards"), true);
    // The reward belongs to the stage as a whole, so the words before the last one get no reward
    // keys beyond newRewards.
    if (!complete || !m_rewards)
        return;
    const WordRewardCoordinator &rewards = *m_rewards;
    // Here the result id depends on a settled reward; the single-word keys carry it either way.
    if (insertRewardResult(extra, rewards))
        extra.insert(QStringLiteral("rewardResultId"), rewards.player() + QLatin1Char(':') + m_sessionId);
    if (rewards.notice())
        extra.insert(QStringLiteral("rewardNotice"), *rewards.notice());
}

QCoro::Task<> DiraziruController::finishSingleWord()
{
    QPointer<DiraziruController> self(this);
    const std::shared_ptr<DiraziruProgressStore> store = m_store;
    try {
        // Built before the first co_await, so it records the word and the clock as they were at
        // the end. The reward keys are added later, once settling has produced them.
        ArcadeGameResult result{m_engine.isWin(), m_engine.wrongGuesses(), clockedMs(), singleWordExtra()};
        co_await saveCheckpoint();
        if (!self)
            co_return;
        if (m_rewards) {
            co_await settleReward(*m_rewards);
            if (!self)
                co_return;
            // Has to follow settleReward(), which produces the result and notice read here.
            addSingleWordRewardKeys(result.extra);
        }
        const qint64 xp = co_await completeRound(store, m_rewards, result);
        if (!self)
            co_return;
        // Reached only after the store has accepted the result; a throw further up leaves m_result
        // empty and the round can be finished again.
        m_result = result;
        m_lastResult = result;
        m_error.reset();
        // Calling an empty std::function throws, which the catch below would report as a failed
        // round.
        if (m_cue)
            m_cue(result.won ? QStringLiteral("complete") : QStringLiteral("retry"));
        m_xp = xp;
    } catch (...) {
        if (!self)
            co_return;
        m_error = kRoundFailed;
    }
}

QCoro::Task<> DiraziruController::finishStageWord()
{
    QPointer<DiraziruController> self(this);
    const std::shared_ptr<DiraziruProgressStore> store = m_store;
    try {
        // Also writes this word's time into m_stage->elapsed, which the durations below read, so
        // it must run first.
        co_await saveCheckpoint();
        if (!self)
            co_return;
        const bool complete = m_stage->complete();
        if (complete && m_rewards) {
            co_await settleReward(*m_rewards);
            if (!self)
                co_return;
        }
        ArcadeGameResult result;
        if (complete) {
            int wrong = 0;
            for (int i = 0; i < DiraziruStageRound::kWordCount; ++i)
                wrong += m_stage->engineAt(i).wrongGuesses();
            // The stage is won with at least 8 of its ten words solved: 8 is a win, 7 is not.
            // Wrong guesses and time are those of the whole stage.
            result = ArcadeGameResult{m_stage->solved() >= 8, wrong, m_stage->durationMs(), {}};
        } else {
            // Before the last word the result describes just the word in play.
            result = ArcadeGameResult{m_engine.isWin(), m_engine.wrongGuesses(), m_stage->elapsed.at(m_stage->index), {}};
        }
        result.extra = stageWordExtra(complete);
        addStageRewardKeys(result.extra, complete);
        // Results of earlier words are shown on the card but do not reach the store or
        // m_lastResult.
        if (complete) {
            const qint64 xp = co_await completeRound(store, m_rewards, result);
            if (!self)
                co_return;
            m_xp = xp;
            m_lastResult = result;
        }
        m_result = result;
        m_error.reset();
        // The sound follows the last word, not the stage: a stage won with 9 solved words still
        // plays "retry" if the tenth was missed.
        if (m_cue)
            m_cue(m_engine.isWin() ? QStringLiteral("complete") : QStringLiteral("retry"));
    } catch (...) {
        if (!self)
            co_return;
        m_error = kStageWordFailed;
    }
}
