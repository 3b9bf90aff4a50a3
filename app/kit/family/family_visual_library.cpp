/*
 * Keeps a fixed table of pictures for rewards and chores and picks pictures from it, either by id
 * or by matching the words of a title. The table is turned into one shared list on first use, and
 * lookups, suggestions and categories all read that list. A title is first reduced to plain
 * lower-case words, then scored against the keywords of each candidate picture, and the best
 * scores come first. When an id or a title matches nothing, the answer is a default picture that
 * depends on whether it is for a mission.
 */
#include "kit/family/family_visual_library.h"

#include <algorithm>

namespace {
// One table row in plain literals. The keyword list refers to an array that lives as long as the
// row it was brace-initialised in, so write rows in place rather than copying them out of a
// shorter-lived one.
struct FamilyVisualRow
{
    const char *id;
    const char *label;
    const char *category;
    const char *icon;
    std::initializer_list<const char *> keywords;
};

QList<FamilyVisual> buildFamilyVisuals()
{
    // Row order matters: it breaks ties between equal scores and sets the order of the categories.
    // Keywords must be written as normalise() leaves a title, in lower-case a to z and digits with
    // single spaces, or they can't match. The id prefix decides whether a row is offered for
    // missions or for rewards.
    static const FamilyVisualRow rows[] = {
        {"reward_ice_cream", "Ice cream", "Food", "reward_ice_cream", {"ice cream", "icecream", "roomys"}},
        {"reward_movie", "Movie", "Fun", "reward_movie", {"movie", "film", "cinema"}},
        {"reward_gaming", "Gaming", "Fun", "reward_gaming", {"gaming", "game", "console"}},
        {"reward_pizza", "Pizza", "Food", "reward_pizza", {"pizza", "takeaway"}},
        {"reward_outing", "Outing", "Family", "reward_outing", {"outing", "trip", "adventure"}},
        {"reward_toy", "Toy", "Fun", "reward_toy", {"toy", "teddy", "doll"}},
        {"reward_screen_time", "Screen time", "Fun", "reward_screen_time", {"screen", "tablet", "television"}},
        {"reward_treat", "Treat", "Food", "reward_treat", {"treat", "cake", "sweet"}},
        {"reward_sport", "Sport", "Sports", "reward_sport", {"sport", "soccer", "football"}},
        {"reward_surprise", "Surprise", "Other", "reward_surprise", {"surprise", "gift", "present"}},
        {"reward_breakfast", "Breakfast", "Food", "reward_breakfast", {"breakfast", "pancake", "cereal"}},
        {"reward_dinner", "Dinner", "Food", "reward_dinner", {"dinner", "restaurant", "meal"}},
        {"reward_baking", "Baking", "Food", "reward_baking", {"bake", "baking", "cookie"}},
        {"reward_picnic", "Picnic", "Family", "reward_picnic", {"picnic", "park"}},
        {"reward_swimming", "Swimming", "Sports", "reward_swimming", {"swim", "pool", "water"}},
        {"reward_cycling", "Cycling", "Sports", "reward_cycling", {"bike", "bicycle", "cycling"}},
        {"reward_fishing", "Fishing", "Family", "reward_fishing", {"fish", "fishing"}},
        {"reward_camping", "Camping", "Family", "reward_camping", {"camp", "camping", "tent"}},
        {"reward_music", "Music", "Fun", "reward_music", {"music", "song", "sing"}},
        {"reward_art", "Art time", "Fun", "reward_art", {"art", "paint", "drawing"}},
        {"reward_book", "New book", "School", "reward_book", {"book", "story"}},
        {"reward_puzzle", "Puzzle", "Fun", "reward_puzzle", {"puzzle", "jigsaw"}},
        {"reward_playdate", "Play date", "Family", "reward_playdate", {"playdate", "friend"}},
        {"reward_zoo", "Animals", "Family", "chore_pet", {"zoo", "animal"}},
        {"reward_beach", "Beach", "Family", "reward_beach", {"beach", "sea", "sand"}},
        {"reward_choice", "Your choice", "Other", "reward_choice", {"choose", "choice", "pick"}},
        {"reward_bowling", "Bowling", "Sports", "reward_bowling", {"bowling", "sport"}},
        {"reward_dance", "Dance", "Fun", "reward_dance", {"dance", "dancing"}},
        {"reward_photo", "Photo fun", "Family", "reward_photo", {"photo", "camera"}},
        {"reward_stickers", "Stickers", "Fun", "reward_stickers", {"sticker", "badge"}},
        {"chore_bed", "Make bed", "Home", "chore_bed", {"bed", "bedding", "bedroom bed"}},
        {"chore_room", "Tidy room", "Home", "chore_room", {"room", "tidy", "kamer"}},
        {"chore_dishes", "Dishes", "Home", "chore_dishes", {"dish", "dishes", "wash up", "skottel"}},
        {"chore_pet", "Feed pet", "Home", "chore_pet", {"dog", "cat", "pet", "feed"}},
        {"chore_bin", "Take out bin", "Home", "chore_bin", {"bin", "trash", "rubbish"}},
        {"chore_laundry", "Laundry", "Home", "chore_laundry", {"laundry", "washing", "clothes"}},
        {"chore_homework", "Homework", "School", "chore_homework", {"homework", "huiswerk"}},
        {"chore_garden", "Garden", "Home", "chore_garden", {"garden", "gardening", "plants"}},
        {"chore_help", "Help out", "Family", "chore_help", {"help", "granny", "grandma", "grandpa"}},
        {"chore_table", "Set table", "Home", "chore_table", {"table", "dinner table"}},
        {"chore_sweep", "Sweep", "Home", "chore_sweep", {"sweep", "broom", "floor"}},
        {"chore_vacuum", "Vacuum", "Home", "chore_sweep", {"vacuum", "carpet"}},
        {"chore_teeth", "Brush teeth", "Home", "chore_teeth", {"teeth", "brush"}},
        {"chore_shower", "Shower", "Home", "chore_shower", {"shower", "bath"}},
        {"chore_bag", "Pack bag", "School", "chore_bag", {"bag", "schoolbag", "backpack"}},
        {"chore_read", "Read", "School", "chore_read", {"read", "reading", "lees"}},
        {"chore_water", "Water plants", "Home", "chore_water", {"water plants", "watering"}},
        {"chore_shoes", "Pack shoes", "Home", "chore_shoes", {"shoe", "shoes", "uniform"}},
        {"chore_cook", "Help cook", "Home", "chore_cook", {"cook", "cooking", "kitchen"}},
        {"chore_car", "Wash car", "Home", "chore_car", {"car", "wash car"}},
        {"chore_sort", "Sort toys", "Home", "reward_toy", {"toys", "pack away", "blocks"}},
        {"chore_recycle", "Recycle", "Home", "chore_recycle", {"recycle", "recycling", "paper"}},
        {"chore_lunch", "Pack lunch", "School", "chore_lunch", {"lunch", "lunchbox"}},
        {"chore_practice", "Practice", "School", "chore_practice", {"practice", "practise", "spelling"}},
        {"chore_kindness", "Be kind", "Family", "chore_kindness", {"kind", "kindness", "share"}},
        {"chore_walk", "Walk dog", "Sports", "chore_walk", {"walk dog", "walking", "walk"}},
        {"chore_exercise", "Get moving", "Sports", "chore_exercise", {"exercise", "training", "stretch"}},
        {"chore_sleep", "Bedtime", "Home", "chore_sleep", {"sleep", "bedtime"}},
        {"chore_calendar", "Get ready", "School", "chore_calendar", {"ready", "routine", "morning"}},
        {"family_star", "Family star", "Other", "family_star", {"star", "family"}},
    };
    QList<FamilyVisual> visuals;
    for (const FamilyVisualRow &row : rows) {
        FamilyVisual visual;
        visual.id = QString::fromLatin1(row.id);
        visual.label = QString::fromLatin1(row.label);
        visual.category = QString::fromLatin1(row.category);
        // The icon column is a file name without its extension and may differ from the id, so rows
        // can share a drawing: chore_vacuum uses the one of chore_sweep.
        visual.icon = QStringLiteral(":/assets/images/family/visuals/%1.svg").arg(QString::fromLatin1(row.icon));
        for (const char *keyword : row.keywords)
            visual.keywords.append(QString::fromLatin1(keyword));
        visuals.append(visual);
    }
    return visuals;
}

// Whole words of `keyword` in `title`, optionally followed by one "s".
bool keywordCounts(const QString &title, const QString &keyword)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype at = title.indexOf(keyword, from);
        if (at < 0)
            return false;
        // Resuming one character further on, not after the keyword, lets a later whole word count
        // after a hit inside another word. With "art" in "start art", the hit at 2 follows a "t"
        // and is passed over, and the one at 6 counts.
        from = at + 1;
        if (at > 0 && title.at(at - 1) != QLatin1Char(' '))
            continue;
        qsizetype end = at + keyword.size();
        // Just a single "s" is accepted, so "book" matches "books" but not "booking". A plural in
        // "es" needs its own keyword, as "dishes" has beside "dish".
        if (end < title.size() && title.at(end) == QLatin1Char('s'))
            ++end;
        if (end == title.size() || title.at(end) == QLatin1Char(' '))
            return true;
    }
}
} // namespace

QString FamilyVisual::semantics() const
{
    return label + QStringLiteral(" picture");
}

const QList<FamilyVisual> &FamilyVisualLibrary::all()
{
    // Built once, on the first call, and kept for the rest of the program, so the returned
    // reference stays valid.
    static const QList<FamilyVisual> s_visuals = buildFamilyVisuals();
    return s_visuals;
}

// A linear search with an exact, case-sensitive comparison. It returns a copy, or nullopt for an
// unknown id.
std::optional<FamilyVisual> FamilyVisualLibrary::byId(const QString &id)
{
    for (const FamilyVisual &visual : all()) {
        if (visual.id == id)
            return visual;
    }
    return std::nullopt;
}

FamilyVisual FamilyVisualLibrary::fallback(bool mission)
{
    // The optional is dereferenced without a check, so both ids must stay in the table. Renaming
    // either row means changing it here too.
    return *byId(mission ? QStringLiteral("chore_help") : QStringLiteral("reward_surprise"));
}

FamilyVisual FamilyVisualLibrary::resolve(const QString &visualId, bool mission)
{
    // The id wins whatever its prefix: a reward id is returned even when `mission` is true, since
    // the flag just chooses the fallback. The fallback is looked up on each call, also when the id
    // is found.
    return byId(visualId).value_or(fallback(mission));
}

QString FamilyVisualLibrary::normalise(const QString &title)
{
    QString result;
    result.reserve(title.size());
    bool pendingSpace = false;
    for (const QChar c : title.toLower()) {
        const bool keep = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (!keep) {
            // A separator is noted here and written when the next kept character arrives, so runs
            // shrink to one space and none is left at either end: "Ice-cream!!" becomes "ice
            // cream". Accented letters separate too, so "Café time" becomes "caf time".
            pendingSpace = !result.isEmpty();
            continue;
        }
        if (pendingSpace)
            result.append(QLatin1Char(' '));
        pendingSpace = false;
        result.append(c);
    }
    return result;
}

// Expects a title that has been through normalise(). A keyword counts once however often it
// occurs, and longer ones weigh more. For chore_table, "set the dinner table" gives 5 + 5 for
// "table" and 12 + 5 for "dinner table", 27 in all.
int FamilyVisualLibrary::score(const FamilyVisual &visual, const QString &normalisedTitle)
{
    int total = 0;
    for (const QString &keyword : visual.keywords) {
        if (keywordCounts(normalisedTitle, keyword))
            total += int(keyword.size()) + 5;
    }
    return total;
}

QList<FamilyVisual> FamilyVisualLibrary::suggest(const QString &title, bool mission)
{
    const QString normalised = normalise(title);
    // A title without any Latin letter or digit ends up empty and gets the fallback, so the result
    // isn't empty here.
    if (normalised.isEmpty())
        return {fallback(mission)};
    // Leaving out the opposite prefix, rather than requiring the matching one, keeps family_star
    // available to both kinds.
    const QString leftOut = mission ? QStringLiteral("reward_") : QStringLiteral("chore_");
    QList<QPair<int, FamilyVisual>> candidates;
    for (const FamilyVisual &visual : all()) {
        if (visual.id.startsWith(leftOut))
            continue;
        if (const int points = score(visual, normalised); points > 0)
            candidates.append({points, visual});
    }
    if (candidates.isEmpty())
        return {fallback(mission)};
    // The stable sort keeps table order among equal scores. For the reward title "sport",
    // reward_sport and reward_bowling both score 10, and reward_sport stays first. For the mission
    // "walk dog", chore_walk scores 13 + 9 = 22 and goes ahead of chore_pet with 8, although its
    // row comes later.
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<FamilyVisual> result;
    for (const auto &candidate : std::as_const(candidates)) {
        if (result.size() == kMaxSuggestions)
            break;
        result.append(candidate.second);
    }
    return result;
}

// Categories come in the order they first appear in the table, without duplicates: Food, Fun,
// Family, Sports, Other, School, Home. Moving rows can change that order.
QStringList FamilyVisualLibrary::categories()
{
    QStringList result;
    for (const FamilyVisual &visual : all()) {
        if (!result.contains(visual.category))
            result.append(visual.category);
    }
    return result;
}
