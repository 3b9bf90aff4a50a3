/*
 * Reads the service's JSON into evaluation records and holds the fixed catalogue of assessment
 * fields with their limits. The zentaro_read functions check the outer object and pass each item
 * to StudentEvaluation::fromJson(), which checks the item itself. A wrong type in an essential
 * value throws FormatException and no partial record comes out, whereas wrong types in labels,
 * field errors and the unassessed list are passed over. The catalogue and section lists are built
 * on first use and then shared by reference.
 */
#include "features/assessments/zentaro_student/zentaro_student_records.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {
const QString kInvalidEvaluation = QStringLiteral("Invalid evaluation");

// Never returns, which the checks rely on: the code after them goes on as if the value were valid.
[[noreturn]] void failInvalidEvaluation()
{
    throw FormatException(kInvalidEvaluation);
}

// A whole number, none for absent or null; anything else fails with `fail`.
template<typename Fail>
std::optional<int> optionalWholeNumber(const QJsonValue &value, Fail fail)
{
    // An absent key reads as undefined, so leaving a number out and sending null mean the same.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isDouble())
        fail();
    const double number = value.toDouble();
    // The range is tested before the cast, since converting an out-of-range double to int is
    // undefined. So 3.0 gives 3, while 3.5 and 2147483648 fail.
    if (!std::isfinite(number) || number != std::floor(number) || std::abs(number) > 2147483647.0)
        fail();
    return int(number);
}

// The value's text form for the zero check: strings as they are, numbers written out.
QString zentaroValueText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    // Seventeen significant digits keep a tiny non-zero number from being written as zero.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, absent values, arrays and objects become empty text, which readsAsZero() does not take
    // for zero.
    return {};
}

// Tells a zero from a blank: 0, " 0 " and "0.0" are zero, while "", null and "true" are not. The C
// locale keeps the decimal point the same whatever the user's language.
bool readsAsZero(const QJsonValue &value)
{
    const QString text = zentaroValueText(value).trimmed();
    if (text.isEmpty())
        return false;
    bool ok = false;
    const qlonglong whole = QLocale::c().toLongLong(text, &ok);
    // Text that is a whole number is settled here; "0.0" fails this conversion and goes on to the
    // floating-point one.
    if (ok)
        return whole == 0;
    const double number = QLocale::c().toDouble(text, &ok);
    return ok && number == 0;
}

EvaluationFieldSpec numberField(const char *key, const char *label, const char *section, bool required)
{
    return {QString::fromLatin1(key), QString::fromLatin1(label), QString::fromLatin1(section),
            EvaluationFieldSpec::Kind::number, required};
}

EvaluationFieldSpec observationField(const char *key, const char *label, const char *section)
{
    return {QString::fromLatin1(key), QString::fromLatin1(label), QString::fromLatin1(section),
            EvaluationFieldSpec::Kind::observation, false};
}
} // namespace

// Slug, name and fields are required. Grade and creation time may be absent or null, but fail the
// whole record when they have another wrong type.
StudentEvaluation StudentEvaluation::fromJson(const QJsonObject &json)
{
    const QJsonValue slug = json.value(QStringLiteral("evaluationSlug"));
    const QJsonValue name = json.value(QStringLiteral("name"));
    const QJsonValue fields = json.value(QStringLiteral("fields"));
    if (!slug.isString() || !name.isString() || !fields.isObject())
        failInvalidEvaluation();
    StudentEvaluation evaluation;
    evaluation.evaluationSlug = slug.toString();
    evaluation.name = name.toString();
    evaluation.fields = fields.toObject();
    evaluation.grade = optionalWholeNumber(json.value(QStringLiteral("grade")), failInvalidEvaluation);
    const QJsonValue createdAt = json.value(QStringLiteral("createdAt"));
    if (createdAt.isString())
        evaluation.createdAt = createdAt.toString();
    else if (!createdAt.isUndefined() && !createdAt.isNull())
        failInvalidEvaluation();
    // Anything but an array is ignored here rather than refused. An entry that is not a string
    // reads as empty text and matches neither key.
    const QJsonValue unassessed = json.value(QStringLiteral("unassessedFields"));
    if (unassessed.isArray()) {
        for (const QJsonValue &entry : unassessed.toArray()) {
            const QString key = entry.toString();
            // The mark is kept only while the stored value is zero, so a real score wins over it.
            // With ["speed_reading", "auditory"] and a speed_reading of 0, only speed_reading is
            // kept; with a score of 12, nothing is.
            if ((key == QLatin1String("speed_reading") || key == QLatin1String("comprehension"))
                && readsAsZero(evaluation.fields.value(key)))
                evaluation.unassessedFields.append(key);
        }
    }
    return evaluation;
}

// Grade 0 with an empty label or "0" gets the readable name, but a label such as "Grade R" is
// kept. Without a grade the comparison is false and the raw label is returned, even when it is
// "0".
QString EvaluationIndex::gradeLabel() const
{
    if (grade == 0 && (rawGradeLabel.isEmpty() || rawGradeLabel == QLatin1String("0")))
        return QStringLiteral("Preschool / Grade R");
    return rawGradeLabel;
}

StudentApiFailure::StudentApiFailure(QString message, std::optional<int> statusCode, std::optional<QString> code,
                                     QMap<QString, QStringList> fieldErrors)
    : AppException(std::move(message))
    , m_statusCode(statusCode)
    , m_code(std::move(code))
    , m_fieldErrors(std::move(fieldErrors))
{
}

// Status and code appear only when present, as in "StudentApiFailure: Refused (status 409)
// [BUSY]". Field errors are left out of the text.
QString StudentApiFailure::toString() const
{
    QString text = QStringLiteral("StudentApiFailure: ") + message();
    if (m_statusCode)
        text += QStringLiteral(" (status ") + QString::number(*m_statusCode) + QLatin1Char(')');
    if (m_code)
        text += QStringLiteral(" [") + *m_code + QLatin1Char(']');
    return text;
}

// The keys are compared exactly elsewhere, including the spelling "spacial_relations", so changing
// one here also means changing assessmentMaximum(). Among the number fields only comprehension is
// optional.
const QList<EvaluationFieldSpec> &evaluationFieldCatalogue()
{
    static const QList<EvaluationFieldSpec> s_catalogue{
        numberField("one_minute_reading", "One Minute Reading", "Reading", true),
        numberField("speed_reading", "Speed Reading", "Reading", true),
        numberField("comprehension", "Comprehension", "Reading", false),
        numberField("form_perception", "Form Perception", "Perception & sequencing", true),
        numberField("sequence", "Sequence", "Perception & sequencing", true),
        numberField("spacial_relations", "Spatial Relations", "Perception & sequencing", true),
        numberField("auditory", "Auditory", "Auditory", true),
        observationField("eye_hand_ear", "Eye / Hand / Ear", "Coordination & dominance"),
        observationField("cross_dominance", "Cross Dominance", "Coordination & dominance"),
        observationField("eye_muscle_movement", "Eye Muscle Movement", "Coordination & dominance"),
        observationField("wilkins_test", "Wilkins Test", "Additional"),
        observationField("spelling_grade", "Spelling Grade", "Additional"),
        observationField("spelling_term", "Spelling Term", "Additional"),
    };
    return s_catalogue;
}

// Names the catalogue's sections in the order in which they first appear there; the texts must
// stay identical in both lists.
const QStringList &evaluationFieldSections()
{
    static const QStringList s_sections{QStringLiteral("Reading"), QStringLiteral("Perception & sequencing"),
                                        QStringLiteral("Auditory"), QStringLiteral("Coordination & dominance"),
                                        QStringLiteral("Additional")};
    return s_sections;
}

// Returns a pointer into the shared catalogue, so the caller must not delete it. An unknown key,
// or one in different case, gives nullptr.
const EvaluationFieldSpec *evaluationFieldSpec(const QString &key)
{
    for (const EvaluationFieldSpec &spec : evaluationFieldCatalogue()) {
        if (spec.key == key)
            return &spec;
    }
    return nullptr;
}

// The highest score for a field, or none where no limit applies. Some limits step up after grade
// 3: form_perception allows 14 in grade 3 and 21 in grade 4.
std::optional<int> assessmentMaximum(const QString &key, int grade)
{
    const bool upToThree = grade <= 3;
    if (key == QLatin1String("comprehension"))
        return 100;
    if (key == QLatin1String("auditory"))
        return 36;
    if (key == QLatin1String("form_perception"))
        return upToThree ? 14 : 21;
    if (key == QLatin1String("sequence"))
        return upToThree ? 10 : 24;
    if (key == QLatin1String("spacial_relations"))
        return upToThree ? 10 : 16;
    if (key == QLatin1String("one_minute_reading") || key == QLatin1String("speed_reading"))
        return std::nullopt;
    // Every other key ends here, including observation fields and keys the catalogue does not
    // know.
    return 10;
}

// A learner key matches when it equals either id exactly. Keys made only of the digits 0 to 9 are
// refused even when equal: "123" never matches "123", while "ab12" matches "ab12".
bool matchesCanonicalEvaluation(const QString &studentKey, const QString &zentaroStudentSlug,
                                const QString &sessionStudentId)
{
    // Without this, an empty key would have to be judged by comparison with ids that may be empty
    // themselves.
    if (studentKey.isEmpty())
        return false;
    const bool allDigits = std::all_of(studentKey.begin(), studentKey.end(),
                                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    if (allDigits)
        return false;
    return sessionStudentId == studentKey || zentaroStudentSlug == studentKey;
}

namespace zentaro_read {

// A single bad item fails the whole list, so callers never get a shortened one. An empty items
// array is valid.
EvaluationIndex evaluationIndex(const QJsonObject &answer)
{
    const QJsonValue student = answer.value(QStringLiteral("student"));
    const QJsonValue items = answer.value(QStringLiteral("items"));
    if (!student.isObject() || !items.isArray())
        throw FormatException(QStringLiteral("Invalid evaluation list"));
    EvaluationIndex index;
    for (const QJsonValue &item : items.toArray()) {
        if (!item.isObject())
            failInvalidEvaluation();
        index.items.append(StudentEvaluation::fromJson(item.toObject()));
    }
    const QJsonObject learner = student.toObject();
    index.grade = optionalWholeNumber(learner.value(QStringLiteral("grade")),
                                      [] { throw FormatException(QStringLiteral("Invalid evaluation list")); });
    // A label or slug of another type is left at its default, unlike the grade above, which
    // throws.
    const QJsonValue label = learner.value(QStringLiteral("gradeLabel"));
    if (label.isString())
        index.rawGradeLabel = label.toString();
    const QJsonValue slug = learner.value(QStringLiteral("slug"));
    if (slug.isString())
        index.slug = slug.toString();
    return index;
}

StudentEvaluation evaluationItem(const QJsonObject &answer)
{
    const QJsonValue item = answer.value(QStringLiteral("item"));
    if (!item.isObject())
        failInvalidEvaluation();
    return StudentEvaluation::fromJson(item.toObject());
}

// Never refuses its input, because it runs while another failure is being built. {"grade":["Too
// high",5],"name":"x"} gives grade with "Too high" alone and no entry for name.
QMap<QString, QStringList> fieldErrors(const QJsonValue &errors)
{
    QMap<QString, QStringList> result;
    if (!errors.isObject())
        return result;
    const QJsonObject entries = errors.toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (!it.value().isArray())
            continue;
        QStringList texts;
        for (const QJsonValue &item : it.value().toArray()) {
            if (item.isString())
                texts.append(item.toString());
        }
        // An array without any strings still records its key, with an empty list.
        result.insert(it.key(), texts);
    }
    return result;
}

// Accepts exactly 64 characters from 0-9 and a-f. Upper-case letters are refused rather than
// converted, since the text must go back to the service unchanged.
bool isReplacementFingerprint(const QJsonValue &fingerprint)
{
    if (!fingerprint.isString())
        return false;
    const QString text = fingerprint.toString();
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](QChar c) {
               return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
           });
}

} // namespace zentaro_read
