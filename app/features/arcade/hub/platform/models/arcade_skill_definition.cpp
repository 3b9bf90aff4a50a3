/*
 * Holds the skill catalogue as one shared list and looks entries up by id. The list is built on
 * the first call to `all()`, and `byId()` scans that same list, so both give the same entries.
 */
#include "features/arcade/hub/platform/models/arcade_skill_definition.h"

const QList<ArcadeSkillDefinition> &ArcadeSkillDefinition::all()
{
    // A function-local static is initialised once, even when several threads call at the same
    // time, and the returned reference stays usable until the program's static objects are
    // destroyed.
    static const QList<ArcadeSkillDefinition> skills = [] {
        // Each row is an id, then its label; the row order becomes the catalogue order.
        // `fromLatin1` below reads one byte as one character, so a UTF-8 label beyond ASCII would
        // come out garbled.
        const char *const rows[][2] = {
            {"reading_fluency", "Reading fluency"},
            {"reading_accuracy", "Reading accuracy"},
            {"word_recognition", "Word recognition"},
            {"decoding", "Decoding"},
            {"phonics", "Phonics"},
            {"vocabulary", "Vocabulary"},
            {"comprehension", "Comprehension"},
            {"spelling", "Spelling"},
            {"visual_memory", "Visual memory"},
            {"auditory_memory", "Auditory memory"},
            {"working_memory", "Working memory"},
            {"sequential_memory", "Sequential memory"},
            {"sustained_attention", "Focus"},
            {"selective_attention", "Finding the right signal"},
            {"inhibition", "Pause and choose"},
            {"processing_speed", "Quick decisions"},
            {"cognitive_flexibility", "Switching rules"},
            {"number_sense", "Number sense"},
            {"arithmetic", "Arithmetic"},
            {"math_reasoning", "Maths reasoning"},
            {"word_problems", "Word problems"},
            {"logic", "Logic"},
            {"pattern_recognition", "Patterns"},
            {"problem_solving", "Problem solving"},
            {"visual_discrimination", "Spotting details"},
            {"visual_tracking", "Visual tracking"},
            {"spatial_reasoning", "Spatial reasoning"},
            {"auditory_discrimination", "Sound differences"},
            {"auditory_processing", "Listening skills"},
        };
        QList<ArcadeSkillDefinition> list;
        for (const auto &row : rows)
            list.append({QString::fromLatin1(row[0]), QString::fromLatin1(row[1])});
        return list;
    }();
    return skills;
}

std::optional<ArcadeSkillDefinition> ArcadeSkillDefinition::byId(const QString &id)
{
    for (const ArcadeSkillDefinition &skill : all()) {
        if (skill.id == id)
            return skill;
    }
    return std::nullopt;
}
