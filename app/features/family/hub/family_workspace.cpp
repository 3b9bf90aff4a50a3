/*
 * Shows the members screen as a route and, once it closes, decides whether the parent's home data
 * must be read again.
 */
#include "features/family/hub/family_workspace.h"

#include "features/family/hub/family_hub_screen.h"
#include "features/family/hub/family_stars_controller.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"

#include <QPointer>

#include <memory>

QCoro::Task<> openFamilyWorkspace(Navigator &navigator, FamilyStarsController *stars, bool devices,
                                  std::function<bool()> stillReady)
{
    const int revision = SessionScopeChanges::revision();
    const QPointer<FamilyStarsController> watched(stars);
    // The flag is shared between the screen's callback and this coroutine, so it stays valid
    // whichever of them ends first.
    const auto changed = std::make_shared<bool>(false);
    std::optional<FamilySummary> family;
    QList<FamilyPlayer> players;
    if (stars) {
        family = stars->selectedFamily();
        players = stars->players();
    }
    auto *hub = new FamilyHubScreen(devices, family, players, [changed] { *changed = true; });
    co_await navigator.push(hub, RouteSettings{QStringLiteral("/family/home"), QVariant()});
    // `stars` may be deleted while the screen is open, so it is reached only through the guarded
    // pointer from here on.
    if (!*changed || !watched || !watched->loaded() || SessionScopeChanges::revision() != revision)
        co_return;
    if (stillReady && !stillReady())
        co_return;
    co_await watched->load(true);
}
