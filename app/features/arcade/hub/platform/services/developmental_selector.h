#pragma once

#include "features/arcade/hub/platform/arcade_profile.h"
#include "features/arcade/hub/platform/data/arcade_game_definition.h"
#include "features/arcade/hub/platform/models/developmental_activity.h"
#include "features/arcade/hub/platform/models/developmental_progress.h"

#include <QList>
#include <QString>

#include <optional>

struct ArcadeRecommendation
{
    ArcadeGameDefinition game;
    QString reason;
    int step = 1;

    bool operator==(const ArcadeRecommendation &) const = default;
};

// Which step to present for an activity and which activities to suggest. Stateless.
class DevelopmentalSelector
{
public:
    DevelopmentalSelector() = delete;

    // The manual step when given and offered; else the step the player last chose in the profile's
    // language, fitted to the activity's steps; else its first step.
    static int step(const DevelopmentalActivity &activity, const ArcadeProfile &profile,
                    const QList<DevelopmentalProgress> &progress, std::optional<int> manual = std::nullopt);
    // The least practised library activities in the profile's language, ties by game id.
    static QList<ArcadeRecommendation> recommend(const ArcadeProfile &profile,
                                                 const QList<DevelopmentalProgress> &progress, int limit = 4);
};
