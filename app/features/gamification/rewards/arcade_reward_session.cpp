/*
 * Turns the service's answers into session and result objects, and refuses an answer unless all
 * its checks pass. A session is compared with the cached account, the request id, the asked
 * selection and a hash of its own content; a receipt is compared with that session, the cached
 * account and the fresh account sent along with it. A failed check throws FormatException with one
 * of two fixed texts, one for missions and one for receipts. The getters read the stored documents
 * without checking again, so they rely on parse() having run first.
 */
#include "features/gamification/rewards/arcade_reward_session.h"

#include "arcade/platform/games/cognitive_challenge.h"
#include "arcade/platform/games/cognitive_pattern.h"
#include "core/app_exception.h"
#include "features/gamification/rewards/lesson_reward_session.h"
#include "utils/exact_json.h"

#include <QStringList>

#include <algorithm>
#include <array>

// SHA-256 of "kestrova-arcade-mission-policy/v1".
const QString ArcadeRewardSession::kProducerPolicyFingerprint =
    QStringLiteral("94d34edd638da05bc9d5be9b6852ad8b0ca0eb6cabadd79efedd1bdaa70982c4");

namespace {
const QString kUnverifiedMission = QStringLiteral("The issued mission could not be verified.");
const QString kUnverifiedMissionReceipt = QStringLiteral("The mission reward receipt could not be verified.");
const QString kCognitiveVersion = QStringLiteral("arcade-cognitive-v2");

// Up to this value a double holds integers exactly. Two such numbers also add up without
// overflowing qint64, which the XP sum of the receipt needs.
constexpr qint64 kMissionMaxSafeInteger = 9007199254740991; // 2^53 - 1
constexpr qint64 kMissionMaxXp = 4;
constexpr qint64 kMissionMaxRevezUnits = 20000;
constexpr qint64 kMissionMaxProposedUnits = 9000;
constexpr qint64 kMaxFrameInk = 4294967295;
constexpr qsizetype kMaxMissionOptions = 20;

// Throws instead of returning, so code after a call may use what the call has checked, such as
// dereferencing an optional. Conditions that depend on each other within one call must be joined
// with &&.
void requireMission(bool condition)
{
    if (!condition)
        throw FormatException(kUnverifiedMission);
}

void requireMissionReceipt(bool condition)
{
    if (!condition)
        throw FormatException(kUnverifiedMissionReceipt);
}

// Tests the stored type because QVariant::toString() also converts: the number 5 would read as "5"
// and pass for text.
bool isMissionText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

bool isMissionMap(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap;
}

bool missionTextIs(const QVariant &value, const QString &expected)
{
    return isMissionText(value) && value.toString() == expected;
}

bool missionTextIs(const QVariant &value, const std::optional<QString> &expected)
{
    // A value the account lacks matches nothing, not even a field that the answer lacks too.
    return expected && missionTextIs(value, *expected);
}

bool missionTextAmong(const QVariant &value, const QStringList &allowed)
{
    return isMissionText(value) && allowed.contains(value.toString());
}

// The integer of an ExactJson value within [low, high]; none for anything else.
std::optional<qint64> missionInteger(const QVariant &value, qint64 low, qint64 high)
{
    // The type comes first, since toLongLong() would also accept the text "4" or round a fraction.
    if (!ExactJson::isInteger(value))
        return std::nullopt;
    const qint64 number = value.toLongLong();
    return number < low || number > high ? std::nullopt : std::optional<qint64>(number);
}

bool missionAbsent(const QVariantMap &map, const QString &key)
{
    // A key with a null value counts as absent, so optional fields may be left out or sent as
    // null.
    return !map.contains(key) || ExactJson::isNull(map.value(key));
}

bool absentOrText(const QVariantMap &map, const QString &key)
{
    return missionAbsent(map, key) || isMissionText(map.value(key));
}

bool absentOrInteger(const QVariantMap &map, const QString &key, qint64 low, qint64 high)
{
    return missionAbsent(map, key) || missionInteger(map.value(key), low, high).has_value();
}

// The texts of a list, or none when it is no list of texts.
std::optional<QStringList> missionTexts(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    // An empty list gives an empty result, not none; one entry of another type, as in ["a", 3],
    // refuses the whole list.
    QStringList texts;
    for (const QVariant &entry : value.toList()) {
        if (!isMissionText(entry))
            return std::nullopt;
        texts.append(entry.toString());
    }
    return texts;
}

std::optional<QByteArray> missionCanonical(const QVariant &value)
{
    // Turns a value that can't be written into none, so that the caller fails with the mission
    // error and not with one from the writer.
    try {
        return ExactJson::write(value);
    } catch (const FormatException &) {
        return std::nullopt;
    }
}

bool allPatterns(const QStringList &texts)
{
    // True for an empty list, so a trial with an empty sequence passes.
    return std::all_of(texts.cbegin(), texts.cend(), [](const QString &text) { return CognitivePattern::supports(text); });
}

// The cognitive step the stage binding of a cognitive mission asks for.
int expectedCognitiveStep(const QVariant &stageValue, const QString &game, qint64 band)
{
    requireMission(isMissionMap(stageValue));
    const QVariantMap stage = stageValue.toMap();
    requireMission(missionTextIs(stage.value(QStringLiteral("version")), QStringLiteral("arcade-stages-v3"))
                   && missionTextIs(stage.value(QStringLiteral("game")), game));
    const std::optional<qint64> track = missionInteger(stage.value(QStringLiteral("track")), 1, 5);
    const std::optional<qint64> level = missionInteger(stage.value(QStringLiteral("level")), 1, 5);
    requireMission(track && level && missionInteger(stage.value(QStringLiteral("stage")), 1, 3).has_value());
    // The band must follow from level and track: level 3 on track 2 needs band 4, while level 5 on
    // track 3 gives 7 and is clamped to 5. The stage number is only checked for its range.
    requireMission(band == std::clamp<qint64>(*level + *track - 1, 1, 5));
    return CognitiveChallenge::stepFor(int(*track), int(*level));
}

void checkMissionTrial(const QVariant &value, int index, const QString &game, std::optional<int> cognitiveStep)
{
    requireMission(isMissionMap(value));
    const QVariantMap trial = value.toMap();
    // Ids follow the position, from trial_0 on, so a trial that is repeated or out of order is
    // refused.
    requireMission(missionTextIs(trial.value(QStringLiteral("trialId")), QStringLiteral("trial_%1").arg(index)));
    const QVariant prompt = trial.value(QStringLiteral("prompt"));
    requireMission(isMissionText(prompt));
    const std::optional<QStringList> options = missionTexts(trial.value(QStringLiteral("options")));
    requireMission(options && !options->isEmpty() && options->size() <= kMaxMissionOptions);
    const std::optional<QStringList> sequence = missionTexts(trial.value(QStringLiteral("sequence")));
    requireMission(sequence.has_value());
    // In space_radar the solution is a Boolean target; in the other games it is a text that must
    // be among the options, so each of their trials can be solved.
    if (game == QLatin1String("space_radar"))
        requireMission(trial.value(QStringLiteral("target")).typeId() == QMetaType::Bool);
    else
        requireMission(missionTextAmong(trial.value(QStringLiteral("answer")), *options));
    for (const char *key : {"clue", "rule", "passage", "explanation"})
        requireMission(absentOrText(trial, QLatin1String(key)));
    requireMission(missionAbsent(trial, QStringLiteral("ink")) || ExactJson::isInteger(trial.value(QStringLiteral("ink"))));
    requireMission(absentOrInteger(trial, QStringLiteral("frameInk"), 0, kMaxFrameInk));
    // Trials of the older content version end here; the rest applies to cognitive missions.
    if (!cognitiveStep)
        return;

    static const QStringList cognitiveGames{QStringLiteral("cargo_recall"), QStringLiteral("space_scan"),
                                            QStringLiteral("space_radar"), QStringLiteral("colour_clash")};
    requireMission(cognitiveGames.contains(game));
    // Equal bounds demand exactly the step that was worked out from the stage. Unlike previewMs,
    // the response window below must be present.
    requireMission(missionInteger(trial.value(QStringLiteral("cognitiveStep")), *cognitiveStep, *cognitiveStep).has_value());
    requireMission(missionInteger(trial.value(QStringLiteral("responseWindowMs")), 500, 30000).has_value());
    requireMission(absentOrInteger(trial, QStringLiteral("previewMs"), 1000, 20000));
    requireMission(missionAbsent(trial, QStringLiteral("reference"))
                   || (isMissionText(trial.value(QStringLiteral("reference")))
                       && CognitivePattern::supports(trial.value(QStringLiteral("reference")).toString())));
    if (!missionAbsent(trial, QStringLiteral("flankers"))) {
        const std::optional<QStringList> flankers = missionTexts(trial.value(QStringLiteral("flankers")));
        requireMission(flankers && flankers->size() == 2);
    }
    requireMission(allPatterns(*sequence));
    // What must be a drawable pattern depends on the game: prompt and options in space_scan, the
    // prompt in space_radar, the options in cargo_recall, and neither in colour_clash. The
    // sequence is checked for all four.
    if (game == QLatin1String("space_scan") || game == QLatin1String("space_radar"))
        requireMission(CognitivePattern::supports(prompt.toString()));
    if (game == QLatin1String("space_scan") || game == QLatin1String("cargo_recall"))
        requireMission(allPatterns(*options));
}

// Compares three sources: the receipt, the account cached before the request and the fresh account
// from the same answer. Types and ranges come first, then identity, amounts and totals.
void checkMissionReceipt(const QVariantMap &receipt, const RewardAccountSnapshot &cached, const RewardAccountSnapshot &fresh,
                         const ArcadeRewardSession &session)
{
    static const std::array<const char *, 9> numericKeys{"xpAwarded",       "revezAwardedUnits", "revezProposedUnits",
                                                         "accountRevision", "balanceRevezUnits", "totalXp",
                                                         "lessonXp",        "arcadeXp",          "revezSpentUnits"};
    // Must run before number is used: that lambda doesn't check, and a missing key would read as
    // 0.
    for (const char *key : numericKeys)
        requireMissionReceipt(missionInteger(receipt.value(QLatin1String(key)), 0, kMissionMaxSafeInteger).has_value());
    const auto number = [&receipt](const char *key) { return receipt.value(QLatin1String(key)).toLongLong(); };

    const QString event = QStringLiteral("mission_") + session.id();
    // Identity comes from the cached account, but the policy fingerprint comes from the session,
    // because the award must follow the policy under which the mission was issued.
    requireMissionReceipt(missionTextIs(receipt.value(QStringLiteral("eventId")), event)
                          && missionTextIs(receipt.value(QStringLiteral("referenceId")), event)
                          && missionInteger(receipt.value(QStringLiteral("schemaVersion")), 1, 1).has_value()
                          && missionTextIs(receipt.value(QStringLiteral("kind")), QStringLiteral("award"))
                          && missionTextIs(receipt.value(QStringLiteral("source")), QStringLiteral("arcade_mission_v1"))
                          && missionTextIs(receipt.value(QStringLiteral("accountId")), cached.accountId())
                          && missionTextIs(receipt.value(QStringLiteral("schemeId")), cached.schemeId())
                          && missionTextIs(receipt.value(QStringLiteral("migrationId")), cached.migrationId())
                          && missionTextIs(receipt.value(QStringLiteral("policyId")), cached.policyId())
                          && missionTextIs(receipt.value(QStringLiteral("policyFingerprint")), session.policyFingerprint()));

    // An equal revision is accepted, since an answer need not bring a newer account; an older one
    // is refused.
    requireMissionReceipt(fresh.revision() >= cached.revision());
    requireMissionReceipt(fresh.accountId() == cached.accountId() && fresh.canonicalStudentId() == cached.canonicalStudentId()
                          && fresh.schemeId() == cached.schemeId() && fresh.migrationId() == cached.migrationId()
                          && fresh.policyId() == cached.policyId()
                          && fresh.policyFingerprint() == std::optional<QString>(session.policyFingerprint()));

    const qint64 xp = number("xpAwarded");
    const qint64 revez = number("revezAwardedUnits");
    const qint64 proposed = number("revezProposedUnits");
    // The award must fit its limits and the totals. With lessonXp 30 and arcadeXp 10, totalXp must
    // be 40; xpAwarded 4 then passes, while 5 breaks the limit. The receipt may be older than the
    // fresh account, so revision and total are compared with <=.
    requireMissionReceipt(number("revezSpentUnits") == 0 && xp <= kMissionMaxXp && revez <= kMissionMaxRevezUnits
                          && proposed <= kMissionMaxProposedUnits && revez <= proposed
                          && number("totalXp") == number("lessonXp") + number("arcadeXp")
                          && number("accountRevision") <= fresh.revision() && number("totalXp") <= fresh.totalXp()
                          && xp <= number("arcadeXp"));

    static const QStringList reasons{
        QStringLiteral("unreviewed_loss"),        QStringLiteral("incomplete_or_abandoned"),
        QStringLiteral("eligible"),               QStringLiteral("stage_already_rewarded"),
        QStringLiteral("capped"),                 QStringLiteral("content_already_rewarded_today"),
        QStringLiteral("completion_already_processed")};
    // A closed list: a reason that isn't in it makes the whole receipt fail, so a new one must be
    // added here before the service may send it.
    requireMissionReceipt(missionTextAmong(receipt.value(QStringLiteral("reason")), reasons));

    // At the same revision both describe the same moment and must agree exactly. A receipt of
    // revision 12 beside an account of revision 14 skips this, because later changes may have
    // moved the totals.
    if (number("accountRevision") == fresh.revision())
        requireMissionReceipt(number("balanceRevezUnits") == fresh.balanceRevezUnits() && number("totalXp") == fresh.totalXp()
                              && number("arcadeXp") == fresh.arcadeXp() && number("lessonXp") == fresh.lessonXp());
}
} // namespace

// Returns a session only after every numbered step has passed. The order matters: the later steps
// use the band, the trial count and the game that earlier ones have checked.
ArcadeRewardSession ArcadeRewardSession::parse(const QVariantMap &answer, const RewardAccountSnapshot &account,
                                               const QString &ownerScope, const QVariantMap &selection,
                                               const QString &requestId)
{
    // 1. and 2. Identity and times.
    requireMission(missionTextIs(answer.value(QStringLiteral("sessionId")), requestId));
    requireMission(missionTextIs(answer.value(QStringLiteral("accountId")), account.accountId())
                   && missionTextIs(answer.value(QStringLiteral("schemeId")), account.schemeId())
                   && missionTextIs(answer.value(QStringLiteral("migrationId")), account.migrationId())
                   && missionTextIs(answer.value(QStringLiteral("policyFingerprint")), account.policyFingerprint())
                   && missionTextIs(answer.value(QStringLiteral("producerPolicyFingerprint")), kProducerPolicyFingerprint));
    const QVariant issued = answer.value(QStringLiteral("issuedAtMs"));
    const QVariant expires = answer.value(QStringLiteral("expiresAtMs"));
    // Only the order of the two times is checked, not the device clock; an expired session shows
    // when the service refuses it in finish().
    requireMission(ExactJson::isInteger(issued) && ExactJson::isInteger(expires) && issued.toLongLong() < expires.toLongLong());

    // 3. The echoed selection, compared canonically so key order never matters.
    const QVariant echoed = answer.value(QStringLiteral("selection"));
    const std::optional<QByteArray> asked = missionCanonical(selection);
    // Testing asked is needed: if neither selection could be written, both sides would be none and
    // would compare as equal.
    requireMission(isMissionMap(echoed) && asked && missionCanonical(echoed) == asked);

    // 4. The asked selection.
    const QVariant contentVersion = selection.value(QStringLiteral("contentVersion"));
    // The checks read the asked selection, but hold for the echoed one too, since both were just
    // found equal.
    requireMission(missionTextAmong(contentVersion, {QStringLiteral("arcade-missions-v1"), kCognitiveVersion}));
    const QVariant gameValue = selection.value(QStringLiteral("game"));
    requireMission(missionTextAmong(
        gameValue, {QStringLiteral("word_rocket"), QStringLiteral("story_detective"), QStringLiteral("space_radar"),
                    QStringLiteral("meteor_maths"), QStringLiteral("mission_supplies"), QStringLiteral("alien_riddles"),
                    QStringLiteral("colour_clash"), QStringLiteral("cargo_recall"), QStringLiteral("space_scan")}));
    requireMission(missionTextAmong(selection.value(QStringLiteral("language")), {QStringLiteral("en"), QStringLiteral("af")}));
    const std::optional<qint64> band = missionInteger(selection.value(QStringLiteral("band")), 1, 5);
    requireMission(band.has_value());
    const QString game = gameValue.toString();

    // 5.
    const QVariant trialsValue = answer.value(QStringLiteral("trials"));
    requireMission(trialsValue.typeId() == QMetaType::QVariantList);
    const QVariantList trials = trialsValue.toList();
    requireMission(trials.size() == kTrialCount);

    // 6.
    std::optional<int> cognitiveStep;
    // Only the cognitive version needs arcadeStage. For the other one the step stays empty, and
    // checkMissionTrial() leaves out the cognitive rules.
    if (contentVersion.toString() == kCognitiveVersion)
        cognitiveStep = expectedCognitiveStep(answer.value(QStringLiteral("arcadeStage")), game, *band);

    // 7.
    for (int i = 0; i < kTrialCount; ++i)
        checkMissionTrial(trials.at(i), i, game, cognitiveStep);

    // 8.
    std::optional<QString> fingerprint;
    try {
        // Hashes the asked selection with the received trials, so a changed trial no longer fits
        // the fingerprint. If hashing throws, the fingerprint stays empty and the check below
        // refuses the mission.
        fingerprint = contentHash(QVariantMap{{QStringLiteral("selection"), selection}, {QStringLiteral("trials"), trials}});
    } catch (const FormatException &) {
    }
    requireMission(fingerprint && missionTextIs(answer.value(QStringLiteral("contentFingerprint")), *fingerprint));

    // 9.
    QVariantMap document = answer;
    // A document read back from toJson() carries ownerScope, so it is removed and the scope passed
    // by the caller is the one that counts. toJson() puts it back.
    document.remove(QStringLiteral("ownerScope"));
    return ArcadeRewardSession(document, ownerScope);
}

QString ArcadeRewardSession::id() const
{
    return m_document.value(QStringLiteral("sessionId")).toString();
}

QVariantMap ArcadeRewardSession::toJson() const
{
    // Works on a copy, so the stored document stays without the owner. Recovery reads ownerScope
    // from the saved form to tell whose round it was.
    QVariantMap json = m_document;
    json.insert(QStringLiteral("ownerScope"), m_ownerScope);
    return json;
}

QString ArcadeRewardSession::policyFingerprint() const
{
    return m_document.value(QStringLiteral("policyFingerprint")).toString();
}

QList<QVariantMap> ArcadeRewardSession::trials() const
{
    // The maps are copies: changing one doesn't alter the session or the content its fingerprint
    // covers.
    QList<QVariantMap> copies;
    for (const QVariant &trial : m_document.value(QStringLiteral("trials")).toList())
        copies.append(trial.toMap());
    return copies;
}

QList<ArcadeMissionTrial> ArcadeRewardSession::issuedTrials() const
{
    QList<ArcadeMissionTrial> played;
    for (const QVariant &trial : m_document.value(QStringLiteral("trials")).toList())
        played.append(ArcadeMissionTrial::fromJson(trial.toMap()));
    return played;
}

ArcadeRewardResult ArcadeRewardResult::parse(const QVariantMap &answer, const RewardAccountSnapshot &account,
                                             const ArcadeRewardSession &session, const QString &playerId)
{
    const QVariant receiptValue = answer.value(QStringLiteral("receipt"));
    const QVariant accountValue = answer.value(QStringLiteral("rewardAccount"));
    // replayed must be present as a Boolean, but its value isn't used or kept.
    requireMissionReceipt(isMissionMap(receiptValue) && isMissionMap(accountValue)
                          && answer.value(QStringLiteral("replayed")).typeId() == QMetaType::Bool);
    // The player and tenant come from this device's side, not from the answer, and the fresh
    // account is read with them.
    const RewardAccountSnapshot fresh = RewardAccountSnapshot::fromJson(accountValue.toMap(), playerId, account.tenantId());
    const QVariantMap receipt = receiptValue.toMap();
    checkMissionReceipt(receipt, account, fresh, session);
    return ArcadeRewardResult(fresh, receipt);
}

qint64 ArcadeRewardResult::xp() const
{
    // Needs no fallback: checkMissionReceipt() has found an integer from 0 to 4 here, and has
    // checked the units and the reason below as well.
    return m_receipt.value(QStringLiteral("xpAwarded")).toLongLong();
}

qint64 ArcadeRewardResult::revezUnits() const
{
    return m_receipt.value(QStringLiteral("revezAwardedUnits")).toLongLong();
}

QString ArcadeRewardResult::reason() const
{
    return m_receipt.value(QStringLiteral("reason")).toString();
}
