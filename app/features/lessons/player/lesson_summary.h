#pragma once

#include "features/rewards/ledger/gamification_service.h"
#include "features/rewards/ledger/rewards/lesson_reward_session.h"
#include "features/rewards/ledger/rewards/reward_account_snapshot.h"
#include "features/rewards/ledger/story_unlock_service.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

// A (label, value) line of the lesson summary.
using LessonSummaryRow = std::pair<QString, QString>;

struct LessonBonusRow
{
    QString label;
    qint64 value = 0;
};

// The reward journal's figures of one finished lesson.
struct LessonRewardFigures
{
    qint64 receiptXp = 0;
    qint64 receiptRevezUnits = 0;
    qint64 pendingSections = 0;
    qint64 unavailableSections = 0;
    qint64 pendingXp = 0;
    qint64 pendingRevezUnits = 0;
};

// What the local scoring of a lesson gave, for a learner without a reward account.
struct LessonScoringOutcome
{
    QList<LessonSummaryRow> statisticsRows;
    QList<LessonBonusRow> bonusRows;
    QStringList achievements;
    int streak = 0;
    qint64 newTotalXp = 0;
    std::optional<RankInfo> rank;
    UnlockResult unlock;
    qint64 xpEarned = 0;
};

// What the summary of one finished lesson shows. Widget-free: the lesson player hands it to the
// celebration dialog.
struct LessonSummary
{
    qint64 totalXp = 0;
    int streak = 0;
    RankInfo rank;
    // Achievement codes, in the order they were unlocked.
    QStringList achievements;
    QList<LessonSummaryRow> statisticsRows;
    QList<LessonBonusRow> bonusRows;
    std::optional<QVariantMap> rewardStatus;
    qint64 xpShown = 0;
    UnlockResult unlock;

    // For a learner with a reward account state; `snapshot` is none when no verified account is known.
    static LessonSummary forAccount(const std::optional<RewardAccountSnapshot> &snapshot,
                                    const std::optional<LessonRewardSession> &rewardSession,
                                    const std::optional<QString> &rewardNote, const LessonRewardFigures &figures);
    // Re-reads the learner's account from the reward account store, else uses `fallback` (the account
    // read earlier in the finish). A failed read propagates.
    static QCoro::Task<LessonSummary> readForAccount(QString slug, std::optional<RewardAccountSnapshot> fallback,
                                                     std::optional<LessonRewardSession> rewardSession,
                                                     std::optional<QString> rewardNote, LessonRewardFigures figures);
    // For a learner without one: the local scoring and the lesson receipt of the rewards service.
    static LessonSummary forLocalScoring(const LessonScoringOutcome &scoring, const std::optional<QVariantMap> &receipt);

    static QString rewardStatusText(bool hasRewardSession, const std::optional<QString> &rewardNote,
                                    const LessonRewardFigures &figures);
    // The reward map as the celebration dialog reads it. A lesson receipt of the rewards service
    // (its "revezAwardedUnits" and "reason") is turned into that form so its Revez and verdict
    // show; any other map is kept as it is.
    static std::optional<QVariantMap> celebrationRewardStatus(const std::optional<QVariantMap> &receipt);
    // The learner-facing name of an achievement code; an unknown code is shown as it is.
    static QString achievementLabel(const QString &code);

    // The statistics rows, then rank, streak and total XP, then the bonus rows.
    QList<LessonSummaryRow> resultRows() const;
    // A new level or story; none when nothing was unlocked.
    std::optional<QString> unlockMessage() const;
    QStringList achievementLabels() const;
};
