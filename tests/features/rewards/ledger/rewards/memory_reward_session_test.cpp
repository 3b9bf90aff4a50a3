/*
 * Checks how a Memory reward session and its finishing answer are parsed: which documents are
 * accepted, and with which exact message the others are refused. Two table-driven tests build a
 * valid answer with RewardDocs, let the row's MemoryEdit change it, and compare the
 * FormatException text with what the row expects. The board is parsed first, because a finishing
 * answer is checked against that session as well as the cached account. Two further tests cover a
 * session's stored form, which must parse back unchanged, and errors in the embedded account,
 * which must keep their own message.
 */
#include "local/reward_docs.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "features/rewards/ledger/rewards/memory_reward_session.h"
#include "features/services/game_kit/rules/memory_timed_challenge.h"

#include <QTest>

#include <functional>

namespace {
using MemoryEdit = std::function<void(QVariantMap &)>;

// These texts are compared whole, so a changed word in the parser's messages fails the rows. They
// also tell the kinds of refusal apart: timed fields on an untimed board, a timed session that
// does not fit the request, a timed board with wrong content, a mismatch in the basic board
// fields, and a bad finishing receipt.
const QString kMemoryUnexpected = QStringLiteral("Unexpected timed Memory session");
const QString kMemoryBadSession = QStringLiteral("Invalid timed Memory session");
const QString kMemoryBadBoard = QStringLiteral("Invalid timed Memory board");
const QString kMemoryUnverifiedBoard = QStringLiteral("The reward board could not be verified.");
const QString kMemoryBadReceipt = QStringLiteral("The Memory reward receipt could not be verified.");
const QString kMemoryScope = QStringLiteral("scope-a");
const QString kMemorySession = QStringLiteral("memory-session-1");

// The cached account and the finishing answers start from these same documents, so a valid finish
// agrees with the cached account until a row changes something.
RewardDocs memoryCachedDocs()
{
    return RewardDocs::centreLearner().withPolicy();
}

RewardAccountSnapshot memoryCachedAccount()
{
    return RewardAccountSnapshot::fromJson(memoryCachedDocs().map(), RewardDocs::kLearner, RewardDocs::kTenant);
}

// The value is given as JSON text so that a row can choose its exact form: 28000 or 28000.0, 0 or
// "0". An existing key is replaced and a missing one is added.
MemoryEdit memorySetting(const QString &key, const QByteArray &json)
{
    return [key, json](QVariantMap &map) { map.insert(key, RewardDocs::json(json)); };
}

MemoryEdit memoryRemoving(const QString &key)
{
    return [key](QVariantMap &map) { map.remove(key); };
}

// An edit of the map under `key` (the stage binding, the challenge, the receipt).
MemoryEdit memoryInside(const QString &key, MemoryEdit edit)
{
    // toMap() hands back a copy, so the edited inner map has to be inserted again or the edit
    // would be lost. When the key is missing or holds no map, the edit starts from an empty map
    // and the key is created.
    return [key, edit](QVariantMap &map) {
        QVariantMap inner = map.value(key).toMap();
        edit(inner);
        map.insert(key, inner);
    };
}

MemoryEdit memoryNothing()
{
    return [](QVariantMap &) {};
}

// What `call` throws as a FormatException ("" when it throws none).
QString memoryFormatErrorOf(const std::function<void()> &call)
{
    // Only FormatException is turned into text. Another exception type leaves this helper and
    // fails the test instead of passing for a refusal.
    try {
        call();
    } catch (const FormatException &error) {
        return error.message();
    }
    return {};
}

// Apart from version and pair count the request is fixed: pictures, level 3, scope-a and
// memory-session-1. Rows such as "another level" or "another session" therefore change the answer
// and are refused because it no longer fits this request.
MemoryRewardSession parseMemoryBoard(const QVariantMap &answer, const std::optional<QString> &version, int pairs)
{
    return MemoryRewardSession::parse(answer, memoryCachedAccount(), QStringLiteral("pictures"), version, 3, kMemoryScope, pairs, kMemorySession);
}
} // namespace

class MemoryRewardSessionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // An edit is applied to an answer that would otherwise parse, so a refusal can be put down to
    // that one change. Rows without an edit show the base answer accepted, except where the
    // requested version or pair count is itself the thing refused.
    void issuedBoards_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<MemoryEdit>("edit");
        QTest::addColumn<int>("pairs");
        QTest::addColumn<QString>("error");
        const QString untimed;
        const QString v1 = MemoryTimedChallenge::kVersion1;
        const QString v3 = MemoryTimedChallenge::kVersion3;

        QTest::newRow("untimed") << untimed << memoryNothing() << 2 << "";
        // A null in the timed fields counts as absent, so an untimed answer may carry these three
        // keys as long as they hold null. The next row shows how narrow this is: an empty symbols
        // list is already a value and is refused.
        QTest::newRow("untimed, nulls") << untimed << MemoryEdit([](QVariantMap &answer) {
            for (const char *key : {"challengeVersion", "challenge", "symbols"})
                answer.insert(QLatin1String(key), QVariant::fromValue(nullptr));
        }) << 2 << "";
        QTest::newRow("untimed, empty symbols") << untimed << memorySetting("symbols", "[]") << 2 << kMemoryUnexpected;
        QTest::newRow("untimed, version") << untimed << memorySetting("challengeVersion", "\"memory-timed-v3\"") << 2 << kMemoryUnexpected;
        // With 2 pairs the board must hold the indexes 0 and 1 exactly twice each, in whatever
        // order. [0,1,1,0] passes; [0,0,0,1] has one index three times, [0,1,1] is a card short,
        // and the 2 in [0,1,1,2] lies past the last index, 1.
        QTest::newRow("mirrored board") << untimed << memorySetting("board", "[0,1,1,0]") << 2 << "";
        QTest::newRow("index three times") << untimed << memorySetting("board", "[0,0,0,1]") << 2 << kMemoryUnverifiedBoard;
        QTest::newRow("short board") << untimed << memorySetting("board", "[0,1,1]") << 2 << kMemoryUnverifiedBoard;
        QTest::newRow("index past pairs") << untimed << memorySetting("board", "[0,1,1,2]") << 2 << kMemoryUnverifiedBoard;
        // Cards must be true integers: the text "0" and the fraction 0.0 are refused although both
        // could be converted to the valid index 0.
        QTest::newRow("text card") << untimed << memorySetting("board", "[\"0\",1,1,0]") << 2 << kMemoryUnverifiedBoard;
        QTest::newRow("fraction card") << untimed << memorySetting("board", "[0.0,1,1,0]") << 2 << kMemoryUnverifiedBoard;
        // A session that expires at the moment it was issued is refused; the expiry has to be the
        // later of the two times.
        QTest::newRow("equal times") << untimed << memorySetting("expiresAtMs", "1700000000000") << 2 << kMemoryUnverifiedBoard;
        QTest::newRow("fraction time") << untimed << memorySetting("issuedAtMs", "1700000000000.5") << 2 << kMemoryUnverifiedBoard;
        QTest::newRow("another session") << untimed << memorySetting("sessionId", "\"memory-session-2\"") << 2 << kMemoryUnverifiedBoard;
        QTest::newRow("another level") << untimed << memorySetting("level", "4") << 2 << kMemoryUnverifiedBoard;
        QTest::newRow("another card mode") << untimed << memorySetting("cardMode", "\"letters\"") << 2 << kMemoryUnverifiedBoard;
        // The account, migration and policy fields tie the board to the cached account. A removed
        // migrationId counts as a difference too, so leaving a field out does not get round the
        // comparison.
        QTest::newRow("another account") << untimed << memorySetting("accountId", "\"x\"") << 2 << kMemoryUnverifiedBoard;
        QTest::newRow("another migration") << untimed << memoryRemoving("migrationId") << 2 << kMemoryUnverifiedBoard;
        QTest::newRow("another policy") << untimed << memorySetting("policyFingerprint", "\"x\"") << 2 << kMemoryUnverifiedBoard;

        QTest::newRow("timed") << v3 << memoryNothing() << 2 << "";
        // The challenge has to equal the expected one key for key. One extra key, a target of
        // 28001 instead of 28000, or the same 28000 written as a fraction is each enough to refuse
        // the board.
        QTest::newRow("challenge with a key more") << v3 << memoryInside("challenge", memorySetting("extra", "1")) << 2 << kMemoryBadBoard;
        QTest::newRow("challenge value changed") << v3 << memoryInside("challenge", memorySetting("targetMs", "28001")) << 2 << kMemoryBadBoard;
        QTest::newRow("challenge value as fraction") << v3 << memoryInside("challenge", memorySetting("targetMs", "28000.0")) << 2
                                                     << kMemoryBadBoard;
        // A board of 2 pairs needs 2 different symbols of an accepted shape. The rows break this
        // with a repeated symbol, a symbol of four cells and a list of only one.
        QTest::newRow("equal symbols") << v3 << memorySetting("symbols", R"(["cg2:0,0,0,0","cg2:0,0,0,0"])") << 2 << kMemoryBadBoard;
        QTest::newRow("four-cell symbol") << v3 << memorySetting("symbols", R"(["cg2:0,0,0,0","cg2:0,0,0,0;1,0,0,0;2,0,0,0;3,0,0,0"])")
                                          << 2 << kMemoryBadBoard;
        QTest::newRow("too few symbols") << v3 << memorySetting("symbols", R"(["cg2:0,0,0,0"])") << 2 << kMemoryBadBoard;
        // The answer is a valid board for 2 pairs; expecting 3 makes the same answer fail.
        QTest::newRow("other pairs expected") << v3 << memoryNothing() << 3 << kMemoryBadBoard;
        // A v3 session must carry a stage in its binding. A missing or wrong stage, game or track
        // gives the session message, not the board message.
        QTest::newRow("v3 without stage") << v3 << memoryInside("arcadeStage", memoryRemoving("stage")) << 2 << kMemoryBadSession;
        QTest::newRow("v3 stage 4") << v3 << memoryInside("arcadeStage", memorySetting("stage", "4")) << 2 << kMemoryBadSession;
        QTest::newRow("another game") << v3 << memoryInside("arcadeStage", memorySetting("game", "\"word_match\"")) << 2 << kMemoryBadSession;
        QTest::newRow("track 6") << v3 << memoryInside("arcadeStage", memorySetting("track", "6")) << 2 << kMemoryBadSession;
        QTest::newRow("another version answered") << v3 << memorySetting("challengeVersion", "\"memory-timed-v2\"") << 2
                                                  << kMemoryBadSession;
        QTest::newRow("challenge not a map") << v3 << memorySetting("challenge", "[]") << 2 << kMemoryBadSession;
        QTest::newRow("unsupported version") << "memory-timed-v4" << memoryNothing() << 2 << kMemoryBadSession;
        QTest::newRow("v1 without stage") << v1 << memoryInside("arcadeStage", memoryRemoving("stage")) << 6 << "";
        // For v1 the stage may be left out but is checked when present. Text in its place is
        // refused as a bad session, while the integer 5 has the right type and is refused as a bad
        // board, so the two rows expect different messages.
        QTest::newRow("v1 stage as text") << v1 << memoryInside("arcadeStage", memorySetting("stage", "\"1\"")) << 6 << kMemoryBadSession;
        QTest::newRow("v1 stage out of range") << v1 << memoryInside("arcadeStage", memorySetting("stage", "5")) << 6 << kMemoryBadBoard;
    }

    void issuedBoards()
    {
        QFETCH(QString, version);
        QFETCH(MemoryEdit, edit);
        QFETCH(int, pairs);
        QFETCH(QString, error);
        const RewardAccountSnapshot account = memoryCachedAccount();
        // The base answer follows the version: no timed fields for an empty one, a v1 challenge
        // for v1, and a v3 challenge for anything else, v4 included.
        QVariantMap answer = version.isEmpty() ? RewardDocs::memoryBoard(account)
                             : version == MemoryTimedChallenge::kVersion1
                                 ? RewardDocs::timedMemoryBoard(account, MemoryTimedChallenge(version, 1, 1), 1, 1)
                                 : RewardDocs::timedMemoryBoard(account, MemoryTimedChallenge(MemoryTimedChallenge::kVersion3, 1, 1), 1, 1);
        // v4 borrows the v3 answer, so its version is written over. Otherwise request and answer
        // would disagree, and the row would show that mismatch instead of an unsupported version.
        if (version == QLatin1String("memory-timed-v4"))
            answer.insert(QStringLiteral("challengeVersion"), version);
        edit(answer);
        // An untimed board is requested by giving no version at all, so the table's empty text
        // becomes nullopt and not an empty version.
        const std::optional<QString> requested = version.isEmpty() ? std::nullopt : std::optional<QString>(version);
        QCOMPARE(memoryFormatErrorOf([&] { parseMemoryBoard(answer, requested, pairs); }), error);
    }

    // parse() reads both a service answer and the output of toJson(), so storing and reloading a
    // session must not change it. The 18 pairs expected here show up as 36 cards and 18 symbols.
    void aSessionReadsBackFromItsStoredForm()
    {
        const RewardAccountSnapshot account = memoryCachedAccount();
        QVariantMap answer =
            RewardDocs::timedMemoryBoard(account, MemoryTimedChallenge(MemoryTimedChallenge::kVersion3, 13, 2), 3, 3);
        // The owner scope comes from the caller, not from the answer. The value planted here must
        // vanish from document(), and toJson() must show scope-a instead, while an unknown key
        // such as extra is kept.
        answer.insert(QStringLiteral("ownerScope"), QStringLiteral("scope-of-the-service"));
        answer.insert(QStringLiteral("extra"), QStringLiteral("kept"));
        const MemoryRewardSession session = parseMemoryBoard(answer, MemoryTimedChallenge::kVersion3, 18);
        QVERIFY(!session.document().contains(QStringLiteral("ownerScope")));
        QCOMPARE(session.toJson().value(QStringLiteral("ownerScope")).toString(), kMemoryScope);
        QCOMPARE(session.document().value(QStringLiteral("extra")).toString(), QStringLiteral("kept"));
        QCOMPARE(session.id(), kMemorySession);
        QCOMPARE(session.maximumMoves(), 4096);
        QCOMPARE(session.policyFingerprint(), account.policyFingerprint().value());
        QCOMPARE(session.board().size(), 36);
        QCOMPARE(session.symbols()->size(), 18);
        QCOMPARE(session.challenge(), MemoryTimedChallenge(MemoryTimedChallenge::kVersion3, 13, 2));

        // toJson() adds ownerScope, which document() does not hold. Parsing has to take it out
        // again for the two documents to be equal.
        const MemoryRewardSession again = parseMemoryBoard(session.toJson(), MemoryTimedChallenge::kVersion3, 18);
        QCOMPARE(again.document(), session.document());
        QCOMPARE(again.toJson(), session.toJson());

        const MemoryRewardSession untimed = parseMemoryBoard(RewardDocs::memoryBoard(account), std::nullopt, 2);
        QVERIFY(!untimed.challenge());
        QVERIFY(!untimed.symbols());
        QCOMPARE(untimed.board(), (QList<int>{0, 1, 0, 1}));
    }

    // xp and units become the award in the receipt, moves and elapsedMs go into the played
    // challenge, and the edit runs last. Untimed rows leave moves and time at 0 because nothing
    // reads them.
    void finishAnswers_data()
    {
        QTest::addColumn<bool>("timed");
        QTest::addColumn<qint64>("xp");
        QTest::addColumn<qint64>("units");
        QTest::addColumn<int>("moves");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<MemoryEdit>("edit");
        QTest::addColumn<bool>("accepted");
        const MemoryEdit receipt = [](QVariantMap &) {};

        // The award limits are inclusive: 40 XP with 20000 units passes, while 41 XP or 20001
        // units is refused even with the other amount at 0.
        QTest::newRow("untimed award") << false << qint64(40) << qint64(20000) << 0 << qint64(0) << memoryNothing() << true;
        QTest::newRow("41 XP") << false << qint64(41) << qint64(0) << 0 << qint64(0) << memoryNothing() << false;
        QTest::newRow("20001 units") << false << qint64(0) << qint64(20001) << 0 << qint64(0) << memoryNothing() << false;
        // An award may not be larger than its proposal: 10 units against 9 proposed are refused.
        QTest::newRow("more than proposed") << false << qint64(0) << qint64(10) << 0 << qint64(0)
                                            << memoryInside("receipt", memorySetting("revezProposedUnits", "9")) << false;
        // The reason must match a known word exactly, so a trailing space is enough to refuse it.
        // "capped" in the next row is accepted, there with an award of nothing.
        QTest::newRow("reason with a space") << false << qint64(5) << qint64(0) << 0 << qint64(0)
                                             << memoryInside("receipt", memorySetting("reason", "\"eligible \"")) << false;
        QTest::newRow("capped") << false << qint64(0) << qint64(0) << 0 << qint64(0)
                                << memoryInside("receipt", memorySetting("reason", "\"capped\"")) << true;
        QTest::newRow("another event") << false << qint64(5) << qint64(0) << 0 << qint64(0)
                                       << memoryInside("receipt", memorySetting("eventId", "\"memory_other\"")) << false;
        QTest::newRow("spent units") << false << qint64(5) << qint64(0) << 0 << qint64(0)
                                     << memoryInside("receipt", memorySetting("revezSpentUnits", "1")) << false;
        // 9007199254740992 is 2^53, from where a double can no longer tell neighbouring integers
        // apart, so the accepted range ends below it.
        QTest::newRow("beyond 2^53") << false << qint64(5) << qint64(0) << 0 << qint64(0)
                                     << memoryInside("receipt", memorySetting("revezProposedUnits", "9007199254740992")) << false;
        // A receipt at revision 4 describes an earlier state than the answer's account at revision
        // 6, so its balance and totals may differ from that account. The edited totals still agree
        // with each other: 100 lesson XP and 0 arcade XP make 100. In the next row the revision is
        // left alone, and a different balance is refused.
        QTest::newRow("lower revision, other totals") << false << qint64(5) << qint64(0) << 0 << qint64(0)
                                                      << memoryInside("receipt", [](QVariantMap &r) {
                                                             r.insert("accountRevision", qlonglong(4));
                                                             r.insert("balanceRevezUnits", qlonglong(1));
                                                             r.insert("totalXp", qlonglong(100));
                                                             r.insert("lessonXp", qlonglong(100));
                                                             r.insert("arcadeXp", qlonglong(0));
                                                             r.insert("xpAwarded", qlonglong(0));
                                                         })
                                                      << true;
        QTest::newRow("same revision, other balance") << false << qint64(5) << qint64(0) << 0 << qint64(0)
                                                      << memoryInside("receipt", memorySetting("balanceRevezUnits", "1")) << false;
        QTest::newRow("not replayed flag") << false << qint64(5) << qint64(0) << 0 << qint64(0) << memoryRemoving("replayed")
                                           << false;

        // Two moves in 5000 ms earn 3 stars and may be paid; a third move brings the round down to
        // 1 star. One star earns nothing, so even 1 XP or 1 unit on such a round refuses the
        // receipt.
        QTest::newRow("timed, 3 stars") << true << qint64(40) << qint64(20000) << 2 << qint64(5000) << memoryNothing() << true;
        QTest::newRow("timed, 1 star, memoryNothing") << true << qint64(0) << qint64(0) << 3 << qint64(5000) << memoryNothing() << true;
        QTest::newRow("timed, 1 star, XP") << true << qint64(1) << qint64(0) << 3 << qint64(5000) << memoryNothing() << false;
        QTest::newRow("timed, 1 star, Revez") << true << qint64(0) << qint64(1) << 3 << qint64(5000) << memoryNothing() << false;
        // Both bounds of a play are inclusive: 4096 moves, the same number as maximumMoves(), and
        // 86400000 ms, which is 24 x 60 x 60 x 1000 or one day. One more of either, or a time
        // below zero, is refused.
        QTest::newRow("4096 moves") << true << qint64(0) << qint64(0) << 4096 << qint64(500000) << memoryNothing() << true;
        QTest::newRow("4097 moves") << true << qint64(0) << qint64(0) << 4097 << qint64(500000) << memoryNothing() << false;
        QTest::newRow("a day") << true << qint64(0) << qint64(0) << 2 << qint64(86400000) << memoryNothing() << true;
        QTest::newRow("past a day") << true << qint64(0) << qint64(0) << 2 << qint64(86400001) << memoryNothing() << false;
        QTest::newRow("negative time") << true << qint64(0) << qint64(0) << 2 << qint64(-1) << memoryNothing() << false;
        // The claimed stars are checked against moves and time: 3 moves earn 1 star, so a claim of
        // 3 is refused even though nothing is awarded.
        QTest::newRow("stars overstated") << true << qint64(0) << qint64(0) << 3 << qint64(5000)
                                          << memoryInside("memoryChallenge", memorySetting("stars", "3")) << false;
        QTest::newRow("another phase") << true << qint64(40) << qint64(0) << 2 << qint64(5000)
                                       << memoryInside("memoryChallenge", memorySetting("phase", "2")) << false;
        QTest::newRow("no played challenge") << true << qint64(40) << qint64(0) << 2 << qint64(5000)
                                             << memoryRemoving("memoryChallenge") << false;
    }

    void finishAnswers()
    {
        QFETCH(bool, timed);
        QFETCH(qint64, xp);
        QFETCH(qint64, units);
        QFETCH(int, moves);
        QFETCH(qint64, elapsedMs);
        QFETCH(MemoryEdit, edit);
        QFETCH(bool, accepted);
        const RewardAccountSnapshot account = memoryCachedAccount();
        const MemoryTimedChallenge challenge(MemoryTimedChallenge::kVersion3, 1, 1);
        const MemoryRewardSession session =
            timed ? parseMemoryBoard(RewardDocs::timedMemoryBoard(account, challenge, 1, 1), challenge.rulesVersion(), 2)
                  : parseMemoryBoard(RewardDocs::memoryBoard(account), std::nullopt, 2);
        std::optional<QVariantMap> played;
        if (timed) {
            // Stars as the rules give them; out-of-range plays carry 0 so only the bounds are tested.
            int stars = 0;
            try {
                // The clamped values serve the star count alone. The played map below still
                // carries the raw moves and time, so a row with -1 ms reaches the parser as -1.
                stars = challenge.stars(std::max(moves, 2), std::max<qint64>(elapsedMs, 0));
            } catch (const ArgumentError &) {
            }
            played = QVariantMap{{"version", challenge.rulesVersion()}, {"policyFingerprint", challenge.policyFingerprint()},
                                 {"step", qlonglong(1)}, {"phase", qlonglong(1)}, {"elapsedMs", qlonglong(elapsedMs)},
                                 {"moves", qlonglong(moves)}, {"stars", qlonglong(stars)}};
        }
        QVariantMap answer = RewardDocs::memoryFinish(memoryCachedDocs().set("revision", 6), kMemorySession, xp, units, played);
        edit(answer);
        // A failed QCOMPARE in here returns from the callback only; the failure is recorded and
        // the comparison after it still runs. On a refused row parse() throws first, so none of
        // these are reached.
        const QString error = memoryFormatErrorOf([&] {
            const MemoryRewardResult result = MemoryRewardResult::parse(answer, account, session, RewardDocs::kLearner);
            QCOMPARE(result.elapsedMs(), timed ? std::optional<qint64>(elapsedMs) : std::nullopt);
            QCOMPARE(result.receipt(), answer.value(QStringLiteral("receipt")).toMap());
            QCOMPARE(result.account().revision(), 6);
            // The expected XP is read from the edited receipt and not from the column, because an
            // edit may change it: the lower-revision row is built with 5 XP and then sets
            // xpAwarded to 0.
            QCOMPARE(result.xp(), answer.value(QStringLiteral("receipt")).toMap().value(QStringLiteral("xpAwarded")).toLongLong());
            QCOMPARE(result.revezUnits(), units);
        });
        QCOMPARE(error, accepted ? QString() : kMemoryBadReceipt);
    }

    // A fault in the embedded account keeps the account's own message instead of being turned into
    // the receipt message, so the two causes stay distinguishable.
    void theAccountsOwnErrorsPass()
    {
        const RewardAccountSnapshot account = memoryCachedAccount();
        const MemoryRewardSession session = parseMemoryBoard(RewardDocs::memoryBoard(account), std::nullopt, 2);
        QVariantMap answer = RewardDocs::memoryFinish(memoryCachedDocs(), kMemorySession, 5, 0);
        answer.insert(QStringLiteral("rewardAccount"), memoryCachedDocs().remove("revision").map());
        QCOMPARE(memoryFormatErrorOf([&] { MemoryRewardResult::parse(answer, account, session, RewardDocs::kLearner); }),
                 QStringLiteral("The rewards account could not be verified."));
        // Another learner's account is refused by the account check too.
        answer = RewardDocs::memoryFinish(memoryCachedDocs(), kMemorySession, 5, 0);
        QCOMPARE(memoryFormatErrorOf([&] { MemoryRewardResult::parse(answer, account, session, QStringLiteral("ben")); }),
                 QStringLiteral("The rewards account could not be verified."));
    }
};

KESTROVA_GUILESS_TEST_MAIN(MemoryRewardSessionTest)
#include "memory_reward_session_test.moc"
