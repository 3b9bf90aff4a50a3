// Issued memory boards and their finish answers come from the rewards service: reading one must
// never crash, an accepted board must read back from its stored form, and an accepted receipt
// never awards past the memory game's caps.
#include "reward_fuzz_support.h"

#include "core/app_exception.h"
#include "features/rewards/ledger/rewards/memory_reward_session.h"
#include "features/services/game_kit/rules/memory_timed_challenge.h"
#include "core/utils/exact_json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
// Used both inside the boards and as the id that parse is told to expect, so the two always agree.
const QString kSessionId = QStringLiteral("memory-session-1");

// A board made to be accepted by sessionOf: its level 3, "pictures" and session id repeat the
// arguments used there, and the account fields are copied from the same snapshot. The cells 0, 1,
// 0, 1 make two pairs. The snapshot must have a policy fingerprint, as it is dereferenced
// unchecked.
QVariantMap untimedBoard()
{
    const RewardAccountSnapshot &account = reward_fuzz::accountWithFrame();
    return {{"sessionId", kSessionId},
            {"level", qlonglong(3)},
            {"cardMode", "pictures"},
            {"accountId", account.accountId()},
            {"schemeId", account.schemeId()},
            {"migrationId", account.migrationId()},
            {"policyFingerprint", *account.policyFingerprint()},
            {"issuedAtMs", qlonglong(1)},
            {"expiresAtMs", qlonglong(2)},
            {"board", QVariantList{qlonglong(0), qlonglong(1), qlonglong(0), qlonglong(1)}}};
}

// Extends the untimed board, so the account and layout fields cannot drift apart. The challenge
// for track 1, level 1 has to agree with the track and level in arcadeStage, and there is one
// symbol for each of the two pairs.
QVariantMap timedBoard()
{
    const MemoryTimedChallenge challenge = MemoryTimedChallenge::forTrack(1, 1);
    QVariantMap board = untimedBoard();
    board.insert("challengeVersion", challenge.rulesVersion());
    board.insert("challenge", challenge.toJson().toVariantMap());
    board.insert("symbols", QVariantList{"cg2:0,0,0,0", "cg2:1,0,0,0"});
    board.insert("arcadeStage", QVariantMap{{"version", "arcade-stages-v3"}, {"game", "memory_match"}, {"track", qlonglong(1)},
                                            {"level", qlonglong(1)}, {"stage", qlonglong(1)}});
    return board;
}

MemoryRewardSession sessionOf(const QVariantMap &board, const std::optional<QString> &version)
{
    return MemoryRewardSession::parse(board, reward_fuzz::accountWithFrame(), QStringLiteral("pictures"), version, 3, QStringLiteral("scope"), 2,
                                      kSessionId);
}

// Reads the answer as a board with the given number of pairs. A refusal is a normal outcome; the
// checks apply to accepted boards.
void readAsBoard(const QVariantMap &answer, const std::optional<QString> &version, int pairs)
{
    try {
        const MemoryRewardSession session = MemoryRewardSession::parse(
            answer, reward_fuzz::accountWithFrame(), QStringLiteral("pictures"), version, 3, QStringLiteral("scope"), pairs, kSessionId);
        // Uses a different scope on purpose: the document must come back the same, so the scope
        // may not leak into the stored form.
        const MemoryRewardSession again = MemoryRewardSession::parse(
            session.toJson(), reward_fuzz::accountWithFrame(), QStringLiteral("pictures"), version, 3, QStringLiteral("other"), pairs, kSessionId);
        // Each pair takes two cells: 2 pairs need 4, and 6 pairs need 12.
        if (again.document() != session.document() || session.board().size() != 2 * pairs)
            std::abort();
        session.symbols();
        // Asking for a challenge version must yield a session that has a challenge.
        if (version && !session.challenge())
            std::abort();
    } catch (const FormatException &) {
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::optional<QVariant> value = ExactJson::parse(bytes);
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return 0;
    const QVariantMap answer = value->toMap();
    // The same answer is tried untimed with 2 pairs, then under two challenge versions with 2 and
    // 6 pairs, as one input can fit at most some of these.
    readAsBoard(answer, std::nullopt, 2);
    readAsBoard(answer, MemoryTimedChallenge::kVersion3, 2);
    readAsBoard(answer, MemoryTimedChallenge::kVersion1, 6);

    // Built once, on the first input that is a map, and outside any try: if parse refuses one of
    // these fixtures, the run ends at once instead of quietly skipping all receipts.
    static const MemoryRewardSession untimed = sessionOf(untimedBoard(), std::nullopt);
    static const MemoryRewardSession timed = sessionOf(timedBoard(), MemoryTimedChallenge::kVersion3);
    for (const MemoryRewardSession *session : {&untimed, &timed}) {
        try {
            const MemoryRewardResult result = MemoryRewardResult::parse(answer, reward_fuzz::accountWithFrame(), *session, QStringLiteral("amy"));
            // An accepted receipt may give at most 40 xp and 20000 units; exactly 40 still passes.
            // It must have an elapsed time when read against the timed session and none against
            // the untimed one, which the pointer comparison tells apart.
            if (result.xp() > 40 || result.revezUnits() > 20000 || result.elapsedMs().has_value() != (session == &timed))
                std::abort();
        } catch (const FormatException &) {
        }
    }
    return 0;
}
