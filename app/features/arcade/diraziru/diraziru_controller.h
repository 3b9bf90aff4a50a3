#pragma once

#include "core/stopwatch.h"
#include "features/arcade/diraziru/diraziru_content.h"
#include "features/arcade/diraziru/diraziru_stage_round.h"
#include "features/rewards/ledger/rewards/word_reward_coordinator.h"
#include "features/services/game_kit/common/guessing_game_engine.h"

#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class DiraziruProgressStore;

// Runs the word mystery: loads the words, starts a word or a ten-word stage, takes each letter,
// journals it with the reward round before it counts, saves a checkpoint after every change,
// finishes each word with its result and settles XP and Revez once, and resumes an interrupted
// word or stage where it stopped. It plays a word list (no selection), banded single words (a
// selection) or banded ten-word stages (a selection and stage mode). Everything runs on the GUI
// thread; `changed` fires after every change until dispose().
class DiraziruController : public QObject
{
    Q_OBJECT

public:
    using Cue = std::function<void(const QString &)>;

    static constexpr qint64 kLongestWordMs = DiraziruStageRound::kLongestWordMs;
    static inline const QString kStartStatus = QStringLiteral("Pick a letter to start the mystery.");
    static inline const QString kResumedStatus = QStringLiteral("Welcome back! Your clues are right here.");
    static inline const QString kHitStatus = QStringLiteral("Nice clue! Keep going.");
    static inline const QString kMissStatus = QStringLiteral("Not this time. Try another letter!");
    static inline const QString kLoadFailed = QStringLiteral("Could not load your word. Let’s try again.");
    static inline const QString kStartFailed = QStringLiteral("Your word could not be saved. Try again.");
    static inline const QString kNoWords = QStringLiteral("No words loaded. Try again.");
    static inline const QString kGuessFailed = QStringLiteral("Your guess could not be saved. Please retry.");
    static inline const QString kSaveFailed = QStringLiteral("Could not save your clues. Tap retry.");
    static inline const QString kRoundFailed = QStringLiteral("Could not save this round. Tap retry.");
    static inline const QString kStageWordFailed = QStringLiteral("Could not save this word. Tap retry.");

    // `nativeWords`: server-made words ("text", "clue") that then form the pool. `store` must be
    // an ArcadeDiraziruPracticeStore when a selection is given (else ArgumentError "Banded content
    // requires a non-reward practice store"). `path`: the word list of the word-list game.
    // `stopwatch` and `random` are the game clock and the word picker.
    DiraziruController(std::optional<ArcadeDiraziruSelection> selection, std::optional<QList<QVariantMap>> nativeWords,
                       Cue cue, std::optional<WordRewardCoordinator> rewards, bool stageMode,
                       std::shared_ptr<DiraziruProgressStore> store, QString path, Stopwatch stopwatch = Stopwatch(),
                       QRandomGenerator random = QRandomGenerator::securelySeeded(), QObject *parent = nullptr);
    ~DiraziruController() override;

    // A text of exactly one letter of the game's alphabet, in either case.
    static bool isLetter(const QString &text);

    const GuessingGameEngine &engine() const { return m_engine; }
    bool loading() const { return m_loading; }
    bool finishing() const { return m_finishing; }
    bool resumed() const { return m_resumed; }
    qint64 xp() const { return m_xp; }
    const QString &status() const { return m_status; }
    const std::optional<QString> &error() const { return m_error; }
    // The result of the word just finished; the result card shows while it is set.
    const std::optional<ArcadeGameResult> &result() const { return m_result; }
    // The last final result: a finished single-word round or a completed stage.
    const std::optional<ArcadeGameResult> &lastResult() const { return m_lastResult; }
    const std::optional<DiraziruStageRound> &stage() const { return m_stage; }
    bool active() const { return m_active; }
    const std::optional<ArcadeDiraziruSelection> &selection() const { return m_selection; }
    // A reward coordinator plays the rounds, and whether it holds an issued reward session.
    bool hasRewards() const { return m_rewards.has_value(); }
    bool rewardSessionIssued() const { return issued(); }
    const QString &sessionId() const { return m_sessionId; }

    bool over() const;
    bool canGuess() const;
    bool stageComplete() const;
    // Letters of the word in play, and those of them found (each occurrence counted).
    int letterCount() const;
    int foundLetters() const;
    std::optional<QString> clue() const;
    // "English · Practice step 2", or for a word list "Afrikaans · Primary school" and the like.
    QString contentLabel() const;
    // The selection's key, else the word list's path.
    QString contentKey() const;
    // What the rewards service is asked for.
    QVariantMap rewardSelection() const;

    // Restores the saved word or stage, or starts a new round.
    QCoro::Task<> load();
    // The next word of a stage, or a new round.
    QCoro::Task<> newRound();
    // Plays one letter, typed or tapped.
    QCoro::Task<> guess(QString letter);
    // Finishes the word in play once it is over.
    QCoro::Task<> finish();
    // Finishes again when the word is over, else saves the checkpoint again.
    QCoro::Task<> retrySave();
    // Saves the checkpoint; failures reach the caller.
    QCoro::Task<> saveCheckpoint();
    // The game clock runs only while active, not loading and not over.
    void setActive(bool active);
    // Stops the clock and notifies nobody from then on.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    bool rewardScheme() const { return m_rewards && m_rewards->guarded(); }
    bool issued() const { return m_rewards && m_rewards->session().has_value(); }
    qint64 clockedMs() const;
    void notify();
    void runClock();
    // Loads the pool once; in the stage way a pool under ten words takes the band's words too.
    void loadPool();
    DiraziruClues bandClues() const;
    void mergeBand();
    void setUpWord(const QString &word);
    QVariantMap checkpoint() const;
    QVariantMap singleWordExtra() const;
    QVariantMap stageWordExtra(bool complete) const;
    // The reward keys of a single-word round on the reward scheme.
    void addSingleWordRewardKeys(QVariantMap &extra) const;
    // The reward keys of a stage word; the receipt and notice count only for a complete stage.
    void addStageRewardKeys(QVariantMap &extra, bool complete) const;
    void composeStage();
    // The finishing steps of a single-word round and of a stage word; failures end in `error`.
    QCoro::Task<> finishSingleWord();
    QCoro::Task<> finishStageWord();

    std::optional<ArcadeDiraziruSelection> m_selection;
    std::optional<QList<QVariantMap>> m_nativeWords;
    Cue m_cue;
    std::optional<WordRewardCoordinator> m_rewards;
    bool m_stageMode;
    std::shared_ptr<DiraziruProgressStore> m_store;
    QString m_path;
    Stopwatch m_stopwatch;
    QRandomGenerator m_random;

    GuessingGameEngine m_engine;
    bool m_loading = true;
    bool m_finishing = false;
    bool m_resumed = false;
    qint64 m_xp = 0;
    QString m_status = kStartStatus;
    std::optional<QString> m_error;
    std::optional<ArcadeGameResult> m_result;
    std::optional<ArcadeGameResult> m_lastResult;
    std::optional<DiraziruStageRound> m_stage;
    bool m_active = true;

    bool m_poolLoaded = false;
    QStringList m_pool;
    std::optional<DiraziruClues> m_clues;
    std::optional<QVariantMap> m_legacyCheckpoint;
    QString m_sessionId;
    qint64 m_elapsedMs = 0;
    bool m_startingRound = false;
    bool m_savingGuess = false;
    bool m_disposed = false;
};
