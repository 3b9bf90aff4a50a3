/*
 * Holds the live progress records of the process, one per scope string, and passes each change
 * through replace(), which stores a new record and then emits changed(). playProgressProvider()
 * creates a holder at the first request and hands out the same pointer afterwards, so callers that
 * name the same scope share one record and its signal. The scope text keeps a learner's home
 * tasks, section selections and plain lesson apart, and the preference key is derived from it.
 */
#include "features/lessons/player/state/play_progress_controller.h"

#include "core/values/lesson_sections.h"

#include <QHash>
#include <QJsonObject>
#include <QUuid>

#include <memory>

namespace {

using ProgressHolders = QHash<QString, std::shared_ptr<PlayProgressController>>;

// Never destroyed: holders live for the whole run, past the application object.
ProgressHolders &progressHolders()
{
    static auto *s_holders = new ProgressHolders();
    return *s_holders;
}

} // namespace

PlayProgressController::PlayProgressController(PlayProgressState initialState, QObject *parent)
    : QObject(parent), m_state(std::move(initialState))
{
}

void PlayProgressController::reset()
{
    replace(PlayProgressState::initial(newLessonSessionId()));
}

void PlayProgressController::hydrateFromPrefs(const QJsonObject &json)
{
    replace(PlayProgressState::fromJson(json, newLessonSessionId()));
}

void PlayProgressController::setSessionId(const QString &sessionId)
{
    if (sessionId.isEmpty())
        return;
    // Ids that differ only in outer spaces are the same lesson: "s1" after " s1 " keeps the done
    // flags, and the newly given text is stored.
    if (sessionId.trimmed() == m_state.sessionId().trimmed()) {
        replace(m_state.copyWith({.sessionId = sessionId}));
        return;
    }
    // Another lesson: the done flags of the last one have no results under this id.
    replace(m_state.copyWith({.done = QList<bool>(PlayProgressState::kSlotCount, false), .sessionId = sessionId}));
}

void PlayProgressController::resumeOrStart(const QString &sessionId)
{
    // Both a done flag and a usable id are needed to go on with the held lesson. Flags under a
    // blank id do not count, and setSessionId() then clears them.
    if (m_state.done().contains(true) && !m_state.sessionId().trimmed().isEmpty())
        return;
    setSessionId(sessionId);
}

void PlayProgressController::markDone(int progressIndex)
{
    if (progressIndex < 0 || progressIndex >= m_state.done().size())
        return;
    QList<bool> done = m_state.done();
    // Marking a slot that is already set still replaces the record and emits changed().
    done[progressIndex] = true;
    replace(m_state.copyWith({.done = done}));
}

void PlayProgressController::setXpEarned(qint64 xp)
{
    replace(m_state.copyWith({.lastXpEarned = xp}));
}

void PlayProgressController::setQuestsCompletedToday(qint64 count)
{
    replace(m_state.copyWith({.questsCompletedToday = count}));
}

void PlayProgressController::setPracticeSpellingMs(qint64 ms)
{
    replace(m_state.copyWith({.practiceSpellingMs = ms}));
}

void PlayProgressController::setPerceptSpellingAdvLaunchSettings(const QString &file, qint64 ms)
{
    const bool clear = file.trimmed().isEmpty();
    PlayProgressState::Changes changes{.perceptSpellingAdvMs = ms, .clearPerceptSpellingAdvFile = clear};
    if (!clear)
        changes.perceptSpellingAdvFile = file;
    // The duration is stored in both cases; a blank file clears only the file field.
    replace(m_state.copyWith(changes));
}

void PlayProgressController::replace(PlayProgressState next)
{
    // Stored before the signal goes out, so a slot that reads state() sees the new record.
    m_state = std::move(next);
    emit changed();
}

QString newLessonSessionId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

PlayProgressController *playProgressProvider(const QString &scope)
{
    ProgressHolders &holders = progressHolders();
    auto found = holders.constFind(scope);
    if (found != holders.constEnd())
        return found->get();
    auto holder = std::make_shared<PlayProgressController>(PlayProgressState::initial(newLessonSessionId()));
    holders.insert(scope, holder);
    // The hash owns the holder through the shared_ptr. The raw pointer stays valid when the hash
    // grows, because only the shared_ptr moves.
    return holder.get();
}

void resetPlayProgressProviderForTests()
{
    progressHolders().clear();
}

QString playProgressScope(const QString &slug, const QString &homeTaskId, const std::optional<QStringList> &sections)
{
    const QString task = homeTaskId.trimmed();
    // A home task outranks a selection: slug "ann" with task " 42 " gives "ann:home:42", whatever
    // the sections are.
    if (!task.isEmpty())
        return slug + QStringLiteral(":home:") + task;
    if (sections) {
        // A selection that yields no parsed list falls through to the plain slug and so shares the
        // record of the whole lesson.
        if (const std::optional<QStringList> ordered = parseLessonSections(QVariant(*sections)))
            return slug + QStringLiteral(":lesson:") + ordered->join(QLatin1Char(','));
    }
    return slug;
}

QString playProgressKey(const QString &scope)
{
    return QStringLiteral("play_progress_") + scope;
}

#include "moc_play_progress_controller.cpp"
