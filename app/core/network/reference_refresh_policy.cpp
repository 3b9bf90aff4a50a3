/*
 * Remembers only the latest key and when it was marked, so marking another key makes the earlier
 * one due again at once.
 */
#include "core/network/reference_refresh_policy.h"

ReferenceRefreshPolicy::ReferenceRefreshPolicy(TimeSource clock) : m_clock(std::move(clock)) {}

void ReferenceRefreshPolicy::mark(const QString &key)
{
    m_lastKey = key;
    m_markedAt = m_clock();
}

bool ReferenceRefreshPolicy::take(const QString &key, bool force)
{
    if (!force && m_lastKey == key && m_markedAt && m_markedAt->msecsTo(m_clock()) < kIntervalMs)
        return false;
    mark(key);
    return true;
}
