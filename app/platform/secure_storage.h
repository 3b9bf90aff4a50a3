#pragma once

#include "core/app_exception.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

// A secure value could not be read, written or deleted. `code` is the platform's name for the error
// ("AccessDenied", "NoBackendAvailable"), empty when the platform gave none.
class SecureStorageException : public AppException
{
public:
    explicit SecureStorageException(QString message, QString code = {})
        : AppException(std::move(message)), m_code(std::move(code)) {}
    const QString &code() const { return m_code; }
    // No keychain serves this program (none running, none offered, or the program is quitting).
    bool unavailable() const
    {
        return m_code == QLatin1String("NoBackendAvailable") || m_code == QLatin1String("NotImplemented");
    }
    QString toString() const override { return QStringLiteral("SecureStorageException: ") + message(); }

private:
    QString m_code;
};

// Where secure values really live; the platform keychain in the app, a fake in some tests.
class SecureStoreBackend
{
public:
    virtual ~SecureStoreBackend() = default;
    // Absent when there is no value. Throws SecureStorageException on a platform error.
    virtual QCoro::Task<std::optional<QString>> read(QString service, QString key) = 0;
    // The keys' values in order, read one after another; the first platform error is thrown. The
    // platform keychain answers them together.
    virtual QCoro::Task<std::vector<std::optional<QString>>> readAll(QString service, QStringList keys);
    virtual QCoro::Task<> write(QString service, QString key, QString value) = 0;
    // Deleting a missing key is not an error.
    virtual QCoro::Task<> remove(QString service, QString key) = 0;
};

// The platform's secure storage (Secret Service on Linux, Keychain on macOS) through QtKeychain,
// under the service name configured at the time of each call. Never falls back to plain files.
// read never fails: a platform error is logged (without any value) and reads as no value. Writes
// and deletes throw SecureStorageException on a platform error; deleting a missing key is fine.
class SecureStorage
{
public:
    // Uses the default backend in force at each call.
    SecureStorage();
    explicit SecureStorage(std::shared_ptr<SecureStoreBackend> backend);

    QCoro::Task<std::optional<QString>> read(QString key) const;
    // As read, but a platform error reaches the caller as SecureStorageException: for values whose
    // absence makes the caller replace them.
    QCoro::Task<std::optional<QString>> readStrict(QString key) const;
    QCoro::Task<> write(QString key, QString value) const;
    QCoro::Task<> remove(QString key) const;

    // The backend every default-constructed SecureStorage uses (tests may swap it; null restores
    // the platform keychain).
    static std::shared_ptr<SecureStoreBackend> defaultBackend();
    static void setDefaultBackendForTesting(std::shared_ptr<SecureStoreBackend> backend);

    // Moves when a write or delete of `key` under `service` made through this front starts and
    // when it ends: a value read before it moved may be stale. GUI thread.
    static quint64 changeCount(const QString &service, const QString &key);

    // The platform keychain's first use connects to it and opens an encrypted session (the Secret
    // Service on Linux: tens of milliseconds the start-up would wait for). This starts that on a
    // thread of its own, at once, before anything needs it; the platform keychain's reads and
    // writes wait for it to end (at most a few seconds) and then find the session open. Call it
    // as early as the program can, and finishSessionPreparation() before the program ends.
    // The platform keychain's calls themselves run on a keychain thread of their own, and each
    // call (or readAll) resumes its caller with one posted call. From the application's quit on,
    // no further call starts; those still waiting fail as "NoBackendAvailable".
    static void startSessionPreparation();
    // Ends the preparation (cancelling a call that still waits for an answer) and joins its thread.
    static void finishSessionPreparation();

private:
    std::shared_ptr<SecureStoreBackend> m_backend;
};
