#pragma once

#include "core/stopwatch.h"
#include "core/timer_factory.h"
#include "features/rewards/ledger/rewards/arcade_reward_summary.h"
#include "features/rewards/ledger/rewards/memory_reward_coordinator.h"
#include "features/rewards/ledger/rewards/memory_reward_session.h"
#include "features/arcade/memory/memory_progress_store.h"
#include "features/arcade/memory/memory_result.h"
#include "features/services/game_kit/rules/memory_level_config.h"
#include "features/services/game_kit/rules/memory_timed_challenge.h"
#include "core/utils/ordered_json.h"

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ArcadeCloudService;
class GameAudioController;
class GameLoopWidget;
class MemoryGame;
class MemoryHudOverlay;
class MemoryResultsOverlay;
class QLabel;
class QPushButton;
class QStackedWidget;
class RewardAccountStore;
class SerialWork;

// What the memory game page gives back when it closes after a saved result.
struct MemoryGameScreenResult
{
    // The level to open next ("Next level"), or none ("Back to levels").
    std::optional<int> nextLevel;
};
Q_DECLARE_METATYPE(MemoryGameScreenResult)

// How the memory game page is opened: one free level, or one phase of a timed challenge.
struct MemoryGameScreenArguments
{
    int level = 1;
    MemoryCardMode cardMode = MemoryCardMode::pictures;
    // Its learner key also names the learner to the reward services.
    MemoryProgressStore progressStore{QString()};
    // The opener's switches; the page plays its cues through them and never closes them.
    QPointer<GameAudioController> audio;
    // The saved board of this card mode, as the progress holds it.
    std::optional<QVariantMap> checkpoint;
    bool localPracticeOnly = false;
    bool afrikaans = false;
    // Step 1..25 of a timed challenge; none for a free level.
    std::optional<int> timedStep;
    std::optional<QVariantMap> arcadeStage;
    std::optional<QVariantMap> nativeContent;
    std::optional<QStringList> symbols;
    // The confirmed reward of a finished reward round: XP and Revez units.
    std::function<void(qint64 xp, qint64 revezUnits)> onRewardEarned;
    // Told every saved result; its failure is ignored.
    std::function<QCoro::Task<>(MemoryResult result, QString sessionId, MemoryCardMode cardMode)> onCompleted;

    std::chrono::milliseconds tickerInterval{250};
    std::chrono::milliseconds messageDuration{4000};
    // Epoch milliseconds; none: the app's clock.
    std::function<qint64()> nowMs;
    // The timed attempt's stopwatch; none: the timers' monotonic time.
    Stopwatch::Source stopwatchSource;
    // None: the system's timers.
    TimerFactory *timers = nullptr;
    // None: the single instances.
    RewardAccountStore *accounts = nullptr;
    ArcadeCloudService *cloud = nullptr;
    MemoryRewardCoordinator::Options rewards;
};

// The state and the work of one memory game page, without widgets: opening and resuming, the
// reward round, the board's checkpoints, the timed clock, completion and leaving. The page shows
// what it holds and hands it the board's surface.
class MemoryGameScreenController : public QObject
{
    Q_OBJECT

public:
    static const QString kStartError;
    static const QString kSaveBanner;
    static const QString kLeaveFailed;

    explicit MemoryGameScreenController(MemoryGameScreenArguments arguments, QObject *parent = nullptr);
    ~MemoryGameScreenController() override;

    // How the page shows the board and pauses its loop; set before open().
    std::function<void(std::unique_ptr<MemoryGame>)> mountBoard;
    std::function<void(bool paused)> setLoopPaused;

    // Opening: the board size, the resume test, the session id, the first start time; a free level
    // starts preparing at once.
    void open();
    // Stops the clock, the ticker and lifecycle notices and saves once more without waiting.
    void dispose();

    QCoro::Task<> startGame();
    QCoro::Task<> beginTimed();
    // The whole completion; also the retry of a failed one.
    QCoro::Task<> complete(MemoryResult result);
    // Saves the board (only while it plays); a failure reaches the caller.
    QCoro::Task<> saveCheckpoint();
    // "Retry save": saves the board, failures swallowed.
    void retrySave();
    QCoro::Task<> exit();
    void goBackToLevels();
    void playNextLevel();
    void lifecycleChanged(Qt::ApplicationState state);

    const MemoryGameScreenArguments &arguments() const { return m_args; }
    bool timed() const { return m_args.timedStep.has_value(); }
    std::optional<MemoryTimedChallenge> challenge() const;
    bool hasMatchingTimedCheckpoint() const;
    qint64 challengeElapsedMs() const;
    const MemoryLevelConfig &config() const { return m_config; }
    const QString &sessionId() const { return m_sessionId; }
    const std::optional<QVariantMap> &resume() const { return m_resume; }
    MemoryGame *game() const { return m_game; }
    bool ready() const { return m_ready; }
    bool starting() const { return m_starting; }
    const std::optional<QString> &startError() const { return m_startError; }
    bool hasRewardAccount() const { return m_hasRewardAccount; }
    const std::optional<MemoryRewardSession> &rewardSession() const { return m_rewardSession; }
    const std::optional<MemoryRewardResult> &rewardResult() const { return m_rewardResult; }
    const std::optional<QString> &rewardNote() const { return m_rewardNote; }
    bool timedBegun() const { return m_timedBegun; }
    std::optional<qint64> timedStartedAt() const { return m_timedStartedAt; }
    bool saving() const { return m_saving; }
    const std::optional<MemoryResult> &failedResult() const { return m_failedResult; }
    const std::optional<MemoryResult> &result() const { return m_result; }
    const std::optional<MemoryProgressUpdate> &update() const { return m_update; }
    bool saveFailed() const { return m_saveFailed; }
    bool exiting() const { return m_exiting; }
    bool popping() const { return m_popping; }
    bool tickerRunning() const { return bool(m_ticker); }

    // What the HUD is given.
    int hudLevel() const;
    bool practice() const;
    bool rewardAtFinish() const;
    bool compact() const;
    // The timed status line; empty for a free level.
    QString timedStatusLine() const;
    // What the results overlay is given.
    bool canPlayNext() const;
    std::optional<ArcadeRewardSummaryController::Arguments> summary() const;
    std::optional<QString> rewardLine() const;
    std::optional<QString> note() const;

    // The Afrikaans text when the page is in Afrikaans, else the English one.
    QString tr(const QString &english, const QString &afrikaans) const;

Q_SIGNALS:
    void changed();
    // The timed status line is due for a redraw.
    void tick();
    // A short message for `duration`.
    void message(const QString &text, std::chrono::milliseconds duration);
    // A completion failed: a message that stays until dismissed, with "Retry".
    void completionFailed(const QString &text);
    // The page closes after the current frame with `result` (invalid: none).
    void popRequested(const QVariant &result);

private:
    struct SaveJob;

    OrderedJsonObject checkpoint(const OrderedJsonObject &snapshot) const;
    SaveJob saveJob(const OrderedJsonObject &snapshot);
    QCoro::Task<> persistCheckpoint(OrderedJsonObject snapshot);
    void persistQuietly(const OrderedJsonObject &snapshot);
    void buildBoard();
    MemoryRewardCoordinator &rewards();
    void pop(const QVariant &result);
    void cue(const QString &name);
    static QString newSessionId(int level);

    MemoryGameScreenArguments m_args;
    TimerFactory &m_timers;
    MemoryLevelConfig m_config;
    QString m_sessionId;
    std::optional<QVariantMap> m_resume;
    MemoryGame *m_game = nullptr;
    // The board while no page shows it.
    std::unique_ptr<MemoryGame> m_ownedGame;
    std::optional<MemoryRewardCoordinator> m_rewards;
    std::shared_ptr<SerialWork> m_saveQueue;
    Stopwatch m_stopwatch;
    TimerHandle m_ticker;
    QMetaObject::Connection m_lifecycle;
    bool m_opened = false;
    bool m_mounted = true;
    bool m_ready = false;
    bool m_starting = false;
    std::optional<QString> m_startError;
    bool m_hasRewardAccount = false;
    std::optional<MemoryRewardSession> m_rewardSession;
    std::optional<MemoryRewardResult> m_rewardResult;
    std::optional<QString> m_rewardNote;
    bool m_timedBegun = false;
    std::optional<qint64> m_timedStartedAt;
    qint64 m_timedOffsetMs = 0;
    std::optional<qint64> m_frozenElapsedMs;
    bool m_saving = false;
    std::optional<MemoryResult> m_failedResult;
    std::optional<MemoryResult> m_result;
    std::optional<MemoryProgressUpdate> m_update;
    bool m_completionNotified = false;
    bool m_saveFailed = false;
    bool m_popping = false;
    bool m_exiting = false;
};

// The page on which a learner plays one memory board, free or timed, from the first card to a
// saved result, and which closes with a MemoryGameScreenResult (or none before a result).
class MemoryGameScreen : public QWidget
{
    Q_OBJECT

public:
    explicit MemoryGameScreen(MemoryGameScreenArguments arguments, QWidget *parent = nullptr);
    ~MemoryGameScreen() override;

    MemoryGameScreenController *controller() const { return m_controller; }
    GameLoopWidget *boardSurface() const { return m_surface; }
    MemoryHudOverlay *hud() const { return m_hud; }
    MemoryResultsOverlay *resultsOverlay() const { return m_results; }
    // The status line of a timed board.
    QLabel *statusLine() const { return m_status; }
    // The page the navigator holds for this one: itself, or the opener's page around it.
    QWidget *hostPage() const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildIntro();
    void buildLoading();
    void buildReady();
    void refresh();
    void refreshStatus();
    void placeOverlays();
    void showCompletionFailure(const QString &text);
    void popLater(const QVariant &result);

    MemoryGameScreenController *m_controller;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_intro = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_spinner = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_retry = nullptr;
    QWidget *m_readyPage = nullptr;
    MemoryHudOverlay *m_hud = nullptr;
    QLabel *m_status = nullptr;
    QWidget *m_banner = nullptr;
    GameLoopWidget *m_surface = nullptr;
    QWidget *m_savingLayer = nullptr;
    MemoryResultsOverlay *m_results = nullptr;
    bool m_opened = false;
};
