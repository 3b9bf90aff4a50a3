#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>


struct RankInfo
{
    qint64 rank = 1;
    QString name() const;
    // "<name> · Rank <n>".
    QString label() const;
};

struct StreakResult
{
    int streakDays = 0;
    // "yyyy-MM-dd".
    QString lastCompletedDate;
};

struct QuestUpdateResult
{
    int completedCount = 0;
};

// The local gamification of a finished lesson over the app's database: rank, day streak, the
// three daily quests and the lesson achievements. Keeps no state beyond the database.
class GamificationService
{
public:
    // Quest codes, in the order they are created.
    static const QStringList &dailyQuestCodes();

    GamificationService();

    RankInfo computeRank(qint64 xp) const;
    // Pure: today's key comes from `now`'s local date.
    static StreakResult updateStreak(int streak, const std::optional<QString> &lastDate, const QDateTime &now);

    // The learner's quest rows of `date`, creating the missing ones, ordered by code.
    QCoro::Task<QList<QVariantMap>> ensureDailyQuests(QString slug, QString date);
    // Marks the quests this lesson met and writes every row back, one after another. A row whose
    // target is present but not an integer fails with ArgumentError; rows written before stay.
    QCoro::Task<QuestUpdateResult> updateQuestProgress(bool allDone, QString date, QList<QVariantMap> quests,
                                                       QString slug, double comprehension, double spelling);
    // The achievement codes newly unlocked by this lesson, in evaluation order.
    QCoro::Task<QStringList> evaluateAchievements(bool newLevel, QString slug, int streak, qint64 totalXp,
                                                  double comprehension, double spelling);

};
