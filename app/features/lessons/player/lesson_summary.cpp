/*
 * Fills one LessonSummary record for a finished lesson, with its texts already worded for display.
 * There are two routes: forAccount combines an account snapshot, the reward session and the
 * journal figures, while forLocalScoring copies a local scoring outcome and adapts its receipt.
 * readForAccount is the first route with a fresh store read in front of it. Once the record is
 * filled, resultRows, unlockMessage and achievementLabels only read it, so they can be called
 * repeatedly and in any order.
 */
#include "features/lessons/player/lesson_summary.h"

#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "kit/shared/revez_text.h"

#include <QHash>

namespace {

// Without a reward session the map carries a fixed practice text and `statusText` is ignored, so
// its status can differ from the "Reward status" row that forAccount builds. "completionOnly" is
// true only for a session that exists and has no assessments.
QVariantMap rewardSummaryMap(const std::optional<LessonRewardSession> &rewardSession, const QString &statusText,
                             const LessonRewardFigures &figures)
{
    QVariantMap map{
        {QStringLiteral("newScheme"), true},
        {QStringLiteral("pendingSections"), figures.pendingSections},
        {QStringLiteral("pendingXp"), figures.pendingXp},
        {QStringLiteral("pendingRevezUnits"), figures.pendingRevezUnits},
        {QStringLiteral("status"), rewardSession ? statusText : QStringLiteral("Practice results saved")},
        {QStringLiteral("completionOnly"), rewardSession && rewardSession->assessments().isEmpty()},
    };
    // The key is left out, not set to 0, when there is no session. A reader can so tell a session
    // that awarded 0 units from no session at all.
    if (rewardSession)
        map.insert(QStringLiteral("awardedUnits"), figures.receiptRevezUnits);
    return map;
}

} // namespace

QString LessonSummary::rewardStatusText(bool hasRewardSession, const std::optional<QString> &rewardNote,
                                        const LessonRewardFigures &figures)
{
    // `rewardNote` matters only here; with a session it is ignored. An engaged but empty note is
    // returned as it is, without falling back to the fixed sentence.
    if (!hasRewardSession)
        return rewardNote ? *rewardNote : QStringLiteral("This lesson has no issued reward session.");
    // Pending is tested before unavailable, so it wins when both apply: pendingSections 1 with
    // unavailableSections 2 still reads "some rewards pending".
    if (figures.pendingSections > 0)
        return QStringLiteral("Saved sections: some rewards pending");
    if (figures.unavailableSections > 0)
        return QStringLiteral("Saved sections: some rewards unavailable");
    return QStringLiteral("Section rewards already saved");
}

LessonSummary LessonSummary::forAccount(const std::optional<RewardAccountSnapshot> &snapshot,
                                        const std::optional<LessonRewardSession> &rewardSession,
                                        const std::optional<QString> &rewardNote, const LessonRewardFigures &figures)
{
    LessonSummary summary;
    // With no snapshot the total and the streak are 0, and the rank below is computed from 0 XP.
    // Achievements, bonus rows and the unlock are not set on this route and keep their defaults.
    summary.totalXp = snapshot ? snapshot->totalXp() : 0;
    summary.streak = snapshot ? static_cast<int>(snapshot->dayStreak()) : 0;
    summary.rank = GamificationService().computeRank(summary.totalXp);
    // Only receipt XP counts as shown XP. With receiptXp 30 and pendingXp 20 this is 30, and the
    // 20 appears only in the estimated row below.
    summary.xpShown = figures.receiptXp;

    const QString statusText = rewardStatusText(rewardSession.has_value(), rewardNote, figures);
    summary.statisticsRows = {
        {QStringLiteral("Reward scheme"), QStringLiteral("XP records progress. Revez is a separate capped reward.")},
        {QStringLiteral("Reward status"), statusText},
    };
    // The estimate is appended as the third row, so resultRows lists it before rank, streak and
    // total XP.
    if (figures.pendingSections > 0) {
        summary.statisticsRows.append(
            {QStringLiteral("Estimated pending rewards"),
             QStringLiteral("+%1 XP · %2 Revez. Spend after sync confirms it.")
                 .arg(figures.pendingXp)
                 .arg(revezText(figures.pendingRevezUnits))});
    }
    summary.rewardStatus = rewardSummaryMap(rewardSession, statusText, figures);
    return summary;
}

QCoro::Task<LessonSummary> LessonSummary::readForAccount(QString slug, std::optional<RewardAccountSnapshot> fallback,
                                                         std::optional<LessonRewardSession> rewardSession,
                                                         std::optional<QString> rewardNote, LessonRewardFigures figures)
{
    // The parameters are taken by value because the coroutine may be suspended here after the
    // caller's own variables are gone.
    const std::optional<RewardAccountState> state = co_await RewardAccountStore::instance().read(slug);
    // The fallback serves two cases: no stored state, and a state without a snapshot. A stored
    // snapshot wins whenever there is one.
    const std::optional<RewardAccountSnapshot> snapshot = state && state->snapshot ? state->snapshot : fallback;
    co_return forAccount(snapshot, rewardSession, rewardNote, figures);
}

LessonSummary LessonSummary::forLocalScoring(const LessonScoringOutcome &scoring,
                                             const std::optional<QVariantMap> &receipt)
{
    LessonSummary summary;
    summary.totalXp = scoring.newTotalXp;
    summary.streak = scoring.streak;
    // A rank supplied by the scoring is kept; otherwise it is derived from the new total, the same
    // total the summary shows.
    summary.rank = scoring.rank ? *scoring.rank : GamificationService().computeRank(scoring.newTotalXp);
    summary.achievements = scoring.achievements;
    summary.statisticsRows = scoring.statisticsRows;
    summary.bonusRows = scoring.bonusRows;
    summary.rewardStatus = celebrationRewardStatus(receipt);
    summary.xpShown = scoring.xpEarned;
    summary.unlock = scoring.unlock;
    return summary;
}

std::optional<QVariantMap> LessonSummary::celebrationRewardStatus(const std::optional<QVariantMap> &receipt)
{
    // A raw receipt would read as the earlier scheme and show "+0 Revez" with a not-earned line.
    if (!receipt || receipt->contains(QStringLiteral("newScheme"))
        || !receipt->contains(QStringLiteral("revezAwardedUnits")))
        return receipt;
    // Works on a copy that keeps the receipt's own keys. For example, revezAwardedUnits 5 and
    // reason "Saved" gain newScheme true, awardedUnits 5 and status "Saved". Without a reason no
    // status is added.
    QVariantMap map = *receipt;
    map.insert(QStringLiteral("newScheme"), true);
    map.insert(QStringLiteral("awardedUnits"), receipt->value(QStringLiteral("revezAwardedUnits")));
    if (receipt->contains(QStringLiteral("reason")))
        map.insert(QStringLiteral("status"), receipt->value(QStringLiteral("reason")));
    return map;
}

QString LessonSummary::achievementLabel(const QString &code)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("FIRST_LESSON"), QStringLiteral("First Lesson")},
        {QStringLiteral("STREAK_3"), QStringLiteral("3-Day Streak")},
        {QStringLiteral("STREAK_7"), QStringLiteral("7-Day Streak")},
        {QStringLiteral("STREAK_14"), QStringLiteral("14-Day Streak")},
        {QStringLiteral("XP_1000"), QStringLiteral("1,000 XP")},
        {QStringLiteral("PERFECT_COMP"), QStringLiteral("Perfect Comprehension")},
        {QStringLiteral("PERFECT_SPELLING"), QStringLiteral("Perfect Spelling")},
        {QStringLiteral("LEVEL_UP"), QStringLiteral("Level Up")},
    };
    // The second argument is the default, so a code without an entry above, such as "STREAK_30",
    // comes back unchanged. A new code needs an entry to get a readable name.
    return labels.value(code, code);
}

QList<LessonSummaryRow> LessonSummary::resultRows() const
{
    // Rows are added to a copy, so a second call does not repeat rank, streak or bonus lines. A
    // bonus labelled "Speed" with value 5 becomes "Speed XP" and "+5".
    QList<LessonSummaryRow> rows = statisticsRows;
    rows.append({QStringLiteral("Rank"), rank.label()});
    rows.append({QStringLiteral("Streak"), QStringLiteral("%1 days").arg(streak)});
    rows.append({QStringLiteral("Total XP"), QString::number(totalXp)});
    for (const LessonBonusRow &bonus : bonusRows)
        rows.append({bonus.label + QStringLiteral(" XP"), QStringLiteral("+%1").arg(bonus.value)});
    return rows;
}

std::optional<QString> LessonSummary::unlockMessage() const
{
    if (!unlock.unlocked)
        return std::nullopt;
    const QString story = unlock.storySlug.value_or(QString());
    // A level-up takes precedence over the plain story message and names both. Level 4 with slug
    // "story12" gives "Level 4 unlocked!" and "story12" on the next line; a missing slug leaves
    // that second line empty.
    if (unlock.levelUp)
        return QStringLiteral("Level %1 unlocked!\n%2").arg(unlock.level).arg(story);
    return QStringLiteral("Next story unlocked: ") + story;
}

QStringList LessonSummary::achievementLabels() const
{
    QStringList labels;
    labels.reserve(achievements.size());
    for (const QString &code : achievements)
        labels.append(achievementLabel(code));
    return labels;
}
