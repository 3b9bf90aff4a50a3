// The parent's home of a large family as a parent waits on it: a signed-in family account with 40
// children linked at the centre (each with its invoices, centre schedule and arcade player to
// read), every backend a fake on loopback, a real database file. Timed from opening the dashboard until the
// first child's card is shown (goal: 300 ms), then, until no request has reached the fakes for
// 1.5 s, the longest the event loop was kept from a 5 ms timer (goal: no stall over 50 ms), with
// the requests the load sent and how many of them repeated one already sent.
#include "bench_loop.h"
#include "bench_result.h"
#include "bench_stats.h"
#include "parent_dashboard_fixture.h"
#include "test_environment.h"

#include "features/family/hub/parent_family_home.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMap>
#include <QSet>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

using bench_loop::spinUntil;

constexpr int kChildren = 40;

// The longest wait of a 5 ms timer past its period while it runs.
class StallWatch
{
public:
    StallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, double(now - m_last) / 1e6 - kPeriodMs);
            m_last = now;
        });
        m_clock.start();
        m_last = m_clock.nsecsElapsed();
        m_timer.start(kPeriodMs);
    }
    double longestMs() const { return m_longest; }

private:
    static constexpr int kPeriodMs = 5;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_longest = 0;
};

void seedFamily(ParentDashboardFixture &fixture)
{
    FakeFamilyService &service = fixture.service;
    QJsonArray linked;
    for (int index = 0; index < kChildren; ++index)
        linked.append(QJsonObject{{"slug", QStringLiteral("kid-%1").arg(index)},
                                  {"name", QStringLiteral("Child %1").arg(index, 2, 10, QLatin1Char('0'))},
                                  {"parent_name", "Sam"},
                                  {"parent_surname", "Big"}});
    fixture.answerLearners(linked);
    // Each linked child's invoices and centre schedule.
    service.backend().route("GET", QStringLiteral("/v1/app/students/*"), [](const FakeRequest &request) {
        if (request.path.endsWith(QLatin1String("/invoices")))
            return FakeReply::json(QJsonObject{{"invoices", QJsonArray{}}});
        if (request.path.endsWith(QLatin1String("/centre-schedule")) || request.path.endsWith(QLatin1String("/schedule-mirror")))
            return FakeReply::json(QJsonObject{{"source", "centre_roster"}, {"items", QJsonArray{}}});
        return FakeReply::json(QJsonObject{{"message", "Not found."}}, 404);
    });
    service.backend().route("GET", QStringLiteral("/v1/app/arcade/players"), FakeReply::json(QJsonObject{{"players", QJsonArray{}}}));
}

bool firstCardShown(const ParentDashboardFixture &fixture)
{
    AcceptedParentDashboardScreen *screen = fixture.screen();
    ParentFamilyHome *home = screen ? screen->home() : nullptr;
    if (!home || home->inputs().children.size() < kChildren)
        return false;
    const QString card = QStringLiteral("family-child-") + home->inputs().children.first().key;
    const QWidget *shown = home->findChild<QWidget *>(card);
    return shown && shown->isVisible();
}

// Turns the event loop until no request has reached the fakes for `quietMs`, or the limit.
void settle(const FakeBackend &backend, int quietMs = 1500, int limitMs = 60000)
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

// "METHOD path" with each child's id as "*", and how often it was sent.
QMap<QString, int> requestKinds(const QList<FakeRequest> &requests)
{
    QMap<QString, int> kinds;
    for (const FakeRequest &request : requests) {
        QStringList parts = request.path.split(QLatin1Char('/'));
        for (QString &part : parts) {
            if (part.startsWith(QLatin1String("kid-")))
                part = QStringLiteral("*");
        }
        ++kinds[QString::fromLatin1(request.method) + QLatin1Char(' ') + parts.join(QLatin1Char('/'))];
    }
    return kinds;
}

int repeated(const QList<FakeRequest> &requests)
{
    QSet<QByteArray> seen;
    int repeats = 0;
    for (const FakeRequest &request : requests) {
        const QByteArray key = request.method + ' ' + request.rawPath + ' ' + request.body;
        repeats += seen.contains(key);
        seen.insert(key);
    }
    return repeats;
}

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment("bench_family_home_load");
    QApplication app(argc, argv);
    environment.afterApplication();
    QLoggingCategory::setFilterRules(QStringLiteral("kestrova.*.debug=false\nkestrova.*.info=false\nkestrova.*.warning=false"));
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5;

    bench_stats::Stretches shown;
    bench_stats::Stretches traffic;
    std::vector<double> stalls;
    std::vector<double> requests;
    std::vector<double> repeats;
    const QString loadBefore = bench_stats::loadAverage();
    for (int round = 0; round < rounds; ++round) {
        ParentDashboardFixture fixture;
        fixture.setUp();
        seedFamily(fixture);
        fixture.service.backend().reset();
        {
            StallWatch watch;
            shown.start();
            traffic.start();
            fixture.open();
            if (!spinUntil([&] { return firstCardShown(fixture); }, 30000)) {
                ParentFamilyHome *home = fixture.screen() ? fixture.screen()->home() : nullptr;
                std::fprintf(stderr, "bench_family_home_load: the children were not shown within 30 s (%d shown)\n",
                             home ? int(home->inputs().children.size()) : -1);
                return 1;
            }
            shown.stop();
            settle(fixture.service.backend());
            traffic.stop();
            stalls.push_back(watch.longestMs());
        }
        const QList<FakeRequest> sent = fixture.service.backend().requests();
        requests.push_back(double(sent.size()));
        repeats.push_back(repeated(sent));
        if (round == rounds - 1 && qEnvironmentVariableIsSet("KESTROVA_BENCH_REQUESTS")) {
            const QMap<QString, int> kinds = requestKinds(sent);
            for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
                std::printf("  %4d  %s\n", it.value(), qPrintable(it.key()));
        }
        fixture.tearDown();
    }
    const QString load = loadBefore + QStringLiteral(" → ") + bench_stats::loadAverage();
    const QString name = QStringLiteral("bench_family_home_load");
    bench_result::print(name, QStringLiteral("40 children: first card shown"), shown, 300, load);
    bench_result::line(name, QStringLiteral("40 children: longest stall until quiet"), bench_stats::median(stalls),
                       QStringLiteral("ms"), 50, bench_stats::median(stalls) <= 50, traffic.processorMedian(), load);
    bench_result::printCount(name, QStringLiteral("40 children: requests repeated"), bench_stats::median(repeats), 0, load);
    std::printf("  (requests sent, median: %.0f; until quiet, median: %.0f ms of which 1500 quiet)\n",
                bench_stats::median(requests), traffic.wallMedian());
    return 0;
}
