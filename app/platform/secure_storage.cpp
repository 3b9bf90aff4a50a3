#include "platform/secure_storage.h"

#include "core/app_config.h"
#include "core/async.h"
#include "core/logging.h"

#include <QFuture>
#include <QLibrary>
#include <QMetaObject>
#include <QMutex>
#include <QPromise>
#include <QThread>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <chrono>

namespace {
// Opens the Secret Service session QtKeychain's calls use. The Secret Service library keeps one
// shared service object per process, with its session: once it is open, a lookup goes straight to
// its search. The library is loaded by name and nothing of it is needed to build.
class SessionPreparation
{
public:
    static SessionPreparation &instance()
    {
        static SessionPreparation s_preparation;
        return s_preparation;
    }

    void start()
    {
        const QMutexLocker locker(&m_lock);
        if (m_thread)
            return;
        m_promise.start();
        m_done = m_promise.future();
        m_thread.reset(QThread::create([this] { run(); }));
        m_thread->setObjectName(QStringLiteral("keychain-session"));
        m_thread->start();
    }

    void finish()
    {
        QThread *thread = nullptr;
        {
            const QMutexLocker locker(&m_lock);
            m_finishing = true;
            if (m_cancellable)
                m_cancel(m_cancellable);
            thread = m_thread.get();
        }
        if (thread)
            thread->wait();
    }

    // Finished (or never started) once the session is open or its opening gave up.
    QFuture<void> done() const
    {
        const QMutexLocker locker(&m_lock);
        return m_done;
    }

private:
    void run()
    {
        openSession();
        m_promise.finish();
    }

    void openSession()
    {
        using GetBackend = void (*)(int flags, void *cancellable, void (*callback)(void *, void *, void *), void *data);
        using GetBackendFinish = void *(*)(void *result, void **error);
        using NewCancellable = void *(*)();
        using NewContext = void *(*)();
        using Iterate = int (*)(void *context, int mayBlock);
        using Release = void (*)(void *);
        // SECRET_BACKEND_OPEN_SESSION: the lookups then find the session ready. They never need
        // the collections' objects, so those are not loaded.
        constexpr int kPrepareFlags = 1 << 1;

        QLibrary secret(QStringLiteral("secret-1"), 0);
        QLibrary gio(QStringLiteral("gio-2.0"), 0);
        QLibrary gobject(QStringLiteral("gobject-2.0"), 0);
        QLibrary glib(QStringLiteral("glib-2.0"), 0);
        // The password calls go through the library's shared backend object, not through the
        // service object its service calls share: preparing the latter would leave the first
        // lookup to open a second session of its own.
        const auto getBackend = reinterpret_cast<GetBackend>(secret.resolve("secret_backend_get"));
        const auto getBackendFinish = reinterpret_cast<GetBackendFinish>(secret.resolve("secret_backend_get_finish"));
        const auto newCancellable = reinterpret_cast<NewCancellable>(gio.resolve("g_cancellable_new"));
        const auto cancel = reinterpret_cast<Release>(gio.resolve("g_cancellable_cancel"));
        const auto unref = reinterpret_cast<Release>(gobject.resolve("g_object_unref"));
        const auto newContext = reinterpret_cast<NewContext>(glib.resolve("g_main_context_new"));
        const auto pushContext = reinterpret_cast<Release>(glib.resolve("g_main_context_push_thread_default"));
        const auto popContext = reinterpret_cast<Release>(glib.resolve("g_main_context_pop_thread_default"));
        const auto unrefContext = reinterpret_cast<Release>(glib.resolve("g_main_context_unref"));
        const auto iterate = reinterpret_cast<Iterate>(glib.resolve("g_main_context_iteration"));
        const auto freeError = reinterpret_cast<Release>(glib.resolve("g_error_free"));
        if (!getBackend || !getBackendFinish || !newCancellable || !cancel || !unref || !newContext || !pushContext
            || !popContext || !unrefContext || !iterate || !freeError)
            return;

        void *cancellable = newCancellable();
        {
            const QMutexLocker locker(&m_lock);
            if (m_finishing) {
                unref(cancellable);
                return;
            }
            m_cancellable = cancellable;
            m_cancel = cancel;
        }

        // The backend is only offered asynchronously: its answer is awaited on a context of this
        // thread's own. A cancelled preparation is answered too, with an error.
        struct Answer
        {
            GetBackendFinish finish;
            bool done = false;
            void *backend = nullptr;
            void *error = nullptr;
        } answer{getBackendFinish};
        const auto answered = [](void *, void *result, void *data) {
            auto *to = static_cast<Answer *>(data);
            to->backend = to->finish(result, &to->error);
            to->done = true;
        };
        void *context = newContext();
        pushContext(context);
        getBackend(kPrepareFlags, cancellable, answered, &answer);
        while (!answer.done)
            iterate(context, 1);
        popContext(context);
        unrefContext(context);
        // The library keeps only a weak hold on its shared backend: this reference keeps it for
        // the whole run, so that every lookup finds the prepared one.
        m_backend = answer.backend;
        if (answer.error)
            freeError(answer.error); // the keychain's own calls report what is wrong
        {
            const QMutexLocker locker(&m_lock);
            m_cancellable = nullptr;
        }
        unref(cancellable);
    }

    mutable QMutex m_lock;
    std::unique_ptr<QThread> m_thread;
    QPromise<void> m_promise;
    QFuture<void> m_done;
    bool m_finishing = false;
    void *m_cancellable = nullptr;
    void (*m_cancel)(void *) = nullptr;
    void *m_backend = nullptr; // held for the whole run
};

// A keychain call made while the session is being opened waits for it, so that it does not open
// a second one of its own; a preparation that takes longer than this is no longer waited for.
constexpr std::chrono::milliseconds kSessionPreparationLimit{3000};

QCoro::Task<> sessionPrepared(QFuture<void> done)
{
    co_await done;
}

QCoro::Task<> awaitSessionPreparation()
{
    const QFuture<void> done = SessionPreparation::instance().done();
    if (done.isFinished() || done.isCanceled())
        co_return;
    try {
        co_await withTimeLimit(sessionPrepared(done), kSessionPreparationLimit, QStringLiteral("keychain session"));
    } catch (const TimeoutException &) {
        qCWarning(lcPlatform).noquote() << "⚠️ [secure-storage] The keychain session is slow to open; going on without waiting";
    }
}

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
    co_await awaitSessionPreparation();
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

void SecureStorage::startSessionPreparation()
{
    SessionPreparation::instance().start();
}

void SecureStorage::finishSessionPreparation()
{
    SessionPreparation::instance().finish();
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
