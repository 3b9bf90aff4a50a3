#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/reports/report_cards/evaluations/centre_student_evaluations.h"
#include "features/reports/report_cards/management/report_management_workspace.h"
#include "kit/ui/app_nav.h"
#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "features/student/dashboard/student_dashboard.h"
#include "core/utils/json_read.h"

#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

// What the learner rows of the Students tab and the boards do with one learner.

namespace {
std::optional<QVariantMap> learnerRowWithSlug(const StudentRows &rows, const QString &slug)
{
    for (const StudentRow &row : rows) {
        if (row && textOf(row->value(QStringLiteral("slug"))) == slug)
            return *row;
    }
    return std::nullopt;
}
} // namespace

QCoro::Task<> InstitutionDashboardState::openStudentDashboardBySlug(QString slug, QPointer<QWidget> context)
{
    if (slug.isEmpty())
        co_return;
    if (!context)
        context = pageWidget();
    QPointer<InstitutionDashboardState> self(this);
    const std::optional<QVariantMap> learner = co_await m_facade->getStudentByNumber(slug);
    if (!self || !context || !isMounted())
        co_return;
    if (!learner) {
        showDashboardSnackBar(QStringLiteral("Student not found in database"));
        co_return;
    }
    Navigator *navigator = Navigator::of(routePage());
    if (!navigator)
        co_return;
    // A new page each time: nothing of an earlier learner's dashboard is reused.
    const QVariant answer = co_await navigator->push(new StudentDashboard(QJsonObject::fromVariantMap(*learner), true));
    if (!self || answer.typeId() != QMetaType::Bool || !answer.toBool())
        co_return;
    co_await m_dashboardStudents->refreshStudentsByFranchise(true);
}

int InstitutionDashboardState::evaluationGradeForStudent(const QVariantMap &row)
{
    const auto text = [&row](const char *key) {
        const QVariant value = row.value(QString::fromLatin1(key));
        return value.isValid() && !value.isNull() ? textOf(value) : QString();
    };
    QString grade = text("school_grade");
    if (grade.isEmpty()) {
        const QVariant fallback = row.value(QStringLiteral("grade"));
        const QVariant level = row.value(QStringLiteral("online_level"));
        grade = fallback.isValid() && !fallback.isNull() ? textOf(fallback)
                : level.isValid() && !level.isNull()     ? textOf(level)
                                                          : QStringLiteral("1");
    }
    static const QStringList kPreSchool{QStringLiteral("preschool"), QStringLiteral("pre-school"),
                                        QStringLiteral("grade r"),   QStringLiteral("gr r"),
                                        QStringLiteral("r"),         QStringLiteral("graad r"),
                                        QStringLiteral("voorskool")};
    if (kPreSchool.contains(grade.trimmed().toLower()))
        return 0;
    static const QRegularExpression kDigits(QStringLiteral("[0-9]+"));
    const QRegularExpressionMatch match = kDigits.match(grade);
    if (!match.hasMatch())
        return 1;
    // A long digit run reads as past the top grade.
    bool fits = false;
    const int number = match.captured().toInt(&fits);
    return fits ? std::clamp(number, 0, 12) : 12;
}

QCoro::Task<> InstitutionDashboardState::startEvaluationForStudent(QVariantMap row)
{
    QString id = textOf(row.value(QStringLiteral("slug"))).trimmed();
    if (id.isEmpty())
        id = textOf(row.value(QStringLiteral("studentNumber"))).trimmed();
    if (id.isEmpty()) {
        showDashboardSnackBar(QStringLiteral("Student record is missing slug/number"));
        co_return;
    }
    const QVariant nameValue = row.value(QStringLiteral("name"));
    const QString name = nameValue.isValid() && !nameValue.isNull() ? textOf(nameValue) : QStringLiteral("Student");
    QPointer<InstitutionDashboardState> self(this);
    const bool record = co_await showCentreStudentEvaluations(routePage(), centreEvaluationApiProvider(), name, id);
    if (!self || !record || !isMounted())
        co_return;
    co_await AppNav::toEvaluate(routePage(), id, evaluationGradeForStudent(row));
}

void InstitutionDashboardState::openReportCardBySlug(const QString &slug)
{
    const std::optional<QVariantMap> row = learnerRowWithSlug(m_students, slug);
    if (!row)
        return;
    Navigator *navigator = Navigator::of(routePage());
    if (!navigator)
        return;
    QPointer<InstitutionDashboardState> self(this);
    const QVariantMap learner = *row;
    ErrorZone::launch(navigator->push(studentReportsPage(ReportStudent::fromRow(learner),
                                                         [self, learner](const ReportStudent &) {
                                                             if (self)
                                                                 ErrorZone::launch(
                                                                     self->startEvaluationForStudent(learner), self);
                                                         })),
                      this);
}
