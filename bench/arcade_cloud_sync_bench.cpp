// One background pass of the arcade cloud sync for an account with 500 bound players and 50000
// settled rounds in each game journal, the rewards service answering at once on loopback:
// the pass's own database work (journals and outbox, no player due), and a pass that also
// refreshes every player.
#include "bench_loop.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "local/reward_docs.h"
#include "reward_test_session.h"
#include "service_bench_main.h"

#include "features/rewards/ledger/rewards/arcade_cloud_database.h"
#include "core/app_config.h"
#include "data/database/local_database.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_player_sync.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "platform/secure_storage.h"

#include <memory>
#include <optional>

#include <benchmark/benchmark.h>

namespace {

constexpr int kBenchPlayers = 500;
// Spread over 500 players, 50000 rounds give each player 100 rounds in each of the three journals,
// 150000 journal rows in all.
constexpr int kBenchJournalRows = 50000;

// What both benchmarks share. Members are destroyed in reverse order, so the database fixture is
// set up first and goes last.
struct SyncBench
{
    DatabaseFixture database;
    FakeRewardsService fake;
    SecureStorage secure;
};
// Empty until the first benchmark asks for the service, then kept, so the slow filling of the
// tables happens once per process.
std::optional<SyncBench> gSyncBench;

// The scope is taken by value because a coroutine may still need it after a suspension, when a
// caller's temporary would be gone.
QCoro::Task<> fillSyncTables(QString scope)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await ArcadeCloudDatabase::ensureArcadeCloudTables(db);
    // One transaction covers all the inserts; committing each of the 150500 rows on its own would
    // make the setup far slower.
    co_await db.transaction([scope](SqliteTransaction txn) -> QCoro::Task<> {
        const QStringList tables{QStringLiteral("rewards_mission_journal"), QStringLiteral("rewards_word_journal"),
                                 QStringLiteral("rewards_memory_journal_v1")};
        for (const QString &table : tables) {
            // The table name is concatenated because SQL binds values, not identifiers; the names
            // come only from the fixed list above.
            co_await txn.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + table
                                 + QStringLiteral(" (owner TEXT NOT NULL, slug TEXT NOT NULL, session_id TEXT NOT NULL, "
                                                  "session TEXT NOT NULL, moves TEXT NOT NULL, "
                                                  "complete INTEGER NOT NULL DEFAULT 0, settled INTEGER NOT NULL DEFAULT 0, "
                                                  "PRIMARY KEY (owner, slug, session_id))"));
            for (int n = 0; n < kBenchJournalRows; ++n) {
                // The session number keeps the primary key unique while the slug repeats: rounds
                // 7, 507 and 1007 all belong to learner-7. Both flags are 1, so each round is
                // stored as complete and settled.
                co_await txn.execute(QStringLiteral("INSERT INTO ") + table
                                         + QStringLiteral(" (owner, slug, session_id, session, moves, complete, settled) "
                                                          "VALUES (?, ?, ?, '{}', '[]', 1, 1)"),
                                     {scope, QStringLiteral("learner-%1").arg(n % kBenchPlayers), QStringLiteral("s-%1").arg(n)});
            }
        }
        for (int n = 0; n < kBenchPlayers; ++n) {
            // The slugs match those in the journals, so learner-7 has its rounds there and is
            // bound here to cloud-learner-7.
            co_await txn.execute(QStringLiteral("INSERT INTO arcade_cloud_bindings (student_slug, owner_key, remote_id, "
                                                "remote_revision) VALUES (?, ?, ?, 1)"),
                                 {QStringLiteral("learner-%1").arg(n), QStringLiteral("tenant:") + RewardDocs::kTenant,
                                  QStringLiteral("cloud-learner-%1").arg(n)});
        }
    });
}

ArcadeCloudService &syncBenchService(std::chrono::milliseconds refreshWindow)
{
    // The benchmark library may call a benchmark function several times while it settles on an
    // iteration count, so the setup must not repeat.
    if (!gSyncBench) {
        gSyncBench.emplace();
        AppConfig::Values values = AppConfig::values();
        // The fake service's address is known only once the fixture exists; the other
        // configuration values are kept as they were.
        values.cloudApiOrigin = gSyncBench->fake.origin();
        AppConfig::setForTesting(values);
        startRewardTestSession(gSyncBench->secure);
        bench_loop::run(fillSyncTables(
            RewardAccountStore::scopeKeyFor(QStringLiteral("u1"), RewardDocs::kTenant, RewardDocs::kCentre)));
    }
    // This part runs on every call: each benchmark sets its own refresh window over the same
    // seeded database.
    ArcadeCloudService::Timing timing;
    timing.refreshWindow = refreshWindow;
    ArcadeCloudService::resetForTesting(timing);
    return ArcadeCloudService::instance();
}

void BM_TrackedPassDatabaseWork(benchmark::State &state)
{
    ArcadeCloudService &service = syncBenchService(std::chrono::milliseconds(30000));
    for (auto _ : state)
        bench_loop::run(service.players().syncTracked(false));
}
BENCHMARK(BM_TrackedPassDatabaseWork)->Unit(benchmark::kMillisecond);

void BM_TrackedPassRefreshingEveryPlayer(benchmark::State &state)
{
    ArcadeCloudService &service = syncBenchService(std::chrono::milliseconds(0));
    const ArcadeCloudSession session = *bench_loop::run(service.session());
    for (auto _ : state) {
        // All 500 players are entered as watched before each pass, with the clock stopped so that
        // only the pass is measured.
        state.PauseTiming();
        for (int n = 0; n < kBenchPlayers; ++n)
            service.accountSyncState().watchedPlayers.insert(QStringLiteral("learner-%1").arg(n), session);
        state.ResumeTiming();
        bench_loop::run(service.players().syncTracked(true));
    }
}
// Fixed at one iteration, so the reported time is that of a single pass, not an average.
BENCHMARK(BM_TrackedPassRefreshingEveryPlayer)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // The callback lets the fixture be destroyed before main returns; static destruction would
    // come only afterwards.
    return bench_main::runServiceBenchmarks("bench_arcade_cloud_sync", argc, argv, [] { gSyncBench.reset(); });
}
