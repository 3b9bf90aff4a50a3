#pragma once

#include "core/auto_dispose_family.h"
#include "features/rewards/ledger/overall_rank.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

struct StudentGameSummaryTiming
{
    // The longest wait for the node API's XP.
    std::chrono::milliseconds xpLimit{3000};
    // The node API is asked about one learner at most this often.
    std::chrono::milliseconds reconcileGap{std::chrono::minutes(5)};
};

// A learner's XP and game totals as the staff and learner screens show them, and whether they are
// the figures of the learner's rewards account (accountManaged) and whether that account cannot be
// shown on this device (accountUnavailable: the XP figures are then hidden).
struct StudentGameSummary
{
    qint64 lessonXp = 0;
    qint64 gameXp = 0;
    qint64 totalXp = 0;
    qint64 gamesPlayed = 0;
    qint64 gameStreak = 0;
    // The highest unlocked memory-game level, 1 to 20.
    int memoryLevel = 1;
    qint64 memoryLevelsCompleted = 0;
    bool accountManaged = false;
    bool accountUnavailable = false;

    using Timing = StudentGameSummaryTiming;

    OverallRank overallRank() const { return OverallRank::fromXp(totalXp); }

    static StudentGameSummary localEmpty();
    static StudentGameSummary unavailable();

    // The value's text form as a number, rounded half away from zero and clamped to 0 .. 2^53;
    // anything that is not a finite number gives 0.
    static qint64 toInt(const QVariant &value);

    // From the rewards account cache, the local progress and arcade statistics and, for a learner
    // not linked to the arcade cloud, an XP reconciliation with the node API at most once per
    // `timing.reconcileGap`. Failures of the reconciliation are ignored; others reach the caller.
    static QCoro::Task<StudentGameSummary> load(QString slug, bool refreshRemote = true, Timing timing = {});

    // Tests: forgets when each learner was last reconciled.
    static void resetRemoteChecksForTesting();

    bool operator==(const StudentGameSummary &) const = default;

private:
    static QHash<QString, QDateTime> &remoteChecked();
    static QCoro::Task<> reconcileXp(QString slug, QVariantMap progress, Timing timing);
};

// One StudentGameSummary per learner slug, kept while watched; see LearnerRewardsFamily.
AutoDisposeFamily<QString, StudentGameSummary> &studentGameSummaryProvider();

// Tests: the summary reading behind the family (StudentGameSummary::load by default); null restores it.
void setStudentGameSummaryLoaderForTesting(std::function<QCoro::Task<StudentGameSummary>(QString slug)> loader);
