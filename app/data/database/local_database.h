#pragma once

#include "core/app_exception.h"
#include "data/database/db_records.h"
#include "data/database/db_write_lock.h"
#include "data/database/sqlite_database.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <atomic>
#include <optional>

// The local database cannot be used: a file from a newer build, a read-only file or folder, a
// full disk, or a file that cannot be opened. The message says which, for the user.
class DatabaseOpenException : public AppException
{
public:
    using AppException::AppException;
    QString toString() const override { return QStringLiteral("DatabaseOpenException: ") + message(); }
};

// A damaged file was moved aside and a new one made in its place.
struct DatabaseRecovery
{
    QString movedTo;    // the damaged file's new path ("kestrova.db.corrupt-<time>")
    QString reason;     // what the check found
    int carriedRows = 0; // unsent outbox rows copied into the new file
    QHash<QString, int> carriedByTable; // open rows of the other salvaged tables copied, by table
    bool nothingRead = false;           // not a row of the damaged file could be read
};

// Who is signed in through the centre account sign-in, one record per persona.
struct IdentityAuthState
{
    QString persona;
    QString userId;
    QStringList roles;
    QString franchiseSlug;
    QString guardianSlug;
    QStringList studentSlugs;
    bool cloudConnected = false;
};

// The one access object of the app's local SQLite file "kestrova.db": the shared handle, its
// schema (version 15) and the row operations every feature uses. One instance per process.
// The learner upserts and settings saves, the identity save and the centre purge take the write
// lock; the result, progress, quest, achievement, game progress, award, catch-up and file-choice
// writes are plain transactions without it, so a caller holding the lock may call them as they are.
class DBHelper
{
public:
    static constexpr int kSchemaVersion = 15;

    static DBHelper &instance();

    // Start-up: checks that the SQLite driver is present and starts the database worker. Opens
    // no file. Idempotent. Using the database before this fails with a StateError.
    static void initializeFactory();

    // The shared open handle; opened on first use. Callers that arrive while the open is under
    // way share it and get the same handle or the same error. The open checks the file: one from
    // a newer build, or one that cannot be written, fails with DatabaseOpenException and is left
    // as it is; a damaged one is moved aside (never deleted), a new file takes its place and the
    // unsent outbox rows that can still be read are carried over (see takeRecoveryNotice).
    QCoro::Task<SqliteDatabase> database();
    // The last recovery from a damaged file, once; none when there was none since the last call.
    static std::optional<DatabaseRecovery> takeRecoveryNotice();

    // Deletes outbox rows that were replaced ("superseded") and have not changed for 30 days; sent
    // rows are kept for good. The number deleted.
    QCoro::Task<int> pruneFinishedOutboxRows();
    static constexpr qint64 kFinishedOutboxRetentionMs = qint64(30) * 24 * 60 * 60 * 1000;

    // The core tables (outbox, learner settings, identity state) and the learner link columns.
    QCoro::Task<> ensureTablesExist(SqliteExecutor db);

    // Records the signed-in persona. Retries while SQLite reports the file locked; never fails.
    QCoro::Task<> saveIdentityAuthState(IdentityAuthState state, DbWriteScope scope = {});

    // Removes the cached timetable, weekly roster days, catch-ups and learners of the given
    // centres, all in one transaction. Throws the database error when it fails.
    QCoro::Task<> purgeFranchiseScopedCache(QStringList franchiseIds, DbWriteScope scope = {});

    // ---- Result rows (db_helper_results.cpp) ----

    // Stores one prepared row (only the result columns; type "unknown" when blank, `date_taken`
    // now when missing, a numeric text score as a number) and starts its cloud copy. Throws
    // ArgumentError without `student_slug`, or the database error (logged).
    QCoro::Task<> insertResult(QVariantMap row);
    // Replaces the row's session rows of `types` (trimmed, lower-cased) by `row`, in one
    // transaction; without a session id the row is only added.
    QCoro::Task<> replaceResultForSession(QStringList types, QVariantMap row);
    // Deletes the learner's rows of the session whose lower-cased type is one of `types` (given in
    // lower case). 0 without touching the database when any argument is empty.
    QCoro::Task<int> deleteResultsForSessionTypes(QString sessionId, QString studentSlug, QStringList types);
    // The report rows of a finished lesson replace the session's rows of their types in one
    // transaction; rows of other types (the "lesson_done" row) stay. Blank ids: nothing happens.
    // With `queue`, that outbox row is queued in the same transaction; its id is the answer (empty
    // when nothing was written).
    QCoro::Task<QString> replaceLessonCompletionResults(QList<QVariantMap> rows, QString sessionId, QString studentSlug,
                                                        std::optional<OutboxRowRequest> queue = std::nullopt);
    // Sets the lesson history columns of the session's "lesson_done" rows and copies those rows
    // to the cloud again. Blank ids or no metadata value: nothing happens.
    QCoro::Task<> updateLessonHistoryMetadata(QVariantMap metadata, QString sessionId, QString studentSlug);
    // A bare row without session or cloud copy; the new row id.
    QCoro::Task<qint64> insertResultSafe(int correctAnswers, QString story, QString studentSlug, int totalQuestions,
                                         QString type, double score);
    QCoro::Task<int> deleteResult(qint64 id);

    // Newest first; logs and answers an empty list when the read fails.
    QCoro::Task<QList<QVariantMap>> getAllResultsBySlug(QString studentSlug);
    // Correct answers over questions (x100) of the session's question rows; none without questions.
    QCoro::Task<std::optional<double>> getSessionAccuracyPercent(QString sessionId, QString studentSlug);
    // One score per stored type, in the order of each type's first row.
    QCoro::Task<QList<LessonSectionScore>> getSessionSectionScores(QString sessionId, QString studentSlug);
    // The accuracy of the learner's most recent other session.
    QCoro::Task<std::optional<double>> getPreviousLessonAccuracyPercent(std::optional<QString> currentSessionId,
                                                                        QString studentSlug);
    // {"overall": {"sessions", "avgScore"}, "byType": [...], "allResults": [...],
    //  "latest": {"comp", "spell", "percepSpell", "currentStory", "previousStory"}}.
    QCoro::Task<QVariantMap> getStudentStats(QString studentSlug);

    // The tolerant integer reader of stored values: integers as they are, floating numbers
    // rounded half away from zero, text only when it is a whole integer; anything else 0.
    static qint64 asInt(const QVariant &value);
    // Clock::localTimestamp(), kept here for the database's many callers.
    static QString localTimestamp();

    // ---- Progress, lesson XP, quests and achievements (db_helper_progress.cpp) ----

    // The progress row of a learner nobody has seen yet. Shared with the arcade cloud, which
    // writes rows it receives through these two.
    static QVariantMap defaultStudentProgress(const QString &studentSlug);
    // XP totals made consistent (older rows count all XP as lesson XP), rank and level at least 1.
    static QVariantMap normalizeStudentProgress(QVariantMap progress);

    // The learner's progress, normalised; the default row is stored first when there is none.
    QCoro::Task<QVariantMap> getOrCreateStudentProgress(QString studentSlug);
    // Lays `progress` over the stored row in one transaction; XP totals never go down, a grown
    // lesson total is queued for the arcade cloud, and listeners hear of it after the commit.
    QCoro::Task<> saveStudentProgress(QVariantMap progress);
    // Records a finished lesson's XP once per session, with its "lesson_done" row, in one
    // transaction. Sends no change notice: the caller saves the rest of the progress afterwards.
    // With `xpUpload`, the "XP_ADD" outbox row of a recorded award is queued in the same
    // transaction (its id in the result), so no award is ever kept without its upload.
    QCoro::Task<LessonCompletionAwardResult> recordLessonCompletionXp(int xp, QString sessionId,
                                                                      std::optional<QString> story, QString studentSlug,
                                                                      QString dayKey, double score, double linesPerMinute,
                                                                      double wordsPerMinute,
                                                                      std::optional<OutboxStamp> xpUpload = std::nullopt);

    QCoro::Task<> upsertDailyQuest(QString code, QString dayKey, QString studentSlug, int target, int progress = 0,
                                   bool completed = false);
    QCoro::Task<QList<QVariantMap>> getDailyQuests(QString studentSlug, QString dayKey);
    QCoro::Task<bool> hasAchievement(QString studentSlug, QString code);
    QCoro::Task<QSet<QString>> getAchievementCodes(QString studentSlug);
    // Nothing for a code the learner holds; otherwise stores it, queues it for the arcade cloud
    // and announces the change.
    QCoro::Task<> unlockAchievement(QString studentSlug, QString code);

    // ---- Arcade players, statistics, game progress and game XP awards (db_helper_arcade.cpp) ----

    // Builds the new progress document from the current one; runs inside the write's transaction,
    // so it must not wait for other database work. Throwing rolls the whole write back.
    using GameProgressChange = std::function<QVariantMap(const QVariantMap &)>;

    // Stores a player of a parent's arcade account from the keys `parent_id`, `cloud_id` (a new
    // UUID when missing), `screen_name`, `avatar`, `language`, `school_grade` (as text),
    // `created_at` and `updated_at` (now when missing); other keys are ignored. The new row id.
    QCoro::Task<qint64> insertArcadePlayer(QVariantMap player);
    // Newest first.
    QCoro::Task<QList<QVariantMap>> getArcadePlayersByParent(qint64 parentId);
    // The newest statistics row by player id when one is given, else by learner id; the empty
    // statistics when there is none. A learner id "arcade_player:<n>" without a player id first
    // adopts the player's statistics rows that have no learner id yet.
    QCoro::Task<QVariantMap> getArcadeStatsForPlayer(std::optional<qint64> arcadePlayerId = std::nullopt,
                                                     QString studentSlug = {});
    // The stored document of a game progress row; {} when missing, unreadable or not an object.
    static QVariantMap decodeGameProgress(const QVariantMap &row);
    QCoro::Task<QVariantMap> getGameProgress(QString studentSlug, QString gameId);
    // Replaces the document of one learner's game in one transaction and queues its changes for
    // the arcade cloud (never those of "arcade_cosmetics", which learners on the new rewards
    // account may no longer change: StateError). Listeners hear of it after the commit.
    QCoro::Task<> updateGameProgress(QString studentSlug, QString gameId, GameProgressChange change);
    // Records a finished game's XP once per learner, game and event, in one transaction: the
    // award, the game XP of progress and statistics, the statistics, the document (with
    // "last_played" and "last_metrics") and the round for the arcade cloud. Not applied without
    // learner or event, for a negative XP, or for an event recorded before.
    QCoro::Task<StudentGameXpAwardResult> recordArcadeXpAward(QString eventId, QString gameId, QVariantMap metrics,
                                                              QString studentSlug, GameProgressChange change, int xp);

    // ---- Catch-up, do-at-home, assessment-request and file-choice rows (db_helper_catchup.cpp) ----

    // Adds an "assigned" catch-up row, replacing a row of the same centre, day, slot, learner and
    // target. A do-at-home request (flag set or target "home") first marks the learner's open
    // home rows at that centre "overridden"; both writes commit together.
    QCoro::Task<> addCatchupRequest(QString franchiseId, QString day, QString slot, QString studentSlug, QString target,
                                    bool doAtHome, bool assignedToParent);
    // Nothing when `remoteAssignmentId` is empty.
    QCoro::Task<> bindInstitutionCatchup(QString day, QString franchiseId, QString remoteAssignmentId, QString slot,
                                         QString studentSlug, QString target);
    // "completed" also sets `completed_at`: `completedAt` when given and not empty, else now.
    QCoro::Task<> setInstitutionCatchupStatus(QString franchiseId, qint64 id, QString status,
                                              std::optional<QString> completedAt = std::nullopt);
    // The same inside a caller's transaction (the table must exist: a catch-up read makes it), so
    // the change can commit with the outbox row that reports it.
    static QCoro::Task<> writeInstitutionCatchupStatus(SqliteExecutor db, QString franchiseId, qint64 id, QString status,
                                                       std::optional<QString> completedAt = std::nullopt);
    QCoro::Task<QList<QVariantMap>> getInstitutionCatchupAssignments(QString franchiseId);
    // All statuses when `statuses` is empty.
    QCoro::Task<QList<QVariantMap>> getCatchupsForDay(QString franchiseId, QString day, QStringList statuses = {});
    // The centre's completed do-at-home rows, newest first.
    QCoro::Task<QList<QVariantMap>> getDoAtHomeAssignmentsForFranchise(QString franchiseId);
    // The do-at-home rows of the parent's learners with one of `statuses`; with none given, every
    // status but "completed" unless `includeCompleted`.
    QCoro::Task<QList<QVariantMap>> getDoAtHomeAssignmentsForParent(qint64 parentId, QStringList statuses,
                                                                    bool includeCompleted = false);
    // Completes the learner's latest home row (at that centre when `franchiseId` is not empty).
    QCoro::Task<> setDoAtHomeStatus(QString franchiseId, QString studentSlug);
    QCoro::Task<qint64> insertEvaluationRequest(QString franchiseId, QString notes, qint64 parentId,
                                                QString preferredDatetime);
    // Keeps the learner's choice for a feature and queues it for the node backend; a hangman
    // choice also goes into the "hangman" game progress. All of it commits together, or nothing
    // does and the error reaches the caller.
    QCoro::Task<> upsertSelectedFile(QString feature, QString fileName, QString language, QString studentSlug,
                                     std::optional<int> speedMs = std::nullopt);
    QCoro::Task<std::optional<QVariantMap>> getSelectedFile(QString feature, QString studentSlug);

    // The folder of the database file: by default AppDataLocation + "/databases".
    static QString databasesDirectory();
    // Tests: a folder of their own ("" restores the default).
    static void setDatabasesDirectory(const QString &directory);
    // Tests: how long SQLite waits for another connection's lock before "database is locked".
    static void setBusyTimeoutForTesting(int milliseconds);
    // Tests: closes the held handle and forgets the pending open, the write-lock queue and the
    // once-per-process log marks.
    static QCoro::Task<> resetForTesting();

private:
    // The arcade cloud tables live beside the game progress tables and share their set-up steps.
    friend class ArcadeCloudDatabase;

    DBHelper() = default;

    static std::atomic<bool> s_coreTablesLogged;

    QCoro::Task<SqliteDatabase> initDB();
    QString resolveDatabasePath() const;
    // Opens `path` and checks it (version, integrity, a write), then runs the schema steps.
    QCoro::Task<SqliteDatabase> openChecked(QString path);
    // The open and its checks and table steps; runs on the database worker.
    QCoro::Task<SqliteDatabase> openAndBuild(QString path);
    // Moves the damaged file aside, opens a new one and carries the unsent outbox rows over.
    QCoro::Task<SqliteDatabase> recoverDamagedFile(QString path, QString reason);
    static QCoro::Task<int> pruneFinishedOutboxRows(SqliteExecutor db);

    // Results (db_helper_results.cpp).
    static QVariantMap prepareResult(const QVariantMap &row);
    // Starts the cloud copy of a written row and returns at once; it can never fail the writer.
    static void syncInsertedResult(QVariantMap row);

    // Schema steps (db_helper_schema.cpp, db_helper_schema_tables.cpp).
    QCoro::Task<> onCreate(SqliteExecutor db, int version);
    QCoro::Task<> onUpgrade(SqliteExecutor db, int oldVersion, int newVersion);
    QCoro::Task<> onOpen(SqliteDatabase db);
    static QCoro::Task<> ensureColumn(SqliteExecutor db, QString table, QString column, QString definition);
    static QCoro::Task<> ensureColumns(SqliteExecutor db, QString table, QList<std::pair<QString, QString>> columns);
    QCoro::Task<> ensureCoreTables(SqliteExecutor db);
    QCoro::Task<> ensureStudentSettingsTable(SqliteExecutor db);
    QCoro::Task<> ensureSyncQueueTable(SqliteExecutor db);
    QCoro::Task<> ensureIdentityAuthStateTable(SqliteExecutor db);
    QCoro::Task<> ensureStudentNumberColumnAndIndex(SqliteExecutor db);
    QCoro::Task<> ensureEyeKineticsColumns(SqliteExecutor db);
    QCoro::Task<> ensureAvatarColumn(SqliteExecutor db);
    QCoro::Task<> ensureScheduleTable(SqliteExecutor db);
    QCoro::Task<> ensureCatchupTable(SqliteDatabase db);
    QCoro::Task<> ensureDoAtHomeColumns(SqliteExecutor db);
    QCoro::Task<> ensureResultsMetricsColumns(SqliteExecutor db);
    QCoro::Task<> ensureResultsLessonXpColumns(SqliteExecutor db);
    QCoro::Task<> ensureSelectedFilesTable(SqliteExecutor db);
    QCoro::Task<> ensureEvaluationRequestsTable(SqliteExecutor db);
    QCoro::Task<> ensureArcadePlayersTable(SqliteExecutor db);
    QCoro::Task<> ensureArcadeStatsTable(SqliteExecutor db);
    QCoro::Task<> ensureGamificationTables(SqliteExecutor db);
    QCoro::Task<> ensureAchievementAndQuestTables(SqliteExecutor db);
    QCoro::Task<> ensureStudentLessonColumns(SqliteExecutor db);
    QCoro::Task<> ensureStudentSectionProgressTable(SqliteExecutor db);
    QCoro::Task<> ensureStoryCompletionsTable(SqliteExecutor db);
    QCoro::Task<> ensureGameProgressTable(SqliteExecutor db);
    QCoro::Task<> ensureStudentGameAwardsTable(SqliteExecutor db);

    // Arcade rows (db_helper_arcade.cpp).
    static QVariantMap emptyStats();
    // One game progress change inside the caller's transaction (see updateGameProgress).
    static QCoro::Task<> writeGameProgressChange(SqliteTransaction txn, QString studentSlug, QString gameId,
                                                 GameProgressChange change);

    // Catch-up and file-choice rows (db_helper_catchup.cpp).
    // The handle whose catch-up table step ran for getInstitutionCatchupAssignments (0: none).
    quint64 m_catchupTableConnection = 0;
    static QCoro::Task<std::optional<QVariantMap>> latestDoAtHomeForStudent(SqliteExecutor db, QString studentSlug,
                                                                            QString franchiseId);
    // Writes a pending outbox row stamped with `scope`, inside the transaction of the change it
    // carries; its failure fails that transaction.
    // The new row's id.
    static QCoro::Task<QString> queueSync(SqliteExecutor db, QString entityId, QString entityType, QString op,
                                          QVariantMap payload, std::optional<QString> scope);

    // ---- Learner lesson settings (db_helper_students.cpp) ----
public:
    // A copy of a learner row every lesson screen can use: canonical language ("English" when
    // unknown; `online_language` filled when blank), level 1..14 ("1" when unknown), a story slug
    // (a placeholder replaced by an older key's story), percept files as file codes, and blanks
    // filled from the built-in defaults of the learner's language and level. Reads no table and
    // never fails.
    static QCoro::Task<QVariantMap> normalizeStudentLessonDefaults(QVariantMap row);

    // Writes those of `fields` that are updatable columns (the rest is dropped; 0 when none is
    // left). With `mirrorSettings`, the settings snapshot and its outbox row are written in the
    // same transaction; when a row changed, the roster sync follows once this call has returned.
    QCoro::Task<int> updateStudentBySlug(QString slug, QVariantMap fields, bool mirrorSettings = true,
                                         DbWriteScope scope = {});
    // What a caller writes inside the transaction of a learner change, given the settings snapshot
    // built from the changed row (empty without a row).
    using StudentChangeStep = std::function<QCoro::Task<>(SqliteTransaction txn, QVariantMap snapshot)>;
    // The same update and the snapshot rewritten in place, in one transaction with `alsoInTransaction`
    // (where a caller queues the outbox row that carries the change); no outbox row of its own.
    QCoro::Task<int> saveStudentDashboardSettings(QVariantMap settings, QString slug, DbWriteScope scope = {},
                                                  StudentChangeStep alsoInTransaction = {});
    // Grade and language edits (ArgumentError for any other key), written to the learner row and
    // its snapshot in one transaction. `requireCurrent` throws when the edit no longer belongs to
    // the current session; it runs before the transaction and again inside it, so it must not
    // wait for the database.
    QCoro::Task<> cacheStudentProfilePatch(QString slug, QVariantMap patch, std::function<void()> requireCurrent,
                                           DbWriteScope scope = {});
    // A finished lesson moved the learner on: the level, and the story also as its label, with the
    // settings snapshot and its outbox row in the same transaction. Takes no lock.
    QCoro::Task<> updateStudentOnlineStoryLevel(QString level, QString slug, QString story);

    // Writes an online patch (with `updated_at`); with `fillEmptyOnly` only into the row's empty
    // columns. The caller holds the write lock.
    QCoro::Task<> patchStudentOnlineSettingsUnlocked(bool fillEmptyOnly, QVariantMap patch, QString slug);
    // The learner's settings as this device keeps them in `student_settings`: the row's values as
    // stored, the sections as a list, no `online_language` and no eye-exercise columns. Empty
    // without a row.
    QCoro::Task<QVariantMap> buildStudentSettingsSnapshot(QString slug);
    // The outbox payload of a settings change under the backend's names: the snapshot, then the
    // changed fields over it.
    static QVariantMap mapSnapshotToIdentity(const QVariantMap &snapshot, const QVariantMap &changed);
    static const QStringList &updatableStudentColumns();
    // Those of `fields` that are updatable columns; the whitelist keeps a caller's map from naming
    // any other column.
    static QVariantMap updatableStudentFields(const QVariantMap &fields);

private:
    QCoro::Task<int> updateStudentBySlugUnlocked(QString slug, QVariantMap fields, bool mirrorSettings);
    static QCoro::Task<QVariantMap> buildStudentSettingsSnapshotIn(SqliteExecutor db, QString slug);
    // Inside the transaction of a learner change: rewrites the snapshot and queues it for the
    // backend, stamped with `scope`. Nothing without a row.
    static QCoro::Task<> mirrorStudentSettingsIn(SqliteTransaction txn, QString slug, QVariantMap changed,
                                                 std::optional<QString> scope);
    // The centre roster sync of the learner, started without waiting.
    static void startRosterSync(QString slug);
    static QCoro::Task<> writeStudentSettingsRow(SqliteExecutor db, QString slug, QVariantMap snapshot);

    // ---- Learners, parents and centres (db_helper_learners.cpp) ----
public:
    // A backend's learner payload as the row's identity columns: slug (from `student_slug`,
    // `slug`, `student_number` or `studentNumber`), `studentNumber`, `name`, `school_grade`,
    // `learning_language`, `avatar`, `birth_date`, `unenrolled_at`, `current_school`,
    // `franchise_id` (text, "-1" for none), `status`, `parent_id` (integer or null),
    // `guardian_slug`, `parent_slug` and `online_access` (0/1). Empty when it names no learner.
    static QVariantMap mapApiStudentToLocal(const QVariantMap &payload);

    // Inserts or refreshes the learner a backend sent, under the write lock, and lays its online
    // lesson settings over the row. Settings this device changed and has not sent yet win: the
    // stored snapshot goes over the payload, and while a settings sync is pending only empty
    // columns are filled. False (nothing written) when the payload names no learner; database
    // errors reach the caller.
    QCoro::Task<bool> upsertStudentFromApi(QVariantMap payload, QString centreId = {}, DbWriteScope scope = {});
    // What a batch of backend learners did to the stored rows: how many named a learner, and the
    // slugs of the rows inserted or changed, in list order.
    struct StoredLearnerRows
    {
        int stored = 0;
        QStringList changed;
    };
    // The learners of one list as upsertStudentFromApi stores each in turn, in one write
    // transaction: the rows they can touch read once, compared, and only new and changed rows
    // written. Database errors reach the caller and leave every row as it was, but for a refused
    // settings write of a new learner, which leaves the new rows in place as upsertStudentFromApi does.
    QCoro::Task<StoredLearnerRows> upsertStudentsFromApi(QList<QVariantMap> payloads, QString centreId = {},
                                                         DbWriteScope scope = {});

    // A learner made on this device: slug "student_<epoch ms>" and the slug as student number when
    // missing, no centre or parent (-1), times now. A row with the same slug or number is updated
    // instead. The settings snapshot and its outbox row commit with the row; the roster sync starts
    // without waiting. The row id.
    QCoro::Task<qint64> createStudent(QVariantMap fields);
    // At most one row; logs a failed read and answers empty.
    QCoro::Task<QList<QVariantMap>> getStudentBySlug(QString slug);
    // By slug or student number: the row with its lesson defaults filled, plus `stats`.
    QCoro::Task<std::optional<QVariantMap>> getStudentByNumber(QString key);
    // Rows whose slug or student number is one of `keys`, in no particular order.
    QCoro::Task<QList<QVariantMap>> getStudentsBySlugs(QStringList keys);
    QCoro::Task<QList<QVariantMap>> getStudentsForFranchise(QString franchiseId);
    QCoro::Task<QList<QVariantMap>> getStudentsByParent(qint64 parentId);
    // Results, progress and settings stay; the cloud roster marks the learner inactive.
    QCoro::Task<> deleteStudentBySlug(QString slug);

    // A lead parent without a centre unless `fields` say otherwise. A "password" key is dropped:
    // no password is ever stored. The new row id.
    QCoro::Task<qint64> insertParent(QVariantMap fields);
    QCoro::Task<std::optional<QVariantMap>> getParentById(qint64 id);
    // The parent and all their learners move to the centre; the learners become "pending".
    QCoro::Task<> linkParentToFranchise(qint64 parentId, QString franchiseId);

    QCoro::Task<QList<QVariantMap>> getAllFranchises();
    // By slug, text id or numeric id; logs a failed read and answers none.
    QCoro::Task<std::optional<QVariantMap>> getFranchiseById(QString key);
    QCoro::Task<std::optional<QVariantMap>> getFranchiseForStudent(QString slug);

    // Logs the learner's centre, status, access flag and last update.
    QCoro::Task<> debugDumpStudent(QString key);

private:
    QCoro::Task<StoredLearnerRows> upsertStudentsFromApiUnlocked(QList<QVariantMap> payloads, QString centreId);
    // ISO-8601 date or date-time written back in full; none for blank text; unparsable text as is.
    static std::optional<QString> normalizeDate(const QString &text);
};
