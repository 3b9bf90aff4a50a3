#include "screens/institution_dashboard/institution_dashboard_state.h"

QString InstitutionDashboardState::dayLabel(const QDateTime &day)
{
    static const char *const kWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    const QDate date = day.date();
    if (!date.isValid())
        return QString();
    return QString::fromLatin1(kWeekdays[date.dayOfWeek() - 1]) + QStringLiteral(", ")
           + date.toString(QStringLiteral("dd/MM/yyyy"));
}
