/*
 * Sorts attention items into now, soon and updates in one pass, then orders the last two lists by
 * time.
 */
#include "features/family/hub/family_attention_sections.h"

#include <QSet>

#include <algorithm>

FamilyAttentionSections FamilyAttentionSections::compose(const QList<FamilyAttention> &items, const QDateTime &now)
{
    FamilyAttentionSections sections;
    QSet<QString> seen;
    const QDateTime horizon = now.addDays(7);
    for (const FamilyAttention &item : items)
    {
        if (seen.contains(item.key))
            continue;
        // The key is recorded before the item is judged, so a first item that is then dropped
        // still hides later ones with its key.
        seen.insert(item.key);
        if (!item.startsAt)
        {
            if (!item.unread)
                continue;
            if (item.category == FamilyAttentionCategory::lesson)
                sections.m_now.append(item);
            else
                sections.m_updates.append(item);
            continue;
        }
        const QDateTime &start = *item.startsAt;
        const QDateTime end = item.endsAt.value_or(start);
        // An item without an end counts as ending when it starts: one starting exactly at now is
        // kept, one starting exactly seven days later is not.
        if (end < now || !(start < horizon))
            continue;
        sections.m_soon.append(item);
    }
    // Stable, so items with equal start times keep their input order.
    std::stable_sort(sections.m_soon.begin(), sections.m_soon.end(),
                     [](const FamilyAttention &a, const FamilyAttention &b) { return *a.startsAt < *b.startsAt; });
    const auto created = [](const FamilyAttention &item) {
        return item.createdAt.isValid() ? item.createdAt.toMSecsSinceEpoch() : qint64(0);
    };
    std::stable_sort(sections.m_updates.begin(), sections.m_updates.end(),
                     [&](const FamilyAttention &a, const FamilyAttention &b) { return created(a) > created(b); });
    return sections;
}
