/*
 * Reads and clears the child's token kept in secure storage for a shared phone, with the flags
 * around it in the preferences. A missing, unreadable or malformed vault is answered with no token
 * instead of an exception. The discarded flag outranks the stored vault, and changes() is one
 * notifier shared by all instances.
 */
#include "session/shared_phone_vault.h"

#include "core/app_exception.h"
#include "core/logging.h"
#include "session/session_scope_changes.h"
#include "platform/preferences.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

const QString SharedPhoneVault::kVaultKey = QStringLiteral("family_shared_phone_vault_v1");
const QString SharedPhoneVault::kLockedKey = QStringLiteral("family_shared_phone_locked_v1");
const QString SharedPhoneVault::kDiscardedKey = QStringLiteral("family_shared_phone_discarded_v1");
const QString SharedPhoneVault::kReturnPendingKey = QStringLiteral("family_shared_phone_return_pending_v1");

SharedPhoneVault::SharedPhoneVault(Preferences *preferences, SecureStorage secureStorage)
    : m_preferences(preferences ? preferences : &Preferences::instance()), m_secureStorage(std::move(secureStorage))
{
}

SharedPhoneVaultChanges &SharedPhoneVault::changes()
{
    static auto *s_changes = new SharedPhoneVaultChanges();
    return *s_changes;
}

bool SharedPhoneVault::locked() const
{
    return m_preferences->getBool(kLockedKey).value_or(false);
}

QCoro::Task<std::optional<QString>> SharedPhoneVault::childToken() const
{
    // Checked before the storage is read, so a vault whose deletion failed still yields no token.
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
    const QJsonValue token = document.object().value(QLatin1String("childToken"));
    if (!token.isString())
        co_return std::nullopt;
    co_return token.toString();
}

QCoro::Task<> SharedPhoneVault::clear() const
{
    // Set before the deletion is awaited: from here on childToken() gives nothing, even if the
    // removal fails or is still running.
    m_preferences->setBool(kDiscardedKey, true);
    try {
        co_await m_secureStorage.remove(kVaultKey);
    } catch (...) {
        qCWarning(lcFamily).noquote() << "⚠️ [shared-phone] vault delete failed:" << describeError(std::current_exception());
    }
    // Reached after a failed deletion too, so the lock and the pending return are lifted either
    // way, and listeners hear of it last.
    m_preferences->remove(kLockedKey);
    m_preferences->remove(kReturnPendingKey);
    SessionScopeChanges::setProtectedReturnPending(false);
    Q_EMIT changes().changed();
}

#include "moc_shared_phone_vault.cpp"
