#pragma once

#include "features/rewards/ledger/rewards/word_reward_coordinator.h"
#include "features/arcade/spelling_bee/bee_progress_store.h"
#include "features/arcade/spelling_bee/bee_round.h"
#include "features/arcade/spelling_bee/bee_word_repository.h"
#include "features/arcade/spelling_bee/bee_words.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class BeeSpeechVoice;
class TimerFactory;

// How BeeController::listen() speaks the current word.
struct BeeListenOptions
{
    // Lets the bee's voice try the narration service again first.
    bool retryCloud = false;
    // The word's example sentence instead of the word.
    bool sentence = false;
    bool slow = false;
};

// Runs one visit to the spelling bee: loads the learner's progress and any open round, starts,
// resumes and plays flights word by word, and saves the round after every step through one
// queue, so a round interrupted anywhere reopens where it stopped. Under a reward session the
// issued words are played, every answer is journalled before it counts and the finished round is
// settled with the rewards service; otherwise it is practice at 2 XP per correct word. Every
// change (its own and its voice's) is announced with changed().
class BeeController : public QObject
{
    Q_OBJECT
public:
    using Cue = std::function<void(const QString &)>;

    static constexpr std::chrono::milliseconds kDraftSaveDelay{350};

    using ListenOptions = BeeListenOptions;

    // `repository`: none gives one without handed-in words. `rewards`: none for local practice.
    // `timers`: the draft timer and the play stopwatch (default: the system's).
    BeeController(BeeSelection selection, Cue cue, std::optional<BeeWordRepository> repository,
                  std::optional<WordRewardCoordinator> rewards, BeeProgressStore store,
                  std::shared_ptr<BeeSpeechVoice> voice, TimerFactory *timers = nullptr, QObject *parent = nullptr);
    ~BeeController() override;

    QCoro::Task<> load();
    // Ignored while playing or busy.
    void choose(BeeSelection selection);
    QCoro::Task<> start();
    QCoro::Task<> resume();
    QCoro::Task<> listen(ListenOptions options = {});
    // The answer being typed; saved 350 ms after the last change.
    void draft(const QString &text);
    void firstLetter();
    QCoro::Task<> submit(bool reveal = false);
    QCoro::Task<> next();
    // Saves and leaves the round open for resume(); a failed save reaches the caller.
    QCoro::Task<> lobby();
    QCoro::Task<> retrySave();
    QCoro::Task<> saveProgress();
    QCoro::Task<> setActive(bool value);
    void dispose();

    const QList<BeeStory> &stories() const;
    const QVariantMap &progress() const;
    const std::optional<BeeRound> &round() const;
    const BeeSelection &selection() const;
    bool loading() const;
    bool busy() const;
    bool playing() const;
    bool heard() const;
    bool firstLetterShown() const;
    bool finished() const;
    bool active() const;
    bool disposed() const;
    // The learner-facing error; empty: none.
    const QString &error() const;
    BeeSpeechVoice &voice() const;
    const std::optional<WordRewardCoordinator> &rewards() const;

    // The current word is heard, unanswered and may be answered now.
    bool canAnswer() const;
    // The Afrikaans text when the chosen selection is Afrikaans.
    QString tr(const QString &english, const QString &afrikaans) const;

    // The selection as the rewards service is asked for it: {"game": "bee"} and the selection.
    static QVariantMap rewardSelection(const BeeSelection &selection);

Q_SIGNALS:
    void changed();

private:
    struct State;
    static QCoro::Task<> loadOf(std::shared_ptr<State> d);
    static QCoro::Task<> startOf(std::shared_ptr<State> d);
    static QCoro::Task<> resumeOf(std::shared_ptr<State> d);
    static QCoro::Task<> listenOf(std::shared_ptr<State> d, ListenOptions options);
    static QCoro::Task<> submitOf(std::shared_ptr<State> d, bool reveal);
    static QCoro::Task<> nextOf(std::shared_ptr<State> d);
    static QCoro::Task<> lobbyOf(std::shared_ptr<State> d);
    static QCoro::Task<> retrySaveOf(std::shared_ptr<State> d);
    static QCoro::Task<> saveProgressOf(std::shared_ptr<State> d);
    static QCoro::Task<> saveStep(std::shared_ptr<State> d, BeeRound copy);
    static QCoro::Task<> saveQuietlyOf(std::shared_ptr<State> d);
    static QCoro::Task<> setActiveOf(std::shared_ptr<State> d, bool value);

    std::shared_ptr<State> m_d;
};
