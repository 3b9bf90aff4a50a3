#include "backend/auth/held_session_tokens.h"

#include "backend/auth/token_storage.h"
#include "backend/auth/token_store.h"
#include "backend/session/session_scope_changes.h"
#include "core/app_config.h"
#include "core/app_exception.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "platform/secure_storage.h"

#include <QHash>

#include <coroutine>
#include <exception>
#include <utility>

namespace {
using Values = std::vector<std::optional<QString>>;

struct Entry
{
    std::optional<QString> value;
    quint64 aroundChanges = 0; // SecureStorage::changeCount when it was held
};

// What a read or a change of one key started from; the answer is held only if nothing moved.
struct Mark
{
    quint64 epoch = 0;
    quint64 aroundChanges = 0;
    quint64 ownChanges = 0;
};

// The answer of one trip to the keychain, for the reads that joined it. They resume as soon as it
// is there, in the same turn: a reader waiting a further turn of a busy start would lose the time
// the early read saved.
class Answer
{
public:
    void complete(Values values) { finish(std::move(values), nullptr); }
    void fail(std::exception_ptr error) { finish({}, std::move(error)); }

    bool await_ready() const noexcept { return m_done; }
    void await_suspend(std::coroutine_handle<> waiter) { m_waiters.push_back(waiter); }
    Values await_resume() const
    {
        if (m_error)
            std::rethrow_exception(m_error);
        return m_values;
    }

private:
    void finish(Values values, std::exception_ptr error)
    {
        m_done = true;
        m_values = std::move(values);
        m_error = std::move(error);
        const std::vector<std::coroutine_handle<>> waiters = std::exchange(m_waiters, {});
        for (const std::coroutine_handle<> waiter : waiters)
            waiter.resume();
    }

    bool m_done = false;
    Values m_values;
    std::exception_ptr m_error;
    std::vector<std::coroutine_handle<>> m_waiters;
};

struct Pending
{
    quint64 batch = 0;
    std::shared_ptr<Answer> result;
    qsizetype index = 0;
    Mark mark;
};

struct HeldState
{
    std::weak_ptr<SecureStoreBackend> store;
    const SecureStoreBackend *storeAddress = nullptr;
    QString service;
    int revision = 0;
    // Moves whenever everything held is dropped: answers begun before are not held.
    quint64 epoch = 0;
    QHash<QString, Entry> values;
    QHash<QString, Pending> pending;
    // Per key: changes made through the holder that started, and those still running.
    QHash<QString, quint64> ownChanges;
    QHash<QString, int> changing;
    quint64 nextBatch = 0;
    bool watching = false;
};

HeldState &held()
{
    static HeldState s_state;
    return s_state;
}

void dropAll()
{
    HeldState &s = held();
    ++s.epoch;
    s.values.clear();
    s.pending.clear();
    s.revision = SessionScopeChanges::revision();
}

// Binds the holder to `store` and `service`; anything held of another is dropped, and so is
// everything held before the session's revision moved.
void bindTo(const std::shared_ptr<SecureStoreBackend> &store, const QString &service)
{
    HeldState &s = held();
    if (!s.watching) {
        s.watching = true;
        QObject::connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged,
                         &SessionScopeChanges::instance(), [] { dropAll(); });
    }
    const bool sameStore = s.storeAddress == store.get() && !s.store.expired() && s.service == service;
    if (!sameStore) {
        dropAll();
        s.store = store;
        s.storeAddress = store.get();
        s.service = service;
    }
    if (s.revision != SessionScopeChanges::revision())
        dropAll();
}

bool bound(const std::shared_ptr<SecureStoreBackend> &store, const QString &service)
{
    const HeldState &s = held();
    return s.storeAddress == store.get() && !s.store.expired() && s.service == service
        && s.revision == SessionScopeChanges::revision();
}

Mark markOf(const QString &key)
{
    const HeldState &s = held();
    return Mark{s.epoch, SecureStorage::changeCount(s.service, key), s.ownChanges.value(key)};
}

// Nothing that may change the key's value ran since `mark` was taken, or runs now.
bool unmoved(const Mark &mark, const QString &key)
{
    const HeldState &s = held();
    const Mark now = markOf(key);
    return now.epoch == mark.epoch && now.aroundChanges == mark.aroundChanges && now.ownChanges == mark.ownChanges
        && s.changing.value(key) == 0;
}

const Entry *heldEntry(const QString &key)
{
    const HeldState &s = held();
    const auto it = s.values.constFind(key);
    if (it == s.values.constEnd() || it->aroundChanges != SecureStorage::changeCount(s.service, key))
        return nullptr;
    return &*it;
}

void forgetPending(const QStringList &keys, quint64 batch)
{
    HeldState &s = held();
    for (const QString &key : keys) {
        const auto it = s.pending.constFind(key);
        if (it != s.pending.constEnd() && it->batch == batch)
            s.pending.erase(it);
    }
}

// A change of `key` through the holder, from its start to its end.
struct OwnChange
{
    explicit OwnChange(QString changedKey) : key(std::move(changedKey))
    {
        HeldState &s = held();
        s.ownChanges[key] += 1;
        s.changing[key] += 1;
        s.pending.remove(key);
        started = markOf(key);
    }
    ~OwnChange()
    {
        HeldState &s = held();
        if (--s.changing[key] <= 0)
            s.changing.remove(key);
    }
    OwnChange(const OwnChange &) = delete;
    OwnChange &operator=(const OwnChange &) = delete;

    // No other change of the key started since this one and nothing was dropped.
    bool alone() const
    {
        const HeldState &s = held();
        return s.epoch == started.epoch && s.ownChanges.value(key) == started.ownChanges && s.changing.value(key) == 1;
    }

    QString key;
    Mark started;
};

QCoro::Task<> prefetchOf(QStringList keys)
{
    try {
        co_await HeldSessionTokens::read(SecureStorage::defaultBackend(), AppConfig::secureStorageService(), keys);
    } catch (...) {
        // The readers ask again and report what is wrong.
        qCDebug(lcStartup).noquote() << "STARTUP: the saved sign-in's keychain reads failed early:"
                                     << describeError(std::current_exception());
    }
}
} // namespace

QCoro::Task<Values> HeldSessionTokens::read(std::shared_ptr<SecureStoreBackend> store, QString service, QStringList keys)
{
    bindTo(store, service);
    HeldState &s = held();
    Values result(std::size_t(keys.size()));
    QStringList missing;
    std::vector<qsizetype> missingAt;
    std::vector<std::pair<qsizetype, Pending>> joined;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString &key = keys[i];
        if (const Entry *entry = heldEntry(key)) {
            result[std::size_t(i)] = entry->value;
            continue;
        }
        const auto running = s.pending.constFind(key);
        if (running != s.pending.constEnd() && unmoved(running->mark, key)) {
            joined.emplace_back(i, *running);
            continue;
        }
        missing.append(key);
        missingAt.push_back(i);
    }

    if (!missing.isEmpty()) {
        const quint64 batch = ++s.nextBatch;
        const auto answer = std::make_shared<Answer>();
        std::vector<Mark> marks;
        for (qsizetype j = 0; j < missing.size(); ++j) {
            marks.push_back(markOf(missing[j]));
            if (s.changing.value(missing[j]) == 0)
                s.pending.insert(missing[j], Pending{batch, answer, j, marks.back()});
        }
        Values values;
        std::exception_ptr failure;
        try {
            values = co_await store->readAll(service, missing);
        } catch (...) {
            failure = std::current_exception();
        }
        forgetPending(missing, batch);
        if (failure) {
            answer->fail(failure);
            std::rethrow_exception(failure);
        }
        const bool stillBound = bound(store, service);
        for (qsizetype j = 0; j < missing.size(); ++j) {
            const std::optional<QString> &value = values.at(std::size_t(j));
            result[std::size_t(missingAt[std::size_t(j)])] = value;
            if (stillBound && unmoved(marks[std::size_t(j)], missing[j]))
                held().values.insert(missing[j], Entry{value, marks[std::size_t(j)].aroundChanges});
        }
        answer->complete(values);
    }

    for (auto &[index, running] : joined) {
        const std::shared_ptr<Answer> answer = running.result;
        bool answered = false;
        try {
            result[std::size_t(index)] = (co_await *answer).at(std::size_t(running.index));
            answered = true;
        } catch (...) {
        }
        // The read joined failed: this one asks on its own, and reports its own error.
        if (!answered)
            result[std::size_t(index)] = co_await store->read(service, keys[index]);
    }
    co_return result;
}

QCoro::Task<Values> HeldSessionTokens::readStored(QStringList keys)
{
    try {
        co_return co_await read(SecureStorage::defaultBackend(), AppConfig::secureStorageService(), keys);
    } catch (...) {
        qCWarning(lcPlatform).noquote() << "⚠️ [secure-storage] Read of" << keys.join(QStringLiteral(", "))
                                        << "failed, treated as no value:" << describeError(std::current_exception());
    }
    co_return Values(std::size_t(keys.size()));
}

QCoro::Task<> HeldSessionTokens::write(std::shared_ptr<SecureStoreBackend> store, QString service, QString key, QString value)
{
    bindTo(store, service);
    const OwnChange change(key);
    co_await store->write(service, key, value);
    // A failure has left here: what is held is what the keychain kept.
    if (change.alone() && bound(store, service))
        held().values.insert(key, Entry{value, SecureStorage::changeCount(service, key)});
}

QCoro::Task<> HeldSessionTokens::remove(std::shared_ptr<SecureStoreBackend> store, QString service, QString key)
{
    bindTo(store, service);
    const OwnChange change(key);
    held().values.remove(key);
    co_await store->remove(service, key);
}

namespace {
// In the order the check asks for them; each group answers as soon as its own reads are done.
const QList<QStringList> &savedSignInGroups()
{
    static const QList<QStringList> s_groups{
        {TokenStorage::kAccessTokenKey, TokenStorage::kRefreshTokenKey, TokenStorage::kExpiresAtKey},
        {TokenStore::kMainTokenKey, TokenStore::kNodeTokenKey},
        {TokenStore::kIdentityParentTokenKey}};
    return s_groups;
}
} // namespace

QStringList HeldSessionTokens::savedSignInKeys()
{
    QStringList keys;
    for (const QStringList &group : savedSignInGroups())
        keys += group;
    return keys;
}

void HeldSessionTokens::prefetchSavedSignIn()
{
    for (const QStringList &group : savedSignInGroups())
        ErrorZone::launch(prefetchOf(group));
}

void HeldSessionTokens::clear()
{
    dropAll();
}

bool HeldSessionTokens::heldForTesting(const QString &key, std::optional<QString> *value,
                                       std::shared_ptr<SecureStoreBackend> store)
{
    if (!store)
        store = SecureStorage::defaultBackend();
    if (!bound(store, AppConfig::secureStorageService()))
        return false;
    const Entry *entry = heldEntry(key);
    if (entry && value)
        *value = entry->value;
    return entry != nullptr;
}

void HeldSessionTokens::resetForTesting()
{
    dropAll();
    HeldState &s = held();
    s.store.reset();
    s.storeAddress = nullptr;
    s.service.clear();
}
