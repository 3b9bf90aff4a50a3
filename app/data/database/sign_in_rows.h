#pragma once

#include "data/database/db_write_lock.h"
#include "data/database/sqlite_database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

// Who is signed in through the centre account sign-in, one record per persona.
struct IdentityAuthState
{
    QString persona;
    QString userId;
    QStringList roles;
    QString franchiseSlug;
    QString guardianSlug;
    QStringList studentSlugs;
    bool cloudConnected = false;
};

// What a sign-in writes and a sign-out of centres clears in the local file: the signed-in persona
// and the cached rows of the centres a session could see.
class SignInRows
{
public:
    // Records the signed-in persona. Retries while SQLite reports the file locked; never fails.
    static QCoro::Task<> saveIdentityAuthState(IdentityAuthState state, DbWriteScope scope = {});

    // Removes the cached timetable, weekly roster days, catch-ups and learners of the given
    // centres, all in one transaction. Throws the database error when it fails.
    static QCoro::Task<> purgeFranchiseScopedCache(QStringList franchiseIds, DbWriteScope scope = {});
};
