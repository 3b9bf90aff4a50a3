#pragma once

#include "arcade/platform/launch/arcade_game_save_steps.h"
#include "arcade/platform/launch/arcade_launch_progress_store.h"
#include "arcade/platform/launch/arcade_practice_grades.h"
#include "arcade/platform/launch/arcade_stage_frame.h"
#include "arcade/platform/services/arcade_platform_store.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

// One opening of a game from the hub, as its saves see it: whose journal, which hub generation,
// what the game was launched as, and what its earlier saves left behind.
struct ArcadePlatformLaunch
{
    std::shared_ptr<ArcadePlatformStore> journal;
    int generation = 0;
    QString gameId;
    QString language;
    // A skill pack launch: the pack, its run and the activity's position.
    std::optional<ArcadePackActivity> pack;
    // Started from the hub's adventures page.
    bool fromAdventures = false;
    // A ladder stage launch, with its progress store and grade tracks.
    std::optional<ArcadeStageSaveKeys> stage;
    std::optional<ArcadeLaunchProgressStore> progress;
    std::optional<ArcadePracticeGrades> grades;
    bool practiceOnly = false;
    // The game's page is still open; a save after it closed publishes no completion.
    bool active = true;
    QPointer<ArcadeStageCompletionNotifier> completion;
    // The session id of the game saved as the pack activity, once one was.
    std::optional<QString> packGameId;

    // The XP and Revez units a game reported as confirmed by the rewards service, kept for the
    // save of a stage game.
    void reward(qint64 xp, qint64 revezUnits)
    {
        if (stage) {
            stage->reportedXp = xp;
            stage->reportedRevezUnits = revezUnits;
        }
    }
};
