// A learner's dashboard opened from the centre as a child waits on it: from the push of the
// dashboard until the last request its load sent, with "Join Play Journey" shown and enabled
// (goal: 400 ms on loopback). The centre's gateway, Firebase and Firestore are fakes on loopback,
// the database a real file; the requests the load sent are counted.
#include "bench_loop.h"
#include "await_task.h"
#include "bench_result.h"
#include "bench_stats.h"
#include "institution_dashboard_fixture.h"
#include "test_environment.h"

#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "core/error_zone.h"
#include "features/student/dashboard/student_dashboard.h"
#include "local/fake_backend.h"
#include "platform/routing/navigator.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

using bench_loop::spinUntil;

const QString kLearner = QStringLiteral("pieter");

// Spins the event loop until the number of requests has stayed the same for `quietMs`; each change
// restarts the wait. After a minute it gives up without reporting it, so callers cannot tell quiet
// from a timeout.
void settle(const FakeBackend &backend, int quietMs = 1000)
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
        60000);
}

// Copies the current session, changes the role alone and applies it. The wait matters: the centre
// dashboard is opened next and has to find the new role in place.
void actAsCentreStaff()
{
    SessionManager *manager = SessionRuntime::manager();
    AppSession session = manager->session();
    session.role = UserRole::institutionStaff;
    awaitTask(manager->applyGatewaySession(session, std::nullopt));
}

// Wraps the push in a task that ErrorZone::launch can take, and drops whatever the push yields.
QCoro::Task<> shown(Navigator *navigator, QWidget *page)
{
    co_await navigator->push(page);
}

// Looks through all descendants for the exact English label. isVisible() also needs the button's
// parents to be shown, so a page that is built but not yet on screen gives false.
bool joinEnabled(QWidget *page)
{
    for (const QPushButton *button : page->findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("Join Play Journey") && button->isVisible() && button->isEnabled())
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment("bench_lesson_start");
    QApplication app(argc, argv);
    environment.afterApplication();
    QLoggingCategory::setFilterRules(QStringLiteral("kestrova.*.debug=false\nkestrova.*.info=false\nkestrova.*.warning=false"));
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 7;

    InstitutionDashboardOptions options = InstitutionDashboardFixture::shortOptions();
    // An hour is far longer than a usual run, so work on these periods does not add requests that
    // would be counted as the load's or keep settle() waiting.
    options.clockPeriod = options.outboxPeriod = options.activityPeriod = std::chrono::hours(1);
    InstitutionDashboardFixture fixture(options);
    actAsCentreStaff();
    const QJsonArray learners{
        QJsonObject{{"slug", kLearner}, {"name", "Pieter Botha"}, {"school_grade", "3"}, {"learning_language", "English"},
                    {"online_access", 1}, {"online_level", "3"}, {"online_story", "ANT"}, {"online_reading_speed", 80}},
        QJsonObject{{"slug", "lin"}, {"name", "Lindiwe Dube"}, {"school_grade", "2"}, {"learning_language", "English"}},
    };
    // Set before the dashboard opens, so that its load gets these two learners. The first of them
    // is also the one whose dashboard is opened in each round.
    fixture.backend().overrideRoute("GET", QStringLiteral("/v1/app/students"), FakeReply::json(learners));
    AcceptedInstitutionDashboard *dashboard = fixture.open(QVariantMap{{"franchiseId", "c1"}});
    if (!dashboard || !spinUntil([dashboard] { return dashboard->state()->initialDataLoaded(); }, 60000)) {
        std::fprintf(stderr, "bench_lesson_start: the centre dashboard did not open\n");
        return 1;
    }
    // Late requests of the centre dashboard would otherwise be counted in the first round.
    settle(fixture.backend());

    std::vector<double> wall;
    std::vector<double> processor;
    std::vector<double> requests;
    const QString loadBefore = bench_stats::loadAverage();
    for (int round = 0; round < rounds; ++round) {
        const qsizetype before = fixture.backend().requests().size();
        // Built before the clock starts, so the constructor's own cost is not part of the result.
        auto *page = new StudentDashboard(learners.first().toObject(), true);
        QElapsedTimer clock;
        const double processorAtStart = bench_stats::processorMs();
        clock.start();
        // Starts the push without waiting for it; the spinning below lets it proceed.
        ErrorZone::launch(shown(&fixture.navigator(), page));
        // The moment of the last request the load sent, once a second has passed without one.
        qsizetype seen = before;
        double lastAt = 0;
        double lastProcessor = processorAtStart;
        QElapsedTimer quiet;
        quiet.start();
        bool join = false;
        spinUntil(
            [&] {
                // Once the button has been found, the search through the widgets is not repeated.
                // The result is the later of the two events: with a request at 280 ms and the
                // button at 310 ms it is 310, and a further request at 350 ms moves it to 350.
                if (!join && joinEnabled(page)) {
                    join = true;
                    lastAt = std::max(lastAt, double(clock.nsecsElapsed()) / 1e6);
                }
                if (fixture.backend().requests().size() != seen) {
                    if (qEnvironmentVariableIsSet("KESTROVA_BENCH_REQUESTS") && round == rounds - 1) {
                        const QList<FakeRequest> sent = fixture.backend().requests();
                        for (qsizetype at = seen; at < sent.size(); ++at)
                            std::printf("  %7.1f ms  %s %s\n", double(clock.nsecsElapsed()) / 1e6, sent.at(at).method.constData(),
                                        qPrintable(sent.at(at).path));
                    }
                    // Moved on after the printing above, which lists the requests from the old
                    // `seen` onwards.
                    seen = fixture.backend().requests().size();
                    lastAt = double(clock.nsecsElapsed()) / 1e6;
                    lastProcessor = bench_stats::processorMs();
                    quiet.restart();
                }
                // The quiet second is not in the result, because `lastAt` was noted before it
                // began. If the button comes more than a second after the last request, the wait
                // ends in that same poll.
                return join && quiet.elapsed() >= 1000;
            },
            60000);
        if (!join) {
            std::fprintf(stderr, "bench_lesson_start: \"Join Play Journey\" was not enabled within a minute\n");
            return 1;
        }
        wall.push_back(lastAt);
        processor.push_back(lastProcessor - processorAtStart);
        requests.push_back(double(seen - before));
        // Requests caused by leaving the page have to end here, before the next round takes its
        // starting count.
        fixture.navigator().pop();
        settle(fixture.backend());
    }
    const QString load = loadBefore + QStringLiteral(" → ") + bench_stats::loadAverage();
    const double median = bench_stats::median(wall);
    bench_result::line(QStringLiteral("bench_lesson_start"), QStringLiteral("learner dashboard until its last request"), median,
                       QStringLiteral("ms"), 400, median <= 400, bench_stats::median(processor), load);
    std::printf("  (requests the dashboard's load sent, median: %.0f)\n", bench_stats::median(requests));
    return 0;
}
