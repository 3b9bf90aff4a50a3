/*
 * Accepts a memory board and later its reward receipt only after comparing them with what the
 * device can work out for itself. MemoryRewardSession::parse() checks the timed part first, if a
 * challenge version is expected, and then the cards. MemoryRewardResult::parse() needs such a
 * session, because it rebuilds the challenge from it to judge the reported play. Checks stop at
 * the first failure with the message of their group. The accessors convert stored values without
 * testing them again, so they rely on parse() having passed.
 */
#include "features/rewards/ledger/rewards/memory_reward_session.h"

#include "features/services/game_kit/rules/cognitive_pattern.h"
#include "core/app_exception.h"
#include "features/rewards/ledger/rewards/issued_round_document.h"
#include "core/utils/exact_json.h"

#include <QSet>

#include <array>

namespace irc = issued_round_checks;

namespace {
const QString kUnexpectedTimed = QStringLiteral("Unexpected timed Memory session");
const QString kInvalidTimedSession = QStringLiteral("Invalid timed Memory session");
const QString kInvalidTimedBoard = QStringLiteral("Invalid timed Memory board");
const QString kUnverifiedBoard = QStringLiteral("The reward board could not be verified.");
const QString kUnverifiedReceipt = QStringLiteral("The Memory reward receipt could not be verified.");

// The two award ceilings reach the receipt check through memoryReceiptRules().
constexpr qint64 kMaxMemoryXp = 40;
constexpr qint64 kMaxMemoryRevezUnits = 20000;
// 24 hours in milliseconds: 24 × 3,600,000.
constexpr qint64 kMaxElapsedMs = 86400000;

// The answer's challenge map against the device's own description, key for key.
bool sameChallenge(const QVariantMap &answer, const OrderedJsonObject &device)
{
    // Equal sizes together with finding the device's keys below also rule out extra keys: an
    // answer with one more entry than the device's description fails here.
    if (answer.size() != device.entries().size())
        return false;
    for (const auto &[key, expected] : device.entries()) {
        if (!answer.contains(key))
            return false;
        const QVariant given = answer.value(key);
        // Text must match as text; other values must pass the integer test before they are
        // compared, because toLongLong() alone would turn the text "3" into 3.
        if (expected.typeId() == QMetaType::QString ? !irc::textIs(given, expected.toString())
                                                    : !(ExactJson::isInteger(given) && given.toLongLong() == expected.toLongLong()))
            return false;
    }
    return true;
}

// The device's challenge for a timed answer (the stage checks of "Invalid timed Memory session").
MemoryTimedChallenge timedChallengeOf(const QVariantMap &answer, const QString &version)
{
    // The answer has to name the same version that was asked for, so a board of another supported
    // version is refused too.
    irc::require(MemoryTimedChallenge::supports(version) && irc::textIs(answer.value(QStringLiteral("challengeVersion")), version),
            kInvalidTimedSession);
    const QVariant stageValue = answer.value(QStringLiteral("arcadeStage"));
    irc::require(irc::isMap(stageValue), kInvalidTimedSession);
    const QVariantMap stage = stageValue.toMap();
    irc::require(irc::textIs(stage.value(QStringLiteral("version")), QStringLiteral("arcade-stages-v3"))
                && irc::textIs(stage.value(QStringLiteral("game")), QStringLiteral("memory_match")),
            kInvalidTimedSession);
    const std::optional<qint64> track = irc::integerIn(stage.value(QStringLiteral("track")), 1, 5);
    const std::optional<qint64> level = irc::integerIn(stage.value(QStringLiteral("level")), 1, 5);
    irc::require(track && level, kInvalidTimedSession);
    std::optional<qint64> phase;
    // Version 3 must carry a stage from 1 to 3. Other versions may leave it out, which counts as 1
    // below, but a stage that is present must be an integer.
    if (version == MemoryTimedChallenge::kVersion3) {
        phase = irc::integerIn(stage.value(QStringLiteral("stage")), 1, 3);
        irc::require(phase.has_value(), kInvalidTimedSession);
    } else if (stage.contains(QStringLiteral("stage"))) {
        irc::require(ExactJson::isInteger(stage.value(QStringLiteral("stage"))), kInvalidTimedSession);
        phase = stage.value(QStringLiteral("stage")).toLongLong();
    }
    irc::require(irc::isMap(answer.value(QStringLiteral("challenge"))), kInvalidTimedSession);
    // An older version's stage outside 1..3 is no challenge the device has.
    irc::require(!phase || (*phase >= 1 && *phase <= 3), kInvalidTimedBoard);
    // Stage 4 shows the order of the tests: under version 3 it already failed above as an invalid
    // session, under another version it fails just before this line as an invalid board. The casts
    // to int are lossless, as track and level lie in 1..5 and the stage in 1..3.
    return MemoryTimedChallenge::forTrack(int(*track), int(*level), version, int(phase.value_or(1)));
}

// Relies on timedChallengeOf() having shown that the challenge is a map; otherwise the conversion
// would give an empty one.
void checkTimedBoard(const QVariantMap &answer, const MemoryTimedChallenge &device, int pairs)
{
    irc::require(sameChallenge(answer.value(QStringLiteral("challenge")).toMap(), device.toJson()), kInvalidTimedBoard);
    irc::require(device.pairs() == pairs, kInvalidTimedBoard);
    const QVariant symbolsValue = answer.value(QStringLiteral("symbols"));
    irc::require(symbolsValue.typeId() == QMetaType::QVariantList, kInvalidTimedBoard);
    const QVariantList symbols = symbolsValue.toList();
    // One symbol for each pair, not for each card: a board of 6 pairs has 12 cards and 6 symbols.
    irc::require(symbols.size() == pairs, kInvalidTimedBoard);
    QSet<QString> seen;
    for (const QVariant &symbol : symbols) {
        irc::require(irc::isText(symbol), kInvalidTimedBoard);
        const std::optional<QList<QList<int>>> cells = CognitivePattern::parse(symbol.toString());
        // A symbol must parse to exactly one pattern and must not repeat, since two pairs with the
        // same symbol could not be told apart in play.
        irc::require(cells && cells->size() == 1 && !seen.contains(symbol.toString()), kInvalidTimedBoard);
        seen.insert(symbol.toString());
    }
}

void checkIssuedBoard(const QVariantMap &answer, const RewardAccountSnapshot &account, const QString &cardMode, int level,
                      int pairs, const QString &requestId)
{
    irc::require(irc::identityHolds(answer, account, requestId), kUnverifiedBoard);
    // A range with equal ends demands exactly this level while keeping the integer test.
    irc::require(irc::integerIn(answer.value(QStringLiteral("level")), level, level).has_value(), kUnverifiedBoard);
    irc::require(irc::textIs(answer.value(QStringLiteral("cardMode")), cardMode), kUnverifiedBoard);

    const QVariant boardValue = answer.value(QStringLiteral("board"));
    // At least one pair is required first, because the count list and the upper index bound below
    // are built from this number.
    irc::require(pairs >= 1 && boardValue.typeId() == QMetaType::QVariantList, kUnverifiedBoard);
    const QVariantList board = boardValue.toList();
    irc::require(board.size() == qsizetype(2) * pairs, kUnverifiedBoard);
    QList<int> counts(pairs, 0);
    for (const QVariant &card : board) {
        // The range check also protects the index into counts: with 3 pairs, card 3 is refused
        // before it could reach past the end.
        const std::optional<qint64> index = irc::integerIn(card, 0, pairs - 1);
        irc::require(index.has_value(), kUnverifiedBoard);
        ++counts[int(*index)];
    }
    // Length and range are not enough. With 3 pairs, [0,1,2,0,1,2] passes, while [0,0,0,1,2,2] has
    // six valid cards but counts of 3, 1 and 2 and fails.
    irc::require(std::all_of(counts.cbegin(), counts.cend(), [](int count) { return count == 2; }), kUnverifiedBoard);
}

// Built on the first call and shared from then on; the returned reference stays valid until the
// program ends.
const irc::ReceiptRules &memoryReceiptRules()
{
    static const irc::ReceiptRules rules{
        .failure = kUnverifiedReceipt,
        .eventPrefix = QStringLiteral("memory_"),
        .source = QStringLiteral("memory"),
        .maxXp = kMaxMemoryXp,
        .maxRevezUnits = kMaxMemoryRevezUnits,
        .maxProposedUnits = std::nullopt,
        .unreviewedLoss = false,
        .accountNotOlder = false,
    };
    return rules;
}

// The played challenge as the service saw it; the confirmed play time.
qint64 checkPlayedChallenge(const QVariant &value, const MemoryTimedChallenge &challenge, const QVariantMap &receipt)
{
    irc::require(irc::isMap(value), kUnverifiedReceipt);
    const QVariantMap played = value.toMap();
    irc::require(irc::textIs(played.value(QStringLiteral("version")), challenge.rulesVersion())
                && irc::textIs(played.value(QStringLiteral("policyFingerprint")), challenge.policyFingerprint())
                && irc::integerIn(played.value(QStringLiteral("step")), challenge.step(), challenge.step()).has_value(),
            kUnverifiedReceipt);
    // The phase is compared only for challenges that grow by phase; for others a reported phase is
    // not looked at.
    if (challenge.growsByPhase())
        irc::require(irc::integerIn(played.value(QStringLiteral("phase")), challenge.phase(), challenge.phase()).has_value(),
                kUnverifiedReceipt);
    const std::optional<qint64> elapsed = irc::integerIn(played.value(QStringLiteral("elapsedMs")), 0, kMaxElapsedMs);
    // A turn can match one pair at most, so fewer moves than pairs is impossible: 6 pairs cannot
    // be solved in 5 moves.
    const std::optional<qint64> moves =
        irc::integerIn(played.value(QStringLiteral("moves")), challenge.pairs(), MemoryRewardSession::kMaximumMoves);
    irc::require(elapsed && moves, kUnverifiedReceipt);
    const int stars = challenge.stars(int(*moves), *elapsed);
    irc::require(irc::integerIn(played.value(QStringLiteral("stars")), stars, stars).has_value(), kUnverifiedReceipt);
    // Below two stars both awards must be exactly 0. From two stars on, the amounts are left to
    // the limits of the general receipt check.
    if (stars < 2)
        irc::require(receipt.value(QStringLiteral("xpAwarded")).toLongLong() == 0
                    && receipt.value(QStringLiteral("revezAwardedUnits")).toLongLong() == 0,
                kUnverifiedReceipt);
    return *elapsed;
}
} // namespace

// The timed checks run before the card checks, so an answer that fails both is reported as a timed
// failure.
MemoryRewardSession MemoryRewardSession::parse(const QVariantMap &answer, const RewardAccountSnapshot &account,
                                               const QString &cardMode, const std::optional<QString> &challengeVersion,
                                               int level, const QString &ownerScope, int pairs, const QString &requestId)
{
    if (!challengeVersion) {
        // Without an expected version the three timed fields must be absent, so a timed board
        // cannot pass as an ordinary one.
        for (const QString &key : {QStringLiteral("challengeVersion"), QStringLiteral("challenge"), QStringLiteral("symbols")})
            irc::require(irc::absent(answer, key), kUnexpectedTimed);
    } else {
        std::optional<MemoryTimedChallenge> device;
        try {
            device = timedChallengeOf(answer, *challengeVersion);
        } catch (const ArgumentError &) {
            // Turns an argument error from building the device's challenge into a format error, so
            // a combination the device does not have is reported like other bad answers.
            throw FormatException(kInvalidTimedBoard);
        }
        checkTimedBoard(answer, *device, pairs);
    }
    checkIssuedBoard(answer, account, cardMode, level, pairs, requestId);
    return MemoryRewardSession(answer, ownerScope);
}

QList<int> MemoryRewardSession::board() const
{
    QList<int> cards;
    // The narrowing to int loses nothing, since parse() held the cards between 0 and the pair
    // count less one.
    for (const QVariant &card : document().value(QStringLiteral("board")).toList())
        cards.append(int(card.toLongLong()));
    return cards;
}

std::optional<QStringList> MemoryRewardSession::symbols() const
{
    const QVariant value = document().value(QStringLiteral("symbols"));
    // Tells an ordinary board, which gives none, from a timed one, where parse() has already
    // required a list.
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList texts;
    for (const QVariant &symbol : value.toList())
        texts.append(symbol.toString());
    return texts;
}

// Rebuilt from the stored challenge's step and phase, not from the stage fields that parse() used.
// A challenge without a phase gets 1, the same default as a missing stage.
std::optional<MemoryTimedChallenge> MemoryRewardSession::challenge() const
{
    const QVariant value = document().value(QStringLiteral("challenge"));
    if (!irc::isMap(value))
        return std::nullopt;
    const QVariantMap challenge = value.toMap();
    const QVariant phase = challenge.value(QStringLiteral("phase"));
    return MemoryTimedChallenge(document().value(QStringLiteral("challengeVersion")).toString(),
                                int(challenge.value(QStringLiteral("step")).toLongLong()),
                                challenge.contains(QStringLiteral("phase")) ? int(phase.toLongLong()) : 1);
}

MemoryRewardResult MemoryRewardResult::parse(const QVariantMap &answer, const RewardAccountSnapshot &account,
                                             const MemoryRewardSession &session, const QString &playerId)
{
    // Comes first, because the challenge check below reads the awarded amounts from the verified
    // receipt.
    irc::VerifiedReceipt verified = irc::verifyReceipt(answer, account, session, playerId, memoryReceiptRules());
    std::optional<qint64> elapsed;
    // An ordinary board has no challenge, so the elapsed time stays empty and the answer's
    // memoryChallenge is not read.
    if (const std::optional<MemoryTimedChallenge> challenge = session.challenge())
        elapsed = checkPlayedChallenge(answer.value(QStringLiteral("memoryChallenge")), *challenge, verified.receipt);
    return MemoryRewardResult(elapsed, std::move(verified.account), std::move(verified.receipt));
}
