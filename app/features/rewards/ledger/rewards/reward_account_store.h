#pragma once

#include "data/database/db_write_lock.h"
#include "data/database/sqlite_database.h"
#include "features/rewards/ledger/rewards/reward_account_snapshot.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// What the device knows of a learner's reward account under one scope: the verified account, or
// that the learner is on the rewards scheme but has no usable account here (needsRefresh: only
// under other scopes, no scope signed in, or the scope changed during the read).
struct RewardAccountState
{
    std::optional<RewardAccountSnapshot> snapshot;
    bool needsRefresh = false;
};

// The device's store of reward accounts (table `rewards_account_cache`) and of the arcade
// operations held back for learners on the rewards scheme (`rewards_legacy_outbox`).
class RewardAccountStore
{
public:
    using ScopeProvider = std::function<QCoro::Task<std::optional<QString>>()>;

    static const QString kScopeRequired;
    static const QString kOtherLearner;
    static const QString kIdentityChanged;
    static const QString kChangedWithoutRevision;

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

    // The scope key of the signed-in identity; none while no identity is settled.
    static QCoro::Task<std::optional<QString>> currentScopeKey();

    // The learner's state under `scopeKey` (by default the current one); none for a learner who
    // is not on the rewards scheme, the guest and personal players.
    QCoro::Task<std::optional<RewardAccountState>> read(QString studentSlug, std::optional<QString> scopeKey = std::nullopt);
    // Whether the learner is on the rewards scheme (read() gives a state).
    QCoro::Task<bool> isBlocked(QString studentSlug);

    // Stores a verified account, or with none the upgrade marker, and moves the learner to the
    // rewards scheme in one transaction: arcade operations of the tenant set aside, XP uploads of
    // the same user and tenant held. False when `snapshot` is older than the stored account.
    // FormatException kScopeRequired / kOtherLearner; StateError kIdentityChanged /
    // kChangedWithoutRevision (nothing written).
    QCoro::Task<bool> save(QString studentSlug, QString scopeKey, std::optional<RewardAccountSnapshot> snapshot,
                           DbWriteScope scope = {});

    // Records that the learner has moved to the rewards scheme in that scope: save() of a marker.
    // FormatException kScopeRequired unless `scopeKey` is a canonical scope key.
    QCoro::Task<> markUpgradeRequired(QString studentSlug, QString scopeKey, DbWriteScope scope = {});
    // The scope keys known in this run to carry a marker or a held XP upload of the learner.
    QSet<QString> heldScopes(const QString &studentSlug) const { return m_heldScopes.value(studentSlug); }

    // Tests: forgets this run's state; `scopeProvider` replaces currentScopeKey() for read().
    void resetForTesting(ScopeProvider scopeProvider = nullptr);

private:
    RewardAccountStore();

    struct VerifiedPayload
    {
        QString payload;
        RewardAccountSnapshot snapshot;
    };

    std::optional<RewardAccountState> stateFromHeldScopes(const QString &studentSlug,
                                                          const std::optional<QString> &scope) const;
    // The stored payload verified, through the last verification of the same text.
    std::optional<RewardAccountSnapshot> verifiedPayload(const QString &scopeKey, const QString &studentSlug,
                                                         const QString &payload);

    ScopeProvider m_scopeProvider;
    QHash<QString, QSet<QString>> m_heldScopes;
    // Keyed by scope key and learner: re-verifying a large account on every read is costly.
    QHash<QString, VerifiedPayload> m_verified;
};
