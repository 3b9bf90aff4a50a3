/*
 * Turns service answers about word rounds into checked values, refusing a whole answer at the
 * first mismatch. WordRewardSession::parse() ties an issued round to the request, the account and
 * the selection; evidence() later shapes the journalled moves for sending;
 * WordRewardResult::parse() holds the receipt against that session, the account known before and
 * the account in the answer. The accessors read the kept documents without checks of their own, so
 * they depend on parsing having come first. Malformed data raises FormatException here, an
 * unfinished stage StateError.
 */
#include "features/gamification/rewards/word_reward_session.h"

#include "core/app_exception.h"
#include "features/gamification/rewards/lesson_reward_session.h"
#include "utils/exact_json.h"

#include <QSet>

#include <algorithm>
#include <optional>

namespace {
// This is 2^53 − 1. With each receipt count held to it, the sum of two counts stays far below the
// limit of qint64.
constexpr qint64 kWrsMaxCount = 9007199254740991LL;
constexpr int kWrsStageWords = 10;
constexpr int kWrsMaxTextLength = 80;

const QString kWrsUnverifiedRound = QStringLiteral("The issued word round could not be verified.");
const QString kWrsInvalidWord = QStringLiteral("Invalid issued word.");
const QString kWrsContentChanged = QStringLiteral("The issued content changed.");
const QString kWrsInvalidStage = QStringLiteral("Invalid stage evidence");
const QString kWrsFinishStage = QStringLiteral("Finish all ten words.");
const QString kWrsUnverifiedReceipt = QStringLiteral("The word reward receipt could not be verified.");
const QString kWrsStageMode = QStringLiteral("stage-10-v1");

// Callers carry on without a return after this call, and later lines rely on the refused case not
// reaching them.
[[noreturn]] void wrsRefuse(const QString &message)
{
    throw FormatException(message);
}

bool wrsIsText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

bool wrsIsMap(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap;
}

bool wrsIsList(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantList;
}

// The type is tested first because QVariant::toString() converts: the number 5 would otherwise
// equal the text "5".
bool wrsTextEquals(const QVariant &value, const QString &expected)
{
    return wrsIsText(value) && value.toString() == expected;
}

// A ten-word stage of the word mystery. A bee that names the stage mode is still a bee: its moves
// are answers, never stage letters.
bool wrsIsStage(const QVariantMap &selection)
{
    return wrsTextEquals(selection.value(QStringLiteral("game")), QStringLiteral("diraziru"))
        && wrsTextEquals(selection.value(QStringLiteral("roundMode")), kWrsStageMode);
}

// The canonical text, or none for a value without a JSON form.
std::optional<QByteArray> wrsCanonical(const QVariant &value)
{
    try {
        return ExactJson::write(value);
    } catch (const FormatException &) {
        return std::nullopt;
    }
}

bool wrsIsIssuedWord(const QVariant &value)
{
    if (!wrsIsMap(value))
        return false;
    const QVariantMap word = value.toMap();
    const QVariant text = word.value(QStringLiteral("text"));
    // The length is counted in UTF-16 units, so a character outside the basic plane takes two of
    // the 80.
    if (!wrsIsText(text) || text.toString().isEmpty() || text.toString().size() > kWrsMaxTextLength)
        return false;
    // These three may be empty but must be present as strings; a missing key yields an invalid
    // QVariant, which is not text.
    for (const char *key : {"source", "sentence", "clue"}) {
        if (!wrsIsText(word.value(QLatin1String(key))))
            return false;
    }
    const QVariant alternatives = word.value(QStringLiteral("alternatives"));
    if (!wrsIsList(alternatives))
        return false;
    const QVariantList list = alternatives.toList();
    // An empty list passes, so a word need not have alternatives.
    return std::all_of(list.cbegin(), list.cend(), &wrsIsText);
}

qint64 wrsReceiptCount(const QVariantMap &receipt, const QString &key)
{
    const QVariant value = receipt.value(key);
    // Zero is a valid count. The type is tested before the conversion, since toLongLong() would
    // turn a missing value into 0 and let it pass.
    if (!ExactJson::isInteger(value) || value.toLongLong() < 0 || value.toLongLong() > kWrsMaxCount)
        wrsRefuse(kWrsUnverifiedReceipt);
    return value.toLongLong();
}
} // namespace

WordRewardSession WordRewardSession::parse(const QVariantMap &document, const RewardAccountSnapshot &account,
                                           const QString &ownerScope, const QVariantMap &selection,
                                           const QString &requestId)
{
    // 1. Identity.
    const std::optional<QString> fingerprint = account.policyFingerprint();
    // `!fingerprint` stands before the dereference: an account without a policy fingerprint
    // refuses the round.
    if (!wrsTextEquals(document.value(QStringLiteral("sessionId")), requestId)
        || !wrsTextEquals(document.value(QStringLiteral("accountId")), account.accountId())
        || !wrsTextEquals(document.value(QStringLiteral("schemeId")), account.schemeId())
        || !wrsTextEquals(document.value(QStringLiteral("migrationId")), account.migrationId()) || !fingerprint
        || !wrsTextEquals(document.value(QStringLiteral("policyFingerprint")), *fingerprint))
        wrsRefuse(kWrsUnverifiedRound);

    // 2. Times; expiry is the service's to judge, so the clock is not read.
    const QVariant issued = document.value(QStringLiteral("issuedAtMs"));
    const QVariant expires = document.value(QStringLiteral("expiresAtMs"));
    // Equal times are refused too, so a round has a lifetime of at least one millisecond.
    if (!ExactJson::isInteger(issued) || !ExactJson::isInteger(expires) || issued.toLongLong() >= expires.toLongLong())
        wrsRefuse(kWrsUnverifiedRound);

    // 3. The echoed selection, compared canonically so key order never matters.
    const QVariant echoed = document.value(QStringLiteral("selection"));
    const std::optional<QByteArray> asked = wrsCanonical(selection);
    // `!asked` is needed because two empty optionals compare equal: without it, two selections
    // that both lack a JSON form would pass as the same.
    if (!wrsIsMap(echoed) || !asked || wrsCanonical(echoed) != asked)
        wrsRefuse(kWrsUnverifiedRound);

    // 4. and 5.
    const QVariant game = selection.value(QStringLiteral("game"));
    const bool bee = wrsTextEquals(game, QStringLiteral("bee"));
    if (!bee && !wrsTextEquals(game, QStringLiteral("diraziru")))
        wrsRefuse(kWrsUnverifiedRound);
    const bool stage = wrsIsStage(selection);
    const QVariant wordsValue = document.value(QStringLiteral("words"));
    if (!wrsIsList(wordsValue))
        wrsRefuse(kWrsUnverifiedRound);
    const QVariantList words = wordsValue.toList();
    // A bee or a stage may have one to ten words; any other diraziru round has exactly one.
    if (words.isEmpty() || words.size() > (bee || stage ? kWrsStageWords : 1))
        wrsRefuse(kWrsUnverifiedRound);
    if (stage) {
        // Texts that are not texts are refused by the word check below.
        QSet<QString> texts;
        // The set drops repeated texts, so ten words with one repeated leave nine entries and the
        // stage is refused. The comparison is case-sensitive.
        for (const QVariant &word : words)
            texts.insert(word.toMap().value(QStringLiteral("text")).toString());
        if (words.size() != kWrsStageWords || texts.size() != kWrsStageWords)
            wrsRefuse(kWrsUnverifiedRound);
    }

    // 6.
    if (!std::all_of(words.cbegin(), words.cend(), &wrsIsIssuedWord))
        wrsRefuse(kWrsInvalidWord);

    // 7.
    const QString content = contentHash(QVariantMap{{QStringLiteral("selection"), selection}, {QStringLiteral("words"), words}});
    // The hash is computed here from the requested selection and the received words, so a change
    // to either, even one that passed the checks above, shows as a mismatch.
    if (!wrsTextEquals(document.value(QStringLiteral("contentFingerprint")), content))
        wrsRefuse(kWrsContentChanged);

    // 8.
    QVariantMap kept = document;
    // The owner scope comes from the argument, not from the document. A journalled document made
    // by toJson() carries the key, and dropping it makes that document equal to the one first
    // parsed.
    kept.remove(QStringLiteral("ownerScope"));
    return WordRewardSession(kept, ownerScope);
}

QString WordRewardSession::id() const
{
    return m_document.value(QStringLiteral("sessionId")).toString();
}

int WordRewardSession::maximumMoves() const
{
    if (game() == QLatin1String("bee"))
        return static_cast<int>(m_document.value(QStringLiteral("words")).toList().size());
    // A stage allows 86 moves for each of its ten words.
    return diraziruStage() ? 860 : 86;
}

QVariantMap WordRewardSession::toJson() const
{
    QVariantMap stored = m_document;
    // Added to a copy, so `m_document` stays without the key. recoverPending() reads it from the
    // journalled session to tell whose round it was.
    stored.insert(QStringLiteral("ownerScope"), m_ownerScope);
    return stored;
}

QString WordRewardSession::game() const
{
    // A stage answers "diraziru" here as well; only diraziruStage() tells it from a single-word
    // round. The receipt's `source` is compared with this value, not with the "diraziru-stage"
    // that evidence() sends.
    return m_document.value(QStringLiteral("selection")).toMap().value(QStringLiteral("game")).toString();
}

bool WordRewardSession::diraziruStage() const
{
    return wrsIsStage(m_document.value(QStringLiteral("selection")).toMap());
}

QVariantList WordRewardSession::words() const
{
    // QVariantList copies are shallow and implicitly shared: every word is a value, never a view.
    return m_document.value(QStringLiteral("words")).toList();
}

QString WordRewardSession::policyFingerprint() const
{
    return m_document.value(QStringLiteral("policyFingerprint")).toString();
}

QVariantMap WordRewardSession::evidence(const QVariantList &moves) const
{
    // Moves outside a stage are passed on unchanged and uncounted; finishOf() has already compared
    // the number of bee answers with the words.
    if (!diraziruStage()) {
        if (game() == QLatin1String("bee"))
            return QVariantMap{{QStringLiteral("game"), QStringLiteral("bee")}, {QStringLiteral("answers"), moves}};
        return QVariantMap{{QStringLiteral("game"), QStringLiteral("diraziru")}, {QStringLiteral("guesses"), moves}};
    }
    QList<QVariantList> letters(kWrsStageWords);
    qint64 current = 0;
    for (const QVariant &move : moves) {
        const QVariantMap entry = move.toMap();
        const QVariant word = entry.value(QStringLiteral("word"));
        const QVariant letter = entry.value(QStringLiteral("letter"));
        // toMap() gives an empty map for a move that is not one, so the type of the move itself is
        // tested here too.
        if (!wrsIsMap(move) || !ExactJson::isInteger(word) || !wrsIsText(letter))
            wrsRefuse(kWrsInvalidStage);
        const qint64 index = word.toLongLong();
        // Words are played in order: the index may stay or go up by one, so 0, 0, 1 is accepted
        // while 0, 2 and 1, 0 are refused. As `current` starts at 0, negative indexes fail as
        // well, which keeps the list access below in range.
        if (index < current || index > current + 1 || index >= kWrsStageWords)
            wrsRefuse(kWrsInvalidStage);
        current = index;
        letters[index].append(letter);
    }
    QVariantList rounds;
    for (const QVariantList &list : letters) {
        // Also catches a skipped first word: moves that begin at word 1 pass the order test but
        // leave list 0 empty. One letter is enough here; whether the word was solved is not
        // judged.
        if (list.isEmpty())
            throw StateError(kWrsFinishStage);
        // The QVariant wrapper keeps each word's letters as one nested list; appending the bare
        // list would add its letters one by one to `rounds`.
        rounds.append(QVariant(list));
    }
    return QVariantMap{{QStringLiteral("game"), QStringLiteral("diraziru-stage")}, {QStringLiteral("rounds"), rounds}};
}

bool WordRewardSession::operator==(const WordRewardSession &other) const
{
    // The scopes are compared first, so the documents are written out only when the scopes agree.
    return m_ownerScope == other.m_ownerScope && ExactJson::write(m_document) == ExactJson::write(other.m_document);
}

WordRewardResult WordRewardResult::parse(const QVariantMap &answer, const RewardAccountSnapshot &priorAccount,
                                         const WordRewardSession &session, const QString &player)
{
    const QVariant receiptValue = answer.value(QStringLiteral("receipt"));
    const QVariant accountValue = answer.value(QStringLiteral("rewardAccount"));
    // `replayed` must be a Boolean, but both values are accepted and neither changes the checks
    // below.
    if (!wrsIsMap(receiptValue) || !wrsIsMap(accountValue)
        || answer.value(QStringLiteral("replayed")).typeId() != QMetaType::Bool)
        wrsRefuse(kWrsUnverifiedReceipt);
    const QVariantMap receipt = receiptValue.toMap();

    // The account's own refusal passes unchanged.
    const RewardAccountSnapshot account = RewardAccountSnapshot::fromJson(accountValue.toMap(), player, priorAccount.tenantId());

    // All counts are read before any is used, so the comparisons below work on values between 0
    // and kWrsMaxCount.
    const qint64 xpAwarded = wrsReceiptCount(receipt, QStringLiteral("xpAwarded"));
    const qint64 revezAwarded = wrsReceiptCount(receipt, QStringLiteral("revezAwardedUnits"));
    const qint64 revezProposed = wrsReceiptCount(receipt, QStringLiteral("revezProposedUnits"));
    const qint64 accountRevision = wrsReceiptCount(receipt, QStringLiteral("accountRevision"));
    const qint64 balance = wrsReceiptCount(receipt, QStringLiteral("balanceRevezUnits"));
    const qint64 totalXp = wrsReceiptCount(receipt, QStringLiteral("totalXp"));
    const qint64 lessonXp = wrsReceiptCount(receipt, QStringLiteral("lessonXp"));
    const qint64 arcadeXp = wrsReceiptCount(receipt, QStringLiteral("arcadeXp"));
    const qint64 revezSpent = wrsReceiptCount(receipt, QStringLiteral("revezSpentUnits"));

    // Ties the receipt to this round: session "abc" needs "word_abc" as both eventId and
    // referenceId, so the receipt of another round is refused.
    const QString expectedEvent = QStringLiteral("word_") + session.id();
    const QVariant schemaVersion = receipt.value(QStringLiteral("schemaVersion"));
    if (!wrsTextEquals(receipt.value(QStringLiteral("eventId")), expectedEvent)
        || !wrsTextEquals(receipt.value(QStringLiteral("referenceId")), expectedEvent)
        || !ExactJson::isInteger(schemaVersion) || schemaVersion.toLongLong() != 1
        || !wrsTextEquals(receipt.value(QStringLiteral("kind")), QStringLiteral("award"))
        || !wrsTextEquals(receipt.value(QStringLiteral("source")), session.game()))
        wrsRefuse(kWrsUnverifiedReceipt);

    const std::optional<QString> policyId = priorAccount.policyId();
    // The identity and policy id must match the account known before the round, while the
    // fingerprint must match the one the session was issued under.
    if (!policyId || !wrsTextEquals(receipt.value(QStringLiteral("accountId")), priorAccount.accountId())
        || !wrsTextEquals(receipt.value(QStringLiteral("schemeId")), priorAccount.schemeId())
        || !wrsTextEquals(receipt.value(QStringLiteral("migrationId")), priorAccount.migrationId())
        || !wrsTextEquals(receipt.value(QStringLiteral("policyId")), *policyId)
        || !wrsTextEquals(receipt.value(QStringLiteral("policyFingerprint")), session.policyFingerprint()))
        wrsRefuse(kWrsUnverifiedReceipt);
    // The account in the answer must be the same one under the same policy; otherwise the receipt
    // could be right and the new totals belong elsewhere.
    if (account.accountId() != priorAccount.accountId() || account.canonicalStudentId() != priorAccount.canonicalStudentId()
        || account.schemeId() != priorAccount.schemeId() || account.migrationId() != priorAccount.migrationId()
        || account.policyId() != policyId || account.policyFingerprint() != std::optional<QString>(session.policyFingerprint()))
        wrsRefuse(kWrsUnverifiedReceipt);

    // With 1000 units to a Revez, an award is at most 20 Revez out of at most 25 proposed.
    // Proposed 22000 and awarded 20000 passes; proposed 15000 and awarded 16000 does not.
    if (revezSpent != 0 || xpAwarded > 40 || revezAwarded > 20000 || revezAwarded > revezProposed || revezProposed > 25000)
        wrsRefuse(kWrsUnverifiedReceipt);

    // The account may be newer than the receipt but not older, nor hold less XP. Lesson 100,
    // arcade 60 and total 160 with 40 awarded passes; the same receipt beside an account total of
    // 150 is refused.
    if (totalXp != lessonXp + arcadeXp || account.revision() < accountRevision || account.totalXp() < totalXp
        || arcadeXp < xpAwarded)
        wrsRefuse(kWrsUnverifiedReceipt);

    static const QStringList reasons{QStringLiteral("unreviewed_loss"), QStringLiteral("incomplete_or_abandoned"),
                                     QStringLiteral("eligible"), QStringLiteral("stage_already_rewarded"),
                                     QStringLiteral("capped"), QStringLiteral("content_already_rewarded_today"),
                                     QStringLiteral("completion_already_processed")};
    const QVariant reason = receipt.value(QStringLiteral("reason"));
    // The list is closed: a reason that is not in it refuses the whole receipt, so a new one must
    // be added here before it can be accepted.
    if (!wrsIsText(reason) || !reasons.contains(reason.toString()))
        wrsRefuse(kWrsUnverifiedReceipt);

    // A later account revision may hold later awards, so only an equal one is compared.
    if (accountRevision == account.revision()
        && (balance != account.balanceRevezUnits() || totalXp != account.totalXp() || arcadeXp != account.arcadeXp()
            || lessonXp != account.lessonXp()))
        wrsRefuse(kWrsUnverifiedReceipt);

    return WordRewardResult(account, receipt);
}

qint64 WordRewardResult::xp() const
{
    // parse() has checked this field; on an unchecked receipt a missing value would read as 0.
    return m_receipt.value(QStringLiteral("xpAwarded")).toLongLong();
}

qint64 WordRewardResult::revezUnits() const
{
    return m_receipt.value(QStringLiteral("revezAwardedUnits")).toLongLong();
}

QString WordRewardResult::reason() const
{
    return m_receipt.value(QStringLiteral("reason")).toString();
}
