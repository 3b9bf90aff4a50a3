/*
 * Rebuilds a pack's runs from the flat list of saved rounds: the pack's rounds are grouped by
 * session, each group is put in activity order, and the finished runs are sorted by start time.
 */
#include "features/arcade/hub/platform/services/skill_pack_progress_service.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

SkillPackProgress SkillPackProgressService::progress(const SkillPackDefinition &pack,
                                                     const QList<ArcadeGameSession> &rounds)
{
    // QHash has no dependable iteration order, so the keys are also listed as first seen; with the
    // stable sort below, runs that started together keep that order.
    QStringList order;
    QHash<QString, QList<ArcadeGameSession>> groups;
    for (const ArcadeGameSession &round : rounds) {
        if (!round.pack() || round.pack()->packId != pack.id)
            continue;
        const QString &key = round.pack()->packSessionId;
        if (!groups.contains(key))
            order.append(key);
        groups[key].append(round);
    }
    QList<SkillPackRun> runs;
    for (const QString &key : order) {
        QList<ArcadeGameSession> sessions = groups.value(key);
        // Rounds with the same activity index stay in the order they came in.
        std::stable_sort(sessions.begin(), sessions.end(), [](const ArcadeGameSession &a, const ArcadeGameSession &b) {
            return a.pack()->packActivityIndex < b.pack()->packActivityIndex;
        });
        runs.append(SkillPackRun(key, pack, sessions));
    }
    std::stable_sort(runs.begin(), runs.end(),
                     [](const SkillPackRun &a, const SkillPackRun &b) { return a.startedAt() < b.startedAt(); });
    return SkillPackProgress(runs);
}
