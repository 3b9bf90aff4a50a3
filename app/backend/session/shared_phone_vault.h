#pragma once

#include "platform/secure_storage.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class Preferences;

class SharedPhoneVaultChanges : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void changed();
};

// Kid Mode on this device: the locked flag in preferences and the vault in secure storage that
// keeps the parent's session while a child uses the device.
class SharedPhoneVault
{
public:
    explicit SharedPhoneVault(Preferences *preferences = nullptr, SecureStorage secureStorage = SecureStorage());

    static const QString kVaultKey;
    static const QString kLockedKey;
    static const QString kDiscardedKey;
    static const QString kReturnPendingKey;

    static const QString kStorageUnavailableMessage;
    static const QString kReturnUnprotectedMessage;

    // Kid Mode is active on this device.
    bool locked() const;
    // The vault; absent when it was discarded (the secure store is then not read), is missing or
    // cannot be read or decoded.
    QCoro::Task<std::optional<QJsonObject>> read() const;
    // Stores the vault and verifies it by reading it back (StateError kStorageUnavailableMessage
    // otherwise), then marks it current and Kid Mode active.
    QCoro::Task<> save(QJsonObject vault) const;
    // Records that a protected return is under way (StateError kReturnUnprotectedMessage when the
    // mark cannot be stored), then pauses session-scoped work.
    void markReturnPending() const;
    // The vault's "childToken"; absent when the vault was discarded, is missing or unreadable.
    QCoro::Task<std::optional<QString>> childToken() const;
    // Discards the vault; a failed secure delete is ignored, preference failures reach the caller.
    QCoro::Task<> clear() const;

    // Told whenever this device's Kid Mode state is written.
    static SharedPhoneVaultChanges &changes();

private:
    Preferences *m_preferences;
    SecureStorage m_secureStorage;
};
