// The hub's load, from its start to the applied state, for a player whose journal holds 2,000
// rounds: the journal read, the developmental progress import of every round, the wallet and the
// reward account.
#include "bench_loop.h"
#include "database_fixture.h"
#include "service_bench_main.h"

#include "arcade/platform/arcade_platform_screen_state.h"
#include "arcade/platform/data/arcade_game_repository.h"
#include "arcade/platform/models/stored_arcade_state.h"
#include "arcade/platform/services/arcade_platform_store.h"
#include "core/error_zone.h"
#include "platform/preferences.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

ArcadeGameSession hubBenchRound(const QString &id, int minutes)
{
    static const QStringList games = {QStringLiteral("meteor_maths"), QStringLiteral("space_radar"),
                                      QStringLiteral("cargo_recall"), QStringLiteral("alien_riddles")};
    const QString game = games.at(minutes % games.size());
    // The definition is held: a loop over a member reached through the optional's -> would outlive it.
    const std::optional<ArcadeGameDefinition> definition = ArcadeGameRepository::byId(game);
    ArcadeSkillResults skills;
    for (const QString &skill : definition->skills)
        skills.append({skill, 0.75});
    const ArcadeTime completedAt =
        *ArcadeTimeText::parse(QStringLiteral("2024-03-01T08:00:00Z")) + std::chrono::minutes(minutes);
    return ArcadeGameSession(id, QStringLiteral("arcade_guest"), game, std::nullopt,
                             completedAt - std::chrono::seconds(60), completedAt, 60000, 2, 6, 2, 8, 2, 600,
                             std::nullopt, std::nullopt, 4, 0.75, 812.5, 790.0, 40.25, 0, 0, 0, skills,
                             {{QStringLiteral("finalDifficulty"), QVariant(qlonglong(2))}}, QStringLiteral("1.0.0"),
                             QStringLiteral("desktop"), QStringLiteral("arcade-practice-v1"), QStringLiteral("en"),
                             game + QStringLiteral("-v1"));
}

QString hubBenchJournal(int rounds)
{
    StoredArcadeState state;
    for (int n = 0; n < rounds; ++n) {
        const ArcadeGameSession round = hubBenchRound(QStringLiteral("seed-%1").arg(n), n);
        state.sessions.append(round);
        state.sessionDigests.insert(round.sessionId(), QString(64, QLatin1Char('a')));
    }
    return QString::fromUtf8(state.write());
}

std::optional<DatabaseFixture> gHubDatabase;

void BM_HubLoad(benchmark::State &state)
{
    if (!gHubDatabase)
        gHubDatabase.emplace();
    const QString seed = hubBenchJournal(static_cast<int>(state.range(0)));
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        // Every iteration is a first visit: the developmental progress imports every round.
        Preferences::instance().clear();
        const QString key = bench_loop::run(ArcadePlatformStore::forPlayer(QStringLiteral("arcade_guest"))).key();
        Preferences::instance().setString(key, seed);
        ArcadePlatformInputs inputs;
        ArcadePlatformScreenState hub(inputs);
        QEventLoop loop;
        QObject::connect(&hub, &ArcadePlatformScreenState::changed, &loop, [&hub, &loop] {
            if (!hub.loading())
                loop.quit();
        });
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        hub.start();
        if (hub.loading())
            loop.exec();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        if (!hub.snapshot() || hub.snapshot()->sessions().size() != state.range(0)) {
            state.SkipWithError(hub.message().value_or(QStringLiteral("no journal")).toUtf8().constData());
            break;
        }
        if (!QTest::qWaitFor([] { return ErrorZone::running() == 0; }, 60000)) {
            state.SkipWithError("the hub's work did not end");
            break;
        }
        state.ResumeTiming();
    }
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
        state.counters["median_ms"] = times[times.size() / 2];
        state.counters["max_ms"] = times.back();
    }
}
BENCHMARK(BM_HubLoad)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace

int main(int argc, char **argv)
{
    return bench_main::runServiceBenchmarks("bench_arcade_hub_load", argc, argv, [] {
        (void)QTest::qWaitFor([] { return ErrorZone::running() == 0; }, 60000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gHubDatabase.reset();
    });
}
