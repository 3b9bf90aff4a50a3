// The store catalogue and journey operations of the rewards service client.
#include "features/rewards/ledger/rewards/arcade_cloud_store.h"

#include "features/rewards/ledger/rewards/arcade_cloud_service.h"

#include "core/app_exception.h"
#include "features/rewards/ledger/rewards/arcade_cloud_rules.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "core/utils/exact_json.h"

#include <QSet>

#include <algorithm>

namespace {
const QString kJourneyNeedsLearner = QStringLiteral("Connect a learner to discover Zoralune.");

QVariantList journeySeenList(const QStringList &seen)
{
    QVariantList list;
    for (const QString &id : seen)
        list.append(id);
    return list;
}

// The journey calls turn a refusal into none instead of asking for a session, so a refused learner
// fails with the same text as a signed-out one and no request is sent.
bool journeyLearnerRefused(const QString &learner)
{
    return learner == QLatin1String("arcade_guest") || learner.startsWith(QLatin1String("arcade_player:"));
}

// All or nothing: one bad item, a repeated id or a wrong version rejects the whole answer, so
// callers get either a complete catalogue or an exception.
StoreCatalogue readStoreCatalogue(const QVariantMap &answer)
{
    const QVariant version = answer.value(QStringLiteral("schemaVersion"));
    const QVariant items = answer.value(QStringLiteral("items"));
    // The integer test comes first because toLongLong() would also turn the text "1" into 1. A
    // list of 500 items passes and 501 fails.
    if (!ExactJson::isInteger(version) || version.toLongLong() != 1 || items.typeId() != QMetaType::QVariantList
        || items.toList().size() > 500)
        throw FormatException(QStringLiteral("The store catalogue could not be verified."));
    QList<ArcadeCosmetic> cosmetics;
    QSet<QString> ids;
    for (const QVariant &item : items.toList()) {
        if (item.typeId() != QMetaType::QVariantMap)
            throw FormatException(QStringLiteral("Invalid store item."));
        cosmetics.append(ArcadeCosmetic::fromStoreJson(item.toMap()));
        // Tested before the insert, as a set would silently absorb the repeat.
        if (ids.contains(cosmetics.constLast().id))
            throw FormatException(QStringLiteral("Duplicate store item."));
        ids.insert(cosmetics.constLast().id);
    }
    return StoreCatalogue(std::move(cosmetics), StoreCatalogue::parseRules(answer.value(QStringLiteral("discoveryRules"))));
}

} // namespace

QCoro::Task<StoreCatalogue> ArcadeCloudStore::storeCatalogue(QString learner)
{
    const std::optional<ArcadeCloudSession> cloud = co_await m_cloud.session();
    if (!cloud)
        throw ArcadeCloudException(QStringLiteral("Sign in to refresh the store."));
    const QVariantMap answer = co_await m_cloud.request(*cloud, rewardPlayerPath(learner) + QStringLiteral("/store?realRewardsVersion=1"));
    co_await m_cloud.checkAccount(*cloud);
    const StoreCatalogue catalogue = readStoreCatalogue(answer);

    // The stored account serves only to decide on a journey sync; without a usable one the
    // catalogue is returned all the same.
    const std::optional<RewardAccountState> state = co_await RewardAccountStore::instance().read(learner, arcade_cloud_rules::scopeKeyOf(*cloud));
    // Reading the account is a wait too, so the sign-in is looked at again before that account is
    // used.
    const std::optional<ArcadeCloudSession> now = co_await m_cloud.session();
    if (state && state->snapshot && !state->needsRefresh && cloud->sameAccount(now)) {
        const RewardAccountSnapshot &account = *state->snapshot;
        const QStringList owned = account.ownedCosmeticIds();
        const auto owns = [&owned](const ArcadeCosmetic &item) { return owned.contains(item.id); };
        // The merge with the built-in items feeds the test below and is not returned.
        const QList<ArcadeCosmetic> merged = mergeStoreCatalogue(builtInCosmetics(), catalogue, owns);
        // With 450 total XP, an available item that is not owned counts when it unlocks at 300 or
        // 450; one at 451, or without an unlockXp, does not. One match is enough.
        const bool discovered = std::any_of(merged.cbegin(), merged.cend(), [&](const ArcadeCosmetic &item) {
            return item.available && item.unlockXp && *item.unlockXp <= account.totalXp() && !owns(item);
        });
        if (discovered) {
            // The store shows its catalogue whatever became of the journey sync.
            try {
                co_await syncZoralune(learner);
            } catch (...) {
            }
        }
    }
    // Outside the try, so an account change still fails the call although the journey sync's own
    // failures are swallowed.
    co_await m_cloud.checkAccount(*cloud);
    co_return catalogue;
}

QCoro::Task<QVariantList> ArcadeCloudStore::syncZoralune(QString learner, QStringList seen)
{
    const std::optional<ArcadeCloudSession> cloud = journeyLearnerRefused(learner) ? std::nullopt : co_await m_cloud.session();
    if (!cloud)
        throw ArcadeCloudException(kJourneyNeedsLearner);
    const QVariantMap answer = co_await m_cloud.request(*cloud, rewardPlayerPath(learner) + QStringLiteral("/zoralune"),
                                                QVariantMap{{QStringLiteral("seen"), journeySeenList(seen)}});
    const RewardAccountSnapshot account = RewardAccountSnapshot::fromJson(
        answer.value(QStringLiteral("rewardAccount")).toMap(), learner, cloud->tenantId);
    // The save uses the scope key of the session the request began with, so this check must come
    // first: after a sign-in change the answer is dropped, not stored.
    co_await m_cloud.checkAccount(*cloud);
    co_await RewardAccountStore::instance().save(learner, arcade_cloud_rules::scopeKeyOf(*cloud), account);
    const QVariant rules = answer.value(QStringLiteral("rules"));
    co_return rules.typeId() == QMetaType::QVariantList ? rules.toList() : QVariantList();
}

QCoro::Task<SourceAchievements> ArcadeCloudStore::syncAchievementsV2(QString learner, QStringList seen)
{
    const std::optional<ArcadeCloudSession> cloud = journeyLearnerRefused(learner) ? std::nullopt : co_await m_cloud.session();
    if (!cloud)
        throw ArcadeCloudException(kJourneyNeedsLearner);
    const QVariantMap body{{QStringLiteral("contractVersion"), qint64(2)}, {QStringLiteral("seen"), journeySeenList(seen)}};
    const QVariantMap answer = co_await m_cloud.request(*cloud, rewardPlayerPath(learner) + QStringLiteral("/zoralune-v2"), body);
    const RewardAccountSnapshot account = RewardAccountSnapshot::fromJson(
        answer.value(QStringLiteral("rewardAccount")).toMap(), learner, cloud->tenantId);
    // Parsed against the returned account before the save, so a source document that throws here
    // leaves the stored account as it was.
    SourceAchievements achievements = SourceAchievements::parse(answer, account);
    co_await m_cloud.checkAccount(*cloud);
    co_await RewardAccountStore::instance().save(learner, arcade_cloud_rules::scopeKeyOf(*cloud), account);
    co_return achievements;
}

// The service, as QObject parent, deletes this part. It is still being constructed at this point,
// so only the reference is kept.
ArcadeCloudStore::ArcadeCloudStore(ArcadeCloudService &cloud) : QObject(&cloud), m_cloud(cloud)
{
}

ArcadeCloudStore::~ArcadeCloudStore() = default;

#include "moc_arcade_cloud_store.cpp"
