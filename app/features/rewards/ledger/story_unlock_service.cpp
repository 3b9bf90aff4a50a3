/*
 * Finds the next story from the level's ordered slugs, loading the following level only when the
 * current list is used up. An empty list at either step means nothing is unlocked.
 */
#include "features/rewards/ledger/story_unlock_service.h"

#include <algorithm>

const UnlockResult &UnlockResult::empty()
{
    static const UnlockResult nothing;
    return nothing;
}

const StoryUnlockService &StoryUnlockService::shared()
{
    static const StoryUnlockService service;
    return service;
}

QCoro::Task<UnlockResult> StoryUnlockService::unlockNextStory(int level, QString currentStory, StoryLoader loader,
                                                              int storedIndex) const
{
    const QStringList stories = co_await loader(level);
    if (stories.isEmpty())
        co_return UnlockResult::empty();

    const QString wanted = currentStory.toUpper();
    const auto found = std::find_if(stories.begin(), stories.end(),
                                    [&wanted](const QString &slug) { return slug.toUpper() == wanted; });
    const int length = int(stories.size());
    const int position = found != stories.end() ? int(found - stories.begin()) : std::clamp(storedIndex, 0, length - 1);
    // The result never falls behind the stored index. Among 5 stories, a current story at 1 with
    // stored index 3 gives 3; an unknown current story with stored index 3 counts as position 3
    // and gives 4. A current story at 4 gives 5, the list's length, which leads to the next level.
    const int candidate = std::clamp(std::max(position + 1, storedIndex), 0, length);
    if (candidate < length) {
        UnlockResult result;
        result.unlocked = true;
        result.level = level;
        result.storySlug = stories.at(candidate);
        result.storyIndex = candidate;
        co_return result;
    }

    const QStringList nextLevel = co_await loader(level + 1);
    if (nextLevel.isEmpty())
        co_return UnlockResult::empty();
    UnlockResult result;
    result.unlocked = true;
    result.levelUp = true;
    result.level = level + 1;
    result.storySlug = nextLevel.first();
    result.storyIndex = 0;
    co_return result;
}
