/*
 * Drives a spelling round as a chain of published states: loading fills the word list, a two-timer
 * cycle shows and then hides the current word, and submitting judges the typed text and moves the
 * index on. Submitting does not flash the next word; that waits for resumeAfterResultVideo(). The
 * first round's row is written after its last word, or when a redo or completion asks for it,
 * through one shared pending save. Coroutines take what they need into locals before suspending
 * and check a QPointer before touching members again, since the controller can be destroyed
 * meanwhile.
 */
#include "features/lessons/player/activities/spelling_session_controller.h"

#include "core/app_exception.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "data/database/result_rows.h"
#include "features/lessons/player/lesson_feedback.h"
#include "features/records/spelling/utils/word_loader.h"
#include "core/utils/json_read.h"

#include <QJsonArray>
#include <QPointer>

#include <algorithm>
#include <climits>

namespace {

// Judges restored answers by the rule submitAnswer() applies to typed ones: outer spaces and case
// are ignored, so " Cat " matches "cat". If the two rules drifted apart, a resumed session would
// score an answer differently than when it was given.
bool spellingSame(const QString &answer, const QString &word)
{
    return answer.trimmed().toLower() == word.trimmed().toLower();
}

// A negative interval would never fire and the word would never hide.
std::chrono::microseconds spellingFlashInterval(qint64 flashMs)
{
    // Clamped before the conversion: -5 becomes 0, 2000 stays two seconds, and a value above
    // INT_MAX is held at INT_MAX milliseconds, which still fits once widened to microseconds.
    return std::chrono::milliseconds(std::clamp<qint64>(flashMs, 0, INT_MAX));
}

} // namespace

// Practice drops the reward attempt here, so later checks of m_attempt need no practice test of
// their own. The initial state already says isLoading, so a listener connected after construction
// still finds the session loading.
SpellingSessionController::SpellingSessionController(SpellingSessionArgs args, TimerFactory &timers,
                                                     std::chrono::milliseconds flashDelay, QObject *parent)
    : QObject(parent), m_timers(timers), m_flashDelay(flashDelay),
      m_attempt(args.practice ? std::nullopt : args.rewardAttempt), m_state(SpellingSessionState::initial(args))
{
    ErrorZone::launch(load(), this);
}

SpellingSessionController::~SpellingSessionController()
{
    dispose();
}

void SpellingSessionController::dispose()
{
    // Needed besides resetting the timers: a load or save already being awaited is not cancelled
    // here and has to find out by this flag when it resumes.
    m_disposed = true;
    m_delayTimer.reset();
    m_flashTimer.reset();
}

void SpellingSessionController::publish(SpellingSessionState next)
{
    if (m_disposed)
        return;
    // Copied before the member is overwritten, so listeners can compare the two states.
    const SpellingSessionState previous = m_state;
    m_state = std::move(next);
    Q_EMIT stateChanged(previous, m_state);
}

QCoro::Task<> SpellingSessionController::load()
{
    const QPointer<SpellingSessionController> self(this);
    publish(m_state.copyWith({.isLoading = true}));
    const std::optional<SpellingRewardAttempt> attempt = m_attempt;
    const SpellingSessionState at = m_state;
    QStringList words;
    QStringList restored;
    std::exception_ptr failure;
    try {
        if (attempt) {
            // The copy lives in the coroutine frame, so the awaited calls keep a valid object even
            // if the controller is destroyed meanwhile.
            SpellingRewardAttempt reader = *attempt;
            words = co_await reader.loadWords();
            if (self && !m_disposed)
                restored = co_await reader.restore();
        } else {
            words = co_await loadWordsFromSplFile(at.language, at.story, at.splPath.value_or(QString()), at.level);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The pointer is tested first because m_disposed is a member and cannot be read once the
    // controller is gone.
    if (!self || m_disposed)
        co_return;
    if (failure) {
        publish(m_state.copyWith({.showResults = true,
                                  .isLoading = false,
                                  .errorMessage = QStringLiteral("Failed to load words: ") + describeError(failure)}));
        co_return;
    }
    m_originalAnswers = restored;
    if (words.isEmpty()) {
        publish(m_state.copyWith({.wordList = QStringList(),
                                  .originalWordList = QStringList(),
                                  .showResults = true,
                                  .isLoading = false,
                                  .errorMessage = QStringLiteral("No words available for ") + at.story}));
        co_return;
    }
    // Rebuilds the verdicts of answers given earlier. With five words and two restored answers,
    // results gets two entries and play resumes at index 2; with five restored, showResults is
    // true and no word is current.
    QList<bool> results;
    for (qsizetype i = 0; i < restored.size(); ++i)
        results.append(spellingSame(restored.at(i), i < words.size() ? words.at(i) : QString()));
    publish(m_state.copyWith({.wordList = words,
                              .originalWordList = words,
                              .currentWordIndex = int(restored.size()),
                              .showResults = restored.size() >= words.size(),
                              .userAnswers = restored,
                              .results = results,
                              .isLoading = false}));
    startFlashCycle();
}

void SpellingSessionController::startFlashCycle()
{
    if (m_disposed)
        return;
    // An index past the end marks a finished round, so asking for a word then shows the results
    // instead.
    if (!m_state.currentWord()) {
        publish(m_state.copyWith({.showResults = true}));
        return;
    }
    // Drops an earlier cycle, whose late callback could otherwise hide the new word or open the
    // input too soon.
    m_delayTimer.reset();
    m_flashTimer.reset();
    publish(m_state.copyWith({.showWord = false, .inputPhase = false, .userInput = QString()}));
    // The flash timer is started inside the delay's callback, so the two waits follow each other.
    // With a 1 s delay and flashMs 2000, the word appears at 1 s and input opens at 3 s.
    m_delayTimer = m_timers.singleShot(m_flashDelay, [this] {
        if (m_disposed)
            return;
        publish(m_state.copyWith({.showWord = true}));
        m_flashTimer = m_timers.singleShot(spellingFlashInterval(m_state.flashMs), [this] {
            if (!m_disposed)
                publish(m_state.copyWith({.showWord = false, .inputPhase = true}));
        });
    });
}

void SpellingSessionController::updateUserInput(const QString &text)
{
    publish(m_state.copyWith({.userInput = text}));
}

void SpellingSessionController::resumeAfterResultVideo()
{
    if (m_state.currentWord() && !m_state.showResults)
        startFlashCycle();
}

QCoro::Task<SpellingSubmitResult> SpellingSessionController::submitAnswer()
{
    // m_recording turns away a second submit while the journal write is awaited; inputPhase turns
    // away one sent while the word is showing or still to come.
    if (m_recording || !m_state.inputPhase || !m_state.currentWord() || m_disposed)
        co_return SpellingSubmitResult::notAccepted();
    const QPointer<SpellingSessionController> self(this);
    // Taken before any await: typing can publish new userInput while the journal write runs, and
    // the answer recorded must be the one judged.
    const QString answer = m_state.userInput.trimmed();
    const QString expected = m_state.currentWord()->trimmed();
    const bool correct = answer.toLower() == expected.toLower();
    const int index = m_state.currentWordIndex;

    // The journal comes before the state change, so a refused answer leaves the index where it was
    // and can be submitted again. Redo answers are not journalled.
    if (!m_state.redoMode && m_attempt) {
        m_recording = true;
        SpellingRewardAttempt attempt = *m_attempt;
        std::exception_ptr refused;
        try {
            co_await attempt.record(index, answer);
        } catch (...) {
            refused = std::current_exception();
        }
        if (!self)
            co_return SpellingSubmitResult::notAccepted();
        // Cleared before the rethrow; otherwise one refusal would block later submits.
        m_recording = false;
        if (refused)
            std::rethrow_exception(refused);
        if (m_disposed)
            co_return SpellingSubmitResult::notAccepted();
        // Kept apart from userAnswers, which a redo round empties.
        m_originalAnswers.append(answer);
    }

    ErrorZone::launch(playLessonAnswerFeedback(correct));
    const SpellingSubmitResult result{.accepted = true,
                                      .isCorrect = correct,
                                      .showFeedback = true,
                                      .expectedWord = expected,
                                      .answer = answer};
    QList<bool> results = m_state.results;
    results.append(correct);
    QStringList answers = m_state.userAnswers;
    answers.append(answer);
    const bool last = index + 1 >= m_state.wordList.size();

    if (m_state.redoMode) {
        publish(m_state.copyWith({.currentWordIndex = last ? int(m_state.wordList.size()) : index + 1,
                                  .showWord = false,
                                  .inputPhase = false,
                                  .showResults = last ? std::optional<bool>(true) : std::nullopt,
                                  .userAnswers = answers,
                                  .results = results,
                                  .userInput = QString()}));
        co_return result;
    }

    // Leaves showResults alone even on the last word: with five words, index 4 moves to 5 and no
    // word is current. The redo branch above sets showResults itself.
    publish(m_state.copyWith({.currentWordIndex = index + 1,
                              .showWord = false,
                              .inputPhase = false,
                              .userAnswers = answers,
                              .results = results,
                              .userInput = QString()}));
    // Runs after the publish because writeRound() reads m_state, which must already hold the last
    // answer.
    if (last)
        co_await ensureFirstRoundSaved();
    co_return result;
}

QCoro::Task<> SpellingSessionController::ensureFirstRoundSaved()
{
    if (m_state.practice || m_state.firstRoundSaved || m_disposed)
        co_return;
    // A second caller (the last answer's save still running when the session is completed)
    // shares the write under way instead of adding a second row.
    if (m_pendingSave) {
        // Copied into this frame because the first caller resets m_pendingSave before completing
        // the result.
        const SharedResult<> pending = *m_pendingSave;
        co_await pending;
        co_return;
    }
    SharedResult<> mine;
    // Set before the first suspension, so a caller arriving during the write finds it.
    m_pendingSave = mine;
    const QPointer<SpellingSessionController> self(this);
    std::exception_ptr failure;
    try {
        co_await writeRound();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        // Reset before the outcome is handed out, so a caller arriving after a failure starts a
        // new write instead of joining the failed one.
        m_pendingSave.reset();
        if (!failure)
            publish(m_state.copyWith({.firstRoundSaved = true}));
    }
    if (failure) {
        // Waiters and this caller both get the failure. `mine` is a local, so the waiters are told
        // even when the controller is gone.
        mine.fail(failure);
        std::rethrow_exception(failure);
    }
    mine.complete();
}

QCoro::Task<> SpellingSessionController::completeSession()
{
    // A redo round starts only after redoIncorrectWords() has awaited the save, so there is
    // nothing left to write then.
    if (!m_state.redoMode)
        co_await ensureFirstRoundSaved();
}

QCoro::Task<> SpellingSessionController::writeRound()
{
    const SpellingSessionState at = m_state;
    if (at.practice)
        co_return;
    // A blank slug is refused by the database, and the screen could then never be left.
    const QString slug = textOf(at.student.value(QStringLiteral("slug")));
    // Returning without an exception counts as handled: ensureFirstRoundSaved() then sets
    // firstRoundSaved and later calls do not try again.
    if (slug.trimmed().isEmpty())
        co_return;

    // The total counts the whole original list, so words without an answer lower the score. Four
    // right out of five give 80.0; an empty list gives 0.0 instead of a division by zero.
    const int total = int(at.originalWordList.size());
    const int correct = int(std::count(at.results.cbegin(), at.results.cend(), true));
    QJsonArray results;
    for (const bool result : at.results)
        results.append(result);
    QVariantMap row{
        {QStringLiteral("student_slug"), slug},
        {QStringLiteral("type"), QStringLiteral("spelling")},
        {QStringLiteral("story"), at.story},
        {QStringLiteral("story_label"), at.storyLabel.value_or(at.story)},
        {QStringLiteral("total_questions"), total},
        {QStringLiteral("correct_answers"), correct},
        {QStringLiteral("score"), total < 1 ? 0.0 : double(correct) / double(total) * 100.0},
        {QStringLiteral("date_taken"), Clock::now().toString(Qt::ISODateWithMs)},
        {QStringLiteral("user_answers"), QString::fromUtf8(json::compact(QJsonArray::fromStringList(at.userAnswers)))},
        {QStringLiteral("results"), QString::fromUtf8(json::compact(results))},
    };
    if (at.sessionId)
        row.insert(QStringLiteral("session_id"), *at.sessionId);

    const QPointer<SpellingSessionController> self(this);
    publish(m_state.copyWith({.isSavingResult = true}));
    std::exception_ptr failure;
    try {
        co_await ResultRows::replaceResultForSession({QStringLiteral("spelling")}, row);
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared on failure too, before the rethrow, so the state does not stay at saving.
    if (self)
        publish(m_state.copyWith({.isSavingResult = false}));
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> SpellingSessionController::redoIncorrectWords()
{
    const QPointer<SpellingSessionController> self(this);
    QStringList missed;
    // A word without a result counts as missed: three words with the results true, false give the
    // second and third word.
    for (qsizetype i = 0; i < m_state.originalWordList.size(); ++i) {
        if (!(i < m_state.results.size() && m_state.results.at(i)))
            missed.append(m_state.originalWordList.at(i));
    }
    // Has to finish before the state is replaced below, because the row is built from the answers
    // and results that the redo round clears. If the write fails, the exception leaves here and no
    // redo starts.
    co_await ensureFirstRoundSaved();
    if (!self || m_disposed)
        co_return;
    if (missed.isEmpty()) {
        publish(m_state.copyWith({.currentWordIndex = int(m_state.wordList.size()), .showResults = true}));
        co_return;
    }
    // originalWordList is not named, so it keeps the full first-round list while wordList shrinks
    // to the missed words.
    publish(m_state.copyWith({.wordList = missed,
                              .currentWordIndex = 0,
                              .showWord = false,
                              .inputPhase = false,
                              .showResults = false,
                              .redoMode = true,
                              .userAnswers = QStringList(),
                              .results = QList<bool>(),
                              .userInput = QString()}));
    startFlashCycle();
}

#include "moc_spelling_session_controller.cpp"
