#pragma once

#include "core/async_value.h"
#include "core/error_zone.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

// The signal side of a family entry (templates cannot declare signals).
class AutoDisposeEntryBase : public QObject
{
    Q_OBJECT
public:
    bool isDisposed() const { return m_disposed; }

    // Calls `fn` on `signal` of `sender` for as long as the entry lives.
    template<typename Sender, typename Signal, typename Fn>
    void listen(const Sender *sender, Signal signal, Fn fn)
    {
        m_listeners.append(QObject::connect(sender, signal, this, std::move(fn)));
    }

Q_SIGNALS:
    // The value changed (loaded, failed, reloading or set).
    void changed();

protected:
    AutoDisposeEntryBase() = default;
    // Ends the listeners at once; the object itself goes with the next event loop turn, so a
    // handle dropped inside one of its own signals is safe.
    void dispose();

private:
    QList<QMetaObject::Connection> m_listeners;
    bool m_disposed = false;
};

// One keyed value of an AutoDisposeFamily: its key, its current AsyncValue and its loader.
template<typename Key, typename T>
class AutoDisposeEntry : public AutoDisposeEntryBase
{
public:
    using Load = std::function<QCoro::Task<T>(Key)>;

    AutoDisposeEntry(Key key, Load load) : m_key(std::move(key)), m_load(std::move(load)) {}

    const Key &key() const { return m_key; }
    const AsyncValue<T> &value() const { return m_value; }

    // Shows `value` at once; a load under way still replaces it when it ends.
    void setData(T value)
    {
        if (isDisposed())
            return;
        m_value = AsyncValue<T>::data(std::move(value));
        Q_EMIT changed();
    }

    // Discards the value and loads again; the value or error held stays readable, refreshing.
    void invalidate()
    {
        if (isDisposed())
            return;
        m_value = m_value.refreshing();
        Q_EMIT changed();
        load();
    }

private:
    template<typename, typename>
    friend class AutoDisposeFamily;

    void load()
    {
        const quint64 generation = ++m_generation;
        ErrorZone::launch(apply(QPointer<AutoDisposeEntry>(this), generation, m_load(m_key)));
    }

    // Only the newest load of a live entry is applied.
    static QCoro::Task<> apply(QPointer<AutoDisposeEntry> self, quint64 generation, QCoro::Task<T> task)
    {
        AsyncValue<T> result;
        try {
            result = AsyncValue<T>::data(co_await std::move(task));
        } catch (...) {
            result = AsyncValue<T>::error(std::current_exception());
        }
        if (!self || self->isDisposed() || generation != self->m_generation)
            co_return;
        self->m_value = std::move(result);
        Q_EMIT self->changed();
    }

    void release() { dispose(); }

    Key m_key;
    Load m_load;
    AsyncValue<T> m_value;
    quint64 m_generation = 0;
};

// Values kept per key for as long as something watches them. watch() hands out a shared handle;
// the first handle of a key creates its entry, runs `setup` on it (where it starts listening)
// and starts its load; when the last handle goes the entry and its listeners end, and a load
// that finishes later is dropped. Keys compare with the key type's own equality. GUI thread only.
template<typename Key, typename T>
class AutoDisposeFamily
{
public:
    using Entry = AutoDisposeEntry<Key, T>;
    using Handle = std::shared_ptr<Entry>;
    using Load = typename Entry::Load;
    using Setup = std::function<void(Entry &)>;

    explicit AutoDisposeFamily(Load load, Setup setup = {})
        : m_state(std::make_shared<State>(State{std::move(load), std::move(setup), {}}))
    {
    }
    AutoDisposeFamily(const AutoDisposeFamily &) = delete;
    AutoDisposeFamily &operator=(const AutoDisposeFamily &) = delete;

    Handle watch(const Key &key)
    {
        if (Handle existing = m_state->entries.value(key).lock())
            return existing;
        std::weak_ptr<State> state = m_state;
        Handle handle(new Entry(key, m_state->load), [state, key](Entry *entry) {
            if (const auto owner = state.lock()) {
                const auto found = owner->entries.constFind(key);
                if (found != owner->entries.cend() && found->expired())
                    owner->entries.erase(found);
            }
            entry->release();
        });
        m_state->entries.insert(key, handle);
        if (m_state->setup)
            m_state->setup(*handle);
        handle->load();
        return handle;
    }

    // Discards the key's value and loads it again while it is watched; otherwise nothing is kept.
    void invalidate(const Key &key)
    {
        if (Handle entry = m_state->entries.value(key).lock())
            entry->invalidate();
    }

    bool isWatched(const Key &key) const { return !m_state->entries.value(key).expired(); }

private:
    struct State
    {
        Load load;
        Setup setup;
        QHash<Key, std::weak_ptr<Entry>> entries;
    };

    std::shared_ptr<State> m_state;
};
