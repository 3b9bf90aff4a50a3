// The parent's home redrawn from new inputs (40 children, 120 attention items) and laid out once
// at 1280 x 800. The median must stay under 40 ms.
#include "service_bench_main.h"

#include "features/family/hub/parent_family_home.h"

#include <QApplication>
#include <QLayout>

#include <benchmark/benchmark.h>

namespace {

// Children and attention items come from fixed formulas, so their number and text are the same on
// each run. The dates are the exception: they are offsets from the current time.
ParentFamilyHomeInputs benchInputs()
{
    ParentFamilyHomeInputs inputs;
    inputs.greetingName = QStringLiteral("Sam");
    inputs.inboxLoaded = true;
    inputs.unreadCount = 12;
    for (int index = 0; index < 40; ++index)
    {
        FamilyChildSummary child;
        child.key = FamilyChildSummary::playerKey(QString::number(index));
        child.name = QStringLiteral("Child %1").arg(index);
        child.worldName = QStringLiteral("Kestrova player");
        // Grades cycle from 0 to 12: child 12 gets 12 and child 13 starts again at 0.
        child.schoolGrade = index % 13;
        inputs.children.append(child);
    }
    const QDateTime now = QDateTime::currentDateTime();
    for (int index = 0; index < 120; ++index)
    {
        FamilyAttention item;
        item.key = QStringLiteral("inbox:%1").arg(index);
        item.title = QStringLiteral("Update %1").arg(index);
        item.subtitle = QStringLiteral("Ava");
        item.unread = true;
        // Items run newest first, one minute apart, so item 119 is 119 minutes old.
        item.createdAt = now.addSecs(-60 * index);
        item.category = index % 3 == 0 ? FamilyAttentionCategory::lesson : FamilyAttentionCategory::report;
        // Every fifth item gets a start time 0 to 8 days ahead: item 5 starts in 5 days, item 10
        // in 1 day. The other 96 keep the default value.
        if (index % 5 == 0)
            item.startsAt = now.addDays(index % 9);
        inputs.attention.append(item);
    }
    return inputs;
}

void BM_FamilyHomeSetInputs(benchmark::State &state)
{
    const ParentFamilyHomeInputs inputs = benchInputs();
    ParentFamilyHome home(inputs);
    home.resize(1280, 800);
    home.show();
    // Handles the events queued by the first show before timing starts, so that one-off cost stays
    // out of the loop.
    QCoreApplication::processEvents();
    for (auto _ : state) {
        home.setInputs(inputs);
        // Activating the layout does pending layout work at once. The event pass that follows
        // handles what is still queued, so it is charged to this iteration and not the next.
        home.layout()->activate();
        QCoreApplication::processEvents();
    }
    state.SetLabel("setInputs and one layout at 1280 x 800");
}
BENCHMARK(BM_FamilyHomeSetInputs)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    return bench_main::runServiceBenchmarks<QApplication>("bench_parent_family_home", argc, argv, [] {});
}
