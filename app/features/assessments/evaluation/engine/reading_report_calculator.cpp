/*
 * Builds a reading report from a session in one pass, without changing the session. Speed,
 * comprehension and the one-minute score each take the session's own value first and fall back to
 * completed sections, then are checked and rounded to whole numbers. The one-minute score selects
 * a row of the norm table, which supplies the eye-movement figures and, together with the speed,
 * two ratios. The domain bands do not depend on any of this and come from GradeMappingEngine.
 */
#include "features/assessments/evaluation/engine/reading_report_calculator.h"

#include "features/assessments/evaluation/engine/grade_mapping_engine.h"
#include "features/assessments/evaluation/models/evaluation_session.h"

#include <array>
#include <cmath>
#include <optional>

namespace {
struct NormRow
{
    int fixations;
    int regressions;
    double recognitionSpan;
};

// Indexed by the norm level 0..10; the reading age is the level plus 6.
constexpr std::array<NormRow, 11> kNorms = {{
    {224, 52, 0.45},
    {174, 40, 0.57},
    {155, 35, 0.65},
    {139, 31, 0.72},
    {129, 28, 0.78},
    {120, 25, 0.83},
    {114, 23, 0.88},
    {109, 21, 0.92},
    {105, 20, 0.95},
    {101, 19, 0.99},
    {96, 18, 1.04},
}};

// Ten thresholds give eleven levels, one for each row of kNorms, so a new threshold also needs a
// new row.
constexpr std::array<qint64, 10> kAfrikaansThresholds = {38, 56, 75, 88, 101, 106, 116, 123, 127, 129};
constexpr std::array<qint64, 10> kEnglishThresholds = {38, 50, 70, 80, 92, 102, 115, 121, 125, 126};

// Above 2^53 a stored value is corrupt (no real reading comes near it); it is treated as absent so
// that the integer conversion and the products below stay defined.
constexpr double kLargestMeasurable = 9007199254740992.0;

// A missing or unfinished section gives no value rather than 0, which would count as a real score.
std::optional<double> sectionScore(const EvaluationSession &session, EvaluationSectionType type)
{
    const auto it = session.sections.constFind(type);
    if (it == session.sections.cend() || !it->completed)
        return std::nullopt;
    return it->total;
}

// The range is tested before the cast, since converting a double that does not fit in qint64 is
// undefined. The sign is tested before rounding, so -0.4 is absent here although mapScore would
// take it as zero.
std::optional<qint64> measuredInteger(std::optional<double> value)
{
    if (!value || !std::isfinite(*value) || *value < 0 || *value > kLargestMeasurable)
        return std::nullopt;
    return static_cast<qint64>(std::round(*value));
}

template<typename T>
std::optional<double> optionalReal(const std::optional<T> &value)
{
    return value ? std::optional<double>(static_cast<double>(*value)) : std::nullopt;
}

// The level is the number of thresholds at or below the score. A score of 80 reaches 38, 50, 70
// and 80 in English, giving level 4, but only 38, 56 and 75 in Afrikaans, giving level 3.
int normLevel(qint64 oneMinuteScore, AppLanguage language)
{
    // Every language other than af uses the English thresholds.
    const auto &thresholds = language == AppLanguage::af ? kAfrikaansThresholds : kEnglishThresholds;
    int level = 0;
    for (qint64 threshold : thresholds) {
        if (threshold <= oneMinuteScore)
            ++level;
    }
    return level;
}

// Presence decides, not value: a session total of 0 still wins over the section's total. With
// neither, the band is empty.
QString bandOf(const EvaluationSession &session, EvaluationDomain domain, const std::optional<int> &total,
               EvaluationSectionType section)
{
    const std::optional<double> value = total ? optionalReal(total) : sectionScore(session, section);
    return value ? GradeMappingEngine::mapScore(domain, session.grade, *value) : QString();
}
} // namespace

EvaluationReport generateReport(const EvaluationSession &session)
{
    QList<double> readingInputs;
    const auto reading = session.sections.constFind(EvaluationSectionType::reading);
    // An unfinished reading section leaves the list empty, so neither fallback below can use its
    // inputs.
    if (reading != session.sections.cend() && reading->completed)
        readingInputs = reading->inputs;

    std::optional<double> speedSource = session.gradedReadingSpeed;
    if (!speedSource && !readingInputs.isEmpty())
        speedSource = readingInputs.at(0);
    const std::optional<qint64> speed = measuredInteger(speedSource);

    std::optional<double> comprehensionSource = session.comprehensionScore;
    // The second reading input comes before the comprehension section. The check runs only after
    // the source is chosen, so an unusable value becomes absent and the next source is not tried.
    if (!comprehensionSource)
        comprehensionSource = readingInputs.size() >= 2 ? std::optional<double>(readingInputs.at(1))
                                                        : sectionScore(session, EvaluationSectionType::comprehension);
    const std::optional<qint64> comprehension = measuredInteger(comprehensionSource);

    std::optional<double> oneMinuteSource = optionalReal(session.oneMinuteReadingScore);
    if (!oneMinuteSource)
        oneMinuteSource = sectionScore(session, EvaluationSectionType::oneMinuteReading);
    const std::optional<qint64> oneMinute = measuredInteger(oneMinuteSource);

    EvaluationReport report;
    if (oneMinute) {
        const int level = normLevel(*oneMinute, session.language);
        // The level is 0 to 10, so it is a valid index for the eleven rows.
        const NormRow &norm = kNorms.at(static_cast<std::size_t>(level));
        report.fixation = norm.fixations;
        report.regressions = norm.regressions;
        report.recognitionSpan = norm.recognitionSpan;
        report.readingAge = level + 6;
        // A speed of 0 would make x zero and the division below undefined.
        if (speed && *speed >= 1) {
            // Half-up rounding to two decimals in whole numbers: 6000 / (speed × fixations) and
            // speed / (fixations + regressions).
            const qint64 x = *speed * norm.fixations;
            // Adding half the divisor before the whole-number division rounds half up. For speed
            // 100 and 129 fixations, x is 12900 and 1212900 / 25800 gives 47, so 0.47. Even at the
            // 2^53 limit with 224 fixations, 2 * x fits in qint64.
            report.durationOfFixation = static_cast<double>((x + 1'200'000) / (2 * x)) / 100;
            const qint64 y = norm.fixations + norm.regressions;
            report.relativeEfficiency = static_cast<double>((200 * *speed + y) / (2 * y)) / 100;
        }
    }
    // Speed and comprehension are reported even when there is no one-minute score and the norm
    // figures were left untouched.
    report.speedWpm = optionalReal(speed);
    report.comprehension = optionalReal(comprehension);
    report.formPerceptionBand =
        bandOf(session, EvaluationDomain::formPerception, session.formPerceptionTotal, EvaluationSectionType::formPerception);
    report.sequenceBand = bandOf(session, EvaluationDomain::sequence, session.sequenceTotal, EvaluationSectionType::sequence);
    report.spacialRelationsBand = bandOf(session, EvaluationDomain::spacialRelations, session.spacialRelationsTotal,
                                         EvaluationSectionType::spacialRelations);
    report.auditoryBand = bandOf(session, EvaluationDomain::auditory, session.auditoryTotal, EvaluationSectionType::auditory);
    report.calculationVersion = 1;
    return report;
}
