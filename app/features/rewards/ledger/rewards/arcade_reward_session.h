#pragma once

#include "features/services/game_kit/rules/arcade_mission_trial.h"
#include "features/rewards/ledger/rewards/issued_round_document.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// The device's verified copy of one space mission the rewards service issued: eight trials for
// exactly the asked selection. Immutable; made only by parse(), from a start answer or from its own
// toJson() form.
class ArcadeRewardSession : public IssuedRoundDocument
{
public:
    static constexpr int kTrialCount = 8;
    // Names this version of the device's mission rules; the rewards service must know it (README).
    static const QString kProducerPolicyFingerprint;

    // `answer` as ExactJson::parse gives it; `selection` holds "game", "language", "band" (an
    // integer) and "contentVersion". Throws FormatException "The issued mission could not be
    // verified." on the first fault. The device clock is not read: expiry is the service's to judge.
    static ArcadeRewardSession parse(const QVariantMap &answer, const RewardAccountSnapshot &account,
                                     const QString &ownerScope, const QVariantMap &selection, const QString &requestId);

    int maximumMoves() const override { return kTrialCount; }

    // Fresh copies of the issued trial maps, in issued order.
    QList<QVariantMap> trials() const;
    // The trials as the mission screen plays them; the trial reader's TypeError passes unchanged for
    // a field the checks leave open.
    QList<ArcadeMissionTrial> issuedTrials() const;

private:
    ArcadeRewardSession(QVariantMap document, QString ownerScope)
        : IssuedRoundDocument(std::move(document), std::move(ownerScope)) {}
};

// The verified answer to finishing a mission: the receipt and the updated reward account.
class ArcadeRewardResult : public IssuedRoundResult
{
public:
    // Throws FormatException "The mission reward receipt could not be verified.", or the account's
    // own error for its "rewardAccount".
    static ArcadeRewardResult parse(const QVariantMap &answer, const RewardAccountSnapshot &account,
                                    const ArcadeRewardSession &session, const QString &playerId);

    const RewardAccountSnapshot &account() const { return rewardAccount(); }

private:
    ArcadeRewardResult(RewardAccountSnapshot account, QVariantMap receipt)
        : IssuedRoundResult(std::move(account), std::move(receipt)) {}
};
