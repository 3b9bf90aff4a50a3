/*
 * Runs the dialogs that precede writing, practice spelling and the sight words, keeps what the
 * learner chose and then launches the section or records its completion. The open methods are
 * coroutines: after a wait they check a QPointer to this object before touching members again, and
 * they ask isOpen before launching a section. Speed and file choices go into the shared player
 * state and the progress controller first, and are then saved. An unreadable word list or a failed
 * local row is logged and does not stop the flow.
 */
#include "features/lessons/player/lesson_writing_and_adjust.h"

#include "platform/assets/student_asset_utils.h"
#include "core/clock.h"
#include "core/logging.h"
#include "core/values/lesson_sections.h"
#include "data/database/result_rows.h"
#include "data/database/selected_file_rows.h"
#include "features/lessons/player/lesson_player_state.h"
#include "features/lessons/player/lesson_section_launches.h"
#include "features/lessons/player/lesson_section_start.h"
#include "features/lessons/player/lesson_writing_dialogs.h"
#include "features/lessons/player/presentation/flash_speed_adjuster.h"
#include "features/lessons/player/state/lesson_progress_store.h"
#include "features/lessons/player/state/play_progress_controller.h"
#include "features/records/spelling/utils/word_loader.h"
#include "features/records/stories/story_file_loader.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

namespace {

// An exception_ptr cannot be inspected directly, so it is rethrown to reach its message. `error`
// must hold an exception: rethrowing a null pointer is undefined behaviour, which is why callers
// pass only a pointer set in a catch block.
QString lwaError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Brings a stored speed into the adjuster's inclusive range before a dialog shows it.
int lwaClampMs(int ms)
{
    return std::clamp(ms, FlashSpeedAdjuster::kMinimumMs, FlashSpeedAdjuster::kMaximumMs);
}

} // namespace

LessonWritingAndAdjust::LessonWritingAndAdjust(LessonPlayerState &state, LessonProgressStore &steps, LessonSectionStart &start,
                                               LessonSectionLaunches &launches, LessonWritingHooks hooks, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_steps(steps)
    , m_start(start)
    , m_launches(launches)
    , m_hooks(std::move(hooks))
{
}

bool LessonWritingAndAdjust::isOpen() const
{
    // An unset hook counts as open, so the flows also run without a surrounding player.
    return !m_hooks.isOpen || m_hooks.isOpen();
}

// A blank id does not count as a home task. For a home task the speed and file dialogs are
// skipped, and the section starts with the settings already in the state.
bool LessonWritingAndAdjust::isHomeTask() const
{
    return m_state.homeTaskId && !m_state.homeTaskId->trimmed().isEmpty();
}

QWidget *LessonWritingAndAdjust::dialogParent() const
{
    return m_hooks.dialogParent ? m_hooks.dialogParent() : nullptr;
}

QString LessonWritingAndAdjust::resolveSpellingAssetPath(const QString &language, const QString &level, const QString &story)
{
    QString name = story;
    // The extension is removed before it is added again below, so "Story12.spl" does not end up as
    // "STORY12.SPL.SPL". Language "Afrikaans", level "3" and that story give
    // "assets/VLAK3/STORY12.SPL".
    if (name.endsWith(QLatin1String(".SPL"), Qt::CaseInsensitive))
        name.chop(4);
    const QString prefix = language.toLower().startsWith(QLatin1String("afr")) ? QStringLiteral("VLAK") : QStringLiteral("LEVEL");
    return QStringLiteral("assets/") + prefix + level + QLatin1Char('/') + name.toUpper() + QStringLiteral(".SPL");
}

QStringList LessonWritingAndAdjust::sightWordFiles(const QStringList &catalogue, const std::optional<QString> &current,
                                                   const QString &language)
{
    QStringList files;
    // The duplicate check is case-sensitive: "de1" and "DE1" would both be kept.
    auto add = [&files](const QString &file) {
        if (!file.trimmed().isEmpty() && !files.contains(file))
            files.append(file);
    };
    for (const QString &file : catalogue)
        add(file);
    if (current)
        add(current->trimmed());
    // The default is never blank, so the result always has at least one entry; the sight-words
    // dialog relies on this when it takes files.first().
    add(language.toLower() == QLatin1String("afrikaans") ? QStringLiteral("DA1") : QStringLiteral("DE1"));
    // Names that differ only in case keep the order in which they were added. Catalogue "b2", "A1"
    // with current "A1" and English gives A1, b2, DE1.
    std::stable_sort(files.begin(), files.end(), [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    return files;
}

QCoro::Task<QStringList> LessonWritingAndAdjust::loadSpellingWords()
{
    const std::optional<QString> centre = m_state.splPath;
    // A custom list comes first, and the built-in one is tried only if loading it throws. A custom
    // file that loads but holds no words is returned as an empty list.
    if (centre && !centre->isEmpty()) {
        std::exception_ptr failure;
        try {
            co_return parseSplWords(co_await StoryFileLoader::loadText(*centre));
        } catch (...) {
            failure = std::current_exception();
        }
        qCWarning(lcPlay).noquote() << QStringLiteral("⚠️ Failed to load custom SPL %1: %2").arg(*centre, lwaError(failure));
    }
    const QString builtIn = resolveSpellingAssetPath(m_state.language, m_state.level, m_state.story.value_or(QString()));
    std::exception_ptr failure;
    // Only the extension changes case, for file systems that tell "STORY12.SPL" from
    // "STORY12.spl". If both attempts fail, the warning carries the error of the second.
    for (const QString &path : {builtIn, QString(builtIn).replace(QLatin1String(".SPL"), QLatin1String(".spl"))}) {
        try {
            co_return parseSplWords(co_await StoryFileLoader::loadText(path));
        } catch (...) {
            failure = std::current_exception();
        }
    }
    qCWarning(lcPlay).noquote() << QStringLiteral("Could not load spelling words from %1: %2").arg(builtIn, lwaError(failure));
    co_return QStringList();
}

// Yields true only when the learner marked the words as completed and this object survived the
// saving. Closing the dialog or going to spelling yields false.
QCoro::Task<bool> LessonWritingAndAdjust::openWritingWordsPrompt()
{
    QPointer<LessonWritingAndAdjust> self(this);
    // Fetched before the dialog opens, so the result row written later belongs to the session in
    // which the prompt was started.
    const QString sessionId = co_await m_steps.ensureSessionId();
    if (!self)
        co_return false;
    const QStringList words = co_await loadSpellingWords();
    if (!self || !isOpen())
        co_return false;

    // The shortcut to spelling is offered only when spelling is among this lesson's required
    // sections.
    const bool offerSpelling = m_steps.requiredProgressIndices().contains(lessonSectionProgressIndex(LessonSection::spelling));
    const WritingWordsDialog::Choice choice = co_await WritingWordsDialog::ask(
        new WritingWordsDialog(m_state.displayStory(), words, offerSpelling, dialogParent()));
    if (!self)
        co_return false;

    if (choice == WritingWordsDialog::Choice::openSpelling) {
        if (isOpen())
            co_await m_launches.openSpelling();
        // False even after spelling was opened, because the writing itself has not been marked as
        // done.
        co_return false;
    }
    if (choice != WritingWordsDialog::Choice::completed)
        co_return false;

    // This row records completion, not a graded test: the score is fixed at 1.0 with zero
    // questions, and the ticks in the word list are not recorded. A lesson without a story gets a
    // null there.
    const QVariantMap row{
        {QStringLiteral("student_slug"), m_state.resolvedStudentSlug()},
        {QStringLiteral("type"), QStringLiteral("write_words_done")},
        {QStringLiteral("story"), m_state.story ? QVariant(*m_state.story) : QVariant()},
        {QStringLiteral("story_label"), m_state.displayStory()},
        {QStringLiteral("date_taken"), Clock::now().toString(Qt::ISODateWithMs)},
        {QStringLiteral("score"), 1.0},
        {QStringLiteral("session_id"), sessionId},
        {QStringLiteral("total_questions"), 0},
        {QStringLiteral("correct_answers"), 0},
    };
    std::exception_ptr rowFailure;
    try {
        co_await ResultRows::replaceResultForSession({QStringLiteral("write_words_done")}, row);
    } catch (...) {
        rowFailure = std::current_exception();
    }
    // Logging uses only local values, so it can come before the check that this object still
    // exists. A failed row does not stop the reward from being saved below.
    if (rowFailure)
        qCWarning(lcPlay).noquote() << QStringLiteral("Failed to log write_words_done: %1").arg(lwaError(rowFailure));
    if (!self)
        co_return false;

    const SectionRewardFeedback feedback = co_await m_start.saveSectionReward(QStringLiteral("writing"));
    if (!self)
        co_return false;
    // A closed player only loses the result dialog. The method still yields true, since the reward
    // step has already run.
    if (isOpen())
        co_await WritingResultDialog::show(new WritingResultDialog(feedback, int(words.size()), dialogParent()));
    co_return true;
}

QCoro::Task<bool> LessonWritingAndAdjust::openPracticeSpelling()
{
    QPointer<LessonWritingAndAdjust> self(this);
    if (!isHomeTask()) {
        const std::optional<FlashTimeDialog::Choice> choice = co_await FlashTimeDialog::ask(new FlashTimeDialog(
            QStringLiteral("Practice Spelling Speed"), QStringLiteral("Start Practice"), lwaClampMs(m_state.practiceSpellingMs),
            {}, QString(), dialogParent()));
        // Cancelling leaves the stored speed as it was and starts nothing.
        if (!self || !choice)
            co_return false;
        // State and controller are both updated before the save is awaited, so neither still holds
        // the old speed while it runs.
        m_state.practiceSpellingMs = choice->ms;
        m_steps.progressCtrl()->setPracticeSpellingMs(choice->ms);
        co_await m_steps.saveProgress();
        if (!self)
            co_return false;
    }
    // The player may have been closed during the dialog or the save; the new speed is kept, but no
    // section opens.
    if (!isOpen())
        co_return false;
    co_return co_await m_launches.openPracticeSpellingScreen();
}

QCoro::Task<bool> LessonWritingAndAdjust::openPerceptSpellingAdvancedAdjustAndStart()
{
    QPointer<LessonWritingAndAdjust> self(this);
    if (!isHomeTask()) {
        const QStringList catalogue = co_await StudentAssetUtils::getPerceptSpellingAdvStories(m_state.language);
        if (!self)
            co_return false;
        const QStringList files = sightWordFiles(catalogue, m_state.perceptSpellingAdvFile, m_state.language);
        // sightWordFiles adds the current file trimmed, so the name must be trimmed here too for
        // the lookup below to find it. With no current file, the first entry is preselected.
        const QString current = m_state.perceptSpellingAdvFile.value_or(QString()).trimmed();
        const QString selected = files.contains(current) ? current : files.first();
        const std::optional<FlashTimeDialog::Choice> choice = co_await FlashTimeDialog::ask(
            new FlashTimeDialog(QStringLiteral("B.A.B.E.s (Sight Words)"), QStringLiteral("Start B.A.B.E.s"),
                                lwaClampMs(m_state.perceptSpellingAdvMs), files, selected, dialogParent()));
        if (!self || !choice)
            co_return false;
        co_await persistBabeLaunchSettings(choice->file, choice->ms);
        if (!self)
            co_return false;
    }
    if (!isOpen())
        co_return false;
    co_return co_await m_launches.openPerceptSpellingAdvanced();
}

// `file` is taken by value because it is used again after the first wait. A failing progress save
// is not caught here and reaches the caller, unlike a failing file row.
QCoro::Task<> LessonWritingAndAdjust::persistBabeLaunchSettings(QString file, int ms)
{
    QPointer<LessonWritingAndAdjust> self(this);
    m_state.perceptSpellingAdvFile = file;
    m_state.perceptSpellingAdvMs = ms;
    m_steps.progressCtrl()->setPerceptSpellingAdvLaunchSettings(file, ms);
    co_await m_steps.saveProgress();
    if (!self)
        co_return;
    // Without a learner slug there is nobody to store the file row for, so the choice stays in the
    // player and its progress record only.
    const QString slug = m_state.resolvedStudentSlug().trimmed();
    if (slug.isEmpty())
        co_return;
    std::exception_ptr failure;
    try {
        co_await SelectedFileRows::upsertSelectedFile(QStringLiteral("percept_spelling_adv"), file, m_state.language, slug, ms);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        qCWarning(lcPlay).noquote() << QStringLiteral("Failed to persist B.A.B.E.s selection locally: %1").arg(lwaError(failure));
}

#include "moc_lesson_writing_and_adjust.cpp"
