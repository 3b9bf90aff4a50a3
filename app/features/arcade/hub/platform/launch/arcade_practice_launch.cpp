/*
 * Lets a practice request exist only after its game, language and step have passed one check, and
 * gives it a hash for use as a key.
 */
#include "features/arcade/hub/platform/launch/arcade_practice_launch.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/data/developmental_catalogue.h"
#include "core/app_exception.h"

ArcadePracticeLaunch::ArcadePracticeLaunch(QString gameId, int step, QString language, QString caption)
    : m_gameId(std::move(gameId)), m_language(std::move(language)), m_caption(std::move(caption)), m_step(step)
{
    // Reads the member, as the parameter has already been moved from.
    const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(m_gameId);
    if (!game || !game->isLibraryGame()
        || (m_language != QLatin1String("en") && m_language != QLatin1String("af"))
        || !DevelopmentalCatalogue::byId(m_gameId).offersStep(m_step))
        throw FormatException(QStringLiteral("This assigned Arcade activity is unavailable."));
}

// Covers the same four fields as the defaulted equality, so equal launches hash alike.
size_t qHash(const ArcadePracticeLaunch &launch, size_t seed)
{
    return qHashMulti(seed, launch.gameId(), launch.step(), launch.language(), launch.caption());
}
