#include "platform/secure_storage.h"

#include "core/app_config.h"
#include "core/logging.h"

#include <QMetaObject>

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace {
// Holds a keychain job while a coroutine awaits it. A job whose coroutine is gone before it
// finishes deletes itself when it does, so the platform's callback never meets a freed job.
class JobHolder
{
public:
    explicit JobHolder(QKeychain::Job *job) : m_job(job)
    {
        m_job->setAutoDelete(false);
        m_job->setInsecureFallback(false);
    }
    ~JobHolder()
    {
        if (m_finished)
            m_job->deleteLater();
        else
            m_job->setAutoDelete(true);
    }
    JobHolder(const JobHolder &) = delete;
    JobHolder &operator=(const JobHolder &) = delete;

    QKeychain::Job *job() const { return m_job; }
    void setFinished() { m_finished = true; }

private:
    QKeychain::Job *m_job;
    bool m_finished = false;
};

struct JobOutcome
{
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QString text;
};

QCoro::Task<JobOutcome> runJob(QKeychain::Job *job)
{
    JobHolder holder(job);
    // Started from the event loop: a job may report inside start(), before anyone listens.
    QMetaObject::invokeMethod(job, &QKeychain::Job::start, Qt::QueuedConnection);
    co_await qCoro(job, &QKeychain::Job::finished);
    holder.setFinished();
    JobOutcome outcome{job->error(), job->errorString(), {}};
    if (const auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(job))
        outcome.text = read->textData();
    co_return outcome;
}

QString errorName(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError: return QStringLiteral("NoError");
    case QKeychain::EntryNotFound: return QStringLiteral("EntryNotFound");
    case QKeychain::CouldNotDeleteEntry: return QStringLiteral("CouldNotDeleteEntry");
    case QKeychain::AccessDeniedByUser: return QStringLiteral("AccessDeniedByUser");
    case QKeychain::AccessDenied: return QStringLiteral("AccessDenied");
    case QKeychain::NoBackendAvailable: return QStringLiteral("NoBackendAvailable");
    case QKeychain::NotImplemented: return QStringLiteral("NotImplemented");
    case QKeychain::OtherError: return QStringLiteral("OtherError");
    }
    return QStringLiteral("Error %1").arg(int(error));
}

SecureStorageException platformError(const QString &operation, const QString &key, const JobOutcome &outcome)
{
    return SecureStorageException(QStringLiteral("Secure storage %1 of \"%2\" failed: %3 (%4)")
                                      .arg(operation, key, errorName(outcome.error), outcome.errorString));
}

// The platform keychain through QtKeychain (Secret Service on Linux, Keychain on macOS).
class QtKeychainBackend final : public SecureStoreBackend
{
public:
    QCoro::Task<std::optional<QString>> read(QString service, QString key) override
    {
        auto *job = new QKeychain::ReadPasswordJob(service);
        job->setKey(key);
        const JobOutcome outcome = co_await runJob(job);
        if (outcome.error == QKeychain::NoError)
            co_return outcome.text;
        if (outcome.error == QKeychain::EntryNotFound)
            co_return std::nullopt;
        throw platformError(QStringLiteral("read"), key, outcome);
    }

    QCoro::Task<> write(QString service, QString key, QString value) override
    {
        auto *job = new QKeychain::WritePasswordJob(service);
        job->setKey(key);
        job->setTextData(value);
        const JobOutcome outcome = co_await runJob(job);
        if (outcome.error != QKeychain::NoError)
            throw platformError(QStringLiteral("write"), key, outcome);
    }

    QCoro::Task<> remove(QString service, QString key) override
    {
        auto *job = new QKeychain::DeletePasswordJob(service);
        job->setKey(key);
        const JobOutcome outcome = co_await runJob(job);
        if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound)
            throw platformError(QStringLiteral("delete"), key, outcome);
    }
};

std::shared_ptr<SecureStoreBackend> &defaultBackendSlot()
{
    static std::shared_ptr<SecureStoreBackend> s_backend;
    return s_backend;
}
} // namespace

SecureStorage::SecureStorage() = default;

SecureStorage::SecureStorage(std::shared_ptr<SecureStoreBackend> backend) : m_backend(std::move(backend)) {}

std::shared_ptr<SecureStoreBackend> SecureStorage::defaultBackend()
{
    std::shared_ptr<SecureStoreBackend> &slot = defaultBackendSlot();
    if (!slot)
        slot = std::make_shared<QtKeychainBackend>();
    return slot;
}

void SecureStorage::setDefaultBackendForTesting(std::shared_ptr<SecureStoreBackend> backend)
{
    defaultBackendSlot() = std::move(backend);
}

QCoro::Task<std::optional<QString>> SecureStorage::read(QString key) const
{
    // The backend and service are taken now: this front may be gone when the platform answers.
    const std::shared_ptr<SecureStoreBackend> backend = m_backend ? m_backend : defaultBackend();
    const QString service = AppConfig::secureStorageService();
    try {
        co_return co_await backend->read(service, key);
    } catch (...) {
        qCWarning(lcPlatform).noquote() << "⚠️ [secure-storage] Read of" << key
                                        << "failed, treated as no value:" << describeError(std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<> SecureStorage::write(QString key, QString value) const
{
    const std::shared_ptr<SecureStoreBackend> backend = m_backend ? m_backend : defaultBackend();
    co_await backend->write(AppConfig::secureStorageService(), key, value);
}

QCoro::Task<> SecureStorage::remove(QString key) const
{
    const std::shared_ptr<SecureStoreBackend> backend = m_backend ? m_backend : defaultBackend();
    co_await backend->remove(AppConfig::secureStorageService(), key);
}
