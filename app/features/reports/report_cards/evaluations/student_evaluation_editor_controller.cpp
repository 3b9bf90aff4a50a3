/*
 * Holds the state of the evaluation form and runs its save. Setters store an edit, mark the field
 * as touched and emit changed, after which the page reads the entries, hints and errors again.
 * save() checks every field, sends the values to the service and ends in saved or in an error
 * message that leaves the entries in place. After each wait it goes on only if the object still
 * exists and isCurrent() holds. A change of session while the page is shown empties the form and
 * turns it into a notice that can just be closed.
 */
#include "features/reports/report_cards/evaluations/student_evaluation_editor_controller.h"

#include "core/clock.h"
#include "backend/session/session_scope_changes.h"
#include "features/assessments/evaluation/models/evaluation_messages.h"
#include "features/assessments/zentaro_student/zentaro_student_api.h"

#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QUuid>

const QString StudentEvaluationEditorController::kCheckScores = QStringLiteral("Check the highlighted scores.");
const QString StudentEvaluationEditorController::kAlreadyEvaluated = QStringLiteral(
    "This student already has a Zentaro evaluation. A second report cannot be added from Kestrova at the moment. "
    "Your entries are still on this screen. Return to the evaluations list to edit an existing report, or save a "
    "guided assessment in Kestrova and choose a report to update.");
const QString StudentEvaluationEditorController::kNotSaved =
    QStringLiteral("The evaluation could not be saved. Your entries are still here.");
const QString StudentEvaluationEditorController::kAccountChanged =
    QStringLiteral("The active account changed. Return to the student workspace.");
const QString StudentEvaluationEditorController::kEnterName = QStringLiteral("Enter an evaluation name.");
const QString StudentEvaluationEditorController::kEnterScore = QStringLiteral("Enter this score.");
const QString StudentEvaluationEditorController::kWholeNumber = QStringLiteral("Enter a whole number of zero or more.");

namespace {
// The id goes out with create(). It stays the same across attempts until the service rejects the
// values as invalid.
QString newEvaluationRequestId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The entry as a whole number from 0 to 2^53 - 1; none when it is not one.
std::optional<qint64> evaluationWholeNumber(const QString &text)
{
    // Accepts surrounding spaces and a sign: " +07 " is captured as "+" and "07", while "3.5" and
    // "1e3" do not match.
    static const QRegularExpression pattern(QStringLiteral("^\\s*([+-]?)([0-9]+)\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    QString digits = match.captured(2);
    // Leading zeros go before the length check, so "00000000000000000005" counts as one digit. One
    // digit always stays, so "000" becomes "0".
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    // Sixteen digits fit easily into qint64, so the conversion below cannot overflow; the exact
    // limit is then checked on the value.
    if (digits.size() > 16)
        return std::nullopt;
    const qint64 value = digits.toLongLong();
    if (value > StudentEvaluationEditorController::kLargestWhole)
        return std::nullopt;
    // A minus sign is accepted for zero alone: "-0" gives 0 and "-3" gives none.
    if (match.captured(1) == QLatin1String("-") && value != 0)
        return std::nullopt;
    return value;
}

// Turns a stored JSON value into the text of an input. Missing, null, array and object values
// become empty text.
QString evaluationEntryText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        // The whole-number path avoids rounding and exponents: 1234567 stays "1234567", where
        // QString::number() on the double would give "1.23457e+06".
        return number == qint64(number) ? QString::number(qint64(number)) : QString::number(number);
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}
} // namespace

// With an evaluation the form starts from its stored values; without one it starts with a dated
// name and no entries. The session revision is recorded here, and isCurrent() compares against it
// from then on.
StudentEvaluationEditorController::StudentEvaluationEditorController(std::shared_ptr<ZentaroStudentApi> client,
                                                                     QString studentSlug, QString studentName,
                                                                     QString gradeLabel, int grade,
                                                                     std::optional<StudentEvaluation> evaluation,
                                                                     QObject *parent)
    : QObject(parent)
    , m_client(std::move(client))
    , m_studentSlug(std::move(studentSlug))
    , m_studentName(std::move(studentName))
    , m_gradeLabel(std::move(gradeLabel))
    , m_grade(grade)
    , m_evaluation(std::move(evaluation))
    , m_requestId(newEvaluationRequestId())
    , m_revision(SessionScopeChanges::revision())
{
    if (m_evaluation) {
        m_name = m_evaluation->name;
        const QJsonValue language = m_evaluation->fields.value(QStringLiteral("language"));
        if (language.isString())
            m_language = language.toString();
        for (const EvaluationFieldSpec &spec : evaluationFieldCatalogue()) {
            const QJsonValue stored = m_evaluation->fields.value(spec.key);
            // A stored observation that fails the present rule is set aside and its entry left
            // blank. Otherwise the form would open with a text it refuses to save; hintFor() shows
            // the earlier text instead.
            if (spec.isObservation() && stored.isString() && evaluationObservationError(stored.toString())) {
                m_earlierObservations.insert(spec.key, stored.toString());
                continue;
            }
            m_entries.insert(spec.key, evaluationEntryText(stored));
        }
    } else {
        m_name = datedEvaluationName(m_requestId, Clock::now(), m_studentSlug, m_studentName);
    }
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
            &StudentEvaluationEditorController::sessionRevisionChanged);
}

// The record's own label wins. Without one, grade 0 reads "Preschool / Grade R" and grade 4 reads
// "4".
QString StudentEvaluationEditorController::gradeLine() const
{
    QString label = m_gradeLabel;
    if (label.isEmpty())
        label = m_grade == 0 ? QStringLiteral("Preschool / Grade R") : QString::number(m_grade);
    return QStringLiteral("School grade: ") + label + QStringLiteral(". Taken from the student record.");
}

std::optional<QString> StudentEvaluationEditorController::earlierObservation(const QString &key) const
{
    const auto found = m_earlierObservations.constFind(key);
    return found == m_earlierObservations.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

// The condition for starting a save and for using its result. m_invalidated is checked besides the
// revision, so a form that was emptied cannot become current again.
bool StudentEvaluationEditorController::isCurrent() const
{
    return m_shown && !m_invalidated && SessionScopeChanges::steady() && SessionScopeChanges::revision() == m_revision;
}

// Clears the errors of every field and not just the edited one, because they judged the values as
// last submitted. The message at the top stays until the next save.
void StudentEvaluationEditorController::edited()
{
    m_unsaved = true;
    m_fieldErrors.clear();
    Q_EMIT changed();
}

void StudentEvaluationEditorController::setName(const QString &name)
{
    if (!inputsEnabled() || name == m_name)
        return;
    m_name = name.left(kNameLimit);
    m_touched.insert(QStringLiteral("name"));
    edited();
}

void StudentEvaluationEditorController::setLanguage(const QString &language)
{
    if (!inputsEnabled() || language == m_language)
        return;
    m_language = language;
    edited();
}

void StudentEvaluationEditorController::setEntry(const QString &key, const QString &text)
{
    if (!inputsEnabled() || m_entries.value(key) == text)
        return;
    m_entries.insert(key, text);
    m_touched.insert(key);
    edited();
}

// Makes a field's own check visible without marking the form as unsaved. It emits changed on the
// first visit only, so leaving a field again causes no redraw.
void StudentEvaluationEditorController::touch(const QString &key)
{
    if (m_touched.contains(key))
        return;
    m_touched.insert(key);
    Q_EMIT changed();
}

// An earlier observation comes before the general hint, since leaving that field blank has a
// special meaning. A required score with a maximum of 20 reads "Required · 0–20".
QString StudentEvaluationEditorController::hintFor(const QString &key) const
{
    const EvaluationFieldSpec *spec = evaluationFieldSpec(key);
    if (!spec)
        return {};
    if (const std::optional<QString> earlier = earlierObservation(key))
        return QStringLiteral("Earlier observation: ") + *earlier
               + QStringLiteral(". Leave blank to keep it; enter a short observation to replace it.");
    if (spec->isObservation())
        return QStringLiteral("Optional · up to 10 characters");
    const std::optional<int> maximum = assessmentMaximum(key, m_grade);
    if (spec->required)
        return maximum ? QStringLiteral("Required · 0–") + QString::number(*maximum) : QStringLiteral("Required");
    return QStringLiteral("Optional · 0–") + QString::number(maximum.value_or(0));
}

QString StudentEvaluationEditorController::suffixFor(const QString &key) const
{
    const EvaluationFieldSpec *spec = evaluationFieldSpec(key);
    if (!spec || spec->isObservation() || earlierObservation(key))
        return {};
    const std::optional<int> maximum = assessmentMaximum(key, m_grade);
    return maximum ? QStringLiteral("/ ") + QString::number(*maximum) : QString();
}

// Tests run from blank to form to range. For a required score with a maximum of 20, "" asks for
// the score, "abc" asks for a whole number, "25" gives "Enter a value from 0 to 20." and "20"
// passes. A blank optional score passes, and without a maximum for the grade the range is not
// checked.
std::optional<QString> StudentEvaluationEditorController::checkEntry(const QString &key, const QString &text) const
{
    const EvaluationFieldSpec *spec = evaluationFieldSpec(key);
    if (!spec)
        return std::nullopt;
    if (spec->isObservation())
        return evaluationObservationError(text);
    if (text.trimmed().isEmpty())
        return spec->required ? std::optional<QString>(kEnterScore) : std::nullopt;
    const std::optional<qint64> number = evaluationWholeNumber(text);
    if (!number)
        return kWholeNumber;
    const std::optional<int> maximum = assessmentMaximum(key, m_grade);
    if (maximum && *number > *maximum)
        return QStringLiteral("Enter a value from 0 to ") + QString::number(*maximum) + QLatin1Char('.');
    return std::nullopt;
}

// Errors recorded by the last save come first, and only the first message of a field is shown. The
// local check stays silent until the field was touched or a save was tried, so a new form does not
// open full of errors.
std::optional<QString> StudentEvaluationEditorController::fieldError(const QString &key) const
{
    const QStringList service = m_fieldErrors.value(key);
    if (!service.isEmpty())
        return service.first();
    if (!m_checkAll && !m_touched.contains(key))
        return std::nullopt;
    return checkEntry(key, m_entries.value(key));
}

// Follows fieldError(). The name shares m_fieldErrors and m_touched with the catalogue fields
// under the key "name", so no field may use that key.
std::optional<QString> StudentEvaluationEditorController::nameError() const
{
    const QStringList service = m_fieldErrors.value(QStringLiteral("name"));
    if (!service.isEmpty())
        return service.first();
    if (!m_checkAll && !m_touched.contains(QStringLiteral("name")))
        return std::nullopt;
    return m_name.trimmed().isEmpty() ? std::optional<QString>(kEnterName) : std::nullopt;
}

// Both parameters are taken by value, so the coroutine frame keeps the client and slug alive while
// the list is being read.
QCoro::Task<EvaluationIndex> StudentEvaluationEditorController::listFor(std::shared_ptr<ZentaroStudentApi> client,
                                                                       QString slug)
{
    co_return co_await client->list(std::move(slug));
}

QCoro::Task<> StudentEvaluationEditorController::save()
{
    // m_saving stops a second click from sending twice. m_unconfirmed stops another try after a
    // create whose outcome is unknown, which might enter the evaluation a second time.
    if (!isCurrent() || m_saving || m_unconfirmed)
        co_return;
    QMap<QString, QStringList> failures;
    if (m_name.trimmed().isEmpty())
        failures.insert(QStringLiteral("name"), {kEnterName});
    for (const EvaluationFieldSpec &spec : evaluationFieldCatalogue()) {
        // Observations are checked trimmed, as they are sent. Scores can stay as typed, because
        // evaluationWholeNumber() allows spaces around the digits.
        const QString text = spec.isObservation() ? m_entries.value(spec.key).trimmed() : m_entries.value(spec.key);
        if (const std::optional<QString> error = checkEntry(spec.key, text))
            failures.insert(spec.key, {*error});
    }
    m_checkAll = true;
    if (!failures.isEmpty()) {
        m_fieldErrors = failures;
        m_errorText = kCheckScores;
        Q_EMIT changed();
        Q_EMIT scrollToTop();
        co_return;
    }
    // Set and announced before the first wait, so the page shows the save at once and the guard at
    // the top already holds.
    m_saving = true;
    m_errorText.reset();
    m_fieldErrors.clear();
    Q_EMIT changed();

    QJsonObject values{{QStringLiteral("name"), m_name.trimmed()}, {QStringLiteral("language"), m_language}};
    for (const EvaluationFieldSpec &spec : evaluationFieldCatalogue()) {
        const QString text = m_entries.value(spec.key).trimmed();
        // Blank fields are left out of the request and not sent as empty text. An earlier
        // observation that was set aside is therefore not overwritten by its blank entry.
        if (text.isEmpty())
            continue;
        // The scores passed checkEntry() above with no wait in between, so the fallback of 0 is
        // not reached. A double holds whole numbers up to 2^53 - 1 exactly.
        if (spec.isObservation())
            values.insert(spec.key, text);
        else
            values.insert(spec.key, double(evaluationWholeNumber(text).value_or(0)));
    }

    // Copies for use across the waits, when the controller may be destroyed; self tells whether it
    // still exists.
    QPointer<StudentEvaluationEditorController> self(this);
    const std::shared_ptr<ZentaroStudentApi> client = m_client;
    const QString slug = m_studentSlug;
    try {
        std::optional<StudentEvaluation> result;
        if (creating()) {
            // The list is read again right before creating, as an evaluation may have been added
            // since the page opened. Any item in it stops the create.
            const EvaluationIndex index = co_await listFor(client, slug);
            if (!self || !isCurrent())
                co_return;
            if (!index.items.isEmpty()) {
                m_errorText = kAlreadyEvaluated;
                // Reset by hand because this path returns before the common ending of the
                // function.
                m_saving = false;
                Q_EMIT changed();
                Q_EMIT scrollToTop();
                co_return;
            }
            result = co_await client->create(slug, m_requestId, values);
        } else {
            result = co_await client->update(slug, m_evaluation->evaluationSlug, values);
        }
        if (!self || !isCurrent())
            co_return;
        // Both flags are cleared before the signals, so the page redraws as finished and
        // leaveStep() no longer asks about unsaved changes.
        m_unsaved = false;
        m_saving = false;
        Q_EMIT changed();
        Q_EMIT saved(*result);
        co_return;
    } catch (const StudentApiFailure &failure) {
        if (!self || !isCurrent())
            co_return;
        m_errorText = evaluationActionMessage(failure.statusCode(), failure.code());
        m_fieldErrors = failure.fieldErrors();
        m_unconfirmed = failure.code() == ZentaroStudentApi::kCreateUnconfirmedCode;
        // These statuses mean the values were refused, so the corrected form goes out as a new
        // request. After other failures a retry carries the same id.
        if (failure.statusCode() == 400 || failure.statusCode() == 422)
            m_requestId = newEvaluationRequestId();
        Q_EMIT scrollToTop();
    } catch (...) {
        if (!self || !isCurrent())
            co_return;
        m_errorText = kNotSaved;
    }
    // Reached from both handlers when the page is still current; the success path returned above.
    // The entries are kept so the user can try again.
    m_saving = false;
    Q_EMIT changed();
}

// The order decides: an emptied form closes without a question, a running save then holds the
// page, and only unsaved edits lead to the question.
StudentEvaluationEditorController::LeaveStep StudentEvaluationEditorController::leaveStep() const
{
    // After a session change the page closes at once, even while a dropped save is still out.
    if (m_invalidated)
        return LeaveStep::close;
    if (m_saving)
        return LeaveStep::stay;
    if (!m_unsaved)
        return LeaveStep::close;
    return LeaveStep::ask;
}

QString StudentEvaluationEditorController::leaveQuestion() const
{
    if (m_unconfirmed)
        return QStringLiteral("Zentaro has not confirmed this save. Leaving will discard the entries on this screen. "
                              "Check the student’s Zentaro evaluations before creating another report.");
    return QStringLiteral("The changes on this screen have not been saved to Zentaro. If you leave, these changes will "
                          "be lost.");
}

// A page that is not shown skips this, yet isCurrent() stays false for it because the revision
// differs. The invalidated flag makes the clearing run once, however many changes follow.
void StudentEvaluationEditorController::sessionRevisionChanged()
{
    if (!m_shown || m_invalidated)
        return;
    m_name.clear();
    // Empties the texts but keeps the keys. A save still under way finds isCurrent() false when it
    // resumes and drops its result.
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        it->clear();
    m_earlierObservations.clear();
    m_fieldErrors.clear();
    m_invalidated = true;
    m_unsaved = false;
    m_errorText = kAccountChanged;
    Q_EMIT changed();
    Q_EMIT scrollToTop();
}
