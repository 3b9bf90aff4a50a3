// Saving a round into the arcade device journal, which reads, checks and rewrites the whole
// document: a full journal (2,000 rounds, 9,999 round digests so the round makes the 10,000th,
// 1,000 queued observations) and a
// small one of 100 rounds.
#include "bench_loop.h"
#include "service_bench_main.h"

#include "arcade/platform/data/arcade_game_repository.h"
#include "arcade/platform/models/stored_arcade_state.h"
#include "arcade/platform/services/arcade_platform_store.h"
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

void BM_SaveRound(benchmark::State &state)
{
    if (!gGuestJournal)
        gGuestJournal = bench_loop::run(ArcadePlatformStore::forPlayer(QStringLiteral("arcade_guest")));
    const int rounds = static_cast<int>(state.range(0));
    const QString seed = seedJournal(rounds, static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    const ArcadeGameSession round = benchRound(QStringLiteral("new-round"), rounds + 1);
    for (auto _ : state) {
        state.PauseTiming();
        Preferences::instance().setString(gGuestJournal->key(), seed);
        state.ResumeTiming();
        benchmark::DoNotOptimize(bench_loop::run(gGuestJournal->saveSession(round)).practiceXp());
    }
}
BENCHMARK(BM_SaveRound)->Args({2000, 9999, 1000})->Args({100, 100, 0})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench_main::runServiceBenchmarks("bench_arcade_journal", argc, argv, [] { gGuestJournal.reset(); });
}
