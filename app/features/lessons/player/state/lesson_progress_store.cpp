/*
 * Moves one lesson's progress between the in-memory holder for its scope and a JSON string in the
 * preferences. The scope text, built from the player state, picks both the holder and the
 * preference key, and it is worked out again at each call, so it follows a change of learner, home
 * task or section selection. A load runs from preferences through the parser into the holder, then
 * into the player state, and ends with a save; a save runs from the holder to compact JSON.
 * Exceptions inside save, load and clear end as log warnings, so a caller awaiting them carries
 * on.
 */
#include "features/lessons/player/state/lesson_progress_store.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "core/values/lesson_sections.h"
#include "features/lessons/player/lesson_player_state.h"
#include "features/lessons/player/state/play_progress_controller.h"
#include "platform/preferences.h"
#include "core/utils/json_read.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <limits>

namespace {

// The key progressKey() yields for a learner with neither slug nor id in a plain lesson: the scope
// "unknown" behind the prefix "play_progress_". loadProgress() moves a record found here to the
// learner's own key.
const QString kLegacyProgressKey = QStringLiteral("play_progress_unknown");

int clampedMs(qint64 ms)
{
    // Clamped while still 64 bits wide, since the cast alone would not keep a larger value:
    // 3000000000 becomes 2147483647 and -5 becomes 0.
    return static_cast<int>(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max()));
}

} // namespace

LessonProgressStore::LessonProgressStore(LessonPlayerState &state, Preferences &preferences)
    : m_state(state), m_preferences(preferences)
{
}

QString LessonProgressStore::progressSlug() const
{
    // Blank text falls through to the next source, so a slug made of spaces never becomes a scope
    // of its own.
    const QString slug = textOf(m_state.student.value(QStringLiteral("slug"))).trimmed();
    if (!slug.isEmpty())
        return slug;
    const QString studentId = m_state.studentId.trimmed();
    if (!studentId.isEmpty())
        return studentId;
    return QStringLiteral("unknown");
}

QString LessonProgressStore::progressScope() const
{
    // A missing home task id goes in as an empty string, which playProgressScope() takes as no
    // home task.
    return playProgressScope(progressSlug(), m_state.homeTaskId.value_or(QString()), m_state.lessonSections);
}

QString LessonProgressStore::progressKey() const
{
    return playProgressKey(progressScope());
}

PlayProgressState LessonProgressStore::progressRead() const
{
    // Returned by value, so a later replace() in the holder does not alter the record the caller
    // is working with.
    return progressCtrl()->state();
}

PlayProgressController *LessonProgressStore::progressCtrl() const
{
    return playProgressProvider(progressScope());
}

QString LessonProgressStore::sessionId() const
{
    return progressRead().sessionId();
}

namespace {
// The lesson goes on while the file takes the progress; only what it took is reported saved.
QCoro::Task<> reportSaved(SharedResult<> written, QString key, QString sessionId)
{
    try {
        // The key and session id were passed by value because saveProgress() does not wait for
        // this coroutine, and its locals may be gone when the write ends.
        co_await written;
        qCInfo(lcPlay).noquote() << QStringLiteral("Play progress saved for %1 (session=%2)").arg(key, sessionId);
    } catch (...) {
        qCWarning(lcPlay).noquote() << QStringLiteral("_saveProgress failed: ") + describeError(std::current_exception());
    }
}
} // namespace

QCoro::Task<> LessonProgressStore::saveProgress()
{
    try {
        const QString key = progressKey();
        const PlayProgressState state = progressRead();
        m_preferences.setString(key, QString::fromUtf8(QJsonDocument(state.toJson()).toJson(QJsonDocument::Compact)));
        // Launched, not awaited: the caller goes on at once, and a failed write is logged by
        // reportSaved() instead of the catch below.
        ErrorZone::launch(reportSaved(m_preferences.written(), key, state.sessionId()));
    } catch (...) {
        qCWarning(lcPlay).noquote() << QStringLiteral("_saveProgress failed: ") + describeError(std::current_exception());
    }
    co_return;
}

QCoro::Task<> LessonProgressStore::loadProgress()
{
    try {
        const QString key = progressKey();
        const bool homeTask = !m_state.homeTaskId.value_or(QString()).trimmed().isEmpty();
        const bool selection = m_state.lessonSections && !m_state.lessonSections->isEmpty();
        // Only a known learner's plain lesson takes over the legacy record, since a home task or a
        // selection has a scope of its own. For "unknown" both keys would be the same, and the
        // remove() below would delete the very record to be loaded.
        if (progressSlug() != QLatin1String("unknown") && !homeTask && !selection) {
            const std::optional<QString> legacy = m_preferences.getString(kLegacyProgressKey);
            if (legacy) {
                // A record already under the learner's own key wins. The legacy one is removed
                // either way, so a second learner does not inherit it.
                if (!m_preferences.contains(key))
                    m_preferences.setString(key, *legacy);
                m_preferences.remove(kLegacyProgressKey);
            }
        }

        const std::optional<QString> saved = m_preferences.getString(key);
        // With nothing saved, the holder keeps what it has, which for a new scope is the initial
        // record.
        if (!saved)
            co_return;
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(saved->toUtf8(), &parseError);
        // The throw is caught at the end of this method, so unreadable text leaves the holder
        // untouched and shows only in the log.
        if (parseError.error != QJsonParseError::NoError)
            throw FormatException(QStringLiteral("saved play progress is no JSON: ") + parseError.errorString());
        if (!document.isObject())
            co_return;
        PlayProgressController *controller = progressCtrl();
        controller->hydrateFromPrefs(document.object());
        applyRestoredLaunchChoices(controller->state());
        // Stores the record in its normalised form. Without this, a saved record with a blank
        // session id would get a different new id at the next load in a later run.
        co_await saveProgress();
    } catch (...) {
        qCWarning(lcPlay).noquote() << QStringLiteral("_loadProgress failed: ") + describeError(std::current_exception());
    }
}

void LessonProgressStore::applyRestoredLaunchChoices(const PlayProgressState &restored)
{
    // Zero, negative and missing durations leave the player state's own value in place. The test
    // also proves that the optional is set before the next line dereferences it.
    if (restored.practiceSpellingMs().value_or(0) > 0)
        m_state.practiceSpellingMs = clampedMs(*restored.practiceSpellingMs());
    if (restored.perceptSpellingAdvMs().value_or(0) > 0)
        m_state.perceptSpellingAdvMs = clampedMs(*restored.perceptSpellingAdvMs());
    const QString file = restored.perceptSpellingAdvFile().value_or(QString());
    if (!file.trimmed().isEmpty())
        m_state.perceptSpellingAdvFile = file;
}

QCoro::Task<> LessonProgressStore::clearProgress()
{
    try {
        const QString key = progressKey();
        m_preferences.remove(key);
        // The legacy record has to go too, or the next loadProgress() could copy it back under the
        // key just cleared.
        m_preferences.remove(kLegacyProgressKey);
        progressCtrl()->reset();
        qCInfo(lcPlay).noquote() << QStringLiteral("Cleared play progress for %1").arg(key);
    } catch (...) {
        qCWarning(lcPlay).noquote() << QStringLiteral("_clearProgress failed: ") + describeError(std::current_exception());
    }
    co_return;
}

QCoro::Task<QString> LessonProgressStore::ensureSessionId()
{
    const QString current = sessionId().trimmed();
    if (!current.isEmpty())
        co_return current;
    const QString fresh = newLessonSessionId();
    // The held id is blank here, so setSessionId() sees another lesson and also clears the done
    // flags.
    progressCtrl()->setSessionId(fresh);
    // A failed save is only logged, so the new id is returned and stays in the holder even then.
    co_await saveProgress();
    co_return fresh;
}

QList<int> LessonProgressStore::requiredProgressIndices() const
{
    // No selection is passed as an invalid QVariant, which keeps it distinct from a selection that
    // is an empty list.
    const QVariant selection = m_state.lessonSections ? QVariant(*m_state.lessonSections) : QVariant();
    QList<int> indices;
    for (LessonSection section : resolveLessonSections(selection, m_state.ticketSelected))
        indices.append(lessonSectionProgressIndex(section));
    return indices;
}

bool LessonProgressStore::lessonComplete() const
{
    return areLessonActivitiesComplete(progressRead().done(), requiredProgressIndices());
}
