// Runs one centre change in a process of its own for the crash tests. Arguments: the change, n
// (the process kills itself before the n-th data-changing statement; 0: never), then the change's
// own values:
//   programme <learner> <story>   a learner's programme save
//   slot <centre> <day> <slot> <learner>   a roster slot save of the day
//   week <centre> <monday> <slot> <learner>   a generated week, the learner in the slot each day
//   catchup <centre> <day> <slot> <learner> <assignment>   a catch-up completion
//   publish <assessment>   the publish of a stored assessment
// Sends go to the parent's origin, which refuses them (a publish: which answers it).
#include "await_task.h"
#include "crash_child.h"
#include "quiet_session_reports.h"

#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"
#include "data/database/local_database.h"
#include "data/database/sqlite_worker.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"
#include "features/assessments/evaluation/services/evaluation_sync_service.h"
#include "features/centre/dashboard/roster/weekly_roster_preview.h"
#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "features/services/repositories/settings_repository.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include <QCoreApplication>

// The dashboard's saves, run without a page.
struct CentreChangeFlows
{
    static QCoro::Task<> slot(QString centre, QDate day, QString slot, QString learner)
    {
        RosterSlotSave save;
        save.facade = std::make_shared<InstitutionDashboardFacade>();
        save.index = 0;
        save.day = QDateTime(day, QTime(0, 0));
        save.slot = slot;
        save.entries = {{{QStringLiteral("slug"), learner}, {QStringLiteral("name"), learner}}};
        save.scope = currentSyncScope();
        save.fallbacks = {centre};
        save.centreId = centre;
        save.canonicalId = centre;
        save.showFeedback = false;
        co_await DashboardRoster::saveSlotAssignmentsCaptured(save);
    }

    static QCoro::Task<> week(QString centre, QDate monday, QString slot, QString learner)
    {
        QList<WeeklyRosterDayPreview> previews;
        for (int i = 0; i < 5; ++i) {
            WeeklyRosterDayPreview day;
            day.day = QDateTime(monday.addDays(i), QTime(0, 0));
            day.slotPreviews = {{slot, {{{QStringLiteral("slug"), learner}, {QStringLiteral("name"), learner}}}, std::nullopt}};
            previews.append(day);
        }
        const std::optional<QString> stamp = co_await resolveCurrentSyncScope();
        co_await DashboardWeeklyRoster::storeGeneratedWeek(std::make_shared<InstitutionDashboardFacade>(), {}, centre,
                                                               centre, {centre}, QString(), stamp, previews);
    }

    static QCoro::Task<> catchup(QString centre, QString day, QString slot, QString learner, QString assignment)
    {
        const QVariantMap row{{QStringLiteral("catchup_day"), day},
                              {QStringLiteral("catchup_slot"), slot},
                              {QStringLiteral("catchup_assignment_id"), assignment}};
        co_await InstitutionDashboardState::completeClassCatchup(nullptr, centre, learner, row, {}, day);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = CrashChild::applyInChild(app.arguments().mid(1));
    const QString change = arguments.value(0);
    const QStringList values = arguments.mid(2);
    SessionScopeChanges::resetForTesting();
    SessionRuntime::resetForTesting();
    KestrovaSessionAuth::resetForTesting();
    setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
    SqliteWorker::killBeforeWriteForTesting(arguments.value(1).toInt());
    if (change == QLatin1String("programme")) {
        const QString story = values.value(1);
        awaitTask(SettingsRepository::instance().saveStudentChange(values.value(0), {{QStringLiteral("online_story"), story}},
                                                                   {{QStringLiteral("onlineStory"), story}}, std::nullopt,
                                                                   true));
    } else if (change == QLatin1String("slot")) {
        awaitTask(CentreChangeFlows::slot(values.value(0), QDate::fromString(values.value(1), Qt::ISODate), values.value(2),
                                          values.value(3)));
    } else if (change == QLatin1String("week")) {
        awaitTask(CentreChangeFlows::week(values.value(0), QDate::fromString(values.value(1), Qt::ISODate), values.value(2),
                                          values.value(3)));
    } else if (change == QLatin1String("catchup")) {
        awaitTask(CentreChangeFlows::catchup(values.value(0), values.value(1), values.value(2), values.value(3),
                                             values.value(4)));
    } else if (change == QLatin1String("publish")) {
        EvaluationLocalDb store(LocalDatabase::instance());
        const std::optional<EvaluationSession> assessment = awaitTask(store.loadSession(values.value(0)));
        if (!assessment)
            qFatal("centre change child: no stored assessment");
        EvaluationSyncService service(&store);
        awaitTask(service.queueForSync(*assessment));
    } else {
        qFatal("centre change child: unknown change");
    }
    CrashChild::say(QStringLiteral("done"));
    return 0;
}
