/*
 * Loads one learner's evaluations through the API client and tells the view what to show and which
 * buttons to enable. load() fetches the index, and the query methods work out their answers from
 * it, the loading flag, the error and the number of rows shown. Starting a load, switching
 * learner, paging and an account change emit changed(), the cue to read the queries again. The
 * session revision taken at construction ties the controller to one account: once the revision
 * differs, isCurrent() is false and load() returns at once.
 */
#include "features/reports/report_cards/evaluations/centre_student_evaluations_controller.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "backend/session/session_scope_changes.h"
#include "features/assessments/evaluation/models/evaluation_messages.h"
#include "features/assessments/zentaro_student/zentaro_student_api.h"
#include "core/utils/json_read.h"

#include <QJsonValue>
#include <QPointer>

const QString CentreStudentEvaluationsController::kAccountChanged = QStringLiteral("The active account changed.");
const QString CentreStudentEvaluationsController::kCouldNotRefresh =
    QStringLiteral("Evaluations could not refresh. Saved reports remain in the Centre evaluation history.");

// Nothing is fetched here, so load() has to be called separately. m_loading starts true, which
// keeps showsNoEvaluations() false until a load has finished.
CentreStudentEvaluationsController::CentreStudentEvaluationsController(QString studentSlug,
                                                                       std::shared_ptr<ZentaroStudentApi> api,
                                                                       QObject *parent)
    : QObject(parent),
      m_studentSlug(std::move(studentSlug)),
      m_api(api ? std::move(api) : std::make_shared<ZentaroStudentApi>()),
      m_revision(SessionScopeChanges::revision())
{
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
            &CentreStudentEvaluationsController::accountChanged);
}

void CentreStudentEvaluationsController::setStudentSlug(const QString &slug)
{
    if (slug == m_studentSlug)
        return;
    m_studentSlug = slug;
    m_index.reset();
    m_shown = kPageSize;
    // Emitted ahead of the load so the former learner's rows can leave the view while the new
    // answer is awaited.
    Q_EMIT changed();
    ErrorZone::launch(load(), this);
}

void CentreStudentEvaluationsController::setOnScreen(bool onScreen)
{
    m_onScreen = onScreen;
}

bool CentreStudentEvaluationsController::isCurrent() const
{
    return m_onScreen && SessionScopeChanges::steady() && SessionScopeChanges::revision() == m_revision;
}

void CentreStudentEvaluationsController::accountChanged()
{
    if (!m_onScreen)
        return;
    // Raising the number makes an answer still under way stale. That load then returns without
    // clearing m_loading, so the flag is cleared here.
    ++m_loadNumber;
    m_index.reset();
    m_loading = false;
    setError(kAccountChanged);
    Q_EMIT changed();
}

void CentreStudentEvaluationsController::setError(std::optional<QString> error)
{
    m_error = std::move(error);
}

QCoro::Task<> CentreStudentEvaluationsController::load()
{
    if (!isCurrent())
        co_return;
    // With load 1 still waiting, a change of learner starts load 2; when answer 1 arrives, its
    // number 1 no longer equals m_loadNumber 2 and it is dropped.
    const quint64 number = ++m_loadNumber;
    m_loading = true;
    setError(std::nullopt);
    Q_EMIT changed();

    // The controller may be destroyed during the await. After it, members are reached through
    // self, and the local api pointer keeps the client alive until the call ends.
    const QPointer<CentreStudentEvaluationsController> self(this);
    const std::shared_ptr<ZentaroStudentApi> api = m_api;
    std::optional<EvaluationIndex> index;
    std::optional<QString> error;
    try {
        index = co_await api->list(m_studentSlug);
    } catch (const StudentApiFailure &failure) {
        error = evaluationActionMessage(failure.statusCode(), failure.code());
    } catch (...) {
        qCWarning(lcEvaluation).noquote() << "[evaluation] learner evaluations failed:"
                                          << describeError(std::current_exception());
        error = kCouldNotRefresh;
    }
    // The null test must come first. A stale load leaves m_loading alone, because the newer load
    // still needs it.
    if (!self || !self->isCurrent() || self->m_loadNumber != number)
        co_return;
    if (index)
        self->m_index = std::move(index);
    else
        self->setError(error);
    self->m_loading = false;
    Q_EMIT self->changed();
}

QList<StudentEvaluation> CentreStudentEvaluationsController::shownEvaluations() const
{
    if (!m_index)
        return {};
    return m_index->items.mid(0, m_shown);
}

bool CentreStudentEvaluationsController::hasMore() const
{
    // With 45 evaluations the steps are 20, 40 and 60 rows: there is more at 20 and 40, and none
    // at 60.
    return m_index && m_index->items.size() > m_shown;
}

void CentreStudentEvaluationsController::showMore()
{
    m_shown += kPageSize;
    Q_EMIT changed();
}

bool CentreStudentEvaluationsController::firstEvaluationShown() const
{
    return m_index && m_index->items.isEmpty();
}

bool CentreStudentEvaluationsController::firstEvaluationEnabled() const
{
    // The grade is required because the first evaluation is entered for a grade; an index without
    // one shows the button but leaves it disabled.
    return isCurrent() && !m_loading && !m_error && m_index && m_index->grade.has_value();
}

bool CentreStudentEvaluationsController::refreshEnabled() const
{
    return isCurrent() && !m_loading;
}

bool CentreStudentEvaluationsController::recordEnabled() const
{
    // Loading and errors do not count here, so an assessment can still be recorded when the list
    // could not be fetched.
    return isCurrent();
}

std::optional<QString> CentreStudentEvaluationsController::schoolGradeText() const
{
    if (!m_index)
        return std::nullopt;
    const QString label = m_index->gradeLabel();
    if (label.isEmpty())
        return std::nullopt;
    return QStringLiteral("School grade: ") + label;
}

bool CentreStudentEvaluationsController::missingGrade() const
{
    return m_index && !m_index->grade.has_value();
}

bool CentreStudentEvaluationsController::showsNoEvaluations() const
{
    return !m_loading && !m_error && m_index && m_index->items.isEmpty();
}

QString CentreStudentEvaluationsController::subtitleOf(const StudentEvaluation &evaluation)
{
    QStringList parts;
    if (evaluation.createdAt)
        parts.append(*evaluation.createdAt);
    // Tells a missing or null field from a stored 0: the first two give no part, while 0 still
    // gets its own.
    const auto present = [&evaluation](const char *key) -> std::optional<QString> {
        const QJsonValue value = evaluation.fields.value(QString::fromLatin1(key));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        return textOf(value);
    };
    if (const auto speed = present("speed_reading"))
        parts.append(*speed + QStringLiteral(" WPM"));
    if (const auto comprehension = present("comprehension"))
        parts.append(*comprehension + QStringLiteral("% comprehension"));
    const QString language = evaluation.fields.value(QStringLiteral("language")).toString();
    if (language == QLatin1String("afrikaans"))
        parts.append(QStringLiteral("Afrikaans"));
    else if (language == QLatin1String("english"))
        parts.append(QStringLiteral("English"));
    return parts.join(QStringLiteral(" · "));
}
