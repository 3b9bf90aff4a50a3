#pragma once

#include "core/clock.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <utility>
#include <optional>

// Whether a periodic refresh of reference lists may run now: at most once every 5 minutes for the
// same key, unless forced.
class ReferenceRefreshPolicy
{
public:
    using TimeSource = std::function<QDateTime()>;
    static constexpr qint64 kIntervalMs = 5 * 60 * 1000;

    explicit ReferenceRefreshPolicy(TimeSource clock = &Clock::now);

    // Records the key as refreshed now.
    void mark(const QString &key);
    // No (changing nothing) when not forced and the same key was marked less than 5 minutes ago;
    // otherwise marks the key and answers yes.
    bool take(const QString &key, bool force = false);

private:
    TimeSource m_clock;
    std::optional<QString> m_lastKey;
    std::optional<QDateTime> m_markedAt;
};
