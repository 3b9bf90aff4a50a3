/*
 * Builds mission answers as JSON-like maps: first an issued session, then the finish answer that
 * settles it. A selection names the content, the trials are generated from the game and an
 * optional cognitive step, and both are hashed together into the fingerprint the session carries.
 * Account ids and totals are read from a parsed account snapshot, so a session or receipt agrees
 * with the account it was made from. No state is kept between calls, so each document depends only
 * on its arguments.
 */
#include "local/mission_docs.h"

#include "features/rewards/ledger/rewards/arcade_reward_session.h"
#include "features/rewards/ledger/rewards/lesson_reward_session.h"
#include "features/rewards/ledger/rewards/reward_account_snapshot.h"
#include "core/utils/exact_json.h"

#include <algorithm>

const QString MissionDocs::kSessionId = QStringLiteral("mission-session-1");

namespace {
// Writes the map as JSON and reads it back, so that plain ints take the integer type of a parsed
// answer. When the parse gives nothing, the input comes back unchanged.
QVariantMap missionNormalised(const QVariantMap &map)
{
    const std::optional<QVariant> parsed = ExactJson::parse(ExactJson::write(map));
    return parsed ? parsed->toMap() : map;
}
} // namespace

QVariantMap MissionDocs::selection(const QString &game, int band, const QString &contentVersion, const QString &language)
{
    return missionNormalised({{"game", game}, {"language", language}, {"band", band}, {"contentVersion", contentVersion}});
}

QVariantMap MissionDocs::cognitiveSelection(const QString &game, int track, int level)
{
    // The band rises with both track and level and is held within 1 to 5: track 2, level 2 gives
    // 3, while track 3, level 4 gives 6 and becomes 5.
    return selection(game, std::clamp(level + track - 1, 1, 5), QStringLiteral("arcade-cognitive-v2"));
}

QVariantMap MissionDocs::arcadeStage(const QString &game, int track, int level, int stage)
{
    return missionNormalised(
        {{"version", "arcade-stages-v3"}, {"game", game}, {"track", track}, {"level", level}, {"stage", stage}});
}

QString MissionDocs::pattern(int n)
{
    // The parts work like digits with 6, 2, 4 and 3 values, so 6 * 2 * 4 * 3 = 144 cells come
    // before a repeat. For 100 they are 4, 16 % 2 = 0, 8 % 4 = 0 and 2, which makes "cg2:4,0,0,2".
    return QStringLiteral("cg2:%1,%2,%3,%4").arg(n % 6).arg(n / 6 % 2).arg(n / 12 % 4).arg(n / 48 % 3);
}

QVariantMap MissionDocs::trial(int index, const QString &game, std::optional<int> cognitiveStep)
{
    const bool radar = game == QLatin1String("space_radar");
    // The explanation is a valid variant that holds nullptr, so the key stays present with a null
    // value. The ink number is above the int range and needs qint64.
    QVariantMap trial{{"trialId", QStringLiteral("trial_%1").arg(index)},
                      {"prompt", QStringLiteral("Which word comes next? %1").arg(index)},
                      {"options", QVariantList{"moon", "star", "comet"}},
                      {"sequence", QVariantList{}},
                      {"clue", "Look up at night."},
                      {"explanation", QVariant::fromValue(nullptr)},
                      {"frameInk", qint64(4278190335)}};
    if (radar)
        trial.insert("target", index % 2 == 0);
    else
        trial.insert("answer", "star");
    // Inserting replaces the default under the same key, so this block must follow the map above.
    // The patterns of trials 0 to 7 end at pattern(9), which keeps them apart from the options 10
    // to 12 and the flankers 100 and 101.
    if (cognitiveStep) {
        trial.insert("cognitiveStep", *cognitiveStep);
        trial.insert("responseWindowMs", 4000);
        trial.insert("previewMs", 2000);
        trial.insert("reference", pattern(index));
        trial.insert("flankers", QVariantList{pattern(100), pattern(101)});
        trial.insert("sequence", QVariantList{pattern(index), pattern(index + 1)});
        if (radar || game == QLatin1String("space_scan"))
            trial.insert("prompt", pattern(index + 2));
        // Options and answer change together, so that the answer stays among the options. Other
        // games keep the three words even with a step.
        if (game == QLatin1String("space_scan") || game == QLatin1String("cargo_recall")) {
            trial.insert("options", QVariantList{pattern(10), pattern(11), pattern(12)});
            trial.insert("answer", pattern(11));
        }
    }
    return missionNormalised(trial);
}

QVariantList MissionDocs::trials(const QString &game, std::optional<int> cognitiveStep)
{
    QVariantList list;
    for (int i = 0; i < ArcadeRewardSession::kTrialCount; ++i)
        list.append(trial(i, game, cognitiveStep));
    return list;
}

QString MissionDocs::contentFingerprint(const QVariantMap &selection, const QVariantList &trials)
{
    // QVariantMap sorts its keys, so the order of insertion cannot change the hash. The stage
    // binding is not part of what is hashed.
    return contentHash(QVariantMap{{"selection", selection}, {"trials", trials}});
}

QVariantMap MissionDocs::session(const RewardAccountSnapshot &account, const QVariantMap &selection, const QString &sessionId,
                                 const std::optional<QVariantMap> &stage)
{
    const QString game = selection.value("game").toString();
    std::optional<int> step;
    // Five levels make up one track: track 1, level 1 is step 1, and track 2, level 3 is 10 + 3 -
    // 5 = 8. Without a stage the trials get no cognitive fields.
    if (stage)
        step = stage->value("track").toInt() * 5 + stage->value("level").toInt() - 5;
    const QVariantList issued = trials(game, step);
    QVariantMap answer{
        {"sessionId", sessionId},
        {"accountId", account.accountId()},
        {"schemeId", account.schemeId()},
        {"migrationId", account.migrationId()},
        {"policyFingerprint", account.policyFingerprint().value_or(QString())},
        {"producerPolicyFingerprint", ArcadeRewardSession::kProducerPolicyFingerprint},
        {"issuedAtMs", qint64(1000)},
        {"expiresAtMs", qint64(2000)},
        {"selection", selection},
        {"trials", issued},
        {"contentFingerprint", contentFingerprint(selection, issued)},
    };
    if (stage)
        answer.insert("arcadeStage", *stage);
    return missionNormalised(answer);
}

QVariantMap MissionDocs::cognitiveSession(const RewardAccountSnapshot &account, const QString &game, int track, int level,
                                          const QString &sessionId)
{
    return session(account, cognitiveSelection(game, track, level), sessionId, arcadeStage(game, track, level));
}

QVariantMap MissionDocs::resigned(QVariantMap session, const QVariantMap &selection)
{
    // Only the fingerprint changes. `selection` is not inserted into the session, so a caller who
    // edits the selection must put it there as well. The caller's own map is untouched, because
    // the session is taken by value.
    session.insert("contentFingerprint", contentFingerprint(selection, session.value("trials").toList()));
    return session;
}

QVariantMap MissionDocs::finish(const RewardDocs &updated, const QString &sessionId, qint64 xp, qint64 revezUnits,
                                const QString &reason)
{
    // `xp` and `revezUnits` are reported but not added to the account, so `updated` must already
    // include them: an award of 20 XP on a total of 150 needs a document that says 170.
    const RewardAccountSnapshot account =
        RewardAccountSnapshot::fromJson(updated.map(), updated.requestedId(), RewardDocs::kTenant);
    const QString event = QStringLiteral("mission_") + sessionId;
    const QVariantMap receipt{
        {"xpAwarded", xp},
        {"revezAwardedUnits", revezUnits},
        {"revezProposedUnits", revezUnits},
        {"accountRevision", account.revision()},
        {"balanceRevezUnits", account.balanceRevezUnits()},
        {"totalXp", account.totalXp()},
        {"lessonXp", account.lessonXp()},
        {"arcadeXp", account.arcadeXp()},
        {"revezSpentUnits", 0},
        {"eventId", event},
        {"referenceId", event},
        {"schemaVersion", 1},
        {"kind", "award"},
        {"source", "arcade_mission_v1"},
        {"accountId", account.accountId()},
        {"schemeId", account.schemeId()},
        {"migrationId", account.migrationId()},
        {"policyId", account.policyId().value_or(QString())},
        {"policyFingerprint", account.policyFingerprint().value_or(QString())},
        {"reason", reason},
    };
    return missionNormalised({{"receipt", receipt}, {"rewardAccount", updated.map()}, {"replayed", false}});
}
