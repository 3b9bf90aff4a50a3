/*
 * Reads, deletes and opens reports for one evaluation, and holds the state its page draws. Each of
 * these coroutines checks that it may run, sets a busy state, emits stateChanged and waits for the
 * service. On resuming it first checks that the controller still exists and is current, and only
 * then stores the outcome and emits again. An answer for a closed page or a former account is
 * therefore dropped.
 */
#include "features/reports/report_cards/evaluations/student_evaluation_detail_controller.h"

#include "backend/session/session_scope_changes.h"
#include "features/assessments/evaluation/models/evaluation_messages.h"
#include "features/assessments/zentaro_student/zentaro_student_api.h"

#include <QJsonValue>
#include <QPointer>

const QString StudentEvaluationDetailController::kNotRefreshed = QStringLiteral("Evaluation details could not be refreshed.");
const QString StudentEvaluationDetailController::kNotDeleted = QStringLiteral("The evaluation could not be deleted.");
const QString StudentEvaluationDetailController::kAccountChanged = QStringLiteral("The active account changed.");

namespace {
// Takes the client by value, so the coroutine itself keeps it alive if the controller is destroyed
// during the request.
QCoro::Task<StudentEvaluation> showEvaluationWith(std::shared_ptr<ZentaroStudentApi> client, QString slug,
                                                  QString evaluationSlug)
{
    co_return co_await client->show(std::move(slug), std::move(evaluationSlug));
}

QCoro::Task<> deleteEvaluationWith(std::shared_ptr<ZentaroStudentApi> client, QString slug, QString evaluationSlug)
{
    co_await client->deleteEvaluation(std::move(slug), std::move(evaluationSlug));
}
} // namespace

// Remembers the session revision at creation; isCurrent() compares against it later.
StudentEvaluationDetailController::StudentEvaluationDetailController(std::shared_ptr<ZentaroStudentApi> client,
                                                                     QString studentSlug, StudentEvaluation listed,
                                                                     std::optional<int> grade, QObject *parent)
    : QObject(parent)
    , m_client(std::move(client))
    , m_studentSlug(std::move(studentSlug))
    , m_listed(std::move(listed))
    , m_grade(grade)
    , m_revision(SessionScopeChanges::revision())
{
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
            &StudentEvaluationDetailController::sessionRevisionChanged);
}

// The listed name stands in until the details are read, and again after an account change has
// dropped them.
QString StudentEvaluationDetailController::evaluationName() const
{
    return m_evaluation ? m_evaluation->name : m_listed.name;
}

// False before the page is first shown and after it closes, so read() does nothing then.
bool StudentEvaluationDetailController::isCurrent() const
{
    return m_shown && SessionScopeChanges::steady() && SessionScopeChanges::revision() == m_revision;
}

QCoro::Task<> StudentEvaluationDetailController::read()
{
    if (!isCurrent())
        co_return;
    m_loading = true;
    Q_EMIT stateChanged();
    QPointer<StudentEvaluationDetailController> self(this);
    std::optional<QString> failure;
    std::optional<StudentEvaluation> loaded;
    try {
        loaded = co_await showEvaluationWith(m_client, m_studentSlug, m_listed.evaluationSlug);
    } catch (const StudentApiFailure &error) {
        failure = evaluationActionMessage(error.statusCode(), error.code());
    } catch (...) {
        failure = kNotRefreshed;
    }
    // self comes first: isCurrent() reads members that are gone if the controller was destroyed.
    if (!self || !isCurrent())
        co_return;
    if (loaded) {
        m_evaluation = loaded;
        m_errorText.reset();
    } else {
        // A failed refresh keeps the evaluation read earlier and only adds the message.
        m_errorText = failure;
    }
    m_loading = false;
    Q_EMIT stateChanged();
}

QCoro::Task<> StudentEvaluationDetailController::openReport(QString reportType, QString label)
{
    if (!canOpenReports())
        co_return;
    m_reportInProgress = reportType;
    m_errorText.reset();
    Q_EMIT stateChanged();
    // The copy lives in the coroutine, so the failure handler below can use it even if the
    // controller is gone by then.
    const EvaluationReportAccess reports = m_reports;
    QPointer<StudentEvaluationDetailController> self(this);
    std::optional<EvaluationReportFile> file;
    std::optional<QString> failure;
    try {
        file = co_await reports.download(m_evaluation->evaluationSlug, reportType);
    } catch (...) {
        failure = reports.failureMessage(std::current_exception());
    }
    if (!self || !isCurrent())
        co_return;
    // The finished report goes straight to the listener and is not kept here.
    if (file)
        Q_EMIT reportReady(label, file->fileName, file->bytes);
    else
        m_errorText = failure;
    m_reportInProgress.reset();
    Q_EMIT stateChanged();
}

QCoro::Task<> StudentEvaluationDetailController::deleteEvaluation()
{
    if (!canDelete())
        co_return;
    m_deleting = true;
    Q_EMIT stateChanged();
    QPointer<StudentEvaluationDetailController> self(this);
    std::optional<QString> failure;
    try {
        co_await deleteEvaluationWith(m_client, m_studentSlug, m_evaluation->evaluationSlug);
    } catch (const StudentApiFailure &error) {
        failure = evaluationActionMessage(error.statusCode(), error.code());
    } catch (...) {
        failure = kNotDeleted;
    }
    if (!self || !isCurrent())
        co_return;
    m_deleting = false;
    if (failure) {
        m_errorText = failure;
        Q_EMIT stateChanged();
        co_return;
    }
    Q_EMIT stateChanged();
    // Emitted last, with the busy state already cleared, because the page closes in response.
    Q_EMIT deleted();
}

// Takes over an evaluation the editor has saved and records that something changed; ignored once
// the controller is not current.
void StudentEvaluationDetailController::applyEdited(const StudentEvaluation &evaluation)
{
    if (!isCurrent())
        return;
    m_evaluation = evaluation;
    m_changed = true;
    Q_EMIT stateChanged();
}

QString StudentEvaluationDetailController::languageLine(const StudentEvaluation &evaluation)
{
    // A missing or non-text value becomes an empty string, which matches neither language and
    // reads "Not recorded". The match is exact, so "English" would not count.
    const QString language = evaluation.fields.value(QStringLiteral("language")).toString();
    QString shown = QStringLiteral("Not recorded");
    if (language == QLatin1String("afrikaans"))
        shown = QStringLiteral("Afrikaans");
    else if (language == QLatin1String("english"))
        shown = QStringLiteral("English");
    return QStringLiteral("Language: ") + shown;
}

// Grade 0 gives "Assessment grade: Preschool / Grade R" and 4 gives "Assessment grade: 4". Without
// a grade there is no line, and the page hides its label.
std::optional<QString> StudentEvaluationDetailController::gradeLine(const StudentEvaluation &evaluation)
{
    if (!evaluation.grade)
        return std::nullopt;
    return QStringLiteral("Assessment grade: ")
           + (*evaluation.grade == 0 ? QStringLiteral("Preschool / Grade R") : QString::number(*evaluation.grade));
}

std::optional<QString> StudentEvaluationDetailController::fieldValueText(const StudentEvaluation &evaluation,
                                                                         const QString &key)
{
    const QJsonValue value = evaluation.fields.value(key);
    // No value means no row on the page. This comes before the unassessed check, so an untested
    // field without a stored value is left out too.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // Comes before the number is formatted, so a stored 0 that was never tested does not look like
    // a score.
    if (evaluation.unassessedFields.contains(key))
        return QStringLiteral("Not tested · Zentaro default: 0");
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Whole numbers lose their fraction: 3.0 becomes "3", while 2.5 stays "2.5".
        return number == qint64(number) ? QString::number(qint64(number)) : QString::number(number);
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

// Drops the former account's evaluation at once, which hides the details and actions on the page.
void StudentEvaluationDetailController::sessionRevisionChanged()
{
    m_evaluation.reset();
    m_loading = false;
    m_errorText = kAccountChanged;
    Q_EMIT stateChanged();
}
