/*
 * Defines the chart layouts and maxima of the scored sections and turns raw inputs into totals. In
 * the engines that depend on grade, the grade gives the layout or the maxima directly, the inputs
 * are clamped against those maxima, and the sum is the total. The list of maxima alone fixes how
 * many entries count, so callers may pass raw lists of any length.
 */
#include "features/assessments/evaluation/engine/section_engines.h"

#include <algorithm>
#include <numeric>

namespace {
// The result starts as zeros, so missing inputs need no further step. With maxima {10, 1, 1, 1,
// 1}, the inputs {12, -1, 1} give {10, 0, 1, 0, 0}.
QList<int> normalizeAgainst(const QList<int> &inputs, const QList<int> &maxes)
{
    QList<int> result(maxes.size(), 0);
    const qsizetype shared = std::min(inputs.size(), maxes.size());
    for (qsizetype i = 0; i < shared; ++i)
        result[i] = std::clamp(inputs.at(i), 0, maxes.at(i));
    return result;
}

int sumOfNormalized(const QList<int> &values)
{
    // Each value is clamped to at most 10, so the sum cannot overflow.
    return std::accumulate(values.cbegin(), values.cend(), 0);
}
} // namespace

const QList<AuditoryStep> &auditorySteps()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid. The
    // maxima add up to 36, the last rung of the auditory ladder; a higher sum would leave top
    // scores without a band.
    static const QList<AuditoryStep> steps = {
        {QStringLiteral("1"), 3}, {QStringLiteral("2"), 3}, {QStringLiteral("3"), 4}, {QStringLiteral("4"), 4},
        {QStringLiteral("5"), 5}, {QStringLiteral("6"), 5}, {QStringLiteral("7"), 6}, {QStringLiteral("8"), 6},
    };
    return steps;
}

QList<int> AuditoryEngine::stepMaxes()
{
    QList<int> maxes;
    maxes.reserve(auditorySteps().size());
    for (const AuditoryStep &step : auditorySteps())
        maxes.append(step.maxScore);
    return maxes;
}

QList<int> AuditoryEngine::normalizeInputs(const QList<int> &inputs)
{
    return normalizeAgainst(inputs, stepMaxes());
}

int AuditoryEngine::calculateTotal(const QList<int> &inputs)
{
    return sumOfNormalized(normalizeInputs(inputs));
}

SequenceLayout SequenceEngine::layoutForGrade(int grade)
{
    return isYoungerEvaluationGrade(grade) ? SequenceLayout{1, 0, 0, 0} : SequenceLayout{1, 1, 1, 1};
}

QList<int> SequenceEngine::chartMaxes(int grade)
{
    // The single younger chart is scored out of 10, while the four older ones give 6 each, 24 in
    // all. Both sums equal the last rung of their sequence ladder.
    if (isYoungerEvaluationGrade(grade))
        return {10};
    const SequenceLayout layout = layoutForGrade(grade);
    QList<int> maxes{6};
    // A chart is scored as a whole, so a present one adds a single entry; a count other than 1
    // adds none.
    for (int count : {layout.chartB, layout.chartC, layout.chartD}) {
        if (count == 1)
            maxes.append(6);
    }
    return maxes;
}

QList<int> SequenceEngine::normalizeInputs(const QList<int> &inputs, int grade)
{
    return normalizeAgainst(inputs, chartMaxes(grade));
}

int SequenceEngine::calculateTotal(int grade, const QList<int> &inputs)
{
    return sumOfNormalized(normalizeInputs(inputs, grade));
}

FormPerceptionLayout FormPerceptionEngine::layoutForGrade(int grade)
{
    return isYoungerEvaluationGrade(grade) ? FormPerceptionLayout{1, 4, 0, 0} : FormPerceptionLayout{1, 4, 4, 3};
}

QList<int> FormPerceptionEngine::chartMaxes(int grade)
{
    const FormPerceptionLayout layout = layoutForGrade(grade);
    QList<int> maxes{10};
    // The parentheses matter: they make a list of that many ones, where braces would make a list
    // of two numbers. Younger grades reach 10 + 4 = 14 and older ones 10 + 11 = 21, the tops of
    // their ladders.
    maxes.append(QList<int>(layout.chartB + layout.chartC + layout.chartD, 1));
    return maxes;
}

QList<int> FormPerceptionEngine::normalizeInputs(const QList<int> &inputs, int grade)
{
    return normalizeAgainst(inputs, chartMaxes(grade));
}

int FormPerceptionEngine::calculateTotal(int grade, const QList<int> &inputs)
{
    return sumOfNormalized(normalizeInputs(inputs, grade));
}

SpacialRelationsLayout SpacialRelationsEngine::layoutForGrade(int grade)
{
    return isYoungerEvaluationGrade(grade) ? SpacialRelationsLayout{5, 5, 0} : SpacialRelationsLayout{5, 5, 6};
}

QList<int> SpacialRelationsEngine::chartLengths(int grade)
{
    const SpacialRelationsLayout layout = layoutForGrade(grade);
    QList<int> lengths{layout.chartA, layout.chartB};
    // An absent chart is left out rather than listed with length 0, so younger grades get {5, 5}.
    if (layout.chartC > 0)
        lengths.append(layout.chartC);
    return lengths;
}

QList<int> SpacialRelationsEngine::chartMaxes(int grade)
{
    const QList<int> lengths = chartLengths(grade);
    // Items of all charts form one flat list, each worth at most 1: 10 entries for younger grades,
    // 16 for older ones.
    return QList<int>(std::accumulate(lengths.cbegin(), lengths.cend(), 0), 1);
}

QList<int> SpacialRelationsEngine::normalizeInputs(const QList<int> &inputs, int grade)
{
    return normalizeAgainst(inputs, chartMaxes(grade));
}

int SpacialRelationsEngine::calculateTotal(int grade, const QList<int> &inputs)
{
    return sumOfNormalized(normalizeInputs(inputs, grade));
}

double calculateSectionTotal(const QList<double> &values)
{
    // The start value 0.0 keeps the running sum a double; an integer 0 would cut the fraction at
    // each step. Nothing is clamped here.
    return std::accumulate(values.cbegin(), values.cend(), 0.0);
}
