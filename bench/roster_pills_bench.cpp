// A full roster day on screen: 13 slots of 10 learner pills, each with four round action buttons,
// built, shown offscreen and laid out at a column width where the actions sit beside the learner.
#include "kit/shared/dashboard/dashboard_icons.h"
#include "features/players/pill/institution_student_action_pill.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "features/players/identity/player_avatar.h"
#include "features/players/identity/player_identity.h"
#include "test_environment.h"

#include <QApplication>
#include <QLayout>
#include <QLoggingCategory>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kSlots = 13;
constexpr int kPillsPerSlot = 10;

QCoro::Task<RevezWallet> benchNoLook(QString)
{
    co_return RevezWallet();
}

QCoro::Task<PlayerHonours> benchNoHonours(QString)
{
    co_return PlayerHonours();
}

InstitutionStudentActionPill *rosterPill(int slot, int index)
{
    const QIcon icon = dashboardIcon(DashboardIcon::edit, Qt::white);
    InstitutionStudentActionPill::Options options;
    options.name = QStringLiteral("Learner %1-%2").arg(slot).arg(index);
    options.studentId = QStringLiteral("learner-%1-%2").arg(slot).arg(index);
    options.tone = QColor::fromHsv((slot * 27) % 360, 170, 220);
    options.subtitle = QStringLiteral("Grade %1 · Room %2").arg(1 + index % 7).arg(1 + slot % 4);
    options.statusLabel = index % 3 == 0 ? QStringLiteral("Booked") : QString();
    options.chips = {InstitutionStudentActionPill::buildChip(QStringLiteral("Reading"), QColor(0x10, 0xB9, 0x81))};
    for (int a = 0; a < 4; ++a)
        options.actions.append(InstitutionStudentActionPill::buildActionOrb(options.tone, icon, [] {}, QStringLiteral("Action")));
    auto *pill = new InstitutionStudentActionPill(std::move(options));
    pill->avatarView()->setLoaderForTesting(benchNoLook);
    pill->identityView()->setLoaderForTesting(benchNoHonours);
    return pill;
}

void BM_RosterDayPills(benchmark::State &state)
{
    for (auto _ : state) {
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        for (int slot = 0; slot < kSlots; ++slot) {
            for (int index = 0; index < kPillsPerSlot; ++index)
                layout->addWidget(rosterPill(slot, index));
        }
        auto scope = std::make_unique<DashboardViewScope>(DashboardViewMode::colourful, DashboardPalette::colourful(),
                                                          column);
        scope->resize(520, 800);
        scope->show();
        scope->layout()->activate();
        // The layout passes the pills asked for while they were placed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        benchmark::DoNotOptimize(column->height());

        // Tearing down is not part of showing a day; the loop then drains what was left queued for
        // the gone widgets, as the app's event loop would.
        state.PauseTiming();
        scope.reset();
        QCoreApplication::sendPostedEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RosterDayPills)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment("bench_roster_pills");
    QApplication app(argc, argv);
    environment.afterApplication();
    QLoggingCategory::setFilterRules(QStringLiteral("kestrova.*.debug=false\nkestrova.*.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
