#pragma once

#include "features/arcade/hub/platform/launch/arcade_launch_progress.h"
#include "features/arcade/hub/platform/launch/arcade_stage.h"
#include "features/arcade/hub/platform/launch/arcade_stage_completion.h"
#include "features/arcade/hub/platform/models/arcade_game_session.h"

#include <QList>
#include <QString>

#include <optional>

// What a ladder stage launch adds to the games it saves.
struct ArcadeStageSaveKeys
{
    ArcadeStage stage{1, 1};
    int challengeTier = 1;
    // The content grade the player practises at, when the game has grades.
    std::optional<int> practiceGrade;
    // The server content's version, when the stage plays server content.
    std::optional<QString> contentVersion;
    // The "contentGrade" the server content's selection carries, when it carries one.
    std::optional<qint64> contentSelectionGrade;
    // The XP and Revez units the game reported as confirmed by the rewards service.
    std::optional<qint64> reportedXp;
    std::optional<qint64> reportedRevezUnits;
};

// The pure steps that tie a finished game to its launch before and after it is saved. Every key is
// written through the game's JSON form, so the round's own rules hold for the result.
namespace arcade_game_save {

inline const QString kOtherSelection = QStringLiteral("This saved round belongs to another stage selection.");
inline const QStringList kTrailGames = {QStringLiteral("word_rocket"), QStringLiteral("meteor_maths"),
                                        QStringLiteral("alien_riddles")};

// The hub's app version where the game's is empty, the device type where the game's is empty.
ArcadeGameSession stamped(const ArcadeGameSession &game, const QString &appVersion, const QString &deviceType);
// The game as played in a skill pack run.
ArcadeGameSession withPack(const ArcadeGameSession &game, const ArcadePackActivity &pack);
// "yarlaStarTrail" 1, and "adventureCompleted" 1 once the trail (the earlier trail games and this
// one) holds every trail game.
ArcadeGameSession withAdventureTrail(const ArcadeGameSession &game, const QList<ArcadeGameSession> &earlier);
// StateError kOtherSelection unless the game is the launched one, at the stage's band, in the
// launch language.
void checkStageSelection(const ArcadeGameSession &game, const QString &launchedGameId, const QString &launchLanguage,
                         const ArcadeStageSaveKeys &keys);
// The stage keys; "stageComplete" is decided on the game as handed over.
ArcadeGameSession withStageKeys(const ArcadeGameSession &game, const ArcadeStageSaveKeys &keys);
// What the stage result shows of the saved game, given the ladder before and after the save.
ArcadeStageCompletion completion(const QString &scopeKey, const ArcadeGameSession &saved, const ArcadeStage &stage,
                                 const ArcadeLaunchProgress &before, const ArcadeLaunchProgress &after);

} // namespace arcade_game_save
