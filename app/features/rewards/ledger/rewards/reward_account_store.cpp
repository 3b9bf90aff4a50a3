/*
 * Keeps verified reward accounts in the local database, one row per scope and learner, and tells
 * whether a learner is under the rewards system. save() compares a new account with the stored
 * one, writes the row and takes the learner's older queued operations out of circulation, all in
 * one transaction. A row without a payload is a marker: the learner is known to need the new
 * system, but no account is stored yet. read() finds the row for the current scope and verifies it
 * again. Held scopes and verified payloads are also kept in memory, shared by callers of
 * instance().
 */
#include "features/rewards/ledger/rewards/reward_account_store.h"

#include "backend/session/sync_scope.h"
#include "data/database/local_database.h"
#include "data/database/db_records.h"
#include "features/rewards/ledger/progress_changes.h"
#include "core/utils/exact_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>

namespace {
// save() builds owner keys with this prefix and isTenantBlocked() strips it again, so both depend
// on the same text.
const QString kTenantOwnerPrefix = QStringLiteral("tenant:");

// The row's learner: the payload's "studentSlug", else the row's entity id.
QString rowLearner(const QJsonObject &payload, const QVariant &entityId)
{
    const QJsonValue slug = payload.value(QStringLiteral("studentSlug"));
    // A missing or null slug falls back to the entity id, but an empty text doesn't. A slug stored
    // as the number 42 is compared as "42".
    if (!slug.isUndefined() && !slug.isNull())
        return slug.isString() ? slug.toString() : slug.toVariant().toString();
    return entityId.toString();
}

// The decoded payload of an outbox row, or none when it is not a JSON object.
std::optional<QJsonObject> outboxPayload(const QVariant &payloadJson)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payloadJson.toString().toUtf8(), &error);
    // A broken row gives none and no exception, so the loops over queue rows can skip it and go on
    // with the rest.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// The reward scope key a row was queued under, or none.
std::optional<QString> rowScopeKey(const QJsonObject &payload)
{
    const QJsonValue scope = payload.value(QStringLiteral("_syncScope"));
    // A row without a readable scope can't be tied to a user and tenant, so callers leave it
    // alone.
    if (!scope.isString())
        return std::nullopt;
    return RewardAccountStore::scopeKeyFromSyncScope(scope.toString());
}

// The elements of a canonical scope key.
QJsonArray scopeParts(const QString &scopeKey)
{
    // Expects a key that scopeKeyFor() made or scopeKeyFromSyncScope() confirmed: user at 0,
    // tenant at 1, centre or null at 2. The text isn't checked again here.
    return QJsonDocument::fromJson(scopeKey.toUtf8()).array();
}

bool neverHasRewardAccount(const QString &studentSlug)
{
    return studentSlug.isEmpty() || studentSlug == QLatin1String("arcade_guest")
           || studentSlug.startsWith(QLatin1String("arcade_player:"));
}

// Any fault, from bad JSON to a failed account check, becomes none. For save() that means there is
// nothing to compare with, so the new account replaces the row; for read() it means a state
// without a snapshot.
std::optional<RewardAccountSnapshot> verifyStoredPayload(const QString &payload, const QString &studentSlug,
                                                         const QString &tenantId)
{
    try {
        const std::optional<QVariant> document = ExactJson::parse(payload.toUtf8());
        if (!document || document->typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        return RewardAccountSnapshot::fromJson(document->toMap(), studentSlug, tenantId);
    } catch (...) {
        return std::nullopt;
    }
}

// Store items are left out because they may change while the revision stays the same. Two accounts
// are otherwise compared by their exact text.
QByteArray documentWithoutStoreItems(const RewardAccountSnapshot &snapshot)
{
    QVariantMap document = snapshot.toJson();
    document.remove(QStringLiteral("storeItems"));
    return ExactJson::write(document);
}

// Takes the base executor, so it can be called with the database as well as inside a transaction.
// The arguments are passed by value because the coroutine may be suspended while the caller's own
// variables go away.
QCoro::Task<bool> hasTable(SqliteExecutor db, QString name)
{
    const QList<QVariantMap> tables =
        co_await db.rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"), {name});
    co_return !tables.isEmpty();
}
} // namespace

// The first two messages go out as FormatException, for arguments that don't fit together; the
// other two go out as StateError, for a conflict with the stored account.
const QString RewardAccountStore::kScopeRequired = QStringLiteral("A signed-in learner scope is required.");
const QString RewardAccountStore::kOtherLearner = QStringLiteral("The rewards account belongs to another learner.");
const QString RewardAccountStore::kIdentityChanged
    = QStringLiteral("The rewards account changed identity. Reconciliation is required.");
const QString RewardAccountStore::kChangedWithoutRevision
    = QStringLiteral("The rewards account changed without a new revision.");

RewardAccountStore &RewardAccountStore::instance()
{
    static RewardAccountStore s_instance;
    return s_instance;
}

RewardAccountStore::RewardAccountStore() : m_scopeProvider(&RewardAccountStore::currentScopeKey) {}

// Clears what is held in memory and leaves the database tables alone. An empty provider brings
// back the default one.
void RewardAccountStore::resetForTesting(ScopeProvider scopeProvider)
{
    m_heldScopes.clear();
    m_verified.clear();
    m_scopeProvider = scopeProvider ? std::move(scopeProvider) : ScopeProvider(&RewardAccountStore::currentScopeKey);
}

// None when there is no sync scope or when it doesn't have the accepted form.
QCoro::Task<std::optional<QString>> RewardAccountStore::currentScopeKey()
{
    co_return scopeKeyFromSyncScope(co_await resolveCurrentSyncScope());
}

QCoro::Task<> RewardAccountStore::ensureTables(SqliteExecutor db)
{
    // The payload column may be null, which is how a marker is stored. The primary key gives a
    // scope and learner a single row, and IF NOT EXISTS makes it harmless that save() and read()
    // run this on each call.
    co_await db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS rewards_account_cache ("
                                       "scope_key TEXT NOT NULL, "
                                       "tenant_id TEXT NOT NULL, "
                                       "student_slug TEXT NOT NULL, "
                                       "payload TEXT, "
                                       "PRIMARY KEY (scope_key, student_slug))"));
    // The primary key is what lets holdArcadeOperation() ignore an operation that is already held.
    co_await db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS rewards_legacy_outbox ("
                                       "owner_key TEXT NOT NULL, "
                                       "student_slug TEXT NOT NULL, "
                                       "operation_id TEXT NOT NULL, "
                                       "payload TEXT NOT NULL, "
                                       "PRIMARY KEY (owner_key, student_slug, operation_id))"));
}

// Writes compact JSON with a fixed number of elements, such as ["u1","t1",null], because keys are
// compared as plain text here and in SQL. A blank centre becomes null; any other centre is kept
// untrimmed.
QString RewardAccountStore::scopeKeyFor(const QString &userId, const QString &tenantId, const std::optional<QString> &centreId)
{
    QJsonArray key{userId, tenantId};
    if (centreId && !centreId->trimmed().isEmpty())
        key.append(*centreId);
    else
        key.append(QJsonValue::Null);
    return QString::fromUtf8(QJsonDocument(key).toJson(QJsonDocument::Compact));
}

// Brings a sync scope into the form scopeKeyFor() writes: ["u1","t1"] becomes ["u1","t1",null],
// and elements after the third are dropped. A key already in that form comes back unchanged, which
// is how save() and markUpgradeRequired() test their argument.
std::optional<QString> RewardAccountStore::scopeKeyFromSyncScope(const std::optional<QString> &syncScope)
{
    if (!syncScope)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(syncScope->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray parts = document.array();
    // User and tenant must both be texts, and the next test refuses blank ones, so code that
    // splits a key later can read the first two elements directly.
    if (parts.size() < 2 || !parts.at(0).isString() || !parts.at(1).isString())
        return std::nullopt;
    const QString user = parts.at(0).toString();
    const QString tenant = parts.at(1).toString();
    if (user.trimmed().isEmpty() || tenant.trimmed().isEmpty())
        return std::nullopt;
    std::optional<QString> centre;
    if (parts.size() > 2) {
        const QJsonValue third = parts.at(2);
        if (third.isString())
            centre = third.toString();
        else if (!third.isNull())
            return std::nullopt;
    }
    return scopeKeyFor(user, tenant, centre);
}

QCoro::Task<bool> RewardAccountStore::isTenantBlocked(SqliteTransaction txn, QString studentSlug, QString ownerKey)
{
    // A parent's arcade player has no reward account.
    if (!ownerKey.startsWith(kTenantOwnerPrefix))
        co_return false;
    // For "tenant:t1" this leaves "t1".
    const QString tenantId = ownerKey.mid(kTenantOwnerPrefix.size());
    // Any row for this learner and tenant blocks, whichever user stored it and even if it is a
    // marker. The cache table has to exist already, since ensureTables() isn't called here.
    const QList<QVariantMap> cached = co_await txn.rawQuery(
        QStringLiteral("SELECT 1 AS found FROM rewards_account_cache WHERE student_slug = ? AND tenant_id = ? LIMIT 1"),
        {studentSlug, tenantId});
    if (!cached.isEmpty())
        co_return true;
    // Without a cache row, an upload that save() has set to 'rewards_held' is still evidence that
    // the learner is blocked.
    co_return co_await hasHeldXpMarker(txn, studentSlug, tenantId);
}

QCoro::Task<bool> RewardAccountStore::hasHeldXpMarker(SqliteTransaction txn, QString studentSlug,
                                                      std::optional<QString> tenantId)
{
    const QList<QVariantMap> tables = co_await txn.rawQuery(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'sync_queue'"));
    // The queue table isn't created by this class, so its absence is an ordinary case and means
    // that nothing is held.
    if (tables.isEmpty())
        co_return false;
    const QList<QVariantMap> rows = co_await txn.rawQuery(
        QStringLiteral("SELECT entity_id, payload_json FROM sync_queue WHERE op = 'XP_ADD' AND status = 'rewards_held'"));
    // Looks for the first held row that fits. Rows with unreadable JSON, another learner or an
    // unusable scope are passed over, not treated as errors.
    for (const QVariantMap &row : rows) {
        QJsonParseError error;
        const QJsonDocument document =
            QJsonDocument::fromJson(row.value(QStringLiteral("payload_json")).toString().toUtf8(), &error);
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
        // Without a tenant id, a held row from any tenant counts. The user in the key isn't
        // compared in either case.
        if (tenantId) {
            const QJsonArray parts = QJsonDocument::fromJson(key->toUtf8()).array();
            if (parts.at(1).toString() != *tenantId)
                continue;
        }
        co_return true;
    }
    co_return false;
}

// Runs in the caller's transaction, so the copy stands or falls with whatever else the caller does
// there. The target table must exist.
QCoro::Task<> RewardAccountStore::holdArcadeOperation(SqliteTransaction txn, QString operationId, QString ownerKey,
                                                      QString payload, QString studentSlug)
{
    QVariantMap row;
    row.insert(QStringLiteral("owner_key"), ownerKey);
    row.insert(QStringLiteral("student_slug"), studentSlug);
    row.insert(QStringLiteral("operation_id"), operationId);
    row.insert(QStringLiteral("payload"), payload);
    // Ignore keeps the copy that was stored first, so holding the same operation twice changes
    // nothing.
    co_await txn.insert(QStringLiteral("rewards_legacy_outbox"), row, ConflictAlgorithm::Ignore);
}

QCoro::Task<> RewardAccountStore::markUpgradeRequired(QString studentSlug, QString scopeKey, DbWriteScope scope)
{
    // Tested before the scope is remembered, so a key that isn't in canonical form leaves no trace
    // in m_heldScopes.
    if (scopeKeyFromSyncScope(scopeKey) != scopeKey)
        throw FormatException(kScopeRequired);
    // Remembered in memory before the database is touched, so read() can still report the hold if
    // the write or a later query fails.
    m_heldScopes[studentSlug].insert(scopeKey);
    co_await save(studentSlug, scopeKey, std::nullopt, scope);
}

// An empty snapshot stores a marker. The result is false when the stored account has a newer
// revision, in which case nothing is written, and true otherwise.
QCoro::Task<bool> RewardAccountStore::save(QString studentSlug, QString scopeKey,
                                           std::optional<RewardAccountSnapshot> snapshot, DbWriteScope scope)
{
    if (scopeKeyFromSyncScope(scopeKey) != scopeKey || neverHasRewardAccount(studentSlug))
        throw FormatException(kScopeRequired);
    const QJsonArray parts = scopeParts(scopeKey);
    const QString userId = parts.at(0).toString();
    const QString tenantId = parts.at(1).toString();
    // The key's tenant and the given learner must match the snapshot, so an account can't be filed
    // under somebody else's row.
    if (snapshot && (snapshot->tenantId() != tenantId || snapshot->requestedStudentId() != studentSlug))
        throw FormatException(kOtherLearner);

    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await ensureTables(db);
    // The text is written once, and the same text goes into the row and into m_verified, where
    // read() compares the two.
    const std::optional<QString> newPayload =
        snapshot ? std::optional<QString>(QString::fromUtf8(ExactJson::write(snapshot->toJson()))) : std::nullopt;
    // Shared because the lambdas hold copies of what they capture. It carries the second result
    // out of the transaction and stays false when the body leaves early.
    auto changed = std::make_shared<bool>(false);

    QCoro::Task<bool> locked = withDbWriteLock(
        [db, studentSlug, scopeKey, userId, tenantId, snapshot, newPayload, changed](DbWriteScope) -> QCoro::Task<bool> {
            // Reading the old row, comparing, writing and moving queued work share one transaction
            // under the write lock, so no other holder of the lock can change the row between the
            // comparison and the write.
            co_return co_await db.transaction<bool>([studentSlug, scopeKey, userId, tenantId, snapshot, newPayload,
                                                     changed](SqliteTransaction txn) -> QCoro::Task<bool> {
                const QList<QVariantMap> existing = co_await txn.rawQuery(
                    QStringLiteral("SELECT payload FROM rewards_account_cache WHERE scope_key = ? AND student_slug = ?"),
                    {scopeKey, studentSlug});
                const bool hadRow = !existing.isEmpty();
                const QVariant storedValue = hadRow ? existing.first().value(QStringLiteral("payload")) : QVariant();
                // A marker row has no payload, so it is treated here as if no account were stored,
                // and any valid snapshot may replace it.
                const std::optional<QString> stored =
                    storedValue.isValid() ? std::optional<QString>(storedValue.toString()) : std::nullopt;

                std::optional<QString> payload = newPayload;
                if (stored) {
                    if (!snapshot) {
                        // A marker never erases a stored account.
                        payload = stored;
                    } else if (const std::optional<RewardAccountSnapshot> current =
                                   verifyStoredPayload(*stored, studentSlug, tenantId)) {
                        // A stored account keeps its scheme, migration and account id for good. A
                        // difference in one of them throws before the row is written or a queue is
                        // touched.
                        if (current->schemeId() != snapshot->schemeId() || current->migrationId() != snapshot->migrationId()
                            || current->accountId() != snapshot->accountId())
                            throw StateError(kIdentityChanged);
                        // With revision 7 stored, 6 is turned away here, 8 replaces the row, and 7
                        // passes if it differs in nothing but store items; with any other
                        // difference it throws.
                        if (snapshot->revision() < current->revision())
                            co_return false;
                        if (snapshot->revision() == current->revision()
                            && documentWithoutStoreItems(*snapshot) != documentWithoutStoreItems(*current))
                            throw StateError(kChangedWithoutRevision);
                    }
                }
                // False for a marker on a marker, for a marker on a stored account and for an
                // identical text. New store items at the same revision do count as a change.
                const bool rowChanged = !hadRow || stored != payload;

                QVariantMap row;
                row.insert(QStringLiteral("scope_key"), scopeKey);
                row.insert(QStringLiteral("tenant_id"), tenantId);
                row.insert(QStringLiteral("student_slug"), studentSlug);
                row.insert(QStringLiteral("payload"), payload ? QVariant(*payload) : QVariant());
                // Replaces the row with the same scope and learner. It also runs when nothing
                // changed, as does the queue work below it.
                co_await txn.insert(QStringLiteral("rewards_account_cache"), row, ConflictAlgorithm::Replace);

                const QString ownerKey = kTenantOwnerPrefix + tenantId;
                // Moves the learner's waiting arcade operations into rewards_legacy_outbox. The
                // owner key names just the tenant, so operations queued by other users of that
                // tenant move too.
                if (co_await hasTable(txn, QStringLiteral("arcade_cloud_outbox"))) {
                    const QList<QVariantMap> operations = co_await txn.rawQuery(
                        QStringLiteral("SELECT id, payload FROM arcade_cloud_outbox WHERE student_slug = ? AND owner_key = ? "
                                       "ORDER BY sequence"),
                        {studentSlug, ownerKey});
                    for (const QVariantMap &operation : operations) {
                        const QString id = operation.value(QStringLiteral("id")).toString();
                        // Copied before the delete and inside the same transaction, so an
                        // operation isn't lost between the two tables. If it was already held, the
                        // insert is ignored and the delete still clears the outbox.
                        co_await holdArcadeOperation(txn, id, ownerKey, operation.value(QStringLiteral("payload")).toString(),
                                                     studentSlug);
                        co_await txn.execute(QStringLiteral("DELETE FROM arcade_cloud_outbox WHERE id = ? AND owner_key = ?"),
                                             {id, ownerKey});
                    }
                }

                if (co_await hasTable(txn, QStringLiteral("sync_queue"))) {
                    // Waiting and failed XP uploads get another status and stay in the queue.
                    // hasHeldXpMarker() and read() later look for exactly that status.
                    const QList<QVariantMap> uploads = co_await txn.rawQuery(
                        QStringLiteral("SELECT id, entity_id, payload_json FROM sync_queue "
                                       "WHERE op = 'XP_ADD' AND status IN ('pending', 'failed')"));
                    for (const QVariantMap &upload : uploads) {
                        const std::optional<QJsonObject> rowPayload = outboxPayload(upload.value(QStringLiteral("payload_json")));
                        if (!rowPayload)
                            continue;
                        const std::optional<QString> rowKey = rowScopeKey(*rowPayload);
                        if (!rowKey)
                            continue;
                        const QJsonArray rowParts = scopeParts(*rowKey);
                        // User and tenant must match, while the centre isn't compared: saving
                        // under ["u1","t1","c1"] also holds a row queued under ["u1","t1",null].
                        if (rowParts.at(0).toString() != userId || rowParts.at(1).toString() != tenantId)
                            continue;
                        if (rowLearner(*rowPayload, upload.value(QStringLiteral("entity_id"))) != studentSlug)
                            continue;
                        co_await txn.execute(QStringLiteral("UPDATE sync_queue SET status = 'rewards_held', "
                                                            "last_error = 'REWARDS_UPGRADE_REQUIRED' WHERE id = ?"),
                                             {upload.value(QStringLiteral("id"))});
                    }
                }
                *changed = rowChanged;
                co_return true;
            });
        },
        scope);
    const bool stored = co_await std::move(locked);
    // Filled once the transaction has finished, so a failed write leaves no entry behind. The
    // newline is an unambiguous separator, because JSON text escapes newlines and the scope key
    // therefore contains none.
    if (stored && snapshot)
        m_verified.insert(scopeKey + QLatin1Char('\n') + studentSlug, VerifiedPayload{*newPayload, *snapshot});
    // Sent after the transaction, so a listener that reads at once finds the new row. An unchanged
    // row sends nothing, which avoids needless refreshes.
    if (*changed)
        ProgressChanges::notify(studentSlug, true);
    co_return stored;
}

// None means that no hold is known for the learner. Otherwise the state has no snapshot, and its
// flag tells whether the hold lies outside the given scope: with A held, scope A gives false,
// while B or no scope gives true.
std::optional<RewardAccountState> RewardAccountStore::stateFromHeldScopes(const QString &studentSlug,
                                                                          const std::optional<QString> &scope) const
{
    const QSet<QString> held = m_heldScopes.value(studentSlug);
    if (held.isEmpty())
        return std::nullopt;
    return RewardAccountState{std::nullopt, !scope || !held.contains(*scope)};
}

std::optional<RewardAccountSnapshot> RewardAccountStore::verifiedPayload(const QString &scopeKey, const QString &studentSlug,
                                                                         const QString &payload)
{
    const QString cacheKey = scopeKey + QLatin1Char('\n') + studentSlug;
    const auto cached = m_verified.constFind(cacheKey);
    // The saved result counts only for exactly the same text, so a row that was changed in the
    // meantime is verified anew.
    if (cached != m_verified.cend() && cached->payload == payload)
        return cached->snapshot;
    std::optional<RewardAccountSnapshot> snapshot = verifyStoredPayload(payload, studentSlug, scopeParts(scopeKey).at(1).toString());
    if (snapshot)
        m_verified.insert(cacheKey, VerifiedPayload{payload, *snapshot});
    else
        m_verified.remove(cacheKey);
    return snapshot;
}

// None means that the learner is outside the rewards system. A state without a snapshot means that
// an account or hold exists but can't be shown, and its flag is true when that is down to the
// scope and not to the stored data.
QCoro::Task<std::optional<RewardAccountState>> RewardAccountStore::read(QString studentSlug, std::optional<QString> scopeKey)
{
    if (studentSlug == QLatin1String("arcade_guest") || studentSlug.startsWith(QLatin1String("arcade_player:")))
        co_return std::nullopt;
    std::optional<QString> scope = scopeKey;
    // A scope given by the caller is used as it is; the provider is asked when there is none.
    if (!scope)
        scope = co_await m_scopeProvider();

    std::exception_ptr failure;
    QList<QVariantMap> rows;
    try {
        SqliteDatabase db = co_await LocalDatabase::instance().database();
        co_await ensureTables(db);
        rows = co_await db.rawQuery(
            QStringLiteral("SELECT scope_key, payload FROM rewards_account_cache WHERE student_slug = ?"), {studentSlug});
        // Searched when the learner has no cache row in any scope. The scopes found go into
        // m_heldScopes, from which the answer is then formed.
        if (rows.isEmpty() && co_await hasTable(db, QStringLiteral("sync_queue"))) {
            const QList<QVariantMap> held = co_await db.rawQuery(QStringLiteral(
                "SELECT entity_id, payload_json FROM sync_queue WHERE op = 'XP_ADD' AND status = 'rewards_held'"));
            for (const QVariantMap &row : held) {
                const std::optional<QJsonObject> payload = outboxPayload(row.value(QStringLiteral("payload_json")));
                if (!payload || rowLearner(*payload, row.value(QStringLiteral("entity_id"))) != studentSlug)
                    continue;
                if (const std::optional<QString> key = rowScopeKey(*payload))
                    m_heldScopes[studentSlug].insert(*key);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A database error must not make a held learner look free: if a hold is known in memory,
        // it is the answer. Without one the error goes on to the caller, since none would wrongly
        // say that there is no account.
        if (!m_heldScopes.value(studentSlug).isEmpty())
            co_return stateFromHeldScopes(studentSlug, scope);
        std::rethrow_exception(failure);
    }
    if (rows.isEmpty())
        co_return stateFromHeldScopes(studentSlug, scope);

    const auto match = std::find_if(rows.cbegin(), rows.cend(), [&](const QVariantMap &row) {
        return scope && row.value(QStringLiteral("scope_key")).toString() == *scope;
    });
    // The learner has rows, but none for this scope, or no scope is known. The account stays
    // hidden, yet the learner still counts as blocked.
    if (!scope || match == rows.cend())
        co_return RewardAccountState{std::nullopt, true};
    const QVariant payload = match->value(QStringLiteral("payload"));
    // A marker's payload is null and so isn't a text. The scope is the right one, hence false.
    if (payload.typeId() != QMetaType::QString)
        co_return RewardAccountState{std::nullopt, false};
    std::optional<RewardAccountSnapshot> snapshot = verifiedPayload(*scope, studentSlug, payload.toString());
    if (!snapshot)
        co_return RewardAccountState{std::nullopt, false};
    // The scope may have changed while the queries were awaited, for example through another
    // sign-in. The provider is asked again, and on a difference the snapshot is withheld. A scope
    // fixed by the caller needs no second look.
    if (!scopeKey && co_await m_scopeProvider() != scope)
        co_return RewardAccountState{std::nullopt, true};
    co_return RewardAccountState{std::move(snapshot), false};
}

// Any state blocks, including a marker, an unreadable payload or an account from another scope. An
// error from read() is passed on and isn't turned into an answer.
QCoro::Task<bool> RewardAccountStore::isBlocked(QString studentSlug)
{
    const std::optional<RewardAccountState> state = co_await read(studentSlug);
    co_return state.has_value();
}
