#pragma once

#include "await_task.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"

#include "backend/auth/token_store.h"
#include "platform/secure_storage.h"
#include "backend/session/shared_phone_vault.h"

#include <QJsonObject>

// Kid Mode as an entry leaves it, without the family service: the vault keeping the parent's
// session and the child's credential as the current one.
inline void writeKidModeVault(const SecureStorage &secure = SecureStorage())
{
    const QString child = FakeFamilyService::childToken(QStringLiteral("p1"));
    awaitTask(SharedPhoneVault().save(QJsonObject{{"childToken", child},
                                                  {"parentToken", QStringLiteral("parent-token")},
                                                  {"parentSessionId", QStringLiteral("parent-s1")},
                                                  {"returnProtection", QStringLiteral("pin")}}));
    awaitTask(secure.write(TokenStore::kMainTokenKey, child));
}
