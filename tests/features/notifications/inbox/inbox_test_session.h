/*
 * Shared pieces for the inbox tests: the two notification routes, a switch of the signed-in
 * account, and builders for the JSON that the fake backend sends back.
 */
#pragma once

#include "await_task.h"
#include "local/unsigned_jwt.h"

#include "backend/auth/token_store.h"
#include "backend/session/session_manager.h"
#include "platform/secure_storage.h"

#include <QJsonArray>
#include <QJsonObject>

inline const QString kCentreRoute = QStringLiteral("/v1/app/institution/notifications");
inline const QString kParentRoute = QStringLiteral("/v1/app/notifications");
inline const QString kInboxScope = QStringLiteral(R"(["u1","t1","c1"])");

// Moves the signed-in centre session of the notification tests to user `uid` of tenant "t1".
inline void switchInboxAccount(SessionManager &manager, SecureStorage &secure, const QString &uid)
{
    // The token is stored before the session is applied, and both name the same user, tenant and
    // centre, so code that reads the token during the change finds the new user's.
    awaitTask(secure.write(TokenStore::kNodeTokenKey, identityJwt(uid, QStringLiteral("t1"), QStringLiteral("c1"))));
    AppSession session;
    session.userId = uid;
    session.signedIn = true;
    session.activeTenantId = QStringLiteral("t1");
    session.centreId = QStringLiteral("c1");
    awaitTask(manager.applyGatewaySession(session, std::nullopt));
}

inline QJsonObject inboxItem(const QString &id, const QJsonObject &extra = {})
{
    QJsonObject item{{"id", id},
                     {"type", "schedule_request_updated"},
                     {"title", "Update " + id},
                     {"createdAt", "2026-03-01T10:00:00Z"},
                     {"isNew", true}};
    // insert() replaces an existing key, so {"isNew", false} overrides the default while
    // {"destination", "report"} adds a sixth field.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        item.insert(it.key(), it.value());
    return item;
}

inline QJsonObject inboxAnswer(const QJsonArray &items) { return QJsonObject{{"items", items}}; }
