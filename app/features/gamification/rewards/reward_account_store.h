#pragma once

#include "database/db_write_lock.h"
#include "database/sqlite_database.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The device's store of reward accounts (table `rewards_account_cache`) and of the arcade
// operations held back for learners on the rewards scheme (`rewards_legacy_outbox`).
class RewardAccountStore
{
public:
    static const QString kScopeRequired;

    static RewardAccountStore &instance();

    // Creates both tables when missing; safe to run any number of times.
    static QCoro::Task<> ensureTables(SqliteExecutor db);

    // The scope key of an identity: compact JSON [user, tenant, centre or null]; a blank centre
    // is null. User and tenant are used as they are.
    static QString scopeKeyFor(const QString &userId, const QString &tenantId, const std::optional<QString> &centreId);
    // The scope key of a sync scope text, or none when the text is not a signed-in scope.
    static std::optional<QString> scopeKeyFromSyncScope(const std::optional<QString> &syncScope);

    // Inside the caller's transaction: whether the learner's operations under `ownerKey`
    // ("tenant:<id>") are held back: a cached reward account of that tenant or a held XP upload.
    static QCoro::Task<bool> isTenantBlocked(SqliteTransaction txn, QString studentSlug, QString ownerKey);
    // Whether the outbox holds a held XP upload of the learner (of that tenant when given).
    static QCoro::Task<bool> hasHeldXpMarker(SqliteTransaction txn, QString studentSlug,
                                             std::optional<QString> tenantId = std::nullopt);
    // Keeps an arcade cloud operation that must not be sent; holding it twice keeps the first copy.
    static QCoro::Task<> holdArcadeOperation(SqliteTransaction txn, QString operationId, QString ownerKey, QString payload,
                                             QString studentSlug);

    // Records that the learner's reward account needs an upgrade in that scope: a marker row
    // unless an account is stored for the scope, and the learner's unsent XP uploads of the same
    // scope held back. ArgumentError kScopeRequired unless `scopeKey` is a canonical scope key.
    QCoro::Task<> markUpgradeRequired(QString studentSlug, QString scopeKey, DbWriteScope scope = {});
    // The scope keys in which the learner was marked during this run.
    QSet<QString> heldScopes(const QString &studentSlug) const { return m_heldScopes.value(studentSlug); }

    // Tests: forgets the marks of this run.
    void resetForTesting() { m_heldScopes.clear(); }

private:
    RewardAccountStore() = default;

    QHash<QString, QSet<QString>> m_heldScopes;
};
