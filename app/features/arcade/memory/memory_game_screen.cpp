/*
 * Prepares one memory board and runs its clock. open() picks the board size, the save to resume
 * and the session id; a free level then goes straight to startGame(), while a timed one waits for
 * beginTimed(), which starts the clock first. startGame() may obtain a reward session, and
 * buildBoard() joins it with the resume data into a MemoryGame whose callbacks lead back here.
 * Work that outlasts a suspension holds a QPointer and tests it before touching the controller
 * again.
 */
#include "features/arcade/memory/memory_game_screen.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_reward_rounds.h"
#include "features/rewards/ledger/rewards/arcade_cloud_session.h"
#include "features/rewards/ledger/rewards/issued_round_coordinator.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/arcade/memory/memory_game.h"
#include "features/arcade/memory/memory_game_screen_values.h"
#include "features/services/game_kit/common/game_audio_controller.h"
#include "backend/sync/serial_work.h"

#include <QGuiApplication>

#include <algorithm>
#include <atomic>

const QString MemoryGameScreenController::kStartError =
    QStringLiteral("Connect to prepare this reward board, then retry. Your saved board is safe.");
const QString MemoryGameScreenController::kSaveBanner =
    QStringLiteral("Progress needs saving. Keep this game open and retry.");
const QString MemoryGameScreenController::kLeaveFailed = QStringLiteral("Could not save your game. Please try again.");

namespace {

const QString kMgsNotEnabled = QStringLiteral("Practice mode — rewards are not enabled for this learner yet.");
const QString kMgsPreviousScheme = QStringLiteral("Practice board — previous-scheme saves do not earn new rewards.");

bool mgsIsMap(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap;
}

// The stage binding's "stage", 1 when it has none.
int mgsStagePhase(const std::optional<QVariantMap> &stage)
{
    if (!stage)
        return 1;
    return int(memory_screen_detail::mgsInteger(stage->value(QStringLiteral("stage"))).value_or(1));
}

} // namespace

// The arguments are moved into m_args first, so the later initialisers read m_args. The stopwatch
// may take its source from m_timers, so m_timers must stay declared before it in the class.
MemoryGameScreenController::MemoryGameScreenController(MemoryGameScreenArguments arguments, QObject *parent)
    : QObject(parent), m_args(std::move(arguments)),
      m_timers(m_args.timers ? *m_args.timers : TimerFactory::system()),
      m_saveQueue(std::make_shared<SerialWork>()),
      m_stopwatch(m_args.stopwatchSource ? m_args.stopwatchSource : m_timers.monotonicSource())
{
    // Filled in once here, so the later calls to nowMs need no test for an empty function.
    if (!m_args.nowMs)
        m_args.nowMs = [] { return Clock::nowMs(); };
}

MemoryGameScreenController::~MemoryGameScreenController()
{
    dispose();
}

// Ids made in one run never repeat, even within the same microsecond: if the last one used 1000
// and the clock still reads 1000, the next takes 1001. The same step keeps the numbers rising when
// the system clock is set back.
QString MemoryGameScreenController::newSessionId(int level)
{
    static std::atomic<qint64> last{0};
    qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    qint64 previous = last.load();
    while (true) {
        const qint64 next = std::max(micros, previous + 1);
        // A failed exchange loads the current value into `previous`, so the next pass counts on
        // from the number another thread has just taken.
        if (last.compare_exchange_weak(previous, next)) {
            micros = next;
            break;
        }
    }
    return QStringLiteral("memory_") + QString::number(level) + QLatin1Char('_') + QString::number(micros);
}

// Tells whether the save belongs to this same timed attempt. A missing or unreadable level or step
// yields no integer, which equals no number, so such a save is turned down.
bool MemoryGameScreenController::hasMatchingTimedCheckpoint() const
{
    if (!m_args.timedStep || !m_args.checkpoint)
        return false;
    const QVariantMap &saved = *m_args.checkpoint;
    if (memory_screen_detail::mgsInteger(saved.value(QStringLiteral("level"))) != qint64(m_args.level))
        return false;
    if (memory_screen_detail::mgsInteger(saved.value(QStringLiteral("timed_step"))) != qint64(*m_args.timedStep))
        return false;
    // The phase is compared for version 3 saves only; a save with another version, or none,
    // matches on level and step alone.
    if (saved.value(QStringLiteral("timed_version")).toString() != MemoryTimedChallenge::kVersion3)
        return true;
    return memory_screen_detail::mgsInteger(saved.value(QStringLiteral("timed_phase"))) == qint64(mgsStagePhase(m_args.arcadeStage));
}

// Finds the rules in order of authority: the issued reward session, then a matching save, then the
// stage binding with version 3. The answer can therefore change once startGame() has stored a
// session, so callers ask again instead of keeping an old value.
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
        phase = int(memory_screen_detail::mgsInteger(m_args.checkpoint->value(QStringLiteral("timed_phase"))).value_or(1));
        const QVariant saved = m_args.checkpoint->value(QStringLiteral("timed_version"));
        // A matching save that names no version is continued under version 1, not under the newest
        // rules.
        version = saved.isNull() || !saved.isValid() ? MemoryTimedChallenge::kVersion1 : saved.toString();
    } else {
        phase = mgsStagePhase(m_args.arcadeStage);
    }
    return MemoryTimedChallenge(version, *m_args.timedStep, phase);
}

// Play time without the preview, never below zero. With a 5000 ms preview and no offset, a
// stopwatch at 3000 gives 0 and one at 8000 gives 3000. The offset carries the time since an
// earlier start of a resumed attempt.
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
    // A save is resumed only when level, card mode and, for a timed board, the challenge all
    // agree. Otherwise m_resume stays empty and a fresh board is built under a new session id.
    if (m_args.checkpoint) {
        const QVariantMap &saved = *m_args.checkpoint;
        const bool sameLevel = memory_screen_detail::mgsInteger(saved.value(QStringLiteral("level"))) == qint64(m_args.level);
        const bool timedMatch = !timed() || hasMatchingTimedCheckpoint();
        const bool sameMode = memory_card_mode::fromValue(saved.value(QStringLiteral("card_mode"))) == m_args.cardMode;
        if (sameLevel && timedMatch && sameMode)
            m_resume = saved;
    }
    // A resumed board keeps its saved session id, so the reward start and later saves still refer
    // to the same session; an absent or empty id is replaced by a new one.
    const QVariant savedId = m_resume ? m_resume->value(QStringLiteral("session_id")) : QVariant();
    m_sessionId = savedId.isValid() && !savedId.isNull() && !savedId.toString().isEmpty() ? savedId.toString()
                                                                                          : newSessionId(m_args.level);
    if (m_resume)
        if (const std::optional<qint64> startedAt = memory_screen_detail::mgsInteger(m_resume->value(QStringLiteral("timed_started_at"))))
            m_timedStartedAt = startedAt;
    Q_EMIT changed();
    // A timed board is not prepared here, because its clock has to start first, in beginTimed().
    if (!timed())
        ErrorZone::launch(startGame(), this);
}
void MemoryGameScreenController::cue(const QString &name)
{
    if (m_args.audio)
        m_args.audio->cue(name);
}

// Does nothing while a start is running or once a board is ready, so it can be called again after
// a failure. The inner coroutine returns true for a failed start; on success it has already built
// the board.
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
                // `args` refers into the controller, so it must not be read after a suspension
                // until the guard has been tested.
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
                    // A saved reward session is continued even if the account cannot earn now. A
                    // new one needs an account that can earn and a board that is not resumed: a
                    // practice save stays practice.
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
                        // The failure is kept and sorted after the guard test, since sorting it
                        // reads `args` again.
                        std::exception_ptr failure;
                        try {
                            session = co_await cloud.rounds().startMemoryRewards(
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
                            // These two kinds of failure still give a playable board, without a
                            // reward session and with a notice. The others go to the outer handler
                            // and end as the start error.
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
            // Stored before buildBoard(), which reads the session for the card order, the symbols
            // and the challenge rules.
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
    const std::optional<qint64> savedSeed = m_resume ? memory_screen_detail::mgsInteger(m_resume->value(QStringLiteral("seed"))) : std::nullopt;
    // A resumed board reuses its saved seed. The seed must be settled before the symbols below,
    // because a challenge derives its symbols from it.
    options.seed = savedSeed ? *savedSeed : m_args.nowMs() + m_config.level;
    if (m_rewardSession)
        options.board = m_rewardSession->board();
    // Issued symbols come first, then those the challenge draws from the seed, and the opener's
    // own only on a free board.
    if (m_rewardSession && m_rewardSession->symbols())
        options.symbols = m_rewardSession->symbols();
    else if (current)
        options.symbols = current->symbols(options.seed);
    else
        options.symbols = m_args.symbols;
    options.timers = &m_timers;
    // The board may be owned by the page and outlive this controller, so each callback tests the
    // pointer first.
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
    // Taken before the move below; from then on m_game only observes, and the owner is either the
    // page or m_ownedGame.
    m_game = game.get();
    if (mountBoard)
        mountBoard(std::move(game));
    else
        m_ownedGame = std::move(game);
    // Set last: if building throws, the flag stays false and startGame() can run again.
    m_ready = true;
}

QCoro::Task<> MemoryGameScreenController::beginTimed()
{
    if (m_timedBegun || !m_mounted)
        co_return;
    const qint64 now = m_args.nowMs();
    // A resumed attempt counts from its first start, time away included: started 60000 ms ago, it
    // begins with an offset of 60000. A system clock set back gives 0 instead of a negative
    // offset.
    m_timedOffsetMs = m_timedStartedAt ? std::max<qint64>(0, now - *m_timedStartedAt) : 0;
    if (!m_timedStartedAt)
        m_timedStartedAt = now;
    // Started before the board is prepared, so the wait in startGame() is part of the measured
    // time. After a failed start m_timedBegun stays set, and a retry goes through startGame()
    // without resetting the clock.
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
