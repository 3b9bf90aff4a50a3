#include "features/rewards/ledger/rewards/arcade_reward_session.h"

#include "features/services/game_kit/rules/cognitive_challenge.h"
#include "features/services/game_kit/rules/cognitive_pattern.h"
#include "core/app_exception.h"
#include "features/rewards/ledger/rewards/issued_round_document.h"
#include "features/rewards/ledger/rewards/lesson_reward_session.h"
#include "core/utils/exact_json.h"

#include <QStringList>

#include <algorithm>
#include <array>

// SHA-256 of "kestrova-arcade-mission-policy/v1".
const QString ArcadeRewardSession::kProducerPolicyFingerprint =
    QStringLiteral("94d34edd638da05bc9d5be9b6852ad8b0ca0eb6cabadd79efedd1bdaa70982c4");

namespace irc = issued_round_checks;

namespace {

const QString kUnverifiedMission = QStringLiteral("The issued mission could not be verified.");
const QString kCognitiveVersion = QStringLiteral("arcade-cognitive-v2");

constexpr qint64 kMaxFrameInk = 4294967295;
constexpr qsizetype kMaxMissionOptions = 20;

void requireMission(bool condition)
{
    irc::require(condition, kUnverifiedMission);
}

bool absentOrText(const QVariantMap &map, const QString &key)
{
    return irc::absent(map, key) || irc::isText(map.value(key));
}

bool absentOrInteger(const QVariantMap &map, const QString &key, qint64 low, qint64 high)
{
    return irc::absent(map, key) || irc::integerIn(map.value(key), low, high).has_value();
}

// The texts of a list, or none when it is no list of texts.
std::optional<QStringList> missionTexts(const QVariant &value)
{
    if (!irc::isList(value))
        return std::nullopt;
    QStringList texts;
    for (const QVariant &entry : value.toList()) {
        if (!irc::isText(entry))
            return std::nullopt;
        texts.append(entry.toString());
    }
    return texts;
}

bool allPatterns(const QStringList &texts)
{
    return std::all_of(texts.cbegin(), texts.cend(), [](const QString &text) { return CognitivePattern::supports(text); });
}

// The cognitive step the stage binding of a cognitive mission asks for.
int expectedCognitiveStep(const QVariant &stageValue, const QString &game, qint64 band)
{
    requireMission(irc::isMap(stageValue));
    const QVariantMap stage = stageValue.toMap();
    requireMission(irc::textIs(stage.value(QStringLiteral("version")), QStringLiteral("arcade-stages-v3"))
                   && irc::textIs(stage.value(QStringLiteral("game")), game));
    const std::optional<qint64> track = irc::integerIn(stage.value(QStringLiteral("track")), 1, 5);
    const std::optional<qint64> level = irc::integerIn(stage.value(QStringLiteral("level")), 1, 5);
    requireMission(track && level && irc::integerIn(stage.value(QStringLiteral("stage")), 1, 3).has_value());
    requireMission(band == std::clamp<qint64>(*level + *track - 1, 1, 5));
    return CognitiveChallenge::stepFor(int(*track), int(*level));
}

void checkMissionTrial(const QVariant &value, int index, const QString &game, std::optional<int> cognitiveStep)
{
    requireMission(irc::isMap(value));
    const QVariantMap trial = value.toMap();
    requireMission(irc::textIs(trial.value(QStringLiteral("trialId")), QStringLiteral("trial_%1").arg(index)));
    const QVariant prompt = trial.value(QStringLiteral("prompt"));
    requireMission(irc::isText(prompt));
    const std::optional<QStringList> options = missionTexts(trial.value(QStringLiteral("options")));
    requireMission(options && !options->isEmpty() && options->size() <= kMaxMissionOptions);
    const std::optional<QStringList> sequence = missionTexts(trial.value(QStringLiteral("sequence")));
    requireMission(sequence.has_value());
    if (game == QLatin1String("space_radar"))
        requireMission(trial.value(QStringLiteral("target")).typeId() == QMetaType::Bool);
    else
        requireMission(irc::textAmong(trial.value(QStringLiteral("answer")), *options));
    for (const char *key : {"clue", "rule", "passage", "explanation"})
        requireMission(absentOrText(trial, QLatin1String(key)));
    requireMission(irc::absent(trial, QStringLiteral("ink")) || ExactJson::isInteger(trial.value(QStringLiteral("ink"))));
    requireMission(absentOrInteger(trial, QStringLiteral("frameInk"), 0, kMaxFrameInk));
    if (!cognitiveStep)
        return;

    static const QStringList cognitiveGames{QStringLiteral("cargo_recall"), QStringLiteral("space_scan"),
                                            QStringLiteral("space_radar"), QStringLiteral("colour_clash")};
    requireMission(cognitiveGames.contains(game));
    requireMission(irc::integerIn(trial.value(QStringLiteral("cognitiveStep")), *cognitiveStep, *cognitiveStep).has_value());
    requireMission(irc::integerIn(trial.value(QStringLiteral("responseWindowMs")), 500, 30000).has_value());
    requireMission(absentOrInteger(trial, QStringLiteral("previewMs"), 1000, 20000));
    requireMission(irc::absent(trial, QStringLiteral("reference"))
                   || (irc::isText(trial.value(QStringLiteral("reference")))
                       && CognitivePattern::supports(trial.value(QStringLiteral("reference")).toString())));
    if (!irc::absent(trial, QStringLiteral("flankers"))) {
        const std::optional<QStringList> flankers = missionTexts(trial.value(QStringLiteral("flankers")));
        requireMission(flankers && flankers->size() == 2);
    }
    requireMission(allPatterns(*sequence));
    if (game == QLatin1String("space_scan") || game == QLatin1String("space_radar"))
        requireMission(CognitivePattern::supports(prompt.toString()));
    if (game == QLatin1String("space_scan") || game == QLatin1String("cargo_recall"))
        requireMission(allPatterns(*options));
}

const irc::ReceiptRules &missionReceiptRules()
{
    static const irc::ReceiptRules rules{
        .failure = QStringLiteral("The mission reward receipt could not be verified."),
        .eventPrefix = QStringLiteral("mission_"),
        .source = QStringLiteral("arcade_mission_v1"),
        .maxXp = 4,
        .maxRevezUnits = 20000,
        .maxProposedUnits = 9000,
        .unreviewedLoss = true,
        .accountNotOlder = true,
    };
    return rules;
}
} // namespace

ArcadeRewardSession ArcadeRewardSession::parse(const QVariantMap &answer, const RewardAccountSnapshot &account,
                                               const QString &ownerScope, const QVariantMap &selection,
                                               const QString &requestId)
{
    // 1. and 2. Identity and times; 3. the echoed selection.
    requireMission(irc::identityHolds(answer, account, requestId)
                   && irc::textIs(answer.value(QStringLiteral("producerPolicyFingerprint")), kProducerPolicyFingerprint));
    requireMission(irc::selectionEchoed(answer, selection));

    // 4. The asked selection.
    const QVariant contentVersion = selection.value(QStringLiteral("contentVersion"));
    requireMission(irc::textAmong(contentVersion, {QStringLiteral("arcade-missions-v1"), kCognitiveVersion}));
    const QVariant gameValue = selection.value(QStringLiteral("game"));
    requireMission(irc::textAmong(
        gameValue, {QStringLiteral("word_rocket"), QStringLiteral("story_detective"), QStringLiteral("space_radar"),
                    QStringLiteral("meteor_maths"), QStringLiteral("mission_supplies"), QStringLiteral("alien_riddles"),
                    QStringLiteral("colour_clash"), QStringLiteral("cargo_recall"), QStringLiteral("space_scan")}));
    requireMission(irc::textAmong(selection.value(QStringLiteral("language")), {QStringLiteral("en"), QStringLiteral("af")}));
    const std::optional<qint64> band = irc::integerIn(selection.value(QStringLiteral("band")), 1, 5);
    requireMission(band.has_value());
    const QString game = gameValue.toString();

    // 5.
    const QVariant trialsValue = answer.value(QStringLiteral("trials"));
    requireMission(irc::isList(trialsValue));
    const QVariantList trials = trialsValue.toList();
    requireMission(trials.size() == kTrialCount);

    // 6.
    std::optional<int> cognitiveStep;
    if (contentVersion.toString() == kCognitiveVersion)
        cognitiveStep = expectedCognitiveStep(answer.value(QStringLiteral("arcadeStage")), game, *band);

    // 7.
    for (int i = 0; i < kTrialCount; ++i)
        checkMissionTrial(trials.at(i), i, game, cognitiveStep);

    // 8.
    std::optional<QString> fingerprint;
    try {
        fingerprint = contentHash(QVariantMap{{QStringLiteral("selection"), selection}, {QStringLiteral("trials"), trials}});
    } catch (const FormatException &) {
    }
    requireMission(fingerprint && irc::textIs(answer.value(QStringLiteral("contentFingerprint")), *fingerprint));

    // 9.
    return ArcadeRewardSession(answer, ownerScope);
}

QList<QVariantMap> ArcadeRewardSession::trials() const
{
    QList<QVariantMap> copies;
    for (const QVariant &trial : document().value(QStringLiteral("trials")).toList())
        copies.append(trial.toMap());
    return copies;
}

QList<ArcadeMissionTrial> ArcadeRewardSession::issuedTrials() const
{
    QList<ArcadeMissionTrial> played;
    for (const QVariant &trial : document().value(QStringLiteral("trials")).toList())
        played.append(ArcadeMissionTrial::fromJson(trial.toMap()));
    return played;
}

ArcadeRewardResult ArcadeRewardResult::parse(const QVariantMap &answer, const RewardAccountSnapshot &account,
                                             const ArcadeRewardSession &session, const QString &playerId)
{
    irc::VerifiedReceipt verified = irc::verifyReceipt(answer, account, session, playerId, missionReceiptRules());
    return ArcadeRewardResult(std::move(verified.account), std::move(verified.receipt));
}
