#pragma once

#include <QString>

#include <optional>

// What the result screen shows of a finished, saved stage game.
struct ArcadeStageCompletion
{
    // The journal's scope key, the player id and the session id, joined by ":"; it keys the
    // result screen.
    QString id;
    int stars = 0;
    qint64 xpAwarded = 0;
    // Thousandths of a Revez.
    qint64 revezUnitsAwarded = 0;
    bool rewardConfirmed = false;
    // The next stage exists, was not playable before this game and is now.
    bool nextNewlyUnlocked = false;
    // The next stage exists and is playable now.
    bool nextReady = false;
    std::optional<double> accuracy;
    // Timed memory stages only, both in ms.
    std::optional<qint64> timeTargetMs;
    std::optional<qint64> timeUsedMs;

    bool operator==(const ArcadeStageCompletion &) const = default;
};
