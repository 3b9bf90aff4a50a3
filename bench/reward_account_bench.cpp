// Verifying a reward account, which the store does on the GUI thread whenever it reads one, and
// the store's reads themselves: a stored maximal account, and a learner without a stored account
// beside a full outbox.
#include "bench_loop.h"
#include "database_fixture.h"
#include "local/reward_docs.h"
#include "service_bench_main.h"

#include "data/database/local_database.h"
#include "features/rewards/ledger/rewards/reward_account_snapshot.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "core/utils/exact_json.h"

#include <memory>
#include <optional>

#include <benchmark/benchmark.h>

namespace {
// Builds the text of an account with the given number of carried items, purchases and
// achievements. Store items and unlocks stop at 500, and the equipped map has 20 entries whatever
// the size.
QByteArray accountText(int ids)
{
    RewardDocs docs = RewardDocs::centreLearner();
    const int storeItems = std::min(ids, 500);
    docs.withStoreItems(storeItems);
    QStringList carried;
    for (int n = 0; n < storeItems; ++n)
        carried.append(RewardDocs::storeItemId(n + 2));
    // Fills the carried list up to the asked size with ids outside the store. For 10,000 that is
    // 500 store items and 9,500 others; for 50 the store items are enough and the loop adds
    // nothing.
    for (int n = 0; carried.size() < ids; ++n)
        carried.append(QStringLiteral("carried-%1").arg(n));
    docs.withCarried(carried);
    QStringList purchases;
    for (int n = 0; n < ids; ++n)
        purchases.append(QStringLiteral("purchase-%1").arg(n));
    docs.withPurchases(purchases, 25);
    QStringList achievements;
    for (int n = 0; n < ids; ++n)
        achievements.append(QStringLiteral("achievement-%1").arg(n));
    docs.withProgress(12, achievements).withPolicy().withUnlocks(std::min(ids, 500));
    QVariantMap equipped;
    for (int n = 0; n < 20; ++n)
        equipped.insert(QStringLiteral("kind%1").arg(n), QStringLiteral("item-%1").arg(n));
    docs.set(QStringLiteral("equipped"), equipped);
    return docs.text();
}

// Parsing is inside the loop, so the figure covers parsing and checking together.
// BM_ParseRewardAccountText times the parse alone on the same text, and the difference is roughly
// the cost of the check.
void BM_VerifyRewardAccount(benchmark::State &state)
{
    const QByteArray text = accountText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const QVariantMap document = ExactJson::parse(text)->toMap();
        const RewardAccountSnapshot snapshot = RewardAccountSnapshot::fromJson(document, RewardDocs::kLearner, RewardDocs::kTenant);
        benchmark::DoNotOptimize(snapshot.revision());
    }
    // Lets the library report bytes per second. The cast makes the product 64-bit.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}
void BM_ParseRewardAccountText(benchmark::State &state)
{
    const QByteArray text = accountText(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ExactJson::parse(text));
}
BENCHMARK(BM_ParseRewardAccountText)->Arg(10000)->Arg(50)->Unit(benchmark::kMillisecond);

// The largest account the checks allow, and an ordinary one.
BENCHMARK(BM_VerifyRewardAccount)->Arg(10000)->Arg(50)->Unit(benchmark::kMillisecond);
// The save and both reads use this one key; an account saved under another scope would not be the
// one asked for.
const QString kBenchScope = RewardAccountStore::scopeKeyFor(QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("c1"));

// Made on first use and closed before the application object goes: the database worker is a
// QThread and cannot be stopped once the event loop's owner is gone.
std::optional<DatabaseFixture> gBenchDatabase;

// Benchmarks call this before they touch the store, so that the database is open by then. The
// reference holds until the teardown in main() resets the optional.
DatabaseFixture &benchDatabase()
{
    if (!gBenchDatabase)
        gBenchDatabase.emplace();
    return *gBenchDatabase;
}

// Queues XP rows for 50 learners in turn, the first `held` of them as held and the rest as
// pending. With 10,000 and 2,000 that leaves 8,000 pending.
QCoro::Task<> fillOutbox(int rows, int held)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    // One transaction around all the inserts avoids a commit for each row.
    co_await db.transaction([rows, held](SqliteTransaction txn) -> QCoro::Task<> {
        for (int n = 0; n < rows; ++n) {
            const QString learner = QStringLiteral("learner-%1").arg(n % 50);
            // The scope is a JSON array stored as a string inside the JSON, hence the backslashes,
            // which the raw literal keeps. Row 4 gives learner-4, xp 4 and the scope u1, t1, c1.
            // One row in three has c1, the ids kBenchScope is made from.
            const QString payload = QStringLiteral(R"({"studentSlug":"%1","xp":%2,"_syncScope":"[\"u1\",\"t1\",\"c%3\"]"})")
                                        .arg(learner)
                                        .arg(n % 20)
                                        .arg(n % 3);
            co_await txn.execute(QStringLiteral("INSERT INTO sync_queue (id, entity_type, entity_id, op, payload_json, status, "
                                                "created_at, updated_at, attempts) VALUES (?, 'student', ?, 'XP_ADD', ?, ?, ?, ?, 0)"),
                                 {QStringLiteral("row-%1").arg(n), learner, payload,
                                  n < held ? QStringLiteral("rewards_held") : QStringLiteral("pending"), n, n});
        }
    });
}

void BM_ReadStoredMaximalAccount(benchmark::State &state)
{
    benchDatabase();
    const QString learner = RewardDocs::kLearner;
    const QByteArray text = accountText(10000);
    const RewardAccountSnapshot snapshot =
        RewardAccountSnapshot::fromJson(ExactJson::parse(text)->toMap(), learner, RewardDocs::kTenant);
    // Saved once, outside the timing. The loop reads through the snapshot without a check, so it
    // relies on this account being there.
    bench_loop::run(RewardAccountStore::instance().save(learner, kBenchScope, snapshot));
    for (auto _ : state) {
        const std::optional<RewardAccountState> read = bench_loop::run(RewardAccountStore::instance().read(learner, kBenchScope));
        benchmark::DoNotOptimize(read->snapshot->revision());
    }
}
BENCHMARK(BM_ReadStoredMaximalAccount)->Unit(benchmark::kMillisecond);

void BM_ReadLearnerBesideHeldUploads(benchmark::State &state)
{
    benchDatabase();
    // The library may enter this function several times while it settles the iteration count. The
    // static makes the fill happen once, so the same row ids are not inserted again; the comma
    // expression only gives it a value to hold.
    static const bool filled = (bench_loop::run(fillOutbox(10000, 2000)), true);
    benchmark::DoNotOptimize(filled);
    for (auto _ : state) {
        // The queued rows belong to learner-0 to learner-49, so none of them names this learner.
        const std::optional<RewardAccountState> read =
            bench_loop::run(RewardAccountStore::instance().read(QStringLiteral("nobody"), kBenchScope));
        benchmark::DoNotOptimize(read.has_value());
    }
}
BENCHMARK(BM_ReadLearnerBesideHeldUploads)->Unit(benchmark::kMillisecond);
} // namespace

// The teardown also works when a filter skipped the database benchmarks: resetting an empty
// optional does nothing.
int main(int argc, char **argv)
{
    return bench_main::runServiceBenchmarks("bench_reward_account", argc, argv, [] { gBenchDatabase.reset(); });
}
