// Claims one section of a device-prepared lesson in a process of its own for the crash tests,
// against the parent's fake rewards service. Arguments: the mode and the lesson session id.
// Modes: "claim" claims and reports; "settle" is killed right before the claim's settle write,
// after the verified account was stored.
#include "await_task.h"
#include "crash_child.h"
#include "quiet_session_reports.h"

#include "backend/api/kestrova_protected_request.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/sqlite_worker.h"
#include "data/database/sqlite_worker_testing.h"
#include "features/rewards/ledger/rewards/lesson_reward_coordinator.h"

#include <QCoreApplication>

#include <memory>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = CrashChild::applyInChild(app.arguments().mid(1));
    const QString mode = arguments.value(0);
    const QString lessonId = arguments.value(1);
    SessionScopeChanges::resetForTesting();
    SessionRuntime::resetForTesting();
    KestrovaSessionAuth::resetForTesting();
    setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());

    const QString learner = QStringLiteral("amy");
    const QString section = QStringLiteral("eye_kinetics");
    LessonRewardCoordinator coordinator(true);
    const std::optional<LessonRewardSession> session = awaitTask(coordinator.prepare(
        learner, lessonId, std::nullopt,
        lessonRewardManifest(QStringLiteral("English"), 3, QStringLiteral("S"), QStringLiteral("ML51"), std::nullopt,
                             std::nullopt, std::nullopt, {section}),
        false));
    if (!session)
        return 2;
    CrashChild::say(QStringLiteral("prepared"));
    if (mode == QLatin1String("settle")) {
        // The claim stores the verified account before it settles its row.
        killBeforeWriteStartingWithForTesting(QStringLiteral("UPDATE rewards_lesson_sections SET settled"));
    } else if (mode != QLatin1String("claim")) {
        return 2;
    }
    const std::optional<LessonRewardResult> result = awaitTask(coordinator.completeSection(learner, *session, section), 60000);
    CrashChild::say(result ? QStringLiteral("settled") : QStringLiteral("pending"));
    return 0;
}
