/*
 * Opens the section screens of a lesson and turns what they return into a completed or not
 * completed answer. Most sections describe themselves in an Opening record with route, argument
 * builder and options, and hand it to one shared routine; the eye exercise pushes its own page
 * instead. That routine prepares the reward, obtains the session id, builds the arguments, waits
 * for the screen and records the progress, in this order. Screens save their section through a
 * callback or reward attempt among their arguments. The object may be destroyed while a screen is
 * open, so a weak self pointer is checked after the waits.
 */
#include "features/lessons/player/lesson_section_launches.h"

#include "core/app_exception.h"
#include "core/logging.h"
#include "platform/routing/navigator.h"
#include "core/values/lesson_sections.h"
#include "features/rewards/ledger/rewards/lesson_reward_journal.h"
#include "features/lessons/player/lesson_player_state.h"
#include "features/lessons/player/lesson_section_start.h"
#include "features/lessons/player/section_arguments.h"
#include "features/lessons/player/state/lesson_progress_store.h"
#include "features/lessons/player/state/play_progress_controller.h"

#include <QPointer>
#include <QWidget>

const QString LessonSectionLaunches::kSpellingFileDiffers
    = QStringLiteral("The selected spelling file differs from this reward lesson. Refresh its settings.");

namespace {

// An absent text becomes an invalid QVariant, so the argument key is still present and the value
// stays distinguishable from an empty string.
QVariant lslOptional(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// The value when it holds more than blanks.
std::optional<QString> lslNonBlank(const std::optional<QString> &value)
{
    // Trimming serves the test alone; the value is returned as stored, so " DA2 " keeps its
    // blanks.
    if (value && !value->trimmed().isEmpty())
        return value;
    return std::nullopt;
}

// Runs the player's save through a pointer, so that a screen calling it after the player went
// gets an error instead of touching a dead record.
QCoro::Task<SectionRewardFeedback> lslSave(QPointer<LessonSectionStart> start, QString sectionId)
{
    // The id and the pointer are parameters by value, so they live in the coroutine's frame and
    // remain valid while the save is awaited.
    if (!start)
        throw StateError(QStringLiteral("The lesson was closed before the section was saved."));
    co_return co_await start->saveSectionReward(sectionId);
}

// The id must be one that lessonSectionFromId knows, because the result is dereferenced unchecked.
// It is called for openings that set marksDone.
int lslProgressIndex(const QString &sectionId)
{
    return lessonSectionProgressIndex(*lessonSectionFromId(sectionId));
}

} // namespace

// State, steps and start are kept as references and must outlive this object; the hooks are moved
// in and owned here.
LessonSectionLaunches::LessonSectionLaunches(LessonPlayerState &state, LessonProgressStore &steps, LessonSectionStart &start,
                                             LessonSectionLaunchHooks hooks, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_steps(steps)
    , m_start(start)
    , m_hooks(std::move(hooks))
{
}

SectionSubmitAction LessonSectionLaunches::sectionCompleted(const QString &sectionId) const
{
    // The callback holds a weak pointer and its own copy of the id, not this object, so a screen
    // may keep it longer than the launcher lives.
    QPointer<LessonSectionStart> start(&m_start);
    return [start, sectionId]() { return lslSave(start, sectionId); };
}

// Returns an invalid QVariant when there is no reward session or the session has no assessment for
// the module, and callers then leave the argument out. Otherwise the attempt carries the save
// callback of the same section, which is how a screen with an attempt reports its completion.
QVariant LessonSectionLaunches::rewardAttempt(const QString &module) const
{
    if (!m_state.rewardSession || !m_state.rewardSession->assessment(module))
        return {};
    return rewardAttemptArgument(std::make_shared<SpellingRewardAttempt>(LessonRewardJournal::instance(),
                                                                         sectionCompleted(module), *m_state.rewardSession,
                                                                         m_state.resolvedStudentSlug(), module));
}

// Called from the argument builders, which run after reward preparation, so the values are those
// the state holds just before the screen opens.
QVariantMap LessonSectionLaunches::commonArguments(const QString &sessionId) const
{
    return {
        {QStringLiteral("student"), m_state.student},
        {QStringLiteral("student_slug"), m_state.resolvedStudentSlug()},
        {QStringLiteral("language"), m_state.language},
        {QStringLiteral("level"), m_state.level},
        {QStringLiteral("session_id"), sessionId},
    };
}

void LessonSectionLaunches::notice(const QString &text) const
{
    // Both the hook and the navigator it returns may be missing; the text is then dropped
    // silently.
    if (Navigator *navigator = m_hooks.navigator ? m_hooks.navigator() : nullptr)
        navigator->showSnackBar(text);
}

bool LessonSectionLaunches::isOpen() const
{
    // Without a hook the player counts as open.
    return !m_hooks.isOpen || m_hooks.isOpen();
}

// The record is taken by value so that its callbacks stay alive in this frame across the waits.
// False covers a failed preparation, a closed player, an unmet precondition, a screen that did not
// open and one left unfinished; a notice from here appears for a screen that did not open.
QCoro::Task<bool> LessonSectionLaunches::open(Opening opening)
{
    QPointer<LessonSectionLaunches> self(this);
    // Preparation comes first because it can change the reward session, which the precondition and
    // the arguments read.
    if (opening.prepares) {
        const bool prepared = co_await m_start.prepareLessonReward();
        if (!self || !prepared)
            co_return false;
    }
    const QString sessionId = co_await m_steps.ensureSessionId();
    // The player may have closed during the wait even though this object still exists, so both are
    // tested before a screen is put in front of the learner.
    if (!self || !isOpen())
        co_return false;
    // Tested after preparation and before the arguments are built, so that it judges the state the
    // screen would get. The callback gives its own notice when it refuses.
    if (opening.precondition && !opening.precondition())
        co_return false;
    // The builders capture this object, so they are run here, right after the check of self and
    // with no wait in between.
    const QVariantMap arguments = opening.arguments(sessionId);

    Navigator *navigator = m_hooks.navigator ? m_hooks.navigator() : nullptr;
    QVariant result;
    // A missing navigator is handled like a route that cannot be opened and ends in the same
    // notice.
    bool opened = navigator != nullptr;
    if (opened) {
        try {
            // The wait lasts until the screen is closed and yields what it returned. An exception
            // is logged and counted as not opened.
            result = co_await navigator->pushNamed(opening.route, arguments);
        } catch (const std::exception &error) {
            qCWarning(lcPlay).noquote() << opening.route << "could not open:" << error.what();
            opened = false;
        }
    }
    // Must come before the notice and the state changes below, since both use members of this
    // object.
    if (!self)
        co_return false;
    if (!opened) {
        notice(opening.notFound);
        co_return false;
    }

    const QVariantMap resultMap = sectionArgumentsOf(result);
    // The details are stored whether or not the section was completed. The name in the result must
    // match the key, so a map from another section cannot replace this one.
    if (!opening.reviewKey.isEmpty() && resultMap.value(QStringLiteral("section")).toString() == opening.reviewKey)
        m_state.sectionReviewDetails.insert(opening.reviewKey, resultMap);
    // The type is tested first because toBool also accepts other types: a returned text such as
    // "yes" would convert to true.
    const bool isTrue = result.typeId() == QMetaType::Bool && result.toBool();
    // A plain true is enough for each section. With trueOrMap, a map such as {"section":
    // "spelling", "completed": true} counts as well; with trueOnly it does not.
    const bool completed = isTrue
                           || (opening.reading == Reading::trueOrMap
                               && (result.typeId() == QMetaType::QVariantMap || result.typeId() == QMetaType::QJsonObject)
                               && resultMap.value(QStringLiteral("completed")).toBool());
    // A player that closed meanwhile gets no progress mark, yet the result is still reported as
    // completed.
    if (completed && opening.marksDone && isOpen()) {
        m_steps.progressCtrl()->markDone(lslProgressIndex(opening.sectionId));
        // Marking comes before saving so that the saved progress includes this section. The save
        // is awaited, so the caller continues after it has ended.
        co_await m_steps.saveProgress();
        if (!self)
            co_return false;
    }
    co_return completed;
}

// Takes its own path because the page is built by a hook instead of being found by route. It does
// not prepare a reward, mark progress or show a notice; the page gets its save callback directly.
QCoro::Task<bool> LessonSectionLaunches::openEyeKinetics()
{
    QPointer<LessonSectionLaunches> self(this);
    const QString sessionId = co_await m_steps.ensureSessionId();
    if (!self || !isOpen())
        co_return false;
    Navigator *navigator = m_hooks.navigator ? m_hooks.navigator() : nullptr;
    const QVariantMap arguments{
        {QStringLiteral("student_slug"), m_state.resolvedStudentSlug()},
        {QStringLiteral("story"), lslOptional(m_state.story)},
        {QStringLiteral("storyLabel"), m_state.displayStory()},
        {QStringLiteral("session_id"), sessionId},
        {QStringLiteral("language"), m_state.language},
    };
    // The page is created only if a navigator exists to show it. A null page, whether from a
    // missing hook or from the hook itself, ends with a warning and false.
    QWidget *page = navigator && m_hooks.eyeKineticsPage
                        ? m_hooks.eyeKineticsPage(arguments, sectionCompleted(QStringLiteral("eye_kinetics")))
                        : nullptr;
    if (!page) {
        qCWarning(lcPlay) << "The eye exercise page is not available.";
        co_return false;
    }
    const QVariant result = co_await navigator->push(page);
    // Nothing below uses this object, yet a launcher that went away still answers false, even if
    // the page returned true.
    if (!self)
        co_return false;
    co_return result.typeId() == QMetaType::Bool && result.toBool();
}

QCoro::Task<bool> LessonSectionLaunches::openPerceptReading()
{
    Opening opening;
    opening.sectionId = QStringLiteral("perceptual_reading");
    opening.route = QStringLiteral("/perceptReading");
    opening.notFound = QStringLiteral("Percept Reading screen not found.");
    // This section opens without preparing a reward and gets the plain save callback below instead
    // of a reward attempt.
    opening.prepares = false;
    opening.marksDone = true;
    opening.arguments = [this](const QString &sessionId) {
        QVariantMap arguments = commonArguments(sessionId);
        const int wpm = m_state.perceptReadingWpm;
        // A blank own story falls back to the lesson's story for the value and to displayStory for
        // the label. If neither is set, the value is invalid while the label reads "Not set".
        const std::optional<QString> story = lslNonBlank(m_state.perceptReadingStory);
        arguments.insert(QStringLiteral("readingWpm"), wpm);
        arguments.insert(QStringLiteral("wpm"), wpm);
        // Derived from the speed: 180 words per minute gives 1, while 0 or less gives 0.
        arguments.insert(QStringLiteral("ms"), wpm > 0 ? 1 : 0);
        arguments.insert(QStringLiteral("mode"), QStringLiteral("full"));
        const QVariant storyValue = story ? QVariant(*story) : lslOptional(m_state.story);
        // The same value goes in under three keys, so they have to be changed together.
        arguments.insert(QStringLiteral("story"), storyValue);
        arguments.insert(QStringLiteral("story_name"), storyValue);
        arguments.insert(QStringLiteral("title"), storyValue);
        arguments.insert(QStringLiteral("storyLabel"), story ? *story : m_state.displayStory());
        arguments.insert(QStringLiteral("onSectionCompleted"),
                         sectionCompletedArgument(sectionCompleted(QStringLiteral("perceptual_reading"))));
        return arguments;
    };
    return open(std::move(opening));
}

// Shared by both perceptual spelling sections, which differ in id, route, notice, file and speed.
// Names and file are taken by value because the task goes on after the caller's temporaries are
// gone.
QCoro::Task<bool> LessonSectionLaunches::openFlashSpelling(QString sectionId, QString route, QString notFound,
                                                           std::optional<QString> file, int ms)
{
    Opening opening;
    opening.sectionId = sectionId;
    opening.route = std::move(route);
    opening.notFound = std::move(notFound);
    // A returned map does not complete these sections, whatever its "completed" entry says; the
    // screen has to return true.
    opening.reading = Reading::trueOnly;
    opening.marksDone = true;
    // A missing or blank file name is replaced by "DA1", so the screen gets a non-blank name, used
    // both as story and as label.
    const QString story = lslNonBlank(file).value_or(QStringLiteral("DA1"));
    opening.arguments = [this, sectionId, story, ms](const QString &sessionId) {
        QVariantMap arguments = commonArguments(sessionId);
        arguments.insert(QStringLiteral("story"), story);
        arguments.insert(QStringLiteral("storyLabel"), story);
        arguments.insert(QStringLiteral("spellingMs"), ms);
        // The argument is added only when an attempt exists, so its absence tells the screen that
        // this section has no reward assessment.
        if (const QVariant attempt = rewardAttempt(sectionId); attempt.isValid())
            arguments.insert(QStringLiteral("rewardAttempt"), attempt);
        return arguments;
    };
    co_return co_await open(std::move(opening));
}

QCoro::Task<bool> LessonSectionLaunches::openPerceptSpelling()
{
    return openFlashSpelling(QStringLiteral("perceptual_spelling"), QStringLiteral("/perceptSpelling"),
                             QStringLiteral("Percept Spelling screen not found."), m_state.perceptSpellingFile,
                             m_state.perceptSpellingMs);
}

QCoro::Task<bool> LessonSectionLaunches::openPerceptSpellingAdvanced()
{
    return openFlashSpelling(QStringLiteral("perceptual_spelling_adv"), QStringLiteral("/perceptSpellingAdvanced"),
                             QStringLiteral("B.A.B.E.s (Sight Words) screen not found."), m_state.perceptSpellingAdvFile,
                             m_state.perceptSpellingAdvMs);
}

QCoro::Task<bool> LessonSectionLaunches::openSpelling()
{
    Opening opening;
    opening.sectionId = QStringLiteral("spelling");
    opening.route = QStringLiteral("/spelling");
    opening.notFound = QStringLiteral("Spelling screen not found.");
    opening.marksDone = true;
    opening.reviewKey = QStringLiteral("spelling");
    // Blocks the screen in one case: the reward session has a spelling assessment, a spelling file
    // is selected, and its path differs from the assessment's assetPath. Answers would otherwise
    // be given on words the assessment does not cover. Without a session, an assessment or a
    // selected file it lets the learner in.
    opening.precondition = [this] {
        if (!m_state.rewardSession)
            return true;
        const std::optional<QVariantMap> assessment = m_state.rewardSession->spelling();
        if (!assessment || !m_state.splPath || m_state.splPath->isEmpty())
            return true;
        // Paths are compared as exact text, so a difference in case alone counts as another file.
        if (*m_state.splPath == assessment->value(QStringLiteral("assetPath")).toString())
            return true;
        notice(kSpellingFileDiffers);
        return false;
    };
    opening.arguments = [this](const QString &sessionId) {
        QVariantMap arguments = commonArguments(sessionId);
        arguments.insert(QStringLiteral("story"), lslOptional(m_state.story));
        arguments.insert(QStringLiteral("storyLabel"), m_state.displayStory());
        arguments.insert(QStringLiteral("readingWpm"), m_state.readingWpm);
        arguments.insert(QStringLiteral("spellingMs"), m_state.spellingMs);
        arguments.insert(QStringLiteral("splPath"), lslOptional(m_state.splPath));
        const QVariant attempt = rewardAttempt(QStringLiteral("spelling"));
        // The screen gets either the attempt or the plain callback, not both. The attempt already
        // carries the same save, so handing over both would offer two ways to save one section.
        if (attempt.isValid())
            arguments.insert(QStringLiteral("rewardAttempt"), attempt);
        else
            arguments.insert(QStringLiteral("onSectionCompleted"),
                             sectionCompletedArgument(sectionCompleted(QStringLiteral("spelling"))));
        return arguments;
    };
    return open(std::move(opening));
}

QCoro::Task<bool> LessonSectionLaunches::openTicket()
{
    Opening opening;
    opening.sectionId = QStringLiteral("ticket");
    opening.route = QStringLiteral("/ticket");
    opening.notFound = QStringLiteral("Ticket screen not found.");
    opening.arguments = [this](const QString &sessionId) {
        // Built by hand instead of from commonArguments, because this map leaves out the level and
        // adds the ticket's own group, speed and mode.
        QVariantMap arguments{
            {QStringLiteral("group"), m_state.ticketGroup},
            {QStringLiteral("ticketMs"), m_state.ticketSpeedMs},
            {QStringLiteral("mode"), m_state.ticketMode},
            {QStringLiteral("student"), m_state.student},
            {QStringLiteral("student_slug"), m_state.resolvedStudentSlug()},
            // The answer feedback speaks the lesson's language.
            {QStringLiteral("language"), m_state.language},
            {QStringLiteral("session_id"), sessionId},
        };
        if (const QVariant attempt = rewardAttempt(QStringLiteral("ticket")); attempt.isValid())
            arguments.insert(QStringLiteral("rewardAttempt"), attempt);
        return arguments;
    };
    return open(std::move(opening));
}

QCoro::Task<bool> LessonSectionLaunches::openReading()
{
    Opening opening;
    opening.sectionId = QStringLiteral("reading");
    opening.route = QStringLiteral("/reading");
    opening.notFound = QStringLiteral("Reading screen not found.");
    opening.marksDone = true;
    // The key differs from the section id: the reading screen's details are kept if its result
    // names "comprehension", and they are stored under that name.
    opening.reviewKey = QStringLiteral("comprehension");
    opening.arguments = [this](const QString &sessionId) {
        QVariantMap arguments = commonArguments(sessionId);
        arguments.insert(QStringLiteral("story"), lslOptional(m_state.story));
        arguments.insert(QStringLiteral("storyLabel"), m_state.displayStory());
        // One reading mode is passed under three spellings of the key, so they cannot disagree.
        for (const char *key : {"mode", "readingMode", "reading_mode"})
            arguments.insert(QString::fromLatin1(key), m_state.readingMode);
        arguments.insert(QStringLiteral("readingWpm"), m_state.readingWpm);
        if (const QVariant attempt = rewardAttempt(QStringLiteral("reading")); attempt.isValid())
            arguments.insert(QStringLiteral("rewardAttempt"), attempt);
        arguments.insert(QStringLiteral("txtPath"), lslOptional(m_state.txtPath));
        arguments.insert(QStringLiteral("bgpPath"), lslOptional(m_state.bgpPath));
        return arguments;
    };
    return open(std::move(opening));
}

// Reuses the spelling route for practice. It prepares no reward and passes no attempt, and it
// takes its speed from practiceSpellingMs instead of spellingMs.
QCoro::Task<bool> LessonSectionLaunches::openPracticeSpellingScreen()
{
    Opening opening;
    opening.sectionId = QStringLiteral("practice_spelling");
    opening.route = QStringLiteral("/spelling");
    opening.notFound = QStringLiteral("Spelling screen not found.");
    opening.prepares = false;
    // The session id that the shared routine obtained is ignored and an invalid value is passed in
    // its place, so the practice screen is not given the lesson's session. The "practice" entry
    // tells the screen which kind of run this is.
    opening.arguments = [this](const QString &) {
        return QVariantMap{
            {QStringLiteral("student"), m_state.student},
            {QStringLiteral("language"), m_state.language},
            {QStringLiteral("level"), m_state.level},
            {QStringLiteral("story"), lslOptional(m_state.story)},
            {QStringLiteral("storyLabel"), m_state.displayStory()},
            {QStringLiteral("readingWpm"), m_state.readingWpm},
            {QStringLiteral("spellingMs"), m_state.practiceSpellingMs},
            {QStringLiteral("splPath"), lslOptional(m_state.splPath)},
            {QStringLiteral("session_id"), QVariant()},
            {QStringLiteral("practice"), true},
            {QStringLiteral("onSectionCompleted"),
             sectionCompletedArgument(sectionCompleted(QStringLiteral("practice_spelling")))},
        };
    };
    return open(std::move(opening));
}

#include "moc_lesson_section_launches.cpp"
