// Arcade players, arcade statistics, game progress documents and game XP awards. Every change of
// a document and every award is queued for the arcade cloud inside the transaction that makes it.

#include "data/database/arcade_rows.h"

#include "data/database/local_database.h"
#include "data/database/database_schema.h"
#include "data/database/progress_rows.h"
#include "data/database/db_values.h"

#include "core/app_exception.h"
#include "data/database/database_hooks.h"
#include "core/utils/json_read.h"

#include <QJsonDocument>
#include <QUuid>

#include <algorithm>

namespace {
// Reads and writes the arcade's tables in the local database. The calls that open the database
// themselves first make sure the tables they touch exist. A game's progress document is kept as
// JSON text; a change reads and decodes it, hands it to the caller's callback and writes the
// result back, all on one transaction. recordArcadeXpAward widens that transaction to the award,
// the XP totals and the statistics, so they succeed or fail together. Listeners are told through
// DatabaseHooks only once the transaction is through.
const QString kGameProgress = QStringLiteral("arcade_game_progress");
const QString kStats = QStringLiteral("arcade_stats");
// Cosmetics live in the same table as the game documents, under this game id, but follow their own
// rules in writeGameProgressChange: blocked for learners on the rewards account, and not queued
// there.
const QString kCosmetics = QStringLiteral("arcade_cosmetics");
// A learner id made of this prefix and a number stands for an arcade player: "arcade_player:42" is
// the player with row id 42. getArcadeStatsForPlayer parses the number behind it.
const QString kPlayerPrefix = QStringLiteral("arcade_player:");

// A stored number; anything else (text included) counts as 0.
double numberOrZero(const QVariant &value)
{
    return isNumberVariant(value) ? value.toDouble() : 0.0;
}

// Strict on the type: the number 1 or the text "true" is not accepted, although QVariant::toBool
// alone would turn both into true.
bool isTrue(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool && value.toBool();
}

// The words a finished round adds to `words_completed`. A spelling_bee round reports its own
// count, held to 0..10, so 14 counts as 10 and -2 as 0. In the three games below a won round is
// worth one word and a lost one none. Other games add nothing.
qint64 wordsOfRound(const QString &gameId, const QVariantMap &metrics)
{
    if (gameId == QLatin1String("spelling_bee"))
        return std::clamp<qint64>(LocalDatabase::asInt(metrics.value(QStringLiteral("wordsCorrect"))), 0, 10);
    if (gameId == QLatin1String("hangman") || gameId == QLatin1String("dir_aziru_words")
        || gameId == QLatin1String("rocket_engine"))
        return isTrue(metrics.value(QStringLiteral("won"))) ? 1 : 0;
    return 0;
}

// Takes an executor so that getGameProgress can read through the connection while the writers read
// through their open transaction. A missing row and an undecodable one both give an empty map, so
// a change callback must be able to start from nothing.
QCoro::Task<QVariantMap> storedDocument(SqliteExecutor db, QString studentSlug, QString gameId)
{
    const QList<QVariantMap> rows = co_await db.rawQuery(
        QStringLiteral("SELECT * FROM arcade_game_progress WHERE student_slug = ? AND game_id = ? LIMIT 1"),
        {studentSlug, gameId});
    co_return rows.isEmpty() ? QVariantMap() : ArcadeRows::decodeGameProgress(rows.first());
}

// Stores the document as a whole. Nothing is merged with the stored one, so a key that a change
// callback leaves out of its result is gone afterwards.
QCoro::Task<> writeDocument(SqliteExecutor db, QString studentSlug, QString gameId, QVariantMap document)
{
    const QVariantMap row{{dbvalues::kStudentSlugColumn, studentSlug}, {QStringLiteral("game_id"), gameId}, {QStringLiteral("data_json"), dbvalues::jsonText(document)}};
    co_await db.insert(kGameProgress, row, ConflictAlgorithm::Replace);
}
} // namespace

QCoro::Task<qint64> ArcadeRows::insertArcadePlayer(QVariantMap player)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await DatabaseSchema::ensureArcadePlayersTable(db);
    const QString now = LocalDatabase::localTimestamp();
    const auto given = [&player](const QString &key) { return player.value(key); };
    // Missing and null values come back as an invalid variant instead of empty text. That keeps an
    // unknown school grade null in the row and lets the timestamps below recognise that they need
    // a default.
    const auto textOrNull = [&player](const QString &key) {
        const QVariant value = player.value(key);
        return value.isValid() && !value.isNull() ? QVariant(textOf(value)) : QVariant();
    };
    // An empty id is treated like a missing one, so the stored player has a cloud id either way.
    const QString cloudId = textOf(player.value(QStringLiteral("cloud_id")));
    QVariantMap row;
    row.insert(QStringLiteral("parent_id"), given(QStringLiteral("parent_id")));
    row.insert(QStringLiteral("cloud_id"), cloudId.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : cloudId);
    row.insert(QStringLiteral("screen_name"), given(QStringLiteral("screen_name")));
    row.insert(QStringLiteral("avatar"), given(QStringLiteral("avatar")));
    row.insert(QStringLiteral("language"), given(QStringLiteral("language")));
    row.insert(QStringLiteral("school_grade"), textOrNull(QStringLiteral("school_grade")));
    // Set here whatever the caller's map says under this key.
    row.insert(QStringLiteral("is_arcade_only"), 1);
    for (const QString &key : {QStringLiteral("created_at"), QStringLiteral("updated_at")}) {
        const QVariant value = textOrNull(key);
        // Both timestamps fall back to the same `now`, so a player created without them has equal
        // creation and update times.
        row.insert(key, value.isValid() ? value : QVariant(now));
    }
    co_return co_await db.insert(QStringLiteral("arcade_players"), row);
}

QCoro::Task<QList<QVariantMap>> ArcadeRows::getArcadePlayersByParent(qint64 parentId)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await DatabaseSchema::ensureArcadePlayersTable(db);
    // datetime() compares points in time rather than raw text, so "2024-05-01T10:00:00" and
    // "2024-05-01 10:00:00" rank as equal. Text it cannot read becomes NULL, which SQLite sorts
    // last in descending order.
    co_return co_await db.rawQuery(
        QStringLiteral("SELECT * FROM arcade_players WHERE parent_id = ? ORDER BY datetime(created_at) DESC"), {parentId});
}

// Stands in for a learner without a statistics row and is the starting point of the first award.
// It has only these five keys, while a stored row comes back with all its columns, so callers must
// not count on an id or a timestamp.
QVariantMap ArcadeRows::emptyStats()
{
    return QVariantMap{{QStringLiteral("games_played"), 0},
                       {QStringLiteral("words_completed"), 0},
                       {QStringLiteral("best_score"), 0},
                       {QStringLiteral("streak"), 0},
                       {QStringLiteral("xp"), 0}};
}

QCoro::Task<QVariantMap> ArcadeRows::getArcadeStatsForPlayer(std::optional<qint64> arcadePlayerId, QString studentSlug)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await DatabaseSchema::ensureArcadeStatsTable(db);
    // The table can hold rows whose learner id is empty text, as the adoption below shows.
    // Searching with an empty id would return one of those to a caller who named nobody.
    if (!arcadePlayerId && studentSlug.isEmpty())
        co_return emptyStats();
    // The lookup by learner id further down would miss rows that carry only a player id, so this
    // read may first write. For "arcade_player:7" the rows of player 7 with a null or empty
    // learner id receive that text; rows that already have one are left alone.
    if (!arcadePlayerId && studentSlug.startsWith(kPlayerPrefix)) {
        bool ok = false;
        const qint64 playerId = studentSlug.mid(kPlayerPrefix.size()).toLongLong(&ok);
        // A suffix that is no whole number adopts nothing, and the lookup goes on with the text as
        // given.
        if (ok) {
            co_await db.execute(QStringLiteral("UPDATE arcade_stats SET student_slug = ? WHERE arcade_player_id = ? "
                                               "AND (student_slug IS NULL OR student_slug = '')"),
                                {studentSlug, playerId});
        }
    }
    QList<QVariantMap> rows;
    if (arcadePlayerId)
        rows = co_await db.rawQuery(QStringLiteral("SELECT * FROM arcade_stats WHERE arcade_player_id = ? "
                                                   "ORDER BY datetime(updated_at) DESC LIMIT 1"),
                                    {*arcadePlayerId});
    else
        rows = co_await db.rawQuery(QStringLiteral("SELECT * FROM arcade_stats WHERE student_slug = ? "
                                                   "ORDER BY datetime(updated_at) DESC LIMIT 1"),
                                    {studentSlug});
    co_return rows.isEmpty() ? emptyStats() : rows.first();
}

QVariantMap ArcadeRows::decodeGameProgress(const QVariantMap &row)
{
    const QVariant data = row.value(QStringLiteral("data_json"));
    if (!data.isValid() || data.isNull())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(textOf(data).toUtf8(), &error);
    // A JSON array parses without error, so the object check is needed as well as the error check.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    return document.object().toVariantMap();
}

// The result is a snapshot read outside any transaction. To change a document, use the callback of
// updateGameProgress, which gets the current state, rather than editing this copy and writing it
// back.
QCoro::Task<QVariantMap> ArcadeRows::getGameProgress(QString studentSlug, QString gameId)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await DatabaseSchema::ensureGameProgressTable(db);
    co_return co_await storedDocument(db, studentSlug, gameId);
}

// Reads, changes and writes on the caller's transaction, so the document cannot move on between
// the read and the write. It creates no tables and notifies no listeners; updateGameProgress does
// both around it, and any other caller has to see to them itself.
QCoro::Task<> ArcadeRows::writeGameProgressChange(SqliteTransaction txn, QString studentSlug, QString gameId,
                                                  GameProgressChange change)
{
    if (gameId == kCosmetics) {
        const QList<QVariantMap> accounts = co_await txn.rawQuery(
            QStringLiteral("SELECT 1 FROM rewards_account_cache WHERE student_slug = ? LIMIT 1"), {studentSlug});
        // The held-marker check runs only when no account row is cached.
        bool onRewardsAccount = !accounts.isEmpty();
        if (!onRewardsAccount)
            onRewardsAccount = co_await DatabaseHooks::instance().hasHeldXpMarker(txn, studentSlug);
        // Thrown before the callback runs and before this call writes anything.
        if (onRewardsAccount)
            throw StateError(QStringLiteral("This learner uses the new rewards account. Legacy cosmetic changes are paused."));
    }
    const QVariantMap before = co_await storedDocument(txn, studentSlug, gameId);
    const QVariantMap after = change(before);
    // The queue entry is made on the same transaction as the write below, so neither can be kept
    // without the other. The hook gets both states, which is why the old document is held until
    // here.
    if (gameId != kCosmetics)
        co_await DatabaseHooks::instance().queueArcadeProgress(txn, studentSlug, gameId, before, after);
    co_await writeDocument(txn, studentSlug, gameId, after);
}

QCoro::Task<> ArcadeRows::updateGameProgress(QString studentSlug, QString gameId, GameProgressChange change)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await DatabaseSchema::ensureGameProgressTable(db);
    // Done before the transaction opens, because the cosmetics check inside it queries
    // `rewards_account_cache`.
    co_await DatabaseHooks::instance().ensureRewardAccountTables(db);

    // A plain transaction, no write lock: callers that hold the lock may call this as it is.
    auto writes = db.transaction([studentSlug, gameId, change](SqliteTransaction txn) -> QCoro::Task<> {
        co_await writeGameProgressChange(txn, studentSlug, gameId, change);
    });
    co_await std::move(writes);
    // A throwing callback or a failed write leaves through the await above, so listeners hear
    // nothing of a change that was rolled back.
    DatabaseHooks::instance().progressChanged(studentSlug);
}

QCoro::Task<StudentGameXpAwardResult> ArcadeRows::recordArcadeXpAward(QString eventId, QString gameId, QVariantMap metrics,
                                                                      QString studentSlug, GameProgressChange change,
                                                                      int xp)
{
    // The trimmed forms are used from here on, so " r1 " and "r1" are the same event and cannot
    // earn XP twice.
    const QString slug = studentSlug.trimmed();
    const QString event = eventId.trimmed();
    // Zero XP is accepted: such a round still counts in the statistics and updates the document.
    if (slug.isEmpty() || event.isEmpty() || xp < 0)
        co_return StudentGameXpAwardResult();

    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await DatabaseSchema::ensureGamificationTables(db);
    co_await DatabaseSchema::ensureStudentGameAwardsTable(db);
    co_await DatabaseSchema::ensureArcadeStatsTable(db);
    co_await DatabaseSchema::ensureGameProgressTable(db);
    // Called for its side effect, and the result is dropped. It gives the player's unassigned
    // statistics rows this learner id, so that the lookup by learner id in the transaction finds
    // them instead of starting a new row from zero.
    if (slug.startsWith(kPlayerPrefix))
        co_await getArcadeStatsForPlayer(std::nullopt, slug);
    // Taken once, so the award, the statistics and the document's "last_played" carry the same
    // time.
    const QString awardedAt = LocalDatabase::localTimestamp();

    // A plain transaction, no write lock: callers that hold the lock may call this as it is.
    auto record = db.transaction<StudentGameXpAwardResult>(
        [slug, event, gameId, metrics, change, xp, awardedAt](SqliteTransaction txn) -> QCoro::Task<StudentGameXpAwardResult> {
            const QList<QVariantMap> progressRows = co_await txn.rawQuery(
                QStringLiteral("SELECT * FROM student_progress WHERE student_slug = ? LIMIT 1"), {slug});
            const QVariantMap working = progressRows.isEmpty() ? ProgressRows::defaultStudentProgress(slug)
                                                               : ProgressRows::normalizeStudentProgress(progressRows.first());
            // Written before the duplicate check, so a learner has a normalized progress row even
            // if the event turns out to be recorded already.
            co_await txn.insert(QStringLiteral("student_progress"), working, ConflictAlgorithm::Replace);

            // For learner "ada", game "hangman" and event "r1" this gives "ada::hangman::r1". The
            // lookup below also accepts the bare event id, so an award stored under either form
            // blocks a second one.
            const QString awardId = slug + QStringLiteral("::") + gameId + QStringLiteral("::") + event;
            const QList<QVariantMap> earlier = co_await txn.rawQuery(
                QStringLiteral("SELECT id FROM student_game_awards WHERE student_slug = ? AND game_id = ? "
                               "AND (id = ? OR id = ?) LIMIT 1"),
                {slug, gameId, event, awardId});
            // Leaves before the callback is called, so a repeated event changes neither XP,
            // statistics nor the document.
            if (!earlier.isEmpty())
                co_return StudentGameXpAwardResult{false};

            const qint64 lesson = LocalDatabase::asInt(working.value(QStringLiteral("xp_lesson_total")));
            const QList<QVariantMap> statsRows = co_await txn.rawQuery(
                QStringLiteral("SELECT * FROM arcade_stats WHERE student_slug = ? LIMIT 1"), {slug});
            const QVariantMap stats = statsRows.isEmpty() ? emptyStats() : statsRows.first();
            // Game XP is kept in both the progress row and the statistics, and the higher figure
            // wins. With 120 in progress and 150 in statistics, `game` is 150, and an award of 20
            // writes 170 to both, which brings them back in step.
            const qint64 game = std::max(LocalDatabase::asInt(working.value(QStringLiteral("xp_game_total"))),
                                         LocalDatabase::asInt(stats.value(QStringLiteral("xp"))));
            const qint64 total = LocalDatabase::asInt(working.value(QStringLiteral("xp_total")));

            QVariantMap award;
            award.insert(QStringLiteral("id"), awardId);
            award.insert(dbvalues::kStudentSlugColumn, slug);
            award.insert(QStringLiteral("game_id"), gameId);
            award.insert(QStringLiteral("xp_awarded"), xp);
            award.insert(QStringLiteral("awarded_at"), awardedAt);
            award.insert(QStringLiteral("metrics_json"), dbvalues::jsonText(metrics));
            co_await txn.insert(QStringLiteral("student_game_awards"), award);

            // Starts from the full row because Replace puts a new row in place of the old one; a
            // column left out here would lose its value.
            QVariantMap progress = working;
            // The total is first raised to at least lesson plus game XP. With a total of 400,
            // lesson XP 300, game XP 150 and an award of 20, it becomes max(400, 450) + 20 = 470.
            // A total that is already higher is kept and only grows by the award.
            progress.insert(QStringLiteral("xp_total"), std::max(total, lesson + game) + xp);
            progress.insert(QStringLiteral("xp_game_total"), game + xp);
            co_await txn.insert(QStringLiteral("student_progress"), progress, ConflictAlgorithm::Replace);

            const bool won = isTrue(metrics.value(QStringLiteral("won")));
            QVariantMap next;
            next.insert(dbvalues::kStudentSlugColumn, slug);
            next.insert(QStringLiteral("games_played"), LocalDatabase::asInt(stats.value(QStringLiteral("games_played"))) + 1);
            next.insert(QStringLiteral("words_completed"),
                        LocalDatabase::asInt(stats.value(QStringLiteral("words_completed"))) + wordsOfRound(gameId, metrics));
            // Never falls below the stored best: a round of 65 against 80 leaves 80. A score that
            // arrives as text counts as 0.
            next.insert(QStringLiteral("best_score"),
                        std::max(numberOrZero(metrics.value(QStringLiteral("score"))),
                                 numberOrZero(stats.value(QStringLiteral("best_score")))));
            // A win turns a streak of 4 into 5. Any round whose metrics lack a boolean true under
            // "won" resets it to 0, including rounds of games that do not report a win at all.
            next.insert(QStringLiteral("streak"), won ? LocalDatabase::asInt(stats.value(QStringLiteral("streak"))) + 1 : 0);
            next.insert(QStringLiteral("xp"), game + xp);
            next.insert(QStringLiteral("updated_at"), awardedAt);
            // `next` names only the columns it changes, so an update leaves others, such as the
            // player id, as they were.
            if (statsRows.isEmpty())
                co_await txn.insert(kStats, next);
            else
                co_await txn.update(kStats, next, QStringLiteral("student_slug = ?"), {slug});

            const QVariantMap before = co_await storedDocument(txn, slug, gameId);
            QVariantMap after = change(before);
            co_await DatabaseHooks::instance().queueArcadeRound(txn, slug, gameId, event, xp, metrics, before, after);
            // Both keys are set after queueing, so the queued document does not carry this round's
            // values for them. They also overwrite anything the callback stored under the same
            // names.
            after.insert(QStringLiteral("last_played"), awardedAt);
            after.insert(QStringLiteral("last_metrics"), metrics);
            co_await writeDocument(txn, slug, gameId, after);
            co_return StudentGameXpAwardResult{true};
        });
    const StudentGameXpAwardResult result = co_await std::move(record);
    // A refused or repeated award changed no XP, so listeners are not woken for it.
    if (result.applied)
        DatabaseHooks::instance().progressChanged(slug);
    co_return result;
}
