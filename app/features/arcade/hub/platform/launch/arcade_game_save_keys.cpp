/*
 * Adds launch details to a finished game and works out what its result shows. The functions that
 * write keys go through one helper, which edits the game's JSON map and parses it back into a new
 * session, leaving the one passed in unchanged. The selection check only compares and throws, and
 * the completion step reads the saved game together with the ladder before and after the save.
 */
#include "features/arcade/hub/platform/launch/arcade_game_save_keys.h"

#include "core/app_exception.h"
#include "features/services/game_kit/rules/memory_timed_challenge.h"
#include "core/utils/ordered_json.h"

#include <QSet>

#include <functional>

namespace arcade_game_save {

namespace {

const QString kExtraMetrics = QStringLiteral("extraMetrics");

// The game rebuilt from its JSON form after `change`, so every rule of a round applies again.
ArcadeGameSession rebuilt(const ArcadeGameSession &game, const std::function<void(QVariantMap &)> &change)
{
    QVariantMap map = game.toJson().toVariantMap();
    change(map);
    return ArcadeGameSession::fromJson(map);
}

void setMetric(QVariantMap &map, const QString &name, const QVariant &value)
{
    // The nested map comes out as a copy, so it has to be put back for the change to count;
    // metrics already there are kept.
    QVariantMap metrics = map.value(kExtraMetrics).toMap();
    metrics.insert(name, value);
    map.insert(kExtraMetrics, metrics);
}

} // namespace

ArcadeGameSession stamped(const ArcadeGameSession &game, const QString &appVersion, const QString &deviceType)
{
    return rebuilt(game, [&](QVariantMap &map) {
        // Emptiness is tested on the original game, so values it already carries survive a second
        // stamping.
        if (game.appVersion().isEmpty())
            map.insert(QStringLiteral("appVersion"), appVersion);
        if (game.deviceType().isEmpty())
            map.insert(QStringLiteral("deviceType"), deviceType);
    });
}

ArcadeGameSession withPack(const ArcadeGameSession &game, const ArcadePackActivity &pack)
{
    return rebuilt(game, [&](QVariantMap &map) {
        map.insert(QStringLiteral("packId"), pack.packId);
        map.insert(QStringLiteral("packSessionId"), pack.packSessionId);
        map.insert(QStringLiteral("packActivityIndex"), pack.packActivityIndex);
    });
}

ArcadeGameSession withAdventureTrail(const ArcadeGameSession &game, const QList<ArcadeGameSession> &earlier)
{
    // Starts with this game, whatever its own metrics say. As a set it ignores replays: two
    // earlier word_rocket rounds and one meteor_maths complete the trail only when this game is
    // alien_riddles.
    QSet<QString> trail{game.gameId()};
    for (const ArcadeGameSession &round : earlier) {
        if (round.extraMetricIs(QStringLiteral("yarlaStarTrail"), 1))
            trail.insert(round.gameId());
    }
    const bool completed = std::all_of(kTrailGames.cbegin(), kTrailGames.cend(),
                                       [&trail](const QString &id) { return trail.contains(id); });
    return rebuilt(game, [&](QVariantMap &map) {
        setMetric(map, QStringLiteral("yarlaStarTrail"), qint64(1));
        if (completed)
            setMetric(map, QStringLiteral("adventureCompleted"), qint64(1));
    });
}

void checkStageSelection(const ArcadeGameSession &game, const QString &launchedGameId, const QString &launchLanguage,
                         const ArcadeStageSaveKeys &keys)
{
    if (game.gameId() != launchedGameId || game.language() != launchLanguage)
        throw StateError(kOtherSelection);
    // The band comes from a progress parsed with no stored state, so it rests on the game, stage
    // and tier, not on what the player has reached.
    const int band = ArcadeLaunchProgress::parse(launchedGameId, std::nullopt).band(keys.stage, keys.challengeTier);
    if (game.difficulty() != band)
        throw StateError(kOtherSelection);
}

ArcadeGameSession withStageKeys(const ArcadeGameSession &game, const ArcadeStageSaveKeys &keys)
{
    const bool complete = ArcadeLaunchProgress::completionPassed(game);
    return rebuilt(game, [&](QVariantMap &map) {
        // An absent optional leaves the game's own value in place, while a reported 0 is written
        // over it.
        if (keys.contentVersion)
            map.insert(QStringLiteral("contentVersion"), *keys.contentVersion);
        if (keys.reportedXp)
            map.insert(QStringLiteral("xpEarned"), *keys.reportedXp);
        if (keys.reportedRevezUnits)
            map.insert(QStringLiteral("revezEarnedUnits"), *keys.reportedRevezUnits);
        if (keys.practiceGrade) {
            setMetric(map, QStringLiteral("contentGrade"), qint64(*keys.practiceGrade));
            // Practice grade 4 with selection grade 4 gives 1; another grade, or no selection
            // grade at all, gives 0.
            const bool matched = keys.contentSelectionGrade == std::optional<qint64>(*keys.practiceGrade);
            setMetric(map, QStringLiteral("gradeMatched"), qint64(matched ? 1 : 0));
        }
        setMetric(map, QStringLiteral("launchVersion"), qint64(3));
        setMetric(map, QStringLiteral("challengeTier"), qint64(keys.challengeTier));
        setMetric(map, QStringLiteral("launchLevel"), qint64(keys.stage.level()));
        setMetric(map, QStringLiteral("launchStage"), qint64(keys.stage.stage()));
        // Hangs on the reported units alone: XP reported without them is written but doesn't mark
        // the reward as confirmed.
        if (keys.reportedRevezUnits)
            setMetric(map, QStringLiteral("rewardConfirmed"), qint64(1));
        setMetric(map, QStringLiteral("stageComplete"), qint64(complete ? 1 : 0));
    });
}

ArcadeStageCompletion completion(const QString &scopeKey, const ArcadeGameSession &saved, const ArcadeStage &stage,
                                 const ArcadeLaunchProgress &before, const ArcadeLaunchProgress &after)
{
    ArcadeStageCompletion result;
    // Built from scope, player and session, so the same saved game gets the same id each time.
    result.id = scopeKey + QLatin1Char(':') + saved.playerId() + QLatin1Char(':') + saved.sessionId();
    result.stars = ArcadeLaunchProgress::completionStars(saved);
    result.xpAwarded = saved.xpEarned();
    result.revezUnitsAwarded = saved.revezEarnedUnits();
    result.rewardConfirmed = saved.extraMetricIs(QStringLiteral("rewardConfirmed"), 1);
    // With no next stage, both flags keep their defaults.
    if (const std::optional<ArcadeStage> next = stage.next()) {
        result.nextReady = after.canPlay(*next);
        // True only when this save opened the stage: replaying a stage whose successor was already
        // open gives ready but not newly unlocked.
        result.nextNewlyUnlocked = result.nextReady && !before.canPlay(*next);
    }
    result.accuracy = saved.measuredAccuracy();
    // A game without a timed step gets no target; a step without a phase is taken as phase 1.
    if (const std::optional<qint64> step = ArcadeLaunchProgress::wholeMetric(saved, QStringLiteral("memoryTimedStep"))) {
        const int phase = int(ArcadeLaunchProgress::wholeMetric(saved, QStringLiteral("memoryTimedPhase")).value_or(1));
        // Catching here keeps the rest of the completion usable when the target can't be worked
        // out.
        try {
            result.timeTargetMs = MemoryTimedChallenge(saved.contentVersion(), int(*step), phase).targetMs();
        } catch (const AppException &) {
            // A step, phase or version the timed rules do not know has no target.
        }
    }
    result.timeUsedMs = ArcadeLaunchProgress::wholeMetric(saved, QStringLiteral("memoryTimedElapsedMs"));
    return result;
}

} // namespace arcade_game_save
