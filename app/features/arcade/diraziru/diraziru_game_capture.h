#pragma once

#include "features/arcade/hub/platform/models/arcade_game_session.h"

struct ArcadeGameResult;

inline const QString kDiraziruMissingSessionId = QStringLiteral("The word mystery result has no session id.");
inline const QString kDiraziruMissingWordsSolved =
    QStringLiteral("The ten-word stage result has no solved word count.");

// A finished word mystery as the hub saves it: "hangman", scored by its ten-word stage when the
// result is one. FormatException without the extra map's "sessionId", or in a ten-word stage
// without "wordsSolved".
ArcadeGameSession diraziruGameCapture(const ArcadeGameResult &result, int launchLevel, const QString &playerId,
                                      const QString &language, ArcadeTime now);
