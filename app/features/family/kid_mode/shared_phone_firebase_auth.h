#pragma once

#include "platform/firebase/firebase_auth.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The small seam of Kid Mode to Firebase Authentication.
class SharedPhoneFirebaseAuth
{
public:
    static const QString kIsolationFailedMessage;

    explicit SharedPhoneFirebaseAuth(FirebaseAuth auth = FirebaseAuth::instance());

    // The current Firebase user's uid, or none.
    QCoro::Task<std::optional<QString>> uid() const;
    // Signs in with a custom token; the signed-in uid, or none.
    QCoro::Task<std::optional<QString>> restore(QString customToken) const;
    QCoro::Task<> signOut() const;
    // Signs out; StateError kIsolationFailedMessage when a user is still signed in.
    QCoro::Task<> isolate() const;

private:
    FirebaseAuth m_auth;
};
