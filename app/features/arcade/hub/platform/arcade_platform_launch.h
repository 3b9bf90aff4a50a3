#pragma once

#include "features/arcade/hub/factory/arcade_native_content.h"
#include "features/arcade/hub/platform/data/arcade_game_definition.h"
#include "features/arcade/hub/platform/launch/arcade_game_save_keys.h"
#include "features/arcade/hub/platform/launch/arcade_launch_progress_store.h"
#include "features/arcade/hub/platform/launch/arcade_practice_grades.h"
#include "features/arcade/hub/platform/launch/arcade_practice_launch.h"
#include "features/arcade/hub/platform/launch/arcade_stage_frame.h"
#include "features/arcade/hub/platform/services/arcade_platform_store.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

// How a game is asked to open besides its level: an assigned practice, a ladder stage at a tier
// and grade, a skill pack position, and who hears of the opening and of a stage chosen next.
struct ArcadeLaunchOptions
{
    std::optional<ArcadePracticeLaunch> assignedPractice;
    int challengeTier = 1;
    std::optional<ArcadeStage> launchStage;
    // Called just before the game's page opens.
    std::function<void()> onOpened;
    // The stage chosen on the stage result, or none for going back.
    std::function<void(std::optional<ArcadeStage>)> onStageChosen;
    std::optional<int> packActivityIndex;
    std::optional<QString> packId;
    std::optional<QString> packSessionId;
    std::optional<int> practiceGrade;
};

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

    // What the launch was asked for, and what it decided on the way to the game's page.
    ArcadeGameDefinition game;
    ArcadeLaunchOptions options;
    int level = 1;
    int identityRevision = 0;
    std::optional<ArcadeNativeContent> content;
    // The reading check asked for the reading booster pack once the launch ends.
    bool openReadingBooster = false;
    // The page the launch pushed, while it is open.
    QPointer<QWidget> page;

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
