/*
 * Picks the number an assessment starts at from a learner's record, and holds the default dialog
 * for a centre learner's evaluations.
 */
#include "features/student/dashboard/student_dashboard_screen_controller.h"

#include "features/reports/report_cards/evaluations/centre_student_evaluations.h"
#include "core/utils/json_read.h"

#include <QRegularExpression>

// The reference leads to one function-local static, built on the first call, so assigning through
// it changes what later calls return.
StudentDashboardScreenController::CentreEvaluations &StudentDashboardScreenController::defaultCentreEvaluations()
{
    static CentreEvaluations dialog = [](QWidget *context, QString name, QString slug) {
        return showCentreStudentEvaluations(context, centreEvaluationApiProvider(), std::move(name), std::move(slug));
    };
    return dialog;
}


int StudentDashboardScreenController::evaluationGrade(const QVariantMap &student)
{
    QString grade = QStringLiteral("1");
    for (const char *field : {"school_grade", "grade"}) {
        const QVariant value = student.value(QString::fromLatin1(field));
        // The first field present ends the search, digits or not: "none" gives 1, while "Grade 7B"
        // gives 7.
        if (value.isValid() && !value.isNull()) {
            grade = textOf(value);
            break;
        }
    }
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    const QRegularExpressionMatch match = digits.match(grade);
    if (!match.hasMatch())
        return 1;
    bool ok = false;
    const int number = match.captured(0).toInt(&ok);
    // A run too long for an int, such as 99999999999, also gives 1.
    return ok ? number : 1;
}
