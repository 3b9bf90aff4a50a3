/*
 * Holds the fixed choices, each list built on its first call and returned by reference from then
 * on. Their order matters elsewhere: the first entry of each is the starting choice, and the level
 * screen uses list positions as row numbers.
 */
#include "features/arcade/rocket_run/rocket_run_models.h"

const QList<GameLevel> &rocketRunLevels()
{
    static const QList<GameLevel> levels{{QStringLiteral("easy"), QStringLiteral("Level 1: Easy"), 1},
                                         {QStringLiteral("medium"), QStringLiteral("Level 2: Medium"), 2},
                                         {QStringLiteral("hard"), QStringLiteral("Level 3: Hard"), 3}};
    return levels;
}

const QList<LanguageOption> &rocketRunLanguages()
{
    // The calibration screen matches these codes against the language of the reading passages, so
    // both must use the same spelling.
    static const QList<LanguageOption> languages{{QStringLiteral("en"), QStringLiteral("English")},
                                                 {QStringLiteral("af"), QStringLiteral("Afrikaans")}};
    return languages;
}

const QList<StoryInfo> &rocketRunStories()
{
    static const QList<StoryInfo> stories{
        {QStringLiteral("story1"), QStringLiteral("Zoralune Dawn"), QStringLiteral("Yarla preps her rocket for liftoff.")},
        {QStringLiteral("story2"), QStringLiteral("Meteor Maze"), QStringLiteral("Dodging meteors to reach Zedevudav.")}};
    return stories;
}
