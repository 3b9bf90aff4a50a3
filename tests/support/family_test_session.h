#pragma once

#include "app_config_override.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"

#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

#include <memory>

// A guardian signed in against `service` for the life of the object (signInFamilyTestSession), the
// service emptied with the family hub enabled; the session singletons are reset when it ends.
class FamilyTestSession
{
public:
    FamilyTestSession(FakeFamilyService &service, SecureStorage &secure) : m_config(service.origin())
    {
        service.reset();
        service.setCapabilities(QJsonObject{{QStringLiteral("familyHub"), true}});
        m_manager = signInFamilyTestSession(secure);
    }

    ~FamilyTestSession()
    {
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        KestrovaSessionAuth::resetForTesting();
    }

    FamilyTestSession(const FamilyTestSession &) = delete;
    FamilyTestSession &operator=(const FamilyTestSession &) = delete;

private:
    AppConfigOverride m_config;
    std::unique_ptr<SessionManager> m_manager;
};
