/*
 * Manages Kid Mode state split between two stores: flags in preferences and the vault itself in
 * secure storage. save() sets its flags only after the vault reads back intact, and clear() marks
 * the vault discarded before trying to delete it, so one that could not be deleted is still not
 * returned by read(). Changes are announced through one shared object, whichever vault instance
 * made them.
 */
#include "backend/session/shared_phone_vault.h"

#include "core/app_exception.h"
#include "core/logging.h"
#include "backend/session/session_scope_changes.h"
#include "platform/preferences.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

const QString SharedPhoneVault::kVaultKey = QStringLiteral("family_shared_phone_vault_v1");
const QString SharedPhoneVault::kLockedKey = QStringLiteral("family_shared_phone_locked_v1");
const QString SharedPhoneVault::kDiscardedKey = QStringLiteral("family_shared_phone_discarded_v1");
const QString SharedPhoneVault::kReturnPendingKey = QStringLiteral("family_shared_phone_return_pending_v1");

const QString SharedPhoneVault::kStorageUnavailableMessage = QStringLiteral("Secure parent storage unavailable");
const QString SharedPhoneVault::kReturnUnprotectedMessage = QStringLiteral("Could not protect the parent return");

SharedPhoneVault::SharedPhoneVault(Preferences *preferences, SecureStorage secureStorage)
    : m_preferences(preferences ? preferences : &Preferences::instance()), m_secureStorage(std::move(secureStorage))
{
}

SharedPhoneVaultChanges &SharedPhoneVault::changes()
{
    // Shared by all instances and never deleted, so connections outlive any one vault object.
    static auto *s_changes = new SharedPhoneVaultChanges();
    return *s_changes;
}

bool SharedPhoneVault::locked() const
{
    return m_preferences->getBool(kLockedKey).value_or(false);
}

QCoro::Task<std::optional<QJsonObject>> SharedPhoneVault::read() const
{
    if (m_preferences->getBool(kDiscardedKey).value_or(false))
        co_return std::nullopt;
    std::optional<QString> stored;
    try {
        stored = co_await m_secureStorage.read(kVaultKey);
    } catch (...) {
        qCWarning(lcFamily).noquote() << "⚠️ [shared-phone] vault read failed:" << describeError(std::current_exception());
        co_return std::nullopt;
    }
    if (!stored)
        co_return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcFamily).noquote() << "⚠️ [shared-phone] vault could not be decoded";
        co_return std::nullopt;
    }
    co_return document.object();
}

QCoro::Task<std::optional<QString>> SharedPhoneVault::childToken() const
{
    const std::optional<QJsonObject> vault = co_await read();
    const QJsonValue token = vault ? vault->value(QLatin1String("childToken")) : QJsonValue();
    // An empty string still counts as a token here; only a missing or non-string value is absent.
    if (!token.isString())
        co_return std::nullopt;
    co_return token.toString();
}

QCoro::Task<> SharedPhoneVault::save(QJsonObject vault) const
{
    const QString text = QString::fromUtf8(QJsonDocument(vault).toJson(QJsonDocument::Compact));
    bool stored = false;
    try {
        co_await m_secureStorage.write(kVaultKey, text);
        // A write without an error is not taken as proof: the text must come back identical, and a
        // failed or missing read-back counts as not stored.
        stored = (co_await m_secureStorage.read(kVaultKey)) == text;
    } catch (...) {
        qCWarning(lcFamily).noquote() << "⚠️ [shared-phone] vault write failed:" << describeError(std::current_exception());
    }
    // Thrown before any flag is touched, so a failed save does not switch Kid Mode on.
    if (!stored)
        throw StateError(kStorageUnavailableMessage);
    // Must be lowered, since read() ignores the vault while an earlier clear() has it raised.
    m_preferences->setBool(kDiscardedKey, false);
    m_preferences->setBool(kLockedKey, true);
    Q_EMIT changes().changed();
}

void SharedPhoneVault::markReturnPending() const
{
    try {
        m_preferences->setBool(kReturnPendingKey, true);
        // Forces the mark out now; a PreferencesException here leaves before the pause and the
        // notice.
        m_preferences->flush();
    } catch (const PreferencesException &) {
        throw StateError(kReturnUnprotectedMessage);
    }
    SessionScopeChanges::setProtectedReturnPending(true);
    Q_EMIT changes().changed();
}

QCoro::Task<> SharedPhoneVault::clear() const
{
    // Written out before the secure delete, so even if that delete fails the old vault stays
    // hidden from read().
    m_preferences->setBool(kDiscardedKey, true);
    co_await m_preferences->written();
    try {
        co_await m_secureStorage.remove(kVaultKey);
    } catch (...) {
        qCWarning(lcFamily).noquote() << "⚠️ [shared-phone] vault delete failed:" << describeError(std::current_exception());
    }
    m_preferences->remove(kLockedKey);
    m_preferences->remove(kReturnPendingKey);
    // Awaited last, so the pause lifts and listeners hear of the change without waiting for the
    // write; its failure reaches the caller afterwards.
    const SharedResult<> written = m_preferences->written();
    SessionScopeChanges::setProtectedReturnPending(false);
    Q_EMIT changes().changed();
    co_await written;
}

#include "moc_shared_phone_vault.cpp"
