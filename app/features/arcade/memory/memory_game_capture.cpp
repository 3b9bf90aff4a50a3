/*
 * Turns a finished memory result into the hub's session record. Counts, level and accuracy are
 * filled the same way for all boards, while the content version and the extra metrics depend on
 * the timed challenge.
 */
#include "features/arcade/memory/memory_game_capture.h"

#include "features/arcade/hub/platform/launch/arcade_game_captures.h"
#include "features/arcade/memory/memory_result.h"
#include "features/services/game_kit/rules/memory_timed_challenge.h"

ArcadeGameSession memoryGameCapture(const MemoryResult &result, const QString &sessionId, MemoryCardMode cardMode,
                                    const QString &playerId, const QString &language, ArcadeTime now)
{
    ArcadeGameCapture capture(sessionId, playerId, QStringLiteral("memory_match"), now);
    // Whole seconds scaled up, so the value always ends in 000; the finer challenge time has its
    // own metric below.
    capture.durationMs = qint64(result.timeSeconds()) * 1000;
    capture.difficulty = result.level();
    capture.correct = result.pairs();
    // Each pair takes one matching move and the other moves are misses: 8 pairs in 12 moves give
    // 4.
    capture.incorrect = result.moves() - result.pairs();
    capture.attempts = result.moves();
    capture.level = result.level();
    capture.accuracy = result.accuracy();
    capture.skills = {{QStringLiteral("visual_memory"), result.accuracy()}};
    capture.language = language;
    if (result.timed()) {
        capture.metrics.append({QStringLiteral("memoryTimedStep"), qint64(*result.challengeStep())});
        if (result.challengeVersion() == MemoryTimedChallenge::kVersion3)
            capture.metrics.append({QStringLiteral("memoryTimedPhase"), qint64(result.challengePhase())});
        capture.contentVersion = result.challengeVersion();
    } else {
        capture.contentVersion = QStringLiteral("memory-match-v1:") + memory_card_mode::id(cardMode);
    }
    // Tested apart from the timed branch: the metric depends only on the result holding a value.
    if (const std::optional<qint64> elapsed = result.challengeElapsedMs())
        capture.metrics.append({QStringLiteral("memoryTimedElapsedMs"), *elapsed});
    return capture.build();
}
