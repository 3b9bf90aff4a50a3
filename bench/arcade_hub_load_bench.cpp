// The hub's load, from its start to the applied state, for a player whose journal holds 2,000
// rounds: the journal read, the developmental progress import, the wallet and the reward account.
// The first visit imports every round; a reopening finds them imported, and either reads a journal
// whose text another writer replaced (as after a restart), so the journal is parsed each time, or
// finds the journal as the last opening left it (the app still running).
#include "bench_loop.h"
#include "bench_stats.h"
#include "database_fixture.h"
#include "service_bench_main.h"

#include "features/arcade/hub/platform/arcade_platform_screen_state.h"
#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/models/stored_arcade_state.h"
#include "features/arcade/hub/platform/services/arcade_platform_store.h"
#include "features/arcade/hub/platform/services/developmental_progress_store.h"
#include "core/error_zone.h"
#include "platform/preferences.h"

#include <QEventLoop>
#include <QTest>

#include <chrono>
#include <optional>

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

QString hubBenchJournal(int rounds, qint64 practiceXp = 0)
{
    StoredArcadeState state;
    state.practiceXp = practiceXp;
    for (int n = 0; n < rounds; ++n) {
        const ArcadeGameSession round = hubBenchRound(QStringLiteral("seed-%1").arg(n), n);
        state.sessions.append(round);
        state.sessionDigests.insert(round.sessionId(), QString(64, QLatin1Char('a')));
    }
    return QString::fromUtf8(state.write());
}

std::optional<DatabaseFixture> gHubDatabase;

// One hub load from its start until the state is applied, timed in `times`; the error, if it
// failed or its work did not end.
std::optional<QString> loadHub(int rounds, bench_stats::Stretches &times)
{
    ArcadePlatformInputs inputs;
    ArcadePlatformScreenState hub(inputs);
    QEventLoop loop;
    QObject::connect(&hub, &ArcadePlatformScreenState::changed, &loop, [&hub, &loop] {
        if (!hub.loading())
            loop.quit();
    });
    times.start();
    hub.start();
    if (hub.loading())
        loop.exec();
    times.stop();
    if (!hub.snapshot() || hub.snapshot()->sessions().size() != rounds)
        return hub.message().value_or(QStringLiteral("no journal"));
    if (!QTest::qWaitFor([] { return ErrorZone::running() == 0; }, 60000))
        return QStringLiteral("the hub's work did not end");
    return std::nullopt;
}

void report(benchmark::State &state, const bench_stats::Stretches &times)
{
    state.counters["median_ms"] = times.wallMedian();
    state.counters["cpu_median_ms"] = times.processorMedian();
    state.counters["max_ms"] = times.wallMax();
}

ArcadePlatformStore guestJournal()
{
    return bench_loop::run(ArcadePlatformStore::forPlayer(QStringLiteral("arcade_guest")));
}

void BM_HubFirstVisit(benchmark::State &state)
{
    if (!gHubDatabase)
        gHubDatabase.emplace();
    const int rounds = static_cast<int>(state.range(0));
    const QString seed = hubBenchJournal(rounds);
    bench_stats::Stretches times;
    for (auto _ : state) {
        // A new installation each time: its guest journal and progress are new.
        Preferences::instance().clear();
        Preferences::instance().setString(guestJournal().key(), seed);
        if (const std::optional<QString> error = loadHub(rounds, times)) {
            state.SkipWithError(error->toUtf8().constData());
            break;
        }
    }
    report(state, times);
}
BENCHMARK(BM_HubFirstVisit)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_HubReopen(benchmark::State &state)
{
    if (!gHubDatabase)
        gHubDatabase.emplace();
    const int rounds = static_cast<int>(state.range(0));
    // Two texts of the same rounds: each opening finds the text replaced since the last.
    const QStringList seeds = {hubBenchJournal(rounds, 0), hubBenchJournal(rounds, 1)};
    Preferences::instance().clear();
    const ArcadePlatformStore journal = guestJournal();
    const QString progressKey =
        DevelopmentalProgressStore(journal.checkOwner(), journal.scope(), journal.playerKey()).storageKey();
    Preferences::instance().setString(journal.key(), seeds.constFirst());
    bench_stats::Stretches firstVisit;
    if (const std::optional<QString> error = loadHub(rounds, firstVisit)) {
        state.SkipWithError(error->toUtf8().constData());
        return;
    }
    const bool replaced = state.range(1) != 0;
    bench_stats::Stretches times;
    int opening = 0;
    for (auto _ : state) {
        const QString &seed = seeds.at(replaced ? ++opening % 2 : 0);
        if (replaced)
            Preferences::instance().setString(journal.key(), seed);
        const std::optional<QString> progress = Preferences::instance().getString(progressKey);
        if (const std::optional<QString> error = loadHub(rounds, times)) {
            state.SkipWithError(error->toUtf8().constData());
            break;
        }
        if (Preferences::instance().getString(journal.key()) != seed
            || Preferences::instance().getString(progressKey) != progress) {
            state.SkipWithError("the load rewrote the journal or the progress");
            break;
        }
    }
    state.SetLabel(replaced ? "journal text replaced" : "journal as left");
    report(state, times);
}
// Rounds, whether the journal's text was replaced since the last opening.
BENCHMARK(BM_HubReopen)->Args({2000, 1})->Args({2000, 0})->Unit(benchmark::kMillisecond)->Iterations(9);

} // namespace

int main(int argc, char **argv)
{
    return bench_main::runServiceBenchmarks("bench_arcade_hub_load", argc, argv, [] {
        (void)QTest::qWaitFor([] { return ErrorZone::running() == 0; }, 60000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gHubDatabase.reset();
    });
}
