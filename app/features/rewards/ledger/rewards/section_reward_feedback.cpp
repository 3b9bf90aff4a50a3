/*
 * Keeps the state that copies of a feedback share and turns an estimate into its confirmed result.
 * Each factory builds a fresh State; pending() with a confirmation also launches listen(), which
 * awaits the claim, hands the estimate's flight to the result, stores it in `latest` and then
 * completes `replacement`. The estimate and its result point to one RewardFlight, so takeFlight()
 * on either uses up the animation for both.
 */
#include "features/rewards/ledger/rewards/section_reward_feedback.h"

#include "core/error_zone.h"

struct SectionRewardFeedback::State
{
    QString message;
    qint64 xpAwarded = 0;
    qint64 revezAwardedUnits = 0;
    qint64 pendingXp = 0;
    qint64 pendingRevezUnits = 0;
    bool celebrate = false;
    bool isPending = false;
    // Each state starts with its own unarmed flight; followUp() is what makes two states point to
    // the same one.
    std::shared_ptr<RewardFlight> flight = std::make_shared<RewardFlight>();
    std::optional<SharedResult<SectionRewardFeedback>> replacement;
    std::optional<SectionRewardFeedback> latest;
};

SectionRewardFeedback::SectionRewardFeedback(std::shared_ptr<State> state) : m_state(std::move(state)) {}

SectionRewardFeedback SectionRewardFeedback::plain(QString message)
{
    auto state = std::make_shared<State>();
    state->message = std::move(message);
    return SectionRewardFeedback(std::move(state));
}

SectionRewardFeedback SectionRewardFeedback::earned(QString message, qint64 xpAwarded, qint64 revezAwardedUnits,
                                                    bool celebrate)
{
    auto state = std::make_shared<State>();
    state->message = std::move(message);
    state->xpAwarded = xpAwarded;
    state->revezAwardedUnits = revezAwardedUnits;
    state->flight->armed = celebrate;
    return SectionRewardFeedback(std::move(state));
}

SectionRewardFeedback SectionRewardFeedback::pending(QString message, qint64 pendingXp, qint64 pendingRevezUnits,
                                                     bool celebrate,
                                                     std::optional<QCoro::Task<SectionRewardFeedback>> confirmation)
{
    auto state = std::make_shared<State>();
    state->message = std::move(message);
    state->pendingXp = pendingXp;
    state->pendingRevezUnits = pendingRevezUnits;
    state->celebrate = celebrate;
    state->isPending = true;
    state->flight->armed = celebrate;
    if (confirmation) {
        // Must exist before listen() is called: QCoro tasks start at once, so a confirmation that
        // has already finished runs listen() through to `replacement->complete()` within the next
        // line.
        state->replacement.emplace();
        ErrorZone::launch(listen(state, std::move(*confirmation)));
    }
    return SectionRewardFeedback(std::move(state));
}

QCoro::Task<> SectionRewardFeedback::listen(std::shared_ptr<State> state, QCoro::Task<SectionRewardFeedback> confirmation)
{
    std::optional<SectionRewardFeedback> next;
    try {
        next = co_await std::move(confirmation);
    } catch (...) {
        // The estimate stays on screen; the claim's own flow reports why it failed.
    }
    if (!next)
        next = pending(state->message, state->pendingXp, state->pendingRevezUnits);
    // The flight and `latest` are set before complete() wakes the waiters, which may ask for
    // either at once.
    SectionRewardFeedback(state).followUp(*next);
    state->latest = *next;
    state->replacement->complete(*next);
}

void SectionRewardFeedback::followUp(const SectionRewardFeedback &next) const
{
    if (!m_state->isPending)
        return;
    // The pointer is replaced, not the flag copied. If the estimate has already flown, a result
    // built with `celebrate` true loses its own armed flight and does not fly again.
    next.m_state->flight = m_state->flight;
    next.m_state->celebrate = m_state->celebrate;
}

QString SectionRewardFeedback::message() const { return m_state->message; }
qint64 SectionRewardFeedback::xpAwarded() const { return m_state->xpAwarded; }
qint64 SectionRewardFeedback::revezAwardedUnits() const { return m_state->revezAwardedUnits; }
qint64 SectionRewardFeedback::pendingXp() const { return m_state->pendingXp; }
qint64 SectionRewardFeedback::pendingRevezUnits() const { return m_state->pendingRevezUnits; }
bool SectionRewardFeedback::celebrate() const { return m_state->celebrate; }
bool SectionRewardFeedback::isPending() const { return m_state->isPending; }
std::shared_ptr<RewardFlight> SectionRewardFeedback::flight() const { return m_state->flight; }
std::optional<SharedResult<SectionRewardFeedback>> SectionRewardFeedback::replacement() const { return m_state->replacement; }
std::optional<SectionRewardFeedback> SectionRewardFeedback::latest() const { return m_state->latest; }

bool SectionRewardFeedback::showsBurst() const
{
    // Confirmed amounts show the burst by themselves, while an estimate needs `celebrate`: earned
    // 10 XP gives true, pending 10 XP without celebration gives false.
    if (m_state->xpAwarded > 0 || m_state->revezAwardedUnits > 0)
        return true;
    if (m_state->pendingXp > 0 || m_state->pendingRevezUnits > 0)
        return m_state->celebrate;
    return false;
}

// The flight is used up even when there is nothing to show: armed feedback with zero amounts
// returns false and leaves the flight disarmed.
bool SectionRewardFeedback::takeFlight() const
{
    const bool flies = m_state->flight->armed && showsBurst();
    m_state->flight->armed = false;
    return flies;
}
