/*
 * Describes every arcade game as a developmental activity, with its section, facet, versions and
 * steps. activities() runs describe() over the game repository once and keeps the list, and byId()
 * searches that list. describe() combines the game definition with an optional row of
 * kActivityRows and builds defaults from the game id where the row has nothing. References handed
 * out point into the static list and stay valid while the program runs.
 */
#include "features/arcade/hub/platform/data/developmental_catalogue.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "core/app_exception.h"

namespace {

// Games whose facet, task family or content version are not the defaults.
struct ActivityRow
{
    const char *game;
    // A null in this or a later field selects the default in describe(), so quick_reading_check
    // sets only its content version.
    const char *facet;
    const char *taskFamily;
    const char *contentVersion;
};

constexpr ActivityRow kActivityRows[] = {
    {"word_rocket", "vocabulary.context", "sentence_gap", "word-rocket-v2"},
    {"hangman", "language.word_recall", "letter_guess", "arcade-diraziru-v1"},
    {"spelling_bee", "language.spelling", "listen_spell", "bee-v1"},
    {"memory_match", "memory.visual_pairs", "pair_match", "memory-match-v1"},
    {"cargo_recall", "memory.position", "visual_position_recall", nullptr},
    {"space_radar", "attention.inhibition", "target_withhold", nullptr},
    {"meteor_maths", "maths.arithmetic", "number_operation", nullptr},
    {"alien_riddles", "reasoning.patterns", "pattern_continuation", nullptr},
    {"colour_clash", "attention.switching", "colour_word_rule", nullptr},
    {"quick_reading_check", nullptr, nullptr, "session-passage-id"},
    {"mission_supplies", "maths.applied", "written_problem", nullptr},
    {"space_scan", "visual.matching", "shape_match", nullptr},
    {"story_detective", "comprehension.text", "passage_choice", "story-detective-v1"},
};

// Returns nullptr for a game without a row; the caller must test for that before reading a field.
const ActivityRow *activityRow(const QString &gameId)
{
    for (const ActivityRow &row : kActivityRows) {
        if (gameId == QLatin1String(row.game))
            return &row;
    }
    return nullptr;
}

DevelopmentalSection sectionOf(ArcadeCategory category)
{
    switch (category) {
    case ArcadeCategory::reading:
    case ArcadeCategory::words:
        return DevelopmentalSection::language;
    case ArcadeCategory::maths:
    case ArcadeCategory::wordProblems:
        return DevelopmentalSection::maths;
    case ArcadeCategory::visual:
        return DevelopmentalSection::visual;
    case ArcadeCategory::auditory:
        return DevelopmentalSection::auditory;
    case ArcadeCategory::memory:
        return DevelopmentalSection::memory;
    case ArcadeCategory::focus:
    case ArcadeCategory::brain:
        return DevelopmentalSection::attention;
    case ArcadeCategory::logic:
        return DevelopmentalSection::reasoning;
    }
    // Reached only by a value that matches no case above.
    return DevelopmentalSection::language;
}

QString orDefault(const char *value, const QString &fallback)
{
    return value ? QString::fromLatin1(value) : fallback;
}

DevelopmentalActivity describe(const ArcadeGameDefinition &game)
{
    const ActivityRow *row = activityRow(game.id);
    DevelopmentalActivity activity;
    activity.game = game;
    // The id wins over the category here, so space_scan is visual whatever its category.
    activity.section = game.id == QLatin1String("space_scan") ? DevelopmentalSection::visual : sectionOf(game.category);
    if (game.id == QLatin1String("spelling_bee"))
        activity.secondarySections = {DevelopmentalSection::auditory};
    activity.facet = orDefault(row ? row->facet : nullptr, arcadeCategoryName(game.category) + QLatin1Char('.') + game.id);
    activity.taskFamily = orDefault(row ? row->taskFamily : nullptr, game.id);
    // A game that cannot be launched is "unpublished" even if its row names a version. A
    // launchable cargo_recall has a null version and gets "cargo_recall-v1".
    activity.contentVersion = game.isLaunchable()
                                  ? orDefault(row ? row->contentVersion : nullptr, game.id + QStringLiteral("-v1"))
                                  : QStringLiteral("unpublished");
    // Needs taskFamily to be set already: word_rocket gives "sentence_gap-practice-v1".
    activity.protocolVersion = activity.taskFamily + QStringLiteral("-practice-v1");
    if (game.id == QLatin1String("space_scan") || game.id == QLatin1String("colour_clash")) {
        activity.steps = {1};
    } else if (game.id == QLatin1String("story_detective")) {
        activity.steps = {1, 3, 5};
    } else {
        // A launchable game with maxDifficulty 3 gets steps 1, 2 and 3; one that cannot be
        // launched gets 1 to 5.
        const int last = game.isLaunchable() ? game.maxDifficulty : 5;
        for (int step = 1; step <= last; ++step)
            activity.steps.append(step);
    }
    // Either flag alone is enough to lift the limit.
    activity.limited = !game.ownRewards && !game.isCheck;
    if (game.id == QLatin1String("alien_riddles"))
        activity.titleOverride = QStringLiteral("Alien Patterns");
    if (game.id == QLatin1String("space_scan"))
        activity.summaryOverride = QStringLiteral("Match a shown shape to the same shape.");
    else if (game.id == QLatin1String("cargo_recall"))
        activity.summaryOverride = QStringLiteral("Remember which shape was in a particular position.");
    else if (game.id == QLatin1String("alien_riddles"))
        activity.summaryOverride = QStringLiteral("Continue a shape pattern or number sequence.");
    return activity;
}

} // namespace

const QList<DevelopmentalActivity> &DevelopmentalCatalogue::activities()
{
    // The lambda runs on the first call only, and C++ makes other threads wait until the list is
    // complete. Repository order is kept.
    static const QList<DevelopmentalActivity> all = [] {
        QList<DevelopmentalActivity> list;
        for (const ArcadeGameDefinition &game : ArcadeGameRepository::all())
            list.append(describe(game));
        return list;
    }();
    return all;
}

const DevelopmentalActivity &DevelopmentalCatalogue::byId(const QString &gameId)
{
    for (const DevelopmentalActivity &activity : activities()) {
        if (activity.game.id == gameId)
            return activity;
    }
    // An unknown id throws, so callers never receive a placeholder activity.
    throw StateError(QStringLiteral("No element"));
}
