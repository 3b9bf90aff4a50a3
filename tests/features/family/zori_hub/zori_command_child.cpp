// Sends one parent approval in a process of its own for the crash test, against the parent's fake
// family service and on its files. Argument: the mission id. It says "sending" before the command
// leaves; the parent kills it while the service holds the applied command unanswered.
#include "await_task.h"
#include "crash_child.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"

#include "features/family/client/family_repository.h"
#include "features/family/zori_hub/zori_controller.h"
#include "platform/secure_storage.h"
#include "backend/session/session_manager.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = CrashChild::applyInChild(app.arguments().mid(1));
    SecureStorage secure;
    const std::unique_ptr<SessionManager> manager = signInFamilyTestSession(secure);
    ZoriController controller(FamilyRepository(QStringLiteral("/families")), false, QStringLiteral("f1"),
                              QStringLiteral("Ava"), QStringLiteral("p1"));
    awaitTask(controller.refresh(), 60000);
    if (!controller.canAct()) {
        CrashChild::say(QStringLiteral("unread"));
        return 1;
    }
    CrashChild::say(QStringLiteral("sending"));
    const std::optional<QVariantMap> answer = awaitTask(
        controller.send(QVariantMap{{QStringLiteral("kind"), QStringLiteral("mission_review")},
                                    {QStringLiteral("missionId"), arguments.value(0)},
                                    {QStringLiteral("occurrence"), 0},
                                    {QStringLiteral("decision"), QStringLiteral("approve")}}),
        60000);
    CrashChild::say(answer ? QStringLiteral("answered") : QStringLiteral("unanswered"));
    return 0;
}
