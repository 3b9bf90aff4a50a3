// The centre roster mirror's work after a restart of a large centre with nothing changed: 1,500
// learners on this device and in the cloud roster, as the last run left them. The roster is read
// again and watched as the Students tab does, and for the first minute (or --window seconds) the
// cloud commits sent, the GUI thread's processor time and its longest stall (how late a 10 ms
// timer fires) are counted. Real database file, the fake Firestore on loopback, the real keychain.
#include "await_task.h"
#include "bench_result.h"
#include "bench_stats.h"
#include "institution_dashboard_fixture.h"
#include "test_environment.h"

#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "core/error_zone.h"
#include "local/fake_backend.h"
#include "features/records/student_sync/centre_roster_repository.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>

#include <cstdio>
#include <memory>

#include <time.h>

namespace {

double threadProcessorMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

int commits(const FakeBackend &backend)
{
    int count = 0;
    for (const FakeRequest &request : backend.requests()) {
        const bool firestore = request.path.startsWith(QLatin1String("/v1/projects/"));
        count += firestore && (request.method == "PATCH" || request.path.endsWith(QLatin1String(":commit")));
    }
    return count;
}

void seedCentre(SideConnection &side, int learners)
{
    side.exec(QStringLiteral("BEGIN"));
    for (int index = 0; index < learners; ++index) {
        const QString slug = QStringLiteral("kid-%1").arg(index, 4, 10, QLatin1Char('0'));
        side.exec(QStringLiteral("INSERT INTO students (slug, studentNumber, name, school_grade, learning_language, franchise_id, "
                                 "status, guardian_slug, online_level, created_at, updated_at) "
                                 "VALUES (?, ?, ?, ?, 'English', 'c1', 'active', ?, ?, '2026-01-05T08:00:00', "
                                 "'2026-01-05T08:00:00')"),
                  {slug, QStringLiteral("N%1").arg(index), QStringLiteral("Learner %1").arg(index, 4, 10, QLatin1Char('0')),
                   QString::number(1 + index % 7), QStringLiteral("guardian-%1").arg(index / 2),
                   QString::number(1 + index % 12)});
    }
    side.exec(QStringLiteral("COMMIT"));
}

// The fixture's centre session as centre staff: the roster mirror writes to the cloud for them.
void actAsCentreStaff()
{
    SessionManager *manager = SessionRuntime::manager();
    AppSession session = manager->session();
    session.role = UserRole::institutionStaff;
    awaitTask(manager->applyGatewaySession(session, std::nullopt));
}

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment("bench_centre_restart_sync");
    QApplication app(argc, argv);
    environment.afterApplication();
    QLoggingCategory::setFilterRules(QStringLiteral("kestrova.*.debug=false\nkestrova.*.info=false\nkestrova.*.warning=false"));
    int windowSeconds = 60;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--window")
            windowSeconds = QByteArray(argv[i + 1]).toInt();
    }
    constexpr int kLearners = 1500;

    InstitutionDashboardFixture fixture;
    // The fakes answer on a thread of their own: the GUI thread's time is the program's.
    fixture.backend().serveOnOwnThread();
    actAsCentreStaff();
    seedCentre(fixture.side(), kLearners);
    CentreRosterRepository &roster = CentreRosterRepository::instance();
    // The run before: the roster pushed once, so the cloud holds every learner.
    awaitTask(roster.reconcileCentreRoster(QStringLiteral("c1")));
    // Until a second passes without a request (the counts' debounce included).
    QElapsedTimer quiet;
    quiet.start();
    for (qsizetype seen = -1; quiet.elapsed() < 1500;) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (fixture.backend().requests().size() != seen) {
            seen = fixture.backend().requests().size();
            quiet.restart();
        }
    }
    const int pushedBefore = commits(fixture.backend());

    // The restart: the roster read and watched again.
    const QString loadBefore = bench_stats::loadAverage();
    const double guiStart = threadProcessorMs();
    const double allStart = bench_stats::processorMs();
    const int commitsBefore = commits(fixture.backend());
    QElapsedTimer elapsed;
    elapsed.start();
    ErrorZone::launch([](CentreRosterRepository *repository) -> QCoro::Task<> {
        co_await repository->loadRoster(QStringLiteral("c1"));
    }(&roster));
    std::unique_ptr<RosterWatch> watch = roster.watchRoster(QStringLiteral("c1"));

    qint64 lastTick = elapsed.elapsed();
    qint64 worstStall = 0;
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const qint64 now = elapsed.elapsed();
        worstStall = std::max(worstStall, now - lastTick - 10);
        lastTick = now;
        if (now >= qint64(windowSeconds) * 1000)
            loop.quit();
    });
    tick.start(10);
    loop.exec();
    const double guiMs = threadProcessorMs() - guiStart;
    const double allMs = bench_stats::processorMs() - allStart;
    const int sent = commits(fixture.backend()) - commitsBefore;
    watch.reset();
    const QString load = loadBefore + QStringLiteral(" → ") + bench_stats::loadAverage();

    const QString bench = QStringLiteral("bench_centre_restart_sync");
    bench_result::printCount(bench, QStringLiteral("cloud commits in %1 s after a restart").arg(windowSeconds), sent, 0, load);
    bench_result::line(bench, QStringLiteral("GUI-thread time in %1 s after a restart").arg(windowSeconds), guiMs,
                       QStringLiteral("ms"), 2000, guiMs <= 2000, allMs, load);
    std::printf("  (longest GUI stall %lld ms; the first run's push sent %d commits)\n", static_cast<long long>(worstStall),
                pushedBefore);
    QDeadlineTimer drain(5000);
    while (ErrorZone::running() > 0 && !drain.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return 0;
}
