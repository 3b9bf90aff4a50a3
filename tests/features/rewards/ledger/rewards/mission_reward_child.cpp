// Plays one space mission reward round in a process of its own for the crash tests, against the
// parent's fake rewards service: prepares with the given request id, records eight responses and
// finishes, saying "prepared", "recorded" and then "settled" or the notice.
#include "await_task.h"
#include "crash_child.h"
#include "local/mission_docs.h"
#include "quiet_session_reports.h"

#include "backend/api/kestrova_protected_request.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "features/rewards/ledger/rewards/arcade_reward_service.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>

namespace {
void missionChildSays(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = CrashChild::applyInChild(app.arguments().mid(1));
    const QString requestId = arguments.value(0);
    SessionScopeChanges::resetForTesting();
    SessionRuntime::resetForTesting();
    KestrovaSessionAuth::resetForTesting();
    setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());

    ArcadeRewardService mission(QStringLiteral("amy"));
    awaitTask(mission.prepare(requestId, MissionDocs::selection()), 60000);
    if (!mission.session())
        return 2;
    missionChildSays(QStringLiteral("prepared"));
    for (int n = 0; n < 8; ++n) {
        awaitTask(mission.record(n, QVariantMap{{QStringLiteral("trialId"), QStringLiteral("trial_%1").arg(n)},
                                                {QStringLiteral("choice"), QStringLiteral("a")}}));
    }
    missionChildSays(QStringLiteral("recorded"));
    awaitTask(mission.finish(), 60000);
    missionChildSays(mission.result() ? QStringLiteral("settled") : mission.notice().value_or(QString()));
    return 0;
}
