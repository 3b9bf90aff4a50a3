/*
 * Keeps bearer tokens behind HeldSessionTokens and decides who may see or change them. Public
 * methods are mostly plain functions that copy the front into a static coroutine, so a running
 * task owns what it needs. Reads of the main and node tokens pass the startup gate, the
 * re-authentication barrier and the child lock in that order. Saves and clears of those two go
 * through changeRewardScope, which compares the identity before and after and wraps the write in a
 * SessionScopeChanges change when it differs. The other tokens are written directly, since they
 * play no part in that comparison.
 */
#include "backend/auth/token_store.h"

#include "backend/auth/held_session_tokens.h"

#include "core/app_config.h"
#include "core/app_exception.h"
#include "platform/auth/jwt_claims.h"
#include "core/logging.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/shared_phone_vault.h"
#include "core/startup_gate.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"

#include <QSet>

#include <algorithm>
#include <exception>

const QString TokenSaveException::kMessage =
    QStringLiteral("Your sign-in could not be saved in the system keyring. Unlock the keyring and try again.");

const QString TokenStore::kMainTokenKey = QStringLiteral("main_api_token");
const QString TokenStore::kNodeTokenKey = QStringLiteral("node_api_token");
const QString TokenStore::kZentaroTokenKey = QStringLiteral("zentaro_token");
const QString TokenStore::kIdentityParentTokenKey = QStringLiteral("identity_parent_token");
const QString TokenStore::kIdentityTokenKey = QStringLiteral("identity_token");
const QString TokenStore::kIdentityInstitutionTokenKey = QStringLiteral("identity_institution_token");
// Names an entry in both the preferences and secure storage. Saving or clearing the node token
// removes it from each, so an expiry cannot stay behind and be matched with a newer token.
const QString TokenStore::kNodeTokenExpiryKey = QStringLiteral("node_api_token_expiry_epoch");
const QString TokenStore::kReauthenticationRequiredKey = QStringLiteral("kestrova_reauthentication_required");
const QString TokenStore::kSkipAutoRestoreOnceKey = QStringLiteral("skip_auto_restore_once");

namespace {
const QString kSessionNoLongerValid = QStringLiteral("The Kestrova session is no longer valid.");

// Keychain codes whose fallback is logged once per operation and code for the whole run.
QSet<QString> &suppressedSecureStorageLogs()
{
    static QSet<QString> s_keys;
    return s_keys;
}

// Makes a stored empty string count as absent, so callers have one case to test. A value of blanks
// only is kept as it is; trimming is left to the callers that need it.
std::optional<QString> nonEmpty(std::optional<QString> value)
{
    if (value && value->isEmpty())
        return std::nullopt;
    return value;
}

QString trimmedOrEmpty(const std::optional<QString> &value)
{
    return value ? value->trimmed() : QString();
}
} // namespace

// Null arguments are kept as null and resolved by preferences() and backend() at each call, so a
// front built early still follows a default backend that is set later.
TokenStore::TokenStore(Preferences *preferences, std::shared_ptr<SecureStoreBackend> backend)
    : m_preferences(preferences), m_backend(std::move(backend))
{
}

void TokenStore::resetForTesting()
{
    suppressedSecureStorageLogs().clear();
}

Preferences &TokenStore::preferences() const
{
    return m_preferences ? *m_preferences : Preferences::instance();
}

TokenStore TokenStore::withRememberedReads() const
{
    return *this;
}

std::shared_ptr<SecureStoreBackend> TokenStore::backend() const
{
    return m_backend ? m_backend : SecureStorage::defaultBackend();
}

bool TokenStore::barrierRaised() const
{
    return preferences().getBool(kReauthenticationRequiredKey).value_or(false);
}

bool TokenStore::childLocked() const
{
    return SharedPhoneVault(&preferences(), SecureStorage(m_backend)).locked();
}

// ---- secure storage ----

void TokenStore::logSecureStorageError(const QString &operation, const QString &error)
{
    // Errors with one of these codes are logged once per operation. A first "readToken" failure
    // with -25308 records "readToken:-25308" and later ones return silently, while the same code
    // under "readNodeToken" is still logged once. Text with neither code is logged each time.
    const QLatin1String codes[] = {QLatin1String("-25308"), QLatin1String("-25299")};
    for (const QLatin1String &code : codes) {
        if (!error.contains(code))
            continue;
        const QString key = operation + QLatin1Char(':') + code;
        if (suppressedSecureStorageLogs().contains(key))
            return;
        suppressedSecureStorageLogs().insert(key);
        break;
    }
    qCWarning(lcStartup).noquote() << QStringLiteral("Secure storage error during %1: %2").arg(operation, error);
}

QCoro::Task<std::optional<QString>> TokenStore::readSecureValue(QString key, QString label) const
{
    // Taken before the first wait: this front may be gone when the platform answers.
    const std::shared_ptr<SecureStoreBackend> store = backend();
    const QString service = AppConfig::secureStorageService();
    // Reads wait for the gate here; writeSecureValue and deleteSecureValue do not.
    co_await StartupGate::passed();
    try {
        // One key is asked for, so front() relies on the answer holding one entry per key, present
        // or not. Only SecureStorageException is turned into absent; other exceptions go on to the
        // caller.
        co_return nonEmpty((co_await HeldSessionTokens::read(store, service, {key})).front());
    } catch (const SecureStorageException &error) {
        logSecureStorageError(label, error.toString());
    }
    co_return std::nullopt;
}

QCoro::Task<> TokenStore::writeSecureValue(QString key, QString value, QString label) const
{
    const std::shared_ptr<SecureStoreBackend> store = backend();
    const QString service = AppConfig::secureStorageService();
    try {
        // Replaced in place: deleting first would lose the old value when the write then fails.
        co_await HeldSessionTokens::write(store, service, key, value);
    } catch (const SecureStorageException &error) {
        logSecureStorageError(label, error.toString());
        // The platform's own text stays in the log; the caller gets the fixed message that can be
        // shown to the user.
        throw TokenSaveException();
    }
}

// The answer lets paired deletes stop early: the clear methods for the node and institution tokens
// touch their second entry only after true.
QCoro::Task<bool> TokenStore::deleteSecureValue(QString key, QString label) const
{
    const std::shared_ptr<SecureStoreBackend> store = backend();
    const QString service = AppConfig::secureStorageService();
    try {
        co_await HeldSessionTokens::remove(store, service, key);
        co_return true;
    } catch (const SecureStorageException &error) {
        logSecureStorageError(label, error.toString());
    }
    co_return false;
}

// Takes the front by value, so the copy lives in the coroutine's frame. The public method returns
// this task at once, and its own instance may be destroyed while the write is still waiting.
QCoro::Task<> TokenStore::writeOf(TokenStore self, QString key, QString value, QString label)
{
    co_await self.writeSecureValue(key, value, label);
}

// Drops the answer of deleteSecureValue: a refused delete shows up in the log, not at the caller.
QCoro::Task<> TokenStore::deleteOf(TokenStore self, QString key, QString label)
{
    co_await self.deleteSecureValue(key, label);
}

// ---- reads ----

QCoro::Task<std::optional<QString>> TokenStore::readGuarded(TokenStore self, QString key, QString label)
{
    // Waited for before the barrier and the lock are looked at, so both are judged as they stand
    // once startup has passed, not as they were when the call was made.
    co_await StartupGate::passed();
    if (self.barrierRaised())
        co_return std::nullopt;
    // While locked, the stored token is not read at all. Whichever key was asked for, the child
    // token is the answer, so readToken and readNodeToken agree. A raised barrier comes first and
    // hides the child token as well.
    if (self.childLocked())
        co_return nonEmpty(co_await SharedPhoneVault(&self.preferences(), SecureStorage(self.m_backend)).childToken());
    co_return co_await self.readSecureValue(key, label);
}

// For tokens the barrier does not cover: only the child lock hides them, and no child token takes
// their place.
QCoro::Task<std::optional<QString>> TokenStore::readUnlessLocked(TokenStore self, QString key, QString label)
{
    if (self.childLocked())
        co_return std::nullopt;
    co_return co_await self.readSecureValue(key, label);
}

QCoro::Task<std::optional<QString>> TokenStore::readToken() const
{
    return readGuarded(*this, kMainTokenKey, QStringLiteral("readToken"));
}

QCoro::Task<std::optional<QString>> TokenStore::readNodeToken() const
{
    return readGuarded(*this, kNodeTokenKey, QStringLiteral("readNodeToken"));
}

QCoro::Task<std::optional<QString>> TokenStore::readZentaroTokenOf(TokenStore self)
{
    if (self.childLocked())
        co_return std::nullopt;
    const std::optional<QString> value = co_await self.readSecureValue(kZentaroTokenKey, QStringLiteral("readZentaroToken"));
    // The maker platform's token is never a JWT: such a value is a leftover of an older sign-in.
    if (looksLikeJwt(value)) {
        // If the platform refuses this delete the answer is still absent, and the next read finds
        // the value and tries again.
        co_await self.clearZentaroToken();
        co_return std::nullopt;
    }
    co_return value;
}

QCoro::Task<std::optional<QString>> TokenStore::readZentaroToken() const
{
    return readZentaroTokenOf(*this);
}

QCoro::Task<std::optional<QString>> TokenStore::readZentaroTokenPreferred() const
{
    return readZentaroTokenOf(*this);
}

QCoro::Task<std::optional<QString>> TokenStore::readIdentityParentToken() const
{
    return readUnlessLocked(*this, kIdentityParentTokenKey, QStringLiteral("readIdentityParentToken"));
}

QCoro::Task<std::optional<QString>> TokenStore::readIdentityInstitutionTokenOf(TokenStore self)
{
    if (self.childLocked())
        co_return std::nullopt;
    const QString label = QStringLiteral("readIdentityInstitutionToken");
    // The first key wins; the second is asked only when the first is missing, empty or could not
    // be read.
    if (std::optional<QString> token = co_await self.readSecureValue(kIdentityTokenKey, label))
        co_return token;
    co_return co_await self.readSecureValue(kIdentityInstitutionTokenKey, label);
}

QCoro::Task<std::optional<QString>> TokenStore::readIdentityInstitutionToken() const
{
    return readIdentityInstitutionTokenOf(*this);
}

// Tests the shape only and decodes nothing: "a.b.c" passes, "a.b" and "a..c" fail. split() keeps
// empty parts, which is why they are checked one by one.
bool TokenStore::looksLikeJwt(const std::optional<QString> &value)
{
    const QString text = trimmedOrEmpty(value);
    if (text.isEmpty())
        return false;
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return false;
    for (const QString &part : parts) {
        if (part.isEmpty())
            return false;
    }
    return true;
}

// ---- credential changes ----

QCoro::Task<> TokenStore::changeRewardScope(TokenStore self, TokenChanges changes, WriteStep write)
{
    KestrovaSessionAuth &authority = KestrovaSessionAuth::instance();
    // Refuses a rejected token before anything is read or written. Deletions carry no value and
    // pass. as_const keeps the loop from detaching the shared hash.
    for (const std::optional<QString> &value : std::as_const(changes)) {
        if (value && authority.rejectsCredential(*value))
            throw StateError(kSessionNoLongerValid);
    }

    // Raw values: the barrier and the child lock say nothing about which identity is stored.
    const std::optional<QString> mainBefore = co_await self.readSecureValue(kMainTokenKey, QStringLiteral("readToken"));
    const std::optional<QString> nodeBefore = co_await self.readSecureValue(kNodeTokenKey, QStringLiteral("readNodeToken"));
    // contains() separates two kinds of absent: a key missing from the changes keeps its stored
    // value, a key with no value is being deleted. clearToken passes only the main key, so
    // mainAfter is absent and nodeAfter equals nodeBefore.
    const std::optional<QString> mainAfter = changes.contains(kMainTokenKey) ? changes.value(kMainTokenKey) : mainBefore;
    const std::optional<QString> nodeAfter = changes.contains(kNodeTokenKey) ? changes.value(kNodeTokenKey) : nodeBefore;

    const std::optional<QString> scopeBefore = jwt::scopeOfTokens({nodeBefore.value_or(QString()), mainBefore.value_or(QString())});
    const std::optional<QString> scopeAfter = jwt::scopeOfTokens({nodeAfter.value_or(QString()), mainAfter.value_or(QString())});
    const bool signedIn = scopeAfter.has_value();

    // The write goes without a change of its own when the scope stays the same and either nobody
    // is signed in or the session is steady. With a scope present and a change already open, the
    // write is still wrapped.
    if (scopeBefore == scopeAfter && (!scopeAfter || SessionScopeChanges::steady())) {
        co_await write(self);
        co_return;
    }

    SessionScopeChanges::beginCredentialChange();
    std::exception_ptr failure;
    try {
        co_await write(self);
    } catch (...) {
        // Held until the change has been closed below; each beginCredentialChange here must meet
        // exactly one end, whether the write succeeds or throws.
        failure = std::current_exception();
    }
    if (failure) {
        // The change must never stay open, or every session-scoped task would stay paused.
        SessionScopeChanges::endCredentialChange({.signedIn = false, .signedOut = false});
        std::rethrow_exception(failure);
    }
    SessionScopeChanges::endCredentialChange({.signedIn = signedIn, .signedOut = !signedIn});
}

// The barrier must be read before it is removed: the skip-restore flag is dropped only when the
// barrier was up. With the barrier down, a plain token save leaves that flag alone.
void TokenStore::clearReauthenticationBarrier() const
{
    Preferences &prefs = preferences();
    if (prefs.getBool(kReauthenticationRequiredKey).value_or(false))
        prefs.remove(kSkipAutoRestoreOnceKey);
    prefs.remove(kReauthenticationRequiredKey);
}

QCoro::Task<> TokenStore::persistMainToken(TokenStore self, QString token)
{
    // Asked again although changeRewardScope has checked the token, because that check was
    // followed by waits on storage during which the session may have ended.
    if (!KestrovaSessionAuth::instance().credentialStored(token))
        throw StateError(kSessionNoLongerValid);
    self.clearReauthenticationBarrier();
    co_await self.writeSecureValue(kMainTokenKey, token, QStringLiteral("writeMainToken"));
}

QCoro::Task<> TokenStore::persistNodeToken(TokenStore self, QString token)
{
    if (!KestrovaSessionAuth::instance().credentialStored(token))
        throw StateError(kSessionNoLongerValid);
    self.clearReauthenticationBarrier();
    self.preferences().remove(kNodeTokenExpiryKey);
    const QString label = QStringLiteral("saveNodeToken");
    co_await self.writeSecureValue(kNodeTokenKey, token, label);
    // Runs only once the new token is stored, as a failed write throws first. A refusal here is
    // logged and does not fail the save.
    co_await self.deleteSecureValue(kNodeTokenExpiryKey, label);
}

QCoro::Task<> TokenStore::saveToken(QString token) const
{
    // The changes describe the outcome for the scope comparison and the step performs it, so both
    // must name the same key and token. The lambda is no coroutine itself: it passes its captured
    // token on by value, so the task does not depend on the lambda's lifetime.
    return changeRewardScope(*this, {{kMainTokenKey, token}},
                             [token](TokenStore self) { return persistMainToken(std::move(self), token); });
}

QCoro::Task<> TokenStore::saveNodeToken(QString token) const
{
    return changeRewardScope(*this, {{kNodeTokenKey, token}},
                             [token](TokenStore self) { return persistNodeToken(std::move(self), token); });
}

QCoro::Task<> TokenStore::clearToken() const
{
    return changeRewardScope(*this, {{kMainTokenKey, std::nullopt}}, [](TokenStore self) {
        return deleteOf(std::move(self), kMainTokenKey, QStringLiteral("clearToken"));
    });
}

QCoro::Task<> TokenStore::clearNodeTokenPair(TokenStore self)
{
    const QString label = QStringLiteral("clearNodeToken");
    // The stored expiry goes only after its token has gone. The copy in the preferences is removed
    // in either case.
    if (co_await self.deleteSecureValue(kNodeTokenKey, label))
        co_await self.deleteSecureValue(kNodeTokenExpiryKey, label);
    self.preferences().remove(kNodeTokenExpiryKey);
}

QCoro::Task<> TokenStore::clearNodeToken() const
{
    return changeRewardScope(*this, {{kNodeTokenKey, std::nullopt}}, &TokenStore::clearNodeTokenPair);
}

QCoro::Task<> TokenStore::saveZentaroToken(QString token) const
{
    return writeOf(*this, kZentaroTokenKey, std::move(token), QStringLiteral("writeZentaroToken"));
}

QCoro::Task<> TokenStore::clearZentaroToken() const
{
    return deleteOf(*this, kZentaroTokenKey, QStringLiteral("clearZentaroToken"));
}

QCoro::Task<> TokenStore::saveIdentityParentToken(QString token) const
{
    return writeOf(*this, kIdentityParentTokenKey, std::move(token), QStringLiteral("saveIdentityParentToken"));
}

QCoro::Task<> TokenStore::clearIdentityParentToken() const
{
    return deleteOf(*this, kIdentityParentTokenKey, QStringLiteral("clearIdentityParentToken"));
}

QCoro::Task<> TokenStore::clearIdentityInstitutionPair(TokenStore self)
{
    const QString label = QStringLiteral("clearIdentityInstitutionToken");
    if (co_await self.deleteSecureValue(kIdentityTokenKey, label))
        co_await self.deleteSecureValue(kIdentityInstitutionTokenKey, label);
}

QCoro::Task<> TokenStore::clearIdentityInstitutionToken() const
{
    return clearIdentityInstitutionPair(*this);
}

QCoro::Task<> TokenStore::saveFirebaseSessionOf(TokenStore self, QString token)
{
    // Any failure stops the sequence and keeps the tokens already written. The skip-restore flag
    // is removed last, so only after all three are stored.
    co_await persistMainToken(self, token);
    co_await persistNodeToken(self, token);
    co_await self.saveIdentityParentToken(token);
    self.preferences().remove(kSkipAutoRestoreOnceKey);
}

QCoro::Task<> TokenStore::saveFirebaseSession(QString token) const
{
    // Both keys are listed, so the new scope comes from this token alone and no older main or node
    // token is mixed in. The three writes then count as one change.
    return changeRewardScope(*this, {{kMainTokenKey, token}, {kNodeTokenKey, token}},
                             [token](TokenStore self) { return saveFirebaseSessionOf(std::move(self), token); });
}

QCoro::Task<> TokenStore::clearAllAuthTokensOf(TokenStore self, bool clearIdentityTokens)
{
    // Opened around all the deletes. clearToken and clearNodeToken go through changeRewardScope
    // and may open changes of their own inside this one, so the begin and end calls can nest.
    SessionScopeChanges::beginCredentialChange({.signingOut = true});
    std::exception_ptr failure;
    try {
        co_await self.clearToken();
        co_await self.clearZentaroToken();
        co_await self.clearNodeToken();
        if (clearIdentityTokens) {
            co_await self.clearIdentityParentToken();
            co_await self.clearIdentityInstitutionToken();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Reported as signed out even when a step threw; the exception follows afterwards. A refused
    // delete does not throw, so the remaining tokens are still tried.
    SessionScopeChanges::endCredentialChange({.signedOut = true});
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> TokenStore::clearAllAuthTokens(bool clearIdentityTokens) const
{
    return clearAllAuthTokensOf(*this, clearIdentityTokens);
}

QCoro::Task<std::optional<QString>> TokenStore::ensureNodeTokenOf(TokenStore self)
{
    const int revision = SessionScopeChanges::revision();
    // Checked at the start and after both reads. If the revision was 7 at the start and is 8 after
    // the main token arrives, the answer is absent, so tokens of two sessions are never combined.
    const auto changed = [revision] { return !SessionScopeChanges::steady() || SessionScopeChanges::revision() != revision; };
    if (changed())
        co_return std::nullopt;

    const QString mainToken = trimmedOrEmpty(co_await self.readToken());
    if (changed())
        co_return std::nullopt;
    const QString nodeToken = trimmedOrEmpty(co_await self.readNodeToken());
    if (changed())
        co_return std::nullopt;

    // Slightly stricter than looksLikeJwt: parts are trimmed too, so "a. .c" passes there but
    // fails here and the node token is used instead.
    const QStringList parts = mainToken.split(QLatin1Char('.'));
    const bool jwtShaped = parts.size() == 3
        && std::all_of(parts.cbegin(), parts.cend(), [](const QString &part) { return !part.trimmed().isEmpty(); });
    if (jwtShaped)
        co_return mainToken;
    if (nodeToken.isEmpty())
        co_return std::nullopt;
    co_return nodeToken;
}

QCoro::Task<std::optional<QString>> TokenStore::ensureNodeTokenFromMainToken() const
{
    return ensureNodeTokenOf(*this);
}
