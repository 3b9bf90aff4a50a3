/*
 * Maps the enums to the names they are stored under, holds the table of section definitions, and
 * turns section data, reports and reading results into JSON and back. Names and definitions are
 * looked up with the enum's integer value as index, so both tables must follow the declaration
 * order of EvaluationSectionType. Numbers and lists go through the evaluation_json readers, which
 * throw on a wrong kind, while an unknown section or path name falls back to a default.
 */
#include "features/assessments/evaluation/models/evaluation_models.h"

#include "features/assessments/evaluation/models/evaluation_json_read.h"

#include <QHash>
#include <QJsonArray>

namespace {
// Indexed by the enum value: formPerception is 1 and so takes the second entry. Moving an entry
// without the enum would store sections under each other's names, and changing a text would make
// data saved under the old one read as formPerception.
const char *const kSectionTypeNames[] = {"oneMinuteReading", "formPerception", "sequence", "dominanceEyeMovement",
                                         "spelling",         "spacialRelations", "auditory", "reading", "comprehension"};

// The types that evaluationSectionTypeFromKey tries. One left out here would still be written
// under its own name but read back as formPerception.
constexpr EvaluationSectionType kAllSectionTypes[] = {
    EvaluationSectionType::oneMinuteReading, EvaluationSectionType::formPerception,
    EvaluationSectionType::sequence,         EvaluationSectionType::dominanceEyeMovement,
    EvaluationSectionType::spelling,         EvaluationSectionType::spacialRelations,
    EvaluationSectionType::auditory,         EvaluationSectionType::reading,
    EvaluationSectionType::comprehension,
};

// The rows must stand in the declaration order of the enum, because
// EvaluationSectionDefinition::of picks them by position.
QList<EvaluationSectionDefinition> makeSectionDefinitions()
{
    using T = EvaluationSectionType;
    // Fills the struct by position, so a field added or moved in EvaluationSectionDefinition has
    // to be followed here. The four limits start unset and the last two flags, wholeNumbers and
    // timed, start false.
    const auto row = [](T type, const char *en, const char *af, int count, bool external) {
        return EvaluationSectionDefinition{type,         QString::fromUtf8(en), QString::fromUtf8(af), count, external,
                                           std::nullopt, std::nullopt,          std::nullopt,          std::nullopt,
                                           false,        false};
    };
    EvaluationSectionDefinition oneMinute = row(T::oneMinuteReading, "One Minute Reading Test", "Een Minuut Lees Toets", 1, false);
    // Only this section has limits. The expected pair 38 to 130 lies inside the wider 0 to 200, so
    // 150 is within the outer limits but above the expected ones.
    oneMinute.minValue = 0;
    oneMinute.maxValue = 200;
    oneMinute.expectedMin = 38;
    oneMinute.expectedMax = 130;
    oneMinute.wholeNumbers = true;
    oneMinute.timed = true;
    return {
        oneMinute,
        row(T::formPerception, "Form Perception", "Vormwaarneming", 21, false),
        row(T::sequence, "Sequencing", "Opeenvolging", 24, false),
        row(T::dominanceEyeMovement, "Dominance and Eye Movement", "Dominansie en Oogbeweging", 4, false),
        row(T::spelling, "Spelling", "Spelling", 3, false),
        row(T::spacialRelations, "Spacial Relations", "Ruimtelike Verhoudings", 16, false),
        row(T::auditory, "Auditory", "Ouditief", 8, false),
        row(T::reading, "Reading", "Lees", 1, true),
        row(T::comprehension, "Comprehension", "Begrip", 1, true),
    };
}
} // namespace

QString evaluationSectionTypeName(EvaluationSectionType type)
{
    return QLatin1String(kSectionTypeNames[int(type)]);
}

EvaluationSectionType evaluationSectionTypeFromKey(const QString &key)
{
    for (EvaluationSectionType type : kAllSectionTypes) {
        if (key == QLatin1String(kSectionTypeNames[int(type)]))
            return type;
    }
    return EvaluationSectionType::formPerception;
}

// There is no default case, so a compiler that warns about unhandled enumerators can point here
// when a domain is added. The empty text is only reached by a value outside the enum.
QString evaluationDomainName(EvaluationDomain domain)
{
    switch (domain) {
    case EvaluationDomain::formPerception:
        return QStringLiteral("formPerception");
    case EvaluationDomain::sequence:
        return QStringLiteral("sequence");
    case EvaluationDomain::spacialRelations:
        return QStringLiteral("spacialRelations");
    case EvaluationDomain::auditory:
        return QStringLiteral("auditory");
    }
    return {};
}

QString evaluationPathName(EvaluationPath path)
{
    return path == EvaluationPath::basicSkills ? QStringLiteral("basicSkills") : QStringLiteral("scientific");
}

// Matches the exact spelling that evaluationPathName writes; "BasicSkills" or an empty text gives
// scientific.
EvaluationPath evaluationPathFromName(const QString &name)
{
    return name == QLatin1String("basicSkills") ? EvaluationPath::basicSkills : EvaluationPath::scientific;
}

QString evaluationSaveStatusName(EvaluationSaveStatus status)
{
    switch (status) {
    case EvaluationSaveStatus::saving:
        return QStringLiteral("saving");
    case EvaluationSaveStatus::saved:
        return QStringLiteral("saved");
    case EvaluationSaveStatus::failed:
        return QStringLiteral("failed");
    }
    return {};
}

AppLanguage AppLanguageX::fromRaw(const QString &raw)
{
    const QString text = raw.trimmed().toLower();
    // "af" has to be the whole text, "afr" only its start, and "afrikaans" may stand anywhere:
    // "Home: Afrikaans" gives af.
    if (text == QLatin1String("af") || text.startsWith(QLatin1String("afr")) || text.contains(QLatin1String("afrikaans")))
        return AppLanguage::af;
    return AppLanguage::en;
}

QString AppLanguageX::name(AppLanguage language)
{
    return language == AppLanguage::af ? QStringLiteral("af") : QStringLiteral("en");
}

const QList<EvaluationSectionDefinition> &EvaluationSectionDefinition::all()
{
    // Built on the first call and kept until the program ends, so the references handed out here
    // and by of() stay valid.
    static const QList<EvaluationSectionDefinition> s_all = makeSectionDefinitions();
    return s_all;
}

const EvaluationSectionDefinition &EvaluationSectionDefinition::of(EvaluationSectionType type)
{
    return all().at(int(type));
}

EvaluationSectionData EvaluationSectionData::empty(EvaluationSectionType type)
{
    EvaluationSectionData data;
    data.type = type;
    return data;
}

// The completed flag is always replaced, inputs and total only when given, and the type never
// changes. An empty list clears the inputs, whereas leaving the argument out keeps them. The total
// is not worked out from new inputs, so a caller that changes them has to pass the matching total
// as well.
EvaluationSectionData EvaluationSectionData::copyWith(bool completed, std::optional<QList<double>> inputs,
                                                      std::optional<double> total) const
{
    EvaluationSectionData copy = *this;
    copy.completed = completed;
    if (inputs)
        copy.inputs = QList<double>(inputs->cbegin(), inputs->cend());
    if (total)
        copy.total = *total;
    return copy;
}

QJsonObject EvaluationSectionData::toJson() const
{
    QJsonArray list;
    for (double input : inputs)
        list.append(input);
    return QJsonObject{{QStringLiteral("type"), evaluationSectionTypeName(type)},
                       {QStringLiteral("inputs"), list},
                       {QStringLiteral("total"), total},
                       {QStringLiteral("completed"), completed}};
}

EvaluationSectionData EvaluationSectionData::fromJson(const QJsonObject &json)
{
    using namespace evaluation_json;
    EvaluationSectionData data;
    data.type = evaluationSectionTypeFromKey(textOf(json.value(QStringLiteral("type"))));
    for (const QJsonValue &element : optionalArray(json, QStringLiteral("inputs"))) {
        // A null entry becomes 0 rather than being skipped, so later inputs keep their positions:
        // [3, null, 5] reads as 3, 0, 5. Any other kind than a number fails the whole read.
        if (element.isNull())
            data.inputs.append(0);
        else if (element.isDouble())
            data.inputs.append(element.toDouble());
        else
            fail(QStringLiteral("inputs"), "numbers");
    }
    data.total = optionalNumber(json, QStringLiteral("total")).value_or(0);
    // Only a JSON true counts. A missing value, 1 or the text "true" reads as not completed and
    // does not throw.
    data.completed = json.value(QStringLiteral("completed")) == QJsonValue(true);
    return data;
}

QJsonObject EvaluationReport::toJson() const
{
    QJsonObject json;
    // Pairs each key with a pointer to its member, which avoids copying the optionals. The
    // pointers are used only within this call.
    const std::pair<const char *, const std::optional<double> *> measures[] = {
        {"fixation", &fixation},
        {"regressions", &regressions},
        {"recognitionSpan", &recognitionSpan},
        {"durationOfFixation", &durationOfFixation},
        {"speedWpm", &speedWpm},
        {"comprehension", &comprehension},
        {"relativeEfficiency", &relativeEfficiency},
        {"readingAge", &readingAge},
    };
    for (const auto &[key, value] : measures) {
        // The first dereference gives the optional and the second its number. Testing the optional
        // and not the number means a measured 0 is still written.
        if (*value)
            json.insert(QLatin1String(key), **value);
    }
    json.insert(QStringLiteral("calculationVersion"), calculationVersion);
    json.insert(QStringLiteral("formPerceptionBand"), formPerceptionBand);
    json.insert(QStringLiteral("sequenceBand"), sequenceBand);
    json.insert(QStringLiteral("spacialRelationsBand"), spacialRelationsBand);
    json.insert(QStringLiteral("auditoryBand"), auditoryBand);
    return json;
}

EvaluationReport EvaluationReport::fromJson(const QJsonObject &json)
{
    using namespace evaluation_json;
    EvaluationReport report;
    report.fixation = optionalNumber(json, QStringLiteral("fixation"));
    report.regressions = optionalNumber(json, QStringLiteral("regressions"));
    report.recognitionSpan = optionalNumber(json, QStringLiteral("recognitionSpan"));
    report.durationOfFixation = optionalNumber(json, QStringLiteral("durationOfFixation"));
    report.speedWpm = optionalNumber(json, QStringLiteral("speedWpm"));
    report.comprehension = optionalNumber(json, QStringLiteral("comprehension"));
    report.relativeEfficiency = optionalNumber(json, QStringLiteral("relativeEfficiency"));
    report.readingAge = optionalNumber(json, QStringLiteral("readingAge"));
    // A report stored without a version reads as 0, not as the 1 a new report starts with, so the
    // two stay distinguishable.
    report.calculationVersion = optionalInteger(json, QStringLiteral("calculationVersion")).value_or(0);
    report.formPerceptionBand = textOf(json.value(QStringLiteral("formPerceptionBand")));
    report.sequenceBand = textOf(json.value(QStringLiteral("sequenceBand")));
    report.spacialRelationsBand = textOf(json.value(QStringLiteral("spacialRelationsBand")));
    report.auditoryBand = textOf(json.value(QStringLiteral("auditoryBand")));
    return report;
}

QJsonObject ReadingEvaluationResult::toJson() const
{
    return QJsonObject{{QStringLiteral("speedWpm"), speedWpm},
                       {QStringLiteral("comprehensionPercentage"), comprehensionPercentage},
                       {QStringLiteral("levelUsed"), levelUsed}};
}

ReadingEvaluationResult ReadingEvaluationResult::fromJson(const QJsonObject &json)
{
    using namespace evaluation_json;
    ReadingEvaluationResult result;
    result.speedWpm = optionalNumber(json, QStringLiteral("speedWpm")).value_or(0);
    result.comprehensionPercentage = optionalNumber(json, QStringLiteral("comprehensionPercentage")).value_or(0);
    // A missing level reads as 1, the same as the struct's default, while the two measures above
    // fall back to 0. A fraction is cut off, so 2.9 gives 2.
    result.levelUsed = optionalInteger(json, QStringLiteral("levelUsed")).value_or(1);
    return result;
}

// Hashes the same two fields that operator== compares, so equal keys get equal hashes. A field
// added to the key should go in here too, or keys differing only in it will collide.
size_t qHash(const EvaluationSessionArgs &args, size_t seed) noexcept
{
    return qHashMulti(seed, args.studentId, args.grade);
}
