/*
 * Supplies the built-in check definitions and the English label of each family. One helper builds
 * each definition, and byId searches the list that all() returns. ArcadeAssessmentResult::fromJson
 * reads its protocol version and module list from here, so an edit to an entry also changes which
 * stored results can still be read.
 */
#include "features/arcade/hub/platform/models/arcade_assessment_repository.h"

#include <initializer_list>

namespace {

// Fills in what the checks share: both languages, and a planned flag derived from available. An
// empty module list makes isBattery() false.
ArcadeAssessmentDefinition checkDefinition(const char *id, const char *title, const char *description,
                                           const char *protocolVersion, ArcadeAssessmentFamily family,
                                           std::initializer_list<const char *> modules, bool available)
{
    ArcadeAssessmentDefinition definition;
    definition.id = QString::fromUtf8(id);
    definition.title = QString::fromUtf8(title);
    definition.description = QString::fromUtf8(description);
    definition.protocolVersion = QString::fromUtf8(protocolVersion);
    definition.family = family;
    for (const char *module : modules)
        definition.modules.append(QString::fromUtf8(module));
    definition.languages = {QStringLiteral("en"), QStringLiteral("af")};
    definition.available = available;
    // Always the opposite of available, so a definition built here is either playable or planned,
    // never both.
    definition.planned = !available;
    return definition;
}

} // namespace

QString arcadeAssessmentFamilyLabel(ArcadeAssessmentFamily family)
{
    // With no default case, a compiler can warn when a family is added without a label. The empty
    // string after the switch covers a value outside the enumerators.
    switch (family) {
    case ArcadeAssessmentFamily::reading: return QStringLiteral("Reading Ability");
    case ArcadeAssessmentFamily::memory: return QStringLiteral("Memory");
    case ArcadeAssessmentFamily::attention: return QStringLiteral("Attention & Executive Skills");
    case ArcadeAssessmentFamily::processing: return QStringLiteral("Processing Speed");
    case ArcadeAssessmentFamily::maths: return QStringLiteral("Maths Ability");
    case ArcadeAssessmentFamily::language: return QStringLiteral("Language");
    case ArcadeAssessmentFamily::visual: return QStringLiteral("Visual Processing");
    case ArcadeAssessmentFamily::auditory: return QStringLiteral("Auditory Processing");
    case ArcadeAssessmentFamily::schoolReadiness: return QStringLiteral("School Readiness");
    }
    return QString();
}

const QList<ArcadeAssessmentDefinition> &ArcadeAssessmentRepository::all()
{
    using Family = ArcadeAssessmentFamily;
    // Shared by all the entries except the quick reading check, which names its own protocol.
    // Changing this text makes fromJson refuse battery results stored under the old one.
    const char *const v1 = "arcade-assessment-v1";
    // Created once, on the first call. The order of modules within an entry matters as well as the
    // order of entries: the result reader matches rounds by position, so attention_profile needs
    // space_radar first and colour_clash second. The quick reading check is available but has no
    // modules, so the battery reader does not accept it.
    static const QList<ArcadeAssessmentDefinition> definitions = {
        checkDefinition("quick_reading_check", "Quick Reading Check",
                        "Read a short story, explore its meaning and recognise words.", "arcade-reading-v1",
                        Family::reading, {}, true),
        checkDefinition("full_reading_profile", "Full Reading Profile",
                        "A future modular check of reading, decoding and understanding.", v1, Family::reading, {},
                        false),
        checkDefinition("memory_check", "Memory Check",
                        "Remember cargo positions in a short visual memory activity.", v1, Family::memory,
                        {"cargo_recall"}, true),
        checkDefinition("attention_profile", "Attention & Executive Skills",
                        "Notice target signals, pause for distractions and switch colour rules.", v1,
                        Family::attention, {"space_radar", "colour_clash"}, true),
        checkDefinition("processing_profile", "Processing Speed",
                        "A future check of response speed alongside accuracy.", v1, Family::processing, {}, false),
        checkDefinition("maths_profile", "Maths Ability",
                        "Explore arithmetic and solve supply problems across two activities.", v1, Family::maths,
                        {"meteor_maths", "mission_supplies"}, true),
        checkDefinition("language_profile", "Language",
                        "A future check of vocabulary, sentence construction and language skills.", v1,
                        Family::language, {}, false),
        checkDefinition("visual_profile", "Visual Processing",
                        "A future check of visual discrimination and spatial relationships.", v1, Family::visual, {},
                        false),
        checkDefinition("auditory_profile", "Auditory Processing",
                        "A future check of listening, sound differences and following instructions.", v1,
                        Family::auditory, {}, false),
        checkDefinition("school_readiness_profile", "School Readiness",
                        "A future set of age-appropriate learning activities.", v1, Family::schoolReadiness, {},
                        false),
    };
    return definitions;
}

std::optional<ArcadeAssessmentDefinition> ArcadeAssessmentRepository::byId(const QString &id)
{
    // Compares ids exactly and returns a copy of the definition; an unknown id gives none, which
    // fromJson treats as an unsupported check.
    for (const ArcadeAssessmentDefinition &definition : all()) {
        if (definition.id == id)
            return definition;
    }
    return std::nullopt;
}
