#pragma once

#include "features/rewards/ledger/rewards/arcade_cloud_session.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class ArcadeCloudService;

// A learner's verified reward account on the device: brought in step with the rewards service,
// its unsettled game rounds sent again, its failure recorded as the learner's text and status. A
// part of ArcadeCloudService, which owns it.
class ArcadeRewardAccounts : public QObject
{
    Q_OBJECT
public:
    explicit ArcadeRewardAccounts(ArcadeCloudService &cloud);
    ~ArcadeRewardAccounts() override;

    // Brings the learner's verified reward account onto the device under `session` and sets the
    // learner's sync status; with `recoverPending` the learner's unsettled game rounds are sent
    // again first. Gives the account id. Every failure becomes the moved-scheme refusal (an
    // ArcadeCloudException, 426, "REWARDS_UPGRADE_REQUIRED") while the account is unchanged, else
    // SessionChangedError.
    QCoro::Task<QString> syncRewardAccount(ArcadeCloudSession session, QString learner, bool recoverPending = true);
    // Sends again the learner's complete, unconfirmed word rounds, then its memory boards, while
    // the signed-in account stays the same. A failed word pass is passed on and skips the boards.
    QCoro::Task<> recoverPendingGames(QString learner);
    // syncRewardAccount() without the recovery; a learner without state is recorded as moved to
    // the rewards scheme first. None for the guest, while signed out and on every failure, which
    // is recorded as the learner's failure text and status unless the account changed meanwhile.
    QCoro::Task<std::optional<QString>> refreshRewardAccount(QString learner);
    static const QString kMovedSchemeText;
    static const QString kAccountChangedRefresh;
    static const QString kRefreshFailedText;

private:
    QCoro::Task<QString> syncRewardAccountSteps(ArcadeCloudSession session, QString learner, QString scopeKey,
                                                bool recoverPending);
    QCoro::Task<std::optional<QString>> refreshRewardAccountOf(QString learner);

    ArcadeCloudService &m_cloud;
};
