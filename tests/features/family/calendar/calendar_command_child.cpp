// Saves one "done" command in a process of its own for the crash test, against the parent's fake
// family service and on its files. It says "queued" once the command is on the device; from then
// on any file write past 256 bytes kills it, so it dies at the outbox write that follows the service's answer.
#include "calendar_fixture.h"
#include "crash_child.h"

#include <QCoreApplication>
#include <QTimer>

#include <sys/resource.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    CrashChild::applyInChild(app.arguments().mid(1));
    SecureStorage secure;
    const std::unique_ptr<SessionManager> manager = signInFamilyTestSession(secure);
    awaitTask(secure.write(TokenStore::kMainTokenKey, calendarToken()));
    const QString day = QStringLiteral("2026-01-05");
    SharedCalendarStore store(FamilyRepository(QStringLiteral("/player")));
    awaitTask(store.open(CalendarFixture::at(day), CalendarFixture::at(day)), 60000);
    awaitTask(store.action(QStringLiteral("done"), calendarEntry(QStringLiteral("t1"), day), {{QStringLiteral("day"), day}}), 60000);
    CrashChild::say(QStringLiteral("queued"));
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Room for the settings lock file (its holder's pid) but not for the settings themselves, so
    // the lock left behind names a dead process and the next start takes it over.
    limit.rlim_cur = 256;
    setrlimit(RLIMIT_FSIZE, &limit);
    QTimer::singleShot(30000, &app, &QCoreApplication::quit);
    app.exec();
    CrashChild::say(QStringLiteral("survived"));
    return 0;
}
