// The space mission routes of the fake rewards service.
#include "local/fake_rewards_service.h"

#include "features/rewards/ledger/rewards/reward_account_snapshot.h"
#include "local/mission_docs.h"
#include "local/reward_docs.h"
#include "core/utils/exact_json.h"

FakeReply FakeRewardsService::missionRoute(const QString &learner, const QString &route, const QVariantMap &body)
{
    if (route == QLatin1String("/rewards/missions/start"))
        return missionStart(learner, body);
    if (route == QLatin1String("/rewards/missions/finish"))
        return missionFinish(learner, body);
    return FakeReply::empty(404);
}

// Builds a mission once per requestId. A repeat gets the stored document back even if its
// selection differs, so a client that lost the first answer sees the same trials.
FakeReply FakeRewardsService::missionStart(const QString &learner, const QVariantMap &body)
{
    const QString requestId = body.value(QStringLiteral("requestId")).toString();
    if (requestId.isEmpty())
        return refusal(400, QStringLiteral("BAD_REQUEST"));
    if (!m_missions.contains(requestId)) {
        const QVariantMap selection = body.value(QStringLiteral("selection")).toMap();
        const RewardAccountSnapshot account =
            RewardAccountSnapshot::fromJson(m_accounts.value(learner), learner, RewardDocs::kTenant);
        std::optional<QVariantMap> stage;
        // For this content version the stage is handed over even when the request has none, then
        // as an empty map. For other versions it stays nullopt, though a sent arcadeStage is still
        // echoed below.
        if (selection.value(QStringLiteral("contentVersion")).toString() == QLatin1String("arcade-cognitive-v2"))
            stage = body.value(QStringLiteral("arcadeStage")).toMap();
        QVariantMap mission = MissionDocs::session(account, selection, requestId, stage);
        // Echoes these keys only when they were sent; otherwise whatever the session builder
        // produced stands.
        for (const char *key : {"arcadeStage", "nativeContent"}) {
            if (body.contains(QLatin1String(key)))
                mission.insert(QLatin1String(key), body.value(QLatin1String(key)));
        }
        // Stored in wire form, so the trials compared in missionFinish have been through the same
        // JSON parser as the claim's choices.
        m_missions.insert(requestId, FakeRewardsService::wire(mission).toMap());
    }
    return answer(m_missions.value(requestId));
}

// Pays once per session and, on that first claim only, records how well the round went. The score
// does not change the award: a round with no right answer is paid like a perfect one, and only the
// settled record tells them apart.
FakeReply FakeRewardsService::missionFinish(const QString &learner, const QVariantMap &body)
{
    const QString sessionId = body.value(QStringLiteral("sessionId")).toString();
    if (!m_missions.contains(sessionId))
        return refusal(404, QStringLiteral("REWARDS_SESSION_MISSING"));
    const QVariantList responses = body.value(QStringLiteral("evidence")).toMap().value(QStringLiteral("responses")).toList();
    // Exactly eight responses are required. Missing evidence reads as an empty list and is refused
    // here too.
    if (responses.size() != 8)
        return refusal(400, QStringLiteral("REWARDS_EVIDENCE_INVALID"));
    QVariantMap document = m_accounts.value(learner);
    // Compares with the account's current policy, where memoryFinish uses the one stored with the
    // board. A policy that changes between start and finish therefore refuses the claim.
    if (body.value(QStringLiteral("policyFingerprint"))
        != document.value(QStringLiteral("policy")).toMap().value(QStringLiteral("fingerprint")))
        return refusal(409, QStringLiteral("REWARDS_POLICY_CHANGED"));

    // The prefix keeps a mission's receipt apart from a memory board's when both have the same
    // session id.
    const QString eventId = QStringLiteral("mission_") + sessionId;
    const bool replayed = m_receipts.contains(eventId);
    if (!replayed) {
        // Pays 3 XP and 1000 units unless setAward was called for "mission".
        const auto award = m_awards.value(QStringLiteral("mission"), {3, 1000});
        const QVariantMap receipt =
            applyAward(learner, eventId, body.value(QStringLiteral("policyFingerprint")),
                       {.xp = award.first, .units = award.second, .source = QStringLiteral("arcade_mission_v1")});
        // What the round proves: its answers against the trials it was issued.
        const QVariantMap issued = m_missions.value(sessionId);
        // Maps each issued trial to its expected choice: its "answer" if it has one, else its
        // "target".
        QHash<QString, QVariant> answers;
        for (const QVariant &trial : issued.value(QStringLiteral("trials")).toList()) {
            const QVariantMap map = trial.toMap();
            answers.insert(map.value(QStringLiteral("trialId")).toString(),
                           map.contains(QStringLiteral("answer")) ? map.value(QStringLiteral("answer"))
                                                                  : map.value(QStringLiteral("target")));
        }
        // Starts at 0 correct out of the responses sent, tied to the account revision that this
        // award produced.
        SettledMission settled{learner, sessionId, issued.value(QStringLiteral("selection")).toMap(), 0, int(responses.size()),
                               wireInteger(receipt, QStringLiteral("accountRevision"))};
        // A response to a trial that was not issued stays in the total but cannot be correct: six
        // right, one wrong and one unknown give 6 of 8.
        for (const QVariant &response : responses) {
            const QVariantMap map = response.toMap();
            const QString trialId = map.value(QStringLiteral("trialId")).toString();
            if (answers.contains(trialId) && map.value(QStringLiteral("choice")) == answers.value(trialId))
                ++settled.correct;
        }
        m_settledMissions.append(settled);
    }
    if (m_mode == Mode::applyThenHang)
        return FakeReply::hang();
    QVariantMap map{{QStringLiteral("receipt"), m_receipts.value(eventId)},
                    {QStringLiteral("rewardAccount"), m_accounts.value(learner)},
                    {QStringLiteral("replayed"), replayed}};
    if (m_edit)
        m_edit(map);
    return answer(FakeRewardsService::wire(map).toMap());
}
