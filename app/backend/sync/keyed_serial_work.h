#pragma once

#include "core/async.h"

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <type_traits>
#include <utility>

// One chain of asynchronous tasks per key: a task starts only after every earlier task of its key
// finished, whatever its outcome, and its result or error reaches only its own caller. The table
// holds a key only while a task of it is queued or running.
class KeyedSerialWork
{
public:
    KeyedSerialWork() = default;
    KeyedSerialWork(const KeyedSerialWork &) = delete;
    KeyedSerialWork &operator=(const KeyedSerialWork &) = delete;

    // The table the stores of one process share, so every object of a key joins one chain.
    static KeyedSerialWork &processWide()
    {
        static KeyedSerialWork work;
        return work;
    }

    // `start` is called once the key's tail has finished and returns the task to run. The place in
    // the chain is taken at the call, before anything is awaited.
    template<typename Start>
    auto run(const QString &key, Start start) -> std::invoke_result_t<Start &>
    {
        SharedResult<> previous = tail(key);
        SharedResult<> mine;
        m_tails->insert(key, mine);
        return runAfter(m_tails, key, std::move(previous), std::move(mine), std::move(start));
    }

    // The end of the key's last queued task, or a finished result when nothing is queued. Readers
    // await it to see every change queued before they started, and none queued after.
    SharedResult<> tail(const QString &key) const
    {
        const auto it = m_tails->constFind(key);
        if (it != m_tails->cend())
            return *it;
        SharedResult<> done;
        done.complete();
        return done;
    }

    bool isQueued(const QString &key) const { return m_tails->contains(key); }

private:
    using Tails = QHash<QString, SharedResult<>>;

    // Lets the next task in on every exit of the frame, and drops the key when nothing followed.
    struct Release
    {
        std::shared_ptr<Tails> tails;
        QString key;
        SharedResult<> done;
        ~Release()
        {
            done.complete();
            const auto it = tails->constFind(key);
            if (it != tails->cend() && *it == done)
                tails->remove(key);
        }
    };

    template<typename Start>
    static auto runAfter(std::shared_ptr<Tails> tails, QString key, SharedResult<> previous, SharedResult<> mine,
                         Start start) -> std::invoke_result_t<Start &>
    {
        Release release{std::move(tails), std::move(key), std::move(mine)};
        co_await previous;
        co_return co_await start();
    }

    // Shared with the running tasks, so a task may outlive the object that queued it.
    std::shared_ptr<Tails> m_tails = std::make_shared<Tails>();
};
