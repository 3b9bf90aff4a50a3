/*
 * Decides whether a sign-in may still store its answers, and puts the stores of all attempts in
 * one line. Each attempt carries the generation number it began with; a newer begin() raises the
 * global number and so outdates it. Stages share their parent's generation but have their own
 * abandoned flag and cancel token. The counter and the tail of the line are unlocked statics, so
 * use has to stay on one thread.
 */
#include "platform/auth/sign_in_attempt.h"

#include "core/async.h"

#include <optional>

struct SignInAttempt::State
{
    quint64 generation = 0;
    bool abandoned = false;
    HttpCancelToken cancel;
    std::shared_ptr<State> parent;
};

namespace {
quint64 s_currentGeneration = 0;

// The end of the last store in line.
std::optional<SharedResult<>> &storeTail()
{
    static std::optional<SharedResult<>> s_tail;
    return s_tail;
}
} // namespace

SignInAttempt SignInAttempt::begin()
{
    auto state = std::make_shared<State>();
    state->generation = ++s_currentGeneration;
    return SignInAttempt(std::move(state));
}

SignInAttempt SignInAttempt::stage() const
{
    auto state = std::make_shared<State>();
    state->generation = m_state->generation;
    state->parent = m_state;
    // The part's requests end with the attempt's.
    HttpCancelToken own = state->cancel;
    // Captures the token alone: holding the stage's state here would form a cycle, as that state
    // already owns its parent.
    m_state->cancel.subscribe([own]() mutable { own.cancel(QStringLiteral("The sign-in ended")); });
    return SignInAttempt(std::move(state));
}

void SignInAttempt::abandon(const QString &reason) const
{
    // Set before cancelling, so whatever the cancellation triggers already finds the attempt
    // ended.
    m_state->abandoned = true;
    HttpCancelToken cancel = m_state->cancel;
    cancel.cancel(reason);
}

bool SignInAttempt::isCurrent() const
{
    // An abandoned ancestor ends its stages too, while a stage's own flag is not seen by its
    // parent.
    for (const State *state = m_state.get(); state; state = state->parent.get()) {
        if (state->abandoned)
            return false;
    }
    return m_state->generation == s_currentGeneration;
}

void SignInAttempt::ensureCurrent() const
{
    if (!isCurrent())
        throw SignInSupersededException();
}

HttpCancelToken SignInAttempt::cancelToken() const
{
    return m_state->cancel;
}

QCoro::Task<> SignInAttempt::store(std::function<QCoro::Task<>()> write) const
{
    return storeIn(*this, std::move(write));
}

// Static with `self` by value, so the state outlives the wait even if the caller's attempt is
// gone.
QCoro::Task<> SignInAttempt::storeIn(SignInAttempt self, std::function<QCoro::Task<>()> write)
{
    // The place in line is taken before the first wait (tasks start at once), so stores run in
    // the order they were asked for.
    const std::optional<SharedResult<>> previous = storeTail();
    SharedResult<> mine;
    storeTail() = mine;
    std::exception_ptr failure;
    try {
        if (previous)
            co_await *previous;
        // Checked after the wait, since a newer attempt may have begun while this store stood in
        // line.
        self.ensureCurrent();
        co_await write();
    } catch (...) {
        failure = std::current_exception();
    }
    // Completed after a failure as well; otherwise every later store would wait forever. The error
    // goes to this caller alone.
    mine.complete();
    if (failure)
        std::rethrow_exception(failure);
}

void SignInAttempt::resetForTesting()
{
    // Outdates every existing attempt, because none carries the new number.
    ++s_currentGeneration;
    storeTail().reset();
}
