#pragma once

#include "features/arcade/hub/platform/models/arcade_game_session.h"

struct BeeRound;

// A finished bee round as the hub saves it: "spelling_bee" at the selection's level (1..13), in
// "af" for an Afrikaans selection, else "en".
ArcadeGameSession beeGameCapture(const BeeRound &round, const QString &playerId, ArcadeTime now);
