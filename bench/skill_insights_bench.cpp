// The skill insights and the support hint over a full journal: 5,000 rounds, 1,000 reading checks
// and 1,000 battery checks (the journal keeps at most 1,000 of each kind of check). The hub asks for
// the hint on every build of two pages and for the report on every new snapshot.
#include "../tests/features/arcade/hub/platform/arcade_battery_rounds.h"
#include "../tests/features/arcade/hub/platform/services/insight_snapshots.h"
#include "service_bench_main.h"

#include "features/arcade/hub/platform/services/arcade_referral_service.h"
#include "features/arcade/hub/platform/services/arcade_skill_insights_service.h"

#include <optional>

#include <benchmark/benchmark.h>

namespace {

// Times two service calls over one large, made-up play history. fullJournal builds the snapshot on
// first use and keeps it here, and both benchmarks fetch it by reference before their loops start,
// so building it is never part of a measured turn. The report benchmark also checks its own
// result, so a report that loses checks cannot pass as a fast one. At the end main hands the
// runner a callback that empties this optional.
std::optional<ArcadePlatformSnapshot> gInsightsSnapshot;

const ArcadePlatformSnapshot &fullJournal()
{
    // Later calls return the stored object, so references handed out earlier stay valid until the
    // optional is reset.
    if (gInsightsSnapshot)
        return *gInsightsSnapshot;
    const QStringList games{QStringLiteral("meteor_maths"), QStringLiteral("alien_riddles"),
                            QStringLiteral("space_radar"),  QStringLiteral("colour_clash"),
                            QStringLiteral("cargo_recall"), QStringLiteral("mission_supplies"),
                            QStringLiteral("space_scan"),   QStringLiteral("word_rocket")};
    const ArcadeTime start = practice_rounds::moment("2024-01-01T08:00:00Z");
    QList<ArcadeGameSession> rounds;
    for (int i = 0; i < 5000; ++i) {
        practice_rounds::Round round;
        round.sessionId = QStringLiteral("round-%1").arg(i);
        round.playerId = insight_snapshots::kPlayer;
        round.gameId = games.at(i % games.size());
        // Rounds lie half an hour apart, so 5,000 of them span about 104 days, while the checks
        // below, six hours apart, span about 250.
        round.completedAt = start + std::chrono::minutes(30 * i);
        // Integer division gives each block of eight rounds one difficulty: rounds 0 to 7 get 1, 8
        // to 15 get 2, 16 to 23 get 3, and 24 starts again at 1. Every game so appears at every
        // difficulty.
        round.difficulty = 1 + (i / games.size()) % 3;
        round.accuracy = 0.5 + 0.05 * (i % 10);
        round.contentVersion = round.gameId + QStringLiteral("-v1");
        round.measurementVersion = QStringLiteral("arcade-indicators-v1");
        rounds.append(round.build());
    }
    const QStringList passages{QStringLiteral("check-v2-en-1-bus"), QStringLiteral("check-v2-en-1-hen"),
                               QStringLiteral("check-v2-en-1-rain")};
    QList<QuickReadingCheckResult> checks;
    for (int i = 0; i < 1000; ++i) {
        // Held in a named variable because the call below takes a bare pointer into it.
        const QByteArray at = ArcadeTimeText::write(start + std::chrono::hours(6 * i)).toLatin1();
        // The two scores and the passage turn over together in steps of three: 0 and 0.5, then 0.5
        // and 1, then 1 and 0. A passage therefore comes back with the same pair each time.
        checks.append(insight_snapshots::readingCheck(QStringLiteral("check-%1").arg(i), at.constData(),
                                                      (i % 3) / 2.0, ((i + 1) % 3) / 2.0, passages.at(i % 3)));
    }
    QList<ArcadeAssessmentResult> battery;
    for (int i = 0; i < 1000; ++i) {
        const QString id = QStringLiteral("battery-%1").arg(i);
        const ArcadeGameSession radar = battery_rounds::moduleRound(
            id, QStringLiteral("space_radar"), start + std::chrono::hours(6 * i), 60000, 5, 2, QStringLiteral("en"),
            insight_snapshots::kPlayer);
        // The second module takes over at the time the first one completed, and its own completion
        // becomes that of the whole result. Both rounds carry the id of the result they belong to.
        const ArcadeGameSession clash = battery_rounds::moduleRound(
            id, QStringLiteral("colour_clash"), radar.completedAt(), 60000, 6, 2, QStringLiteral("en"),
            insight_snapshots::kPlayer);
        battery.append(ArcadeAssessmentResult(id, insight_snapshots::kPlayer, QStringLiteral("attention_profile"),
                                              QStringLiteral("arcade-assessment-v1"), clash.completedAt(),
                                              {radar, clash}));
    }
    gInsightsSnapshot.emplace(insight_snapshots::snapshot(checks, rounds, QStringLiteral("en"), std::nullopt, battery));
    return *gInsightsSnapshot;
}

void BM_SkillInsightsReport(benchmark::State &state)
{
    const ArcadePlatformSnapshot &snapshot = fullJournal();
    const ArcadeInsightScope scope(QStringLiteral("[\"u1\",\"t1\",\"c1\"]"), insight_snapshots::kPlayer);
    for (auto _ : state) {
        const ArcadeSkillInsightsReport report = ArcadeSkillInsightsService::report(scope, snapshot);
        benchmark::DoNotOptimize(report.savedChecks());
        // 1,000 reading checks plus 1,000 battery results; the 5,000 rounds are not in this count.
        // Change it together with the loops in fullJournal.
        if (report.savedChecks() != 2000)
            state.SkipWithError("not every saved check was counted");
    }
}
BENCHMARK(BM_SkillInsightsReport)->Unit(benchmark::kMillisecond);

void BM_SupportHint(benchmark::State &state)
{
    const ArcadePlatformSnapshot &snapshot = fullJournal();
    for (auto _ : state)
        benchmark::DoNotOptimize(ArcadeReferralService::shouldSuggestSupport(snapshot));
}
BENCHMARK(BM_SupportHint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench_main::runServiceBenchmarks("bench_skill_insights", argc, argv, [] { gInsightsSnapshot.reset(); });
}
