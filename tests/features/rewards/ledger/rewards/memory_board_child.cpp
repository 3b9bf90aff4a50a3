// Plays one reward memory board in a process of its own for the crash tests, against the
// parent's fake rewards service. Arguments: the mode and the board's request id.
// Modes: "finish" records a first turn, then finishes the board; "settle" is killed right before
// the settle write, after the verified account was stored; "snapshot" is killed right before the
// completing turns are written.
#include "await_task.h"
#include "crash_child.h"
#include "quiet_session_reports.h"

#include "backend/api/kestrova_protected_request.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/sqlite_worker.h"
#include "data/database/sqlite_worker_testing.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_reward_rounds.h"
#include "features/rewards/ledger/rewards/memory_reward_coordinator.h"

#include <QCoreApplication>

#include <memory>

namespace {
QVariantList boardChildTurns(const QList<QList<int>> &turns)
{
    QVariantList list;
    for (const QList<int> &turn : turns)
        list.append(QVariant(QVariantList{qint64(turn.at(0)), qint64(turn.at(1))}));
    return list;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = CrashChild::applyInChild(app.arguments().mid(1));
    const QString mode = arguments.value(0);
    const QString boardId = arguments.value(1);
    if (mode != QLatin1String("finish") && mode != QLatin1String("settle") && mode != QLatin1String("snapshot"))
        return 2;
    SessionScopeChanges::resetForTesting();
    SessionRuntime::resetForTesting();
    KestrovaSessionAuth::resetForTesting();
    setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());

    const QString player = QStringLiteral("amy");
    MemoryRewardCoordinator coordinator(player);
    const MemoryRewardSession session = awaitTask(ArcadeCloudService::instance().rounds().startMemoryRewards(
        player, std::nullopt, QStringLiteral("pictures"), std::nullopt, 3, std::nullopt, 2, std::nullopt, boardId));
    awaitTask(coordinator.record(session, boardChildTurns({{0, 1}})));
    CrashChild::say(QStringLiteral("recorded"));
    if (mode == QLatin1String("snapshot")) {
        // The row exists, so the next write is the completing snapshot.
        SqliteWorker::killBeforeWriteForTesting(1);
    } else if (mode == QLatin1String("settle")) {
        // The finish stores the verified account before it settles the board's row.
        killBeforeWriteStartingWithForTesting(QStringLiteral("UPDATE rewards_memory_journal_v1 SET settled"));
    }
    awaitTask(coordinator.finish(session, boardChildTurns({{0, 1}, {0, 2}, {1, 3}})), 60000);
    CrashChild::say(QStringLiteral("settled"));
    return 0;
}
