#pragma once

#include "core/async.h"
#include "features/rewards/ledger/rewards/arcade_cloud_session.h"
#include "features/rewards/ledger/rewards/arcade_reward_session.h"
#include "features/rewards/ledger/rewards/lesson_reward_session.h"
#include "features/rewards/ledger/rewards/memory_reward_session.h"
#include "features/rewards/ledger/rewards/word_reward_session.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

class ArcadeCloudService;

// The reward rounds of lessons and games with the rewards service: a round is started (or a
// journalled one re-verified, nothing sent), then claimed with its evidence, and the verified
// result's account is stored for the learner. A part of ArcadeCloudService, which owns it.
class ArcadeRewardRounds : public QObject
{
    Q_OBJECT
public:
    explicit ArcadeRewardRounds(ArcadeCloudService &cloud);
    ~ArcadeRewardRounds() override;

    // A lesson reward session of the learner under `scopeKey`: the stored `saved` document
    // re-verified (nothing is sent), or without it a new one started by the rewards service.
    QCoro::Task<LessonRewardSession> startLessonRewards(QString learner, std::optional<QString> assignmentId,
                                                        QVariantMap expected, QString scopeKey, QString requestId,
                                                        std::optional<QVariantMap> saved = std::nullopt);
    // A lesson reward session prepared on the device, claimed later like an issued one.
    QCoro::Task<LessonRewardSession> prepareLocalLessonRewards(QString learner, std::optional<QString> assignmentId,
                                                               QVariantMap expected, QString scopeKey,
                                                               QString requestId);
    // Claims `section` of the session (none: the whole lesson) with the assessment evidence, if
    // any; the verified result's account is stored for the learner.
    QCoro::Task<LessonRewardResult> finishLessonRewards(QString learner, LessonRewardSession session,
                                                        QStringList completedSections,
                                                        std::optional<QVariantMap> assessments,
                                                        std::optional<QString> section = std::nullopt);

    // A word round of the player under `ownerScope`: the journalled `saved` document re-verified
    // (nothing is sent), or without it a new one issued by the rewards service.
    QCoro::Task<WordRewardSession> startWordRewards(QString player, std::optional<QVariantMap> arcadeStage,
                                                    std::optional<QVariantMap> nativeContent, QString ownerScope,
                                                    QString requestId, std::optional<QVariantMap> saved,
                                                    QVariantMap selection);
    // Sends the round's evidence; the verified result's account is stored for the player.
    QCoro::Task<WordRewardResult> finishWordRewards(QString player, WordRewardSession session, QVariantMap evidence);
    // A memory board of the player under `previousOwnerScope` (none: a new board): the journalled
    // `saved` document re-verified (nothing is sent), or without it a board the service issues.
    QCoro::Task<MemoryRewardSession> startMemoryRewards(QString player, std::optional<QVariantMap> arcadeStage,
                                                        QString cardMode, std::optional<QString> challengeVersion,
                                                        int level, std::optional<QVariantMap> nativeContent, int pairs,
                                                        std::optional<QString> previousOwnerScope, QString requestId,
                                                        std::optional<QVariantMap> saved = std::nullopt);
    // Sends the turns of a solved board; the verified result's account is stored for the player.
    QCoro::Task<MemoryRewardResult> finishMemoryRewards(QString player, MemoryRewardSession session, QVariantList turns);
    // A space mission of the player under `ownerScope`: the journalled `saved` document re-verified
    // (nothing is sent), or without it a new one issued by the rewards service.
    QCoro::Task<ArcadeRewardSession> startMissionRewards(QString player, std::optional<QVariantMap> arcadeStage,
                                                         std::optional<QVariantMap> nativeContent, QString ownerScope,
                                                         QString requestId, std::optional<QVariantMap> saved,
                                                         QVariantMap selection);
    // Sends the mission's responses; the verified result's account is stored for the player.
    QCoro::Task<ArcadeRewardResult> finishMissionRewards(QString player, ArcadeRewardSession session,
                                                         QVariantMap evidence);

private:
    // The steps every issued game round (word round, memory board, mission) shares with the
    // rewards service; arcade_cloud_issued_rounds.h holds the three.
    struct IssuedRoundStart;
    struct IssuedRound;
    struct IssuedRoundClaim;
    QCoro::Task<IssuedRound> startIssuedRound(IssuedRoundStart start);
    QCoro::Task<> claimIssuedRound(IssuedRoundClaim claim);

    ArcadeCloudService &m_cloud;
    // Round claim (route, player, owner scope, session id) → the answer of its POST on the wire.
    QHash<QString, SharedResult<QVariantMap>> m_claimsInFlight;
};
