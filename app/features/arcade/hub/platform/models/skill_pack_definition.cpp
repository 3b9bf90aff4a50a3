/*
 * Holds the table of built-in practice packs and finds one by id. The table is created on the
 * first call and lives until the program ends, so the returned reference stays valid; the lookup
 * hands out a copy instead.
 */
#include "features/arcade/hub/platform/models/skill_pack_definition.h"

const QList<SkillPackDefinition> &skillPacks()
{
    // Rows are filled by position, so a field added in the middle of the struct shifts every value
    // after it. The order inside games matters too: SkillPackRun compares each round with the game
    // at its index. In memory_booster, cargo_recall stands at positions 0 and 2, so a game id
    // alone does not identify a round there.
    static const QList<SkillPackDefinition> packs = {
        {QStringLiteral("reading_booster"), QStringLiteral("Reading Booster"),
         QStringLiteral("Build stronger reading skills through short daily challenges."), QStringLiteral("reading"),
         QStringLiteral("quick_reading_check"),
         {QStringLiteral("Word recognition"), QStringLiteral("Vocabulary"), QStringLiteral("Spelling"),
          QStringLiteral("Comprehension")},
         {QStringLiteral("word_rocket"), QStringLiteral("spelling_bee"), QStringLiteral("hangman"),
          QStringLiteral("story_detective")},
         3},
        {QStringLiteral("memory_booster"), QStringLiteral("Memory Booster"),
         QStringLiteral("Remember positions, match pairs and practise ordered recall."), QStringLiteral("memory"),
         std::nullopt,
         {QStringLiteral("Visual memory"), QStringLiteral("Working memory"), QStringLiteral("Sequential recall")},
         {QStringLiteral("cargo_recall"), QStringLiteral("memory_match"), QStringLiteral("cargo_recall")}, 3},
        {QStringLiteral("focus_booster"), QStringLiteral("Focus Booster"),
         QStringLiteral("Notice important signals, pause and switch between rules."), QStringLiteral("focus"),
         std::nullopt,
         {QStringLiteral("Selective attention"), QStringLiteral("Response inhibition"),
          QStringLiteral("Visual scanning")},
         {QStringLiteral("space_radar"), QStringLiteral("space_scan"), QStringLiteral("colour_clash")}, 3},
        {QStringLiteral("spelling_booster"), QStringLiteral("Spelling Booster"),
         QStringLiteral("Build words, recall spellings and connect words with meaning."), QStringLiteral("words"),
         std::nullopt,
         {QStringLiteral("Spelling recall"), QStringLiteral("Word construction"), QStringLiteral("Vocabulary")},
         {QStringLiteral("hangman"), QStringLiteral("spelling_bee"), QStringLiteral("word_rocket")}, 3},
        {QStringLiteral("maths_booster"), QStringLiteral("Maths Booster"),
         QStringLiteral("Build number confidence, then apply it to everyday problems."), QStringLiteral("maths"),
         std::nullopt,
         {QStringLiteral("Arithmetic"), QStringLiteral("Number patterns"), QStringLiteral("Word problems")},
         {QStringLiteral("meteor_maths"), QStringLiteral("alien_riddles"), QStringLiteral("mission_supplies")}, 3},
    };
    return packs;
}

std::optional<SkillPackDefinition> skillPackById(const QString &id)
{
    // Compares ids exactly, including case, and stops at the first match; an unknown or empty id
    // runs through the table and gives no value.
    for (const SkillPackDefinition &pack : skillPacks()) {
        if (pack.id == id)
            return pack;
    }
    return std::nullopt;
}
