// Learner progress, lesson XP, daily quests and achievements. Changes the arcade cloud must hear of
// are queued inside the same transaction; listeners are told after the commit.

#include "data/database/progress_rows.h"

#include "data/database/local_database.h"
#include "data/database/database_schema.h"
#include "data/database/db_values.h"

#include "data/database/database_hooks.h"
#include "core/utils/json_read.h"

#include <QUuid>

#include <algorithm>
#include <cmath>

namespace {
const QString kProgress = QStringLiteral("student_progress");
const QString kXpTotal = QStringLiteral("xp_total");
// Unlike the three totals, this figure may go down on a save, because it starts over with each new
// day.
const QString kXpToday = QStringLiteral("xp_today");
const QString kXpLesson = QStringLiteral("xp_lesson_total");
const QString kXpGame = QStringLiteral("xp_game_total");

// A random UUID in its plain hyphenated form, used as the key of quest and achievement rows.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Accepts an executor so that the same query runs on the database or inside a transaction. The
// slug is taken by value because a coroutine's reference parameter could dangle once it suspends.
// No value means there is no row, which callers tell apart from a row full of zeros.
QCoro::Task<std::optional<QVariantMap>> storedProgress(SqliteExecutor db, QString studentSlug)
{
    const QList<QVariantMap> rows =
        co_await db.rawQuery(QStringLiteral("SELECT * FROM student_progress WHERE student_slug = ? LIMIT 1"), {studentSlug});
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first();
}

// NaN and both infinities become 0, so an infinite score does not turn into 100. The finite test
// has to come first, because std::clamp would hand NaN straight back.
double clampedScore(double score)
{
    return std::isfinite(score) ? std::clamp(score, 0.0, 100.0) : 0.0;
}
} // namespace

// Rank and level start at 1, the same floor normalizeStudentProgress applies, and the XP parts add
// up to the total, so a default row passes through normalising unchanged in value. The null date
// matches no real day key.
QVariantMap ProgressRows::defaultStudentProgress(const QString &studentSlug)
{
    return QVariantMap{
        {dbvalues::kStudentSlugColumn, studentSlug},
        {kXpTotal, 0},
        {kXpToday, 0},
        {kXpLesson, 0},
        {kXpGame, 0},
        {QStringLiteral("rank"), 1},
        {QStringLiteral("streak_days"), 0},
        {QStringLiteral("last_completed_date"), QVariant()},
        {QStringLiteral("unlocked_level"), 1},
        {QStringLiteral("unlocked_story_index"), 0},
        {QStringLiteral("last_story_slug"), QVariant()},
    };
}

// Works on its own copy and leaves columns it does not name untouched. A second pass changes
// nothing. With total 50 and both parts 0, lesson XP becomes 50.
QVariantMap ProgressRows::normalizeStudentProgress(QVariantMap progress)
{
    const qint64 total = LocalDatabase::asInt(progress.value(kXpTotal));
    const qint64 game = LocalDatabase::asInt(progress.value(kXpGame));
    qint64 lesson = LocalDatabase::asInt(progress.value(kXpLesson));
    // A row from before lesson and game XP were kept apart: all its XP was earned in lessons.
    if (lesson == 0 && total > 0 && game == 0)
        lesson = total;
    // The total is raised to the sum of its parts but never lowered: total 100 with lesson 90 and
    // game 30 becomes 120, while total 150 with the same parts stays 150.
    progress.insert(kXpTotal, std::max(total, dbvalues::saturatingAdd(game, lesson)));
    progress.insert(kXpToday, LocalDatabase::asInt(progress.value(kXpToday)));
    progress.insert(kXpLesson, lesson);
    progress.insert(kXpGame, game);
    const qint64 rank = LocalDatabase::asInt(progress.value(QStringLiteral("rank")));
    // Zero, negative and unreadable ranks all end as 1, since asInt gives 0 for text it cannot
    // read. The unlocked level below follows the same rule.
    progress.insert(QStringLiteral("rank"), rank > 0 ? rank : 1);
    progress.insert(QStringLiteral("streak_days"), LocalDatabase::asInt(progress.value(QStringLiteral("streak_days"))));
    const qint64 level = LocalDatabase::asInt(progress.value(QStringLiteral("unlocked_level")));
    progress.insert(QStringLiteral("unlocked_level"), level > 0 ? level : 1);
    progress.insert(QStringLiteral("unlocked_story_index"), LocalDatabase::asInt(progress.value(QStringLiteral("unlocked_story_index"))));
    return progress;
}

// Reads, inserts a default row if there is none, and reads again. The normalised form is only
// returned, not written back, so an older row keeps its stored values until something saves it.
QCoro::Task<QVariantMap> ProgressRows::getOrCreateStudentProgress(QString studentSlug)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await DatabaseSchema::ensureGamificationTables(db);
    std::optional<QVariantMap> row = co_await storedProgress(db, studentSlug);
    if (!row) {
        // Another writer may have added the row since the read above. Ignore keeps that row
        // instead of overwriting it with zeros, and the second read picks it up.
        co_await db.insert(kProgress, defaultStudentProgress(studentSlug), ConflictAlgorithm::Ignore);
        row = co_await storedProgress(db, studentSlug);
    }
    // Falls back to the defaults if even the second read finds nothing, so the caller gets a
    // complete map.
    co_return normalizeStudentProgress(row.value_or(defaultStudentProgress(studentSlug)));
}

// The map may be partial: keys it lacks keep their stored values. A missing or blank student_slug
// throws ArgumentError before anything is written to the progress row.
QCoro::Task<> ProgressRows::saveStudentProgress(QVariantMap progress)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await DatabaseSchema::ensureGamificationTables(db);
    // The transaction below may queue an arcade summary, so the tables for it are prepared before
    // it starts.
    co_await DatabaseHooks::instance().ensureArcadeCloudTables(db);
    if (!progress.contains(dbvalues::kStudentSlugColumn))
        throw ArgumentError(QStringLiteral("student_slug required in progress payload"));
    const QString slug = textOf(progress.value(dbvalues::kStudentSlugColumn)).trimmed();
    if (slug.isEmpty())
        throw ArgumentError(QStringLiteral("student_slug required"));

    // The stored row is read inside the transaction that replaces it, so the merge and the
    // comparisons work on the row that is really being replaced.
    auto writes = db.transaction([progress, slug](SqliteTransaction txn) -> QCoro::Task<> {
        const std::optional<QVariantMap> stored = co_await storedProgress(txn, slug);
        // For a new learner the defaults are the base, so any lesson XP above 0 counts as growth
        // further down.
        const QVariantMap base = stored.value_or(defaultStudentProgress(slug));
        QVariantMap merged = base;
        for (auto it = progress.cbegin(); it != progress.cend(); ++it)
            merged.insert(it.key(), it.value());
        // The row is read by the trimmed id, so it is written by it too: a padded id
        // would otherwise start a second row.
        merged.insert(dbvalues::kStudentSlugColumn, slug);
        // A stale caller cannot take XP away: with 120 stored and 100 passed in, 120 stays. The
        // other columns, such as xp_today and streak_days, take the caller's value even when it is
        // lower.
        for (const QString &key : {kXpTotal, kXpLesson, kXpGame}) {
            if (LocalDatabase::asInt(merged.value(key)) < LocalDatabase::asInt(base.value(key)))
                merged.insert(key, base.value(key));
        }
        // Compared after the guard above, so the value is never below the stored one, and an
        // unchanged lesson total queues nothing.
        const qint64 lessonXp = LocalDatabase::asInt(merged.value(kXpLesson));
        if (lessonXp > LocalDatabase::asInt(base.value(kXpLesson)))
            co_await DatabaseHooks::instance().queueArcadeLessonSummary(txn, slug, lessonXp);
        // Replace drops the old row and writes a new one, so the full merged map must be given
        // here. Inserting only the caller's keys would lose the remaining columns.
        co_await txn.insert(kProgress, normalizeStudentProgress(merged), ConflictAlgorithm::Replace);
    });
    co_await std::move(writes);
    // Reached only when the transaction has finished without throwing, so listeners that read the
    // row find the new values.
    DatabaseHooks::instance().progressChanged(slug);
}

// A session counts as awarded once its "lesson_done" row holds a positive xp_awarded. The result
// carries the total before and after: 200 XP and an award of 30 give 200 and 230, while a repeat
// gives the same total twice together with the XP recorded the first time. A blank slug returns an
// empty result without touching the database.
QCoro::Task<LessonCompletionAwardResult> ProgressRows::recordLessonCompletionXp(int xp, QString sessionId,
                                                                                std::optional<QString> story,
                                                                                QString studentSlug, QString dayKey,
                                                                                double score, double linesPerMinute,
                                                                                double wordsPerMinute,
                                                                                std::optional<OutboxStamp> xpUpload)
{
    const QString slug = studentSlug.trimmed();
    if (slug.isEmpty())
        co_return LessonCompletionAwardResult();
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await DatabaseSchema::ensureGamificationTables(db);
    co_await DatabaseSchema::ensureResultsLessonXpColumns(db);
    co_await DatabaseHooks::instance().ensureArcadeCloudTables(db);

    // A blank session leaves nothing to recognise a repeat by, so each such call adds a new row
    // and a new award.
    const QString session = sessionId.trimmed();
    QVariantMap completion;
    completion.insert(dbvalues::kStudentSlugColumn, slug);
    // Left out when unknown, so an update of an existing completion row keeps the story it already
    // has.
    if (story)
        completion.insert(QStringLiteral("story"), *story);
    // With no questions of its own, the completion row stays out of the accuracy sums, which count
    // only rows with total_questions above 0.
    completion.insert(QStringLiteral("total_questions"), 0);
    completion.insert(QStringLiteral("correct_answers"), 0);
    completion.insert(QStringLiteral("score"), clampedScore(score));
    completion.insert(QStringLiteral("date_taken"), LocalDatabase::localTimestamp());
    completion.insert(QStringLiteral("type"), QStringLiteral("lesson_done"));
    if (!session.isEmpty())
        completion.insert(QStringLiteral("session_id"), session);
    completion.insert(QStringLiteral("reading_wpm"), wordsPerMinute);
    completion.insert(QStringLiteral("wpm"), wordsPerMinute);
    completion.insert(QStringLiteral("lpm"), linesPerMinute);
    completion.insert(QStringLiteral("xp_awarded"), xp);

    auto record = db.transaction<LessonCompletionAwardResult>(
        [slug, session, dayKey, xp, completion, xpUpload](SqliteTransaction txn) -> QCoro::Task<LessonCompletionAwardResult> {
            const std::optional<QVariantMap> stored = co_await storedProgress(txn, slug);
            QVariantMap working;
            if (stored) {
                // The consistent form is stored before the repeat check, so a repeated call also
                // leaves the row normalised.
                working = normalizeStudentProgress(*stored);
                co_await txn.insert(kProgress, working, ConflictAlgorithm::Replace);
            } else {
                working = defaultStudentProgress(slug);
                co_await txn.insert(kProgress, working);
            }
            const qint64 lesson = LocalDatabase::asInt(working.value(kXpLesson));
            const qint64 game = LocalDatabase::asInt(working.value(kXpGame));
            const qint64 before = std::max(LocalDatabase::asInt(working.value(kXpTotal)), lesson + game);
            qint64 today = LocalDatabase::asInt(working.value(kXpToday));
            // Another day's XP must not count toward this one: with 40 left from an earlier day,
            // an award of 30 gives 30, not 70. The date column itself is not changed here and is
            // left to the caller's later save.
            if (textOf(working.value(QStringLiteral("last_completed_date"))) != dayKey)
                today = 0;

            std::optional<QVariantMap> existing;
            if (!session.isEmpty()) {
                const QList<QVariantMap> rows = co_await txn.rawQuery(
                    QStringLiteral("SELECT * FROM results WHERE student_slug = ? AND type = 'lesson_done' "
                                   "AND session_id = ? LIMIT 1"),
                    {slug, session});
                if (!rows.isEmpty())
                    existing = rows.first();
            }
            if (existing) {
                // A completion row without XP does not block the award. It is filled in by the
                // update below, so the session still has one completion row.
                const qint64 recorded = LocalDatabase::asInt(existing->value(QStringLiteral("xp_awarded")));
                if (recorded > 0)
                    co_return LessonCompletionAwardResult{false, recorded, before, before, today, {}};
            }

            const qint64 after = before + xp;
            today += xp;
            if (existing)
                co_await txn.update(QStringLiteral("results"), completion, QStringLiteral("id = ?"),
                                    {existing->value(QStringLiteral("id"))});
            else
                co_await txn.insert(QStringLiteral("results"), completion);

            // Total, today and lesson rise by the same amount while game XP stays, so the total
            // remains at least the sum of its parts.
            QVariantMap progress = working;
            progress.insert(kXpTotal, after);
            progress.insert(kXpToday, today);
            progress.insert(kXpLesson, lesson + xp);
            // Queued here with the new lesson total. A later saveStudentProgress with that same
            // total sees no growth and does not queue it again.
            co_await DatabaseHooks::instance().queueArcadeLessonSummary(txn, slug, lesson + xp);
            co_await txn.insert(kProgress, progress, ConflictAlgorithm::Replace);
            LessonCompletionAwardResult result{true, xp, before, after, today, {}};
            // A lesson worth 0 XP is still recorded, but there is nothing to upload for it.
            if (xpUpload && xp != 0) {
                const QVariantMap payload{{QStringLiteral("studentSlug"), slug},
                                          {QStringLiteral("xp"), xp},
                                          {QStringLiteral("reason"), QStringLiteral("lesson_complete")},
                                          {QStringLiteral("sessionId"), session}};
                result.xpUploadRowId = co_await LocalDatabase::queueSync(txn, slug, QStringLiteral("student"), QStringLiteral("XP_ADD"), payload,
                                                          xpUpload->scope);
            }
            co_return result;
        });
    co_return co_await std::move(record);
}

// Writes the whole row anew, so progress must be the full figure reached so far and not an
// increment.
QCoro::Task<> ProgressRows::upsertDailyQuest(QString code, QString dayKey, QString studentSlug, int target, int progress,
                                             bool completed)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await DatabaseSchema::ensureGamificationTables(db);
    // The unique index on learner, day and code replaces an earlier row, so the id changes each time.
    QVariantMap row;
    row.insert(QStringLiteral("id"), newId());
    row.insert(dbvalues::kStudentSlugColumn, studentSlug);
    row.insert(QStringLiteral("quest_date"), dayKey);
    row.insert(QStringLiteral("code"), code);
    row.insert(QStringLiteral("target"), target);
    row.insert(QStringLiteral("progress"), progress);
    // SQLite has no boolean column type, so the flag is stored as 1 or 0.
    row.insert(QStringLiteral("completed"), completed ? 1 : 0);
    co_await db.insert(QStringLiteral("student_daily_quests"), row, ConflictAlgorithm::Replace);
}

// Sorting by code keeps the quests in a steady order although every upsert replaces the row. A day
// without quests gives an empty list, and none are created here.
QCoro::Task<QList<QVariantMap>> ProgressRows::getDailyQuests(QString studentSlug, QString dayKey)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await DatabaseSchema::ensureGamificationTables(db);
    co_return co_await db.rawQuery(
        QStringLiteral("SELECT * FROM student_daily_quests WHERE student_slug = ? AND quest_date = ? ORDER BY code ASC"),
        {studentSlug, dayKey});
}

// Slug and code are compared as given, without trimming.
QCoro::Task<bool> ProgressRows::hasAchievement(QString studentSlug, QString code)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await DatabaseSchema::ensureGamificationTables(db);
    const QList<QVariantMap> rows = co_await db.rawQuery(
        QStringLiteral("SELECT id FROM student_achievements WHERE student_slug = ? AND code = ? LIMIT 1"), {studentSlug, code});
    co_return !rows.isEmpty();
}

// Fetches all codes in one query, for callers that would otherwise ask hasAchievement once per
// code.
QCoro::Task<QSet<QString>> ProgressRows::getAchievementCodes(QString studentSlug)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await DatabaseSchema::ensureGamificationTables(db);
    const QList<QVariantMap> rows =
        co_await db.rawQuery(QStringLiteral("SELECT code FROM student_achievements WHERE student_slug = ?"), {studentSlug});
    QSet<QString> codes;
    for (const QVariantMap &row : rows)
        codes.insert(textOf(row.value(QStringLiteral("code"))));
    co_return codes;
}

// Calling it again for a code already held is harmless: it returns before anything is written,
// queued or announced.
QCoro::Task<> ProgressRows::unlockAchievement(QString studentSlug, QString code)
{
    if (co_await hasAchievement(studentSlug, code))
        co_return;
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await DatabaseSchema::ensureGamificationTables(db);
    // Queuing the achievement happens inside the transaction, so its tables have to be there
    // first.
    co_await DatabaseHooks::instance().ensureArcadeCloudTables(db);
    QVariantMap row;
    row.insert(QStringLiteral("id"), newId());
    row.insert(dbvalues::kStudentSlugColumn, studentSlug);
    row.insert(QStringLiteral("code"), code);
    row.insert(QStringLiteral("unlocked_at"), LocalDatabase::localTimestamp());

    // The local row and the arcade queue entry are written together, so a failure in either keeps
    // both out.
    auto writes = db.transaction([row, studentSlug, code](SqliteTransaction txn) -> QCoro::Task<> {
        // The unique index keeps a row that appeared since the check; the unlock is still announced.
        co_await txn.insert(QStringLiteral("student_achievements"), row, ConflictAlgorithm::Ignore);
        co_await DatabaseHooks::instance().queueArcadeAchievements(txn, studentSlug, {code});
    });
    co_await std::move(writes);
    // Told only after the transaction, so a failed unlock is not announced.
    DatabaseHooks::instance().progressChanged(studentSlug);
}
