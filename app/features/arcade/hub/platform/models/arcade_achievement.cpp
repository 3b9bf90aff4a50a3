/*
 * Holds the fixed achievement catalogue, looks entries up by id and turns a player's progress into
 * a fraction for display. The lookup walks the same list that all() returns, so an entry added
 * there can be found by id at once. The fraction depends on the progress record's own fields, not
 * on the catalogue.
 */
#include "features/arcade/hub/platform/models/arcade_achievement.h"

#include <algorithm>

const QList<ArcadeAchievementDefinition> &ArcadeAchievementDefinition::all()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QList<ArcadeAchievementDefinition> catalogue = {
        {arcade_achievement::firstBoosterSession, QStringLiteral("First Booster Session"),
         QStringLiteral("Finish every activity in a Skill Pack session.")},
        {arcade_achievement::firstMission, QStringLiteral("First Mission"), QStringLiteral("Finish an Arcade mission.")},
        {arcade_achievement::readingRookie, QStringLiteral("Reading Rookie"),
         QStringLiteral("Complete five reading missions.")},
        {arcade_achievement::wordWizard, QStringLiteral("Word Wizard"), QStringLiteral("Complete five word missions.")},
        {arcade_achievement::memoryMaster, QStringLiteral("Memory Master"),
         QStringLiteral("Complete five memory missions.")},
        {arcade_achievement::mathsExplorer, QStringLiteral("Maths Explorer"),
         QStringLiteral("Complete five maths missions.")},
        {arcade_achievement::focusPilot, QStringLiteral("Focus Pilot"), QStringLiteral("Complete five focus missions.")},
        {arcade_achievement::logicLegend, QStringLiteral("Logic Legend"),
         QStringLiteral("Complete five logic missions.")},
        {arcade_achievement::perfectRound, QStringLiteral("Perfect Round"),
         QStringLiteral("Complete a round with every answer correct.")},
        {arcade_achievement::beatYourBest, QStringLiteral("Beat Your Best"),
         QStringLiteral("Improve accuracy at the same game and difficulty.")},
        {arcade_achievement::explorer7, QStringLiteral("7 Day Explorer"),
         QStringLiteral("Play missions on seven consecutive days.")},
        {arcade_achievement::games100, QStringLiteral("100 Games"),
         QStringLiteral("Complete one hundred Arcade missions.")},
        {arcade_achievement::yarlaExplorer, QStringLiteral("Yarla Explorer"),
         QStringLiteral("Complete all three Adventure missions.")},
        {arcade_achievement::revez1000, QStringLiteral("1,000 Revez Earned"),
         QStringLiteral("Earn one thousand confirmed Revez.")},
    };
    return catalogue;
}

std::optional<ArcadeAchievementDefinition> ArcadeAchievementDefinition::byId(const QString &id)
{
    // The match is exact and case-sensitive; an unknown id gives none, and a hit is returned as a
    // copy.
    for (const ArcadeAchievementDefinition &definition : all()) {
        if (definition.id == id)
            return definition;
    }
    return std::nullopt;
}

std::optional<double> ArcadeAchievementProgress::fraction() const
{
    // The achieved flag is tested first, so it gives a full fraction even when the count is
    // unknown or below the target.
    if (achieved)
        return 1.0;
    if (!count)
        return std::nullopt;
    // Keeps a zero or negative target out of the division below.
    if (target <= 0)
        return 1.0;
    // The casts avoid integer division: 3 of 5 gives 0.6, while 7 of 5 is clamped to 1.0.
    return std::clamp(double(*count) / double(target), 0.0, 1.0);
}
