#pragma once

#include "data/database/db_records.h"
#include "data/database/sqlite_database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <optional>

// A learner's progress row (XP, rank, level), the lesson XP awards, daily quests and achievements.
class ProgressRows
{
public:
    // The progress row of a learner nobody has seen yet. Shared with the arcade cloud, which
    // writes rows it receives through these two.
    static QVariantMap defaultStudentProgress(const QString &studentSlug);
    // XP totals made consistent (older rows count all XP as lesson XP), rank and level at least 1.
    static QVariantMap normalizeStudentProgress(QVariantMap progress);

    // The learner's progress, normalised; the default row is stored first when there is none.
    static QCoro::Task<QVariantMap> getOrCreateStudentProgress(QString studentSlug);
    // Lays `progress` over the stored row in one transaction; XP totals never go down, a grown
    // lesson total is queued for the arcade cloud, and listeners hear of it after the commit.
    static QCoro::Task<> saveStudentProgress(QVariantMap progress);
    // Records a finished lesson's XP once per session, with its "lesson_done" row, in one
    // transaction. Sends no change notice: the caller saves the rest of the progress afterwards.
    // With `xpUpload`, the "XP_ADD" outbox row of a recorded award is queued in the same
    // transaction (its id in the result), so no award is ever kept without its upload.
    static QCoro::Task<LessonCompletionAwardResult> recordLessonCompletionXp(int xp, QString sessionId,
                                                                             std::optional<QString> story, QString studentSlug,
                                                                             QString dayKey, double score, double linesPerMinute,
                                                                             double wordsPerMinute,
                                                                             std::optional<OutboxStamp> xpUpload = std::nullopt);

    static QCoro::Task<> upsertDailyQuest(QString code, QString dayKey, QString studentSlug, int target, int progress = 0,
                                          bool completed = false);
    static QCoro::Task<QList<QVariantMap>> getDailyQuests(QString studentSlug, QString dayKey);
    static QCoro::Task<bool> hasAchievement(QString studentSlug, QString code);
    static QCoro::Task<QSet<QString>> getAchievementCodes(QString studentSlug);
    // Nothing for a code the learner holds; otherwise stores it, queues it for the arcade cloud
    // and announces the change.
    static QCoro::Task<> unlockAchievement(QString studentSlug, QString code);
};
