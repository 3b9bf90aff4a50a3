#pragma once

#include "features/lessons/player/state/play_progress_state.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QJsonObject;

// The holder of one progress scope's record. Every operation replaces the whole record and
// emits changed(); an ignored operation emits nothing.
class PlayProgressController : public QObject
{
    Q_OBJECT
public:
    explicit PlayProgressController(PlayProgressState initialState, QObject *parent = nullptr);

    const PlayProgressState &state() const { return m_state; }

    // The initial record under a new session id.
    void reset();
    // The saved record; a new session id stands in for a blank one. Throws FormatException for
    // a record whose "done" is no list, leaving the held record as it was.
    void hydrateFromPrefs(const QJsonObject &json);
    // An empty id is ignored. Another id starts a new lesson: no section done; the same id (a
    // reopened lesson) keeps the progress.
    void setSessionId(const QString &sessionId);
    // A launch's session id: taken as setSessionId() does while no section of the held lesson is
    // done; a lesson left in the middle goes on under its own id, which its results carry.
    void resumeOrStart(const QString &sessionId);
    // A slot outside 0..8 is ignored.
    void markDone(int progressIndex);
    void setXpEarned(qint64 xp);
    void setQuestsCompletedToday(qint64 count);
    void setPracticeSpellingMs(qint64 ms);
    // A file that is blank once trimmed clears the saved file; any other is kept as given.
    void setPerceptSpellingAdvLaunchSettings(const QString &file, qint64 ms);

signals:
    void changed();

private:
    void replace(PlayProgressState next);

    PlayProgressState m_state;
};

// A new lesson session id: a version 4 UUID as text without braces.
QString newLessonSessionId();

// The process-wide holder of a progress scope, created on first use with a new session id and
// kept for the rest of the run.
PlayProgressController *playProgressProvider(const QString &scope);
// Tests: forgets every holder (pointers handed out before become invalid).
void resetPlayProgressProviderForTests();

// "<slug>:home:<trimmed task>" for a home task, else "<slug>:lesson:<ids>" for a selection (ids
// in the fixed section order), else the slug.
QString playProgressScope(const QString &slug, const QString &homeTaskId,
                          const std::optional<QStringList> &sections);
// The preference key of a scope's saved record.
QString playProgressKey(const QString &scope);
