#include "features/rewards/ledger/rewards/arcade_reward_service.h"

#include "features/rewards/ledger/rewards/issued_round_coordinator_impl.h"

// The mission endpoints, a missions journal, and evidence of exactly eight responses.
template<>
struct IssuedRoundCalls<ArcadeRewardSession>
{
    static inline const QString kKind = QStringLiteral("mission");
    static constexpr WordRewardJournalKind kJournalKind{.missions = true};
    static constexpr bool kKeepsStartIntent = false;
    static constexpr auto kStart = &ArcadeRewardRounds::startMissionRewards;
    static constexpr auto kFinish = &ArcadeRewardRounds::finishMissionRewards;

    static bool notApproved(const ArcadeCloudException &error, const QVariantMap &)
    {
        static const QStringList unapprovedCodes{QStringLiteral("REWARDS_CONTENT_UNAVAILABLE"),
                                                 QStringLiteral("REWARDS_NOT_ENABLED"),
                                                 QStringLiteral("REWARDS_ACTION_UNAVAILABLE")};
        return unapprovedCodes.contains(error.code().value_or(QString())) || error.statusCode() == std::optional<int>(404);
    }

    // {"responses": the eight responses {"trialId", "choice"}}.
    static QVariantMap evidence(const ArcadeRewardSession &, const QVariantList &responses)
    {
        if (responses.size() != ArcadeRewardSession::kTrialCount)
            throw StateError(QStringLiteral("Finish every mission trial."));
        return QVariantMap{{QStringLiteral("responses"), responses}};
    }
};

template class IssuedRoundCoordinator<ArcadeRewardSession, ArcadeRewardResult>;
