#pragma once

#include "features/rewards/ledger/rewards/arcade_cloud_session.h"
#include "features/rewards/ledger/rewards/reward_account_snapshot.h"
#include "features/rewards/ledger/rewards/reward_command_store.h"
#include "features/rewards/ledger/source_achievements.h"
#include "features/rewards/ledger/store/store_catalogue.h"
#include "core/async.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

class ArcadeCloudService;

// The Revez store and journey of a learner with the rewards service: the verified catalogue, the
// seen journey unlocks and achievements, lesson receipts, and the purchase and equip commands. A
// part of ArcadeCloudService, which owns it.
class ArcadeCloudStore : public QObject
{
    Q_OBJECT
public:
    explicit ArcadeCloudStore(ArcadeCloudService &cloud);
    ~ArcadeCloudStore() override;

    // The learner's store: the service's verified catalogue. Discoveries the learner's XP has
    // reached but that it does not own yet start one journey sync, whose failure is ignored.
    QCoro::Task<StoreCatalogue> storeCatalogue(QString learner);
    // Reports seen journey unlocks; stores the returned account and gives the journey rules as
    // they came (an empty list unless they are a list).
    QCoro::Task<QVariantList> syncZoralune(QString learner, QStringList seen = {});
    // Reports seen achievements; stores the returned account once the source document verifies.
    QCoro::Task<SourceAchievements> syncAchievementsV2(QString learner, QStringList seen);

    // The receipt the rewards service recorded for the learner's lesson session, or none.
    QCoro::Task<std::optional<QVariantMap>> lessonReward(QString learner, QString lessonSessionId);
    // Buys (`equip` false) or equips an item through the learner's verified account; gives the
    // result only when the choice took effect, every other outcome is thrown. An identical choice
    // in flight is shared; an owner's earlier open command is carried out first.
    QCoro::Task<RewardCommandResult> selectRewardCosmetic(QString learner, QString itemId, bool equip,
                                                          qint64 expectedPriceUnits);
    QCoro::Task<RewardCommandResult> runRewardCommand(ArcadeCloudSession session, QString scopeKey, QString ownerKey,
                                                      RewardAccountSnapshot account, QString itemId, bool equip,
                                                      qint64 expectedPriceUnits);
    // The older cosmetics path of learners outside the rewards scheme.
    QCoro::Task<> selectCosmetic(QString learner, QString itemId, bool equipOnly);
    QCoro::Task<bool> hasOnlineAccount();
    RewardCommandStore &rewardCommands() { return *m_rewardCommands; }
    static const QString kStoreSignInText;
    static const QString kStoreNotReadyText;
    static const QString kStoreBusyText;
    static const QString kEarlierChoiceText;
    static const QString kPriceChangedText;

private:
    ArcadeCloudService &m_cloud;
    std::unique_ptr<RewardCommandStore> m_rewardCommands = std::make_unique<RewardCommandStore>();
    // Owner key → the choice ("kind:itemId") being sent and its result.
    QHash<QString, std::pair<QString, SharedResult<RewardCommandResult>>> m_commandsInFlight;
};
