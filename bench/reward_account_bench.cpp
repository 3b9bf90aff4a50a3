// Verifying a reward account: the store does it on the GUI thread whenever it reads an account.
#include "reward_docs.h"

#include "features/gamification/rewards/reward_account_snapshot.h"
#include "utils/exact_json.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {
QByteArray accountText(int ids)
{
    RewardDocs docs = RewardDocs::centreLearner();
    const int storeItems = std::min(ids, 500);
    docs.withStoreItems(storeItems);
    QStringList carried;
    for (int n = 0; n < storeItems; ++n)
        carried.append(RewardDocs::storeItemId(n + 2));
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

void BM_VerifyRewardAccount(benchmark::State &state)
{
    const QByteArray text = accountText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const QVariantMap document = ExactJson::parse(text)->toMap();
        const RewardAccountSnapshot snapshot = RewardAccountSnapshot::fromJson(document, RewardDocs::kLearner, RewardDocs::kTenant);
        benchmark::DoNotOptimize(snapshot.revision());
    }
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
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
