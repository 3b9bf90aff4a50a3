#pragma once

#include "core/app_exception.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/error_zone.h"

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// One value loaded from a backend for the account that is signed in. Concurrent reads share one
// load, a value younger than `maxAge` is served from memory, and a value loaded for one account is
// never handed to another: a new scope key drops the cached state, and a load that finishes after
// its scope was left fails with SessionChangedError and stores nothing.
template<typename T>
class ScopedRefresh
{
public:
    // The current account scope key, or none when no account may be served.
    using ScopeReader = std::function<QCoro::Task<std::optional<QString>>()>;
    using Loader = std::function<QCoro::Task<T>()>;
    using TimeSource = std::function<QDateTime()>;

    ScopedRefresh(ScopeReader readScope, Loader load, std::chrono::milliseconds maxAge,
                  TimeSource clock = &Clock::now)
        : m_state(std::make_shared<State>())
    {
        m_state->readScope = std::move(readScope);
        m_state->load = std::move(load);
        m_state->maxAge = maxAge;
        m_state->clock = std::move(clock);
    }

    // The value of the current scope: fresh from memory, from the running load, or from a new
    // one. A forced read always waits for a load that starts after it.
    QCoro::Task<T> read(bool force = false) { return readIn(m_state, force); }

    // The next read loads; a load that is running loads once more before it completes.
    void invalidate()
    {
        m_state->loadedAt.reset();
        if (m_state->inFlight)
            m_state->forceAgain = true;
    }

private:
    // Running loads hold this block, never the owner, so an owner destroyed mid-load is safe.
    struct State
    {
        ScopeReader readScope;
        Loader load;
        std::chrono::milliseconds maxAge{0};
        TimeSource clock;

        std::optional<QString> scope;
        std::optional<T> value;
        std::optional<QDateTime> loadedAt;
        std::optional<SharedResult<T>> inFlight;
        bool forceAgain = false;

        // Which load `inFlight` holds, and which scope key the state belongs to: a key that is
        // left and entered again still counts as a change for loads of the earlier visit.
        quint64 loadId = 0;
        quint64 scopeEpoch = 0;
    };

    static QCoro::Task<T> readIn(std::shared_ptr<State> state, bool force)
    {
        const std::optional<QString> key = co_await state->readScope();
        if (!key)
            throw StateError(QStringLiteral("Account unavailable"));

        if (state->scope != key) {
            state->scope = key;
            state->value.reset();
            state->loadedAt.reset();
            state->inFlight.reset();
            state->forceAgain = false;
            ++state->scopeEpoch;
        }

        if (state->inFlight) {
            if (force)
                state->forceAgain = true;
            const SharedResult<T> running = *state->inFlight;
            co_return co_await running;
        }

        if (!force && state->loadedAt && state->value
            && state->loadedAt->msecsTo(state->clock()) < state->maxAge.count()) {
            T copy = *state->value;
            co_return copy;
        }

        SharedResult<T> result;
        state->inFlight = result;
        state->loadedAt.reset();
        const quint64 loadId = ++state->loadId;
        ErrorZone::launch(runLoad(state, *key, state->scopeEpoch, loadId, result));
        co_return co_await result;
    }

    static bool stillCurrent(const State &state, const std::optional<QString> &current, const QString &key,
                             quint64 epoch)
    {
        return current == key && state.scope == key && state.scopeEpoch == epoch;
    }

    // Never throws: every outcome reaches the waiters through `result`.
    static QCoro::Task<> runLoad(std::shared_ptr<State> state, QString key, quint64 epoch, quint64 loadId,
                                 SharedResult<T> result)
    {
        std::exception_ptr outcomeError;
        for (;;) {
            state->forceAgain = false;
            state->loadedAt.reset();

            std::optional<T> loaded;
            std::exception_ptr failure;
            try {
                loaded.emplace(co_await state->load());
            } catch (...) {
                failure = std::current_exception();
            }

            try {
                if (failure) {
                    bool again = false;
                    if (state->forceAgain) {
                        const std::optional<QString> current = co_await state->readScope();
                        again = stillCurrent(*state, current, key, epoch);
                    }
                    if (again)
                        continue;
                    outcomeError = failure;
                    break;
                }
                const std::optional<QString> current = co_await state->readScope();
                if (!stillCurrent(*state, current, key, epoch)) {
                    outcomeError = std::make_exception_ptr(SessionChangedError());
                    break;
                }
            } catch (...) {
                // The scope reader itself failed: the waiters get its error.
                outcomeError = std::current_exception();
                break;
            }
            state->value = std::move(loaded);
            state->loadedAt = state->clock();
            if (!state->forceAgain)
                break;
        }

        if (state->inFlight && state->loadId == loadId)
            state->inFlight.reset();
        if (outcomeError) {
            result.fail(outcomeError);
        } else {
            T copy = *state->value;
            result.complete(std::move(copy));
        }
    }

    std::shared_ptr<State> m_state;
};
