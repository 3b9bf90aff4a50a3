/*
 * Turns an issued word-round document into a verified session, and the finished round's moves into
 * the evidence to send back. Parsing runs from identity and selection through word count and word
 * shape to the content fingerprint, and constructs a session only after the last check. The
 * accessors then read the kept document without checking it again. The stage test on the selection
 * is shared by parsing, the move limit and the evidence, so the three agree on what a stage is.
 * The finish answer goes through the shared receipt check with this round type's limits.
 */
#include "features/rewards/ledger/rewards/word_reward_session.h"

#include "core/app_exception.h"
#include "features/rewards/ledger/rewards/issued_round_document.h"
#include "features/rewards/ledger/rewards/lesson_reward_session.h"
#include "core/utils/exact_json.h"

#include <QSet>

#include <algorithm>
#include <optional>

namespace irc = issued_round_checks;

namespace {
constexpr int kWrsStageWords = 10;
constexpr int kWrsMaxTextLength = 80;

const QString kWrsUnverifiedRound = QStringLiteral("The issued word round could not be verified.");
const QString kWrsInvalidWord = QStringLiteral("Invalid issued word.");
const QString kWrsContentChanged = QStringLiteral("The issued content changed.");
// Thrown as a FormatException for a move that cannot belong to the round; kWrsFinishStage below is
// a StateError, for well-formed moves that leave a word without letters.
const QString kWrsInvalidStage = QStringLiteral("Invalid stage evidence");
const QString kWrsFinishStage = QStringLiteral("Finish all ten words.");
const QString kWrsStageMode = QStringLiteral("stage-10-v1");

[[noreturn]] void wrsRefuse(const QString &message)
{
    throw FormatException(message);
}

// A ten-word stage of the word mystery. A bee that names the stage mode is still a bee: its moves
// are answers, never stage letters.
bool wrsIsStage(const QVariantMap &selection)
{
    return irc::textIs(selection.value(QStringLiteral("game")), QStringLiteral("diraziru"))
        && irc::textIs(selection.value(QStringLiteral("roundMode")), kWrsStageMode);
}

// The text must hold 1 to 80 UTF-16 units, so 80 passes and 81 fails. The other three texts have
// no length rule, and an empty list of alternatives passes because all_of accepts an empty range.
bool wrsIsIssuedWord(const QVariant &value)
{
    if (!irc::isMap(value))
        return false;
    const QVariantMap word = value.toMap();
    const QVariant text = word.value(QStringLiteral("text"));
    if (!irc::isText(text) || text.toString().isEmpty() || text.toString().size() > kWrsMaxTextLength)
        return false;
    for (const char *key : {"source", "sentence", "clue"}) {
        if (!irc::isText(word.value(QLatin1String(key))))
            return false;
    }
    const QVariant alternatives = word.value(QStringLiteral("alternatives"));
    if (!irc::isList(alternatives))
        return false;
    const QVariantList list = alternatives.toList();
    return std::all_of(list.cbegin(), list.cend(), &irc::isText);
}

} // namespace

WordRewardSession WordRewardSession::parse(const QVariantMap &document, const RewardAccountSnapshot &account,
                                           const QString &ownerScope, const QVariantMap &selection,
                                           const QString &requestId)
{
    // 1. Identity; 2. times, the clock is not read; 3. the echoed selection.
    if (!irc::identityHolds(document, account, requestId) || !irc::selectionEchoed(document, selection))
        wrsRefuse(kWrsUnverifiedRound);

    // 4. and 5.
    const QVariant game = selection.value(QStringLiteral("game"));
    const bool bee = irc::textIs(game, QStringLiteral("bee"));
    if (!bee && !irc::textIs(game, QStringLiteral("diraziru")))
        wrsRefuse(kWrsUnverifiedRound);
    const bool stage = wrsIsStage(selection);
    const QVariant wordsValue = document.value(QStringLiteral("words"));
    if (!irc::isList(wordsValue))
        wrsRefuse(kWrsUnverifiedRound);
    const QVariantList words = wordsValue.toList();
    // A bee may bring 1 to 10 words and a single mystery exactly 1. A stage shares the upper bound
    // here and is held to exactly 10 below.
    if (words.isEmpty() || words.size() > (bee || stage ? kWrsStageWords : 1))
        wrsRefuse(kWrsUnverifiedRound);
    if (stage) {
        // Texts that are not texts are refused by the word check below.
        QSet<QString> texts;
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
    // The hash covers the caller's own selection together with the received words, so the
    // fingerprint ties these words to this request.
    if (!irc::textIs(document.value(QStringLiteral("contentFingerprint")), content))
        wrsRefuse(kWrsContentChanged);

    // 8.
    return WordRewardSession(document, ownerScope);
}

int WordRewardSession::maximumMoves() const
{
    // A bee issued with 7 words takes 7 moves. The narrowing cast cannot lose anything, since
    // parsing allows at most 10 words.
    if (game() == QLatin1String("bee"))
        return static_cast<int>(document().value(QStringLiteral("words")).toList().size());
    // The stage limit is ten times the single-word one, 10 x 86, and counts moves over the whole
    // stage.
    return diraziruStage() ? 860 : 86;
}

QString WordRewardSession::game() const
{
    return document().value(QStringLiteral("selection")).toMap().value(QStringLiteral("game")).toString();
}

bool WordRewardSession::diraziruStage() const
{
    return wrsIsStage(document().value(QStringLiteral("selection")).toMap());
}

QVariantList WordRewardSession::words() const
{
    // QVariantList copies are shallow and implicitly shared: every word is a value, never a view.
    return document().value(QStringLiteral("words")).toList();
}

// Outside a stage the moves are passed on as they are, under "answers" or "guesses". A stage's
// flat move list is regrouped into one letter list per word.
QVariantMap WordRewardSession::evidence(const QVariantList &moves) const
{
    if (!diraziruStage()) {
        if (game() == QLatin1String("bee"))
            return QVariantMap{{QStringLiteral("game"), QStringLiteral("bee")}, {QStringLiteral("answers"), moves}};
        return QVariantMap{{QStringLiteral("game"), QStringLiteral("diraziru")}, {QStringLiteral("guesses"), moves}};
    }
    // Starts as ten empty lists, so a word that receives no letter is still empty when the loop
    // ends.
    QList<QVariantList> letters(kWrsStageWords);
    qint64 current = 0;
    for (const QVariant &move : moves) {
        const QVariantMap entry = move.toMap();
        const QVariant word = entry.value(QStringLiteral("word"));
        const QVariant letter = entry.value(QStringLiteral("letter"));
        if (!irc::isMap(move) || !ExactJson::isInteger(word) || !irc::isText(letter))
            wrsRefuse(kWrsInvalidStage);
        const qint64 index = word.toLongLong();
        // Play stays on the current word or steps to the next: after word 3 only 3 or 4 is
        // accepted. A first move on word 1 also passes, but word 0 can then no longer be filled
        // and the round ends in the StateError below. The bound check keeps the index inside the
        // ten lists.
        if (index < current || index > current + 1 || index >= kWrsStageWords)
            wrsRefuse(kWrsInvalidStage);
        current = index;
        letters[index].append(letter);
    }
    QVariantList rounds;
    for (const QVariantList &list : letters) {
        if (list.isEmpty())
            throw StateError(kWrsFinishStage);
        // The QVariant wrapper keeps each word's letters as one nested element; appending the bare
        // list would pick QList's list overload and flatten all letters into one row.
        rounds.append(QVariant(list));
    }
    return QVariantMap{{QStringLiteral("game"), QStringLiteral("diraziru-stage")}, {QStringLiteral("rounds"), rounds}};
}

bool WordRewardSession::operator==(const WordRewardSession &other) const
{
    // Documents are compared by their written JSON, so two sessions are equal when owner scope and
    // serialised text both match.
    return ownerScope() == other.ownerScope() && ExactJson::write(document()) == ExactJson::write(other.document());
}

WordRewardResult WordRewardResult::parse(const QVariantMap &answer, const RewardAccountSnapshot &priorAccount,
                                         const WordRewardSession &session, const QString &player)
{
    // The source is the session's game, so a stage round expects "diraziru" here, not the
    // "diraziru-stage" name used in its evidence.
    const irc::ReceiptRules rules{
        .failure = QStringLiteral("The word reward receipt could not be verified."),
        .eventPrefix = QStringLiteral("word_"),
        .source = session.game(),
        .maxXp = 40,
        .maxRevezUnits = 20000,
        .maxProposedUnits = 25000,
        .unreviewedLoss = true,
        .accountNotOlder = false,
    };
    irc::VerifiedReceipt verified = irc::verifyReceipt(answer, priorAccount, session, player, rules);
    return WordRewardResult(std::move(verified.account), std::move(verified.receipt));
}
