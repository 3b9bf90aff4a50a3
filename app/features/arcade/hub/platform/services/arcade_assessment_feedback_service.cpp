/*
 * Turns finished checks into a sorted history, a comparison with an earlier check and a choice of
 * games to try. history() makes the list that previousComparable() searches, and the check found
 * there goes into changes() beside the newer one. nextGames() stands apart and needs only one
 * check and the game catalogue.
 */
#include "features/arcade/hub/platform/services/arcade_assessment_feedback_service.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"

#include <QHash>
#include <QSet>

#include <algorithm>

QList<ArcadeSavedCheck> ArcadeAssessmentFeedbackService::history(const QList<ArcadeAssessmentResult> &batteryResults,
                                                                 const QString &language,
                                                                 const QList<QuickReadingCheckResult> &readingResults)
{
    QList<ArcadeSavedCheck> checks;
    for (const QuickReadingCheckResult &result : readingResults)
        checks.append(ArcadeSavedCheck(result));
    for (const ArcadeAssessmentResult &result : batteryResults)
        checks.append(ArcadeSavedCheck(result));
    checks.removeIf([&](const ArcadeSavedCheck &check) { return check.language() != language; });
    // The stable sort is what keeps reading checks ahead of battery checks completed at the same
    // moment, as they were added in that order.
    std::stable_sort(checks.begin(), checks.end(), [](const ArcadeSavedCheck &a, const ArcadeSavedCheck &b) {
        return a.completedAt() > b.completedAt();
    });
    return checks;
}

// Scans the whole list, so the history may be in any order. When two candidates share the latest
// time, the one met first is kept.
std::optional<ArcadeSavedCheck> ArcadeAssessmentFeedbackService::previousComparable(
    const ArcadeSavedCheck &check, const QList<ArcadeSavedCheck> &history)
{
    std::optional<ArcadeSavedCheck> latest;
    for (const ArcadeSavedCheck &candidate : history) {
        if (candidate.resultId() == check.resultId() || !(candidate.completedAt() < check.completedAt())
            || !check.isComparableTo(candidate))
            continue;
        if (!latest || latest->completedAt() < candidate.completedAt())
            latest = candidate;
    }
    return latest;
}

// Comparability is tested again here, so a caller may pass any earlier check and gets an empty
// list if the two do not match.
ArcadeCheckChanges ArcadeAssessmentFeedbackService::changes(const ArcadeSavedCheck &check,
                                                            const std::optional<ArcadeSavedCheck> &previous)
{
    if (!previous || !check.isComparableTo(*previous))
        return {};
    // If the previous check holds a key twice, the later value replaces the earlier one.
    QHash<QString, double> before;
    for (const ArcadeCheckMetric &metric : previous->metrics())
        before.insert(metric.key(), metric.value);
    ArcadeCheckChanges changes;
    for (const ArcadeCheckMetric &metric : check.metrics()) {
        const QString key = metric.key();
        const auto earlier = before.constFind(key);
        if (earlier == before.cend())
            continue;
        const double change = metric.value - *earlier;
        // A key repeated in the newer check keeps its first place in the list but takes its last
        // change.
        const auto same =
            std::find_if(changes.begin(), changes.end(), [&](const auto &entry) { return entry.first == key; });
        if (same != changes.end())
            same->second = change;
        else
            changes.append({key, change});
    }
    return changes;
}

QList<ArcadeGameDefinition> ArcadeAssessmentFeedbackService::nextGames(const ArcadeSavedCheck &check)
{
    // A skill is weak as soon as one of its metrics is below 0.8; exactly 0.8 is not weak.
    QSet<QString> weakSkills;
    QSet<QString> allSkills;
    for (const ArcadeCheckMetric &metric : check.metrics()) {
        allSkills.insert(metric.skill);
        if (metric.value < 0.8)
            weakSkills.insert(metric.skill);
    }
    const std::optional<ArcadeGameDefinition> own = ArcadeGameRepository::byId(check.checkId());

    QList<std::pair<int, ArcadeGameDefinition>> ranked;
    for (const ArcadeGameDefinition &game : ArcadeGameRepository::playable()) {
        const auto trains = [&](const QSet<QString> &skills) {
            return std::any_of(game.skills.cbegin(), game.skills.cend(),
                               [&](const QString &skill) { return skills.contains(skill); });
        };
        // Weak skills are also among all skills, so training one brings 25, or 26 with the
        // matching category. The category alone gives 1, so it only decides between games that are
        // otherwise equal.
        const int priority = (trains(weakSkills) ? 20 : 0) + (trains(allSkills) ? 5 : 0)
                             + (own && own->category == game.category ? 1 : 0);
        ranked.append({priority, game});
    }
    std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first > b.first : a.second.id < b.second.id;
    });
    QList<ArcadeGameDefinition> games;
    // Games scoring 0 can still fill the two places, and a catalogue with fewer than two playable
    // games gives a shorter list.
    for (qsizetype i = 0; i < ranked.size() && i < 2; ++i)
        games.append(ranked.at(i).second);
    return games;
}
