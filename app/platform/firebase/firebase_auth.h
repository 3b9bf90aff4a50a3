#pragma once

#include "platform/secure_storage.h"

#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The signed-in Firebase user as kept on the device.
struct FirebaseUser
{
    QString uid;
    QString email;
    // The whole stored record (tokens included); never logged.
    QJsonObject record;

    // Absent when the record names no user.
    static std::optional<FirebaseUser> fromJson(const QJsonObject &json);
};

// Firebase Authentication's current-user record, kept in secure storage so that it survives
// restarts like the platform's own session does.
class FirebaseAuth
{
public:
    static const QString kCurrentUserKey;

    explicit FirebaseAuth(SecureStorage secureStorage = SecureStorage());

    static FirebaseAuth instance() { return FirebaseAuth(); }

    // Absent when nobody is signed in or the record cannot be read.
    QCoro::Task<std::optional<FirebaseUser>> currentUser() const;
    // Forgets the current user; a secure-storage failure reaches the caller.
    QCoro::Task<> signOut() const;

    // Tests: sign-out reports success but leaves the user in place.
    static void setSignOutLeavesUserForTesting(bool leaves);

private:
    SecureStorage m_secureStorage;
};
