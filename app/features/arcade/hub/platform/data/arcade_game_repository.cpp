/*
 * Keeps the fixed list of arcade games and checks and answers lookups over it. The list is built
 * once, by the first call that reaches all(), from rows of plain literals that catalogueGame turns
 * into Qt-typed definitions. The id lookup and the two filtered lists then scan that one shared
 * list and hand out copies, so what a caller does to a result does not reach the catalogue. No
 * call has to come before another. The flags in a row decide which filtered list it lands in, and
 * the row order is the order callers see.
 */
#include "features/arcade/hub/platform/data/arcade_game_repository.h"

#include <initializer_list>

namespace {

// Picture of 36 of the 37 entries; hangman alone names its own. A change here shows on all of
// those at once.
const char *const kYarla = "assets/images/zoralune/yarla.png";
// The metric sets are views: an initializer_list only points at its array, and at namespace scope
// that array lives as long as the program, so passing a set by value into catalogueGame copies no
// strings. This is the common set, shared by 34 entries.
const std::initializer_list<const char *> kPlainMetrics = {"accuracy", "difficulty", "durationMs"};
// Used by space_radar alone. Errors are split in two because a game that asks the player both to
// react and to hold back can go wrong both ways: omission is a missed signal, commission a
// response to a distraction. It is not a superset of the plain set, since durationMs is absent.
const std::initializer_list<const char *> kRadarMetrics = {"accuracy",
                                                                    "reactionTimeMean",
                                                                    "reactionTimeMedian",
                                                                    "reactionTimeVariability",
                                                                    "omissionErrors",
                                                                    "commissionErrors",
                                                                    "difficulty"};
// Used by colour_clash alone: the radar set without its two error counts, so five names instead of
// seven, and likewise without durationMs.
const std::initializer_list<const char *> kClashMetrics = {"accuracy", "reactionTimeMean", "reactionTimeMedian",
                                                                    "reactionTimeVariability", "difficulty"};

// Decodes each literal into a QString of its own and keeps the order given. The result no longer
// refers to the braces it came from, which matters for the skills written inline in a catalogue
// row: their array is gone once the row has been built. An empty list gives an empty QStringList.
QStringList arcadeTexts(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

// Builds one entry from a catalogue row. The arguments are matched by position only, and three
// bools stand side by side before the metrics and two more after them, so swapped values still
// compile. For example "true, false, true, kPlainMetrics, false, false" reads as implemented, not
// planned, new, no rewards of its own, not a check. The same care goes for the two ints, maximum
// difficulty and then minutes: "5, 2" in cargo_recall means levels 1 to 5 and about two minutes.
ArcadeGameDefinition catalogueGame(const char *id, const char *title, const char *description,
                                   ArcadeCategory category, std::initializer_list<const char *> skills,
                                   int maxDifficulty, int estimatedMinutes, const char *image, const char *kind,
                                   bool implemented, bool planned, bool isNew,
                                   std::initializer_list<const char *> metrics, bool ownRewards, bool isCheck)
{
    // Every field of the struct is assigned below, so the defaults in its declaration never show
    // in the catalogue. A field added to the struct needs a parameter or a fixed value here too;
    // otherwise all entries silently keep its default.
    ArcadeGameDefinition definition;
    // The id is the lookup key and is independent of the title: memory_match is shown as "Memory
    // Grid" and alien_riddles as "Alien Patterns". Retitling a game therefore leaves byId working,
    // while changing an id makes lookups by the old one return nothing.
    definition.id = QString::fromUtf8(id);
    definition.title = QString::fromUtf8(title);
    definition.description = QString::fromUtf8(description);
    definition.category = category;
    definition.skills = arcadeTexts(skills);
    // Not a parameter: each entry starts at level 1, so the maximum is also the number of levels.
    // It is 5 for all but spelling_bee with 13 and memory_match with 20, which means code that
    // walks the levels has to read maxDifficulty instead of assuming 5.
    definition.minDifficulty = 1;
    definition.maxDifficulty = maxDifficulty;
    definition.estimatedMinutes = estimatedMinutes;
    // Also the same for each entry. These are the two codes that ArcadeStoryContent::forDifficulty
    // accepts after it has shortened a locale name. Titles and descriptions are not translated
    // here; the catalogue carries one English text for both languages.
    definition.languages = {QStringLiteral("en"), QStringLiteral("af")};
    definition.image = QString::fromUtf8(image);
    // The kind alone does not tell whether an entry opens. All 21 planned entries carry
    // "arcade_mission", the planned checks among them, so isLaunchable() has to be asked before
    // the kind is acted on.
    definition.kind = QString::fromUtf8(kind);
    // The two flags are stored separately and nothing here compares them, but each row sets
    // exactly one of them. isLaunchable() needs implemented to be true and planned to be false, so
    // releasing a planned game means flipping both: with "true, true" it would stay closed.
    definition.implemented = implemented;
    definition.planned = planned;
    // Set on the launchable entries except the three whose kind starts with "existing_"; planned
    // entries leave it false.
    definition.isNew = isNew;
    definition.metrics = arcadeTexts(metrics);
    // True for hangman, spelling_bee and memory_match, the same three entries whose kind starts
    // with "existing_".
    definition.ownRewards = ownRewards;
    // Moves an entry from the library to the checks: playable() leaves it out even when it is
    // launchable, and assessments() takes it in even when it is planned.
    definition.isCheck = isCheck;
    return definition;
}

} // namespace

// The list is a function-local static, so it is built on the first call, and the language
// guarantees that this happens once even if several threads arrive together. Later calls only
// return the reference. Ids have to stay unique, as nothing checks them and byId stops at the
// first match. A new row goes where it should appear, because both filtered lists keep this order.
const QList<ArcadeGameDefinition> &ArcadeGameRepository::all()
{
    // id, title, description, category, skills, max difficulty, minutes, image, kind, implemented,
    // planned, new, metrics, own rewards, check.
    static const QList<ArcadeGameDefinition> catalogue = {
        catalogueGame("word_rocket", "Word Rocket",
                      "Match words to their meanings and launch your rocket.",
                      ArcadeCategory::reading, {"vocabulary"},
                      5, 3, kYarla, "arcade_mission", true, false, true,
                      kPlainMetrics, false, false),
        catalogueGame("hangman", "Dod-uduvo Redav",
                      "Help Revazav decode a secret signal, one letter at a time.",
                      ArcadeCategory::words, {"spelling", "vocabulary", "decoding"},
                      5, 3, "assets/images/zoralune/revazav.png", "existing_diraziru", true, false, false,
                      kPlainMetrics, true, false),
        catalogueGame("spelling_bee", "Spelling Bee",
                      "Listen, spell and send your words into orbit.",
                      ArcadeCategory::words, {"spelling", "auditory_processing"},
                      13, 3, kYarla, "existing_bee", true, false, false,
                      kPlainMetrics, true, false),
        catalogueGame("memory_match", "Memory Grid",
                      "Find the matching cargo and grow your memory.",
                      ArcadeCategory::memory, {"visual_memory", "working_memory"},
                      20, 3, kYarla, "existing_memory", true, false, false,
                      kPlainMetrics, true, false),
        catalogueGame("cargo_recall", "Cargo Recall",
                      "Remember which shape was in a particular position.",
                      ArcadeCategory::memory, {"visual_memory", "spatial_reasoning"},
                      5, 2, kYarla, "arcade_mission", true, false, true,
                      kPlainMetrics, false, false),
        catalogueGame("space_radar", "Space Radar",
                      "Spot friendly signals and pause for the distractions.",
                      ArcadeCategory::focus, {"selective_attention", "inhibition", "sustained_attention"},
                      5, 3, kYarla, "arcade_mission", true, false, true,
                      kRadarMetrics, false, false),
        catalogueGame("meteor_maths", "Meteor Maths",
                      "Solve the numbers before the meteors reach Yarla.",
                      ArcadeCategory::maths, {"number_sense", "arithmetic", "math_reasoning"},
                      5, 3, kYarla, "arcade_mission", true, false, true,
                      kPlainMetrics, false, false),
        catalogueGame("alien_riddles", "Alien Patterns",
                      "Continue a shape pattern or number sequence.",
                      ArcadeCategory::logic, {"logic", "pattern_recognition", "problem_solving"},
                      5, 3, kYarla, "arcade_mission", true, false, true,
                      kPlainMetrics, false, false),
        catalogueGame("colour_clash", "Colour Clash",
                      "Switch your rule and choose the right colour.",
                      ArcadeCategory::brain, {"cognitive_flexibility", "inhibition", "processing_speed"},
                      5, 3, kYarla, "arcade_mission", true, false, true,
                      kClashMetrics, false, false),
        catalogueGame("quick_reading_check", "Quick Reading Check",
                      "A short reading and comprehension check with friendly feedback.",
                      ArcadeCategory::reading, {"word_recognition", "comprehension"},
                      5, 5, kYarla, "quick_reading_check", true, false, true,
                      {"selfTimedReadingWpm", "wordRecognitionAccuracy", "comprehensionAccuracy"}, false, true),
        catalogueGame("mission_supplies", "Mission Supplies",
                      "Read a mission and work out the supplies you need.",
                      ArcadeCategory::maths, {"word_problems", "math_reasoning", "problem_solving"},
                      5, 3, kYarla, "arcade_mission", true, false, true,
                      kPlainMetrics, false, false),
        catalogueGame("space_scan", "Space Scan",
                      "Match a shown shape to the same shape.",
                      ArcadeCategory::focus, {"visual_discrimination", "spatial_reasoning"},
                      5, 3, kYarla, "arcade_mission", true, false, true,
                      kPlainMetrics, false, false),
        catalogueGame("echo_mission", "Echo Mission",
                      "Listen to a signal, remember it and send it back.",
                      ArcadeCategory::auditory, {"auditory_memory", "sequential_memory", "auditory_discrimination"},
                      5, 3, kYarla, "arcade_mission", false, true, false,
                      kPlainMetrics, false, false),
        catalogueGame("story_detective", "Radur Avezereda",
                      "Follow clues to understand a short story.",
                      ArcadeCategory::reading, {"comprehension"},
                      5, 3, kYarla, "arcade_mission", true, false, true,
                      kPlainMetrics, false, false),
        catalogueGame("sight_word_dash", "Sight Word Dash",
                      "Spot familiar words as they travel across the galaxy.",
                      ArcadeCategory::reading, {"reading_accuracy", "decoding"},
                      5, 3, kYarla, "arcade_mission", false, true, false,
                      kPlainMetrics, false, false),
        catalogueGame("sentence_builder", "Sentence Builder",
                      "Put words in order to tell Yarla a story.",
                      ArcadeCategory::words, {"vocabulary", "comprehension"},
                      5, 3, kYarla, "arcade_mission", false, true, false,
                      kPlainMetrics, false, false),
        catalogueGame("word_builder", "Word Builder",
                      "Build new words from your letter cargo.",
                      ArcadeCategory::words, {"spelling", "phonics"},
                      5, 3, kYarla, "arcade_mission", false, true, false,
                      kPlainMetrics, false, false),
        catalogueGame("alien_sequence", "Alien Sequence",
                      "Remember and repeat an alien signal pattern.",
                      ArcadeCategory::memory, {"sequential_memory", "working_memory"},
                      5, 3, kYarla, "arcade_mission", false, true, false,
                      kPlainMetrics, false, false),
        catalogueGame("asteroid_watch", "Asteroid Watch",
                      "Watch for changing signals and stay on course.",
                      ArcadeCategory::focus, {"sustained_attention", "selective_attention"},
                      5, 3, kYarla, "arcade_mission", false, true, false,
                      kPlainMetrics, false, false),
        catalogueGame("planet_numbers", "Planet Numbers",
                      "Count, compare and explore number patterns.",
                      ArcadeCategory::maths, {"number_sense", "pattern_recognition"},
                      5, 3, kYarla, "arcade_mission", false, true, false,
                      kPlainMetrics, false, false),
        catalogueGame("space_shop", "Space Shop",
                      "Use money clues to plan a mission shopping list.",
                      ArcadeCategory::maths, {"word_problems", "arithmetic"},
                      5, 3, kYarla, "arcade_mission", false, true, false,
                      kPlainMetrics, false, false),
        catalogueGame("fuel_calculator", "Fuel Calculator",
                      "Calculate fuel for a journey between planets.",
                      ArcadeCategory::maths, {"word_problems", "math_reasoning"},
                      5, 3, kYarla, "arcade_mission", false, true, false,
                      kPlainMetrics, false, false),
        catalogueGame("code_breaker", "Code Breaker",
                      "Use logic to solve a secret space code.",
                      ArcadeCategory::logic, {"logic", "problem_solving"},
                      5, 3, kYarla, "arcade_mission", false, true, false,
                      kPlainMetrics, false, false),
        catalogueGame("quick_match", "Quick Match",
                      "Choose matching signals using a changing rule.",
                      ArcadeCategory::brain, {"processing_speed", "cognitive_flexibility"},
                      5, 3, kYarla, "arcade_mission", false, true, false,
                      kPlainMetrics, false, false),
        catalogueGame("hidden_alien", "Hidden Alien",
                      "Find the alien hidden among the shapes.",
                      ArcadeCategory::visual, {"visual_discrimination", "selective_attention"},
                      5, 3, kYarla, "arcade_mission", false, true, false,
                      kPlainMetrics, false, false),
        catalogueGame("laser_tracking", "Laser Tracking",
                      "Follow a laser through a field of stars.",
                      ArcadeCategory::visual, {"visual_tracking"},
                      5, 3, kYarla, "arcade_mission", false, true, false,
                      kPlainMetrics, false, false),
        catalogueGame("sound_match", "Sound Match",
                      "Listen carefully and match the sounds.",
                      ArcadeCategory::auditory, {"auditory_discrimination", "auditory_memory"},
                      5, 3, kYarla, "arcade_mission", false, true, false,
                      kPlainMetrics, false, false),
        catalogueGame("alien_orders", "Alien Orders",
                      "Listen to instructions and guide Yarla through them.",
                      ArcadeCategory::auditory, {"auditory_processing", "working_memory"},
                      5, 3, kYarla, "arcade_mission", false, true, false,
                      kPlainMetrics, false, false),
        catalogueGame("full_reading_profile", "Full Reading Profile",
                      "A future modular check of reading, decoding and understanding.",
                      ArcadeCategory::reading, {"reading_fluency", "decoding", "comprehension"},
                      5, 3, kYarla, "arcade_mission", false, true, false,
                      kPlainMetrics, false, true),
        catalogueGame("attention_profile", "Attention & Executive Skills",
                      "Two activities to explore signal spotting and switching rules.",
                      ArcadeCategory::focus, {"sustained_attention", "inhibition", "cognitive_flexibility"},
                      5, 6, kYarla, "assessment_battery", true, false, true,
                      kPlainMetrics, false, true),
        catalogueGame("maths_profile", "Maths Ability",
                      "Explore arithmetic and everyday mission reasoning.",
                      ArcadeCategory::maths, {"number_sense", "arithmetic", "math_reasoning"},
                      5, 6, kYarla, "assessment_battery", true, false, true,
                      kPlainMetrics, false, true),
        catalogueGame("memory_check", "Memory Check",
                      "Remember hidden cargo and discover your recall progress.",
                      ArcadeCategory::memory, {"visual_memory", "spatial_reasoning"},
                      5, 3, kYarla, "assessment_battery", true, false, true,
                      kPlainMetrics, false, true),
        catalogueGame("processing_profile", "Processing Speed",
                      "A future check of quick decisions and response patterns.",
                      ArcadeCategory::brain, {"processing_speed", "cognitive_flexibility"},
                      5, 3, kYarla, "arcade_mission", false, true, false,
                      kPlainMetrics, false, true),
        catalogueGame("language_profile", "Language",
                      "A future check of vocabulary and language activities.",
                      ArcadeCategory::words, {"vocabulary", "spelling", "comprehension"},
                      5, 3, kYarla, "arcade_mission", false, true, false,
                      kPlainMetrics, false, true),
        catalogueGame("visual_profile", "Visual Processing",
                      "A future check of shapes, details and spatial patterns.",
                      ArcadeCategory::visual, {"visual_discrimination", "spatial_reasoning"},
                      5, 3, kYarla, "arcade_mission", false, true, false,
                      kPlainMetrics, false, true),
        catalogueGame("auditory_profile", "Auditory Processing",
                      "A future check of listening, sounds and sequences.",
                      ArcadeCategory::auditory, {"auditory_processing", "auditory_memory"},
                      5, 3, kYarla, "arcade_mission", false, true, false,
                      kPlainMetrics, false, true),
        catalogueGame("school_readiness_profile", "School Readiness",
                      "A future collection of early learning activities.",
                      ArcadeCategory::reading, {"phonics", "number_sense", "working_memory"},
                      5, 3, kYarla, "arcade_mission", false, true, false,
                      kPlainMetrics, false, true),
    };
    // A reference to the static list, valid until the program shuts down. Callers can hold on to
    // it or to its elements without copying, as the list is const and is never rebuilt.
    return catalogue;
}

// Walks the catalogue from the front and copies out the first entry whose id matches. A hit does
// not mean the game can be opened: "echo_mission" returns an entry whose isLaunchable() is false.
// "hangman" is found at the second row, while "Hangman" runs through all 37 and gives none.
std::optional<ArcadeGameDefinition> ArcadeGameRepository::byId(const QString &id)
{
    // A linear scan is enough for 37 rows and needs no index that would have to be kept in step
    // with the list.
    for (const ArcadeGameDefinition &definition : all()) {
        // The return copies the definition into the optional. Qt strings and lists share their
        // data until one side is changed, so the copy is cheap and a caller can edit it without
        // touching the catalogue.
        if (definition.id == id)
            return definition;
    }
    // An empty or unknown id ends here too, as no row has an empty id. The caller must test the
    // optional before reading it.
    return std::nullopt;
}

// Filters the catalogue anew on each call, so a caller that needs the list repeatedly does better
// to keep it. With the present rows it gives 12 games.
QList<ArcadeGameDefinition> ArcadeGameRepository::playable()
{
    QList<ArcadeGameDefinition> games;
    for (const ArcadeGameDefinition &definition : all()) {
        // Both halves of isLibraryGame() matter. quick_reading_check is launchable but is a check,
        // so it is dropped; echo_mission is no check but is planned, so it is dropped as well;
        // word_rocket passes both tests.
        if (definition.isLibraryGame())
            games.append(definition);
    }
    return games;
}

// Gives 10 entries with the present rows: four that can be opened and six that are planned. It
// never overlaps with playable(), and together they do not cover the catalogue, since the 15
// planned games that are not checks are in neither.
QList<ArcadeGameDefinition> ArcadeGameRepository::assessments()
{
    QList<ArcadeGameDefinition> checks;
    for (const ArcadeGameDefinition &definition : all()) {
        // Tests isCheck alone, not isLaunchable(), so that planned checks such as language_profile
        // are listed too. Whoever opens an entry from this list has to ask isLaunchable() first.
        if (definition.isCheck)
            checks.append(definition);
    }
    return checks;
}
