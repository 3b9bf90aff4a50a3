#pragma once

#include "app_config_override.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"

#include "features/family/client/family_repository.h"
#include "features/family/zori_hub/zori_controller.h"
#include "kit/zori/zori_presentation_cache.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

#include <memory>

// A signed-in guardian against the fake family service, with the screen cache on a test clock:
// what every family hub controller test starts from. Call start() in init() and stop() in cleanup().
struct ZoriHubSession
{
    FakeFamilyService service;
    SecureStorage secure;
    std::unique_ptr<AppConfigOverride> config;
    std::unique_ptr<SessionManager> manager;
    ZoriPresentationCache::Micros now{1'700'000'000'000'000};

    void start()
    {
        config = std::make_unique<AppConfigOverride>(service.origin());
        service.reset();
        manager = signInFamilyTestSession(secure);
        ZoriPresentationCache::resetForTesting();
        ZoriPresentationCache::setClock([this] { return now; });
    }

    void stop()
    {
        ZoriPresentationCache::setClock({});
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        manager.reset();
        KestrovaSessionAuth::resetForTesting();
        config.reset();
    }

    // A parent's controller for a child of a family.
    std::unique_ptr<ZoriController> parent(const QString &familyId = QStringLiteral("f1"),
                                           const QString &playerId = QStringLiteral("p1"))
    {
        return std::make_unique<ZoriController>(FamilyRepository(QStringLiteral("/families")), false, familyId,
                                                QStringLiteral("Ava"), playerId);
    }
};
