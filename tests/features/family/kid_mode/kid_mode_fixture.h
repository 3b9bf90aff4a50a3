/*
 * Puts a signed-in guardian on a device whose family service, Firebase and configuration are local
 * fakes, so that entering and leaving the child session can be tested from end to end. A test
 * calls start first and stop last; start clears what an earlier test left in the preferences and
 * in secure storage, and stop resets the state shared by the process. The helpers block through
 * awaitTask, so tests read as plain steps. ScriptedSecureStore stands apart from the fixture and
 * serves tests that need a storage step to fail or to be interrupted.
 */
#pragma once

#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_backend.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "local/fake_firebase.h"
#include "local/unsigned_jwt.h"

#include "backend/auth/token_store.h"
#include "features/family/kid_mode/shared_phone_session.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/shared_phone_vault.h"

#include <QHash>
#include <QSignalSpy>
#include <QUuid>

#include <functional>
#include <memory>

// A secure store in memory whose deletes can be made to fail and whose writes can run a hook.
class ScriptedSecureStore : public SecureStoreBackend
{
public:
    // Without an inner store the values live in m_values and go with the object. The service name
    // is then ignored, so the same key under two services is one entry.
    explicit ScriptedSecureStore(std::shared_ptr<SecureStoreBackend> inner = nullptr) : m_inner(std::move(inner)) {}

    bool failRemove = false;
    std::function<void(const QString &key)> afterWrite;

    QCoro::Task<std::optional<QString>> read(QString service, QString key) override
    {
        if (m_inner)
            co_return co_await m_inner->read(service, key);
        if (!m_values.contains(key))
            co_return std::nullopt;
        co_return m_values.value(key);
    }
    QCoro::Task<> write(QString service, QString key, QString value) override
    {
        if (m_inner)
            co_await m_inner->write(service, key, value);
        else
            m_values.insert(key, value);
        // Runs once the value is stored, so a hook can read it back or change something between
        // two writes of one operation.
        if (afterWrite)
            afterWrite(key);
    }
    QCoro::Task<> remove(QString service, QString key) override
    {
        // Thrown before the inner store or the map is touched, so the value is still readable
        // after a refused delete.
        if (failRemove)
            throw SecureStorageException(QStringLiteral("delete refused"));
        if (m_inner)
            co_await m_inner->remove(service, key);
        else
            m_values.remove(key);
    }

private:
    std::shared_ptr<SecureStoreBackend> m_inner;
    QHash<QString, QString> m_values;
};

// A signed-in guardian on a device served by the fake family service and a fake Firebase.
class KidModeFixture
{
public:
    FakeFamilyService service;
    FakeBackend firebaseBackend;
    FakeFirebase firebase{firebaseBackend};
    SecureStorage secure;
    std::unique_ptr<AppConfigOverride> config;
    std::unique_ptr<SessionManager> manager;

    void start()
    {
        // Comes first, so that the sign-out and sign-in below already find the addresses of the
        // fakes.
        config = std::make_unique<AppConfigOverride>([this](AppConfig::Values &values) {
            values.cloudApiOrigin = service.origin();
            values.firebaseAuthBase = firebaseBackend.baseUrl().toString();
            values.firebaseTokenBase = firebaseBackend.url(QStringLiteral("/securetoken"));
            values.firebaseWebApiKey = FakeFirebase::kApiKey;
        });
        service.reset();
        firebaseBackend.reset();
        firebase.clear();
        awaitTask(FirebaseAuth::instance().signOut());
        // Preferences and secure storage outlive the fixture, and stop does not clear them. A lock
        // left by one test would otherwise still hold at the start of the next.
        Preferences::instance().remove(SharedPhoneVault::kLockedKey);
        Preferences::instance().remove(SharedPhoneVault::kDiscardedKey);
        Preferences::instance().remove(SharedPhoneVault::kReturnPendingKey);
        awaitTask(secure.remove(SharedPhoneVault::kVaultKey));
        manager = signInFamilyTestSession(secure);
        Preferences::instance().setBool(QStringLiteral("cloud_connected"), true);
    }

    void stop()
    {
        SessionScopeChanges::resetForTesting();
        // The shared runtime is reset while the manager still exists. The configuration goes last,
        // so the fakes' addresses stay in force until the session is gone.
        SessionRuntime::resetForTesting();
        manager.reset();
        KestrovaSessionAuth::resetForTesting();
        config.reset();
    }

    // The parent signed in through Firebase instead.
    void useFirebaseParent()
    {
        // Call this after start, which signs in anew, and before enter. The custom token is mapped
        // to u1, the same uid that the stored token carries.
        awaitTask(secure.write(TokenStore::kMainTokenKey, parentToken(QStringLiteral("firebase"))));
        firebase.customTokens.insert(service.customToken, QStringLiteral("u1"));
    }

    // An empty mode leaves the claim out instead of storing an empty string. The test of a
    // cancelled PIN setup expects this very token in storage, so the claims have to agree with
    // those of signInFamilyTestSession.
    static QString parentToken(const QString &loginMode = {})
    {
        QJsonObject claims{{"uid", "u1"}, {"tenantId", "t1"}, {"centreId", "c1"}, {"role", "guardian"}, {"sessionId", "parent-s1"}};
        if (!loginMode.isEmpty())
            claims.insert("loginMode", loginMode);
        return mintJwt(claims);
    }

    // The defaults give a return protected by the PIN 123456; std::nullopt with false gives the
    // one-tap return.
    KidModeEntryOptions entry(std::optional<QString> pin = QStringLiteral("123456"), bool useParentPin = true) const
    {
        KidModeEntryOptions options;
        options.pin = std::move(pin);
        options.useParentPin = useParentPin;
        return options;
    }

    void enter(std::optional<QString> pin = QStringLiteral("123456"), bool useParentPin = true)
    {
        awaitTask(SharedPhoneSession::enter(QStringLiteral("f1"), QStringLiteral("p1"), entry(std::move(pin), useParentPin)));
    }

    std::optional<QJsonObject> vault() const { return awaitTask(SharedPhoneVault().read()); }
    bool locked() const { return SharedPhoneVault().locked(); }
    std::optional<QString> mainToken() const { return awaitTask(secure.read(TokenStore::kMainTokenKey)); }
};
