#pragma once

#include "platform/auth/sign_in_attempt.h"
#include "platform/firebase/firebase_app.h"
#include "platform/secure_storage.h"

#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

// A Firebase Authentication call that failed, with the platform's code ("user-not-found",
// "network-request-failed", ...) under the plugin name "firebase_auth".
class FirebaseAuthException : public FirebaseException
{
public:
    FirebaseAuthException(QString code, QString message);

    // The code of a REST error message ("EMAIL_NOT_FOUND", "WEAK_PASSWORD : Password should be ...").
    static QString codeForServerMessage(const QString &serverMessage);
};

// The signed-in Firebase user as kept on the device.
struct FirebaseUser
{
    QString uid;
    QString email;
    QString displayName;
    // The whole stored record (tokens included); never logged.
    QJsonObject record;

    // Absent when the record names no user.
    static std::optional<FirebaseUser> fromJson(const QJsonObject &json);
};

// What Google sign-in hands to Firebase.
struct GoogleAuthCredential
{
    QString idToken;
    QString accessToken;
};

// Firebase Authentication over its public REST protocol. The current user's record (ID token,
// refresh token, expiry) lives only in secure storage, so the sign-in survives restarts the way the
// platform's own does.
class FirebaseAuth
{
public:
    static const QString kCurrentUserKey;
    // No answer within this limit counts as a network failure.
    static constexpr std::chrono::milliseconds kDefaultRequestLimit{30000};

    explicit FirebaseAuth(SecureStorage secureStorage = SecureStorage(),
                          std::chrono::milliseconds requestLimit = kDefaultRequestLimit);

    static FirebaseAuth instance() { return FirebaseAuth(); }

    // Absent when nobody is signed in or the record cannot be read.
    QCoro::Task<std::optional<FirebaseUser>> currentUser() const;
    // Forgets the current user; a secure-storage failure reaches the caller.
    QCoro::Task<> signOut() const;

    // Each sign-in makes the user it returns the current user. Absent when Firebase accepted the
    // call but named no user. Failures: FirebaseAuthException. With an attempt, the request ends
    // when the attempt is abandoned and the user is stored only while the attempt is current
    // (else SignInSupersededException).
    QCoro::Task<std::optional<FirebaseUser>> signInWithEmailAndPassword(QString email, QString password,
                                                                        std::optional<SignInAttempt> attempt = std::nullopt) const;
    QCoro::Task<std::optional<FirebaseUser>> createUserWithEmailAndPassword(QString email, QString password,
                                                                            std::optional<SignInAttempt> attempt = std::nullopt) const;
    QCoro::Task<std::optional<FirebaseUser>> signInWithCredential(GoogleAuthCredential credential,
                                                                  std::optional<SignInAttempt> attempt = std::nullopt) const;

    // Signs in with a custom token issued by the app's own service (the REST custom-token sign-in).
    QCoro::Task<std::optional<FirebaseUser>> signInWithCustomToken(QString customToken) const;

    // Sets the user's display name and returns the updated user (also stored when it is the current user).
    QCoro::Task<FirebaseUser> updateDisplayName(FirebaseUser user, QString displayName) const;
    // The user's ID token, refreshed through its refresh token when it expires within five minutes
    // or when `forceRefresh` is set.
    QCoro::Task<QString> getIdToken(FirebaseUser user, bool forceRefresh = false) const;
    QCoro::Task<> sendPasswordResetEmail(QString email) const;

    // Tests: sign-out reports success but leaves the user in place.
    static void setSignOutLeavesUserForTesting(bool leaves);

private:
    struct Setup
    {
        SecureStorage storage;
        std::chrono::milliseconds requestLimit;
    };

    static QCoro::Task<QJsonObject> callAccounts(Setup setup, QString operation, QJsonObject body,
                                                 std::optional<HttpCancelToken> cancel = std::nullopt);
    static QCoro::Task<QJsonObject> send(Setup setup, QString url, QByteArray contentType, QByteArray body,
                                         std::optional<HttpCancelToken> cancel = std::nullopt);
    static QCoro::Task<std::optional<FirebaseUser>> signInWith(Setup setup, QString operation, QJsonObject body,
                                                               std::optional<SignInAttempt> attempt);
    static QCoro::Task<FirebaseUser> updateProfile(Setup setup, FirebaseUser user, QString displayName);
    static QCoro::Task<QString> idTokenOf(Setup setup, FirebaseUser user, bool forceRefresh);
    static QCoro::Task<> storeIfCurrent(Setup setup, FirebaseUser user);

    Setup setup() const { return Setup{m_secureStorage, m_requestLimit}; }

    SecureStorage m_secureStorage;
    std::chrono::milliseconds m_requestLimit;
};
