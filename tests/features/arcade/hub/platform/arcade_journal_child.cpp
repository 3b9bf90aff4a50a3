// Saves one guest round through the arcade device journal in a process of its own, for the crash
// tests. Modes: "before" is killed once the save is decided and before its write; "between" (a
// journal large enough for a file of its own) once that file is written and before the preferences
// entry naming it; "after" is killed right after the write.
#include "arcade_practice_rounds.h"
#include "await_task.h"
#include "crash_child.h"

#include "features/arcade/hub/platform/services/arcade_platform_store.h"
#include "platform/preferences.h"
#include "platform/preferences_value_files.h"

#include <QCoreApplication>

#include <csignal>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = CrashChild::applyInChild(app.arguments().mid(1));
    const QString mode = arguments.value(0);
    if (mode != QLatin1String("before") && mode != QLatin1String("between") && mode != QLatin1String("after"))
        return 2;
    const ArcadePlatformStore store = awaitTask(ArcadePlatformStore::forPlayer(QStringLiteral("arcade_guest")));
    if (mode == QLatin1String("before")) {
        ArcadePlatformStore::setBeforeSessionWriteForTesting([] {
            CrashChild::say(QStringLiteral("writing"));
            std::raise(SIGKILL);
        });
    }
    if (mode == QLatin1String("between")) {
        preferences_value_files::setBetweenStepsForTesting([] {
            CrashChild::say(QStringLiteral("between"));
            std::raise(SIGKILL);
        });
    }
    awaitTask(store.saveSession(practice_rounds::Round().player(QStringLiteral("arcade_guest"))));
    CrashChild::say(QStringLiteral("saved"));
    std::raise(SIGKILL);
    return 0;
}
