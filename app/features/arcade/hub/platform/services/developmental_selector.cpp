/*
 * Decides at which step an activity opens and which activities to suggest, working from nothing
 * but its arguments and the catalogue. Suggestions put the games with the least recorded evidence
 * first, and each gets its step from the same lookup, run without a manual choice.
 */
#include "features/arcade/hub/platform/services/developmental_selector.h"

#include "features/arcade/hub/platform/data/developmental_catalogue.h"
#include "core/app_exception.h"

#include <algorithm>

int DevelopmentalSelector::step(const DevelopmentalActivity &activity, const ArcadeProfile &profile,
                                const QList<DevelopmentalProgress> &progress, std::optional<int> manual)
{
    if (!activity.game.isLaunchable())
        throw StateError(QStringLiteral("This activity is planned"));
    // A manual step that the activity does not offer throws; it is not fitted as a stored step is
    // below.
    if (manual) {
        if (!activity.offersStep(*manual))
            throw ArgumentError(QStringLiteral("Unsupported selected step"));
        return *manual;
    }
    // The first row for this game and language decides; later rows of the same game are not looked
    // at.
    for (const DevelopmentalProgress &row : progress) {
        if (row.gameId() == activity.game.id && row.language() == profile.language())
            return activity.compatibleStep(row.selectedStep());
    }
    return activity.steps.constFirst();
}

QList<ArcadeRecommendation> DevelopmentalSelector::recommend(const ArcadeProfile &profile,
                                                            const QList<DevelopmentalProgress> &progress, int limit)
{
    if (profile.language() != QLatin1String("en") && profile.language() != QLatin1String("af"))
        return {};
    struct Candidate
    {
        const DevelopmentalActivity *activity;
        qint64 evidence;
    };
    QList<Candidate> candidates;
    for (const DevelopmentalActivity &activity : DevelopmentalCatalogue::activities()) {
        if (!activity.game.isLibraryGame())
            continue;
        // A game can have several rows, so their counts are added: rows of 3 and 4 give 7. A game
        // without rows stays at 0 and sorts to the front.
        qint64 evidence = 0;
        for (const DevelopmentalProgress &row : progress) {
            if (row.gameId() == activity.game.id && row.language() == profile.language())
                evidence += row.evidenceCount();
        }
        candidates.append({&activity, evidence});
    }
    // std::sort does not keep equal elements in order, so the id makes the result repeatable.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        return a.evidence != b.evidence ? a.evidence < b.evidence : a.activity->game.id < b.activity->game.id;
    });
    QList<ArcadeRecommendation> recommendations;
    for (const Candidate &candidate : candidates) {
        if (recommendations.size() >= limit)
            break;
        recommendations.append({candidate.activity->game, QStringLiteral("Explore this skill at your own step"),
                                step(*candidate.activity, profile, progress)});
    }
    return recommendations;
}
