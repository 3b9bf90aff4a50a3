#include "features/arcade/memory/memory_game_screen.h"

#include "core/app_exception.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_cloud_session.h"
#include "features/rewards/ledger/rewards/issued_round_coordinator.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/arcade/memory/memory_game.h"
#include "features/arcade/memory/memory_hud_overlay.h"
#include "features/arcade/memory/memory_phase_progress.h"
#include "features/arcade/memory/memory_results_overlay.h"
#include "features/arcade/memory/memory_theme.h"
#include "features/services/game_kit/common/game_audio_controller.h"
#include "features/services/game_kit/engine/game_loop_widget.h"
#include "platform/routing/navigator.h"
#include "backend/sync/serial_work.h"
#include "kit/ui/text_colour.h"
#include "kit/ui/warm_up.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cmath>

const QString MemoryGameScreenController::kStartError =
    QStringLiteral("Connect to prepare this reward board, then retry. Your saved board is safe.");
const QString MemoryGameScreenController::kSaveBanner =
    QStringLiteral("Progress needs saving. Keep this game open and retry.");
const QString MemoryGameScreenController::kLeaveFailed = QStringLiteral("Could not save your game. Please try again.");

namespace {

// After the board's first frames, while the child looks at the cards.
constexpr int kResultsWarmUpDelay = 400;

const QString kMgsNotEnabled = QStringLiteral("Practice mode — rewards are not enabled for this learner yet.");
const QString kMgsPreviousScheme = QStringLiteral("Practice board — previous-scheme saves do not earn new rewards.");
const QString kMgsExpired = QStringLiteral("Reward session expired. Your practice result is saved without XP or Revez.");
const QString kMgsPaused = QStringLiteral("Rewards are paused. Your practice result is saved without XP or Revez.");
const QString kMgsConfirmLater = QStringLiteral("Your board is saved. Connect and retry to confirm XP and Revez.");
const QString kMgsCouldNotSave = QStringLiteral("Could not save this game. Please retry.");
const QString kMgsPracticeSaved = QStringLiteral("Practice saved · no Revez awarded");

// A JSON number as an integer; none for anything else.
std::optional<qint64> mgsInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double: {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return std::nullopt;
        return qint64(std::trunc(number));
    }
    default:
        return std::nullopt;
    }
}

bool mgsIsMap(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap;
}

// The stage binding's "stage", 1 when it has none.
int mgsStagePhase(const std::optional<QVariantMap> &stage)
{
    if (!stage)
        return 1;
    return int(mgsInteger(stage->value(QStringLiteral("stage"))).value_or(1));
}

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
        for (const QVariant &position : turn.toList())
            pair.append(int(mgsInteger(position).value_or(-1)));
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
        co_await job.queue->run([job]() -> QCoro::Task<> { return write(job); });
    }

    static QCoro::Task<> write(SaveJob job)
    {
        if (job.session) {
            MemoryRewardCoordinator rewards = job.rewards;
            co_await rewards.record(*job.session, mgsTurns(job.document.value(QStringLiteral("reward_turns"))));
        }
        co_await job.store.saveCheckpoint(job.document);
    }
};

MemoryGameScreenController::MemoryGameScreenController(MemoryGameScreenArguments arguments, QObject *parent)
    : QObject(parent), m_args(std::move(arguments)),
      m_timers(m_args.timers ? *m_args.timers : TimerFactory::system()),
      m_saveQueue(std::make_shared<SerialWork>()),
      m_stopwatch(m_args.stopwatchSource ? m_args.stopwatchSource : m_timers.monotonicSource())
{
    if (!m_args.nowMs)
        m_args.nowMs = [] { return Clock::nowMs(); };
}

MemoryGameScreenController::~MemoryGameScreenController()
{
    dispose();
}

QString MemoryGameScreenController::newSessionId(int level)
{
    static std::atomic<qint64> last{0};
    qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    qint64 previous = last.load();
    while (true) {
        const qint64 next = std::max(micros, previous + 1);
        if (last.compare_exchange_weak(previous, next)) {
            micros = next;
            break;
        }
    }
    return QStringLiteral("memory_") + QString::number(level) + QLatin1Char('_') + QString::number(micros);
}

bool MemoryGameScreenController::hasMatchingTimedCheckpoint() const
{
    if (!m_args.timedStep || !m_args.checkpoint)
        return false;
    const QVariantMap &saved = *m_args.checkpoint;
    if (mgsInteger(saved.value(QStringLiteral("level"))) != qint64(m_args.level))
        return false;
    if (mgsInteger(saved.value(QStringLiteral("timed_step"))) != qint64(*m_args.timedStep))
        return false;
    if (saved.value(QStringLiteral("timed_version")).toString() != MemoryTimedChallenge::kVersion3)
        return true;
    return mgsInteger(saved.value(QStringLiteral("timed_phase"))) == qint64(mgsStagePhase(m_args.arcadeStage));
}

std::optional<MemoryTimedChallenge> MemoryGameScreenController::challenge() const
{
    if (!m_args.timedStep)
        return std::nullopt;
    std::optional<MemoryTimedChallenge> issued;
    if (m_rewardSession)
        issued = m_rewardSession->challenge();
    const bool matching = hasMatchingTimedCheckpoint();
    int phase = 1;
    QString version = MemoryTimedChallenge::kVersion3;
    if (issued) {
        phase = issued->phase();
        version = issued->rulesVersion();
    } else if (matching) {
        phase = int(mgsInteger(m_args.checkpoint->value(QStringLiteral("timed_phase"))).value_or(1));
        const QVariant saved = m_args.checkpoint->value(QStringLiteral("timed_version"));
        version = saved.isNull() || !saved.isValid() ? MemoryTimedChallenge::kVersion1 : saved.toString();
    } else {
        phase = mgsStagePhase(m_args.arcadeStage);
    }
    return MemoryTimedChallenge(version, *m_args.timedStep, phase);
}

qint64 MemoryGameScreenController::challengeElapsedMs() const
{
    const std::optional<MemoryTimedChallenge> current = challenge();
    const qint64 stopwatchMs = std::chrono::duration_cast<std::chrono::milliseconds>(m_stopwatch.elapsed()).count();
    return std::max<qint64>(0, m_timedOffsetMs + stopwatchMs - (current ? current->previewMs() : 0));
}

void MemoryGameScreenController::open()
{
    if (m_opened)
        return;
    m_opened = true;
    const std::optional<MemoryTimedChallenge> current = challenge();
    m_config = current ? current->config(m_args.level) : MemoryLevelConfig::forLevel(m_args.level);
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        m_lifecycle = connect(gui, &QGuiApplication::applicationStateChanged, this,
                              &MemoryGameScreenController::lifecycleChanged);
    if (m_args.checkpoint) {
        const QVariantMap &saved = *m_args.checkpoint;
        const bool sameLevel = mgsInteger(saved.value(QStringLiteral("level"))) == qint64(m_args.level);
        const bool timedMatch = !timed() || hasMatchingTimedCheckpoint();
        const bool sameMode = memory_card_mode::fromValue(saved.value(QStringLiteral("card_mode"))) == m_args.cardMode;
        if (sameLevel && timedMatch && sameMode)
            m_resume = saved;
    }
    const QVariant savedId = m_resume ? m_resume->value(QStringLiteral("session_id")) : QVariant();
    m_sessionId = savedId.isValid() && !savedId.isNull() && !savedId.toString().isEmpty() ? savedId.toString()
                                                                                          : newSessionId(m_args.level);
    if (m_resume)
        if (const std::optional<qint64> startedAt = mgsInteger(m_resume->value(QStringLiteral("timed_started_at"))))
            m_timedStartedAt = startedAt;
    Q_EMIT changed();
    if (!timed())
        ErrorZone::launch(startGame(), this);
}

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

MemoryRewardCoordinator &MemoryGameScreenController::rewards()
{
    if (!m_rewards)
        m_rewards.emplace(m_args.progressStore.learnerKey(), m_args.rewards);
    return *m_rewards;
}

void MemoryGameScreenController::cue(const QString &name)
{
    if (m_args.audio)
        m_args.audio->cue(name);
}

QCoro::Task<> MemoryGameScreenController::startGame()
{
    if (m_starting || m_ready || !m_mounted)
        co_return;
    QPointer<MemoryGameScreenController> self = this;
    m_starting = true;
    m_startError.reset();
    Q_EMIT changed();
    const bool failed = co_await [](MemoryGameScreenController *controller) -> QCoro::Task<bool> {
        QPointer<MemoryGameScreenController> guard = controller;
        try {
            const MemoryGameScreenArguments &args = controller->m_args;
            std::optional<RewardAccountState> record;
            if (!args.localPracticeOnly) {
                RewardAccountStore &accounts = args.accounts ? *args.accounts : RewardAccountStore::instance();
                record = co_await accounts.read(args.progressStore.learnerKey());
                if (!guard)
                    co_return false;
            }
            controller->m_hasRewardAccount = record.has_value();
            std::optional<MemoryRewardSession> session;
            std::optional<QString> note;
            const bool resumed = controller->m_resume.has_value();
            if (record) {
                if (record->snapshot && record->snapshot->hasPolicy()) {
                    const QVariant saved = resumed ? controller->m_resume->value(QStringLiteral("reward_session")) : QVariant();
                    if (mgsIsMap(saved) || (record->snapshot->canEarn() && !resumed)) {
                        std::optional<QString> ownerScope;
                        std::optional<QVariantMap> savedSession;
                        if (mgsIsMap(saved)) {
                            savedSession = saved.toMap();
                            const QVariant scope = savedSession->value(QStringLiteral("ownerScope"));
                            if (scope.typeId() == QMetaType::QString)
                                ownerScope = scope.toString();
                        }
                        const std::optional<MemoryTimedChallenge> current = controller->challenge();
                        ArcadeCloudService &cloud = args.cloud ? *args.cloud : ArcadeCloudService::instance();
                        std::exception_ptr failure;
                        try {
                            session = co_await cloud.startMemoryRewards(
                                args.progressStore.learnerKey(), args.arcadeStage, memory_card_mode::id(args.cardMode),
                                current ? std::optional<QString>(current->rulesVersion()) : std::nullopt, args.level,
                                args.nativeContent, controller->m_config.pairCount(), ownerScope, controller->m_sessionId,
                                savedSession);
                        } catch (...) {
                            failure = std::current_exception();
                        }
                        if (!guard)
                            co_return false;
                        if (failure) {
                            const issued_rounds::StartFailure sorted = issued_rounds::sortStartFailure(
                                failure, args.arcadeStage.has_value() && !resumed,
                                [](const ArcadeCloudException &) { return false; });
                            if (sorted != issued_rounds::StartFailure::offline &&
                                sorted != issued_rounds::StartFailure::stageRefused)
                                std::rethrow_exception(failure);
                            note = issued_rounds::offlineNotice();
                        }
                    } else {
                        note = resumed ? kMgsPreviousScheme : kMgsNotEnabled;
                    }
                } else {
                    note = resumed ? kMgsPreviousScheme : kMgsNotEnabled;
                }
            }
            controller->m_rewardSession = session;
            controller->m_rewardNote = note;
            controller->buildBoard();
            co_return false;
        } catch (...) {
            co_return true;
        }
    }(this);
    if (!self)
        co_return;
    m_starting = false;
    if (failed && m_mounted) {
        m_rewardSession.reset();
        m_startError = kStartError;
    }
    Q_EMIT changed();
}

void MemoryGameScreenController::buildBoard()
{
    if (!m_mounted)
        return;
    const std::optional<MemoryTimedChallenge> current = challenge();
    MemoryGame::Options options;
    options.config = m_config;
    options.cardMode = m_args.cardMode;
    options.resume = m_resume;
    options.compact = current && current->rulesVersion() == MemoryTimedChallenge::kVersion3;
    const std::optional<qint64> savedSeed = m_resume ? mgsInteger(m_resume->value(QStringLiteral("seed"))) : std::nullopt;
    options.seed = savedSeed ? *savedSeed : m_args.nowMs() + m_config.level;
    if (m_rewardSession)
        options.board = m_rewardSession->board();
    if (m_rewardSession && m_rewardSession->symbols())
        options.symbols = m_rewardSession->symbols();
    else if (current)
        options.symbols = current->symbols(options.seed);
    else
        options.symbols = m_args.symbols;
    options.timers = &m_timers;
    QPointer<MemoryGameScreenController> self = this;
    options.onFlip = [self] {
        if (self)
            self->cue(QStringLiteral("flip"));
    };
    options.onMatch = [self] {
        if (self)
            self->cue(QStringLiteral("match"));
    };
    options.onMiss = [self] {
        if (self)
            self->cue(QStringLiteral("miss"));
    };
    options.onCheckpoint = [self](const OrderedJsonObject &snapshot) {
        if (self)
            self->persistQuietly(snapshot);
    };
    options.onCompleted = [self](const MemoryResult &result) {
        if (self)
            ErrorZone::launch(self->complete(result), self);
    };
    auto game = std::make_unique<MemoryGame>(std::move(options));
    m_game = game.get();
    if (mountBoard)
        mountBoard(std::move(game));
    else
        m_ownedGame = std::move(game);
    m_ready = true;
}

QCoro::Task<> MemoryGameScreenController::beginTimed()
{
    if (m_timedBegun || !m_mounted)
        co_return;
    const qint64 now = m_args.nowMs();
    m_timedOffsetMs = m_timedStartedAt ? std::max<qint64>(0, now - *m_timedStartedAt) : 0;
    if (!m_timedStartedAt)
        m_timedStartedAt = now;
    m_stopwatch.start();
    m_timedBegun = true;
    QPointer<MemoryGameScreenController> self = this;
    m_ticker = m_timers.periodic(std::chrono::duration_cast<std::chrono::microseconds>(m_args.tickerInterval), [self] {
        if (self && self->m_mounted && !self->m_result)
            Q_EMIT self->tick();
    });
    Q_EMIT changed();
    co_await startGame();
}

OrderedJsonObject MemoryGameScreenController::checkpoint(const OrderedJsonObject &snapshot) const
{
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
    std::exception_ptr failure;
    try {
        co_await SaveJob::run(saveJob(snapshot));
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && m_mounted) {
        const bool was = m_saveFailed;
        m_saveFailed = bool(failure);
        if (was != m_saveFailed)
            Q_EMIT changed();
    }
    if (failure)
        std::rethrow_exception(failure);
}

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
    if (const std::optional<OrderedJsonObject> snapshot = m_game->snapshot())
        persistQuietly(*snapshot);
}

void MemoryGameScreenController::lifecycleChanged(Qt::ApplicationState state)
{
    if (!m_mounted || !m_ready)
        return;
    if (state != Qt::ApplicationActive) {
        if (setLoopPaused)
            setLoopPaused(true);
        ErrorZone::launch(mgsSwallow(saveCheckpoint()), this);
    } else if (!m_result && setLoopPaused) {
        setLoopPaused(false);
    }
}

QCoro::Task<> MemoryGameScreenController::complete(MemoryResult result)
{
    if (m_result || m_saving || !m_mounted)
        co_return;
    QPointer<MemoryGameScreenController> self = this;
    m_saving = true;
    m_failedResult.reset();
    const std::optional<MemoryTimedChallenge> current = challenge();
    if (current) {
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
            Q_EMIT completionFailed(boardSaved && m_rewardSession && !m_saveFailed ? kMgsConfirmLater : kMgsCouldNotSave);
        }
        co_return;
    }
    if (!m_completionNotified && m_args.onCompleted) {
        m_completionNotified = true;
        std::optional<std::pair<qint64, qint64>> earned;
        if (reward)
            earned = std::make_pair(reward->xp(), reward->revezUnits());
        ErrorZone::launch(mgsNotify(earned, m_args.onRewardEarned, m_args.onCompleted, result, m_sessionId,
                                    m_game ? m_game->cardMode() : m_args.cardMode));
    }
    if (m_mounted) {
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
    pop(m_result && m_update ? QVariant::fromValue(MemoryGameScreenResult{}) : QVariant());
}

void MemoryGameScreenController::playNextLevel()
{
    if (!m_result || !m_update) {
        pop(QVariant());
        return;
    }
    MemoryGameScreenResult next;
    if (m_args.level < 20 && m_update->highestUnlocked >= m_args.level + 1)
        next.nextLevel = m_args.level + 1;
    pop(QVariant::fromValue(next));
}

void MemoryGameScreenController::pop(const QVariant &result)
{
    if (!m_mounted || m_popping)
        return;
    m_popping = true;
    Q_EMIT popRequested(result);
}

QString MemoryGameScreenController::tr(const QString &english, const QString &afrikaans) const
{
    return m_args.afrikaans ? afrikaans : english;
}

int MemoryGameScreenController::hudLevel() const
{
    if (m_args.timedStep)
        return ((*m_args.timedStep - 1) % 5) + 1;
    return m_args.level;
}

bool MemoryGameScreenController::practice() const
{
    return (timed() && !m_rewardSession) || m_args.localPracticeOnly || (m_hasRewardAccount && !m_rewardSession);
}

bool MemoryGameScreenController::rewardAtFinish() const
{
    if (timed() || m_hasRewardAccount)
        return true;
    return m_args.localPracticeOnly;
}

bool MemoryGameScreenController::compact() const
{
    const std::optional<MemoryTimedChallenge> current = challenge();
    return current && current->rulesVersion() == MemoryTimedChallenge::kVersion3;
}

QString MemoryGameScreenController::timedStatusLine() const
{
    const std::optional<MemoryTimedChallenge> current = challenge();
    if (!current)
        return QString();
    const qint64 elapsed = m_frozenElapsedMs ? *m_frozenElapsedMs : challengeElapsedMs();
    if (elapsed > current->targetMs())
        return tr(QStringLiteral("Time target passed · finish for practice"),
                  QStringLiteral("Tydteiken verby · voltooi vir oefening"));
    QString head;
    if (current->rulesVersion() == MemoryTimedChallenge::kVersion3) {
        const QString phase = QString::number(current->phase());
        const QString cards = QString::number(2 * current->pairs());
        head = tr(QStringLiteral("Phase ") + phase + QStringLiteral("/3 · ") + cards + QStringLiteral(" cards"),
                  QStringLiteral("Fase ") + phase + QStringLiteral("/3 · ") + cards + QStringLiteral(" kaarte"));
    } else {
        const QString step = QString::number(current->step());
        head = tr(QStringLiteral("Challenge ") + step + QStringLiteral("/25"),
                  QStringLiteral("Uitdaging ") + step + QStringLiteral("/25"));
    }
    const qint64 left = qint64(std::ceil((current->targetMs() - elapsed) / 1000.0));
    const QString moves = QString::number(current->maximumPassingMoves());
    return head + tr(QStringLiteral(" · ") + QString::number(left) + QStringLiteral("s left · at most ") + moves + QStringLiteral(" moves"),
                     QStringLiteral(" · ") + QString::number(left) + QStringLiteral("s oor · hoogstens ") + moves + QStringLiteral(" skuiwe"));
}

bool MemoryGameScreenController::canPlayNext() const
{
    if (!m_update || !m_result)
        return false;
    if (m_result->timed() && m_result->timedStars().value_or(0) < 2)
        return false;
    return m_args.level < 20 && m_update->highestUnlocked >= m_args.level + 1;
}

std::optional<ArcadeRewardSummaryController::Arguments> MemoryGameScreenController::summary() const
{
    if (!m_rewardResult)
        return std::nullopt;
    ArcadeRewardSummaryController::Arguments arguments;
    arguments.roundKey = m_args.progressStore.learnerKey() + QLatin1Char(':') + m_sessionId;
    arguments.xpAwarded = m_rewardResult->xp();
    arguments.revezAwardedUnits = m_rewardResult->revezUnits();
    arguments.reason = m_rewardResult->reason();
    arguments.pending = false;
    arguments.afrikaans = m_args.afrikaans;
    return arguments;
}

std::optional<QString> MemoryGameScreenController::rewardLine() const
{
    if (m_rewardResult)
        return std::nullopt;
    if (timed())
        return tr(kMgsPracticeSaved, QStringLiteral("Oefening gestoor · geen Revez toegeken"));
    if (m_args.localPracticeOnly)
        return kMgsPracticeSaved;
    if (m_hasRewardAccount)
        return QStringLiteral("Practice completed");
    return std::nullopt;
}

std::optional<QString> MemoryGameScreenController::note() const
{
    if (m_rewardResult)
        return std::nullopt;
    if (m_args.localPracticeOnly)
        return QStringLiteral("Your own local practice. Player progress and wallets are unchanged.");
    if (m_hasRewardAccount)
        return m_rewardNote;
    return std::nullopt;
}

// The page.

namespace {

QLabel *mgsLabel(const QString &text, double size, QFont::Weight weight, QWidget *parent, const QString &name = QString())
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(memory_look::font(size, weight, parent));
    // The page's words are dark purple on its light ground, also under a look whose style sheet
    // names a light colour for every label.
    keepTextColour(label, QColor::fromRgba(memory_look::kDarkPurple));
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

QWidget *mgsSpinner(QWidget *parent)
{
    auto *spinner = new QProgressBar(parent);
    spinner->setObjectName(QStringLiteral("memory-spinner"));
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumWidth(160);
    return spinner;
}

} // namespace

MemoryGameScreen::MemoryGameScreen(MemoryGameScreenArguments arguments, QWidget *parent)
    : QWidget(parent), m_controller(new MemoryGameScreenController(std::move(arguments), this))
{
    setObjectName(QStringLiteral("MemoryGameScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget;
    layout->addWidget(new MemoryBackdrop(m_stack));

    m_controller->mountBoard = [this](std::unique_ptr<MemoryGame> game) {
        m_surface = new GameLoopWidget(std::move(game),
                                       m_controller->arguments().timers ? *m_controller->arguments().timers
                                                                        : TimerFactory::system(),
                                       this);
        m_surface->hide();
        m_surface->setObjectName(QStringLiteral("memory-board"));
    };
    m_controller->setLoopPaused = [this](bool paused) {
        if (!m_surface)
            return;
        if (paused)
            m_surface->pause();
        else
            m_surface->resume();
    };
    connect(m_controller, &MemoryGameScreenController::changed, this, &MemoryGameScreen::refresh);
    connect(m_controller, &MemoryGameScreenController::tick, this, &MemoryGameScreen::refreshStatus);
    connect(m_controller, &MemoryGameScreenController::message, this,
            [this](const QString &text, std::chrono::milliseconds duration) {
                if (Navigator *navigator = Navigator::of(this))
                    navigator->showSnackBar(text, duration);
            });
    connect(m_controller, &MemoryGameScreenController::completionFailed, this, &MemoryGameScreen::showCompletionFailure);
    connect(m_controller, &MemoryGameScreenController::popRequested, this, &MemoryGameScreen::popLater);
}

MemoryGameScreen::~MemoryGameScreen()
{
    m_controller->dispose();
    if (QWidget *host = hostPage())
        Navigator::setBackHandler(host, {});
}

QWidget *MemoryGameScreen::hostPage() const
{
    const Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return nullptr;
    for (QWidget *page : navigator->pages()) {
        if (page == this || page->isAncestorOf(this))
            return page;
    }
    return nullptr;
}

void MemoryGameScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    // The results panel's pictures, fonts and styles load while the board is played, not in the
    // frame that shows the panel.
    QTimer::singleShot(kResultsWarmUpDelay, this, [] {
        warmUpOnce("memory-results",
                   [] {
                       return new MemoryResultsOverlay(std::nullopt, MemoryResult::calculate(1, 4, 6, 20), std::nullopt,
                                                       std::nullopt, MemoryProgressUpdate{}, true, {}, {});
                   },
                   QSize(1280, 800));
    });
    buildLoading();
    m_controller->open();
    if (m_controller->timed())
        buildIntro();
    refresh();
}

void MemoryGameScreen::buildIntro()
{
    MemoryGameScreenController *c = m_controller;
    const MemoryTimedChallenge challenge = *c->challenge();
    auto *page = new QWidget;
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->addWidget(mgsLabel(c->tr(QStringLiteral("Memory Grid"), QStringLiteral("Geheuerooster")), 22, QFont::Bold, page,
                              QStringLiteral("memory-intro-title")));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setSpacing(12);
    auto *timer = new QLabel(content);
    timer->setPixmap(memory_look::icon(memory_look::Icon::timer, QColor::fromRgba(memory_look::kPurple)).pixmap(40, 40));
    timer->setAlignment(Qt::AlignHCenter);
    column->addWidget(timer);
    const QString step = QString::number(challenge.step());
    column->addWidget(mgsLabel(c->tr(QStringLiteral("Timed challenge ") + step + QStringLiteral(" / 25"),
                                     QStringLiteral("Tyduitdaging ") + step + QStringLiteral(" / 25")),
                               20, QFont::Bold, content, QStringLiteral("memory-intro-step")));
    if (challenge.rulesVersion() == MemoryTimedChallenge::kVersion3) {
        column->addWidget(new MemoryPhaseProgress(challenge, c->arguments().afrikaans, content));
        const QString phase = QString::number(challenge.phase());
        column->addWidget(mgsLabel(c->tr(QStringLiteral("Phase ") + phase + QStringLiteral(" of 3 · the board grows each phase"),
                                         QStringLiteral("Fase ") + phase + QStringLiteral(" van 3 · die rooster groei met elke fase")),
                                   15, QFont::DemiBold, content, QStringLiteral("memory-intro-phase")));
    }
    const QString pairs = QString::number(challenge.pairs());
    const QString target = QString::number(challenge.targetMs() / 1000.0, 'f', 1);
    const QString master = QString::number(challenge.masterMs() / 1000.0, 'f', 1);
    const QString moves = QString::number(challenge.maximumPassingMoves());
    column->addWidget(mgsLabel(c->tr(QStringLiteral("Match all ") + pairs + QStringLiteral(" pairs within ") + target +
                                         QStringLiteral(" seconds, using at most ") + moves + QStringLiteral(" moves."),
                                     QStringLiteral("Pas al ") + pairs + QStringLiteral(" pare binne ") + target +
                                         QStringLiteral(" sekondes, met hoogstens ") + moves + QStringLiteral(" skuiwe.")),
                               16, QFont::Bold, content, QStringLiteral("memory-intro-targets")));
    column->addWidget(mgsLabel(
        c->tr(QStringLiteral("Study the board first. Earn 2 stars by meeting both targets; earn 3 with at least 90% accuracy inside ") +
                  master + QStringLiteral(" seconds. Complete all three phases to earn the level’s Revez."),
              QStringLiteral("Bestudeer eers die rooster. Verdien 2 sterre deur albei teikens te haal; verdien 3 met minstens 90% akkuraatheid binne ") +
                  master + QStringLiteral(" sekondes. Voltooi al drie fases om die vlak se Revez te verdien.")),
        14, QFont::Normal, content, QStringLiteral("memory-intro-stars")));
    column->addWidget(mgsLabel(
        c->tr(QStringLiteral("The reward clock keeps running when you leave the app. Stay connected to verify your time. An unfinished saved attempt keeps its original clock."),
              QStringLiteral("Die beloningstydhouer hou aan loop wanneer jy die app verlaat. Bly verbind om jou tyd te bevestig. ’n Onvoltooide gestoorde poging behou sy oorspronklike tydhouer.")),
        13, QFont::Normal, content, QStringLiteral("memory-intro-clock")));
    const bool resumed = c->resume().has_value();
    auto *start = new MemoryPlayButton(resumed ? c->tr(QStringLiteral("Resume timed challenge"), QStringLiteral("Hervat tyduitdaging"))
                                               : c->tr(QStringLiteral("Start timed challenge"), QStringLiteral("Begin tyduitdaging")),
                                       [c] { ErrorZone::launch(c->beginTimed(), c); }, content);
    start->setObjectName(QStringLiteral("memory-intro-start"));
    column->addWidget(start);
    auto *panel = new MemoryPanel(content, 24);
    panel->setMaximumWidth(560);
    // Centred by stretches, not by alignment: an aligned panel would be given the height its
    // wrapped texts need at the page's full width, and cut them at its own narrower one.
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addWidget(panel, 6);
    centred->addStretch(1);
    outer->addLayout(centred);
    outer->addStretch();
    m_intro = page;
    m_stack->addWidget(page);
}

void MemoryGameScreen::buildLoading()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->addWidget(mgsLabel(QStringLiteral("Memory Match"), 22, QFont::Bold, page, QStringLiteral("memory-loading-title")));
    column->addStretch();
    m_spinner = mgsSpinner(page);
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_error = mgsLabel(QString(), 16, QFont::DemiBold, page, QStringLiteral("memory-start-error"));
    column->addWidget(m_error);
    m_retry = new QPushButton(QStringLiteral("Retry"), page);
    m_retry->setObjectName(QStringLiteral("memory-start-retry"));
    MemoryGameScreenController *c = m_controller;
    connect(m_retry, &QPushButton::clicked, this, [this, c] {
        // Hidden at once, so a second press cannot ask for a second board.
        m_retry->hide();
        ErrorZone::launch(c->startGame(), c);
    });
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addStretch();
    m_loading = page;
    m_stack->addWidget(page);
}

void MemoryGameScreen::buildReady()
{
    MemoryGameScreenController *c = m_controller;
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    m_hud = new MemoryHudOverlay(c->game() ? c->game()->hud() : nullptr, [c] { ErrorZone::launch(c->exit(), c); },
                                 c->hudLevel(), c->arguments().audio.data(),
                                 c->game() ? c->game()->cardMode() : c->arguments().cardMode, c->rewardAtFinish(),
                                 c->practice(), c->compact(), page);
    column->addWidget(m_hud);
    m_status = mgsLabel(QString(), 14, QFont::DemiBold, page, QStringLiteral("memory-timed-status"));
    m_status->setVisible(c->timed());
    column->addWidget(m_status);
    m_banner = new QWidget(page);
    m_banner->setObjectName(QStringLiteral("memory-save-banner"));
    auto *bannerRow = new QHBoxLayout(m_banner);
    auto *bannerText = mgsLabel(MemoryGameScreenController::kSaveBanner, 14, QFont::DemiBold, m_banner);
    bannerText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    bannerRow->addWidget(bannerText, 1);
    auto *retrySave = new QPushButton(QStringLiteral("Retry save"), m_banner);
    connect(retrySave, &QPushButton::clicked, c, &MemoryGameScreenController::retrySave);
    bannerRow->addWidget(retrySave);
    m_banner->setStyleSheet(QStringLiteral("QWidget#memory-save-banner { background: #FFF3D6; border-radius: 12px; }"));
    column->addWidget(m_banner);
    if (m_surface) {
        column->addWidget(m_surface, 1);
        m_surface->show();
    }
    m_readyPage = page;
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    // The back move reaches the page the navigator holds, which may wrap this one.
    QPointer<MemoryGameScreenController> guarded = c;
    Navigator::setBackHandler(hostPage() ? hostPage() : this, [guarded] {
        if (guarded)
            ErrorZone::launch(guarded->exit(), guarded);
    });
}

void MemoryGameScreen::refresh()
{
    MemoryGameScreenController *c = m_controller;
    if (c->timed() && !c->timedBegun()) {
        if (m_intro)
            m_stack->setCurrentWidget(m_intro);
    } else if (!c->ready()) {
        m_stack->setCurrentWidget(m_loading);
        m_spinner->setVisible(!c->startError() || c->starting());
        const bool failed = c->startError() && !c->starting();
        m_error->setText(failed ? *c->startError() : QString());
        m_error->setVisible(failed);
        m_retry->setVisible(failed);
    } else if (!m_readyPage) {
        buildReady();
    }
    if (m_banner)
        m_banner->setVisible(c->saveFailed());
    refreshStatus();

    const bool savingLayer = c->saving() || (c->failedResult() && !c->result());
    if (savingLayer && !m_savingLayer) {
        m_savingLayer = new QWidget(this);
        m_savingLayer->setObjectName(QStringLiteral("memory-saving-layer"));
        m_savingLayer->setAutoFillBackground(true);
        QPalette palette = m_savingLayer->palette();
        palette.setColor(QPalette::Window, QColor(255, 255, 255, 220));
        m_savingLayer->setPalette(palette);
        m_savingLayer->show();
    }
    if (m_savingLayer) {
        delete m_savingLayer->layout();
        for (QWidget *child : m_savingLayer->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            delete child;
        if (!savingLayer) {
            m_savingLayer->deleteLater();
            m_savingLayer = nullptr;
        } else {
            auto *column = new QVBoxLayout(m_savingLayer);
            column->addStretch();
            if (c->saving())
                column->addWidget(mgsSpinner(m_savingLayer), 0, Qt::AlignHCenter);
            column->addWidget(mgsLabel(c->saving() ? QStringLiteral("Well done! Saving your game…")
                                                   : QStringLiteral("Your result needs saving. Connect and retry."),
                                       18, QFont::Bold, m_savingLayer, QStringLiteral("memory-saving-text")));
            if (c->saving() && c->rewardSession())
                column->addWidget(mgsLabel(QStringLiteral("Confirming XP and Revez…"), 14, QFont::Normal, m_savingLayer));
            if (!c->saving()) {
                auto *retry = new QPushButton(QStringLiteral("Retry saving"), m_savingLayer);
                connect(retry, &QPushButton::clicked, c, [c] {
                    if (c->failedResult())
                        ErrorZone::launch(c->complete(*c->failedResult()), c);
                });
                column->addWidget(retry, 0, Qt::AlignHCenter);
            }
            auto *back = new QPushButton(QStringLiteral("Back to levels"), m_savingLayer);
            connect(back, &QPushButton::clicked, c, [c] { ErrorZone::launch(c->exit(), c); });
            column->addWidget(back, 0, Qt::AlignHCenter);
            column->addStretch();
            m_savingLayer->raise();
        }
    }

    if (c->result() && c->update() && !m_results) {
        m_results = new MemoryResultsOverlay(
            c->summary(), *c->result(), c->rewardLine(), c->note(), *c->update(), c->canPlayNext(),
            [c] { c->goBackToLevels(); }, [c] { c->playNextLevel(); }, this);
        m_results->show();
        m_results->raise();
    }
    placeOverlays();
}

void MemoryGameScreen::refreshStatus()
{
    if (m_status && m_controller->timed())
        m_status->setText(m_controller->timedStatusLine());
}

void MemoryGameScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

void MemoryGameScreen::placeOverlays()
{
    if (m_savingLayer)
        m_savingLayer->setGeometry(rect());
    if (m_results)
        m_results->setGeometry(rect());
}

void MemoryGameScreen::showCompletionFailure(const QString &text)
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    QPointer<MemoryGameScreenController> c = m_controller;
    // Stays until dismissed.
    navigator->showSnackBar(text, std::chrono::hours(24), QStringLiteral("Retry"), [c] {
        if (c && c->failedResult())
            ErrorZone::launch(c->complete(*c->failedResult()), c);
    });
}

void MemoryGameScreen::popLater(const QVariant &result)
{
    QPointer<MemoryGameScreen> self = this;
    // After the current frame.
    QTimer::singleShot(0, this, [self, result] {
        if (!self || !Navigator::isMounted(self))
            return;
        Navigator *navigator = Navigator::of(self);
        if (!navigator)
            return;
        QWidget *host = self->hostPage();
        if (!host)
            return;
        Navigator::setBackHandler(host, {});
        if (navigator->topPage() == host)
            navigator->pop(result);
    });
}
