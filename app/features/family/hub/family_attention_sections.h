#pragma once

#include "kit/family/family_home_records.h"

#include <QDateTime>
#include <QList>

// The parent's attention items sorted into what needs a look now, what comes soon (within seven
// days) and recent updates. The lists are fixed once composed.
class FamilyAttentionSections
{
public:
    // Items whose key was seen before are skipped. Without a start time: unread lessons go to now,
    // other unread items to updates, read ones nowhere. With a start time: soon, unless the item
    // has ended before `now` or starts seven days or more after it. Soon runs earliest first,
    // updates newest first (no creation time counts as 1 January 1970), now keeps the input order.
    static FamilyAttentionSections compose(const QList<FamilyAttention> &items, const QDateTime &now);

    const QList<FamilyAttention> &now() const { return m_now; }
    const QList<FamilyAttention> &soon() const { return m_soon; }
    const QList<FamilyAttention> &updates() const { return m_updates; }

private:
    QList<FamilyAttention> m_now;
    QList<FamilyAttention> m_soon;
    QList<FamilyAttention> m_updates;
};
