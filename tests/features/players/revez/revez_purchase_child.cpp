// Buys one built-in item for the guest in a process of its own and is killed right before the
// purchase's write, as a crash would stop it. Argument: the item id.
#include "await_task.h"
#include "crash_child.h"

#include "features/players/revez/revez_store.h"
#include "data/database/sqlite_worker.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = CrashChild::applyInChild(app.arguments().mid(1));
    RevezStore store(QStringLiteral("arcade_guest"));
    // Every read the purchase makes first, so the next write is the purchase's own.
    awaitTask(store.read());
    CrashChild::say(QStringLiteral("buying"));
    SqliteWorker::killBeforeWriteForTesting(1);
    awaitTask(store.purchase(arguments.value(0)));
    CrashChild::say(QStringLiteral("bought"));
    return 0;
}
