/*
 * Gives the dashboard tests two tools for failures: one awaits a task and turns its exception into
 * a text to compare, the other is a keychain backend that refuses one chosen write and passes
 * everything else on.
 */
#pragma once

#include "await_task.h"
#include "session_change.h"

#include "core/app_exception.h"
#include "platform/secure_storage.h"

#include <QString>

// The message of the AppException a task ended with; empty when it succeeded.
template<typename T>
QString dashboardFailureOf(QCoro::Task<T> task)
{
    // The session change is caught first so that it yields its own outcome and not a message.
    // Exceptions of other types are not caught and fail the test.
    try {
        awaitTask(std::move(task));
        return {};
    } catch (const SessionChangedError &) {
        return kSessionChangedOutcome;
    } catch (const AppException &error) {
        return error.message();
    }
}

// The platform keychain, with one write made to fail.
class FailingWriteBackend : public SecureStoreBackend
{
public:
    explicit FailingWriteBackend(int failingWrite) : m_failingWrite(failingWrite) {}

    QCoro::Task<std::optional<QString>> read(QString service, QString key) override
    {
        return SecureStorage::defaultBackend()->read(service, key);
    }
    QCoro::Task<> write(QString service, QString key, QString value) override
    {
        // Writes are counted from 1, so failingWrite 2 lets the first pass, refuses the second and
        // lets later ones pass. This is no coroutine, so it throws from the call itself, before
        // the value is stored.
        if (++m_writes == m_failingWrite)
            throw SecureStorageException(QStringLiteral("keychain refused the write"));
        return SecureStorage::defaultBackend()->write(service, key, value);
    }
    QCoro::Task<> remove(QString service, QString key) override { return SecureStorage::defaultBackend()->remove(service, key); }

private:
    int m_failingWrite;
    int m_writes = 0;
};
