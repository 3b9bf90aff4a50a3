// Saves one learner's programme in a process of its own for the crash tests. Arguments: the
// learner, the story to save and n: the process kills itself before the n-th data-changing
// statement of the save (0: never). The send goes to the parent's origin, which refuses it.
#include "await_task.h"
#include "crash_child.h"
#include "quiet_session_reports.h"

#include "session/kestrova_session_auth.h"
#include "session/session_runtime.h"
#include "session/session_scope_changes.h"
#include "database/sqlite_worker.h"
#include "repositories/settings_repository.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = CrashChild::applyInChild(app.arguments().mid(1));
    const QString learner = arguments.value(0);
    const QString story = arguments.value(1);
    SessionScopeChanges::resetForTesting();
    SessionRuntime::resetForTesting();
    KestrovaSessionAuth::resetForTesting();
    setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
    SqliteWorker::killBeforeWriteForTesting(arguments.value(2).toInt());
    const SettingsSaveResult result = awaitTask(SettingsRepository::instance().saveStudentChange(
        learner, {{QStringLiteral("online_story"), story}}, {{QStringLiteral("onlineStory"), story}}, std::nullopt, true));
    CrashChild::say(result.synced ? QStringLiteral("sent") : QStringLiteral("saved"));
    return 0;
}
