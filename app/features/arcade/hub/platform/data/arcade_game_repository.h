#pragma once

#include "features/arcade/hub/platform/data/arcade_game_definition.h"

#include <QList>

#include <optional>

// The built-in catalogue of 37 games and checks, the same for every player and language.
// Stateless: any two instances are the same catalogue.
class ArcadeGameRepository
{
public:
    bool operator==(const ArcadeGameRepository &) const = default;

    // Every entry in catalogue order.
    static const QList<ArcadeGameDefinition> &all();
    // Exact, case-sensitive, in catalogue order; none for an id outside the catalogue.
    static std::optional<ArcadeGameDefinition> byId(const QString &id);
    // A new list of the library games (launchable, not checks) in catalogue order.
    static QList<ArcadeGameDefinition> playable();
    // A new list of the checks, launchable or planned, in catalogue order.
    static QList<ArcadeGameDefinition> assessments();
};
