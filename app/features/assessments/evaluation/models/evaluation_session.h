#pragma once

#include "features/assessments/evaluation/models/evaluation_models.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// A change of a clearable field: not given keeps the old value, given as std::nullopt clears it,
// given a value sets it.
template<typename T>
class Maybe
{
public:
    Maybe() = default;
    Maybe(std::nullopt_t) : m_given(true) {}
    Maybe(T value) : m_given(true), m_value(std::move(value)) {}
    Maybe(std::optional<T> value) : m_given(true), m_value(std::move(value)) {}

    bool given() const { return m_given; }
    std::optional<T> applyTo(const std::optional<T> &old) const { return m_given ? m_value : old; }

private:
    bool m_given = false;
    std::optional<T> m_value;
};

// One assessment of one learner: an immutable value, replaced whole on every change.
struct EvaluationSession
{
    QString id;
    QString studentId;
    std::optional<QString> zentaroStudentSlug;
    std::optional<QString> remoteEvaluationSlug;
    QString studentName;
    AppLanguage language = AppLanguage::af;
    int grade = 1;
    EvaluationPath path = EvaluationPath::scientific;
    std::optional<int> oneMinuteReadingScore;
    std::optional<double> gradedReadingSpeed;
    std::optional<double> comprehensionScore;
    std::optional<int> readingLevelUsed;
    QList<int> formPerceptionInputs;
    std::optional<int> formPerceptionTotal;
    std::optional<int> formPerceptionBand;
    QList<int> sequenceInputs;
    std::optional<int> sequenceTotal;
    std::optional<int> sequenceBand;
    QList<int> auditoryInputs;
    std::optional<int> auditoryTotal;
    std::optional<int> auditoryBand;
    std::optional<QString> dominantEye;
    std::optional<QString> dominantEar;
    std::optional<QString> dominantHand;
    std::optional<bool> crossDominance;
    QString eyeMovementNote;
    QString spellingGrade;
    QString spellingTerm;
    std::optional<bool> wilkinsTest;
    QList<int> spacialRelationsInputs;
    std::optional<int> spacialRelationsTotal;
    std::optional<int> spacialRelationsBand;
    QString syncStatus = QStringLiteral("pending");
    std::optional<int> infoCurrentReadingSpeed;
    std::optional<int> infoProgressReadingSpeed;
    std::optional<double> infoCurrentComprehension;
    std::optional<int> infoTestLevel;
    std::optional<int> infoCurrentLevel;
    std::optional<int> infoNoClasses;
    QString infoFeedback;
    QMap<QString, QString> infoExtras;
    QMap<EvaluationSectionType, EvaluationSectionData> sections;
    std::optional<EvaluationReport> report;
    bool reportGenerated = false;
    QDateTime lastUpdated;

    // A new assessment: the eight empty sections and lastUpdated = Clock::now().
    static EvaluationSession initial(const QString &id, const QString &studentId, int grade,
                                     const QString &studentName = QString(), AppLanguage language = AppLanguage::af);

    // The fields copyWith may change, in the order above. Clearable fields are Maybe; the others
    // keep their value when left empty. id, studentId and grade cannot change.
    struct Changes
    {
        Maybe<QString> zentaroStudentSlug;
        Maybe<QString> remoteEvaluationSlug;
        std::optional<QString> studentName;
        std::optional<AppLanguage> language;
        std::optional<EvaluationPath> path;
        Maybe<int> oneMinuteReadingScore;
        Maybe<double> gradedReadingSpeed;
        Maybe<double> comprehensionScore;
        Maybe<int> readingLevelUsed;
        std::optional<QList<int>> formPerceptionInputs;
        Maybe<int> formPerceptionTotal;
        Maybe<int> formPerceptionBand;
        std::optional<QList<int>> sequenceInputs;
        Maybe<int> sequenceTotal;
        Maybe<int> sequenceBand;
        std::optional<QList<int>> auditoryInputs;
        Maybe<int> auditoryTotal;
        Maybe<int> auditoryBand;
        Maybe<QString> dominantEye;
        Maybe<QString> dominantEar;
        Maybe<QString> dominantHand;
        Maybe<bool> crossDominance;
        std::optional<QString> eyeMovementNote;
        std::optional<QString> spellingGrade;
        std::optional<QString> spellingTerm;
        Maybe<bool> wilkinsTest;
        std::optional<QList<int>> spacialRelationsInputs;
        Maybe<int> spacialRelationsTotal;
        Maybe<int> spacialRelationsBand;
        std::optional<QString> syncStatus;
        Maybe<int> infoCurrentReadingSpeed;
        Maybe<int> infoProgressReadingSpeed;
        Maybe<double> infoCurrentComprehension;
        Maybe<int> infoTestLevel;
        Maybe<int> infoCurrentLevel;
        Maybe<int> infoNoClasses;
        std::optional<QString> infoFeedback;
        std::optional<QMap<QString, QString>> infoExtras;
        std::optional<QMap<EvaluationSectionType, EvaluationSectionData>> sections;
        Maybe<EvaluationReport> report;
        std::optional<bool> reportGenerated;
        std::optional<QDateTime> lastUpdated;
    };
    // Never touches lastUpdated by itself: callers pass the new time.
    EvaluationSession copyWith(const Changes &changes) const;

    // Every key, absent values as null.
    QJsonObject toJson() const;
    // Throws FormatException when a value has the wrong kind; never gives a half-read session.
    static EvaluationSession fromJson(const QJsonObject &json);

    bool operator==(const EvaluationSession &) const = default;
};

// The report fields a basic-skills assessment leaves untested: "speed_reading" without a graded
// reading speed, then "comprehension" without a comprehension score. Empty on the scientific path.
QStringList basicSkillsUnassessedFields(const EvaluationSession &session);
// The feedback with the standard "not tested" notes for those fields at its end, once each.
QString basicSkillsFeedback(const EvaluationSession &session, const QString &feedback);
// Whether a feedback line is exactly one of those standard notes.
bool isBasicSkillsNotTestedNote(const QString &line);
// The standard "not tested" note of a report field ("speed_reading", "comprehension"), or none.
std::optional<QString> basicSkillsNotTestedNote(const QString &field);
