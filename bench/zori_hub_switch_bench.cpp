// A parent's family hub over 20 children, each with a cached presentation of 100 missions: a tap on
// another child's orb until the frame and its page are drawn again for that child (the service read
// that follows is not timed). The median must stay under 50 ms. The hub draws the changes of one
// turn of the event loop on the next turn, so the tap's turn is followed by the hub's own posted
// frame (nothing else of the loop runs in the timed span); a long missions list draws its first
// screen with the frame and the rest on later turns, which the second benchmark times in full.
#include "app_config_override.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "service_bench_main.h"
#include "zori_hub_bench.h"

#include "features/family/client/family_records.h"
#include "features/family/zori_hub/zori_controller.h"
#include "features/family/zori_hub/zori_hub.h"
#include "kit/zori/zori_presentation_cache.h"
#include "kit/zori/zori_shell.h"

#include "platform/secure_storage.h"
#include "backend/session/session_manager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonObject>
#include <QLayout>

#include <benchmark/benchmark.h>

namespace {

constexpr int kChildren = 20;
constexpr int kMissions = 100;

QVariantMap benchPresentation(int child)
{
    QVariantList missions;
    for (int index = 0; index < kMissions; ++index)
        missions.append(QVariantMap{{"id", QStringLiteral("m%1-%2").arg(child).arg(index)},
                                    {"occurrence", qint64(0)},
                                    {"title", QStringLiteral("Practise reading %1").arg(index)},
                                    {"status", index % 3 == 0 ? "PENDING" : "ACTIVE"},
                                    {"verification", "parent_review"},
                                    {"stars", qint64(5)},
                                    {"activity", QVariantMap{{"kind", "home"}}}});
    return QVariantMap{{"missions", QVariantMap{{"items", missions}}},
                       {"earned", QVariantMap{{"balance", qint64(12)}}},
                       {"allowance", QVariantMap{{"balance", qint64(40)}}},
                       {"redemptions", QVariantMap{{"items", QVariantList()}}}};
}

struct SwitchBench
{
    // A signed-in parent against the fake family service, which answers the reads after each tap.
    FakeFamilyService service;
    AppConfigOverride config{service.origin()};
    SecureStorage secure;
    std::unique_ptr<SessionManager> manager = signInFamilyTestSession(secure);
    std::unique_ptr<ZoriHub> hub;
    int next = 1;

    SwitchBench()
    {
        auto children = std::make_shared<QList<FamilyPlayer>>();
        for (int index = 0; index < kChildren; ++index) {
            const QString id = QStringLiteral("p%1").arg(index);
            children->append(FamilyPlayer::fromJson(FakeFamilyService::player(id, QStringLiteral("Child %1").arg(index))));
            ZoriPresentationCache::remember(QStringLiteral("parent:f1:") + id, benchPresentation(index));
        }
        ZoriHubInputs inputs;
        inputs.familyId = QStringLiteral("f1");
        inputs.playerId = QStringLiteral("p0");
        inputs.playerName = QStringLiteral("Child 0");
        inputs.children = children;
        inputs.initialTab = QStringLiteral("Missions");
        hub = std::make_unique<ZoriHub>(inputs);
        hub->resize(1280, 800);
        hub->show();
        settle();
    }

    // Taps the next child's orb and draws the frame it asks for; an error text when that fails.
    QString tap()
    {
        const QString id = QStringLiteral("p%1").arg(next);
        QAbstractButton *orb = nullptr;
        for (QAbstractButton *found : hub->findChildren<QAbstractButton *>(QStringLiteral("child-orb-button-") + id))
            if (found->isVisibleTo(hub.get()))
                orb = found;
        if (!orb || !orb->isEnabled())
            return QStringLiteral("the orb is not there");
        const ZoriShell *before = hub->shell();
        orb->click();
        zoriBenchDraw(*hub);
        if (hub->state()->c->playerId != id || hub->shell() == before)
            return QStringLiteral("the hub did not switch");
        next = (next + 1) % kChildren;
        return QString();
    }

    void settle() { zoriBenchSettle(*hub); }
};

void switchChildren(benchmark::State &state, bool wholeList)
{
    SwitchBench bench;
    for (auto _ : state) {
        if (const QString error = bench.tap(); !error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        if (wholeList)
            zoriBenchFillList(*bench.hub);
        state.PauseTiming();
        bench.settle();
        state.ResumeTiming();
    }
    state.SetLabel(wholeList ? "one orb tap until the whole list of the child's missions is in"
                             : "one orb tap at 1280 x 800, 20 children of 100 missions");
}

void BM_ZoriHubSwitchChild(benchmark::State &state)
{
    switchChildren(state, false);
}
BENCHMARK(BM_ZoriHubSwitchChild)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ZoriHubSwitchChildWholeList(benchmark::State &state)
{
    switchChildren(state, true);
}
BENCHMARK(BM_ZoriHubSwitchChildWholeList)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    return bench_main::runServiceBenchmarks<QApplication>("bench_zori_hub_switch", argc, argv, [] {});
}
