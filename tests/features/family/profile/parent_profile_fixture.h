/*
 * Builds and tears down the surroundings that the profile page tests share. A test calls setUp(),
 * then open(), then waits on settled() before it looks at the screen, and ends with tearDown().
 * open() may be called again within a test: it replaces the navigator and screen, while the list
 * of avatar paths keeps growing until the next setUp().
 */
#pragma once

#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"

#include "features/family/profile/parent_profile_controller.h"
#include "features/family/profile/parent_profile_screen.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

#include <QPointer>
#include <QStringList>

#include <memory>

// A signed-in guardian, the family service on loopback and the profile page on a navigator; the
// avatar paths handed out are kept in `avatars`.
struct ParentProfileFixture
{
    FakeFamilyService service;
    SecureStorage secure;
    std::unique_ptr<AppConfigOverride> config;
    std::unique_ptr<SessionManager> manager;
    std::unique_ptr<Navigator> navigator;
    // Turns null by itself when the screen is deleted, which settled() checks before using it.
    QPointer<ParentProfileScreen> screen;
    QStringList avatars;

    void setUp()
    {
        // The override comes before the sign-in, so that the session is set up with the config
        // already pointing at the loopback service.
        config = std::make_unique<AppConfigOverride>(service.origin());
        service.reset();
        manager = signInFamilyTestSession(secure);
        avatars.clear();
    }

    void tearDown()
    {
        // The navigator goes first, while the session behind its page still exists. The config,
        // set first, is restored last.
        navigator.reset();
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        manager.reset();
        KestrovaSessionAuth::resetForTesting();
        config.reset();
    }

    ParentProfileScreen *open(std::optional<FamilySummary> family = std::nullopt, int width = 900, int height = 900)
    {
        navigator = std::make_unique<Navigator>(RouteTable());
        // The callback captures this, so the fixture must stay at its address for as long as the
        // screen lives.
        screen = new ParentProfileScreen(QStringLiteral("Sam Lee"), std::move(family), [this](QString path) -> QCoro::Task<> {
            avatars.append(path);
            co_return;
        });
        navigator->replaceAll(screen);
        navigator->resize(width, height);
        navigator->show();
        return screen;
    }

    bool settled() const
    {
        // Gives up after 10 seconds and returns false, also when the screen has been deleted
        // meanwhile.
        return detail::spinUntil([this] { return screen && !screen->controller()->loading(); }, 10000);
    }
};
