/*
 * Runs a spelling round from loading through playing each word to the final save. The public
 * methods are thin: each hands the shared State to a static coroutine, which holds it by value and
 * can therefore finish even if the controller is destroyed meanwhile. A word goes through listen,
 * draft, submit and next, and a busy flag keeps the saving steps from overlapping. Where a reward
 * session exists, an answer is journalled before it enters the round, and load() rebuilds the
 * round from that journal. Checkpoints go through one queue of saves, and failures reach the user
 * through an error text that blocks next() until it is cleared.
 */
#include "features/arcade/spelling_bee/bee_controller.h"

#include "core/error_zone.h"
#include "core/stopwatch.h"
#include "core/timer_factory.h"
#include "features/arcade/spelling_bee/bee_voice.h"
#include "backend/sync/serial_work.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QUuid>

namespace {
const QString kBeeLoadFailed = QStringLiteral("Your hive could not load. Please try again.");

// Tells which word a speech result belongs to.
QString beeTagOf(const BeeRound &round)
{
    return round.sessionId + QLatin1Char(':') + QString::number(round.index);
}

// Answers are appended in word order, so the current word has one when the list is longer than the
// index. At index 2, two answers mean it is still open and three mean it is answered.
bool beeAnswered(const BeeRound &round)
{
    return round.answers.size() > round.index;
}

// The round's id without its "bee:" mark: the reward request id it was started with.
QString beeRequestIdOf(const QString &sessionId)
{
    QString id = sessionId;
    const qsizetype mark = id.indexOf(QLatin1String("bee:"));
    if (mark >= 0)
        id.remove(mark, 4);
    return id;
}
} // namespace

// Everything a running operation touches lives here rather than in the controller. Coroutines own
// it through a shared pointer, and owner is a QPointer that turns null when the controller goes,
// so neither can dangle after an await.
struct BeeController::State
{
    QPointer<BeeController> owner;
    BeeSelection initialSelection;
    Cue cue;
    BeeWordRepository repository;
    std::optional<WordRewardCoordinator> rewards;
    BeeProgressStore store;
    std::shared_ptr<BeeSpeechVoice> voice;
    TimerFactory *timers = nullptr;

    QList<BeeStory> stories;
    QVariantMap progress;
    std::optional<BeeRound> round;
    BeeSelection selection;
    // True from the start, so startOf() refuses to run until a load has ended.
    bool loading = true;
    bool busy = false;
    bool playing = false;
    // Whether the current word has been spoken successfully. An attempt that is not a reveal is
    // refused until it has.
    bool heard = false;
    bool firstLetterShown = false;
    // Set once the finished round is stored, not when its last word is passed. Between the two,
    // round->over() is true and the save can still be retried.
    bool finished = false;
    bool active = true;
    bool disposed = false;
    QString error;
    Stopwatch stopwatch;
    TimerHandle draftTimer;
    SerialWork saves;

    State(BeeSelection selection, Cue cueFunction, BeeWordRepository words, std::optional<WordRewardCoordinator> reward,
          BeeProgressStore progressStore, std::shared_ptr<BeeSpeechVoice> speech, TimerFactory *timerFactory)
        : initialSelection(std::move(selection)), cue(std::move(cueFunction)), repository(std::move(words)),
          rewards(std::move(reward)), store(std::move(progressStore)), voice(std::move(speech)), timers(timerFactory),
          stopwatch(timerFactory->monotonicSource())
    {
    }

    void notify()
    {
        // Operations that outlive the controller still call this; they then change the state
        // without emitting anything.
        if (!disposed && owner)
            Q_EMIT owner->changed();
    }

    QString tr(const QString &english, const QString &afrikaans) const
    {
        // Follows the selection at the time of the call, so an error text already stored keeps its
        // language if the selection changes.
        return selection.afrikaans() ? afrikaans : english;
    }

    void cancelDraftTimer()
    {
        // Cancelled, not destroyed: the timer may be the one firing now.
        if (draftTimer)
            draftTimer->cancel();
    }

    void playCue(const QString &name) const
    {
        if (cue)
            cue(name);
    }

    bool hasSession() const { return rewards && rewards->session().has_value(); }

    // An operation that must not overlap begins.
    void beginBusy()
    {
        busy = true;
        error.clear();
        notify();
    }

    QString progressNeedsSaving() const
    {
        return tr(QStringLiteral("Your progress needs saving. Please retry."), QStringLiteral("Jou vordering moet gestoor word. Probeer weer."));
    }
};

BeeController::BeeController(BeeSelection selection, Cue cue, std::optional<BeeWordRepository> repository,
                             std::optional<WordRewardCoordinator> rewards, BeeProgressStore store,
                             std::shared_ptr<BeeSpeechVoice> voice, TimerFactory *timers, QObject *parent)
    : QObject(parent),
      m_d(std::make_shared<State>(std::move(selection), std::move(cue), repository.value_or(BeeWordRepository()),
                                  std::move(rewards), std::move(store), std::move(voice),
                                  timers ? timers : &TimerFactory::system()))
{
    m_d->owner = this;
    // The functor holds the State, which in turn holds the voice. dispose() cuts this connection
    // and with it the circle of ownership.
    connect(m_d->voice.get(), &BeeSpeechVoice::changed, this, [d = m_d] { d->notify(); });
}

BeeController::~BeeController()
{
    dispose();
}

QVariantMap BeeController::rewardSelection(const BeeSelection &selection)
{
    return QVariantMap{{QStringLiteral("game"), QStringLiteral("bee")},
                       {QStringLiteral("language"), selection.language},
                       {QStringLiteral("level"), qint64(selection.level)},
                       {QStringLiteral("story"), selection.story ? QVariant(*selection.story) : QVariant::fromValue(nullptr)},
                       {QStringLiteral("expert"), selection.expert}};
}

// --- load and start --------------------------------------------------------------------------------

QCoro::Task<> BeeController::load()
{
    return loadOf(m_d);
}

QCoro::Task<> BeeController::loadOf(std::shared_ptr<State> d)
{
    // Nothing here starts play. A restored round waits in d->round until resume() is called.
    d->loading = true;
    d->error.clear();
    d->notify();
    try {
        d->stories = co_await d->repository.catalog();
        d->progress = co_await d->store.read();
        d->selection = d->initialSelection;
        const QVariant checkpoint = d->progress.value(QStringLiteral("checkpoint"));
        // Without a stored checkpoint there is no round to restore, and the initial selection
        // stands.
        if (checkpoint.typeId() == QMetaType::QVariantMap) {
            BeeRound round = BeeRound::fromJson(QJsonObject::fromVariantMap(checkpoint.toMap()));
            d->selection = round.selection;
            if (d->rewards) {
                WordRewardCoordinator rewards = *d->rewards;
                // Prepares the rewards with the ids and owner saved in the round, so that this is
                // tied to the round being restored and not to a fresh one.
                co_await rewards.prepare(beeRequestIdOf(round.sessionId), rewardSelection(round.selection), true,
                                         round.rewardOwner, round.newRewards);
                co_await rewards.acknowledgeStart();
                round.newRewards = rewards.guarded();
                if (!rewards.ownerScope().isEmpty())
                    round.rewardOwner = rewards.ownerScope();
                if (rewards.session()) {
                    // The journal can be ahead of the checkpoint, because an answer is recorded
                    // before the round is saved. Words, answers and index are therefore taken from
                    // the reward session.
                    const QVariantList moves = co_await rewards.restore();
                    QJsonArray answers;
                    for (const QVariant &move : moves) {
                        const QVariantMap entry = move.toMap();
                        answers.append(QJsonObject{{QStringLiteral("input"), QJsonValue::fromVariant(entry.value(QStringLiteral("input")))},
                                                   {QStringLiteral("revealed"), QJsonValue::fromVariant(entry.value(QStringLiteral("revealed")))},
                                                   {QStringLiteral("correct"), false}});
                    }
                    QJsonObject json = round.toJson();
                    json.insert(QStringLiteral("words"), QJsonArray::fromVariantList(rewards.session()->words()));
                    json.insert(QStringLiteral("answers"), answers);
                    // One move per answered word, so the count is also the index of the next open
                    // word. With three moves and a checkpoint still at index 2, the round
                    // continues at index 3 and the old draft is dropped.
                    json.insert(QStringLiteral("index"), int(moves.size()));
                    // A draft typed for another word than the journal's next one belongs to no word.
                    if (moves.size() != round.index)
                        json.insert(QStringLiteral("draft"), QString());
                    round = BeeRound::fromJson(json);
                }
            }
            // Assigned last, so a failure in any step above leaves no half-restored round behind.
            d->round = std::move(round);
        }
    } catch (...) {
        d->error = kBeeLoadFailed;
    }
    d->loading = false;
    d->notify();
    // Runs only after a load without error, and not for a controller disposed in the meantime.
    if (!d->disposed && d->error.isEmpty() && d->rewards)
        d->rewards->recoverInBackground();
}

void BeeController::choose(BeeSelection selection)
{
    // The selection stays fixed during play and while an operation runs, because the spoken
    // language and the messages are taken from it.
    if (m_d->playing || m_d->busy)
        return;
    m_d->selection = std::move(selection);
    m_d->notify();
}

QCoro::Task<> BeeController::start()
{
    return startOf(m_d);
}

QCoro::Task<> BeeController::startOf(std::shared_ptr<State> d)
{
    if (d->busy || d->loading || !d->active)
        co_return;
    d->beginBusy();
    try {
        // The round about to be replaced is stored first. If that fails, the exception skips the
        // rest and the old round stays.
        co_await saveProgressOf(d);
        const QString requestId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Copied because choices can change across the awaits; the rewards, the words and the
        // round must agree on one selection.
        const BeeSelection selection = d->selection;
        if (d->rewards)
            co_await d->rewards->prepare(requestId, rewardSelection(selection));
        QList<BeeWord> words;
        std::optional<QString> sessionId;
        // A reward session dictates both the words and the id. Without one the words are shuffled
        // locally and the request id names the round.
        if (d->hasSession()) {
            sessionId = d->rewards->session()->id();
            for (const QVariant &word : d->rewards->session()->words())
                words.append(BeeWord::fromJson(QJsonValue::fromVariant(word)));
        } else {
            words = co_await d->repository.shuffledRound(selection);
        }
        // The controller may have been disposed during the awaits above; then no new round is
        // installed or saved.
        if (!d->disposed) {
            BeeRound round;
            round.sessionId = QStringLiteral("bee:") + sessionId.value_or(requestId);
            round.selection = selection;
            round.words = words;
            if (d->rewards) {
                round.newRewards = d->rewards->guarded();
                if (!d->rewards->ownerScope().isEmpty())
                    round.rewardOwner = d->rewards->ownerScope();
            }
            d->round = std::move(round);
            d->heard = false;
            d->firstLetterShown = false;
            d->finished = false;
            d->playing = true;
            d->stopwatch.stop();
            d->stopwatch.reset();
            // The app may have gone inactive while the words were fetched. In that case
            // setActiveOf() starts the clock on return.
            if (d->active)
                d->stopwatch.start();
            co_await saveProgressOf(d);
            // The start intent is let go only once the first checkpoint is stored.
            if (d->rewards)
                co_await d->rewards->acknowledgeStart();
        }
    } catch (...) {
        d->error = d->tr(QStringLiteral("Could not start this flight. Please try again."),
                         QStringLiteral("Die vlug kon nie begin nie. Probeer weer."));
    }
    d->busy = false;
    d->notify();
    // Has to follow the clearing of busy, since listenOf() returns at once while it is set. A
    // failed first save leaves an error and so no speech.
    if (d->playing && d->error.isEmpty() && !d->disposed)
        co_await listenOf(d, {});
}

QCoro::Task<> BeeController::resume()
{
    return resumeOf(m_d);
}

QCoro::Task<> BeeController::resumeOf(std::shared_ptr<State> d)
{
    if (!d->round || d->finished || d->busy || !d->active)
        co_return;
    d->selection = d->round->selection;
    d->playing = true;
    // The word must be heard again after a pause before it can be answered.
    d->heard = false;
    d->error.clear();
    // Time spent away from the round is not counted: the clock begins again at zero, and the time
    // played before is already in the round's elapsedMs.
    d->stopwatch.stop();
    d->stopwatch.reset();
    d->stopwatch.start();
    d->notify();
    if (d->round->over())
        co_await retrySaveOf(d); // its final save had not gone through
    else if (!beeAnswered(*d->round))
        co_await listenOf(d, {});
}

// --- playing a word --------------------------------------------------------------------------------

QCoro::Task<> BeeController::listen(ListenOptions options)
{
    return listenOf(m_d, options);
}

QCoro::Task<> BeeController::listenOf(std::shared_ptr<State> d, ListenOptions options)
{
    // The check on speaking() keeps a second press from starting the word over while it sounds.
    if (!d->playing || !d->active || d->busy || !d->round || d->round->over() || d->voice->speaking())
        co_return;
    // Taken before the await, for comparison with the round as it stands afterwards.
    const QString tag = beeTagOf(*d->round);
    if (options.retryCloud)
        d->voice->retryCloud();
    bool ok = false;
    try {
        ok = co_await d->voice->speakWord(d->round->current(), d->selection.language, options.sentence, options.slow);
    } catch (...) {
        // A voice that throws is treated like one that reports failure: the learner may listen
        // again, and no error text is set.
        ok = false;
    }
    // A result that arrives after the learner moved on belongs to another word.
    if (d->disposed || !d->active || !d->round || beeTagOf(*d->round) != tag)
        co_return;
    // A failure does not clear the flag, so a word heard once stays answerable when a repeat goes
    // wrong.
    if (ok)
        d->heard = true;
    d->notify();
}

void BeeController::draft(const QString &text)
{
    const std::shared_ptr<State> &d = m_d;
    if (!d->round || d->round->over() || beeAnswered(*d->round) || d->busy)
        return;
    d->round->draft = text;
    // Each change restarts the delay, so steady typing leads to one save after the last key and
    // not to one per letter.
    d->cancelDraftTimer();
    // The State owns the timer, so a strong pointer in its callback would keep the State alive
    // through itself. The weak one lets the callback do nothing once the State is gone.
    d->draftTimer = d->timers->singleShot(kDraftSaveDelay, [weak = std::weak_ptr<State>(d)] {
        if (const std::shared_ptr<State> state = weak.lock())
            ErrorZone::launch(saveQuietlyOf(state));
    });
    d->notify();
}

void BeeController::firstLetter()
{
    // Stays set for the current word; startOf() and nextOf() clear it for the following one.
    m_d->firstLetterShown = true;
    m_d->notify();
}

QCoro::Task<> BeeController::submit(bool reveal)
{
    return submitOf(m_d, reveal);
}

QCoro::Task<> BeeController::submitOf(std::shared_ptr<State> d, bool reveal)
{
    if (!d->playing || !d->active || d->busy || !d->round || d->round->over() || beeAnswered(*d->round))
        co_return;
    // Giving up needs neither a heard word nor a draft, while a real attempt needs both.
    if (!reveal && (!d->heard || d->round->draft.trimmed().isEmpty()))
        co_return;
    d->cancelDraftTimer();
    d->beginBusy();
    // Copied before the await, so the journalled text and the judged text are the same.
    const QString input = d->round->draft;
    if (d->hasSession()) {
        try {
            // The move number is the count of earlier answers, so a retry after a failure uses the
            // same number again.
            co_await d->rewards->record(d->round->answers.size(),
                                        QVariantMap{{QStringLiteral("input"), input}, {QStringLiteral("revealed"), reveal}});
        } catch (...) {
            // Not journalled, so not played: the learner submits it again.
            d->busy = false;
            d->error = d->tr(QStringLiteral("Your answer could not be saved. Please retry."),
                             QStringLiteral("Jou antwoord kon nie gestoor word nie. Probeer weer."));
            d->notify();
            co_return;
        }
    }
    if (d->disposed) {
        d->busy = false;
        co_return;
    }
    // A revealed word counts as wrong even if the draft happened to be right.
    const bool correct = !reveal && d->round->current().accepts(input);
    // From here on beeAnswered() is true, which shuts out a second submit and further drafts for
    // this word.
    d->round->answers.append(BeeAnswer{input, correct, reveal});
    d->notify();
    d->playCue(correct ? QStringLiteral("match") : QStringLiteral("miss"));
    d->voice->stop();
    try {
        co_await saveProgressOf(d);
    } catch (...) {
        // The answer stays in the round; only its checkpoint is lacking. The error holds back
        // next() until retrySave() succeeds.
        d->error = d->tr(QStringLiteral("Your answer needs saving. Please retry."),
                         QStringLiteral("Jou antwoord moet gestoor word. Probeer weer."));
    }
    d->busy = false;
    d->notify();
}

QCoro::Task<> BeeController::next()
{
    return nextOf(m_d);
}

QCoro::Task<> BeeController::nextOf(std::shared_ptr<State> d)
{
    // The pending error is part of the guard so that the round does not move past an answer whose
    // save failed.
    if (d->busy || !d->error.isEmpty() || !d->active || !d->round || d->round->over() || !beeAnswered(*d->round))
        co_return;
    d->busy = true;
    d->notify();
    d->voice->stop();
    // Index and draft change before the save, so the checkpoint already points at the new word
    // with an empty draft. If the save fails the step is not undone, and retrySave() stores the
    // same position.
    d->round->index += 1;
    d->round->draft.clear();
    d->heard = false;
    d->firstLetterShown = false;
    try {
        co_await saveProgressOf(d);
        // After the last word the save has completed the round, so the progress is read again to
        // include it.
        if (d->round->over()) {
            d->progress = co_await d->store.read();
            d->playCue(QStringLiteral("complete"));
        }
    } catch (...) {
        d->error = d->progressNeedsSaving();
    }
    d->busy = false;
    d->notify();
    if (d->round && !d->round->over() && d->error.isEmpty() && !d->disposed)
        co_await listenOf(d, {});
}

// --- leaving and saving ----------------------------------------------------------------------------

QCoro::Task<> BeeController::lobby()
{
    return lobbyOf(m_d);
}

QCoro::Task<> BeeController::lobbyOf(std::shared_ptr<State> d)
{
    if (d->busy)
        co_return;
    d->voice->stop();
    // A failed save is not caught here. It goes to the caller, and play is then not ended, because
    // the lines below are skipped.
    co_await saveProgressOf(d);
    d->playing = false;
    d->stopwatch.stop();
    d->notify();
}

QCoro::Task<> BeeController::retrySave()
{
    return retrySaveOf(m_d);
}

QCoro::Task<> BeeController::retrySaveOf(std::shared_ptr<State> d)
{
    if (d->busy)
        co_return;
    // Clears the error that stopped next(). If the save fails again, a new one is set below and
    // the round stays blocked.
    d->beginBusy();
    try {
        co_await saveProgressOf(d);
        d->progress = co_await d->store.read();
    } catch (...) {
        d->error = d->tr(QStringLiteral("Could not save yet. Please retry."), QStringLiteral("Kon nog nie stoor nie. Probeer weer."));
    }
    d->busy = false;
    d->notify();
}

QCoro::Task<> BeeController::saveProgress()
{
    return saveProgressOf(m_d);
}

QCoro::Task<> BeeController::saveProgressOf(std::shared_ptr<State> d)
{
    // This save includes the current draft, so a waiting draft save would be superfluous.
    d->cancelDraftTimer();
    // The test on finished keeps a round from being completed twice.
    if (!d->round || d->finished)
        co_return;
    const auto played = std::chrono::duration_cast<std::chrono::milliseconds>(d->stopwatch.elapsed());
    // Moves the clock's time into the round and resets the clock, so no stretch counts twice:
    // saves after 4 and then 3 more seconds give 4000 and 7000. A failed save loses none of it,
    // since the round keeps the sum for the next one.
    d->round->elapsedMs += played.count();
    d->stopwatch.reset();
    if (d->round->over())
        d->stopwatch.stop();
    // The save may wait in the queue while play goes on. The copy fixes what this call stores.
    const BeeRound copy = d->round->validatedCopy();
    // Each save waits for the one before, whatever it ended with: its caller was told.
    co_await d->saves.run([d, copy]() { return saveStep(d, copy); });
    // Reached only if the save succeeded, as a failure throws past it. The ids are compared
    // because another round may have taken this one's place during the wait.
    if (copy.over() && d->round && d->round->sessionId == copy.sessionId)
        d->finished = true;
}

// Takes its arguments by value, so they live in the coroutine itself and do not depend on the
// lambda that started it. The order matters for a finished round: rewards are finished and checked
// before the store marks it complete. If one of these steps throws, the round remains unfinished
// and a retry runs the whole step again.
QCoro::Task<> BeeController::saveStep(std::shared_ptr<State> d, BeeRound copy)
{
    if (d->rewards)
        co_await d->rewards->check();
    if (!copy.over()) {
        co_await d->store.save(copy);
        co_return;
    }
    if (d->rewards) {
        co_await d->rewards->finish();
        co_await d->rewards->check();
    }
    co_await d->store.complete(copy);
}

// For the draft timer and for going inactive, where a failure should become an error text instead
// of an exception.
QCoro::Task<> BeeController::saveQuietlyOf(std::shared_ptr<State> d)
{
    try {
        co_await saveProgressOf(d);
    } catch (...) {
        d->error = d->progressNeedsSaving();
        d->notify();
    }
}

QCoro::Task<> BeeController::setActive(bool value)
{
    return setActiveOf(m_d, value);
}

QCoro::Task<> BeeController::setActiveOf(std::shared_ptr<State> d, bool value)
{
    // Set before anything is awaited, so operations already under way see the change when they
    // continue.
    d->active = value;
    if (value) {
        // Coming back restarts the clock but does not speak the word; that is left to listen().
        if (d->playing && d->round && !d->round->over())
            d->stopwatch.start();
        d->notify();
        co_return;
    }
    d->stopwatch.stop();
    d->voice->stop();
    d->notify();
    // The clock is already stopped, so the saved time ends at the moment of leaving.
    co_await saveQuietlyOf(d);
}

void BeeController::dispose()
{
    // The destructor calls this too, so an earlier explicit call must make the second one
    // harmless.
    if (m_d->disposed)
        return;
    // Set first, so nothing that follows can still reach listeners through notify(). No save is
    // started here; a caller that wants the round stored uses lobby() or setActive(false)
    // beforehand.
    m_d->disposed = true;
    m_d->cancelDraftTimer();
    m_d->stopwatch.stop();
    // Comes before the voice is disposed, so its last signals do not arrive here. Dropping the
    // connection also releases the State held by its functor.
    disconnect(m_d->voice.get(), nullptr, this, nullptr);
    m_d->voice->dispose();
}

// --- state -----------------------------------------------------------------------------------------

const QList<BeeStory> &BeeController::stories() const { return m_d->stories; }
const QVariantMap &BeeController::progress() const { return m_d->progress; }
// Refers to the live round, which start() replaces and next() changes, so a caller should not keep
// the reference across an operation.
const std::optional<BeeRound> &BeeController::round() const { return m_d->round; }
const BeeSelection &BeeController::selection() const { return m_d->selection; }
bool BeeController::loading() const { return m_d->loading; }
bool BeeController::busy() const { return m_d->busy; }
bool BeeController::playing() const { return m_d->playing; }
bool BeeController::heard() const { return m_d->heard; }
bool BeeController::firstLetterShown() const { return m_d->firstLetterShown; }
bool BeeController::finished() const { return m_d->finished; }
bool BeeController::active() const { return m_d->active; }
bool BeeController::disposed() const { return m_d->disposed; }
const QString &BeeController::error() const { return m_d->error; }
BeeSpeechVoice &BeeController::voice() const { return *m_d->voice; }
const std::optional<WordRewardCoordinator> &BeeController::rewards() const { return m_d->rewards; }

bool BeeController::canAnswer() const
{
    const State &d = *m_d;
    // The same conditions as in submitOf(), apart from the draft, which the caller has to check
    // itself. Revealing a word does not need heard and can be possible while this is false.
    return d.playing && d.active && !d.busy && d.heard && d.round && !d.round->over() && !beeAnswered(*d.round);
}

QString BeeController::tr(const QString &english, const QString &afrikaans) const
{
    return m_d->tr(english, afrikaans);
}

#include "moc_bee_controller.cpp"
