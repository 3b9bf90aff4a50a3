#pragma once

#include "core/async.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// Whether a section's celebration is still to fly. A pending feedback and the feedback that
// replaces it share one flight, so the celebration animates at most once across both; views
// tell a new section's feedback from a replacement by the flight's identity.
struct RewardFlight
{
    bool armed = false;
};

// What a finished section or round shows of its reward: a line of text, the XP and Revez the
// rewards service confirmed, or the estimate while the claim is on its way. A cheap handle:
// copies share one feedback, because a replacement is changed in place and `latest` is written
// after construction.
class SectionRewardFeedback
{
public:
    // A line only: no amounts, no celebration.
    static SectionRewardFeedback plain(QString message);
    // Confirmed amounts. `celebrate` only arms the flight; the feedback's own flag stays false.
    static SectionRewardFeedback earned(QString message, qint64 xpAwarded, qint64 revezAwardedUnits, bool celebrate);
    // Estimated amounts while the claim runs. With a confirmation, `replacement()` completes with
    // the confirmed feedback, or with a copy of this estimate when the confirmation fails.
    static SectionRewardFeedback pending(QString message, qint64 pendingXp, qint64 pendingRevezUnits,
                                         bool celebrate = false,
                                         std::optional<QCoro::Task<SectionRewardFeedback>> confirmation = std::nullopt);

    QString message() const;
    qint64 xpAwarded() const;
    qint64 revezAwardedUnits() const;
    qint64 pendingXp() const;
    qint64 pendingRevezUnits() const;
    bool celebrate() const;
    bool isPending() const;
    std::shared_ptr<RewardFlight> flight() const;

    // The feedback that replaces this pending one; never fails. None without a confirmation.
    std::optional<SharedResult<SectionRewardFeedback>> replacement() const;
    // The replacement once it has arrived.
    std::optional<SectionRewardFeedback> latest() const;

    // Whether the reward burst is shown for this feedback.
    bool showsBurst() const;
    // Whether the burst animates now: showsBurst() while the flight is armed. Always disarms the
    // flight, so one call per flight at most returns true.
    bool takeFlight() const;

    // The same feedback (not just equal values).
    bool isSameAs(const SectionRewardFeedback &other) const { return m_state == other.m_state; }
    // Handles compare by identity, like isSameAs().
    bool operator==(const SectionRewardFeedback &other) const { return isSameAs(other); }

private:
    struct State;
    explicit SectionRewardFeedback(std::shared_ptr<State> state);

    static QCoro::Task<> listen(std::shared_ptr<State> state, QCoro::Task<SectionRewardFeedback> confirmation);
    // A replacement takes over a pending feedback's flight and celebration.
    void followUp(const SectionRewardFeedback &next) const;

    std::shared_ptr<State> m_state;
};
