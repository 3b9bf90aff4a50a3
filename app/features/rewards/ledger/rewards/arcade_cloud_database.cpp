/*
 * Keeps a player's local arcade state in step with its cloud player through two SQLite tables, a
 * binding and an outbox. Binding a player queues its whole snapshot as the first operation, and
 * later changes are queued in the transaction that makes them. Pending operations are read oldest
 * first, and the cloud's record comes back with the ids it acknowledged. That record is written
 * over local rows only when the player's outbox is empty and its revision is not older than the
 * stored one. The helpers at the top each write one part of the record and leave commit and
 * rollback to the caller's transaction.
 */
#include "features/rewards/ledger/rewards/arcade_cloud_database.h"

#include "core/app_exception.h"
#include "data/database/local_database.h"
#include "data/database/arcade_rows.h"
#include "data/database/database_schema.h"
#include "data/database/progress_rows.h"
#include "data/database/db_values.h"
#include "features/rewards/ledger/progress_changes.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "core/utils/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QUuid>

#include <algorithm>

namespace {
const QString kBindings = QStringLiteral("arcade_cloud_bindings");
const QString kOutbox = QStringLiteral("arcade_cloud_outbox");
// Cosmetics share the arcade_game_progress table under this reserved game id. arcadeSnapshot takes
// the entry out of the games and applyCloudGames puts it back, so both have to use the same id or
// cosmetics would travel as an ordinary game.
const QString kCosmeticsGame = QStringLiteral("arcade_cosmetics");
// The `feature` value under which selected_files keeps the hangman file choice. It is written when
// a record is applied and read for the snapshot, so the two must match.
const QString kHangmanSettings = QStringLiteral("hangman_settings");
// personalPlayerId parses slugs with this prefix and updateArcadePlayerProfile builds them, so
// player 12 is "arcade_player:12" in both directions.
const QString kPersonalPrefix = QStringLiteral("arcade_player:");
const QString kForeignBinding = QStringLiteral("This saved player belongs to a different account or tenant.");
const QString kPlayerNotFound = QStringLiteral("Player not found for this parent.");
const QString kWrongRecord = QStringLiteral("The arcade cloud player record is not in the expected shape.");

// One JSON value as compact text (QJsonDocument only writes arrays and objects).
QString compactJson(const QJsonValue &value)
{
    // The value is wrapped in a one-element array and the outer brackets are cut off again. For
    // the string hi the array text is ["hi"], 6 bytes, and mid(1, 4) leaves the quoted "hi" with
    // any escaping intact.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

// Writes an ordered object by hand, member by member, because passing it through QJsonObject would
// sort its keys. Members that are ordered objects themselves are handled by recursion; all other
// values go to compactJson, so plain maps come out with sorted keys.
QString compactCloudValue(const QVariant &value)
{
    // The exact meta type decides the path, so an ordered object has to be stored with
    // QVariant::fromValue to be recognised here.
    if (value.metaType() != QMetaType::fromType<OrderedJsonObject>())
        return compactJson(QJsonValue::fromVariant(value));
    QStringList members;
    const OrderedJsonObject object = value.value<OrderedJsonObject>();
    for (const auto &[key, item] : object.entries())
        members.append(compactJson(key) + QLatin1Char(':') + compactCloudValue(item));
    return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
}

// Accepts only a real QVariantMap. A null, a list or an OrderedJsonObject is not a map here, even
// where QVariant might offer a conversion.
bool isMapValue(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap;
}

// The shape cosmetics have when there are none, used both for a record without cosmetics and for a
// snapshot of a player without a cosmetics row.
QVariantMap emptyCosmetics()
{
    return {{QStringLiteral("purchases"), QVariantMap()}, {QStringLiteral("equipped"), QVariantMap()}};
}

// The id of a personal player ("arcade_player:<n>"), none for a centre learner.
std::optional<qint64> personalPlayerId(const QString &studentSlug)
{
    if (!studentSlug.startsWith(kPersonalPrefix))
        return std::nullopt;
    // All of the text after the prefix must be a number. "arcade_player:12" gives 12, while
    // "arcade_player:" and "arcade_player:12a" give no id, and the steps meant for personal
    // players are then skipped.
    bool ok = false;
    const qint64 id = studentSlug.mid(kPersonalPrefix.size()).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// A record value bound as text; absent and null bind as SQL NULL.
QVariant nullableText(const QVariant &value)
{
    return dbvalues::isNone(value) ? QVariant() : QVariant(textOf(value));
}

// Refuses a record whose parts this device cannot read, before anything of it is applied.
void checkRecordShape(const QVariantMap &record)
{
    // An absent part passes and is read later as an empty map, but a part that is present must be
    // a map, so an explicit null is refused. Without this check toMap() would turn a wrong type
    // into an empty map and the apply steps would write that emptiness over local data.
    for (const QString &key : {QStringLiteral("summary"), QStringLiteral("games"), QStringLiteral("cosmetics"),
                               QStringLiteral("lessonRewards"), QStringLiteral("profile")}) {
        if (record.contains(key) && !isMapValue(record.value(key)))
            throw FormatException(kWrongRecord);
    }
    if (record.contains(QStringLiteral("achievements"))
        && record.value(QStringLiteral("achievements")).typeId() != QMetaType::QVariantList)
        throw FormatException(kWrongRecord);
    // Hangman is the one game whose document is opened while applying, to get its settings, so its
    // shape is checked too. Other game documents are stored as they come.
    const QVariantMap games = record.value(QStringLiteral("games")).toMap();
    if (games.contains(QStringLiteral("hangman")) && !isMapValue(games.value(QStringLiteral("hangman"))))
        throw FormatException(kWrongRecord);
}

// An empty map stands for "no row", so callers can read columns from the result without a separate
// test. The arguments are taken by value because a coroutine may still need them after the
// caller's temporaries are gone.
QCoro::Task<QVariantMap> firstRow(SqliteTransaction txn, QString sql, QVariantList args)
{
    const QList<QVariantMap> rows = co_await txn.rawQuery(std::move(sql), std::move(args));
    co_return rows.isEmpty() ? QVariantMap() : rows.first();
}

// Merges the cloud's XP totals into the learner's progress row. Game XP follows the cloud, lesson
// XP never drops below what the device holds, and the total is computed again from the two.
QCoro::Task<> applyCloudProgress(SqliteTransaction txn, QString studentSlug, QVariantMap summary)
{
    QVariantMap progress = ProgressRows::defaultStudentProgress(studentSlug);
    const QVariantMap stored =
        co_await firstRow(txn, QStringLiteral("SELECT * FROM student_progress WHERE student_slug = ? LIMIT 1"), {studentSlug});
    // Stored columns are laid over the defaults, so a learner without a row starts from the
    // defaults and an existing row keeps its columns that have nothing to do with XP.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        progress.insert(it.key(), it.value());
    // Read as the rest of the app reads it, so an older row's lesson XP is not lost here.
    progress = ProgressRows::normalizeStudentProgress(progress);
    // The larger lesson total wins. With 300 stored and 250 in the record, 300 stays; with 120
    // game XP from the cloud the new total is 420.
    const qint64 lessonXp = std::max(LocalDatabase::asInt(progress.value(QStringLiteral("xp_lesson_total"))),
                                     LocalDatabase::asInt(summary.value(QStringLiteral("lessonXp"))));
    const qint64 gameXp = LocalDatabase::asInt(summary.value(QStringLiteral("gameXp")));
    progress.insert(QStringLiteral("xp_game_total"), gameXp);
    progress.insert(QStringLiteral("xp_lesson_total"), lessonXp);
    // The sum saturates because plain signed addition of two very large totals would overflow,
    // which is undefined in C++.
    progress.insert(QStringLiteral("xp_total"), dbvalues::saturatingAdd(gameXp, lessonXp));
    // Replace writes the whole row anew, which is why the stored columns had to be copied into
    // `progress` first; a row with only the XP columns would lose the rest.
    co_await txn.insert(QStringLiteral("student_progress"), ProgressRows::normalizeStudentProgress(progress),
                        ConflictAlgorithm::Replace);
}

// Copies the summary's counters into arcade_stats. Unlike lesson XP they are not compared with the
// local values: the cloud's number is taken even when it is lower.
QCoro::Task<> applyCloudStats(SqliteTransaction txn, QString studentSlug, QVariantMap summary)
{
    QVariantMap stats;
    stats.insert(dbvalues::kStudentSlugColumn, studentSlug);
    // Only a personal player's slug yields an id. For other learners the column is left out of the
    // map, so an update does not touch it.
    if (const std::optional<qint64> playerId = personalPlayerId(studentSlug))
        stats.insert(QStringLiteral("arcade_player_id"), *playerId);
    const auto integer = [&summary](const char *key) { return LocalDatabase::asInt(summary.value(QLatin1String(key))); };
    stats.insert(QStringLiteral("xp"), integer("gameXp"));
    stats.insert(QStringLiteral("games_played"), integer("games"));
    stats.insert(QStringLiteral("words_completed"), integer("words"));
    stats.insert(QStringLiteral("streak"), integer("streak"));
    stats.insert(QStringLiteral("best_score"), integer("bestScore"));
    // Update first and insert only when no row matched, so columns of an existing row that are not
    // in `stats` keep their values. A replacing insert would reset them.
    const int updated = co_await txn.update(QStringLiteral("arcade_stats"), stats, QStringLiteral("student_slug = ?"),
                                            {studentSlug});
    if (updated == 0)
        co_await txn.insert(QStringLiteral("arcade_stats"), stats);
}

// Writes the record's games and cosmetics as JSON documents, one row per game id, and restores the
// hangman file choice. It undoes the split that arcadeSnapshot makes. Nothing is deleted for games
// the record does not name.
QCoro::Task<> applyCloudGames(SqliteTransaction txn, QString studentSlug, QVariantMap record)
{
    QVariantMap games = record.value(QStringLiteral("games")).toMap();
    QVariantMap cosmetics = record.contains(QStringLiteral("cosmetics")) ? record.value(QStringLiteral("cosmetics")).toMap()
                                                                         : emptyCosmetics();
    const QVariantMap lessonRewards = record.value(QStringLiteral("lessonRewards")).toMap();
    // The earned lesson rewards are folded into the cosmetics document as "lessonEarned", since
    // they have no row of their own. This happens after cosmetics is chosen, so the key is present
    // even when the record brought no cosmetics.
    cosmetics.insert(QStringLiteral("lessonEarned"), LocalDatabase::asInt(lessonRewards.value(QStringLiteral("earned"))));
    // Must come before the loop below, which writes each entry of `games`, cosmetics included, as
    // a row.
    games.insert(kCosmeticsGame, cosmetics);

    QList<QVariantMap> rows;
    for (auto it = games.cbegin(); it != games.cend(); ++it) {
        rows.append({{dbvalues::kStudentSlugColumn, studentSlug},
                     {QStringLiteral("game_id"), it.key()},
                     {QStringLiteral("data_json"), compactCloudValue(it.value())}});
    }
    co_await txn.insertAll(QStringLiteral("arcade_game_progress"), rows, ConflictAlgorithm::Replace);

    // The file choice is stored a second time in selected_files, where arcadeSnapshot reads it.
    // When the settings are missing or the file name is not a string, the choice already on the
    // device is left alone.
    const QVariant settings = games.value(QStringLiteral("hangman")).toMap().value(QStringLiteral("settings"));
    if (isMapValue(settings) && settings.toMap().value(QStringLiteral("file_name")).typeId() == QMetaType::QString) {
        const QVariantMap choice = settings.toMap();
        co_await txn.insert(QStringLiteral("selected_files"),
                            {{dbvalues::kStudentSlugColumn, studentSlug},
                             {QStringLiteral("feature"), kHangmanSettings},
                             {QStringLiteral("file_name"), choice.value(QStringLiteral("file_name"))},
                             {QStringLiteral("language"), nullableText(choice.value(QStringLiteral("language")))},
                             {QStringLiteral("updated_at"), LocalDatabase::localTimestamp()}},
                            ConflictAlgorithm::Replace);
    }
}

QCoro::Task<> applyCloudAchievements(SqliteTransaction txn, QString studentSlug, QVariantList codes)
{
    // An empty list means there is nothing to add, not that unlocked achievements should go. This
    // step only ever adds rows, so codes known to the device alone survive.
    if (codes.isEmpty())
        co_return;
    const QString now = LocalDatabase::localTimestamp();
    QList<QVariantMap> rows;
    for (const QVariant &code : codes) {
        // Each code gets a fresh row id even if the learner already holds it; the insert below
        // then drops that row, and its id is never stored.
        rows.append({{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                     {dbvalues::kStudentSlugColumn, studentSlug},
                     {QStringLiteral("code"), textOf(code)},
                     {QStringLiteral("unlocked_at"), now}});
    }
    // The unique index on learner and code keeps the first unlock time of a held achievement.
    co_await txn.insertAll(QStringLiteral("student_achievements"), rows, ConflictAlgorithm::Ignore);
}

QCoro::Task<> applyCloudProfile(SqliteTransaction txn, qint64 playerId, QVariantMap profile)
{
    // These three columns are written every time, so a profile that lacks one of them sets it to
    // NULL. The grade is different: it is touched only when the profile names it.
    QVariantMap values{{QStringLiteral("screen_name"), nullableText(profile.value(QStringLiteral("nickname")))},
                       {QStringLiteral("avatar"), nullableText(profile.value(QStringLiteral("avatar")))},
                       {QStringLiteral("language"), nullableText(profile.value(QStringLiteral("language")))}};
    if (profile.contains(QStringLiteral("schoolGrade")))
        values.insert(QStringLiteral("school_grade"), nullableText(profile.value(QStringLiteral("schoolGrade"))));
    co_await txn.update(QStringLiteral("arcade_players"), values, QStringLiteral("id = ?"), {playerId});
}

// The grade as the cloud takes it: an integer, or null when the stored text is not one.
QVariant cloudSchoolGrade(const QVariant &value)
{
    // Surrounding spaces are allowed but other text is not: " 5 " gives 5, while "Year 5" gives
    // null. The null is explicit, so the key still appears in the payload.
    bool ok = false;
    const qint64 grade = textOf(value).trimmed().toLongLong(&ok);
    return ok ? QVariant(grade) : QVariant::fromValue(nullptr);
}
} // namespace

ArcadeCloudOperation ArcadeCloudOperation::lessonSummary(qint64 lessonXp)
{
    return {{{QStringLiteral("type"), QStringLiteral("lessonSummary")}, {QStringLiteral("lessonXp"), lessonXp}}};
}

ArcadeCloudOperation ArcadeCloudOperation::achievements(const QStringList &codes)
{
    return {{{QStringLiteral("type"), QStringLiteral("achievements")},
             {QStringLiteral("codes"), QJsonArray::fromStringList(codes)}}};
}

ArcadeCloudOperation ArcadeCloudOperation::progress(const QString &gameId, const QVariantList &changes)
{
    return {{{QStringLiteral("type"), QStringLiteral("progress")},
             {QStringLiteral("gameId"), gameId},
             {QStringLiteral("changes"), QJsonArray::fromVariantList(changes)}}};
}

ArcadeCloudOperation ArcadeCloudOperation::round(const QString &gameId, const QString &eventId, int xp,
                                                 const QVariantMap &metrics, const QVariantList &changes)
{
    return {{{QStringLiteral("type"), QStringLiteral("round")},
             {QStringLiteral("gameId"), gameId},
             {QStringLiteral("eventId"), eventId},
             {QStringLiteral("xp"), xp},
             {QStringLiteral("metrics"), QJsonObject::fromVariantMap(metrics)},
             {QStringLiteral("changes"), QJsonArray::fromVariantList(changes)}}};
}

// The snapshot is wrapped with fromValue so that its type survives in the QVariant and
// compactCloudValue can keep the key order.
ArcadeCloudOperation ArcadeCloudOperation::import(const OrderedJsonObject &snapshot)
{
    return {{{QStringLiteral("type"), QStringLiteral("import")},
             {QStringLiteral("snapshot"), QVariant::fromValue(snapshot)}}};
}

ArcadeCloudOperation ArcadeCloudOperation::profile(const QVariantMap &profile)
{
    // The loop over the fixed key list sets the order and also filters: a key missing from
    // `profile` is skipped, and a key outside the list is not sent.
    OrderedJsonObject ordered;
    for (const QString &key : {QStringLiteral("nickname"), QStringLiteral("avatar"), QStringLiteral("language"),
                               QStringLiteral("schoolGrade")}) {
        if (profile.contains(key))
            ordered.insert(key, profile.value(key));
    }
    return {{{QStringLiteral("type"), QStringLiteral("profile")}, {QStringLiteral("profile"), QVariant::fromValue(ordered)}}};
}

QString ArcadeCloudOperation::toJson(const QString &id) const
{
    // QJsonObject sorts its keys; the document keeps "id" first and the entries in their order.
    QStringList members{compactJson(QStringLiteral("id")) + QLatin1Char(':') + compactJson(id)};
    // An entry called "id" is skipped because the id is already written; otherwise the key would
    // appear twice. For example, lessonSummary(40) with id a1 becomes
    // {"id":"a1","type":"lessonSummary","lessonXp":40}.
    for (const auto &[key, value] : entries) {
        if (key == QLatin1String("id"))
            continue;
        members.append(compactJson(key) + QLatin1Char(':') + compactCloudValue(value));
    }
    return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
}

QCoro::Task<> ArcadeCloudDatabase::ensureArcadeCloudTables(SqliteExecutor db)
{
    // The reward account tables belong to this setup because queueing and accepting both ask
    // RewardAccountStore whether the tenant is blocked.
    co_await RewardAccountStore::ensureTables(db);
    co_await db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS arcade_cloud_bindings ("
                                       "student_slug TEXT PRIMARY KEY, "
                                       "owner_key TEXT NOT NULL, "
                                       "remote_id TEXT NOT NULL, "
                                       "remote_revision INTEGER NOT NULL DEFAULT 0)"));
    // AUTOINCREMENT keeps SQLite from reusing a sequence number after acknowledged rows are
    // deleted, so ordering by `sequence` stays the order of queueing.
    co_await db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS arcade_cloud_outbox ("
                                       "sequence INTEGER PRIMARY KEY AUTOINCREMENT, "
                                       "id TEXT NOT NULL UNIQUE, "
                                       "student_slug TEXT NOT NULL, "
                                       "owner_key TEXT NOT NULL, "
                                       "remote_id TEXT NOT NULL, "
                                       "payload TEXT NOT NULL)"));
    // CREATE TABLE IF NOT EXISTS leaves an existing table as it is, so the column has to be added
    // separately. The test is needed because SQLite refuses to add a column twice, and the default
    // is needed because a NOT NULL column must have a value for rows already there.
    const QStringList columns = co_await db.tableColumns(QStringLiteral("arcade_cloud_bindings"));
    if (!columns.contains(QStringLiteral("remote_revision")))
        co_await db.execute(
            QStringLiteral("ALTER TABLE arcade_cloud_bindings ADD COLUMN remote_revision INTEGER NOT NULL DEFAULT 0"));
}

QCoro::Task<> ArcadeCloudDatabase::queueArcadeCloud(SqliteTransaction txn, QString studentSlug, ArcadeCloudOperation operation)
{
    const QList<QVariantMap> bindings = co_await txn.rawQuery(
        QStringLiteral("SELECT owner_key, remote_id FROM arcade_cloud_bindings WHERE student_slug = ? LIMIT 1"), {studentSlug});
    // An unbound player's progress reaches the cloud later, in its import snapshot.
    if (bindings.isEmpty())
        co_return;
    const QString ownerKey = bindings.first().value(QStringLiteral("owner_key")).toString();
    const QString remoteId = bindings.first().value(QStringLiteral("remote_id")).toString();
    // The same id goes into the payload and the row. acceptArcadeCloud deletes outbox rows by the
    // ids that were acknowledged, so the two must not differ.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString payload = operation.toJson(id);

    // The check and the write share the caller's transaction, so the operation lands in exactly
    // one place, held or in the outbox. Held operations do not count as waiting in
    // acceptArcadeCloud, which looks only at the outbox.
    if (co_await RewardAccountStore::isTenantBlocked(txn, studentSlug, ownerKey)) {
        co_await RewardAccountStore::holdArcadeOperation(txn, id, ownerKey, payload, studentSlug);
        co_return;
    }
    QVariantMap row;
    row.insert(QStringLiteral("id"), id);
    row.insert(QStringLiteral("student_slug"), studentSlug);
    // Owner and cloud player are copied into the row, so each operation carries the target it was
    // queued for.
    row.insert(QStringLiteral("owner_key"), ownerKey);
    row.insert(QStringLiteral("remote_id"), remoteId);
    row.insert(QStringLiteral("payload"), payload);
    co_await txn.insert(kOutbox, row);
}

// Prepares the tables and older statistics first, then checks, binds and queues the import in one
// transaction. A failure while reading the snapshot or queueing therefore leaves no binding behind
// without its import.
QCoro::Task<> ArcadeCloudDatabase::bindArcadeCloud(QString ownerKey, QString remoteId, QString studentSlug)
{
    LocalDatabase &helper = LocalDatabase::instance();
    SqliteDatabase db = co_await helper.database();
    co_await DatabaseSchema::ensureGameProgressTable(db);
    co_await DatabaseSchema::ensureGamificationTables(db);
    co_await DatabaseSchema::ensureSelectedFilesTable(db);
    // Adopts a personal player's older statistics rows, so the snapshot carries them.
    co_await ArcadeRows::getArcadeStatsForPlayer(std::nullopt, studentSlug);

    auto binding = db.transaction([ownerKey, remoteId, studentSlug](SqliteTransaction txn) -> QCoro::Task<> {
        const QList<QVariantMap> existing = co_await txn.rawQuery(
            QStringLiteral("SELECT owner_key, remote_id FROM arcade_cloud_bindings WHERE student_slug = ? LIMIT 1"),
            {studentSlug});
        // A repeated call with the same owner and cloud player ends here, before the insert, which
        // is what keeps a second import from being queued.
        if (!existing.isEmpty()) {
            if (existing.first().value(QStringLiteral("owner_key")).toString() == ownerKey
                && existing.first().value(QStringLiteral("remote_id")).toString() == remoteId)
                co_return;
            throw StateError(kForeignBinding);
        }
        // The binding has to be inserted before queueArcadeCloud runs, since that method looks it
        // up in this same transaction and queues nothing when it is absent. Revision 0 lets the
        // first record with a positive revision through.
        co_await txn.insert(kBindings, {{QStringLiteral("student_slug"), studentSlug},
                                        {QStringLiteral("owner_key"), ownerKey},
                                        {QStringLiteral("remote_id"), remoteId},
                                        {QStringLiteral("remote_revision"), 0}});
        const OrderedJsonObject snapshot = co_await arcadeSnapshot(txn, studentSlug);
        co_await queueArcadeCloud(txn, studentSlug, ArcadeCloudOperation::import(snapshot));
    });
    co_await std::move(binding);
}

QCoro::Task<std::optional<QVariantMap>> ArcadeCloudDatabase::arcadeCloudBinding(QString studentSlug)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await ensureArcadeCloudTables(db);
    // Reading a missing binding is an ordinary result and gives nullopt, not an error.
    const QList<QVariantMap> rows = co_await db.rawQuery(
        QStringLiteral("SELECT student_slug, owner_key, remote_id, remote_revision FROM arcade_cloud_bindings "
                       "WHERE student_slug = ? LIMIT 1"),
        {studentSlug});
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first();
}

QCoro::Task<QList<QVariantMap>> ArcadeCloudDatabase::arcadeCloudPending(QString studentSlug)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await ensureArcadeCloudTables(db);
    // Rows stay in the outbox after being read and leave only when acknowledged or retired. With
    // 45 queued, the first call returns 30, and the other 15 follow once those are acknowledged.
    co_return co_await db.rawQuery(
        QStringLiteral("SELECT sequence, id, student_slug, owner_key, remote_id, payload FROM arcade_cloud_outbox "
                       "WHERE student_slug = ? ORDER BY sequence ASC LIMIT 30"),
        {studentSlug});
}

// Gathers the player's rows from five tables into one document without writing anything. Because
// it reads through the caller's transaction, all parts describe the same moment.
QCoro::Task<OrderedJsonObject> ArcadeCloudDatabase::arcadeSnapshot(SqliteTransaction txn, QString studentSlug)
{
    const QVariantMap progress =
        co_await firstRow(txn, QStringLiteral("SELECT * FROM student_progress WHERE student_slug = ? LIMIT 1"), {studentSlug});
    const QVariantMap stats =
        co_await firstRow(txn, QStringLiteral("SELECT * FROM arcade_stats WHERE student_slug = ? LIMIT 1"), {studentSlug});

    QVariantMap games;
    const QList<QVariantMap> documents = co_await txn.rawQuery(
        QStringLiteral("SELECT game_id, data_json FROM arcade_game_progress WHERE student_slug = ?"), {studentSlug});
    for (const QVariantMap &row : documents)
        games.insert(textOf(row.value(QStringLiteral("game_id"))), ArcadeRows::decodeGameProgress(row));

    // The hangman file choice lives in selected_files, not in the game's document, so it is merged
    // in as "settings". A player with a choice but no saved hangman progress still gets a hangman
    // entry.
    const QVariantMap hangmanChoice = co_await firstRow(
        txn, QStringLiteral("SELECT file_name, language FROM selected_files WHERE student_slug = ? AND feature = ? LIMIT 1"),
        {studentSlug, kHangmanSettings});
    if (!hangmanChoice.isEmpty()) {
        QVariantMap hangman = games.value(QStringLiteral("hangman")).toMap();
        hangman.insert(QStringLiteral("settings"),
                       QVariantMap{{QStringLiteral("file_name"), hangmanChoice.value(QStringLiteral("file_name"))},
                                   {QStringLiteral("language"), hangmanChoice.value(QStringLiteral("language"))}});
        games.insert(QStringLiteral("hangman"), hangman);
    }
    // take() removes the cosmetics from `games` as it reads them, so they appear only in their own
    // section. This has to happen before `games` goes into the snapshot.
    const QVariant cosmetics = games.contains(kCosmeticsGame) ? games.take(kCosmeticsGame) : QVariant(emptyCosmetics());

    QVariantList achievements;
    const QList<QVariantMap> codes = co_await txn.rawQuery(
        QStringLiteral("SELECT code FROM student_achievements WHERE student_slug = ?"), {studentSlug});
    for (const QVariantMap &row : codes)
        achievements.append(textOf(row.value(QStringLiteral("code"))));

    OrderedJsonObject summary;
    // Game XP is kept in two tables that may differ, and the larger value is sent: 500 in
    // student_progress and 520 in arcade_stats gives 520.
    summary.insert(QStringLiteral("gameXp"), std::max(LocalDatabase::asInt(progress.value(QStringLiteral("xp_game_total"))),
                                                      LocalDatabase::asInt(stats.value(QStringLiteral("xp")))));
    summary.insert(QStringLiteral("lessonXp"), LocalDatabase::asInt(progress.value(QStringLiteral("xp_lesson_total"))));
    summary.insert(QStringLiteral("games"), LocalDatabase::asInt(stats.value(QStringLiteral("games_played"))));
    summary.insert(QStringLiteral("words"), LocalDatabase::asInt(stats.value(QStringLiteral("words_completed"))));
    summary.insert(QStringLiteral("streak"), LocalDatabase::asInt(stats.value(QStringLiteral("streak"))));
    summary.insert(QStringLiteral("bestScore"), LocalDatabase::asInt(stats.value(QStringLiteral("best_score"))));

    OrderedJsonObject snapshot;
    snapshot.insert(QStringLiteral("summary"), QVariant::fromValue(summary));
    snapshot.insert(QStringLiteral("cosmetics"), cosmetics);
    snapshot.insert(QStringLiteral("games"), games);
    snapshot.insert(QStringLiteral("achievements"), achievements);
    co_return snapshot;
}

// Runs its checks from cheapest refusal to full apply: blocked tenant, operations still waiting,
// older revision, wrong shape. The order matters, because each step relies on the ones before it.
QCoro::Task<bool> ArcadeCloudDatabase::acceptArcadeCloud(QString studentSlug, QVariantMap record, QStringList acknowledgedIds)
{
    LocalDatabase &helper = LocalDatabase::instance();
    SqliteDatabase db = co_await helper.database();
    co_await DatabaseSchema::ensureGamificationTables(db);
    co_await DatabaseSchema::ensureGameProgressTable(db);
    co_await DatabaseSchema::ensureArcadeStatsTable(db);
    co_await DatabaseSchema::ensureSelectedFilesTable(db);

    auto accept = db.transaction<bool>([studentSlug, record, acknowledgedIds](SqliteTransaction txn) -> QCoro::Task<bool> {
        const QVariantMap binding = co_await firstRow(
            txn, QStringLiteral("SELECT owner_key, remote_revision FROM arcade_cloud_bindings WHERE student_slug = ? LIMIT 1"),
            {studentSlug});
        // This comes before the acknowledged rows are removed, so a blocked learner's outbox is
        // left exactly as it was.
        if (!binding.isEmpty()
            && co_await RewardAccountStore::isTenantBlocked(txn, studentSlug,
                                                            binding.value(QStringLiteral("owner_key")).toString()))
            co_return false;

        // Acknowledged operations go first, so that the query below sees only what the cloud has
        // not yet confirmed. Matching on the slug as well keeps one player's acknowledgement from
        // removing another's row.
        for (const QString &id : acknowledgedIds)
            co_await txn.remove(kOutbox, QStringLiteral("student_slug = ? AND id = ?"), {studentSlug, id});
        const QList<QVariantMap> waiting = co_await txn.rawQuery(
            QStringLiteral("SELECT 1 AS waiting FROM arcade_cloud_outbox WHERE student_slug = ? LIMIT 1"), {studentSlug});
        // A record made before a waiting operation arrived lacks its effect. If the device has 150
        // game XP including a queued round of 30 and the record says 120, applying it would take
        // the 30 away. The removals above still stand when this returns false.
        if (!waiting.isEmpty())
            co_return false;

        // Only a lower revision is skipped. With 7 stored, a record at 6 changes nothing but
        // counts as taken, while 7 is applied again and 8 moves the binding forward.
        const qint64 revision = LocalDatabase::asInt(record.value(QStringLiteral("revision")));
        if (revision < LocalDatabase::asInt(binding.value(QStringLiteral("remote_revision"))))
            co_return true;

        // Checked before the first write from the record. An exception here also rolls back the
        // removal of acknowledged operations, so they remain queued.
        checkRecordShape(record);
        co_await txn.execute(QStringLiteral("UPDATE arcade_cloud_bindings SET remote_revision = ? WHERE student_slug = ?"),
                             {revision, studentSlug});
        const QVariantMap summary = record.value(QStringLiteral("summary")).toMap();
        co_await applyCloudProgress(txn, studentSlug, summary);
        co_await applyCloudStats(txn, studentSlug, summary);
        co_await applyCloudGames(txn, studentSlug, record);
        co_await applyCloudAchievements(txn, studentSlug, record.value(QStringLiteral("achievements")).toList());
        const std::optional<qint64> playerId = personalPlayerId(studentSlug);
        // A profile is applied only where there is a personal player's row to hold it; for other
        // learners it is ignored.
        if (playerId && isMapValue(record.value(QStringLiteral("profile"))))
            co_await applyCloudProfile(txn, *playerId, record.value(QStringLiteral("profile")).toMap());
        co_return true;
    });
    const bool taken = co_await std::move(accept);
    // Sent after the transaction has finished, so listeners that read the database see the new
    // rows. An older record that was skipped also leads here, since it returns true.
    if (taken)
        ProgressChanges::notify(studentSlug, true);
    co_return taken;
}

QCoro::Task<> ArcadeCloudDatabase::retireArcadeCloud(QString studentSlug)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await ensureArcadeCloudTables(db);
    // One transaction, so the queue and the player's row disappear together or not at all. A slug
    // without a personal id loses only its queue.
    auto retire = db.transaction([studentSlug](SqliteTransaction txn) -> QCoro::Task<> {
        co_await txn.remove(kOutbox, QStringLiteral("student_slug = ?"), {studentSlug});
        if (const std::optional<qint64> playerId = personalPlayerId(studentSlug))
            co_await txn.remove(QStringLiteral("arcade_players"), QStringLiteral("id = ?"), {*playerId});
    });
    co_await std::move(retire);
}

// Edits the row and queues the matching profile in one transaction. The queued profile is built
// from `values` alone, not from the stored row, so `values` has to carry each field the cloud
// should receive.
QCoro::Task<> ArcadeCloudDatabase::updateArcadePlayerProfile(qint64 playerId, qint64 parentId, QVariantMap values)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await ensureArcadeCloudTables(db);
    const QString studentSlug = kPersonalPrefix + QString::number(playerId);
    auto update = db.transaction([playerId, parentId, values, studentSlug](SqliteTransaction txn) -> QCoro::Task<> {
        // Column names are quoted as identifiers and every value is bound.
        const int changed = co_await txn.update(QStringLiteral("arcade_players"), values,
                                                QStringLiteral("id = ? AND parent_id = ?"), {playerId, parentId});
        // The parent id is part of the condition, so another parent's player matches no row. The
        // exception then rolls back before anything is queued.
        if (changed != 1)
            throw StateError(kPlayerNotFound);
        const QVariant avatar = values.value(QStringLiteral("avatar"));
        // Column names are translated to the cloud's names here, screen_name to nickname. A
        // missing avatar is sent as an empty string instead of null.
        QVariantMap profile{{QStringLiteral("nickname"), values.value(QStringLiteral("screen_name"))},
                            {QStringLiteral("avatar"), dbvalues::isNone(avatar) ? QVariant(QStringLiteral("")) : avatar},
                            {QStringLiteral("language"), values.value(QStringLiteral("language"))}};
        const QVariant grade = values.value(QStringLiteral("school_grade"));
        // Without a grade the key is left out altogether. A grade that is present but not a whole
        // number is sent as null.
        if (!dbvalues::isNone(grade))
            profile.insert(QStringLiteral("schoolGrade"), cloudSchoolGrade(grade));
        co_await queueArcadeCloud(txn, studentSlug, ArcadeCloudOperation::profile(profile));
    });
    co_await std::move(update);
    ProgressChanges::notify(studentSlug);
}
