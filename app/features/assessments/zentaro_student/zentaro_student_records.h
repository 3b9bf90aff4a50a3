#pragma once

#include "core/app_exception.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

// One evaluation of a learner as the school-management service keeps it.
struct StudentEvaluation
{
    QString evaluationSlug;
    QString name;
    // The recorded values as the service returns them ("language", scores, observations).
    QJsonObject fields;
    // Fields that were not tested and hold the service's default of zero.
    QStringList unassessedFields;
    std::optional<int> grade;
    std::optional<QString> createdAt;

    // Throws FormatException("Invalid evaluation") when a required value is missing or a value
    // has the wrong type.
    static StudentEvaluation fromJson(const QJsonObject &json);

    bool operator==(const StudentEvaluation &) const = default;
};

Q_DECLARE_METATYPE(StudentEvaluation)

// A learner's evaluations with the learner's grade and slug in the service.
struct EvaluationIndex
{
    QList<StudentEvaluation> items;
    std::optional<int> grade;
    QString rawGradeLabel;
    std::optional<QString> slug;

    // "Preschool / Grade R" for grade 0 without a label (or with "0"), else the stored label.
    QString gradeLabel() const;
};

// Every failure of the evaluations client that the service or the session caused. Answers of the
// wrong shape fail with FormatException instead, so callers can tell the two apart.
class StudentApiFailure : public AppException
{
public:
    explicit StudentApiFailure(QString message, std::optional<int> statusCode = {}, std::optional<QString> code = {},
                               QMap<QString, QStringList> fieldErrors = {});

    const std::optional<int> &statusCode() const { return m_statusCode; }
    const std::optional<QString> &code() const { return m_code; }
    const QMap<QString, QStringList> &fieldErrors() const { return m_fieldErrors; }

    QString toString() const override;

private:
    std::optional<int> m_statusCode;
    std::optional<QString> m_code;
    QMap<QString, QStringList> m_fieldErrors;
};

// The fields of an evaluation, as every screen that shows or edits one lists them.
struct EvaluationFieldSpec
{
    enum class Kind
    {
        number,
        observation,
    };

    QString key;
    QString label;
    QString section;
    Kind kind;
    bool required;

    bool isObservation() const { return kind == Kind::observation; }
};

const QList<EvaluationFieldSpec> &evaluationFieldCatalogue();
const QStringList &evaluationFieldSections();
// The catalogue entry of `key`, or none.
const EvaluationFieldSpec *evaluationFieldSpec(const QString &key);

// The largest score allowed for the field at the school grade; none when the field has no maximum.
std::optional<int> assessmentMaximum(const QString &key, int grade);

// Whether a saved assessment (its maker-service learner slug and its learner id) belongs to the
// learner whose key is given; never for an empty or all-digit key.
bool matchesCanonicalEvaluation(const QString &studentKey, const QString &zentaroStudentSlug,
                                const QString &sessionStudentId);

// Readers of the service's answers. Each throws FormatException for an answer of the wrong shape.
namespace zentaro_read {
// The list answer: "student" an object and "items" a list of evaluations.
EvaluationIndex evaluationIndex(const QJsonObject &answer);
// The answer's "item" as an evaluation.
StudentEvaluation evaluationItem(const QJsonObject &answer);
// The field errors of an error answer's "errors": each entry holding a list keeps its texts.
QMap<QString, QStringList> fieldErrors(const QJsonValue &errors);
// Whether `fingerprint` is 64 lowercase hexadecimal digits.
bool isReplacementFingerprint(const QJsonValue &fingerprint);
} // namespace zentaro_read
