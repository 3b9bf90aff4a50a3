#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// What a sign-in produces; the quick-start record is saved from it.
struct AuthSession
{
    QString token;
    QString role;
    QString centreId;
    QString userSlug;
    QString centreName;
    QString displayName;
    QString guardianId;
    QStringList studentSlugs;
    QList<QJsonObject> linkedStudents;
    // The tenant the server named; empty when the answer named none (the token's claims then
    // stand in when the record is saved).
    QString tenantId;
};

// The quick-start record kept in preferences, so the next launch can open the right home.
struct SessionData
{
    bool hydrated = false;
    bool signedIn = false;
    QString role;
    QString centreSlug;
    QString userSlug;
    QString centreName;
    QString displayName;
    QString guardianId;
    QStringList studentSlugs;
    QList<QJsonObject> linkedStudents;
    // The tenant the session works in. Empty in a record saved before it was kept: the session
    // then takes it from the stored tokens or the next bootstrap, never from the centre slug.
    QString tenantId;

    // Before the first read.
    static SessionData notHydrated() { return {}; }
    static SessionData signedOut()
    {
        SessionData data;
        data.hydrated = true;
        return data;
    }
    static SessionData fromSession(const AuthSession &session);

    bool operator==(const SessionData &) const = default;
};
