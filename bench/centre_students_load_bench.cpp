// The centre's Students tab of a large centre as a person waits on it: the gateway's learner list
// (300 and 1,500 learners, served on loopback) stored into a real database file until the first
// learner tile is shown, on a first load (nothing stored yet) and on a reload with nothing changed,
// with the cloud roster writes each causes counted (the real roster mirror against the fake
// Firestore).
#include "bench_loop.h"
#include "await_task.h"
#include "bench_result.h"
#include "bench_stats.h"
#include "institution_dashboard_fixture.h"
#include "test_environment.h"

#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "core/error_zone.h"
#include "local/fake_backend.h"
#include "features/centre/dashboard/views/institution_students_panel.h"
#include "platform/preferences.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using bench_loop::spinUntil;

const QString kLearnersPath = QStringLiteral("/v1/app/students");

QJsonArray centreLearners(int count)
{
    QJsonArray list;
    for (int index = 0; index < count; ++index) {
        list.append(QJsonObject{
            {"slug", QStringLiteral("kid-%1").arg(index, 4, 10, QLatin1Char('0'))},
            {"student_number", QStringLiteral("N%1").arg(index)},
            {"name", QStringLiteral("Learner %1").arg(index, 4, 10, QLatin1Char('0'))},
            {"school_grade", QString::number(1 + index % 7)},
            {"learning_language", index % 3 ? "English" : "Afrikaans"},
            {"guardian_slug", QStringLiteral("guardian-%1").arg(index / 2)},
            {"status", "active"},
            {"online_access", 1},
            {"online_level", QString::number(1 + index % 12)},
            {"online_reading_speed", 80 + index % 60},
            {"online_story", "ANT"},
        });
    }
    return list;
}

// Turns the event loop until no request has reached the fakes for `quietMs` (the background work a
// load started has ended), or the limit.
void settle(const FakeBackend &backend, int quietMs = 3000, int limitMs = 120000)
{
    QElapsedTimer since;
    since.start();
    qsizetype seen = backend.requests().size();
    spinUntil(
        [&] {
            if (backend.requests().size() != seen) {
                seen = backend.requests().size();
                since.restart();
            }
            return since.elapsed() >= quietMs;
        },
        limitMs);
}

int cloudWrites(const FakeBackend &backend)
{
    int count = 0;
    for (const FakeRequest &request : backend.requests()) {
        const bool firestore = request.path.startsWith(QLatin1String("/v1/projects/"));
        count += firestore && (request.method == "PATCH" || request.path.endsWith(QLatin1String(":commit")));
    }
    return count;
}

void forgetPushedRosters()
{
    for (const QString &key : Preferences::instance().keys()) {
        if (key.startsWith(QLatin1String("centre_roster_")))
            Preferences::instance().remove(key);
    }
}

struct Figures
{
    bench_stats::Stretches firstTile;
    std::vector<double> writes;
};

// One load until a new first tile is shown; false when none came within a minute.
bool timeLoad(InstitutionDashboardFixture &fixture, AcceptedInstitutionDashboard *dashboard, Figures &figures)
{
    InstitutionDashboardState *state = dashboard->state();
    InstitutionStudentsPanel *panel = dashboard->studentsPanel();
    const int writesBefore = cloudWrites(fixture.backend());
    figures.firstTile.start();
    // A load starts by showing that it is busy: the tiles shown before are taken away at once. A
    // tile of a learner whose row did not change may come back as it was.
    ErrorZone::launch(state->dashboardStudents().loadStudentsByFranchise());
    if (!panel->column()->builtWidgets().isEmpty()) {
        std::fprintf(stderr, "bench_centre_students_load: the load did not take the list away\n");
        return false;
    }
    const bool shown = spinUntil(
        [&] {
            const QList<QWidget *> built = panel->column()->builtWidgets();
            return !built.isEmpty() && built.first()->isVisible();
        },
        60000);
    figures.firstTile.stop();
    // The cloud writes the load started, once its background work has ended.
    settle(fixture.backend());
    figures.writes.push_back(cloudWrites(fixture.backend()) - writesBefore);
    return shown;
}

// The fixture's centre session as centre staff: the roster mirror writes to the cloud for them.
void actAsCentreStaff()
{
    SessionManager *manager = SessionRuntime::manager();
    AppSession session = manager->session();
    session.role = UserRole::institutionStaff;
    awaitTask(manager->applyGatewaySession(session, std::nullopt));
}

int runCase(int learners, int rounds, double firstGoalMs, double reloadGoalMs)
{
    InstitutionDashboardOptions options = InstitutionDashboardFixture::shortOptions();
    options.clockPeriod = options.outboxPeriod = options.activityPeriod = std::chrono::hours(1);
    InstitutionDashboardFixture fixture(options);
    // The fakes answer on a thread of their own: what is timed is the program's work.
    fixture.backend().serveOnOwnThread();
    actAsCentreStaff();
    fixture.backend().overrideRoute("GET", kLearnersPath, FakeReply::json(centreLearners(learners)));
    AcceptedInstitutionDashboard *dashboard = fixture.open(QVariantMap{{"franchiseId", "c1"}});
    if (!dashboard || !spinUntil([dashboard] { return dashboard->state()->initialDataLoaded(); }, 120000)) {
        std::fprintf(stderr, "bench_centre_students_load: the dashboard did not open\n");
        return 1;
    }
    dashboard->state()->selectTab(InstitutionDashboardState::studentsTab);
    settle(fixture.backend());

    Figures first;
    Figures reload;
    const QString loadBefore = bench_stats::loadAverage();
    for (int round = 0; round < rounds; ++round) {
        // A first sign-in's load: nothing of the centre on this device, nothing pushed yet.
        fixture.side().exec(QStringLiteral("DELETE FROM students"));
        fixture.side().exec(QStringLiteral("DELETE FROM student_settings"));
        forgetPushedRosters();
        if (!timeLoad(fixture, dashboard, first) || !timeLoad(fixture, dashboard, reload)) {
            std::fprintf(stderr, "bench_centre_students_load: no learner tile within a minute\n");
            return 1;
        }
    }
    const QString load = loadBefore + QStringLiteral(" → ") + bench_stats::loadAverage();
    const QString size = QString::number(learners);
    bench_result::print(QStringLiteral("bench_centre_students_load"), QStringLiteral("first load, %1 learners").arg(size),
                        first.firstTile, firstGoalMs, load);
    bench_result::print(QStringLiteral("bench_centre_students_load"), QStringLiteral("reload unchanged, %1 learners").arg(size),
                        reload.firstTile, reloadGoalMs, load);
    const double reloadWrites = bench_stats::median(reload.writes);
    bench_result::printCount(QStringLiteral("bench_centre_students_load"),
                             QStringLiteral("cloud writes of an unchanged reload, %1 learners").arg(size), reloadWrites, 0, load);
    std::printf("  (cloud writes of a first load, median: %.0f)\n", bench_stats::median(first.writes));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment("bench_centre_students_load");
    QApplication app(argc, argv);
    environment.afterApplication();
    QLoggingCategory::setFilterRules(QStringLiteral("kestrova.*.debug=false\nkestrova.*.info=false\nkestrova.*.warning=false"));
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5;
    int status = runCase(300, rounds, 400, 150);
    if (status == 0)
        status = runCase(1500, rounds, 1000, 150);
    return status;
}
