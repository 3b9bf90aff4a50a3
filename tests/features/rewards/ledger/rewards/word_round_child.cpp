// Plays one spelling bee reward round in a process of its own for the crash tests, against the
// parent's fake rewards service. Arguments: the mode and the proposed request id. Modes: "finish"
// plays and finishes; "settle" is killed right before the settle write, after the verified account
// was stored; "complete" is killed right before the complete mark; "start" only prepares.
#include "await_task.h"
#include "crash_child.h"
#include "quiet_session_reports.h"
#include "local/reward_docs.h"

#include "backend/api/kestrova_protected_request.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/sqlite_worker.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/rewards/ledger/rewards/word_reward_coordinator.h"

#include <QCoreApplication>

#include <memory>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = CrashChild::applyInChild(app.arguments().mid(1));
    const QString mode = arguments.value(0);
    const QString requestId = arguments.value(1);
    SessionScopeChanges::resetForTesting();
    SessionRuntime::resetForTesting();
    KestrovaSessionAuth::resetForTesting();
    setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());

    // Counts the scope reads of finish(): its fifth follows the stored account and precedes the
    // settle write.
    auto scopeReads = std::make_shared<int>(-1);
    WordRewardCoordinator::Options options;
    options.scope = [scopeReads, mode]() -> QCoro::Task<std::optional<QString>> {
        const std::shared_ptr<int> reads = scopeReads;
        if (*reads >= 0 && ++*reads == 5 && mode == QLatin1String("settle"))
            SqliteWorker::killBeforeWriteForTesting(1);
        co_return co_await RewardAccountStore::currentScopeKey();
    };
    WordRewardCoordinator round(QStringLiteral("amy"), std::move(options));
    awaitTask(round.prepare(requestId, RewardDocs::beeSelection()), 60000);
    if (!round.session())
        return 2;
    CrashChild::say(QStringLiteral("prepared"));
    if (mode == QLatin1String("start"))
        return 0;
    awaitTask(round.acknowledgeStart());
    for (int n = 0; n < 10; ++n) {
        awaitTask(round.record(n, QVariantMap{{QStringLiteral("input"), QStringLiteral("word%1").arg(n + 1)},
                                              {QStringLiteral("revealed"), false}}));
    }
    CrashChild::say(QStringLiteral("recorded"));
    if (mode == QLatin1String("complete"))
        SqliteWorker::killBeforeWriteForTesting(1);
    *scopeReads = 0;
    awaitTask(round.finish(), 60000);
    CrashChild::say(round.result() ? QStringLiteral("settled") : round.resultLabel());
    return 0;
}
