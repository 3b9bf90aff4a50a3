/*
 * Decides whether the rewards service's answers about a memory board can be accepted, and turns
 * them into typed values for the rest of the app. A session is parsed first: its timed part is
 * compared with the challenge the device works out for itself, then the deck and account identity
 * are checked. The result parse later takes that session together with the cached account and
 * checks the receipt, the returned account and, for a timed board, the played challenge. A failed
 * check throws FormatException through one helper, so no partly checked object comes out. The
 * accessors read the kept document without checking it again and therefore rely on parse.
 */
#include "features/gamification/rewards/memory_reward_session.h"

#include "arcade/platform/games/cognitive_pattern.h"
#include "core/app_exception.h"
#include "utils/exact_json.h"

#include <QSet>

#include <array>

namespace {
const QString kUnexpectedTimed = QStringLiteral("Unexpected timed Memory session");
const QString kInvalidTimedSession = QStringLiteral("Invalid timed Memory session");
const QString kInvalidTimedBoard = QStringLiteral("Invalid timed Memory board");
const QString kUnverifiedBoard = QStringLiteral("The reward board could not be verified.");
const QString kUnverifiedReceipt = QStringLiteral("The Memory reward receipt could not be verified.");

// Upper bound for the nine amounts checked in checkReceipt: a JSON reader that keeps numbers as
// doubles holds integers exactly up to here.
constexpr qint64 kMaxSafeInteger = 9007199254740991;   // 2^53 - 1
// The two caps below apply to a single receipt, not to the account's totals.
constexpr qint64 kMaxMemoryXp = 40;
constexpr qint64 kMaxMemoryRevezUnits = 20000;
// 24 hours in milliseconds; a longer reported play time is refused.
constexpr qint64 kMaxElapsedMs = 86400000;

// Looks at the stored type instead of trying a conversion, because toMap() on another type gives
// an empty map that would hide the mismatch.
bool isMemoryMap(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap;
}

// Exact type again: a number would convert to text through toString(), but it is not accepted as
// text here.
bool isMemoryText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

bool isAbsentOrNull(const QVariantMap &map, const QString &key)
{
    return !map.contains(key) || ExactJson::isNull(map.value(key));
}

// The integer of an ExactJson value within [low, high]; none for anything else.
std::optional<qint64> memoryInteger(const QVariant &value, qint64 low, qint64 high)
{
    // The type test must come first, since toLongLong() gives 0 for a value it cannot convert and
    // 0 lies inside several of the ranges used below.
    if (!ExactJson::isInteger(value))
        return std::nullopt;
    const qint64 number = value.toLongLong();
    // Both bounds are inclusive. Callers pass the same value twice to demand one exact number,
    // such as 1, 1 for the schema version.
    return number < low || number > high ? std::nullopt : std::optional<qint64>(number);
}

bool sameText(const QVariant &value, const QString &expected)
{
    return isMemoryText(value) && value.toString() == expected;
}

// An expected value that is not set matches nothing, not even a missing key, so an account without
// a scheme, migration or policy fingerprint cannot have a board verified against it.
bool sameText(const QVariant &value, const std::optional<QString> &expected)
{
    return expected && sameText(value, *expected);
}

// The condition is evaluated before the call, so a check that depends on an earlier one needs its
// own require or a short-circuiting && in the same condition.
void require(bool condition, const QString &message)
{
    if (!condition)
        throw FormatException(message);
}

// The answer's challenge map against the device's own description, key for key.
bool sameChallenge(const QVariantMap &answer, const OrderedJsonObject &device)
{
    // Equal sizes plus the lookup of each device key below rule out extra keys in the answer as
    // well as missing ones.
    if (answer.size() != device.entries().size())
        return false;
    for (const auto &[key, expected] : device.entries()) {
        if (!answer.contains(key))
            return false;
        const QVariant given = answer.value(key);
        // Device values that are not strings are compared as integers, so a field of another type
        // added to the device's challenge needs its own branch here.
        if (expected.typeId() == QMetaType::QString ? !sameText(given, expected.toString())
                                                    : !(ExactJson::isInteger(given) && given.toLongLong() == expected.toLongLong()))
            return false;
    }
    return true;
}

// The device's challenge for a timed answer (the stage checks of "Invalid timed Memory session").
MemoryTimedChallenge timedChallengeOf(const QVariantMap &answer, const QString &version)
{
    // The version has to be one the device supports and the answer has to repeat it; otherwise the
    // device would work out a challenge under different rules.
    require(MemoryTimedChallenge::supports(version) && sameText(answer.value(QStringLiteral("challengeVersion")), version),
            kInvalidTimedSession);
    const QVariant stageValue = answer.value(QStringLiteral("arcadeStage"));
    require(isMemoryMap(stageValue), kInvalidTimedSession);
    const QVariantMap stage = stageValue.toMap();
    require(sameText(stage.value(QStringLiteral("version")), QStringLiteral("arcade-stages-v3"))
                && sameText(stage.value(QStringLiteral("game")), QStringLiteral("memory_match")),
            kInvalidTimedSession);
    const std::optional<qint64> track = memoryInteger(stage.value(QStringLiteral("track")), 1, 5);
    const std::optional<qint64> level = memoryInteger(stage.value(QStringLiteral("level")), 1, 5);
    require(track && level, kInvalidTimedSession);
    // Stays empty when an older version's answer names no stage; the device then uses phase 1.
    std::optional<qint64> phase;
    // Version 3 must name a stage from 1 to 3. An older version may leave it out, but a stage that
    // is present has to be an integer.
    if (version == MemoryTimedChallenge::kVersion3) {
        phase = memoryInteger(stage.value(QStringLiteral("stage")), 1, 3);
        require(phase.has_value(), kInvalidTimedSession);
    } else if (stage.contains(QStringLiteral("stage"))) {
        require(ExactJson::isInteger(stage.value(QStringLiteral("stage"))), kInvalidTimedSession);
        phase = stage.value(QStringLiteral("stage")).toLongLong();
    }
    // Only the type is checked here; checkTimedBoard compares the contents once the device's
    // challenge is known.
    require(isMemoryMap(answer.value(QStringLiteral("challenge"))), kInvalidTimedSession);
    // An older version's stage outside 1..3 is no challenge the device has.
    require(!phase || (*phase >= 1 && *phase <= 3), kInvalidTimedBoard);
    // The device's challenge comes from track, level and stage alone, never from the answer's
    // challenge map. Track 2, level 3 without a stage in an older version gives forTrack(2, 3,
    // version, 1).
    return MemoryTimedChallenge::forTrack(int(*track), int(*level), version, int(phase.value_or(1)));
}

// Expects an answer that has passed timedChallengeOf, which made sure that the challenge is a map.
// Ties the answer to the device's challenge and the requested number of pairs, then checks the
// card faces.
void checkTimedBoard(const QVariantMap &answer, const MemoryTimedChallenge &device, int pairs)
{
    require(sameChallenge(answer.value(QStringLiteral("challenge")).toMap(), device.toJson()), kInvalidTimedBoard);
    require(device.pairs() == pairs, kInvalidTimedBoard);
    const QVariant symbolsValue = answer.value(QStringLiteral("symbols"));
    require(symbolsValue.typeId() == QMetaType::QVariantList, kInvalidTimedBoard);
    const QVariantList symbols = symbolsValue.toList();
    require(symbols.size() == pairs, kInvalidTimedBoard);
    QSet<QString> seen;
    for (const QVariant &symbol : symbols) {
        require(isMemoryText(symbol), kInvalidTimedBoard);
        const std::optional<QList<QList<int>>> cells = CognitivePattern::parse(symbol.toString());
        // One symbol stands for one pair, so each text must hold exactly one pattern and no text
        // may repeat; two pairs with the same face could not be told apart. With 6 pairs, six
        // different texts are needed.
        require(cells && cells->size() == 1 && !seen.contains(symbol.toString()), kInvalidTimedBoard);
        seen.insert(symbol.toString());
    }
}

// Runs for timed and untimed boards alike. First ties the answer to this request and this account,
// then proves that the deck can be played to the end.
void checkIssuedBoard(const QVariantMap &answer, const RewardAccountSnapshot &account, const QString &cardMode, int level,
                      int pairs, const QString &requestId)
{
    require(sameText(answer.value(QStringLiteral("sessionId")), requestId), kUnverifiedBoard);
    // The range from level to level accepts just the requested level, and only as an integer.
    require(memoryInteger(answer.value(QStringLiteral("level")), level, level).has_value(), kUnverifiedBoard);
    require(sameText(answer.value(QStringLiteral("cardMode")), cardMode), kUnverifiedBoard);
    require(sameText(answer.value(QStringLiteral("accountId")), account.accountId()), kUnverifiedBoard);
    require(sameText(answer.value(QStringLiteral("schemeId")), account.schemeId()), kUnverifiedBoard);
    require(sameText(answer.value(QStringLiteral("migrationId")), account.migrationId()), kUnverifiedBoard);
    require(sameText(answer.value(QStringLiteral("policyFingerprint")), account.policyFingerprint()), kUnverifiedBoard);
    const QVariant issued = answer.value(QStringLiteral("issuedAtMs"));
    const QVariant expires = answer.value(QStringLiteral("expiresAtMs"));
    // Only the order of the two times is checked, and equal times fail. Neither is compared with
    // the device's clock here.
    require(ExactJson::isInteger(issued) && ExactJson::isInteger(expires) && issued.toLongLong() < expires.toLongLong(),
            kUnverifiedBoard);

    const QVariant boardValue = answer.value(QStringLiteral("board"));
    // At least one pair is required before the count list is sized and the index range 0 to pairs
    // - 1 is formed.
    require(pairs >= 1 && boardValue.typeId() == QMetaType::QVariantList, kUnverifiedBoard);
    const QVariantList board = boardValue.toList();
    // The 2 is widened first so that the product is not computed in int.
    require(board.size() == qsizetype(2) * pairs, kUnverifiedBoard);
    QList<int> counts(pairs, 0);
    for (const QVariant &card : board) {
        const std::optional<qint64> index = memoryInteger(card, 0, pairs - 1);
        require(index.has_value(), kUnverifiedBoard);
        // The range check above keeps the index inside counts.
        ++counts[int(*index)];
    }
    // The right length alone is not enough. With 2 pairs, the board 0, 1, 1, 0 gives counts 2 and
    // 2 and passes, while 0, 0, 0, 1 also has four cards but gives 3 and 1 and fails.
    require(std::all_of(counts.cbegin(), counts.cend(), [](int count) { return count == 2; }), kUnverifiedBoard);
}

// Checks the receipt against three sources: the session that was played, the account as cached
// before, and the account that came with the answer.
void checkReceipt(const QVariantMap &receipt, const RewardAccountSnapshot &cached, const RewardAccountSnapshot &fresh,
                  const MemoryRewardSession &session)
{
    // These keys are checked before the lambda below reads them, because it would turn a missing
    // or malformed amount into 0.
    static const std::array<const char *, 9> numericKeys{"xpAwarded",         "revezAwardedUnits", "revezProposedUnits",
                                                         "accountRevision",   "balanceRevezUnits", "totalXp",
                                                         "lessonXp",          "arcadeXp",          "revezSpentUnits"};
    for (const char *key : numericKeys)
        require(memoryInteger(receipt.value(QLatin1String(key)), 0, kMaxSafeInteger).has_value(), kUnverifiedReceipt);
    const auto number = [&receipt](const char *key) { return receipt.value(QLatin1String(key)).toLongLong(); };

    // Ties the receipt to this one round: session "abc" needs the event "memory_abc" in both id
    // fields.
    const QString event = QStringLiteral("memory_") + session.id();
    // The policy fingerprint is taken from the session, so the award must follow the policy under
    // which the board was issued.
    require(sameText(receipt.value(QStringLiteral("eventId")), event)
                && sameText(receipt.value(QStringLiteral("referenceId")), event)
                && memoryInteger(receipt.value(QStringLiteral("schemaVersion")), 1, 1).has_value()
                && sameText(receipt.value(QStringLiteral("kind")), QStringLiteral("award"))
                && sameText(receipt.value(QStringLiteral("source")), QStringLiteral("memory"))
                && sameText(receipt.value(QStringLiteral("accountId")), cached.accountId())
                && sameText(receipt.value(QStringLiteral("schemeId")), cached.schemeId())
                && sameText(receipt.value(QStringLiteral("migrationId")), cached.migrationId())
                && sameText(receipt.value(QStringLiteral("policyId")), cached.policyId())
                && sameText(receipt.value(QStringLiteral("policyFingerprint")), session.policyFingerprint()),
            kUnverifiedReceipt);

    // The returned account must be the same account under the same policy. The separate test of
    // policyId() is needed because two unset ids would compare equal.
    require(fresh.accountId() == cached.accountId() && fresh.canonicalStudentId() == cached.canonicalStudentId()
                && fresh.schemeId() == cached.schemeId() && fresh.migrationId() == cached.migrationId()
                && fresh.policyId() && fresh.policyId() == cached.policyId()
                && fresh.policyFingerprint() == std::optional<QString>(session.policyFingerprint()),
            kUnverifiedReceipt);

    const qint64 xp = number("xpAwarded");
    const qint64 revez = number("revezAwardedUnits");
    // An award spends nothing and stays within the caps, and its totals must add up: 100 lesson XP
    // and 40 arcade XP need a total of 140. The sum cannot overflow, as both parts are at most
    // 2^53 - 1. The account may be newer than the receipt, so total and revision are compared with
    // <=.
    require(number("revezSpentUnits") == 0 && xp <= kMaxMemoryXp && xp <= number("arcadeXp")
                && revez <= kMaxMemoryRevezUnits && revez <= number("revezProposedUnits")
                && number("totalXp") == number("lessonXp") + number("arcadeXp") && number("totalXp") <= fresh.totalXp()
                && number("accountRevision") <= fresh.revision(),
            kUnverifiedReceipt);

    // A closed list: a receipt with a reason not named here is refused, even if its amounts are
    // right.
    static const QStringList reasons{QStringLiteral("incomplete_or_abandoned"), QStringLiteral("eligible"),
                                     QStringLiteral("stage_already_rewarded"),  QStringLiteral("capped"),
                                     QStringLiteral("content_already_rewarded_today"),
                                     QStringLiteral("completion_already_processed")};
    const QVariant reason = receipt.value(QStringLiteral("reason"));
    require(isMemoryText(reason) && reasons.contains(reason.toString()), kUnverifiedReceipt);

    // At the same revision both describe one state, so the balances must match exactly. With a
    // receipt at revision 7 and an account at 9, later changes may lie between them and only the
    // looser comparisons above apply.
    if (number("accountRevision") == fresh.revision()) {
        require(number("balanceRevezUnits") == fresh.balanceRevezUnits() && number("totalXp") == fresh.totalXp()
                    && number("arcadeXp") == fresh.arcadeXp() && number("lessonXp") == fresh.lessonXp(),
                kUnverifiedReceipt);
    }
}

// The played challenge as the service saw it; the confirmed play time.
qint64 checkPlayedChallenge(const QVariant &value, const MemoryTimedChallenge &challenge, const QVariantMap &receipt)
{
    require(isMemoryMap(value), kUnverifiedReceipt);
    const QVariantMap played = value.toMap();
    require(sameText(played.value(QStringLiteral("version")), challenge.rulesVersion())
                && sameText(played.value(QStringLiteral("policyFingerprint")), challenge.policyFingerprint())
                && memoryInteger(played.value(QStringLiteral("step")), challenge.step(), challenge.step()).has_value(),
            kUnverifiedReceipt);
    // The phase is compared only for challenges that change with it; for others the field is not
    // looked at.
    if (challenge.growsByPhase())
        require(memoryInteger(played.value(QStringLiteral("phase")), challenge.phase(), challenge.phase()).has_value(),
                kUnverifiedReceipt);
    const std::optional<qint64> elapsed = memoryInteger(played.value(QStringLiteral("elapsedMs")), 0, kMaxElapsedMs);
    // Each pair takes at least one move, so a board of 6 pairs cannot be finished in fewer than 6.
    const std::optional<qint64> moves =
        memoryInteger(played.value(QStringLiteral("moves")), challenge.pairs(), MemoryRewardSession::kMaximumMoves);
    require(elapsed && moves, kUnverifiedReceipt);
    // The device works out the stars itself from the reported moves and time, and the service's
    // figure has to agree.
    const int stars = challenge.stars(int(*moves), *elapsed);
    require(memoryInteger(played.value(QStringLiteral("stars")), stars, stars).has_value(), kUnverifiedReceipt);
    // Fewer than two stars earn nothing, so both amounts must be 0. They were already checked as
    // integers by checkReceipt, which has to run before this function.
    if (stars < 2)
        require(receipt.value(QStringLiteral("xpAwarded")).toLongLong() == 0
                    && receipt.value(QStringLiteral("revezAwardedUnits")).toLongLong() == 0,
                kUnverifiedReceipt);
    return *elapsed;
}
} // namespace

// Builds a session only after the checks have passed. Without a challenge version the board is
// untimed and must not carry timed data; with one, the timed checks run before those shared by
// both kinds.
MemoryRewardSession MemoryRewardSession::parse(const QVariantMap &answer, const RewardAccountSnapshot &account,
                                               const QString &cardMode, const std::optional<QString> &challengeVersion,
                                               int level, const QString &ownerScope, int pairs, const QString &requestId)
{
    if (!challengeVersion) {
        // A null counts as absent, so an answer may list the timed keys for an untimed board as
        // long as they hold nothing.
        for (const QString &key : {QStringLiteral("challengeVersion"), QStringLiteral("challenge"), QStringLiteral("symbols")})
            require(isAbsentOrNull(answer, key), kUnexpectedTimed);
    } else {
        std::optional<MemoryTimedChallenge> device;
        // Arguments the device's challenge rejects come from the answer, so they are reported as
        // bad data like the other failures, not as a caller's error.
        try {
            device = timedChallengeOf(answer, *challengeVersion);
        } catch (const ArgumentError &) {
            throw FormatException(kInvalidTimedBoard);
        }
        checkTimedBoard(answer, *device, pairs);
    }
    checkIssuedBoard(answer, account, cardMode, level, pairs, requestId);
    QVariantMap document = answer;
    // The owner comes from the argument alone, whatever the answer says. As toJson adds the key
    // again, its output can also be passed back through parse.
    document.remove(QStringLiteral("ownerScope"));
    return MemoryRewardSession(document, ownerScope);
}

QString MemoryRewardSession::id() const
{
    // Equal to the request id, because parse refuses an answer with another session id.
    return m_document.value(QStringLiteral("sessionId")).toString();
}

QVariantMap MemoryRewardSession::toJson() const
{
    QVariantMap json = m_document;
    json.insert(QStringLiteral("ownerScope"), m_ownerScope);
    return json;
}

QString MemoryRewardSession::policyFingerprint() const
{
    return m_document.value(QStringLiteral("policyFingerprint")).toString();
}

// Pair indexes in dealing order; parse has established that each one occurs twice.
QList<int> MemoryRewardSession::board() const
{
    QList<int> cards;
    for (const QVariant &card : m_document.value(QStringLiteral("board")).toList())
        cards.append(int(card.toLongLong()));
    return cards;
}

std::optional<QStringList> MemoryRewardSession::symbols() const
{
    const QVariant value = m_document.value(QStringLiteral("symbols"));
    // An untimed board has no list here, only a missing or null value, and so yields none.
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList texts;
    for (const QVariant &symbol : value.toList())
        texts.append(symbol.toString());
    return texts;
}

std::optional<MemoryTimedChallenge> MemoryRewardSession::challenge() const
{
    // Rebuilt from the kept document instead of being stored. That holds because parse compared
    // this map with the device's own challenge; none means the board is untimed.
    const QVariant value = m_document.value(QStringLiteral("challenge"));
    if (!isMemoryMap(value))
        return std::nullopt;
    const QVariantMap challenge = value.toMap();
    const QVariant phase = challenge.value(QStringLiteral("phase"));
    // A challenge map without a phase means phase 1, the same default as in timedChallengeOf.
    return MemoryTimedChallenge(m_document.value(QStringLiteral("challengeVersion")).toString(),
                                int(challenge.value(QStringLiteral("step")).toLongLong()),
                                challenge.contains(QStringLiteral("phase")) ? int(phase.toLongLong()) : 1);
}

// The account passed in is the cached one from before the answer; the result carries the fresh one
// from the answer.
MemoryRewardResult MemoryRewardResult::parse(const QVariantMap &answer, const RewardAccountSnapshot &account,
                                             const MemoryRewardSession &session, const QString &playerId)
{
    const QVariant receiptValue = answer.value(QStringLiteral("receipt"));
    const QVariant accountValue = answer.value(QStringLiteral("rewardAccount"));
    // Only the type of "replayed" is checked; its value has no influence on the result.
    require(isMemoryMap(receiptValue) && isMemoryMap(accountValue)
                && answer.value(QStringLiteral("replayed")).typeId() == QMetaType::Bool,
            kUnverifiedReceipt);
    // Parsed for the expected player and tenant before the receipt is checked, since the receipt's
    // totals and revision are compared with it.
    const RewardAccountSnapshot fresh = RewardAccountSnapshot::fromJson(accountValue.toMap(), playerId, account.tenantId());
    const QVariantMap receipt = receiptValue.toMap();
    checkReceipt(receipt, account, fresh, session);

    std::optional<qint64> elapsed;
    // For an untimed session the elapsed time stays empty and "memoryChallenge" is not read.
    if (const std::optional<MemoryTimedChallenge> challenge = session.challenge())
        elapsed = checkPlayedChallenge(answer.value(QStringLiteral("memoryChallenge")), *challenge, receipt);
    return MemoryRewardResult(elapsed, fresh, receipt);
}

qint64 MemoryRewardResult::xp() const
{
    // Between 0 and kMaxMemoryXp once checkReceipt has passed; 0 is a valid outcome.
    return m_receipt.value(QStringLiteral("xpAwarded")).toLongLong();
}

qint64 MemoryRewardResult::revezUnits() const
{
    return m_receipt.value(QStringLiteral("revezAwardedUnits")).toLongLong();
}

QString MemoryRewardResult::reason() const
{
    return m_receipt.value(QStringLiteral("reason")).toString();
}
