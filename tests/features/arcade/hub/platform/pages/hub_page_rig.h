#pragma once

#include "../views/shown_widgets.h"

#include "features/arcade/hub/platform/arcade_platform_screen.h"
#include "features/arcade/hub/platform/arcade_platform_screen_state.h"
#include "core/error_zone.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>

// The hub finished loading and every task it started has ended.
inline bool hubPageSettled(const ArcadePlatformScreenState &state)
{
    return QTest::qWaitFor([&state] { return !state.loading() && ErrorZone::running() == 0; }, 15000);
}

// A player's hub whose wallet comes from a loader, so the journey stays out of the way.
inline ArcadePlatformInputs walletHubInputs(const QString &player, RevezWallet wallet = RevezWallet())
{
    ArcadePlatformInputs inputs;
    inputs.playerKey = player;
    inputs.walletLoader = [wallet]() -> QCoro::Task<RevezWallet> { co_return wallet; };
    return inputs;
}

// The hub shown at 1100 x 900 once it has settled; none when it never does.
inline std::unique_ptr<ArcadePlatformScreen> settledHub(ArcadePlatformInputs inputs)
{
    auto screen = std::make_unique<ArcadePlatformScreen>(std::move(inputs));
    screen->resize(1100, 900);
    screen->show();
    if (!hubPageSettled(screen->state()))
        return nullptr;
    return screen;
}

// The page of type `Page` the hub shows now (an earlier copy may still wait for its deletion).
template <typename Page>
Page *shownPage(const QWidget *hub)
{
    Page *shown = nullptr;
    const bool found = QTest::qWaitFor([hub, &shown] {
        for (Page *page : hub->findChildren<Page *>()) {
            if (page->isVisibleTo(hub->window()))
                shown = page;
        }
        return shown != nullptr;
    }, 5000);
    // Widgets a page adds while shown appear once their queued show has run.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return found ? shown : nullptr;
}
