/*
 * Runs a word-flash exercise as a chain of timers and coroutines over one shared state: the
 * round's words, the index, and the answers with their judgements. The route arguments are read
 * first, then the words are loaded, and every word goes through blank, flash, input and feedback
 * before the index moves on. Past the last word the state describes results, from which a practice
 * round of the missed words can begin. State changes are announced through the changed signal,
 * which the view answers by reading the state again. After a suspension the code checks that the
 * controller still exists and the screen is still shown before it goes on.
 */
#include "features/lessons/player/activities/percept_spelling_controller.h"

#include "core/app_exception.h"
#include "platform/assets/app_video_controller.h"
#include "platform/assets/asset_manifest_cache.h"
#include "platform/assets/video_asset_controller_factory.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "data/database/result_rows.h"
#include "features/lessons/player/lesson_feedback.h"
#include "features/lessons/player/section_arguments.h"
#include "features/records/spelling/utils/word_loader.h"
#include "core/utils/json_read.h"

#include <QPointer>

#include <algorithm>
#include <climits>

namespace {

// A key whose value is null counts as absent, just like a missing key, so the lookups below move
// on to their next candidate.
bool perceptHoldsValue(const QVariantMap &arguments, const QString &key)
{
    const QVariant value = arguments.value(key);
    return value.isValid() && !value.isNull();
}

// Judges answers restored from an assessment. Case and outer spaces don't matter: " Cat " matches
// "cat".
bool perceptSame(const QString &answer, const QString &word)
{
    return answer.trimmed().toLower() == word.trimmed().toLower();
}

} // namespace

PerceptSpellingController::PerceptSpellingController(PerceptSpellingKind kind, Hooks hooks, TimerFactory &timers,
                                                     std::chrono::milliseconds flashDelay, QObject *parent)
    : QObject(parent), m_kind(kind), m_hooks(std::move(hooks)), m_timers(timers), m_flashDelay(flashDelay)
{
}

// Disposing first cancels the timers, whose callbacks capture this object. The video is released
// here and not in dispose(), which leaves it in place.
PerceptSpellingController::~PerceptSpellingController()
{
    dispose();
    if (m_video)
        m_video->dispose();
}

void PerceptSpellingController::dispose()
{
    // Set before the timers go, so that a coroutine resuming later sees gone() and stops. Calling
    // this twice does no harm, and both the view and the destructor do call it.
    m_disposed = true;
    m_delayTimer.reset();
    m_flashTimer.reset();
}

// Without a shown hook the screen counts as shown. Once disposed, the hook is no longer called,
// which matters while the view that it captures is being destroyed.
bool PerceptSpellingController::gone() const
{
    return m_disposed || (m_hooks.shown && !m_hooks.shown());
}

// The first key holding a value decides, even if that value can't be used: "spellingMs" = "fast"
// with "flashMs" = 300 gives 600, not 300. Negative numbers are returned as they are and limited
// when the timer is set.
qint64 PerceptSpellingController::flashTimeOf(const QVariantMap &arguments)
{
    for (const char *key : {"spellingMs", "flashMs", "ms"}) {
        const QString name = QString::fromLatin1(key);
        if (!perceptHoldsValue(arguments, name))
            continue;
        const QVariant value = arguments.value(name);
        if (isIntegerVariant(value))
            return value.toLongLong();
        if (value.typeId() == QMetaType::QString) {
            bool ok = false;
            const qint64 parsed = value.toString().trimmed().toLongLong(&ok);
            return ok ? parsed : kDefaultFlashMs;
        }
        return kDefaultFlashMs;
    }
    return kDefaultFlashMs;
}

std::optional<QString> PerceptSpellingController::slugOf(const QVariantMap &arguments)
{
    const QVariant student = arguments.value(QStringLiteral("student"));
    // A student map without a slug doesn't end the search; the top-level keys are tried next.
    if (student.typeId() == QMetaType::QVariantMap
        && perceptHoldsValue(student.toMap(), QStringLiteral("slug")))
        return textOf(student.toMap().value(QStringLiteral("slug")));
    for (const char *key : {"student_slug", "slug", "studentNumber"}) {
        if (perceptHoldsValue(arguments, QString::fromLatin1(key)))
            return textOf(arguments.value(QString::fromLatin1(key)));
    }
    return std::nullopt;
}

QString PerceptSpellingController::title() const
{
    if (afrikaans())
        return m_kind == PerceptSpellingKind::spelling ? QStringLiteral("Perseptuele Spelling")
                                                       : QStringLiteral("B.A.B.E.s • Sigwoorde");
    return m_kind == PerceptSpellingKind::spelling ? QStringLiteral("Perceptual Spelling")
                                                   : QStringLiteral("B.A.B.E.s • Sight Words");
}

QString PerceptSpellingController::resultHeading() const
{
    if (afrikaans()) {
        if (m_kind == PerceptSpellingKind::spelling)
            return m_practice ? QStringLiteral("Perseptuele spelling • Oefenrondte") : QStringLiteral("Perseptuele spelling");
        return m_practice ? QStringLiteral("Sigwoorde • Oefenrondte") : QStringLiteral("B.A.B.E.s • Sigwoorde");
    }
    if (m_kind == PerceptSpellingKind::spelling)
        return m_practice ? QStringLiteral("Perceptual spelling • Practice round") : QStringLiteral("Perceptual spelling");
    return m_practice ? QStringLiteral("Sight words • Practice round") : QStringLiteral("B.A.B.E.s • Sight words");
}

// Serves both as the type of the saved row and as the type whose earlier row is replaced, so the
// two kinds keep separate results.
QString PerceptSpellingController::resultType() const
{
    return m_kind == PerceptSpellingKind::spelling ? QStringLiteral("perceptual_spelling")
                                                   : QStringLiteral("perceptual_spelling_adv");
}

// Matches by prefix and without regard to case, so "af", "AF-ZA" and "Afrikaans" all choose the
// Afrikaans texts.
bool PerceptSpellingController::afrikaans() const
{
    return textOf(m_language).toLower().startsWith(QLatin1String("af"));
}

// Counts the current round, since the judgements are cleared when a practice round begins.
int PerceptSpellingController::correctCount() const
{
    return int(std::count(m_results.cbegin(), m_results.cend(), true));
}

// The index alone isn't enough: every word must also have its judgement. An empty list doesn't
// count as a finished round, so the view can show it as loading.
bool PerceptSpellingController::showsResults() const
{
    return !m_roundWords.isEmpty() && m_index >= m_roundWords.size() && m_results.size() == m_roundWords.size();
}

// Empty once the round is over, when the index equals the number of words.
std::optional<QString> PerceptSpellingController::currentWord() const
{
    if (m_index < 0 || m_index >= m_roundWords.size())
        return std::nullopt;
    return m_roundWords.at(m_index);
}

// Takes the map by value because the coroutine may still need it after its first suspension. The
// fields must be filled before the words are loaded: loading branches on the attempt, and the
// flash cycle it starts uses the flash time.
QCoro::Task<> PerceptSpellingController::initFromArgs(QVariantMap arguments)
{
    if (!perceptHoldsValue(arguments, QStringLiteral("story"))) {
        qCWarning(lcPlay).noquote() << QStringLiteral("No story found in arguments!");
        m_noWords = true;
        Q_EMIT changed();
        co_return;
    }
    m_story = textOf(arguments.value(QStringLiteral("story")));
    const QVariant student = arguments.value(QStringLiteral("student"));
    if (student.typeId() == QMetaType::QVariantMap)
        m_student = student.toMap();
    m_slug = slugOf(arguments);
    if (perceptHoldsValue(arguments, QStringLiteral("session_id")))
        m_sessionId = textOf(arguments.value(QStringLiteral("session_id")));
    m_attempt = rewardAttemptOf(arguments);
    m_flashMs = flashTimeOf(arguments);
    m_language = arguments.value(QStringLiteral("language"));
    co_await loadWordsFromSplFile(m_story);
}

// An issued assessment supplies its own words and the answers already given; otherwise the list
// comes from a bundled file. A failed assessment ends with an error text and does not fall back to
// the bundled list.
QCoro::Task<> PerceptSpellingController::loadWordsFromSplFile(QString story)
{
    const QPointer<PerceptSpellingController> self(this);
    if (m_attempt) {
        // The local copy keeps the attempt alive across the suspensions even if the controller is
        // destroyed meanwhile.
        const std::shared_ptr<SpellingRewardAttempt> attempt = m_attempt;
        QStringList words;
        QStringList restored;
        std::exception_ptr failure;
        try {
            words = co_await attempt->loadWords();
            restored = co_await attempt->restore();
        } catch (...) {
            // Kept for later so that the check for a destroyed controller comes before any member
            // is touched, on success and on failure alike.
            failure = std::current_exception();
        }
        if (!self || gone())
            co_return;
        if (failure) {
            qCWarning(lcPlay).noquote() << "Issued word list could not be verified:" << describeError(failure);
            m_errorText = afrikaans()
                              ? QStringLiteral("Hierdie assessering kon nie geverifieer word nie. Keer terug na die les en verfris.")
                              : QStringLiteral("This assessment could not be verified. Return to the lesson and refresh.");
            Q_EMIT changed();
            co_return;
        }
        m_roundWords = words;
        m_loadedWords = words;
        m_answers = restored;
        // Restored answers are judged again against the word list, because restore() yields just
        // the texts. With 10 words and 4 restored answers the index becomes 4 and the round
        // resumes at the fifth word.
        m_results.clear();
        for (qsizetype i = 0; i < restored.size(); ++i)
            m_results.append(i < words.size() && perceptSame(restored.at(i), words.at(i)));
        m_index = int(restored.size());
        if (m_index < m_roundWords.size()) {
            startFlashCycle();
            co_return;
        }
        // Every word was answered before, so the results appear at once. The signal goes out
        // before the video is prepared so that the page doesn't wait for it.
        m_showWord = false;
        Q_EMIT changed();
        co_await prepareResultVideo(correctCount(), int(m_roundWords.size()));
        co_return;
    }

    QStringList words;
    std::exception_ptr failure;
    try {
        // The file name is built in upper case: story "a1" asks for "A1.SPL".
        const QString path = co_await VideoAssetControllerFactory::resolveAssetPath(
            QStringLiteral("assets/PERSEP/Pspelling/") + story.toUpper() + QStringLiteral(".SPL"));
        words = parseSplWords(AssetManifestCache::loadText(path));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || gone())
        co_return;
    if (failure)
        qCWarning(lcPlay).noquote() << QStringLiteral("Error loading SPL file: ") + describeError(failure);
    // A file that can't be read and a file without words end the same way for the learner; the log
    // tells them apart.
    if (failure || words.isEmpty()) {
        m_noWords = true;
        Q_EMIT changed();
        co_return;
    }
    m_roundWords = words;
    m_loadedWords = words;
    m_index = 0;
    m_answers.clear();
    m_results.clear();
    startFlashCycle();
}

// Starts the current word: blank for the flash delay, then the word, then the input phase. With a
// delay of 1000 ms and a flash of 600 ms the word appears at 1000 ms and typing opens at 1600 ms.
void PerceptSpellingController::startFlashCycle()
{
    if (m_disposed)
        return;
    // Both timers are dropped first, so that a step left from an earlier cycle can't show or hide
    // the new word.
    m_delayTimer.reset();
    m_flashTimer.reset();
    m_showWord = false;
    m_inputPhase = false;
    m_input.clear();
    Q_EMIT changed();
    m_delayTimer = m_timers.singleShot(m_flashDelay, [this] {
        if (gone())
            return;
        m_showWord = true;
        Q_EMIT changed();
        // A negative time hides the word at once; one beyond the timer's range waits as long as it can.
        const qint64 shown = std::clamp<qint64>(m_flashMs, 0, INT_MAX);
        m_flashTimer = m_timers.singleShot(std::chrono::milliseconds(shown), [this] {
            if (gone())
                return;
            // Both flags change before the one signal, so the view goes straight from the word to
            // the input field.
            m_showWord = false;
            m_inputPhase = true;
            Q_EMIT changed();
        });
    });
}

// Judges the typed answer, journals it when an assessment's first round runs, waits for the
// feedback and then moves to the next word, a further practice round or the results.
QCoro::Task<> PerceptSpellingController::handleInputSubmit()
{
    // The recording flag rejects a second submit while the journal is being written; the input
    // phase rejects one during the feedback or a flash.
    if (m_recording || !m_inputPhase || m_index < 0 || m_index >= m_roundWords.size() || gone())
        co_return;
    const QPointer<PerceptSpellingController> self(this);
    // Answer, word and index are copied before the first suspension, so later typing can't change
    // what is journalled, judged and shown.
    const QString answer = m_input.trimmed();
    const QString word = m_roundWords.at(m_index);
    const bool correct = answer.toLower() == word.toLower();
    const int index = m_index;

    // Practice answers are not journalled, since their indexes belong to the shortened list of
    // missed words.
    if (m_attempt && !m_practice) {
        m_recording = true;
        const std::shared_ptr<SpellingRewardAttempt> attempt = m_attempt;
        std::exception_ptr failure;
        try {
            co_await attempt->record(index, answer);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        // Cleared on failure too; otherwise the first check would reject every further submit.
        m_recording = false;
        if (gone())
            co_return;
        // Index, input and input phase stay as they were, and nothing has been judged, so the
        // learner can submit the same word again.
        if (failure) {
            qCWarning(lcPlay).noquote() << "Answer could not be journalled:" << describeError(failure);
            if (m_hooks.notice)
                m_hooks.notice(afrikaans() ? QStringLiteral("Jou antwoord kon nie gestoor word nie. Probeer weer.")
                                           : QStringLiteral("Your answer could not be saved. Please retry."));
            co_return;
        }
    }

    ErrorZone::launch(playLessonAnswerFeedback(correct));
    // Ends the input before the feedback is awaited, so a repeated submit can't count the word
    // twice.
    m_inputPhase = false;
    Q_EMIT changed();
    const bool last = index + 1 >= m_roundWords.size();
    if (m_hooks.feedback)
        co_await m_hooks.feedback(afrikaans(), correct, last, word, answer);
    if (!self || gone())
        co_return;

    // Stored after the feedback has been closed. If the screen goes away during it, the answer is
    // missing from this round's lists, though an assessment has already journalled it.
    m_results.append(correct);
    m_answers.append(answer);
    if (!last) {
        m_index = index + 1;
        startFlashCycle();
        co_return;
    }
    m_showWord = false;
    m_inputPhase = false;
    m_index = int(m_roundWords.size());
    // Practice goes on with the words still missed: 3 words with 1 missed lead to a round of 1. A
    // first round goes to its results even with mistakes.
    if (m_practice && correctCount() < m_results.size()) {
        QStringList missed;
        for (qsizetype i = 0; i < m_roundWords.size(); ++i) {
            if (!m_results.at(i))
                missed.append(m_roundWords.at(i));
        }
        startPracticeRound(missed);
        co_return;
    }
    Q_EMIT changed();
    co_await prepareResultVideo(correctCount(), int(m_roundWords.size()));
}

// Replaces the round's words but leaves the loaded list alone. The practice flag must be set
// before the cycle starts, because that emits the signal from which the view reads it.
void PerceptSpellingController::startPracticeRound(QStringList words)
{
    m_practice = true;
    m_roundWords = std::move(words);
    m_index = 0;
    m_answers.clear();
    m_results.clear();
    startFlashCycle();
}

QCoro::Task<> PerceptSpellingController::redoIncorrectWords()
{
    const QPointer<PerceptSpellingController> self(this);
    // Sight words ask first when a hook is present; spelling goes straight on. Going back closes
    // the screen with false.
    if (m_kind == PerceptSpellingKind::sightWords && m_hooks.askRedo) {
        const bool backToAdjust = co_await m_hooks.askRedo();
        if (!self || gone())
            co_return;
        if (backToAdjust) {
            if (m_hooks.close)
                m_hooks.close(false);
            co_return;
        }
    }
    QStringList missed;
    for (qsizetype i = 0; i < m_roundWords.size(); ++i) {
        // A word without a judgement counts as missed, which also keeps the lookup within the
        // list.
        if (!(i < m_results.size() && m_results.at(i)))
            missed.append(m_roundWords.at(i));
    }
    // With nothing to practise the index goes to the end, since an empty round would leave the
    // view on its loading page.
    if (missed.isEmpty()) {
        m_index = int(m_roundWords.size());
        Q_EMIT changed();
        co_return;
    }
    startPracticeRound(missed);
}

// The view calls this whenever it builds a results page, which happens again when the video
// arrives. The flag is set before the save starts, so the second call adds no second write.
void PerceptSpellingController::resultsShown()
{
    if (m_practice || m_resultSaved)
        return;
    m_resultSaved = true;
    // Normally the full list that was loaded; the round's list stands in if that is empty.
    const int total = int(m_loadedWords.isEmpty() ? m_roundWords.size() : m_loadedWords.size());
    ErrorZone::launch(savePerceptSpellingResult(correctCount(), total), this);
}

QCoro::Task<> PerceptSpellingController::savePerceptSpellingResult(int correct, int total)
{
    const QString slug = m_slug.value_or(QString());
    if (slug.isEmpty()) {
        qCWarning(lcPlay).noquote() << QStringLiteral("Cannot save perceptual spelling: missing student slug");
        co_return;
    }
    // The score is a percentage: 7 of 8 gives 87.5. A total below 1 gives 0, avoiding a division
    // by zero.
    QVariantMap row{
        {QStringLiteral("student_slug"), slug},
        {QStringLiteral("type"), resultType()},
        {QStringLiteral("story"), m_story},
        {QStringLiteral("total_questions"), total},
        {QStringLiteral("correct_answers"), correct},
        {QStringLiteral("score"), total < 1 ? 0.0 : double(correct) / double(total) * 100.0},
        {QStringLiteral("date_taken"), Clock::now().toString(Qt::ISODateWithMs)},
    };
    if (m_sessionId)
        row.insert(QStringLiteral("session_id"), *m_sessionId);
    try {
        co_await ResultRows::replaceResultForSession({resultType()}, row);
        qCInfo(lcPlay).noquote() << QStringLiteral("Perceptual spelling result saved for ") + slug;
    } catch (...) {
        // A failed write is logged and goes no further, so the results stay on screen.
        qCWarning(lcPlay).noquote() << QStringLiteral("Failed to save perceptual/spelling mirror result: ")
                + describeError(std::current_exception());
    }
}

QCoro::Task<> PerceptSpellingController::prepareResultVideo(int correct, int total)
{
    // One video is prepared at a time; a request made meanwhile is dropped.
    if (m_videoPreparing || gone())
        co_return;
    m_videoPreparing = true;
    const QPointer<PerceptSpellingController> self(this);
    // The limit is 70 percent and counts as reached when met exactly: of 10 words, 7 right choose
    // the happy video and 6 the unhappy one.
    m_videoAsset = correct >= total * 0.7 ? QStringLiteral("assets/png/happy_cow.mp4")
                                          : QStringLiteral("assets/png/unhappy_cow.mp4");
    std::shared_ptr<AppVideoController> video;
    try {
        video = co_await VideoAssetControllerFactory::createInitializedController(m_videoAsset);
    } catch (...) {
        qCWarning(lcPlay).noquote() << "Result video could not be made:" << describeError(std::current_exception());
    }
    if (!self || gone()) {
        // The screen went away while the video was loading. No member holds it yet, so it has to
        // be released here.
        if (video)
            video->dispose();
        co_return;
    }
    m_videoPreparing = false;
    // Without a video the results simply stay without a picture.
    if (!video)
        co_return;
    // The video of an earlier round is released before its pointer is replaced.
    if (m_video)
        m_video->dispose();
    m_video = video;
    m_video->setLooping(false);
    m_video->play();
    // The first video changes the view's page key, so a results page already shown is built again
    // with the picture.
    Q_EMIT changed();
}

#include "moc_percept_spelling_controller.cpp"
