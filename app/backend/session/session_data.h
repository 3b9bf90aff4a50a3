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

    // Before the first read.
    static SessionData notHydrated() { return {}; }
    static SessionData signedOut()
    {
        SessionData data;
        data.hydrated = true;
        return data;
    }
    static SessionData fromSession(const AuthSession &session)
    {
        SessionData data;
        data.hydrated = true;
        data.signedIn = true;
        data.role = session.role;
        data.centreSlug = session.centreId;
        data.userSlug = session.userSlug;
        data.centreName = session.centreName;
        data.displayName = session.displayName;
        data.guardianId = session.guardianId;
        data.studentSlugs = session.studentSlugs;
        data.linkedStudents = session.linkedStudents;
        return data;
    }

    bool operator==(const SessionData &) const = default;
};
