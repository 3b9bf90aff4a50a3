// Saving a round into the arcade device journal, which checks and rewrites the whole document: a
// full journal (2,000 rounds, 9,999 round digests so the round makes the 10,000th, 1,000 queued
// observations) and a small one of 100 rounds. As a child plays, the round follows another round's
// save; the first round after the hub's load follows the journal's read; "after another writer"
// saves right after the stored text was replaced, so the save reads and parses it first.
#include "bench_loop.h"
#include "bench_stats.h"
#include "service_bench_main.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/models/stored_arcade_state.h"
#include "features/arcade/hub/platform/services/arcade_platform_store.h"
#include "platform/preferences.h"

#include <chrono>
#include <optional>

#include <benchmark/benchmark.h>

namespace {

ArcadeTime benchMoment(int minutes)
{
    return *ArcadeTimeText::parse(QStringLiteral("2024-03-01T08:00:00Z")) + std::chrono::minutes(minutes);
}

ArcadeGameSession benchRound(const QString &id, int minutes)
{
    ArcadeSkillResults skills;
    // Held in a local: a range-for over a member of a temporary would read a destroyed object.
    const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(QStringLiteral("meteor_maths"));
    for (const QString &skill : game->skills)
        skills.append({skill, 0.75});
    const ArcadeTime completedAt = benchMoment(minutes);
    return ArcadeGameSession(id, QStringLiteral("arcade_guest"), QStringLiteral("meteor_maths"), std::nullopt,
                             completedAt - std::chrono::seconds(60), completedAt, 60000, 2, 6, 2, 8, 2, 600,
                             std::nullopt, std::nullopt, 4, 0.75, 812.5, 790.0, 40.25, 0, 0, 0, skills,
                             {{QStringLiteral("finalDifficulty"), QVariant(qlonglong(2))}}, QStringLiteral("1.0.0"),
                             QStringLiteral("desktop"), QStringLiteral("arcade-practice-v1"), QStringLiteral("en"),
                             QStringLiteral("meteor_maths-v1"));
}

QString seedJournal(int rounds, int digests, int pending)
{
    StoredArcadeState state;
    for (int n = 0; n < rounds; ++n) {
        const ArcadeGameSession round = benchRound(QStringLiteral("seed-%1").arg(n), n);
        state.sessions.append(round);
        state.sessionDigests.insert(round.sessionId(), QString(64, QLatin1Char('a')));
        if (n < pending)
            state.queueLearning(QStringLiteral("practice:") + round.sessionId(),
                                ArcadePlatformStore::learningObservation(round));
    }
    for (int n = 0; state.sessionDigests.size() < digests; ++n)
        state.sessionDigests.insert(QStringLiteral("dropped-%1").arg(n), QString(64, QLatin1Char('b')));
    return QString::fromUtf8(state.write());
}

std::optional<ArcadePlatformStore> gGuestJournal;

// How the journal stands when the timed round is saved.
enum class Before { anotherWriter, read, save };

void BM_SaveRound(benchmark::State &state)
{
    if (!gGuestJournal)
        gGuestJournal = bench_loop::run(ArcadePlatformStore::forPlayer(QStringLiteral("arcade_guest")));
    const int rounds = static_cast<int>(state.range(0));
    const auto before = static_cast<Before>(state.range(3));
    // After a save, the round before it took one digest of the seed's.
    const int seededDigests = static_cast<int>(state.range(1)) - (before == Before::save ? 1 : 0);
    const QString seed = seedJournal(rounds, seededDigests, static_cast<int>(state.range(2)));
    const ArcadeGameSession earlier = benchRound(QStringLiteral("earlier-round"), rounds + 1);
    const ArcadeGameSession round = benchRound(QStringLiteral("new-round"), rounds + 2);
    bench_stats::Stretches times;
    for (auto _ : state) {
        state.PauseTiming();
        Preferences::instance().setString(gGuestJournal->key(), seed);
        if (before == Before::read)
            benchmark::DoNotOptimize(bench_loop::run(gGuestJournal->load()).practiceXp());
        if (before == Before::save)
            benchmark::DoNotOptimize(bench_loop::run(gGuestJournal->saveSession(earlier)).practiceXp());
        state.ResumeTiming();
        times.start();
        const ArcadePlatformSnapshot saved = bench_loop::run(gGuestJournal->saveSession(round));
        times.stop();
        if (saved.sessions().constLast().sessionId() != round.sessionId()) {
            state.SkipWithError("the round was not saved");
            break;
        }
    }
    static const char *const labels[] = {"after another writer", "after the hub's read", "after a save"};
    state.SetLabel(labels[state.range(3)]);
    state.counters["median_ms"] = times.wallMedian();
    state.counters["cpu_median_ms"] = times.processorMedian();
}
// Rounds, digests, queued observations, and how the journal stands before.
BENCHMARK(BM_SaveRound)
    ->Args({2000, 9999, 1000, int(Before::save)})
    ->Args({100, 100, 0, int(Before::save)})
    ->Args({2000, 9999, 1000, int(Before::read)})
    ->Args({100, 100, 0, int(Before::read)})
    ->Args({2000, 9999, 1000, int(Before::anotherWriter)})
    ->Args({100, 100, 0, int(Before::anotherWriter)})
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench_main::runServiceBenchmarks("bench_arcade_journal", argc, argv, [] { gGuestJournal.reset(); });
}
