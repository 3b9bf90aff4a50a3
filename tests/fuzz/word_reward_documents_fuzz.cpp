// Issued word rounds and finish answers come from the rewards service or the device's journal:
// verifying one, or building evidence from journalled moves, must never crash, and an accepted
// round must verify again from its stored form to an equal session.
#include "reward_fuzz_support.h"

#include "core/app_exception.h"
#include "features/rewards/ledger/rewards/lesson_reward_session.h"
#include "features/rewards/ledger/rewards/word_reward_session.h"
#include "core/utils/exact_json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
// The owner scope given to every word session parsed here, both the issued rounds and the fuzzed
// ones, so that scope never accounts for a difference between two sessions.
const QString kWordFuzzScope = QStringLiteral("[\"u1\",\"t1\",null]");

// Builds a complete round document with count words, "w0", "w1" and so on, and parses it as the
// service's answer to the same selection and id.
WordRewardSession wordFuzzIssued(const QString &id, const QByteArray &selectionText, int count)
{
    const QVariantMap selection = reward_fuzz::jsonMap(selectionText);
    QVariantList words;
    for (int n = 0; n < count; ++n) {
        const QString text = QStringLiteral("w%1").arg(n);
        words.append(QVariantMap{{QStringLiteral("text"), text}, {QStringLiteral("source"), QString()},
                                 {QStringLiteral("sentence"), QString()}, {QStringLiteral("clue"), QString()},
                                 {QStringLiteral("alternatives"), QVariantList{}}});
    }
    // These account, scheme and migration ids and the policy fingerprint repeat the values in
    // accountWithProgress(), which the round is parsed against. Change them in both places
    // together.
    QVariantMap document = reward_fuzz::jsonMap(
        R"({"accountId":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","schemeId":"scheme-1","migrationId":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb","policyFingerprint":"dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd","issuedAtMs":1000,"expiresAtMs":2000})");
    document.insert(QStringLiteral("sessionId"), id);
    document.insert(QStringLiteral("selection"), selection);
    document.insert(QStringLiteral("words"), words);
    // Hashed over the same selection and words that were just inserted, so the fingerprint follows
    // when either of them changes.
    document.insert(QStringLiteral("contentFingerprint"),
                    contentHash(QVariantMap{{QStringLiteral("selection"), selection}, {QStringLiteral("words"), words}}));
    return WordRewardSession::parse(document, reward_fuzz::accountWithProgress(), kWordFuzzScope, selection, id);
}

const QList<WordRewardSession> &wordFuzzSessions()
{
    // One round for each game: a bee round with two words and a diraziru stage round with ten.
    // They are parsed once and reused for every input.
    static const QList<WordRewardSession> sessions{
        wordFuzzIssued(QStringLiteral("r-1"), R"({"game":"bee","language":"English","level":3,"story":"Cat Tale","expert":false})", 2),
        wordFuzzIssued(QStringLiteral("r-2"), R"({"game":"diraziru","roundMode":"stage-10-v1","band":"b2"})", 10),
    };
    return sessions;
}

// Builds evidence from arbitrary moves and discards it. FormatException and StateError are the
// expected refusals; any other exception escapes and fails the run.
void wordFuzzEvidence(const WordRewardSession &session, const QVariantList &moves)
{
    try {
        session.evidence(moves);
    } catch (const FormatException &) {
    } catch (const StateError &) {
    }
}

void wordFuzzRound(const QVariantMap &document)
{
    // Ask for the document's own selection where it has one, so that more documents reach the later checks.
    const QVariant own = document.value(QStringLiteral("selection"));
    // Without a selection map of its own the document is checked against a bare bee selection, so
    // parsing is still attempted.
    const QVariantMap selection = own.typeId() == QMetaType::QVariantMap ? own.toMap() : QVariantMap{{QStringLiteral("game"), QStringLiteral("bee")}};
    const QString requestId = document.value(QStringLiteral("sessionId")).toString();
    try {
        const WordRewardSession session = WordRewardSession::parse(document, reward_fuzz::accountWithProgress(), kWordFuzzScope, selection, requestId);
        // Goes through written text and not just the map, so a value that JSON text cannot carry
        // unchanged shows up as a difference between the sessions.
        const std::optional<QVariant> stored = ExactJson::parse(ExactJson::write(session.toJson()));
        if (!stored)
            std::abort();
        const WordRewardSession again = WordRewardSession::parse(stored->toMap(), reward_fuzz::accountWithProgress(), kWordFuzzScope, selection, requestId);
        // Besides being equal, an accepted round must allow at least one move.
        if (!(again == session) || again.maximumMoves() < 1)
            std::abort();
        // The moves come from the same document. If they are missing or not a list, toList() gives
        // an empty list, and evidence is then built from no moves.
        wordFuzzEvidence(session, document.value(QStringLiteral("moves")).toList());
    } catch (const FormatException &) {
    }
}

// Tries the answer as the finish of each issued round. The try block is inside the loop, so a
// refusal for the first round does not skip the second, and the moves are tried even when the
// answer itself was refused.
void wordFuzzFinish(const QVariantMap &answer)
{
    for (const WordRewardSession &session : wordFuzzSessions()) {
        try {
            WordRewardResult::parse(answer, reward_fuzz::accountWithProgress(), session, QStringLiteral("amy"));
        } catch (const FormatException &) {
        }
        wordFuzzEvidence(session, answer.value(QStringLiteral("moves")).toList());
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::optional<QVariant> value = ExactJson::parse(bytes);
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return 0;
    // One input plays both parts, first as an issued round and then as a finish answer. Each call
    // handles its own refusals, so the second runs even when the first rejects the document.
    wordFuzzRound(value->toMap());
    wordFuzzFinish(value->toMap());
    return 0;
}
