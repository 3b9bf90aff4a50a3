// One centre-dashboard load of a large centre: the cache's, the mirror's and the API's snapshot
// texts are parsed, converted, merged and the result encoded once. "x_parse" relates the time of
// one load to the time QJsonDocument::fromJson alone takes for the same three texts, in this run.
#include "backend/app_contract/dashboard_dtos.h"
#include "backend/app_contract/kestrova_repository.h"

#include <QElapsedTimer>
#include <QJsonDocument>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace {
// `variant` 0, 1, 2: the cache, the mirror and the API; later ones rename some items and the API
// drops a few, as copies of different age do.
QByteArray makeSnapshotText(int variant)
{
    // Everything below depends only on the index and the variant, so each run of the program
    // merges the same three texts.
    DashboardSnapshotDto snapshot;
    snapshot.summary.title = QStringLiteral("Centre");
    snapshot.summary.totalStudents = 1500;
    for (int i = 0; i < 60; ++i) {
        TeachingSpaceDto space;
        space.slug = QStringLiteral("space-%1").arg(i);
        // Every third room carries the variant in its name: room 3 is "Room 3 v0", "Room 3 v1" and
        // "Room 3 v2" in the three texts, while room 4 is "Room 4 v0" in all of them. So 20 of the
        // 60 rooms differ by name under an unchanged slug.
        space.name = QStringLiteral("Room %1 v%2").arg(i).arg(i % 3 == 0 ? variant : 0);
        space.capacity = 6;
        space.colour = QStringLiteral("#33aa55");
        space.therapistSlug = QStringLiteral("therapist-%1").arg(i % 20);
        snapshot.teachingSpaces.append(space);
    }
    // Sessions are the same in all three texts, and each names one of the 60 rooms above.
    for (int i = 0; i < 300; ++i) {
        ClassSessionDto session;
        session.slug = QStringLiteral("session-%1").arg(i);
        session.name = QStringLiteral("Session %1").arg(i);
        session.code = QStringLiteral("S%1").arg(i);
        session.colour = QStringLiteral("#aa3355");
        session.duration = 45;
        session.language = QStringLiteral("en");
        session.levelCode = QStringLiteral("L%1").arg(i % 9);
        session.teachingSpaceSlug = QStringLiteral("space-%1").arg(i % 60);
        snapshot.classSessions.append(session);
    }
    for (int i = 0; i < 3000; ++i) {
        // Drops 60 of the 3,000 catch-ups, numbers 0, 50, 100 and so on, from the API's text; the
        // cache and the mirror still have them.
        if (variant == 2 && i % 50 == 0)
            continue;
        CatchupDto catchup;
        catchup.slug = QStringLiteral("catchup-%1").arg(i);
        catchup.studentSlug = QStringLiteral("learner-%1").arg(i % 1500);
        catchup.day = QStringLiteral("2025-03-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        catchup.slot = QStringLiteral("%1:00").arg(8 + i % 10);
        // In the API's text 720 of the catch-ups that remain are completed, while the other two
        // texts have them as assigned. The merge thus meets the same slug with different states.
        catchup.status = variant == 2 && i % 4 == 0 ? QStringLiteral("completed") : QStringLiteral("assigned");
        catchup.title = QStringLiteral("Catch-up %1").arg(i);
        snapshot.catchups.append(catchup);
    }
    for (int i = 0; i < 1500; ++i) {
        StudentSummaryDto student;
        student.slug = QStringLiteral("learner-%1").arg(i);
        // The number at the end is the variant for every seventh learner and 0 for the others, so
        // 215 of the 1,500 names differ between the texts.
        student.displayName = QStringLiteral("Learner %1 %2").arg(i).arg(i % 7 == 0 ? variant : 0);
        student.levelCode = QStringLiteral("L%1").arg(i % 9);
        student.storyCode = QStringLiteral("ST%1").arg(i % 40);
        snapshot.students.append(student);
    }
    // One day with 600 rows. Their learners, rooms and sessions all exist in the lists above.
    RosterDayDto roster;
    roster.day = QStringLiteral("2025-03-04");
    roster.weekDay = QStringLiteral("Tuesday");
    for (int i = 0; i < 600; ++i) {
        RosterRowDto row;
        row.slot = QStringLiteral("%1:00").arg(8 + i % 10);
        row.studentSlug = QStringLiteral("learner-%1").arg(i);
        row.displayName = QStringLiteral("Learner %1").arg(i);
        row.teachingSpaceSlug = QStringLiteral("space-%1").arg(i % 60);
        row.classSessionSlug = QStringLiteral("session-%1").arg(i % 300);
        row.status = QStringLiteral("booked");
        roster.rows.append(row);
    }
    snapshot.rosterDay = roster;
    return QJsonDocument(snapshot.toJson()).toJson(QJsonDocument::Compact);
}

// The texts are built on the first call and shared by reference afterwards, so parsing and merging
// work on the same bytes.
const std::array<QByteArray, 3> &snapshotTexts()
{
    static const std::array<QByteArray, 3> texts{makeSnapshotText(0), makeSnapshotText(1), makeSnapshotText(2)};
    return texts;
}

void parseOnly()
{
    for (const QByteArray &text : snapshotTexts())
        benchmark::DoNotOptimize(QJsonDocument::fromJson(text));
}

// The index sets the role of a text: 0 is the cache, 1 the mirror and 2 the API. In the merge call
// the API's snapshot comes last, after the kind, so the three are not passed side by side.
void loadAndMerge()
{
    std::array<std::optional<DashboardSnapshot>, 3> snapshots;
    for (size_t i = 0; i < snapshots.size(); ++i)
        snapshots[i] = DashboardSnapshotDto::fromJson(QJsonDocument::fromJson(snapshotTexts()[i]).object())
                           .toDomain(DashboardKind::institution);
    const DashboardSnapshot merged =
        KestrovaRepositoryImpl::mergeDashboardSnapshots(snapshots[0], snapshots[1], DashboardKind::institution, snapshots[2]);
    // As the preference cache writes it.
    benchmark::DoNotOptimize(merged.toDto().toCompactJson());
}

// The median over a few rounds of the time of `work` relative to `baseline`; the two alternate,
// so that both see the same load of a shared machine.
template<typename Work, typename Baseline>
double medianRatio(Work work, Baseline baseline, int rounds)
{
    // The two lists are sorted separately, so the medians may come from different rounds. With 21
    // rounds the entry at index 10 has ten on either side. At least one round is needed, because
    // an empty list has no middle entry to read.
    std::vector<qint64> workTimes;
    std::vector<qint64> baselineTimes;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        baseline();
        baselineTimes.push_back(timer.nsecsElapsed());
        timer.restart();
        work();
        workTimes.push_back(timer.nsecsElapsed());
    }
    std::sort(workTimes.begin(), workTimes.end());
    std::sort(baselineTimes.begin(), baselineTimes.end());
    return static_cast<double>(workTimes[workTimes.size() / 2]) / static_cast<double>(baselineTimes[baselineTimes.size() / 2]);
}

void BM_ParseThreeSnapshots(benchmark::State &state)
{
    for (auto _ : state)
        parseOnly();
    // The library divides this total by the measured time and reports the parser's throughput in
    // bytes per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations())
                            * (snapshotTexts()[0].size() + snapshotTexts()[1].size() + snapshotTexts()[2].size()));
}
BENCHMARK(BM_ParseThreeSnapshots)->Unit(benchmark::kMillisecond);

void BM_MergeThreeSnapshots(benchmark::State &state)
{
    for (auto _ : state)
        loadAndMerge();
    // Runs after the timed loop, so its 21 rounds do not count towards the benchmark's own time.
    state.counters["x_parse"] = medianRatio(loadAndMerge, parseOnly, 21);
    // The size of the API's text alone, in units of 1,024 bytes.
    state.counters["text_kb"] = static_cast<double>(snapshotTexts()[2].size()) / 1024.0;
}
BENCHMARK(BM_MergeThreeSnapshots)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
