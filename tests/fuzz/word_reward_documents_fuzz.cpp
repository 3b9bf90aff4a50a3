// Issued word rounds and finish answers come from the rewards service or the device's journal:
// verifying one, or building evidence from journalled moves, must never crash, and an accepted
// round must verify again from its stored form to an equal session.
#include "core/app_config.h"
#include "core/app_exception.h"
#include "features/gamification/rewards/lesson_reward_session.h"
#include "features/gamification/rewards/word_reward_session.h"
#include "utils/exact_json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Store item pictures resolve against the cloud origin; the fuzzer links no configuration.
QString AppConfig::cloudApiOrigin()
{
    return QStringLiteral("https://cloud.example");
}

namespace {
const QString kWordFuzzScope = QStringLiteral("[\"u1\",\"t1\",null]");

QVariantMap wordFuzzMap(const QByteArray &text)
{
    return ExactJson::parse(text).value_or(QVariant()).toMap();
}

const RewardAccountSnapshot &wordFuzzAccount()
{
    static const RewardAccountSnapshot account = RewardAccountSnapshot::fromJson(
        wordFuzzMap(R"({"status":"active","schemaVersion":1,"requestedStudentId":"amy","accountId":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","revision":5,"account":{"scope":{"tenantId":"t1","studentId":"student-amy","centreId":"centre-1"},"schemeId":"scheme-1","migrationId":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb","xp":{"total":150,"lesson":100,"arcade":50},"earnedRevezUnits":1000,"spentRevezUnits":300,"balanceRevezUnits":700,"carriedCosmeticIds":["title_moon"],"schemePurchases":[{"id":"store_00000000000000000000000000000001","priceUnits":300}]},"equipped":{"avatar":"avatar_profile"},"capabilities":{"earn":true,"purchase":true,"equip":true},"policy":{"id":"policy-1","fingerprint":"dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd"},"progress":{"dayStreak":3,"achievements":["first-lesson","bee-streak"]}})"),
        QStringLiteral("amy"), QStringLiteral("t1"));
    return account;
}

WordRewardSession wordFuzzIssued(const QString &id, const QByteArray &selectionText, int count)
{
    const QVariantMap selection = wordFuzzMap(selectionText);
    QVariantList words;
    for (int n = 0; n < count; ++n) {
        const QString text = QStringLiteral("w%1").arg(n);
        words.append(QVariantMap{{QStringLiteral("text"), text}, {QStringLiteral("source"), QString()},
                                 {QStringLiteral("sentence"), QString()}, {QStringLiteral("clue"), QString()},
                                 {QStringLiteral("alternatives"), QVariantList{}}});
    }
    QVariantMap document = wordFuzzMap(
        R"({"accountId":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","schemeId":"scheme-1","migrationId":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb","policyFingerprint":"dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd","issuedAtMs":1000,"expiresAtMs":2000})");
    document.insert(QStringLiteral("sessionId"), id);
    document.insert(QStringLiteral("selection"), selection);
    document.insert(QStringLiteral("words"), words);
    document.insert(QStringLiteral("contentFingerprint"),
                    contentHash(QVariantMap{{QStringLiteral("selection"), selection}, {QStringLiteral("words"), words}}));
    return WordRewardSession::parse(document, wordFuzzAccount(), kWordFuzzScope, selection, id);
}

const QList<WordRewardSession> &wordFuzzSessions()
{
    static const QList<WordRewardSession> sessions{
        wordFuzzIssued(QStringLiteral("r-1"), R"({"game":"bee","language":"English","level":3,"story":"Cat Tale","expert":false})", 2),
        wordFuzzIssued(QStringLiteral("r-2"), R"({"game":"diraziru","roundMode":"stage-10-v1","band":"b2"})", 10),
    };
    return sessions;
}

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
    const QVariantMap selection = own.typeId() == QMetaType::QVariantMap ? own.toMap() : QVariantMap{{QStringLiteral("game"), QStringLiteral("bee")}};
    const QString requestId = document.value(QStringLiteral("sessionId")).toString();
    try {
        const WordRewardSession session = WordRewardSession::parse(document, wordFuzzAccount(), kWordFuzzScope, selection, requestId);
        const std::optional<QVariant> stored = ExactJson::parse(ExactJson::write(session.toJson()));
        if (!stored)
            std::abort();
        const WordRewardSession again = WordRewardSession::parse(stored->toMap(), wordFuzzAccount(), kWordFuzzScope, selection, requestId);
        if (!(again == session) || again.maximumMoves() < 1)
            std::abort();
        wordFuzzEvidence(session, document.value(QStringLiteral("moves")).toList());
    } catch (const FormatException &) {
    }
}

void wordFuzzFinish(const QVariantMap &answer)
{
    for (const WordRewardSession &session : wordFuzzSessions()) {
        try {
            WordRewardResult::parse(answer, wordFuzzAccount(), session, QStringLiteral("amy"));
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
    wordFuzzRound(value->toMap());
    wordFuzzFinish(value->toMap());
    return 0;
}
