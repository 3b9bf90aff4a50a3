#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// The section keys of an assessment. Stored and sent by name, never by position.
enum class EvaluationSectionType {
    oneMinuteReading,
    formPerception,
    sequence,
    dominanceEyeMovement,
    spelling,
    spacialRelations,
    auditory,
    reading,
    comprehension,
};

// The four banded domains, in the order the band ladders are chosen by.
enum class EvaluationDomain { formPerception, sequence, spacialRelations, auditory };

enum class AppLanguage { af, en };

enum class EvaluationPath { scientific, basicSkills };

enum class EvaluationSaveStatus { saving, saved, failed };

QString evaluationSectionTypeName(EvaluationSectionType type);
// The type whose name equals `key` exactly; any other key gives formPerception.
EvaluationSectionType evaluationSectionTypeFromKey(const QString &key);
QString evaluationDomainName(EvaluationDomain domain);
QString evaluationPathName(EvaluationPath path);
// The path named exactly `name`, else scientific.
EvaluationPath evaluationPathFromName(const QString &name);
QString evaluationSaveStatusName(EvaluationSaveStatus status);

// The eight sections, in the order an assessment creates and walks them. Comprehension has a
// definition but no section of its own: it is the second input of the reading section.
inline constexpr std::array<EvaluationSectionType, 8> evaluationSectionOrder = {
    EvaluationSectionType::oneMinuteReading, EvaluationSectionType::reading,
    EvaluationSectionType::formPerception,   EvaluationSectionType::sequence,
    EvaluationSectionType::auditory,         EvaluationSectionType::spacialRelations,
    EvaluationSectionType::dominanceEyeMovement, EvaluationSectionType::spelling,
};

struct AppLanguageX
{
    // "af", a text starting with "afr" or containing "afrikaans" (trimmed, any case) → af; else en.
    static AppLanguage fromRaw(const QString &raw);
    static QString name(AppLanguage language);
};

struct EvaluationSectionDefinition
{
    EvaluationSectionType type;
    QString labelEn;
    QString labelAf;
    int inputCount;
    bool externalScreen;
    std::optional<double> minValue;
    std::optional<double> maxValue;
    std::optional<double> expectedMin;
    std::optional<double> expectedMax;
    bool wholeNumbers;
    bool timed;

    static const EvaluationSectionDefinition &of(EvaluationSectionType type);
    // All nine, in the declaration order of EvaluationSectionType.
    static const QList<EvaluationSectionDefinition> &all();
};

// One section's raw entry.
struct EvaluationSectionData
{
    EvaluationSectionType type = EvaluationSectionType::formPerception;
    QList<double> inputs;
    double total = 0;
    bool completed = false;

    static EvaluationSectionData empty(EvaluationSectionType type);
    EvaluationSectionData copyWith(bool completed, std::optional<QList<double>> inputs = std::nullopt,
                                   std::optional<double> total = std::nullopt) const;

    QJsonObject toJson() const;
    // Throws FormatException on members of the wrong kind.
    static EvaluationSectionData fromJson(const QJsonObject &json);

    bool operator==(const EvaluationSectionData &) const = default;
};

// The computed reading report.
struct EvaluationReport
{
    std::optional<double> fixation;
    std::optional<double> regressions;
    std::optional<double> recognitionSpan;
    std::optional<double> durationOfFixation;
    std::optional<double> speedWpm;
    std::optional<double> comprehension;
    std::optional<double> relativeEfficiency;
    std::optional<double> readingAge;
    int calculationVersion = 1;
    QString formPerceptionBand;
    QString sequenceBand;
    QString spacialRelationsBand;
    QString auditoryBand;

    // Absent measures are left out, never written as null.
    QJsonObject toJson() const;
    // Throws FormatException on members of the wrong kind.
    static EvaluationReport fromJson(const QJsonObject &json);

    bool operator==(const EvaluationReport &) const = default;
};

// What the graded reading test hands back to the assessment.
struct ReadingEvaluationResult
{
    double speedWpm = 0;
    double comprehensionPercentage = 0;
    int levelUsed = 1;

    QJsonObject toJson() const;
    static ReadingEvaluationResult fromJson(const QJsonObject &json);

    bool operator==(const ReadingEvaluationResult &) const = default;
};

// The key of a learner's assessment state.
struct EvaluationSessionArgs
{
    QString studentId;
    int grade = 0;

    bool operator==(const EvaluationSessionArgs &) const = default;
};

size_t qHash(const EvaluationSessionArgs &args, size_t seed = 0) noexcept;
