#pragma once

#include "features/arcade/hub/platform/models/arcade_game_session.h"
#include "features/services/game_kit/rules/memory_level_config.h"

class MemoryResult;

// A finished memory board as the hub saves it: "memory_match" at the board's level, with the timed
// challenge's step, phase and time when it was one.
ArcadeGameSession memoryGameCapture(const MemoryResult &result, const QString &sessionId, MemoryCardMode cardMode,
                                    const QString &playerId, const QString &language, ArcadeTime now);
