#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

struct UnlockResult
{
    bool unlocked = false;
    bool levelUp = false;
    int level = 0;
    std::optional<QString> storySlug;
    int storyIndex = 0;

    // Nothing unlocked.
    static const UnlockResult &empty();
};

// Picks the story to unlock after a lesson: the next story of the level, or the first story of the
// next level. Stateless; storing the unlock is the caller's task.
class StoryUnlockService
{
public:
    // The ordered story slugs of a level.
    using StoryLoader = std::function<QCoro::Task<QStringList>(int level)>;

    static const StoryUnlockService &shared();

    QCoro::Task<UnlockResult> unlockNextStory(int level, QString currentStory, StoryLoader loader,
                                              int storedIndex) const;
};
