// The family hub's missions page over 300 missions (100 running, 100 incomplete, 100 completed) and
// 50 pending reviews: the "Running" page drawn again after a controller notification, and a switch
// of the filter. Each median must stay under 40 ms. The hub draws a change on the next turn of the
// event loop and a long list's first screen with the frame, the rest on later turns: the last
// benchmark times a filter change until the whole list is in.
#include "app_config_override.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "service_bench_main.h"
#include "zori_hub_bench.h"

#include "features/family/zori_hub/zori_controller.h"
#include "features/family/zori_hub/zori_hub.h"
#include "platform/secure_storage.h"
#include "backend/session/session_manager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLayout>

#include <benchmark/benchmark.h>

namespace {

// Odd indexes get parent_review and even ones server_completion, so each group of missions mixes
// both kinds of verification equally. The completion time is the same for all, whatever the
// status.
QVariantMap benchMission(int index, const char *status)
{
    return QVariantMap{{"id", QStringLiteral("m%1").arg(index)},
                       {"occurrence", qint64(0)},
                       {"title", QStringLiteral("Practise reading %1").arg(index)},
                       {"description", QStringLiteral("Read one story aloud and talk about it.")},
                       {"status", status},
                       {"verification", index % 2 ? "parent_review" : "server_completion"},
                       {"stars", qint64(5)},
                       {"completedAtMs", 1.7e12},
                       {"activity", QVariantMap{{"kind", "home"}}}};
}

// Indexes 0 to 99 are ACTIVE, 100 to 199 PENDING and 200 to 299 APPROVED. Reviews are numbered
// from 1000, so their ids, m1000 to m1049, never collide with those of the missions.
QVariantMap benchPresentation()
{
    QVariantList missions;
    for (int index = 0; index < 300; ++index)
        missions.append(benchMission(index, index < 100 ? "ACTIVE" : index < 200 ? "PENDING" : "APPROVED"));
    QVariantList reviews;
    for (int index = 0; index < 50; ++index)
        reviews.append(benchMission(1000 + index, "PENDING"));
    return QVariantMap{{"missions", QVariantMap{{"items", missions}}},
                       {"pendingReviews", reviews},
                       {"capabilities", QVariantMap{{"catalogue", true}, {"visuals", true}}},
                       {"earned", QVariantMap{{"balance", qint64(12)}}},
                       {"allowance", QVariantMap{{"balance", qint64(40)}}}};
}

// The order of the members matters: config needs the service's origin and manager needs secure,
// and members are initialized as declared. The hub comes last, so it is destroyed first, while all
// it was set up against still exists.
struct BenchHub
{
    FakeFamilyService service;
    AppConfigOverride config{service.origin()};
    SecureStorage secure;
    std::unique_ptr<SessionManager> manager = signInFamilyTestSession(secure);
    std::unique_ptr<ZoriHub> hub;

    BenchHub()
    {
        ZoriHubInputs inputs;
        inputs.familyId = QStringLiteral("f1");
        inputs.playerId = QStringLiteral("p1");
        inputs.playerName = QStringLiteral("Ava");
        inputs.focused = true;
        inputs.initialTab = QStringLiteral("Missions");
        hub = std::make_unique<ZoriHub>(inputs);
        hub->resize(1280, 800);
        hub->show();
        // The hub gets a pass of the event loop before the fields below are overwritten. Writing
        // them emits no signal here; each benchmark asks for its own redraw.
        QCoreApplication::processEvents();
        hub->state()->c->presentation = benchPresentation();
        hub->state()->c->confirmed = true;
    }

    void draw() { zoriBenchDraw(*hub); }
    void settle() { zoriBenchSettle(*hub); }
};

void BM_ZoriMissionsRunningRebuild(benchmark::State &state)
{
    BenchHub bench;
    for (auto _ : state) {
        // The signal is the whole trigger: the presentation is unchanged, so the pass measures
        // drawing the same page again. draw() then delivers only the calls posted to the hub
        // itself.
        Q_EMIT bench.hub->state()->c->changed();
        bench.draw();
        state.PauseTiming();
        // Done with the clock stopped. Without it, unfinished batches and old frames awaiting
        // deletion would still be around when the next pass starts.
        bench.settle();
        state.ResumeTiming();
    }
    state.SetLabel("\"Running\" after a notification, 300 missions and 50 reviews");
}
BENCHMARK(BM_ZoriMissionsRunningRebuild)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

// Shared by both filter benchmarks; wholeList decides whether the timed span ends with the first
// screen or goes on until the hub reports itself settled.
void switchFilters(benchmark::State &state, bool wholeList)
{
    BenchHub bench;
    const QStringList filters{QStringLiteral("Incomplete"), QStringLiteral("Completed"), QStringLiteral("Running")};
    int next = 0;
    for (auto _ : state) {
        ZoriHubState *hubState = bench.hub->state();
        // The filter is set before rebuild is emitted, so the frame drawn next already sees the
        // new value.
        hubState->missionFilter = filters.at(next);
        Q_EMIT hubState->rebuild();
        bench.draw();
        if (wholeList)
            zoriBenchFillList(*bench.hub);
        state.PauseTiming();
        // Steps 0, 1, 2 and back to 0, so two passes in a row never ask for the same filter and
        // each one after the first is a real change.
        next = (next + 1) % filters.size();
        bench.settle();
        state.ResumeTiming();
    }
    state.SetLabel(wholeList ? "one filter change until the whole list is in" : "one filter change, 300 missions and 50 reviews");
}

void BM_ZoriMissionsFilterSwitch(benchmark::State &state)
{
    switchFilters(state, false);
}
// Each of the five repetitions runs for at least a second; only their aggregates are printed, and
// the median is the third of the five ordered results.
BENCHMARK(BM_ZoriMissionsFilterSwitch)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ZoriMissionsFilterSwitchWholeList(benchmark::State &state)
{
    switchFilters(state, true);
}
BENCHMARK(BM_ZoriMissionsFilterSwitchWholeList)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    return bench_main::runServiceBenchmarks<QApplication>("bench_zori_missions_page", argc, argv, [] {});
}
