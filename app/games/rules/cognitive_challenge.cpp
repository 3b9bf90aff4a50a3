/*
 * Numbers the track and level pairs row by row: track 3, level 2 gives 12.
 */
#include "games/rules/cognitive_challenge.h"

#include "core/app_exception.h"

int CognitiveChallenge::stepFor(int track, int level)
{
    if (track < 1 || track > 5 || level < 1 || level > 5)
        throw ArgumentError(QStringLiteral("Invalid cognitive track"));
    return track * 5 + level - 5;
}
