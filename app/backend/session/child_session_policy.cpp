/*
 * Answers one yes-or-no question from two preference flags and two stored tokens, stopping at the
 * first sign of a child device. False needs every check to succeed and find nothing.
 */
#include "backend/session/child_session_policy.h"

#include "core/app_config.h"
#include "core/app_exception.h"
#include "backend/auth/held_session_tokens.h"
#include "backend/auth/token_store.h"
#include "core/logging.h"
#include "backend/session/player_credential.h"
#include "backend/session/shared_phone_vault.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"

QCoro::Task<bool> ChildSessionPolicy::isChildDevice(Preferences *preferences)
{
    try {
        Preferences &prefs = preferences ? *preferences : Preferences::instance();
        // The flags come before the tokens, so a locked device is recognised without opening
        // secure storage.
        if (prefs.getBool(SharedPhoneVault::kLockedKey).value_or(false))
            co_return true;
        if (prefs.getBool(TokenStore::kReauthenticationRequiredKey).value_or(false))
            co_return true;
        // Raw values, read straight from the platform: an unreadable store is a failure here.
        const std::vector<std::optional<QString>> tokens =
            co_await HeldSessionTokens::read(SecureStorage::defaultBackend(), AppConfig::secureStorageService(),
                                             {TokenStore::kMainTokenKey, TokenStore::kNodeTokenKey});
        // Either token is enough: a player credential in one slot decides, whatever the other
        // holds.
        for (const std::optional<QString> &token : tokens) {
            if (playerCredential(token))
                co_return true;
        }
        co_return false;
    } catch (...) {
        qCWarning(lcStartup).noquote() << "⚠️ [session] child device check failed, treated as a child device:"
                                       << describeError(std::current_exception());
    }
    // Reached only after the catch above, so an error in reading the preferences or the tokens
    // gives the restrictive answer.
    co_return true;
}
