/*
 * Prepares report generation and explains its failures: it builds learners and evaluation sources,
 * checks whether a source can give a certain report type, and turns a session into field texts. A
 * remote evaluation becomes a ReportSource, which gets an assessment only when grade and language
 * are usable; generationProblem then reads that source and names what is missing. Exceptions go to
 * reportFailure, which puts the failed step before the message and hands HTTP errors to
 * httpFailure. Nothing here keeps state between calls.
 */
#include "features/reports/report_cards/models/report_generation.h"

#include "data/database/db_values.h"
#include "features/assessments/evaluation/models/evaluation_session.h"
#include "features/assessments/evaluation/models/reading_report_info.h"
#include "features/reports/report_cards/models/report_card_record.h"
#include "platform/http_types.h"
#include "core/utils/json_read.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <cmath>

namespace {

// Pairs a code from an error body with the sentence shown for it. reportWorkspaceLine matches
// lines by their exact English wording, so a sentence that differs from the text table is shown in
// English whatever the language.
struct NodeFailureCode
{
    const char *code;
    const char *sentence;
};

// The codes the node API sends in an error body.
constexpr NodeFailureCode kNodeFailureCodes[] = {
    {"NO_LINKED_PARENT",
     "No linked parent. Link this learner to the parent account, then share again. The report is still saved."},
    {"REPORT_CHANGED", "The report changed. Refresh and review the latest PDF."},
    {"REPORT_NOT_READY", "Open View & Edit and Submit this report to mark it Ready."},
    {"REPORT_FILE_REQUIRED", "No current PDF. Generate and save this report first."},
    {"ZENTARO_NOT_READY", "This evaluation could not be confirmed in Zentaro. Refresh evaluations."},
    {"EVALUATION_NOT_FOUND", "The source evaluation is no longer available for this student."},
    {"ZENTARO_SIGN_IN_REQUIRED", "The Centre Zentaro login must be renewed."},
};

// The error answer's body as a JSON object: strict UTF-8, then JSON; anything else is no body.
std::optional<QJsonObject> errorBody(const HttpException &error)
{
    if (!error.response())
        return std::nullopt;
    const QByteArray &bytes = error.response()->body;
    // Stateless makes a character cut off at the end count as an error instead of being held for a
    // next call. The decoding itself runs when the result becomes a QString, so hasError must be
    // asked after that.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// A known code in the body goes before the status because it says more: a 404 with
// EVALUATION_NOT_FOUND gives that code's sentence, not the general one. An unknown code or
// unreadable body falls through to the status.
ReportActionFailure httpFailure(const HttpException &error, const QString &prefix)
{
    if (const std::optional<QJsonObject> body = errorBody(error)) {
        const QJsonValue code = body->value(QStringLiteral("code"));
        if (code.isString()) {
            for (const NodeFailureCode &known : kNodeFailureCodes) {
                // Of the known codes, only REPORT_NOT_READY sets the skipped flag, which lets a
                // caller tell a report passed over from one that failed.
                if (code.toString() == QLatin1String(known.code))
                    return ReportActionFailure(code.toString(), prefix + QString::fromUtf8(known.sentence),
                                               code.toString() == QLatin1String("REPORT_NOT_READY"));
            }
        }
    }
    switch (const int status = error.statusCode()) {
    case 401:
        // This message leaves out the step, unlike the other statuses, as signing in again does
        // not depend on it.
        return ReportActionFailure(QStringLiteral("SESSION_EXPIRED"),
                                   QStringLiteral("Sign in again. This request was not authorized."));
    case 403:
        return ReportActionFailure(QStringLiteral("ACCESS_DENIED"),
                                   prefix + QStringLiteral("Access denied for this Centre/student."));
    case 404:
        return ReportActionFailure(QStringLiteral("NOT_FOUND"),
                                   prefix + QStringLiteral("Student, evaluation or report not found. Refresh before retrying."));
    case 422:
        return ReportActionFailure(QStringLiteral("INVALID_REPORT"),
                                   prefix + QStringLiteral("The report data was rejected. Open the report and check its fields."));
    // Status 0 is treated as a request without an answer. The server may have done the work all
    // the same, hence "unconfirmed" and the advice to refresh first.
    case 0:
        return ReportActionFailure(
            QStringLiteral("REPORT_NETWORK_UNCONFIRMED"),
            prefix + QStringLiteral("Connection failed. The result is unconfirmed; refresh saved reports before retrying."));
    default:
        return ReportActionFailure(
            QStringLiteral("REPORT_HTTP_%1").arg(status),
            prefix + QStringLiteral("Server returned HTTP %1. Refresh saved reports before retrying.").arg(status));
    }
}

// A score of the evaluation: none when the field was not assessed, or when its text is not a
// finite, non-negative whole number.
std::optional<int> evaluationNumber(const StudentEvaluation &evaluation, const QString &field)
{
    // Tested before the value is read, so a number still stored in an unassessed field does not
    // become a score.
    if (evaluation.unassessedFields.contains(field))
        return std::nullopt;
    bool ok = false;
    const double value = textOf(evaluation.fields.value(field)).trimmed().toDouble(&ok);
    // "12" and "12.0" give 12, "0" is kept as a score, and "12.5", "-1" and "nan" give none. The
    // cap of 1e9 stays below the largest int, 2147483647, since casting a double beyond that is
    // undefined.
    if (!ok || !std::isfinite(value) || value < 0 || value != std::floor(value) || value > 1e9)
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<double> asReal(const std::optional<int> &value)
{
    return value ? std::optional<double>(*value) : std::nullopt;
}

QString optionalText(const std::optional<int> &value)
{
    return value ? QString::number(*value) : QString();
}

} // namespace

QString reportTypeText(ManagedReportType type)
{
    switch (type) {
    case ManagedReportType::evaluation:
        return QStringLiteral("evaluation-report");
    case ManagedReportType::reading:
        return QStringLiteral("reading-report");
    case ManagedReportType::skills:
        break;
    }
    // Reached for skills and for a value without a case, so a new report type needs a case here
    // and in reportTypeLabel or it passes as a skills test.
    return QStringLiteral("reading-skills-test");
}

QString reportTypeLabel(ManagedReportType type)
{
    switch (type) {
    case ManagedReportType::evaluation:
        return QStringLiteral("Evaluation Report");
    case ManagedReportType::reading:
        return QStringLiteral("Reading Report");
    case ManagedReportType::skills:
        break;
    }
    return QStringLiteral("Reading Skills Test");
}

// The parameters hide the members of the same name and have been moved from when the body runs, so
// the body must reach the members through this.
ReportStudent::ReportStudent(QString key, QString name, std::optional<QString> avatar, std::optional<QString> birthDate,
                             std::optional<QString> centreName, std::optional<QString> grade,
                             const QStringList &aliases, std::optional<int> currentLevel)
    : key(std::move(key)), name(std::move(name)), avatar(std::move(avatar)), birthDate(std::move(birthDate)),
      centreName(std::move(centreName)), grade(std::move(grade)), currentLevel(currentLevel)
{
    // First occurrences keep their order, and the key comes last if it was not listed: key k1 with
    // aliases b2, b2 gives b2, k1.
    for (const QString &alias : aliases) {
        if (!this->aliases.contains(alias))
            this->aliases.append(alias);
    }
    if (!this->aliases.contains(this->key))
        this->aliases.append(this->key);
}

ReportStudent ReportStudent::fromRow(const QVariantMap &row)
{
    const auto text = [&row](const char *key) -> std::optional<QString> {
        const QVariant value = row.value(QLatin1String(key));
        return dbvalues::isNone(value) ? std::nullopt : std::optional<QString>(textOf(value));
    };
    // Gathers all four identifiers, not just the one used as key, so that owns can match a card
    // filed under another of them.
    QStringList aliases;
    for (const char *key : {"slug", "studentNumber", "externalSlug", "zentaroStudentSlug"}) {
        const QString alias = text(key).value_or(QString());
        if (!alias.isEmpty())
            aliases << alias;
    }
    std::optional<int> level;
    if (const std::optional<qint64> parsed = ReadingReportProgress::parseLevel(row.value(QStringLiteral("online_level"))))
        level = static_cast<int>(*parsed);
    return ReportStudent(text("slug").value_or(text("studentNumber").value_or(QString())),
                         text("name").value_or(QStringLiteral("Student")), text("avatar"), text("dateOfBirth"),
                         text("centreName"), text("grade"), aliases, level);
}

bool ReportStudent::owns(const ReportCardRecord &card) const
{
    return aliases.contains(card.studentSlug) || aliases.contains(card.studentId);
}

QString ReportSource::key() const
{
    // The remote case comes first because a source can hold both an evaluation and an assessment.
    // The prefixes keep equal ids apart: 7 gives remote:7 or local:7.
    if (evaluation)
        return QStringLiteral("remote:") + evaluation->evaluationSlug;
    return QStringLiteral("local:") + (assessment ? assessment->id : QString());
}

// Fills the source in two stages. Name, evaluation and synced are set in any case; the assessment
// follows only with a grade and a supported language. Without it the evaluation report can still
// be made, while generationProblem refuses the other two types.
ReportSource ReportSource::fromZentaro(const StudentEvaluation &evaluation, const ReportStudent &student,
                                       const QString &zentaroStudentSlug, std::optional<int> listGrade)
{
    // The grade from the list is used only when the evaluation has none of its own.
    const std::optional<int> grade = evaluation.grade ? evaluation.grade : listGrade;
    const QJsonValue languageValue = evaluation.fields.value(QStringLiteral("language"));
    const QString language = languageValue.isString() ? languageValue.toString() : QString();

    QStringList notes;
    for (const QString &field : evaluation.unassessedFields) {
        if (const std::optional<QString> note = basicSkillsNotTestedNote(field))
            notes << *note;
    }
    // Underscores become spaces, so eye_hand_ear with the value "left" gives the note "eye hand
    // ear: left".
    for (const char *field : {"eye_hand_ear", "cross_dominance", "wilkins_test", "eye_muscle_movement"}) {
        const QJsonValue value = evaluation.fields.value(QLatin1String(field));
        if (!value.isUndefined() && !value.isNull())
            notes << QString::fromLatin1(field).replace(QLatin1Char('_'), QLatin1Char(' ')) + QStringLiteral(": ")
                         + textOf(value);
    }

    ReportSource source;
    source.evaluationName = evaluation.name;
    source.evaluation = evaluation;
    source.synced = true;
    // The comparison is exact: "English" with a capital, or no language at all, leaves the source
    // without an assessment.
    if (!grade || (language != QLatin1String("english") && language != QLatin1String("afrikaans")))
        return source;

    const auto fieldText = [&evaluation](const char *field) {
        const QJsonValue value = evaluation.fields.value(QLatin1String(field));
        return value.isUndefined() ? QString() : textOf(value);
    };
    const auto number = [&evaluation](const char *field) { return evaluationNumber(evaluation, QLatin1String(field)); };
    EvaluationSession::Changes changes;
    changes.zentaroStudentSlug = zentaroStudentSlug;
    changes.remoteEvaluationSlug = evaluation.evaluationSlug;
    changes.path = evaluation.unassessedFields.isEmpty() ? EvaluationPath::scientific : EvaluationPath::basicSkills;
    // An unassessed or unusable score is handed on as none, not as 0.
    changes.oneMinuteReadingScore = number("one_minute_reading");
    changes.gradedReadingSpeed = asReal(number("speed_reading"));
    changes.comprehensionScore = asReal(number("comprehension"));
    changes.formPerceptionTotal = number("form_perception");
    changes.sequenceTotal = number("sequence");
    changes.auditoryTotal = number("auditory");
    changes.spacialRelationsTotal = number("spacial_relations");
    changes.eyeMovementNote = fieldText("eye_muscle_movement");
    changes.spellingGrade = fieldText("spelling_grade");
    changes.spellingTerm = fieldText("spelling_term");
    changes.infoFeedback = notes.join(QLatin1Char('\n'));
    source.assessment = EvaluationSession::initial(evaluation.evaluationSlug, student.key, *grade, student.name,
                                                   language == QLatin1String("afrikaans") ? AppLanguage::af
                                                                                          : AppLanguage::en)
                            .copyWith(changes);
    return source;
}

// Carries the four observations that also go into the notes of a remote source, here as plain
// values under their field names. A local source gives an empty map, and null fields are left out.
QMap<QString, QString> skillsTestOverrides(const ReportSource &source)
{
    QMap<QString, QString> overrides;
    if (!source.evaluation)
        return overrides;
    for (const char *key : {"eye_hand_ear", "cross_dominance", "wilkins_test", "eye_muscle_movement"}) {
        const QJsonValue value = source.evaluation->fields.value(QLatin1String(key));
        if (!value.isUndefined() && !value.isNull())
            overrides.insert(QLatin1String(key), textOf(value));
    }
    return overrides;
}

// An empty result means generation can start; otherwise the sentence says what is missing. The
// order matters, as later checks read the source and assessment that earlier ones have found
// present.
std::optional<QString> generationProblem(ManagedReportType type, const std::optional<ReportSource> &source)
{
    if (!source)
        return QStringLiteral("Choose an evaluation first.");
    if (type == ManagedReportType::evaluation) {
        if (!source->evaluation)
            return QStringLiteral("Choose a Zentaro evaluation.");
        return std::nullopt;
    }
    if (!source->assessment)
        return QStringLiteral("This evaluation needs a recorded grade and language before generating a Kestrova report.");
    const EvaluationSession &assessment = *source->assessment;
    // One missing total is enough to refuse a skills test; a reading report passes without them.
    if (type == ManagedReportType::skills
        && (!assessment.formPerceptionTotal || !assessment.sequenceTotal || !assessment.auditoryTotal
            || !assessment.spacialRelationsTotal))
        return QStringLiteral(
            "Complete the four reading-skills scores in the evaluation first. Missing scores will not be filled with zero.");
    return std::nullopt;
}

ReportActionFailure::ReportActionFailure(QString code, QString message, bool skipped, bool cancelled)
    : AppException(std::move(message)), m_code(std::move(code)), m_skipped(skipped), m_cancelled(cancelled)
{
}

// A missing value is stored as empty text, so its key is still in the map. Comprehension is
// rounded to a whole number: 72.5 gives "73".
QMap<QString, QString> reportFields(const EvaluationSession &session)
{
    QMap<QString, QString> fields;
    fields.insert(QStringLiteral("feedback"), session.infoFeedback);
    fields.insert(QStringLiteral("current_wpm"), optionalText(session.infoCurrentReadingSpeed));
    // std::round rounds halves away from zero.
    fields.insert(QStringLiteral("current_comprehension"),
                  session.infoCurrentComprehension
                      ? QString::number(static_cast<qint64>(std::round(*session.infoCurrentComprehension)))
                      : QString());
    // readingLevelUsed stands in when infoTestLevel is empty: with none and 8 the field reads "8".
    fields.insert(QStringLiteral("test_level"),
                  optionalText(session.infoTestLevel ? session.infoTestLevel : session.readingLevelUsed));
    fields.insert(QStringLiteral("current_level"), optionalText(session.infoCurrentLevel));
    fields.insert(QStringLiteral("classes"), optionalText(session.infoNoClasses));
    // Extras go in last and QMap::insert replaces, so an extra named "feedback" overrides the
    // session's own feedback.
    for (auto extra = session.infoExtras.cbegin(); extra != session.infoExtras.cend(); ++extra)
        fields.insert(extra.key(), extra.value());
    return fields;
}

// Sorts a stored exception by rethrowing it. The stage becomes a prefix, so "Upload" gives a
// message starting with "Upload: ".
ReportActionFailure reportFailure(const std::exception_ptr &error, const std::optional<QString> &stage)
{
    const QString prefix = stage ? *stage + QStringLiteral(": ") : QString();
    // Rethrowing a null pointer is undefined, so it gets the general failure here.
    if (!error)
        return ReportActionFailure(QStringLiteral("REPORT_ACTION_FAILED"),
                                   prefix + QStringLiteral("The action could not be confirmed. Refresh saved reports before retrying."));
    try {
        std::rethrow_exception(error);
    } catch (const ReportActionFailure &failure) {
        // Returned unchanged to keep its code and flags; adding the prefix could name the step
        // twice.
        return failure;
    } catch (const SessionChangedError &) {
        return ReportActionFailure(QStringLiteral("REPORT_ACTION_FAILED"), prefix + kReportsSessionChangedText);
    } catch (const StateError &state) {
        return ReportActionFailure(QStringLiteral("REPORT_ACTION_FAILED"), prefix + state.message());
    } catch (const StudentApiFailure &api) {
        return ReportActionFailure(api.code().value_or(QStringLiteral("EVALUATION_UNAVAILABLE")), prefix + api.message());
    } catch (const HttpException &http) {
        return httpFailure(http, prefix);
    } catch (...) {
    }
    // Exceptions of other types land here through the empty catch-all; their own text is not
    // shown.
    return ReportActionFailure(QStringLiteral("REPORT_ACTION_FAILED"),
                               prefix + QStringLiteral("The action could not be confirmed. Refresh saved reports before retrying."));
}
