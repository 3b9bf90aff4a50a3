/*
 * Maps a bee round onto an ArcadeGameCapture and builds the session from it; the counts cover the
 * round's whole word list, so a word without an answer counts as incorrect.
 */
#include "features/arcade/spelling_bee/bee_game_capture.h"

#include "features/arcade/hub/platform/launch/arcade_game_captures.h"
#include "features/arcade/spelling_bee/bee_round.h"

#include <algorithm>

ArcadeGameSession beeGameCapture(const BeeRound &round, const QString &playerId, ArcadeTime now)
{
    ArcadeGameCapture capture(round.sessionId, playerId, QStringLiteral("spelling_bee"), now);
    const qint64 words = round.words.size();
    const qint64 correct = round.correct();
    capture.durationMs = round.elapsedMs;
    capture.difficulty = std::clamp(round.selection.level, 1, 13);
    capture.correct = correct;
    capture.incorrect = words - correct;
    capture.attempts = words;
    // Without words the accuracy stays unset instead of dividing by zero, and the skill below
    // reads 0.0. With 7 right of 10 it is 0.7, beside 3 incorrect.
    if (words > 0)
        capture.accuracy = double(correct) / double(words);
    capture.skills = {{QStringLiteral("spelling"), capture.accuracy.value_or(0.0)}};
    if (round.selection.expert)
        capture.metrics.append({QStringLiteral("expert"), qint64(1)});
    capture.language = round.selection.afrikaans() ? QStringLiteral("af") : QStringLiteral("en");
    capture.contentVersion = QStringLiteral("bee-v1:") + round.selection.key();
    return capture.build();
}
