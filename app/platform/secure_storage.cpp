#include "platform/secure_storage.h"

#include "core/app_config.h"
#include "core/async.h"
#include "core/logging.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QLibrary>
#include <QMetaObject>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <qt6keychain/keychain.h>

#include <chrono>
#include <coroutine>
#include <vector>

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
        m_ended = false;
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

    // Waits until the session is open or its opening gave up (at once when it never started);
    // false when `deadline` came first.
    bool waitUntilEnded(QDeadlineTimer deadline) const
    {
        QMutexLocker locker(&m_lock);
        while (!m_ended) {
            if (!m_endedChanged.wait(&m_lock, deadline))
                return m_ended;
        }
        return true;
    }

private:
    void run()
    {
        openSession();
        const QMutexLocker locker(&m_lock);
        m_ended = true;
        m_endedChanged.wakeAll();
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
    mutable QWaitCondition m_endedChanged;
    std::unique_ptr<QThread> m_thread;
    bool m_ended = true;
    bool m_finishing = false;
    void *m_cancellable = nullptr;
    void (*m_cancel)(void *) = nullptr;
    void *m_backend = nullptr; // held for the whole run
};

// A keychain call made while the session is being opened waits for it, so that it does not open
// a second one of its own; a preparation that takes longer than this is no longer waited for.
constexpr std::chrono::milliseconds kSessionPreparationLimit{3000};

struct JobOutcome
{
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QString text;
};

struct KeychainCall
{
    enum class Kind { read, write, remove };
    Kind kind = Kind::read;
    QString service;
    QString key;
    QString value;
};

// Calls run one after another on the keychain thread; the caller's coroutine resumes once, when
// the last has answered, the first that failed (a missing entry is no failure) or the keychain
// closed.
struct KeychainBatch
{
    std::vector<KeychainCall> calls;
    std::vector<JobOutcome> outcomes;
    bool closed = false;
    std::coroutine_handle<> waiter;
    QObject *resumeOn = nullptr;
};

// The keychain's calls and the Secret Service's answers run on a thread of their own, so the
// thread that asks (the GUI thread above all) spends no time on the bus, the key exchange or the
// decryption. Every keychain job runs there: QtKeychain runs one job at a time, through an
// executor that lives on the thread of the first job.
class KeychainThread
{
public:
    static KeychainThread &instance()
    {
        static KeychainThread s_thread;
        return s_thread;
    }

    void run(std::shared_ptr<KeychainBatch> batch)
    {
        QObject *context = nullptr;
        {
            const QMutexLocker locker(&m_lock);
            if (!m_closed && !m_context)
                startLocked();
            context = m_closed ? nullptr : m_context;
        }
        if (!context) {
            batch->closed = true;
            answer(std::move(batch));
            return;
        }
        QMetaObject::invokeMethod(context, [this, batch] { next(batch); }, Qt::QueuedConnection);
    }

    // From the quit on, no further call starts: the ones still waiting are answered as closed.
    void close()
    {
        const QMutexLocker locker(&m_lock);
        m_closed = true;
    }

    void stop()
    {
        QThread *thread = nullptr;
        {
            const QMutexLocker locker(&m_lock);
            m_closed = true;
            thread = m_thread.get();
        }
        if (thread) {
            thread->quit();
            thread->wait();
        }
    }

private:
    void startLocked()
    {
        m_thread = std::make_unique<QThread>();
        m_thread->setObjectName(QStringLiteral("keychain"));
        m_context = new QObject;
        m_context->moveToThread(m_thread.get());
        QObject::connect(m_thread.get(), &QThread::finished, m_context, &QObject::deleteLater);
        m_thread->start();
        if (QCoreApplication *app = QCoreApplication::instance()) {
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { instance().close(); }, Qt::DirectConnection);
            qAddPostRoutine([] { instance().stop(); });
        }
    }

    bool closed()
    {
        const QMutexLocker locker(&m_lock);
        return m_closed;
    }

    void waitForSession()
    {
        if (m_sessionWaitOver)
            return;
        if (!m_sessionDeadline)
            m_sessionDeadline = QDeadlineTimer(kSessionPreparationLimit);
        if (SessionPreparation::instance().waitUntilEnded(*m_sessionDeadline))
            return;
        m_sessionWaitOver = true;
        qCWarning(lcPlatform).noquote() << "⚠️ [secure-storage] The keychain session is slow to open; going on without waiting";
    }

    // On the keychain thread: starts the batch's next call, or answers it.
    void next(std::shared_ptr<KeychainBatch> batch)
    {
        const std::size_t index = batch->outcomes.size();
        const bool failed = index > 0 && batch->outcomes.back().error != QKeychain::NoError
            && batch->outcomes.back().error != QKeychain::EntryNotFound;
        if (index == batch->calls.size() || failed) {
            answer(std::move(batch));
            return;
        }
        if (closed()) {
            batch->closed = true;
            answer(std::move(batch));
            return;
        }
        waitForSession();
        const KeychainCall &call = batch->calls[index];
        QKeychain::Job *job = nullptr;
        switch (call.kind) {
        case KeychainCall::Kind::read:
            job = new QKeychain::ReadPasswordJob(call.service);
            break;
        case KeychainCall::Kind::write: {
            auto *write = new QKeychain::WritePasswordJob(call.service);
            write->setTextData(call.value);
            job = write;
            break;
        }
        case KeychainCall::Kind::remove:
            job = new QKeychain::DeletePasswordJob(call.service);
            break;
        }
        job->setKey(call.key);
        job->setAutoDelete(false);
        job->setInsecureFallback(false);
        QObject::connect(job, &QKeychain::Job::finished, job, [this, batch, job] {
            JobOutcome outcome{job->error(), job->errorString(), {}};
            if (const auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(job))
                outcome.text = read->textData();
            job->deleteLater();
            batch->outcomes.push_back(std::move(outcome));
            next(batch);
        });
        job->start();
    }

    // One posted call resumes the caller on its own thread.
    static void answer(std::shared_ptr<KeychainBatch> batch)
    {
        QObject *target = batch->resumeOn;
        QMetaObject::invokeMethod(target, [batch] { batch->waiter.resume(); }, Qt::QueuedConnection);
    }

    QMutex m_lock;
    std::unique_ptr<QThread> m_thread;
    QObject *m_context = nullptr;
    bool m_closed = false;
    // Keychain thread only.
    std::optional<QDeadlineTimer> m_sessionDeadline;
    bool m_sessionWaitOver = false;
};

// Awaits a batch run on the keychain thread.
class KeychainAwaiter
{
public:
    explicit KeychainAwaiter(std::vector<KeychainCall> calls) : m_batch(std::make_shared<KeychainBatch>())
    {
        m_batch->calls = std::move(calls);
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_batch->waiter = handle;
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        m_batch->resumeOn = dispatcher ? static_cast<QObject *>(dispatcher) : QCoreApplication::instance();
        KeychainThread::instance().run(m_batch);
    }
    std::shared_ptr<KeychainBatch> await_resume() const noexcept { return m_batch; }

private:
    std::shared_ptr<KeychainBatch> m_batch;
};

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
                                      .arg(operation, key, errorName(outcome.error), outcome.errorString),
                                  errorName(outcome.error));
}

SecureStorageException closedError(const QString &operation, const QString &key)
{
    return SecureStorageException(QStringLiteral("Secure storage %1 of \"%2\" failed: NoBackendAvailable (the program is quitting)")
                                      .arg(operation, key),
                                  QStringLiteral("NoBackendAvailable"));
}

// The outcome of the single call of a batch, or the error it reads as.
JobOutcome onlyOutcome(const KeychainBatch &batch, const QString &operation, const QString &key)
{
    if (batch.closed || batch.outcomes.empty())
        throw closedError(operation, key);
    return batch.outcomes.front();
}

QHash<QString, quint64> &changeCounts()
{
    static QHash<QString, quint64> s_counts;
    return s_counts;
}

QString changeSlot(const QString &service, const QString &key)
{
    return service + QLatin1Char('\n') + key;
}

// Counts a change of the key when it starts and again when it ends, whatever its outcome.
struct ChangeMark
{
    ChangeMark(const QString &service, const QString &key) : slot(changeSlot(service, key)) { ++changeCounts()[slot]; }
    ~ChangeMark() { ++changeCounts()[slot]; }
    ChangeMark(const ChangeMark &) = delete;
    ChangeMark &operator=(const ChangeMark &) = delete;
    QString slot;
};

KeychainCall keychainCall(KeychainCall::Kind kind, const QString &service, const QString &key, const QString &value = {})
{
    return KeychainCall{kind, service, key, value};
}

// The platform keychain through QtKeychain (Secret Service on Linux, Keychain on macOS).
class QtKeychainBackend final : public SecureStoreBackend
{
public:
    QCoro::Task<std::optional<QString>> read(QString service, QString key) override
    {
        std::vector<std::optional<QString>> values = co_await readAll(service, {key});
        co_return values.front();
    }

    QCoro::Task<std::vector<std::optional<QString>>> readAll(QString service, QStringList keys) override
    {
        std::vector<KeychainCall> calls;
        for (const QString &key : keys)
            calls.push_back(keychainCall(KeychainCall::Kind::read, service, key));
        const std::shared_ptr<KeychainBatch> batch = co_await KeychainAwaiter(std::move(calls));
        std::vector<std::optional<QString>> values;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (std::size_t(i) >= batch->outcomes.size())
                throw closedError(QStringLiteral("read"), keys[i]);
            const JobOutcome &outcome = batch->outcomes[std::size_t(i)];
            if (outcome.error == QKeychain::NoError)
                values.emplace_back(outcome.text);
            else if (outcome.error == QKeychain::EntryNotFound)
                values.emplace_back(std::nullopt);
            else
                throw platformError(QStringLiteral("read"), keys[i], outcome);
        }
        co_return values;
    }

    QCoro::Task<> write(QString service, QString key, QString value) override
    {
        const std::shared_ptr<KeychainBatch> batch =
            co_await KeychainAwaiter({keychainCall(KeychainCall::Kind::write, service, key, value)});
        const JobOutcome outcome = onlyOutcome(*batch, QStringLiteral("write"), key);
        if (outcome.error != QKeychain::NoError)
            throw platformError(QStringLiteral("write"), key, outcome);
    }

    QCoro::Task<> remove(QString service, QString key) override
    {
        const std::shared_ptr<KeychainBatch> batch =
            co_await KeychainAwaiter({keychainCall(KeychainCall::Kind::remove, service, key)});
        const JobOutcome outcome = onlyOutcome(*batch, QStringLiteral("delete"), key);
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

QCoro::Task<std::vector<std::optional<QString>>> SecureStoreBackend::readAll(QString service, QStringList keys)
{
    std::vector<std::optional<QString>> values;
    for (const QString &key : keys)
        values.push_back(co_await read(service, key));
    co_return values;
}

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

QCoro::Task<std::optional<QString>> SecureStorage::readStrict(QString key) const
{
    const std::shared_ptr<SecureStoreBackend> backend = m_backend ? m_backend : defaultBackend();
    co_return co_await backend->read(AppConfig::secureStorageService(), key);
}

QCoro::Task<> SecureStorage::write(QString key, QString value) const
{
    const std::shared_ptr<SecureStoreBackend> backend = m_backend ? m_backend : defaultBackend();
    const QString service = AppConfig::secureStorageService();
    const ChangeMark mark(service, key);
    co_await backend->write(service, key, value);
}

QCoro::Task<> SecureStorage::remove(QString key) const
{
    const std::shared_ptr<SecureStoreBackend> backend = m_backend ? m_backend : defaultBackend();
    const QString service = AppConfig::secureStorageService();
    const ChangeMark mark(service, key);
    co_await backend->remove(service, key);
}

quint64 SecureStorage::changeCount(const QString &service, const QString &key)
{
    return changeCounts().value(changeSlot(service, key));
}
