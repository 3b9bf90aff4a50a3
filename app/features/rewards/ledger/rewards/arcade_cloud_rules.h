#pragma once

// Rules the rewards service client's operation files share.
#include "core/app_exception.h"
#include "features/rewards/ledger/rewards/arcade_cloud_session.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "core/utils/exact_json.h"

#include <QVariantMap>

#include <optional>

namespace arcade_cloud_rules {

// The account store's scope key of the signed-in session.
inline QString scopeKeyOf(const ArcadeCloudSession &session)
{
    return RewardAccountStore::scopeKeyFor(session.uid, session.tenantId, session.centreId);
}

// The verified account rewards are judged by, when the stored one is usable.
inline std::optional<RewardAccountSnapshot> usableAccount(const std::optional<RewardAccountState> &state)
{
    if (!state || !state->snapshot || state->needsRefresh || !state->snapshot->hasPolicy())
        return std::nullopt;
    return state->snapshot;
}

// Whether `account` is the one the issued session `document` was made under, with its policy.
inline bool matchesIssuedDocument(const RewardAccountSnapshot &account, const QVariantMap &document,
                                  const QString &policyFingerprint)
{
    return account.accountId() == document.value(QStringLiteral("accountId")).toString()
        && account.schemeId() == document.value(QStringLiteral("schemeId")).toString()
        && account.migrationId() == document.value(QStringLiteral("migrationId")).toString()
        && account.policyFingerprint() == std::optional<QString>(policyFingerprint);
}

// The value as a map; none when it is not one.
inline std::optional<QVariantMap> mapOrNone(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value.toMap();
}

// The document's `key` as a map; none when it is missing or not one.
inline std::optional<QVariantMap> echoedMap(const QVariantMap &document, const QString &key)
{
    return mapOrNone(document.value(key));
}

// Equal as maps: both none, or the same keys with equal values whatever their order.
inline bool sameMap(const std::optional<QVariantMap> &a, const std::optional<QVariantMap> &b)
{
    if (!a || !b)
        return !a && !b;
    try {
        return ExactJson::write(*a) == ExactJson::write(*b);
    } catch (const FormatException &) {
        return false;
    }
}

} // namespace arcade_cloud_rules
