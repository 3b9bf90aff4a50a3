#pragma once

#include <QList>
#include <QString>

// Every grade-dependent scoring rule has two cases only: up to grade 3 (Grade R is 0) and from
// grade 4 up.
inline bool isYoungerEvaluationGrade(int grade)
{
    return grade <= 3;
}

// Chart layouts: the item count of each chart, 0 when the chart is absent.
struct SequenceLayout
{
    int chartA = 0;
    int chartB = 0;
    int chartC = 0;
    int chartD = 0;

    bool operator==(const SequenceLayout &) const = default;
};

struct FormPerceptionLayout
{
    int chartA = 0;
    int chartB = 0;
    int chartC = 0;
    int chartD = 0;

    bool operator==(const FormPerceptionLayout &) const = default;
};

struct SpacialRelationsLayout
{
    int chartA = 0;
    int chartB = 0;
    int chartC = 0;

    bool operator==(const SpacialRelationsLayout &) const = default;
};

struct AuditoryStep
{
    QString label;
    int maxScore = 0;
};

// The eight auditory steps, in order; the same for every grade.
const QList<AuditoryStep> &auditorySteps();

// Normalising keeps one entry per position of the maxima: missing ones are 0, each is clamped to
// 0..its maximum, entries past the last maximum are dropped. A total is the normalised sum.
struct AuditoryEngine
{
    static QList<int> stepMaxes();
    static QList<int> normalizeInputs(const QList<int> &inputs);
    static int calculateTotal(const QList<int> &inputs);
};

struct SequenceEngine
{
    static SequenceLayout layoutForGrade(int grade);
    static QList<int> chartMaxes(int grade);
    static QList<int> normalizeInputs(const QList<int> &inputs, int grade);
    static int calculateTotal(int grade, const QList<int> &inputs);
};

struct FormPerceptionEngine
{
    static FormPerceptionLayout layoutForGrade(int grade);
    static QList<int> chartMaxes(int grade);
    static QList<int> normalizeInputs(const QList<int> &inputs, int grade);
    static int calculateTotal(int grade, const QList<int> &inputs);
};

struct SpacialRelationsEngine
{
    static SpacialRelationsLayout layoutForGrade(int grade);
    static QList<int> chartLengths(int grade);
    static QList<int> chartMaxes(int grade);
    static QList<int> normalizeInputs(const QList<int> &inputs, int grade);
    static int calculateTotal(int grade, const QList<int> &inputs);
};

// The sum of the one-minute reading section's inputs, from 0.0.
double calculateSectionTotal(const QList<double> &values);
