#pragma once

#include "features/arcade/hub/platform/models/arcade_category.h"

#include <QString>
#include <QStringList>

// One entry of the built-in catalogue of games and checks.
struct ArcadeGameDefinition
{
    QString id;
    QString title;
    QString description;
    ArcadeCategory category = ArcadeCategory::reading;
    QStringList skills;
    int minDifficulty = 1;
    int maxDifficulty = 5;
    int estimatedMinutes = 3;
    QStringList languages;
    QString image;
    // How the game is launched: "arcade_mission", "existing_diraziru", "existing_bee",
    // "existing_memory", "quick_reading_check" or "assessment_battery".
    QString kind;
    bool implemented = false;
    bool planned = false;
    bool isNew = false;
    QStringList metrics;
    // The game has its own reward workflow; its rounds earn no arcade practice XP.
    bool ownRewards = false;
    bool isCheck = false;

    bool operator==(const ArcadeGameDefinition &) const = default;

    // Can be opened in this build.
    bool isLaunchable() const { return implemented && !planned; }
    // Listed in the child's game library: launchable and not a check.
    bool isLibraryGame() const { return isLaunchable() && !isCheck; }
};
