/*
 * Records arcade progress in SQLite as JSON operations. A caller builds an operation with one of
 * the factories and passes it, with its open transaction, to queueArcadeCloud, which looks up the
 * player's binding, gives the operation an id and writes it either to the outbox or to the held
 * operations of RewardAccountStore. ensureArcadeCloudTables has to have run before that, because
 * queueing reads and writes the tables it creates.
 */
#include "arcade/cloud/arcade_cloud_database.h"

#include "features/gamification/rewards/reward_account_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace {
// One JSON value as compact text (QJsonDocument only writes arrays and objects).
QString compactJson(const QJsonValue &value)
{
    // The value travels as the only element of an array, and the brackets are cut off again: the
    // text abc becomes ["abc"] and then "abc". Both brackets are single bytes, so cutting before
    // the UTF-8 decoding splits no character.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}
} // namespace

ArcadeCloudOperation ArcadeCloudOperation::lessonSummary(qint64 lessonXp)
{
    return {{{QStringLiteral("type"), QStringLiteral("lessonSummary")}, {QStringLiteral("lessonXp"), lessonXp}}};
}

ArcadeCloudOperation ArcadeCloudOperation::achievements(const QStringList &codes)
{
    // An empty list still makes an operation, with "codes":[].
    return {{{QStringLiteral("type"), QStringLiteral("achievements")},
             {QStringLiteral("codes"), QJsonArray::fromStringList(codes)}}};
}

QString ArcadeCloudOperation::toJson(const QString &id) const
{
    // QJsonObject sorts its keys; the document keeps "id" first and the entries in their order.
    QStringList members{compactJson(QStringLiteral("id")) + QLatin1Char(':') + compactJson(id)};
    // An entry named "id" is skipped, so the document never carries a second id. With id "x",
    // lessonSummary(40) gives {"id":"x","type":"lessonSummary","lessonXp":40}.
    for (const auto &[key, value] : entries) {
        if (key == QLatin1String("id"))
            continue;
        members.append(compactJson(key) + QLatin1Char(':') + compactJson(value));
    }
    return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
}

QCoro::Task<> ArcadeCloudDatabase::ensureArcadeCloudTables(SqliteExecutor db)
{
    co_await RewardAccountStore::ensureTables(db);
    co_await db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS arcade_cloud_bindings ("
                                       "student_slug TEXT PRIMARY KEY, "
                                       "owner_key TEXT NOT NULL, "
                                       "remote_id TEXT NOT NULL, "
                                       "remote_revision INTEGER NOT NULL DEFAULT 0)"));
    // AUTOINCREMENT never reuses a number, so sequence keeps the order of queueing even after rows
    // are deleted.
    co_await db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS arcade_cloud_outbox ("
                                       "sequence INTEGER PRIMARY KEY AUTOINCREMENT, "
                                       "id TEXT NOT NULL UNIQUE, "
                                       "student_slug TEXT NOT NULL, "
                                       "owner_key TEXT NOT NULL, "
                                       "remote_id TEXT NOT NULL, "
                                       "payload TEXT NOT NULL)"));
    // CREATE TABLE IF NOT EXISTS leaves an existing table as it is, so the column needs its own
    // check; adding it twice would be an SQL error. The default gives existing rows revision 0,
    // which SQLite requires for a NOT NULL column added later.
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
    // The same id goes into the payload and the row's id column, so a stored row and its document
    // can be matched.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString payload = operation.toJson(id);

    if (co_await RewardAccountStore::isTenantBlocked(txn, studentSlug, ownerKey)) {
        co_await RewardAccountStore::holdArcadeOperation(txn, id, ownerKey, payload, studentSlug);
        co_return;
    }
    // The row copies the owner and remote id of the binding as it is now, so a later change of the
    // binding leaves it untouched. sequence is left out for SQLite to assign.
    QVariantMap row;
    row.insert(QStringLiteral("id"), id);
    row.insert(QStringLiteral("student_slug"), studentSlug);
    row.insert(QStringLiteral("owner_key"), ownerKey);
    row.insert(QStringLiteral("remote_id"), remoteId);
    row.insert(QStringLiteral("payload"), payload);
    co_await txn.insert(QStringLiteral("arcade_cloud_outbox"), row);
}
