#pragma once

#include "features/lessons/player/state/play_progress_state.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

struct LessonPlayerState;
class PlayProgressController;
class Preferences;

// The lesson player's progress steps over its state record: where the lesson's progress is kept,
// and its save, load and clear. Failures of the store are logged and never thrown; the held
// record then stays as it was.
class LessonProgressStore
{
public:
    // Both must outlive the steps; the app passes Preferences::instance().
    LessonProgressStore(LessonPlayerState &state, Preferences &preferences);

    // The learner record's "slug", else the student id, else "unknown".
    QString progressSlug() const;
    QString progressScope() const;
    QString progressKey() const;
    PlayProgressState progressRead() const;
    PlayProgressController *progressCtrl() const;
    QString sessionId() const;

    QCoro::Task<> saveProgress();
    // Restores the saved record (moving a legacy record first) and applies its launch choices.
    QCoro::Task<> loadProgress();
    // Forgets the saved record and starts a new one under a new session id.
    QCoro::Task<> clearProgress();
    // The session id, trimmed; a blank one is replaced by a new id, which is saved.
    QCoro::Task<QString> ensureSessionId();

    // The progress slots of the sections the lesson requires, in section order.
    QList<int> requiredProgressIndices() const;
    bool lessonComplete() const;

private:
    void applyRestoredLaunchChoices(const PlayProgressState &restored);

    LessonPlayerState &m_state;
    Preferences &m_preferences;
};
