/*
 * Checks the documents of a word round on their own: the issued session, the evidence made from
 * the player's moves, and the receipt that comes back. Most tests are tables whose rows start from
 * a valid document and change a detail, with an empty message standing for acceptance. Values pass
 * through ExactJson where their type matters, so that they look as they would after a real parse.
 * The receipt and the returned account describe the same award and are compared with each other,
 * so a change to one helper usually needs the same change in the other.
 */
#include "local/reward_docs.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "features/rewards/ledger/rewards/word_reward_session.h"
#include "core/utils/exact_json.h"

#include <QTest>

#include <functional>
#include <optional>

namespace {
// Rows compare the exact text, so these constants also say which group of checks has to refuse: a
// round with a bad word must not fail as an unverified round.
const QString kWrtUnverifiedRound = QStringLiteral("The issued word round could not be verified.");
const QString kWrtInvalidWord = QStringLiteral("Invalid issued word.");
const QString kWrtContentChanged = QStringLiteral("The issued content changed.");
const QString kWrtInvalidStage = QStringLiteral("Invalid stage evidence");
const QString kWrtFinishStage = QStringLiteral("Finish all ten words.");
const QString kWrtUnverifiedReceipt = QStringLiteral("The word reward receipt could not be verified.");
// The scope handed to parse(), a JSON array kept as text. A scope found inside the document does
// not replace it.
const QString kWrtScope = QStringLiteral("[\"u1\",\"t1\",\"centre-1\"]");

// Reads a literal through the JSON parser so that a number keeps its written form. Rows that
// refuse 2000.0 or 20.0 where an integer is due depend on this.
QVariant wrtJson(const char *text)
{
    return RewardDocs::json(QByteArray(text));
}

// Writing and reading back gives ints and text literals from the tests the types that the parser
// produces. A text that does not parse would give an empty map.
QVariantMap wrtNormal(const QVariantMap &map)
{
    return ExactJson::parse(ExactJson::write(map)).value_or(QVariant()).toMap();
}

// Takes the map by value, so the caller's document stays as it was and one base can serve many
// rows.
QVariantMap wrtWith(QVariantMap map, const QString &key, const QVariant &value)
{
    map.insert(key, value);
    return wrtNormal(map);
}

// The account as it stood when the round was issued. The receipt tests pass it in as the earlier
// state, next to the returned account in the answer.
RewardAccountSnapshot wrtAccount()
{
    const RewardDocs docs = RewardDocs::centreLearner().withPolicy();
    return RewardAccountSnapshot::fromJson(docs.map(), docs.requestedId(), RewardDocs::kTenant);
}

// Uses one selection and one id for both the document and the request, so parse() can object to
// nothing but the words.
WordRewardSession wrtSession(const QVariantMap &selection, const QVariantList &words, const QString &id = "r-1")
{
    return WordRewardSession::parse(RewardDocs::issuedWordRound(id, selection, words), wrtAccount(), kWrtScope, selection, id);
}

// An empty result means that nothing was thrown. Exceptions other than AppException are not caught
// and fail the test.
QString wrtMessage(const std::function<void()> &run)
{
    try {
        run();
        return QString();
    } catch (const AppException &error) {
        return error.message();
    }
}

// Both values are QVariants so that rows can pass a wrong type, such as the word as text or the
// letter as a number.
QVariantMap wrtStageMove(const QVariant &word, const QVariant &letter)
{
    return QVariantMap{{"word", word}, {"letter", letter}};
}

// Ten words, two letters each, the second word with three.
QVariantList wrtFullStage()
{
    // Positions matter to the rows that replace one move: word 0 is at 0 and 1, word 1 at 2 to 4,
    // word 2 at 5 and 6, word 3 at 7 and 8, and word 4 starts at 9. There are 21 moves in all.
    QVariantList moves;
    for (int word = 0; word < 10; ++word) {
        moves.append(wrtStageMove(qlonglong(word), "a"));
        moves.append(wrtStageMove(qlonglong(word), word == 1 ? "b" : "z"));
        if (word == 1)
            moves.append(wrtStageMove(qlonglong(word), "c"));
    }
    return moves;
}

// The bee account after an award of 20 XP and 15000 units, at revision 6.
RewardDocs wrtReturnedAccount()
{
    // Taking the award off again gives the state before it: 150 XP in total with 50 from the
    // arcade, 1000 units earned and a balance of 700. Lesson XP stays at 100, as a word round pays
    // arcade XP.
    return RewardDocs::centreLearner()
        .withPolicy()
        .set("revision", 6)
        .set("account.xp", QVariantMap{{"total", 170}, {"lesson", 100}, {"arcade", 70}})
        .set("account.earnedRevezUnits", 16000)
        .set("account.balanceRevezUnits", 15700);
}

// Agrees with wrtReturnedAccount() in revision 6, balance 15700 and XP, where 170 is 100 plus 70.
// The proposed 20000 units may be above the 15000 awarded. Both ids are "word_" followed by the
// session id, so a session with another id needs other values here.
QVariantMap wrtReceipt()
{
    return QVariantMap{
        {"xpAwarded", 20},         {"revezAwardedUnits", 15000}, {"revezProposedUnits", 20000},
        {"revezSpentUnits", 0},    {"accountRevision", 6},       {"balanceRevezUnits", 15700},
        {"totalXp", 170},          {"lessonXp", 100},            {"arcadeXp", 70},
        {"eventId", "word_r-1"},   {"referenceId", "word_r-1"},  {"schemaVersion", 1},
        {"kind", "award"},         {"source", "bee"},            {"reason", "eligible"},
        {"accountId", RewardDocs::hex64(QLatin1Char('a'))},      {"schemeId", "scheme-1"},
        {"migrationId", RewardDocs::hex64(QLatin1Char('b'))},    {"policyId", "policy-1"},
        {"policyFingerprint", RewardDocs::hex64(QLatin1Char('d'))},
    };
}
} // namespace

class WordRewardSessionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // "document" is what the service answered and "selection" what was asked for; the row says
    // whether the two fit together.
    void session_data()
    {
        QTest::addColumn<QVariantMap>("document");
        QTest::addColumn<QVariantMap>("selection");
        QTest::addColumn<QString>("message");

        const QVariantMap bee = RewardDocs::beeSelection();
        const QVariantMap single = RewardDocs::mysterySelection();
        const QVariantMap stage = RewardDocs::stageSelection();
        const QVariantList seven = RewardDocs::issuedWords(7);
        const QVariantMap round = RewardDocs::issuedWordRound("r-1", bee, seven);
        auto row = [](const char *name, const QVariantMap &document, const QVariantMap &selection, const QString &message) {
            QTest::newRow(name) << document << selection << message;
        };
        // Edits one field of a single-word round; an invalid QVariant removes the field. The round
        // is built after the edit, so the word itself is refused and not its fingerprint.
        auto wordRow = [&](const char *name, const QString &key, const QVariant &value, const QString &message) {
            QVariantList words = RewardDocs::issuedWords(1);
            QVariantMap word = words.first().toMap();
            if (value.isValid())
                word.insert(key, value);
            else
                word.remove(key);
            words[0] = word;
            row(name, RewardDocs::issuedWordRound("r-1", single, words), single, message);
        };

        row("bee round", round, bee, "");
        row("single word", RewardDocs::issuedWordRound("r-1", single, RewardDocs::issuedWords(1)), single, "");
        row("stage", RewardDocs::issuedWordRound("r-1", stage, RewardDocs::issuedWords(10)), stage, "");
        // Identity and times.
        row("other session id", RewardDocs::issuedWordRound("r-2", bee, seven), bee, kWrtUnverifiedRound);
        row("other account", wrtWith(round, "accountId", RewardDocs::hex64(QLatin1Char('c'))), bee, kWrtUnverifiedRound);
        row("other migration", wrtWith(round, "migrationId", RewardDocs::hex64(QLatin1Char('c'))), bee, kWrtUnverifiedRound);
        row("other policy", wrtWith(round, "policyFingerprint", RewardDocs::hex64(QLatin1Char('e'))), bee, kWrtUnverifiedRound);
        // Issue has to come before expiry, and 2000 against 2000 is refused.
        row("equal times", wrtWith(round, "issuedAtMs", 2000), bee, kWrtUnverifiedRound);
        row("expiry as double", wrtWith(round, "expiresAtMs", wrtJson("2000.0")), bee, kWrtUnverifiedRound);
        // Issued at 1 and expired at 2 is accepted: parse() compares the two times with each other
        // and not with the clock, so an old stored round can still be read.
        row("expiry long past", wrtWith(wrtWith(round, "issuedAtMs", 1), "expiresAtMs", 2), bee, "");
        // Selection.
        const QVariantMap nested = wrtWith(stage, "band", QVariantMap{{"grade", 2}, {"name", "b2"}});
        const QVariantMap nestedRound = RewardDocs::issuedWordRound("r-1", nested, RewardDocs::issuedWords(10));
        QByteArray echoed = ExactJson::write(nestedRound);
        // Works on the written bytes, because a QVariantMap sorts its keys and could not hold the
        // pairs in this order. The keys of the nested band are swapped too.
        echoed.replace(ExactJson::write(nested),
                       R"({"roundMode":"stage-10-v1","language":"English","game":"diraziru","contentVersion":"arcade-diraziru-v1","band":{"name":"b2","grade":2}})");
        // replace() changes nothing when it does not find its text, and the row below would then
        // pass without testing another order.
        QVERIFY(!echoed.contains(ExactJson::write(nested)));
        row("selection echoed in another key order", ExactJson::parse(echoed).value_or(QVariant()).toMap(), nested, "");
        // The document is sound in itself but echoes level 4, which is not what was asked for.
        row("selection value changed", RewardDocs::issuedWordRound("r-1", wrtWith(bee, "level", 4), seven), bee, kWrtUnverifiedRound);
        row("selection missing", wrtWith(round, "selection", QVariant::fromValue(nullptr)), bee, kWrtUnverifiedRound);
        // Document and request agree here, so the refusal is about the game itself.
        row("other game", RewardDocs::issuedWordRound("r-1", wrtWith(bee, "game", "spell"), seven), wrtWith(bee, "game", "spell"),
            kWrtUnverifiedRound);
        // Word counts.
        row("no words", RewardDocs::issuedWordRound("r-1", bee, {}), bee, kWrtUnverifiedRound);
        row("words not a list", wrtWith(round, "words", "cat"), bee, kWrtUnverifiedRound);
        row("single word round with two words", RewardDocs::issuedWordRound("r-1", single, RewardDocs::issuedWords(2)), single,
            kWrtUnverifiedRound);
        row("bee of ten", RewardDocs::issuedWordRound("r-1", bee, RewardDocs::issuedWords(10)), bee, "");
        row("bee of eleven", RewardDocs::issuedWordRound("r-1", bee, RewardDocs::issuedWords(11)), bee, kWrtUnverifiedRound);
        row("stage of nine", RewardDocs::issuedWordRound("r-1", stage, RewardDocs::issuedWords(9)), stage, kWrtUnverifiedRound);
        QVariantList twice = RewardDocs::issuedWords(10);
        // The count stays at ten, so it is the repeated text that gets the round refused.
        twice[9] = RewardDocs::issuedWord("word1");
        row("stage with two equal texts", RewardDocs::issuedWordRound("r-1", stage, twice), stage, kWrtUnverifiedRound);
        // Words.
        wordRow("text of 80", "text", QString(80, QLatin1Char('x')), "");
        wordRow("text of 81", "text", QString(81, QLatin1Char('x')), kWrtInvalidWord);
        wordRow("empty text", "text", "", kWrtInvalidWord);
        wordRow("no clue", "clue", QVariant(), kWrtInvalidWord);
        wordRow("sentence as number", "sentence", 1, kWrtInvalidWord);
        wordRow("alternatives holding a number", "alternatives", QVariantList{"CAT", 1}, kWrtInvalidWord);
        wordRow("alternatives as text", "alternatives", "CAT", kWrtInvalidWord);
        row("word not a map", RewardDocs::issuedWordRound("r-1", single, {"cat"}), single, kWrtInvalidWord);
        // Content.
        QVariantMap changed = round;
        QVariantList words = seven;
        // "swapped" is a valid word, but the fingerprint was made for the seven words before it,
        // so the mismatch shows up as changed content.
        words[3] = RewardDocs::issuedWord("swapped");
        changed.insert("words", words);
        row("words changed after the fingerprint", changed, bee, kWrtContentChanged);
        row("fingerprint missing", wrtWith(round, "contentFingerprint", QVariant::fromValue(nullptr)), bee, kWrtContentChanged);
    }

    void session()
    {
        QFETCH(QVariantMap, document);
        QFETCH(QVariantMap, selection);
        QFETCH(QString, message);
        QCOMPARE(wrtMessage([&] { WordRewardSession::parse(document, wrtAccount(), kWrtScope, selection, "r-1"); }), message);
    }

    // A session written with toJson() has to come back through the same parse() as an equal one,
    // since a stored round is read the way a fresh answer is.
    void storedFormParsesToAnEqualSession()
    {
        const QVariantMap selection = RewardDocs::stageSelection();
        QVariantMap document = RewardDocs::issuedWordRound("r-1", selection, RewardDocs::issuedWords(10));
        // A foreign scope inside the answer must be ignored: the session takes the scope passed to
        // parse(), and document() leaves the field out.
        document.insert("ownerScope", "[\"u9\",\"t9\",null]");
        document.insert("arcadeStage", QVariantMap{{"stageId", "s1"}});
        const WordRewardSession session = WordRewardSession::parse(document, wrtAccount(), kWrtScope, selection, "r-1");
        QCOMPARE(session.ownerScope(), kWrtScope);
        QVERIFY(!session.document().contains("ownerScope"));
        QCOMPARE(session.document().value("arcadeStage"), document.value("arcadeStage"));
        QCOMPARE(session.toJson().value("ownerScope").toString(), kWrtScope);

        // Goes through text and not just through the map, so the number types are those that
        // storage would give back.
        const QVariantMap stored = ExactJson::parse(ExactJson::write(session.toJson())).value_or(QVariant()).toMap();
        const WordRewardSession again = WordRewardSession::parse(stored, wrtAccount(), kWrtScope, selection, "r-1");
        QVERIFY(again == session);
        QCOMPARE(again.id(), "r-1");
        QCOMPARE(again.game(), "diraziru");
        QVERIFY(again.diraziruStage());
        QCOMPARE(again.policyFingerprint(), RewardDocs::hex64(QLatin1Char('d')));
        QCOMPARE(ExactJson::write(again.words()), ExactJson::write(RewardDocs::issuedWords(10)));
        // The same stored text under another scope is not equal, so the scope takes part in the
        // comparison.
        QVERIFY(!(again == WordRewardSession::parse(stored, wrtAccount(), "[\"u2\",\"t1\",null]", selection, "r-1")));
    }

    // A bee allows one move per word, so 7 words give 7. The letter games allow 86 per word: 86
    // for a single word and 10 times 86, or 860, for a stage.
    void maximumMoves_data()
    {
        QTest::addColumn<QVariantMap>("selection");
        QTest::addColumn<int>("words");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<bool>("stage");
        QTest::newRow("bee of 7") << RewardDocs::beeSelection() << 7 << 7 << false;
        QTest::newRow("stage") << RewardDocs::stageSelection() << 10 << 860 << true;
        QTest::newRow("single word") << RewardDocs::mysterySelection() << 1 << 86 << false;
        // The stage mode names a mystery stage only; a bee plays its own words.
        QTest::newRow("bee naming the stage mode")
            << wrtWith(RewardDocs::beeSelection(), "roundMode", "stage-10-v1") << 3 << 3 << false;
    }

    void maximumMoves()
    {
        QFETCH(QVariantMap, selection);
        QFETCH(int, words);
        QFETCH(int, maximum);
        QFETCH(bool, stage);
        const WordRewardSession session = wrtSession(selection, RewardDocs::issuedWords(words));
        QCOMPARE(session.maximumMoves(), maximum);
        QCOMPARE(session.diraziruStage(), stage);
    }

    void evidence_data()
    {
        QTest::addColumn<QVariantMap>("selection");
        QTest::addColumn<QVariantList>("moves");
        // The evidence's text, or the refusal's message.
        QTest::addColumn<QString>("expected");

        const QVariantMap stage = RewardDocs::stageSelection();
        const QVariantList full = wrtFullStage();
        // Replaces one move and keeps the length, so a refusal comes from that move and not from a
        // round that is too short.
        auto broken = [&](int at, const QVariant &move) {
            QVariantList moves = full;
            moves[at] = move;
            return moves;
        };
        QTest::newRow("stage") << stage << full
                               << R"({"game":"diraziru-stage","rounds":[["a","z"],["a","b","c"],["a","z"],["a","z"],["a","z"],["a","z"],["a","z"],["a","z"],["a","z"],["a","z"]]})";
        // Position 2 held the first move of word 1. With word 2 there the round skips a word,
        // while moves may just stay on a word or go on to the next.
        QTest::newRow("stage from word 0 to word 2") << stage << broken(2, wrtStageMove(2LL, "a")) << kWrtInvalidStage;
        // Position 9 follows the last move of word 3, so a 2 there goes back to a word that is
        // already done.
        QTest::newRow("stage back from word 3 to word 2") << stage << broken(9, wrtStageMove(2LL, "a")) << kWrtInvalidStage;
        // The value 1 would be right at this position; the move is refused because the number was
        // written as a decimal.
        QTest::newRow("stage word as 1.0") << stage << broken(2, wrtStageMove(wrtJson("1.0"), "a")) << kWrtInvalidStage;
        QTest::newRow("stage word as text") << stage << broken(0, wrtStageMove("0", "a")) << kWrtInvalidStage;
        QTest::newRow("stage word below 0") << stage << QVariantList{wrtStageMove(-1LL, "a")} << kWrtInvalidStage;
        // Added after a complete round: the word indexes end at 9, so a further word is refused
        // although the ten before it are in order.
        QTest::newRow("stage word 10") << stage << (QVariantList(full) << wrtStageMove(10LL, "a")) << kWrtInvalidStage;
        QTest::newRow("stage letter as number") << stage << broken(0, wrtStageMove(0LL, 1)) << kWrtInvalidStage;
        QTest::newRow("stage move as text") << stage << broken(0, "a") << kWrtInvalidStage;
        // Leaves out the last two moves, which are all of word 9. The 19 that remain are well
        // formed, so this is an unfinished round and not invalid evidence.
        QTest::newRow("stage of words 0 to 8") << stage << full.mid(0, full.size() - 2) << kWrtFinishStage;
        QTest::newRow("stage without moves") << stage << QVariantList{} << kWrtFinishStage;

        // Two answers to ten issued words still give evidence, so this call does not check that a
        // bee is complete; the coordinator does that before it sends. The second map names its
        // fields the other way round, yet the output has them in sorted order.
        const QVariantList answers{QVariantMap{{"input", "cat"}, {"revealed", false}}, QVariantMap{{"revealed", true}, {"input", ""}}};
        QTest::newRow("bee") << RewardDocs::beeSelection() << answers
                             << R"({"answers":[{"input":"cat","revealed":false},{"input":"","revealed":true}],"game":"bee"})";
        // Guesses in a single-word round are passed on as they are, even the number 1.5.
        QTest::newRow("single word") << RewardDocs::mysterySelection() << QVariantList{"e", "a", wrtJson("1.5")}
                                     << R"({"game":"diraziru","guesses":["e","a",1.5]})";
    }

    void evidence()
    {
        QFETCH(QVariantMap, selection);
        QFETCH(QVariantList, moves);
        QFETCH(QString, expected);
        // The rows need 1 word for the mystery selection, which has a "path", and 10 for the
        // others.
        const WordRewardSession session = wrtSession(selection, RewardDocs::issuedWords(selection.contains("path") ? 1 : 10));
        QString actual;
        try {
            // Compared as text, so key order and number forms count as well.
            actual = QString::fromUtf8(ExactJson::write(session.evidence(moves)));
        } catch (const FormatException &error) {
            actual = error.message();
            // The exception type is part of the rule: malformed moves raise a FormatException and
            // an unfinished stage a StateError, so a caller can tell the two apart.
            QVERIFY(actual != kWrtFinishStage);
        } catch (const StateError &error) {
            actual = error.message();
            QCOMPARE(actual, kWrtFinishStage);
        }
        QCOMPARE(actual, expected);
    }

    void receipt_data()
    {
        QTest::addColumn<QVariantMap>("receipt");
        QTest::addColumn<QVariantMap>("account");
        QTest::addColumn<QVariant>("replayed");
        QTest::addColumn<QString>("message");

        const QVariantMap receipt = wrtReceipt();
        const QVariantMap account = wrtReturnedAccount().map();
        // Applies one set of changes to the receipt and another to the returned account. An
        // invalid QVariant removes a receipt field. Where both sides have to change together, the
        // row gives both, so that one rule is tested and not a mismatch.
        auto row = [&](const char *name, const QVariantMap &changes, const QString &message,
                       const QVariantMap &accountChanges = {}, const QVariant &replayed = false) {
            QVariantMap edited = receipt;
            for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
                if (it.value().isValid())
                    edited.insert(it.key(), it.value());
                else
                    edited.remove(it.key());
            }
            RewardDocs docs = wrtReturnedAccount();
            for (auto it = accountChanges.cbegin(); it != accountChanges.cend(); ++it)
                docs.set(it.key(), it.value());
            QTest::newRow(name) << wrtNormal(edited) << docs.map() << replayed << message;
        };

        row("eligible", {}, "");
        // A replayed award is accepted like a new one, but the flag has to be a real boolean;
        // "true" as text is refused in the next row.
        row("replayed", {}, "", {}, true);
        row("replayed as text", {}, kWrtUnverifiedReceipt, {}, "true");
        // 40 is the highest award accepted, and 41 is refused.
        row("40 XP", {{"xpAwarded", 40}}, "");
        row("41 XP", {{"xpAwarded", 41}}, kWrtUnverifiedReceipt);
        row("XP as 20.0", {{"xpAwarded", wrtJson("20.0")}}, kWrtUnverifiedReceipt);
        row("proposed below awarded", {{"revezProposedUnits", 14999}}, kWrtUnverifiedReceipt);
        // Raising the award to 20000 also moves the account: 1000 plus 20000 earned is 21000, and
        // 700 plus 20000 is a balance of 20700. Awarded units end at 20000 and proposed units at
        // 25000.
        row("20000 awarded of 25000 proposed", {{"revezAwardedUnits", 20000}, {"revezProposedUnits", 25000}, {"balanceRevezUnits", 20700}},
            "", {{"account.earnedRevezUnits", 21000}, {"account.balanceRevezUnits", 20700}});
        row("20001 awarded", {{"revezAwardedUnits", 20001}, {"revezProposedUnits", 25000}}, kWrtUnverifiedReceipt);
        row("25001 proposed", {{"revezProposedUnits", 25001}}, kWrtUnverifiedReceipt);
        row("spent 1", {{"revezSpentUnits", 1}}, kWrtUnverifiedReceipt);
        // A field that the check does not know may hold a value of any type.
        row("no day streak needed, one more ignored", {{"dayStreak", "x"}}, "");
        row("count missing", {{"lessonXp", QVariant()}}, kWrtUnverifiedReceipt);
        // The award of 20 is arcade XP, so 10 lesson XP is no contradiction, while in the next row
        // 10 arcade XP is less than the award just paid. Both rows change the account as well, so
        // the totals still agree.
        row("lesson XP below the award, arcade above", {{"lessonXp", 10}, {"arcadeXp", 160}}, "",
            {{"account.xp", QVariantMap{{"total", 170}, {"lesson", 10}, {"arcade", 160}}}});
        row("arcade XP below the award", {{"xpAwarded", 20}, {"lessonXp", 160}, {"arcadeXp", 10}}, kWrtUnverifiedReceipt,
            {{"account.xp", QVariantMap{{"total", 170}, {"lesson", 160}, {"arcade", 10}}}});
        // 169 is not 100 plus 70. Revision 5 is below the account's 6, which turns off the
        // comparison with the account and leaves the sum as the one reason to refuse.
        row("total not lesson plus arcade", {{"totalXp", 169}, {"accountRevision", 5}}, kWrtUnverifiedReceipt);
        // The account has moved on since this receipt, so a balance of 1 is accepted. The sum
        // inside the receipt still has to hold: 160 is 100 plus 60. At an equal revision the
        // values have to match exactly, and a revision above the account is refused.
        row("lower revision, totals not compared", {{"accountRevision", 5}, {"balanceRevezUnits", 1}, {"totalXp", 160}, {"arcadeXp", 60}}, "");
        row("equal revision, balance off by one", {{"balanceRevezUnits", 15699}}, kWrtUnverifiedReceipt);
        row("revision above the account", {{"accountRevision", 7}}, kWrtUnverifiedReceipt);
        row("source of the other game", {{"source", "diraziru"}}, kWrtUnverifiedReceipt);
        row("reason with a space", {{"reason", "eligible "}}, kWrtUnverifiedReceipt);
        row("reason of a lost round", {{"reason", "unreviewed_loss"}}, "");
        row("reason of a rewarded stage", {{"reason", "stage_already_rewarded"}}, "");
        row("event of a lesson", {{"eventId", "lesson_r-1"}, {"referenceId", "lesson_r-1"}}, kWrtUnverifiedReceipt);
        row("reference of another round", {{"referenceId", "word_r-2"}}, kWrtUnverifiedReceipt);
        row("kind spend", {{"kind", "spend"}}, kWrtUnverifiedReceipt);
        row("schema 2", {{"schemaVersion", 2}}, kWrtUnverifiedReceipt);
        row("other policy id", {{"policyId", "policy-2"}}, kWrtUnverifiedReceipt);
        row("other policy fingerprint", {{"policyFingerprint", RewardDocs::hex64(QLatin1Char('e'))}}, kWrtUnverifiedReceipt);
        // The receipt still fits the session; what differs is the account returned with it.
        row("account moved to another account id", {}, kWrtUnverifiedReceipt, {{"accountId", RewardDocs::hex64(QLatin1Char('c'))}});
        row("account under another policy", {}, kWrtUnverifiedReceipt,
            {{"policy", QVariantMap{{"id", "policy-1"}, {"fingerprint", RewardDocs::hex64(QLatin1Char('e'))}}}});
        // The account is refused with a message of its own, so this error stays distinct from a
        // bad receipt.
        row("account unreadable", {}, "The rewards account could not be verified.", {{"revision", "6"}});
    }

    void receipt()
    {
        QFETCH(QVariantMap, receipt);
        QFETCH(QVariantMap, account);
        QFETCH(QVariant, replayed);
        QFETCH(QString, message);
        const QVariantMap answer = wrtNormal({{"receipt", receipt}, {"rewardAccount", account}, {"replayed", replayed}});
        const WordRewardSession session = wrtSession(RewardDocs::beeSelection(), RewardDocs::issuedWords(7));
        std::optional<WordRewardResult> result;
        QCOMPARE(wrtMessage([&] { result = WordRewardResult::parse(answer, wrtAccount(), session, RewardDocs::kLearner); }), message);
        // Refused rows have no result to look at.
        if (!result)
            return;
        // The receipt is kept whole, including a field it does not know such as "dayStreak".
        QCOMPARE(ExactJson::write(result->receipt()), ExactJson::write(receipt));
        // Comes from the returned account and not from the receipt, so it is 6 even in the row
        // whose receipt says 5.
        QCOMPARE(result->rewardAccount().revision(), 6);
        QCOMPARE(result->xp(), receipt.value("xpAwarded").toLongLong());
        QCOMPARE(result->revezUnits(), receipt.value("revezAwardedUnits").toLongLong());
        QCOMPARE(result->reason(), receipt.value("reason").toString());
    }

    // Event and reference ids follow the session, here "r-9", and the source has to name its game.
    // The receipt is accepted first, so the later change to "bee" is the one reason for the
    // refusal.
    void receiptOfAMysteryRound()
    {
        const WordRewardSession session = wrtSession(RewardDocs::stageSelection(), RewardDocs::issuedWords(10), "r-9");
        QVariantMap receipt = wrtReceipt();
        receipt.insert("source", "diraziru");
        receipt.insert("eventId", "word_r-9");
        receipt.insert("referenceId", "word_r-9");
        const QVariantMap answer = wrtNormal({{"receipt", receipt}, {"rewardAccount", wrtReturnedAccount().map()}, {"replayed", false}});
        QCOMPARE(WordRewardResult::parse(answer, wrtAccount(), session, RewardDocs::kLearner).xp(), 20);
        receipt.insert("source", "bee");
        const QVariantMap bee = wrtNormal({{"receipt", receipt}, {"rewardAccount", wrtReturnedAccount().map()}, {"replayed", false}});
        QCOMPARE(wrtMessage([&] { WordRewardResult::parse(bee, wrtAccount(), session, RewardDocs::kLearner); }), kWrtUnverifiedReceipt);
    }
};

KESTROVA_GUILESS_TEST_MAIN(WordRewardSessionTest)
#include "word_reward_session_test.moc"
