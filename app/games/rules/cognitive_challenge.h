#pragma once

// The difficulty of the cognitive mission games, one step per track and level.
class CognitiveChallenge
{
public:
    // track × 5 + level − 5 (1 to 25) for a track and a level each 1 to 5. Throws ArgumentError
    // "Invalid cognitive track" for anything else.
    static int stepFor(int track, int level);
};
