#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Where a signed-in user lands; the order matters to callers that compare roles.
enum class UserRole { guest, parent, affiliatedParent, institutionStaff, institutionAdmin, superAdmin };

QString userRoleName(UserRole role);

// The gateway's "/app/bootstrap" answer as the session keeps it.
struct AppBootstrap
{
    QString tenantId;
    std::optional<QString> centreId;
    bool hasCentreKey = false;
    QList<QJsonObject> centres;
    QString role;
    QString guardianId;
    QStringList studentSlugs;
    QList<QJsonObject> linkedStudents;
    std::optional<QJsonObject> institutionAccess;

    static AppBootstrap fromJson(const QJsonObject &json);

    bool operator==(const AppBootstrap &) const = default;
};

// The application's session: who is signed in, with which role, in which tenant and centre.
struct AppSession
{
    QString userId;
    UserRole role = UserRole::guest;
    QStringList tenantIds;
    std::optional<QString> activeTenantId;
    std::optional<QString> centreId;
    QString displayName;
    QString email;
    std::optional<QString> guardianId;
    QStringList studentSlugs;
    bool signedIn = false;
    bool resolved = false;
    QDateTime issuedAt;
    std::optional<AppBootstrap> bootstrap;

    // The signed-out session (role guest, display name "Guest"), issued now.
    static AppSession guest();
};
