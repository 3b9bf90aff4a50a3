#pragma once

#include "features/arcade/hub/platform/data/arcade_game_definition.h"
#include "features/arcade/hub/platform/games/arcade_mission_engine.h"
#include "features/arcade/hub/platform/models/arcade_game_session.h"
#include "core/stopwatch.h"
#include "core/timer_factory.h"
#include "features/rewards/ledger/rewards/arcade_reward_service.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ArcadeAudioService;
class GameAudioController;
class Preferences;
class QWidget;

// What opens a mission screen: the game, the player and how the round is played and saved.
struct ArcadeMissionScreenArguments
{
    // Saves the finished round and answers the practice XP the save granted.
    using OnComplete = std::function<QCoro::Task<qint64>(ArcadeGameSession)>;

    ArcadeGameDefinition game;
    QString playerId;
    int level = 1;
    QString language = QStringLiteral("en");
    int rounds = ArcadeMissionEngine::total;
    bool checkModule = false;
    std::optional<ArcadeRewardService> rewardService;
    std::optional<QList<ArcadeMissionTrial>> serverTrials;
    bool stageMode = false;
    std::optional<int> cognitiveStep;
    int stage = 1;
    // An extra panel under a saved result.
    std::function<QWidget *()> resultFooter;
    OnComplete onComplete;
    // Null: the precise system timers.
    TimerFactory *timers = nullptr;
    // Null: a new game audio service of its own.
    std::shared_ptr<ArcadeAudioService> audioService;
    // Null: the app's preferences.
    Preferences *preferences = nullptr;
};

// The state of one mission screen from the briefing to the saved result: the engine, the timers
// and stopwatches, the reward session's journal and the save through the opener. Every operation
// is bound to a control, a key or a timer of the screen; changed() asks the screen to redraw.
class ArcadeMissionScreenState : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kFeedbackHoldMs = 650;
    static constexpr qint64 kReducedFeedbackHoldMs = 120;
    static constexpr qint64 kMaxPracticeXp = qint64(1) << 30;

    static inline const QString kStartFailed = QStringLiteral("Could not start this reward mission. Connect and retry.");
    static inline const QString kAccountChanged = QStringLiteral("Your account changed. Reopen the mission to continue.");

    explicit ArcadeMissionScreenState(ArcadeMissionScreenArguments arguments, QObject *parent = nullptr);
    ~ArcadeMissionScreenState() override;

    const ArcadeMissionScreenArguments &arguments() const { return m_args; }
    const QString &gameId() const { return m_args.game.id; }
    bool zoralune() const { return !m_args.checkModule; }
    bool afrikaans() const;
    QString tr(const QString &english, const QString &afrikaans) const;
    // The briefing text of the game.
    QString instructions() const;
    int clampedLevel() const;

    const ArcadeMissionEngine &engine() const { return *m_engine; }
    const QString &sessionId() const { return m_sessionId; }
    GameAudioController *audio() const { return m_audio; }
    // The reward session's seed of generated cognitive trials for `sessionId`.
    static qint64 seedOf(const QString &sessionId);

    bool starting() const { return m_starting; }
    bool started() const { return m_started; }
    bool previewing() const { return m_previewing; }
    bool recording() const { return m_recording; }
    bool paused() const { return m_paused; }
    bool inBackground() const { return m_inBackground; }
    bool leaveDialogOpen() const { return m_leaveDialogOpen; }
    bool confirming() const { return m_confirming; }
    bool saving() const { return m_saving; }
    bool saved() const { return m_saved; }
    bool answerPending() const { return m_pendingElapsedMs.has_value(); }
    const std::optional<QString> &pendingChoice() const { return m_pendingChoice; }
    std::optional<qint64> pendingElapsedMs() const { return m_pendingElapsedMs; }
    const std::optional<ArcadeMissionResponse> &feedback() const { return m_feedback; }
    const std::optional<ArcadeMissionTrial> &answeredTrial() const { return m_answeredTrial; }
    const std::optional<ArcadeGameSession> &result() const { return m_result; }
    const std::optional<QString> &message() const { return m_message; }
    bool finished() const { return m_result.has_value(); }
    // Whether the screen may close without asking.
    bool canLeave() const;
    // Busy with starting, journalling, confirming or saving.
    bool busy() const { return m_starting || m_recording || m_saving || m_confirming; }
    // Whether a reward session was issued for this mission.
    bool issued() const;

    qint64 previewDuration() const;
    std::optional<qint64> choiceWindow() const;
    // The response window of the current trial: the radar's focus window, else the choice window.
    std::optional<qint64> responseWindow() const;
    qint64 feedbackHoldMs() const;
    // The mission's active play so far, in whole milliseconds.
    qint64 activePlayMs() const;
    qint64 trialElapsedMs() const;

    // The cue names heard so far, in order (the audio plays them through the controller).
    const QStringList &cues() const { return m_cues; }

    QCoro::Task<> start();
    // A tapped option, or none for a time-out.
    void answer(std::optional<QString> choice);
    QCoro::Task<> commitAnswer();
    void advance();
    void pause();
    void resume();
    void setInBackground(bool background);
    // The leave dialog opens: remembers whether the mission ran and pauses it. Answers whether it
    // ran.
    bool beginLeaveDialog();
    // The leave dialog closed with "Stay in game".
    void stayAfterLeaveDialog(bool wasRunning);
    void again();
    QCoro::Task<> finish();
    QCoro::Task<> save();
    // Closing: timers, stopwatches and audio stop for good.
    void dispose();

    bool disposed() const { return m_disposed; }

Q_SIGNALS:
    void changed();

private:
    ArcadeMissionEngine createEngine() const;
    void showTrial();
    void armTrial();
    void scheduleNext();
    void arm(qint64 delayMs, std::function<void()> fire);
    void previewEnded();
    void cue(const QString &name);
    bool qualifiesForAutoAdvance() const;
    ArcadeGameSession stamped(const ArcadeGameSession &record) const;
    QVariantMap selection() const;

    ArcadeMissionScreenArguments m_args;
    TimerFactory *m_timers;
    std::shared_ptr<ArcadeAudioService> m_audioService;
    GameAudioController *m_audio = nullptr;
    std::optional<ArcadeMissionEngine> m_engine;
    QString m_sessionId;
    Stopwatch m_missionClock;
    Stopwatch m_trialClock;
    TimerHandle m_timer;
    ArcadeTime m_startedAt{};

    bool m_starting = false;
    bool m_started = false;
    bool m_previewing = false;
    bool m_recording = false;
    bool m_paused = false;
    bool m_inBackground = false;
    bool m_leaveDialogOpen = false;
    bool m_confirming = false;
    bool m_saving = false;
    bool m_saved = false;
    bool m_disposed = false;

    std::optional<QString> m_pendingChoice;
    std::optional<qint64> m_pendingElapsedMs;
    std::optional<ArcadeMissionResponse> m_feedback;
    std::optional<ArcadeMissionTrial> m_answeredTrial;
    std::optional<ArcadeGameSession> m_result;
    std::optional<QString> m_message;
    QStringList m_cues;
};
