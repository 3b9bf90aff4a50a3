// Makes one Revez store purchase in a process of its own for the crash tests, against the
// parent's fake rewards service and on its files. Arguments: the mode and the item id. Modes:
// "buy" buys and says the outcome; "received" is killed right before the verified answer is
// stored (the journal's second write, after the command's own row).
#include "await_task.h"
#include "crash_child.h"
#include "quiet_session_reports.h"

#include "core/app_exception.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "data/database/sqlite_worker.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_cloud_store.h"

#include <QCoreApplication>

#include <memory>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = CrashChild::applyInChild(app.arguments().mid(1));
    const QString mode = arguments.value(0);
    const QString itemId = arguments.value(1);
    SessionScopeChanges::resetForTesting();
    SessionRuntime::resetForTesting();
    KestrovaSessionAuth::resetForTesting();
    setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
    ArcadeCloudService::resetForTesting();

    // The database's own start-up writes come first, so that the count below is the journal's.
    awaitTask(LocalDatabase::instance().database(), 60000);
    awaitTask(ArcadeCloudService::instance().store().rewardCommands().rows(QString()), 60000);
    if (mode == QLatin1String("received"))
        SqliteWorker::killBeforeWriteForTesting(2);
    CrashChild::say(QStringLiteral("buying"));
    try {
        const RewardCommandResult result
            = awaitTask(ArcadeCloudService::instance().store().selectRewardCosmetic(QStringLiteral("amy"), itemId, false, 200), 60000);
        CrashChild::say(QStringLiteral("ok:") + result.reason());
    } catch (const AppException &error) {
        CrashChild::say(error.message());
    }
    return 0;
}
