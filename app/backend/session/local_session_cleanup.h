#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// The one local sign-out clean-up of every sign-out path. Contacts no server; opens no screen.
class LocalSessionCleanup
{
public:
    // The gateway sign-out, then clearAuthSession(true), in one signing-out credential change.
    static QCoro::Task<> clear();
    // Marks the session signed out, raises the re-authentication barrier and stops push
    // registration (failures there reach the caller), then wipes the session's records, tokens
    // and caches step by step, each step's failure logged and passed over. When a step that
    // deletes sign-in secrets from the keychain failed, the user is told (kSessionMayRemainText).
    static QCoro::Task<> clearAuthSession(bool clearIdentityTokens = true, bool preserveSharedParent = false);
    static const QString kSessionMayRemainText;
    // Makes clearAuthSession(true, false) the clean-up the session authority runs when the
    // backend rejects the credential.
    static void installAsSessionCleanup();
    // The automatic restore skips its next attempt; failures are ignored.
    static void suppressAutoRestoreOnce();
};
