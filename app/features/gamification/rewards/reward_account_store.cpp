/*
 * Keeps the local record of which learners have a reward account, and holds back older XP work for
 * them. Learners are filed under a scope key, a compact JSON array of user, tenant and centre,
 * which is compared as plain text and so must be in one fixed form. The lookups and the outbox
 * insert run inside the caller's transaction and expect the reward tables to exist, while marking
 * a learner takes the write lock, creates the tables and opens its own transaction. The status
 * that marking writes to the sync queue is the one the held-marker lookup searches for.
 */
#include "features/gamification/rewards/reward_account_store.h"

#include "database/db_helper.h"
#include "database/db_records.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {
const QString kTenantOwnerPrefix = QStringLiteral("tenant:");

// The row's learner: the payload's "studentSlug", else the row's entity id.
QString rowLearner(const QJsonObject &payload, const QVariant &entityId)
{
    // Only a missing or null slug falls back to the entity id; an empty string counts as the slug.
    // A numeric slug such as 12 is compared as the text "12".
    const QJsonValue slug = payload.value(QStringLiteral("studentSlug"));
    if (!slug.isUndefined() && !slug.isNull())
        return slug.isString() ? slug.toString() : slug.toVariant().toString();
    return entityId.toString();
}
} // namespace

const QString RewardAccountStore::kScopeRequired = QStringLiteral("A signed-in learner scope is required.");

RewardAccountStore &RewardAccountStore::instance()
{
    static RewardAccountStore s_instance;
    return s_instance;
}

QCoro::Task<> RewardAccountStore::ensureTables(SqliteExecutor db)
{
    // The payload may be null: such a row records that the learner has a reward account whose
    // contents are not cached yet.
    co_await db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS rewards_account_cache ("
                                       "scope_key TEXT NOT NULL, "
                                       "tenant_id TEXT NOT NULL, "
                                       "student_slug TEXT NOT NULL, "
                                       "payload TEXT, "
                                       "PRIMARY KEY (scope_key, student_slug))"));
    // The three-part key lets holdArcadeOperation repeat an insert without creating a second row.
    co_await db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS rewards_legacy_outbox ("
                                       "owner_key TEXT NOT NULL, "
                                       "student_slug TEXT NOT NULL, "
                                       "operation_id TEXT NOT NULL, "
                                       "payload TEXT NOT NULL, "
                                       "PRIMARY KEY (owner_key, student_slug, operation_id))"));
}

// Writes three elements in each case, so that equal scopes give equal text and the tenant can be
// read at index 1.
QString RewardAccountStore::scopeKeyFor(const QString &userId, const QString &tenantId, const std::optional<QString> &centreId)
{
    QJsonArray key{userId, tenantId};
    // A blank centre becomes null: user "u1", tenant "t1" and centre " " give ["u1","t1",null]. A
    // centre with other characters is kept as it is, outer spaces included.
    if (centreId && !centreId->trimmed().isEmpty())
        key.append(*centreId);
    else
        key.append(QJsonValue::Null);
    return QString::fromUtf8(QJsonDocument(key).toJson(QJsonDocument::Compact));
}

// Brings a sync scope into the fixed form by parsing and rebuilding it. None for text that is not
// a JSON array, or whose user or tenant is missing, blank or not a string.
std::optional<QString> RewardAccountStore::scopeKeyFromSyncScope(const std::optional<QString> &syncScope)
{
    if (!syncScope)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(syncScope->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray parts = document.array();
    if (parts.size() < 2 || !parts.at(0).isString() || !parts.at(1).isString())
        return std::nullopt;
    const QString user = parts.at(0).toString();
    const QString tenant = parts.at(1).toString();
    if (user.trimmed().isEmpty() || tenant.trimmed().isEmpty())
        return std::nullopt;
    std::optional<QString> centre;
    // A scope of two parts gives the same key as one with a null centre. A third part that is
    // neither string nor null rejects the scope, and parts after the third are dropped.
    if (parts.size() > 2) {
        const QJsonValue third = parts.at(2);
        if (third.isString())
            centre = third.toString();
        else if (!third.isNull())
            return std::nullopt;
    }
    return scopeKeyFor(user, tenant, centre);
}

// Looks in the account cache first and turns to the sync queue only when the cache has no row for
// this learner and tenant.
QCoro::Task<bool> RewardAccountStore::isTenantBlocked(SqliteTransaction txn, QString studentSlug, QString ownerKey)
{
    // A parent's arcade player has no reward account.
    if (!ownerKey.startsWith(kTenantOwnerPrefix))
        co_return false;
    // "tenant:t1" becomes "t1".
    const QString tenantId = ownerKey.mid(kTenantOwnerPrefix.size());
    // The row may belong to any user or centre of the tenant, and one with a null payload counts
    // too.
    const QList<QVariantMap> cached = co_await txn.rawQuery(
        QStringLiteral("SELECT 1 AS found FROM rewards_account_cache WHERE student_slug = ? AND tenant_id = ? LIMIT 1"),
        {studentSlug, tenantId});
    if (!cached.isEmpty())
        co_return true;
    co_return co_await hasHeldXpMarker(txn, studentSlug, tenantId);
}

// Without a tenant id, a held row of any tenant counts for the learner.
QCoro::Task<bool> RewardAccountStore::hasHeldXpMarker(SqliteTransaction txn, QString studentSlug,
                                                      std::optional<QString> tenantId)
{
    // The queue table may not exist in this database, and selecting from a missing table would be
    // an error.
    const QList<QVariantMap> tables = co_await txn.rawQuery(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'sync_queue'"));
    if (tables.isEmpty())
        co_return false;
    const QList<QVariantMap> rows = co_await txn.rawQuery(
        QStringLiteral("SELECT entity_id, payload_json FROM sync_queue WHERE op = 'XP_ADD' AND status = 'rewards_held'"));
    for (const QVariantMap &row : rows) {
        QJsonParseError error;
        const QJsonDocument document =
            QJsonDocument::fromJson(row.value(QStringLiteral("payload_json")).toString().toUtf8(), &error);
        // A row whose payload cannot be read names no learner or scope, so it is passed over and
        // the search goes on.
        if (error.error != QJsonParseError::NoError || !document.isObject())
            continue;
        const QJsonObject payload = document.object();
        if (rowLearner(payload, row.value(QStringLiteral("entity_id"))) != studentSlug)
            continue;
        const QJsonValue scope = payload.value(QStringLiteral("_syncScope"));
        if (!scope.isString())
            continue;
        const std::optional<QString> key = scopeKeyFromSyncScope(scope.toString());
        if (!key)
            continue;
        if (tenantId) {
            const QJsonArray parts = QJsonDocument::fromJson(key->toUtf8()).array();
            // Index 1 exists because the key was just rebuilt by scopeKeyFor.
            if (parts.at(1).toString() != *tenantId)
                continue;
        }
        co_return true;
    }
    co_return false;
}

QCoro::Task<> RewardAccountStore::holdArcadeOperation(SqliteTransaction txn, QString operationId, QString ownerKey,
                                                      QString payload, QString studentSlug)
{
    QVariantMap row;
    row.insert(QStringLiteral("owner_key"), ownerKey);
    row.insert(QStringLiteral("student_slug"), studentSlug);
    row.insert(QStringLiteral("operation_id"), operationId);
    row.insert(QStringLiteral("payload"), payload);
    // Repeating an operation id for the same owner and learner keeps the first payload and is no
    // error.
    co_await txn.insert(QStringLiteral("rewards_legacy_outbox"), row, ConflictAlgorithm::Ignore);
}

// Records that this learner's account needs the upgrade and takes the queued XP rows of the same
// scope out of the pending and failed states.
QCoro::Task<> RewardAccountStore::markUpgradeRequired(QString studentSlug, QString scopeKey, DbWriteScope scope)
{
    // The key must already be in the fixed form, not merely readable: ["u1","t1"] would be rebuilt
    // with a null centre, differ from the input and be refused. This check also guarantees the
    // tenant element read below.
    if (scopeKeyFromSyncScope(scopeKey) != scopeKey)
        throw ArgumentError(kScopeRequired);
    // Set before the first suspension, so the scope is held in memory while the database write is
    // still waiting for the lock.
    m_heldScopes[studentSlug].insert(scopeKey);
    const QString tenantId = QJsonDocument::fromJson(scopeKey.toUtf8()).array().at(1).toString();
    QCoro::Task<> write = withDbWriteLock(
        [studentSlug, scopeKey, tenantId](DbWriteScope) -> QCoro::Task<> {
            SqliteDatabase db = co_await DBHelper::instance().database();
            // The marker insert below needs the table, so it is created first, under the same
            // write lock.
            co_await ensureTables(db);
            QCoro::Task<> save = db.transaction([studentSlug, scopeKey, tenantId](SqliteTransaction txn) -> QCoro::Task<> {
                QVariantMap marker;
                marker.insert(QStringLiteral("scope_key"), scopeKey);
                marker.insert(QStringLiteral("tenant_id"), tenantId);
                marker.insert(QStringLiteral("student_slug"), studentSlug);
                marker.insert(QStringLiteral("payload"), QVariant());
                // Ignore keeps a row that is already there, so a cached account payload is not
                // replaced by the null marker.
                co_await txn.insert(QStringLiteral("rewards_account_cache"), marker, ConflictAlgorithm::Ignore);

                const QList<QVariantMap> tables = co_await txn.rawQuery(
                    QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'sync_queue'"));
                // Without a queue there are no rows to hold, and the marker has already been
                // inserted.
                if (tables.isEmpty())
                    co_return;
                // Rows in any other status are left alone, including those already held, so
                // running this again changes nothing more.
                const QList<QVariantMap> rows = co_await txn.rawQuery(
                    QStringLiteral("SELECT id, entity_id, payload_json FROM sync_queue "
                                   "WHERE op = 'XP_ADD' AND status IN ('pending', 'failed')"));
                for (const QVariantMap &row : rows) {
                    QJsonParseError error;
                    const QJsonDocument document =
                        QJsonDocument::fromJson(row.value(QStringLiteral("payload_json")).toString().toUtf8(), &error);
                    if (error.error != QJsonParseError::NoError || !document.isObject())
                        continue;
                    const QJsonObject payload = document.object();
                    const QJsonValue rowScope = payload.value(QStringLiteral("_syncScope"));
                    // The row's scope is brought into the fixed form before the comparison, so a
                    // row stored with a two-part scope still matches its key.
                    if (!rowScope.isString() || scopeKeyFromSyncScope(rowScope.toString()) != scopeKey)
                        continue;
                    if (rowLearner(payload, row.value(QStringLiteral("entity_id"))) != studentSlug)
                        continue;
                    // The row and its payload stay in the queue; only the status and the error
                    // text change, so hasHeldXpMarker can still read the learner and scope from
                    // it.
                    co_await txn.execute(QStringLiteral("UPDATE sync_queue SET status = 'rewards_held', "
                                                        "last_error = 'REWARDS_UPGRADE_REQUIRED' WHERE id = ?"),
                                         {row.value(QStringLiteral("id"))});
                }
            });
            co_await std::move(save);
        },
        scope);
    co_await std::move(write);
}
