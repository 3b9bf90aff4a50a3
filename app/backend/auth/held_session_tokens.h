#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class SecureStoreBackend;

// The signed-in session's tokens, held in this process as the keychain holds them, so that an
// account check does not ask the keychain over D-Bus each time. One program runs per user, so
// nothing else writes these entries while it runs. A value is held from the first read after
// the start or a sign-in, and each write goes to the keychain first: the held value changes only
// once the keychain took it, and a refused write leaves it as it was. A delete drops the held
// value whatever the keychain answered (a sign-out with the keychain gone keeps nothing here; the
// next read asks the keychain), and every session revision (a sign-out, a refused credential, a
// scope change) drops them all.
// A write or delete made around the holder (SecureStorage) drops that key's value too.
// Values are held per backend and service: a test's other backend holds nothing of the
// platform's. Values never leave memory. GUI thread only.
class HeldSessionTokens
{
public:
    // The keys' values in `store`: held ones from memory, a read still running for a key is
    // joined, the rest read in one trip and held. A platform error reaches the caller as the
    // store throws it (SecureStorageException) and holds nothing.
    static QCoro::Task<std::vector<std::optional<QString>>> read(std::shared_ptr<SecureStoreBackend> store,
                                                                 QString service, QStringList keys);
    // As read, on the platform keychain in force (SecureStorage::defaultBackend()) under the
    // configured service, a platform error logged (without any value) and read as no value.
    static QCoro::Task<std::vector<std::optional<QString>>> readStored(QStringList keys);
    // Writes through to `store`, then holds `value`. A failure reaches the caller and leaves the
    // held value as it was.
    static QCoro::Task<> write(std::shared_ptr<SecureStoreBackend> store, QString service, QString key, QString value);
    // Deletes from `store`; the key is no longer held, whatever the outcome (a failure reaches
    // the caller).
    static QCoro::Task<> remove(std::shared_ptr<SecureStoreBackend> store, QString service, QString key);

    // The keys the saved sign-in's check reads at start-up.
    static QStringList savedSignInKeys();
    // Begins reading the saved sign-in's keys from the platform keychain, in the order the check
    // asks for them; reads of those keys made meanwhile take the answer instead of asking again. For the program's start,
    // as early as the keychain's code is loaded.
    static void prefetchSavedSignIn();

    // Drops every held value.
    static void clear();

    // Tests: whether `key` of `store` (null: the platform keychain in force) under the configured
    // service is held now, and the value held.
    static bool heldForTesting(const QString &key, std::optional<QString> *value = nullptr,
                               std::shared_ptr<SecureStoreBackend> store = nullptr);
    // Tests: the state of a new process (nothing held, nothing running).
    static void resetForTesting();
};
