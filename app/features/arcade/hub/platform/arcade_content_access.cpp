/*
 * Build state is tested before language, so an unbuilt entry reads planned in any language; for a
 * built one, an empty language code gives wrongLanguage.
 */
#include "features/arcade/hub/platform/arcade_content_access.h"

#include "features/arcade/hub/platform/data/arcade_game_definition.h"

ArcadeContentAvailability ArcadeContentAccess::game(const ArcadeGameDefinition &definition) const
{
    if (!definition.implemented || definition.planned)
        return ArcadeContentAvailability::planned;
    if (m_language == QLatin1String("en") || m_language == QLatin1String("af"))
        return ArcadeContentAvailability::available;
    return ArcadeContentAvailability::wrongLanguage;
}
