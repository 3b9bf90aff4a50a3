#pragma once

// The steps the issued game rounds (word rounds, memory boards, missions) share; only the reward
// rounds' own files include this.
#include "features/rewards/ledger/rewards/arcade_reward_rounds.h"
#include "features/rewards/ledger/rewards/reward_account_snapshot.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

struct ArcadeRewardRounds::IssuedRoundStart
{
    QString player;
    std::optional<QVariantMap> arcadeStage;
    std::optional<QVariantMap> nativeContent;
    // The scope the round must belong to; none for a round of no earlier scope.
    std::optional<QString> ownerScope;
    QString requestId;
    // The journalled document: re-verified, nothing is sent.
    std::optional<QVariantMap> saved;
    // Below the player's reward path, e.g. "/rewards/words/start".
    QString path;
    // The game's own entries of the start request.
    QVariantMap body;
};

// A round document the service issued (or the journal kept) for the cached account, before the
// game verifies it.
struct ArcadeRewardRounds::IssuedRound
{
    QVariantMap document;
    RewardAccountSnapshot account;
    QString scopeKey;
};

struct ArcadeRewardRounds::IssuedRoundClaim
{
    QString player;
    // The issued round's document, id, owner scope and policy fingerprint.
    QVariantMap document;
    QString sessionId;
    QString ownerScope;
    QString policyFingerprint;
    // "Connect to confirm your … reward."
    QString offlineText;
    QString path;
    // The game's own entries of the finish request.
    QVariantMap body;
    // Verifies the answer against the cached account and gives the account to store.
    std::function<RewardAccountSnapshot(const QVariantMap &answer, const RewardAccountSnapshot &account)> verify;
};
