#pragma once

#include "features/players/revez/revez_wallet.h"
#include "features/family/client/child_rewards_repository.h"
#include "features/rewards/ledger/rewards/reward_account_snapshot.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// A child's verified reward account and Revez wallet, kept current for the family screens. It
// belongs to the owner (reward scope) of its first refresh and to the session revision it was
// made in: any change of either invalidates it for good, clearing what it showed.
class KidAppearanceController : public QObject
{
    Q_OBJECT
public:
    // Listens to the session revision and to progress changes; the creator starts refresh().
    explicit KidAppearanceController(QString playerId, QObject *parent = nullptr);
    ~KidAppearanceController() override;

    // The guest, personal arcade players, family players and the empty id have no reward account.
    static bool servesRewards(const QString &playerId);

    const QString &playerId() const { return m_playerId; }
    const std::optional<RevezWallet> &wallet() const { return m_wallet; }
    const std::optional<RewardAccountSnapshot> &account() const { return m_account; }
    // The shown account was confirmed by the rewards service in the last remote refresh.
    bool confirmed() const { return m_confirmed; }
    bool isInvalid() const { return m_invalid; }
    bool isRefreshing() const { return m_refreshing; }

    // Reads the device's account and, with `remote`, the service's; never throws.
    QCoro::Task<> refresh(bool remote = true);
    void dispose();

Q_SIGNALS:
    void changed();

private:
    bool current(int generation, int revision) const;
    QCoro::Task<bool> sameOwner(QString scope, int generation, int revision);
    void invalidate();
    // Shows the account of `state` when it is usable here; false otherwise.
    bool show(const std::optional<RewardAccountState> &state);

    QString m_playerId;
    ChildRewardsRepository m_repository;
    std::optional<RevezWallet> m_wallet;
    std::optional<RewardAccountSnapshot> m_account;
    bool m_confirmed = false;
    bool m_disposed = false;
    bool m_invalid = false;
    bool m_refreshing = false;
    int m_generation = 0;
    std::optional<QString> m_ownerScope;
    QMetaObject::Connection m_revision;
    QMetaObject::Connection m_progress;
};
