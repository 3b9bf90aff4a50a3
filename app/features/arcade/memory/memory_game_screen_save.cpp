/*
 * Saves the running board, finishes a completed game and leaves the screen. Checkpoints go through
 * SaveJob on one shared queue, which records the reward turns before the board; complete() adds
 * the reward confirmation and the progress result on top. The coroutines can outlive the
 * controller, so they hold a QPointer and test it after an await, and m_mounted tells whether the
 * screen is still in use. The flags m_saving, m_exiting and m_popping keep a second finish, exit
 * or pop from starting beside the first.
 */
#include "features/arcade/memory/memory_game_screen.h"

#include "core/error_zone.h"
#include "features/rewards/ledger/rewards/arcade_cloud_session.h"
#include "features/arcade/memory/memory_game.h"
#include "features/arcade/memory/memory_game_screen_values.h"
#include "backend/sync/serial_work.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kMgsExpired = QStringLiteral("Reward session expired. Your practice result is saved without XP or Revez.");
const QString kMgsPaused = QStringLiteral("Rewards are paused. Your practice result is saved without XP or Revez.");
const QString kMgsConfirmLater = QStringLiteral("Your board is saved. Connect and retry to confirm XP and Revez.");
const QString kMgsCouldNotSave = QStringLiteral("Could not save this game. Please retry.");

// The trip through JSON text leaves an independent copy made of plain JSON types. Key order is not
// kept, since QVariantMap sorts its keys.
QVariantMap mgsJsonCopy(const OrderedJsonObject &document)
{
    return QJsonDocument::fromJson(QJsonDocument(QJsonObject::fromVariantMap(document.toVariantMap())).toJson())
        .object()
        .toVariantMap();
}

QVariantList mgsTurns(const QVariant &value)
{
    QVariantList turns;
    for (const QVariant &turn : value.toList()) {
        QVariantList pair;
        // A position that cannot be read as an integer becomes -1 instead of being dropped, so a
        // turn keeps its length: 3 and an unreadable value give [3, -1].
        for (const QVariant &position : turn.toList())
            pair.append(int(memory_screen_detail::mgsInteger(position).value_or(-1)));
        turns.append(QVariant(pair));
    }
    return turns;
}

QVariantList mgsTurns(const QList<QList<int>> &turns)
{
    QVariantList list;
    for (const QList<int> &turn : turns) {
        QVariantList pair;
        for (int position : turn)
            pair.append(position);
        list.append(QVariant(pair));
    }
    return list;
}

QCoro::Task<> mgsSwallow(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

// Tells the host about the reward first and the completion second. Each call has its own catch, so
// a throwing reward callback does not stop the completion from being reported. The arguments are
// taken by value because the coroutine runs on after complete() has returned. onCompleted must not
// be empty; the caller checks that.
QCoro::Task<> mgsNotify(std::optional<std::pair<qint64, qint64>> reward,
                        std::function<void(qint64, qint64)> onRewardEarned,
                        std::function<QCoro::Task<>(MemoryResult, QString, MemoryCardMode)> onCompleted,
                        MemoryResult result, QString sessionId, MemoryCardMode cardMode)
{
    if (reward && onRewardEarned) {
        try {
            onRewardEarned(reward->first, reward->second);
        } catch (...) {
        }
    }
    try {
        co_await onCompleted(std::move(result), std::move(sessionId), cardMode);
    } catch (...) {
    }
}

} // namespace

// Holds its own copy of what a save needs and no pointer to the controller, so a queued save can
// still finish after the screen is gone.
struct MemoryGameScreenController::SaveJob
{
    QVariantMap document;
    std::optional<MemoryRewardSession> session;
    MemoryProgressStore store;
    MemoryRewardCoordinator rewards;
    std::shared_ptr<SerialWork> queue;

    // One save on the queue: the turns journalled first, then the checkpoint written.
    static QCoro::Task<> run(SaveJob job)
    {
        // write() takes the job by value, so its coroutine frame owns a copy and does not depend
        // on the lambda staying alive.
        co_await job.queue->run([job]() -> QCoro::Task<> { return write(job); });
    }

    static QCoro::Task<> write(SaveJob job)
    {
        if (job.session) {
            MemoryRewardCoordinator rewards = job.rewards;
            // If recording the turns throws, the checkpoint below is not written, so a stored
            // board does not get ahead of the recorded turns.
            co_await rewards.record(*job.session, mgsTurns(job.document.value(QStringLiteral("reward_turns"))));
        }
        co_await job.store.saveCheckpoint(job.document);
    }
};

// Ends the controller's work once; a second call returns at the m_mounted test. The last save is
// launched without this as its context, unlike the other launches here, because the controller is
// about to be destroyed. Its errors are swallowed, as no screen is left to show them.
void MemoryGameScreenController::dispose()
{
    if (!m_mounted)
        return;
    m_mounted = false;
    m_ticker.reset();
    m_stopwatch.stop();
    disconnect(m_lifecycle);
    if (m_ready && !m_result && !m_saving && m_game) {
        if (const std::optional<OrderedJsonObject> snapshot = m_game->snapshot())
            ErrorZone::launch(mgsSwallow(SaveJob::run(saveJob(*snapshot))));
    }
}

// Made on first use and then reused, so saves and the final confirmation start from the same
// coordinator.
MemoryRewardCoordinator &MemoryGameScreenController::rewards()
{
    if (!m_rewards)
        m_rewards.emplace(m_args.progressStore.learnerKey(), m_args.rewards);
    return *m_rewards;
}

OrderedJsonObject MemoryGameScreenController::checkpoint(const OrderedJsonObject &snapshot) const
{
    // The extra fields go on a copy of the snapshot. Fields for a timed game or reward session are
    // left out when they do not apply, instead of being written as empty values.
    OrderedJsonObject document = snapshot;
    document.insert(QStringLiteral("session_id"), m_sessionId);
    if (const std::optional<MemoryTimedChallenge> current = challenge()) {
        document.insert(QStringLiteral("timed_version"), current->rulesVersion());
        document.insert(QStringLiteral("timed_step"), *m_args.timedStep);
        if (current->rulesVersion() == MemoryTimedChallenge::kVersion3)
            document.insert(QStringLiteral("timed_phase"), current->phase());
    }
    if (m_timedStartedAt)
        document.insert(QStringLiteral("timed_started_at"), *m_timedStartedAt);
    if (m_rewardSession)
        document.insert(QStringLiteral("reward_session"), m_rewardSession->toJson());
    return document;
}

MemoryGameScreenController::SaveJob MemoryGameScreenController::saveJob(const OrderedJsonObject &snapshot)
{
    return SaveJob{mgsJsonCopy(checkpoint(snapshot)), m_rewardSession, m_args.progressStore, rewards(), m_saveQueue};
}

QCoro::Task<> MemoryGameScreenController::persistCheckpoint(OrderedJsonObject snapshot)
{
    QPointer<MemoryGameScreenController> self = this;
    // The exception is kept so that m_saveFailed can be updated first, and is rethrown at the end
    // because exit() and complete() must know the save failed.
    std::exception_ptr failure;
    try {
        co_await SaveJob::run(saveJob(snapshot));
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && m_mounted) {
        const bool was = m_saveFailed;
        m_saveFailed = bool(failure);
        // Signals just on a change, so a row of successful saves does not refresh the screen each
        // time.
        if (was != m_saveFailed)
            Q_EMIT changed();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// For saves nobody waits on: a failure is swallowed here but still reaches the player through
// m_saveFailed, which shows the banner.
void MemoryGameScreenController::persistQuietly(const OrderedJsonObject &snapshot)
{
    ErrorZone::launch(mgsSwallow(persistCheckpoint(snapshot)), this);
}

QCoro::Task<> MemoryGameScreenController::saveCheckpoint()
{
    if (!m_ready || m_result || m_saving || !m_game)
        co_return;
    if (const std::optional<OrderedJsonObject> snapshot = m_game->snapshot())
        co_await persistCheckpoint(*snapshot);
}

void MemoryGameScreenController::retrySave()
{
    if (!m_game)
        return;
    // Takes a fresh snapshot, so moves made since the failed save are included.
    if (const std::optional<OrderedJsonObject> snapshot = m_game->snapshot())
        persistQuietly(*snapshot);
}

void MemoryGameScreenController::lifecycleChanged(Qt::ApplicationState state)
{
    if (!m_mounted || !m_ready)
        return;
    // Anything but the active state pauses and saves, including a mere loss of focus. Coming back
    // resumes the loop unless a result is present, since complete() paused the board for good.
    if (state != Qt::ApplicationActive) {
        if (setLoopPaused)
            setLoopPaused(true);
        ErrorZone::launch(mgsSwallow(saveCheckpoint()), this);
    } else if (!m_result && setLoopPaused) {
        setLoopPaused(false);
    }
}

// Finishes a game in a fixed order: freeze the time, save the board, confirm the reward, store the
// result, tell the host, show the panel. A failure in the saving steps leaves the result in
// m_failedResult, and the retry buttons call this method with it again.
QCoro::Task<> MemoryGameScreenController::complete(MemoryResult result)
{
    if (m_result || m_saving || !m_mounted)
        co_return;
    QPointer<MemoryGameScreenController> self = this;
    // Set before the first await, so a second call arriving meanwhile returns at the test above.
    m_saving = true;
    m_failedResult.reset();
    const std::optional<MemoryTimedChallenge> current = challenge();
    if (current) {
        // The time is frozen on the first attempt only. If that took 41200 ms and saving fails, a
        // retry a minute later still counts 41200.
        if (!m_frozenElapsedMs)
            m_frozenElapsedMs = challengeElapsedMs();
        m_stopwatch.stop();
        m_ticker.reset();
        result = result.withChallenge(*m_args.timedStep, *m_frozenElapsedMs, current->phase(), current->rulesVersion());
    }
    Q_EMIT changed();

    bool boardSaved = false;
    std::exception_ptr failure;
    std::optional<MemoryProgressUpdate> update;
    std::optional<MemoryRewardResult> reward;
    try {
        if (m_game) {
            if (const std::optional<OrderedJsonObject> snapshot = m_game->snapshot()) {
                co_await persistCheckpoint(*snapshot);
                boardSaved = true;
            }
        }
        if (!self)
            co_return;
        if (m_rewardSession) {
            // An expired session or paused rewards are final, so they set a note and the game is
            // saved without a reward. Other errors are passed to the outer handler, which keeps
            // the result for a retry.
            std::exception_ptr finishFailure;
            try {
                MemoryRewardCoordinator coordinator = rewards();
                reward = co_await coordinator.finish(*m_rewardSession, mgsTurns(m_game ? m_game->rewardTurns() : QList<QList<int>>{}));
            } catch (const ArcadeCloudException &error) {
                const QString code = error.code().value_or(QString());
                if (code == QLatin1String("REWARDS_SESSION_EXPIRED"))
                    m_rewardNote = kMgsExpired;
                else if (code == QLatin1String("REWARDS_ACTION_UNAVAILABLE"))
                    m_rewardNote = kMgsPaused;
                else
                    finishFailure = std::current_exception();
            } catch (...) {
                finishFailure = std::current_exception();
            }
            if (finishFailure)
                std::rethrow_exception(finishFailure);
            if (!self)
                co_return;
        }
        m_rewardResult = reward;
        // The time confirmed with the reward replaces the local one, so the stored result may
        // differ from the frozen time.
        if (current && reward && reward->elapsedMs())
            result = result.withChallenge(*m_args.timedStep, *reward->elapsedMs(), current->phase(), current->rulesVersion());
        update = co_await m_args.progressStore.saveResult(
            result, m_game ? m_game->cardMode() : m_args.cardMode, m_sessionId,
            reward ? std::optional<int>(int(reward->xp())) : std::nullopt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        if (m_mounted) {
            m_saving = false;
            m_failedResult = result;
            Q_EMIT changed();
            // The message that the board is saved needs three things: this run stored a snapshot,
            // a reward session exists, and no later checkpoint has failed.
            Q_EMIT completionFailed(boardSaved && m_rewardSession && !m_saveFailed ? kMgsConfirmLater : kMgsCouldNotSave);
        }
        co_return;
    }
    // The flag stops a second report. This comes before the m_mounted test, so the host hears of
    // the result even if the screen was disposed while saving.
    if (!m_completionNotified && m_args.onCompleted) {
        m_completionNotified = true;
        std::optional<std::pair<qint64, qint64>> earned;
        if (reward)
            earned = std::make_pair(reward->xp(), reward->revezUnits());
        ErrorZone::launch(mgsNotify(earned, m_args.onRewardEarned, m_args.onCompleted, result, m_sessionId,
                                    m_game ? m_game->cardMode() : m_args.cardMode));
    }
    if (m_mounted) {
        // Result and update are set together before changed, because refresh() builds the results
        // panel when it sees both.
        m_result = result;
        m_update = update;
        m_saving = false;
        if (setLoopPaused)
            setLoopPaused(true);
        cue(QStringLiteral("complete"));
        Q_EMIT changed();
    }
}

QCoro::Task<> MemoryGameScreenController::exit()
{
    if (m_exiting || m_saving || !m_mounted)
        co_return;
    QPointer<MemoryGameScreenController> self = this;
    // Blocks a second press while the board is saved. It is cleared just on failure, so the player
    // can stay on the screen and try to leave again.
    m_exiting = true;
    bool failed = false;
    try {
        co_await saveCheckpoint();
    } catch (...) {
        failed = true;
    }
    if (!self || !m_mounted)
        co_return;
    if (failed) {
        m_exiting = false;
        Q_EMIT message(kLeaveFailed, m_args.messageDuration);
        co_return;
    }
    goBackToLevels();
}

void MemoryGameScreenController::goBackToLevels()
{
    // A finished game returns a result with no next level set, while an unfinished one returns an
    // empty value, so the receiver can tell them apart.
    pop(m_result && m_update ? QVariant::fromValue(MemoryGameScreenResult{}) : QVariant());
}

void MemoryGameScreenController::playNextLevel()
{
    if (!m_result || !m_update) {
        pop(QVariant());
        return;
    }
    MemoryGameScreenResult next;
    // From level 19 with 20 unlocked the next level is 20; from level 20 none is set, as that is
    // the last.
    if (m_args.level < 20 && m_update->highestUnlocked >= m_args.level + 1)
        next.nextLevel = m_args.level + 1;
    pop(QVariant::fromValue(next));
}

void MemoryGameScreenController::pop(const QVariant &result)
{
    if (!m_mounted || m_popping)
        return;
    // Never reset, so one screen asks to be popped at most once even if several buttons are
    // pressed.
    m_popping = true;
    Q_EMIT popRequested(result);
}
