/*
 * Drives WordRewardJournal through its public calls and then reads the SQLite file over a second
 * connection, so that committed data is checked and not just the journal's own answers. awaitTask
 * runs a coroutine to its end, and gjOutcome turns a refusal into its message, which lets the
 * evidence table hold steps and expected errors as plain data. Appends and snapshots are refused
 * for a round that was not saved, so a save comes ahead of them except where a refusal is the
 * point. The crash tests start a child program that is killed mid-work and then inspect the
 * database it left behind.
 */
#include "await_task.h"
#include "data/database/local_database.h"
#include "crash_child.h"
#include "database_fixture.h"
#include "game_journal_docs.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "data/database/sqlite_worker.h"
#include "features/rewards/ledger/progress_changes.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/word_reward_journal.h"
#include "core/utils/exact_json.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
const QString kGjOwner = kGameJournalOwner;
const QString kGjPlayer = kGameJournalPlayer;

// One journal call of a table row on round-1 (or "round-2", never saved, for the ops ending in
// "Other"). `json`: the move, or the snapshot's list, as JSON text.
struct GameJournalStep
{
    // Name that gjRun compares with its known operations.
    QString op;
    // Read by "append"; the other operations ignore it.
    qint64 index = 0;
    QByteArray json;
    // Message of the AppException the step must end in, or empty when the step must succeed.
    QString expected;
};
using GameJournalSteps = QList<GameJournalStep>;

GameJournalStep gjAppend(qint64 index, const QByteArray &json, const QString &expected = QString())
{
    return GameJournalStep{QStringLiteral("append"), index, json, expected};
}

GameJournalStep gjOp(const char *op, const QByteArray &json = QByteArray(), const QString &expected = QString())
{
    return GameJournalStep{QString::fromLatin1(op), 0, json, expected};
}

// An empty parse result becomes an invalid QVariant and does not fail here. The parsed value keeps
// 1 and 1.0 apart, which the evidence rows depend on.
QVariant gjJson(const QByteArray &text)
{
    return ExactJson::parse(text).value_or(QVariant());
}

// Runs the task to its end and reports success as an empty string, dropping the task's result. An
// AppException becomes its message, while exceptions of unrelated types pass through and fail the
// test. The task is moved in, so a caller cannot use it again.
template<typename T>
QString gjOutcome(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
        return QString();
    } catch (const AppException &error) {
        return error.message();
    }
}

// Carries out one step and returns its outcome in the form of gjOutcome. An operation not listed
// here returns "unknown step", which no row expects, so a misspelt name fails the row's comparison
// and is not silently passed over.
QString gjRun(WordRewardJournal &journal, const TestIssuedRound &round, const GameJournalStep &step)
{
    const TestIssuedRound other(round.maximumMoves(), QStringLiteral("round-2"));
    if (step.op == QLatin1String("append"))
        return gjOutcome(journal.append(kGjPlayer, round, step.index, gjJson(step.json)));
    if (step.op == QLatin1String("appendOther"))
        return gjOutcome(journal.append(kGjPlayer, other, 0, gjJson("1")));
    // Both snapshot operations share this branch; the last argument, which marks the round
    // complete, is true for "snapshotComplete" alone.
    if (step.op == QLatin1String("snapshot") || step.op == QLatin1String("snapshotComplete"))
        return gjOutcome(journal.snapshot(kGjPlayer, round, gjJson(step.json).toList(), step.op == QLatin1String("snapshotComplete")));
    if (step.op == QLatin1String("snapshotOther"))
        return gjOutcome(journal.snapshot(kGjPlayer, other, {}, false));
    if (step.op == QLatin1String("markComplete"))
        return gjOutcome(journal.mark(kGjPlayer, round, QStringLiteral("complete"), 1));
    return QStringLiteral("unknown step");
}

// `count` moves 0, 1, ... as JSON text.
QByteArray gjCounting(int count)
{
    QVariantList moves;
    for (int i = 0; i < count; ++i)
        moves.append(qlonglong(i));
    // A count of 3 gives [0,1,2], without spaces, because the result is compared byte for byte
    // with the stored column.
    return ExactJson::write(moves);
}

// Appends moves 0 to count - 1 and then one more, which must fail.
GameJournalSteps gjFillUp(int count)
{
    GameJournalSteps steps;
    for (int i = 0; i < count; ++i)
        steps.append(gjAppend(i, QByteArray::number(i)));
    // With a count of 8, indexes 0 to 7 fill the round. Index 8 is next in order and is refused
    // for the limit, with the same message as a gap. This holds when the round's move limit equals
    // the count, so a row has to pass the same number for both.
    steps.append(gjAppend(count, QByteArray::number(count), QStringLiteral("Invalid evidence order.")));
    return steps;
}

} // namespace

// Lets the step list travel through a QTest data column. The macro specialises a Qt template, so
// it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(GameJournalSteps)

class GameRewardJournalTest : public QObject
{
    Q_OBJECT
private:
    // Made anew around every test function and data row, since checks such as "exactly one stored
    // row" rely on starting from an empty database.
    std::unique_ptr<DatabaseFixture> m_fixture;

    // Opens a separate connection for each query, so the number reflects what has been committed.
    // NULL reads as 0, so a result of 0 does not tell a NULL from a stored zero.
    int count(const QString &sql, const QVariantList &args = {})
    {
        SideConnection side(m_fixture->databasePath());
        return side.value(sql, args).toInt();
    }

    bool tableExists(const QString &table)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"), {table}) == 1;
    }

    // A missing row comes back as an empty map, whose fields read as 0 or empty text. A check for
    // 0 alone therefore does not prove that the row exists.
    QVariantMap storedRow(WordRewardJournal &journal, const QString &id = QStringLiteral("round-1"))
    {
        return awaitTask(journal.row(kGjOwner, kGjPlayer, id)).value_or(QVariantMap());
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
    }

    void cleanup()
    {
        // A failed check returns from the test at once and can leave a write failure armed. The
        // setting is static, so it is cleared here before it can hit the next test.
        SqliteWorker::failWriteForTesting(0);
        m_fixture.reset();
    }

    void tables_data()
    {
        QTest::addColumn<bool>("memory");
        QTest::addColumn<bool>("missions");
        QTest::addColumn<QString>("table");
        QTest::newRow("word games") << false << false << "rewards_word_journal";
        QTest::newRow("missions") << false << true << "rewards_mission_journal";
        QTest::newRow("memory") << true << false << "rewards_memory_journal_v1";
        QTest::newRow("memory wins") << true << true << "rewards_memory_journal_v1";
    }

    // The first save creates the table, so the schema is inspected after it. The flags select the
    // table name, and with both set memory takes precedence over missions.
    void tables()
    {
        QFETCH(bool, memory);
        QFETCH(bool, missions);
        QFETCH(QString, table);
        WordRewardJournal journal(WordRewardJournalKind{.memory = memory, .missions = missions});
        QCOMPARE(journal.table(), table);
        const TestIssuedRound round;
        awaitTask(journal.save(kGjPlayer, round));
        SideConnection side(m_fixture->databasePath());
        QCOMPARE(side.columns(table), QStringList({"owner", "slug", "session_id", "session", "moves", "complete", "settled"}));
        QCOMPARE(side.columnDefault(table, "complete").toString(), "0");
        QCOMPARE(side.columnDefault(table, "settled").toString(), "0");
        // Saving in one kind of journal must not create the tables of the other kinds, so exactly
        // one name may match.
        QCOMPARE(side.value("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name LIKE 'rewards_%journal%'").toInt(), 1);
        // SQLite itself creates the sqlite_autoindex entries for key and uniqueness constraints,
        // so they are left out of the count.
        QCOMPARE(side.value("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_autoindex%' "
                            "AND tbl_name = ?", {table}).toInt(), 0);
        const QVariantMap row = storedRow(journal);
        // The session is compared as bytes: the column has to hold the exact text written for the
        // round, not just equal JSON.
        QCOMPARE(row.value("session").toByteArray(), ExactJson::write(round.toJson()));
        QCOMPARE(row.value("moves").toString(), "[]");
        QCOMPARE(row.value("complete").toInt(), 0);
        QCOMPARE(row.value("settled").toInt(), 0);
        QCOMPARE(row.value("session_id").toString(), "round-1");
        QCOMPARE(row.value("slug").toString(), kGjPlayer);
    }

    void arcadeCloudHoldsOneJournalOfEachKind()
    {
        // The service is reached through a static instance, so it is reset before and after to
        // keep this test apart from the others.
        ArcadeCloudService::resetForTesting();
        ArcadeCloudService &cloud = ArcadeCloudService::instance();
        QCOMPARE(cloud.missionJournal().table(), "rewards_mission_journal");
        QVERIFY(cloud.missionJournal().isMissions());
        QCOMPARE(cloud.wordJournal().table(), "rewards_word_journal");
        QCOMPARE(cloud.memoryJournal().table(), "rewards_memory_journal_v1");
        QVERIFY(!cloud.memoryJournal().isMissions());
        ArcadeCloudService::resetForTesting();
    }

    // Each row gives the round's move limit, the steps to run on it, and the moves text and
    // complete flag that must be stored afterwards. A refused step must leave the stored moves as
    // they were.
    void evidence_data()
    {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<GameJournalSteps>("steps");
        QTest::addColumn<QByteArray>("moves");
        QTest::addColumn<int>("complete");

        const QString changed = QStringLiteral("Original evidence cannot change.");
        const QString order = QStringLiteral("Invalid evidence order.");
        const QString completed = QStringLiteral("Completed evidence cannot change.");
        // The complete flag defaults to 0, so rows name it just when the round ends complete.
        auto row = [](const char *name, int maximum, const GameJournalSteps &steps, const QByteArray &moves, int complete = 0) {
            QTest::newRow(name) << maximum << steps << moves << complete;
        };

        // Repeating a stored move is accepted as a retry and adds nothing: after indexes 0 and 1,
        // sending index 0 again still leaves two moves.
        row("same move again", 10, {gjAppend(0, R"({"input":"cat"})"), gjAppend(1, "2"), gjAppend(0, R"({"input":"cat"})")},
            R"([{"input":"cat"},2])");
        row("different move at a stored index", 10, {gjAppend(0, "1"), gjAppend(0, "2", changed)}, "[1]");
        // Moves are compared by how they are written, not by numeric value, so 1.0 counts as a
        // change to a stored 1.
        row("equal number written otherwise", 10, {gjAppend(0, "1"), gjAppend(0, "1.0", changed)}, "[1]");
        // One move is stored, so the next index must be 1; accepting 2 would leave a hole in the
        // list.
        row("gap", 10, {gjAppend(0, "1"), gjAppend(2, "2", order)}, "[1]");
        row("negative index", 10, {gjAppend(-1, "1", order)}, "[]");
        // Completion closes the round to new moves even below the limit: index 1 of 10 is refused,
        // with the order message and not the one about completed evidence.
        row("append to a complete round", 10, {gjAppend(0, "1"), gjOp("markComplete"), gjAppend(1, "2", order)}, "[1]", 1);
        row("bee of 10 refuses index 10", 10, gjFillUp(10), gjCounting(10));
        row("mystery round takes 86", 86, gjFillUp(86), gjCounting(86));
        row("mission takes 8", 8, gjFillUp(8), gjCounting(8));
        row("append without a round", 10, {gjOp("appendOther", "", QStringLiteral("Missing reward session."))}, "[]");
        row("snapshot without a round", 10, {gjOp("snapshotOther", "", QStringLiteral("Missing issued session."))}, "[]");
        row("longer snapshot", 10, {gjAppend(0, "0"), gjOp("snapshot", "[0,1,2]")}, "[0,1,2]");
        // A snapshot shorter than the stored list is checked against its beginning. [0] matches
        // and is accepted without cutting the list, while [5] differs at index 0 and is refused.
        row("shorter snapshot changes nothing", 10, {gjOp("snapshot", "[0,1,2]"), gjOp("snapshot", "[0]")}, "[0,1,2]");
        row("shorter snapshot with a changed move", 10, {gjOp("snapshot", "[0,1,2]"), gjOp("snapshot", "[5]", changed)}, "[0,1,2]");
        row("snapshot changing a stored move", 10, {gjOp("snapshot", "[0,1]"), gjOp("snapshot", "[0,7,2]", changed)}, "[0,1]");
        // The plain snapshot in the middle does not reopen the round: the flag stays 1 once set.
        row("completing snapshot, then the same again", 10,
            {gjOp("snapshotComplete", "[0,1]"), gjOp("snapshot", "[0,1]"), gjOp("snapshotComplete", "[0,1]")}, "[0,1]", 1);
        // A complete round still accepts a snapshot that equals its moves or their beginning, but
        // refuses one that would add a move.
        row("completing snapshot, then one move more", 10, {gjOp("snapshotComplete", "[0,1]"), gjOp("snapshot", "[0,1,2]", completed)},
            "[0,1]", 1);
        row("completing snapshot, then a shorter one", 10, {gjOp("snapshotComplete", "[0,1]"), gjOp("snapshot", "[0]")}, "[0,1]", 1);
        row("append after a completing snapshot", 10, {gjOp("snapshotComplete", "[0,1]"), gjAppend(2, "2", order)}, "[0,1]", 1);
        // The move limit binds append and not snapshot: with a limit of 2, a snapshot of three
        // moves is stored whole.
        row("snapshot beyond the move limit", 2, {gjOp("snapshot", "[0,1,2]")}, "[0,1,2]");
    }

    void evidence()
    {
        QFETCH(int, maximum);
        QFETCH(GameJournalSteps, steps);
        QFETCH(QByteArray, moves);
        QFETCH(int, complete);
        WordRewardJournal journal;
        const TestIssuedRound round(maximum);
        awaitTask(journal.save(kGjPlayer, round));
        // The comparison sits inside the loop, so the first step with a wrong outcome ends the row
        // before later steps can blur the cause.
        for (const GameJournalStep &step : steps)
            QCOMPARE(gjRun(journal, round, step), step.expected);
        // The moves are checked twice, once as the journal returns them and once as the raw column
        // text, so a difference between reading and storing would show.
        QCOMPARE(ExactJson::write(awaitTask(journal.moves(kGjPlayer, round))), moves);
        const QVariantMap row = storedRow(journal);
        QCOMPARE(row.value("moves").toByteArray(), moves);
        QCOMPARE(row.value("complete").toInt(), complete);
        // The operations on round-2 must be refused without leaving a row for it.
        QVERIFY(!awaitTask(journal.row(kGjOwner, kGjPlayer, "round-2")).has_value());
    }

    // A round that was never saved raises an error and does not yield an empty list, which a
    // caller could mistake for a round without moves.
    void movesOfAMissingRound()
    {
        WordRewardJournal journal;
        QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(journal.moves(kGjPlayer, TestIssuedRound())));
    }

    // Shows that the size check comes before any database access. With the database impossible to
    // open, 4097 moves still get the size message, while 4096 pass that check and run into the
    // opening error instead. The second half repeats the 4096 on a working database to show that
    // the limit itself is allowed.
    void tooMuchEvidenceNeverOpensTheDatabase()
    {
        WordRewardJournal journal(WordRewardJournalKind{.memory = true});
        const TestIssuedRound round(4096);
        QVariantList moves;
        // The moves are pairs of neighbouring numbers below 12, wrapping round: index 11 gives
        // [11,0].
        for (int i = 0; i < 4097; ++i)
            moves.append(QVariantList{i % 12, (i + 1) % 12});
        // A file where the databases folder belongs: nothing can open the database.
        QVERIFY(QDir().mkpath(m_fixture->directory()));
        const QString blocked = m_fixture->directory() + QStringLiteral("/blocked");
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        LocalDatabase::setDatabasesDirectory(blocked);
        QCOMPARE(gjOutcome(journal.snapshot(kGjPlayer, round, moves, true)), "Too much evidence.");
        const QString opening = gjOutcome(journal.snapshot(kGjPlayer, round, moves.mid(0, 4096), true));
        // An opening error has to appear here. If it did not, the blocked folder would not be
        // blocking, and the check above would prove nothing about order.
        QVERIFY2(!opening.isEmpty() && opening != "Too much evidence.", qPrintable(opening));

        // The good folder is put back before the reset, so that the next opening uses it and not
        // the blocked path.
        LocalDatabase::setDatabasesDirectory(m_fixture->directory());
        awaitTask(LocalDatabase::resetForTesting());
        awaitTask(journal.save(kGjPlayer, round));
        awaitTask(journal.snapshot(kGjPlayer, round, moves.mid(0, 4096), true));
        QCOMPARE(awaitTask(journal.moves(kGjPlayer, round)).size(), 4096);
    }

    // Saving the same round again is harmless, but a changed text under the same owner, player and
    // id is refused.
    void savedOnce()
    {
        WordRewardJournal journal;
        awaitTask(journal.save(kGjPlayer, TestIssuedRound()));
        awaitTask(journal.save(kGjPlayer, TestIssuedRound()));
        QCOMPARE(gjOutcome(journal.save(kGjPlayer, TestIssuedRound(10, "round-1", kGjOwner, "cap"))), "The issued round changed.");
        // The move limit is not part of the stored text.
        awaitTask(journal.save(kGjPlayer, TestIssuedRound(86)));
        awaitTask(journal.save(kGjPlayer, TestIssuedRound(10, "round-1", QStringLiteral("[\"u2\",\"t1\",null]"))));
        awaitTask(journal.save("ben", TestIssuedRound()));
        // The three rows share the id round-1 and differ in owner or player: the first owner with
        // amy, the second owner with amy, and the first owner with ben.
        QCOMPARE(count("SELECT COUNT(*) FROM rewards_word_journal"), 3);
        QCOMPARE(count("SELECT COUNT(*) FROM rewards_word_journal WHERE owner = ? AND slug = ?", {kGjOwner, kGjPlayer}), 1);
        // The refused "cap" round must not have replaced the text saved first.
        QCOMPARE(storedRow(journal).value("session").toByteArray(), ExactJson::write(TestIssuedRound().toJson()));
    }

    // A start intent ties a selection to the id first offered for it. Asking again returns that
    // id, whatever new one is offered, until it is acknowledged; after that the next offer is
    // taken. This lets a repeated start reuse the id of the unfinished one.
    void startIntents()
    {
        WordRewardJournal journal;
        const QVariantMap selection = gjJson(R"({"game":"diraziru","band":{"grade":2,"name":"b2"},"language":"English"})").toMap();
        const QVariantMap reordered = gjJson(R"({"language":"English","band":{"name":"b2","grade":2},"game":"diraziru"})").toMap();
        QCOMPARE(awaitTask(journal.startIntent(kGjOwner, kGjPlayer, selection, "id-1")), "id-1");
        QCOMPARE(awaitTask(journal.startIntent(kGjOwner, kGjPlayer, selection, "id-2")), "id-1");
        // Key order does not matter, at the top level or inside "band": QVariantMap keeps its keys
        // sorted, so both selections give the same text.
        QCOMPARE(awaitTask(journal.startIntent(kGjOwner, kGjPlayer, reordered, "id-3")), "id-1");
        // Another selection, player or owner has its own intent.
        const QVariantMap other = gjJson(R"({"game":"diraziru","band":{"grade":3,"name":"b2"},"language":"English"})").toMap();
        QCOMPARE(awaitTask(journal.startIntent(kGjOwner, kGjPlayer, other, "id-4")), "id-4");
        QCOMPARE(awaitTask(journal.startIntent(kGjOwner, "ben", selection, "id-5")), "id-5");
        QCOMPARE(awaitTask(journal.startIntent("[\"u2\",\"t1\",null]", kGjPlayer, selection, "id-6")), "id-6");
        // The selection is stored with sorted keys. The three matches are id-1, id-5 and id-6;
        // id-4 belongs to grade 3 and has a different text.
        QCOMPARE(count("SELECT COUNT(*) FROM rewards_word_start_intents_v1 WHERE selection = ?",
                       {QString::fromUtf8(R"({"band":{"grade":2,"name":"b2"},"game":"diraziru","language":"English"})")}),
                 3);

        // The id id-2 was offered but never stored, so acknowledging it removes nothing and id-1
        // is still returned.
        awaitTask(journal.acknowledgeStart(kGjOwner, kGjPlayer, "id-2"));
        QCOMPARE(awaitTask(journal.startIntent(kGjOwner, kGjPlayer, selection, "id-7")), "id-1");
        awaitTask(journal.acknowledgeStart(kGjOwner, kGjPlayer, "id-1"));
        QCOMPARE(awaitTask(journal.startIntent(kGjOwner, kGjPlayer, selection, "id-8")), "id-8");
        // Acknowledging id-1 released that one intent; the other selection and the other player
        // keep theirs.
        QCOMPARE(awaitTask(journal.startIntent(kGjOwner, kGjPlayer, other, "id-9")), "id-4");
        QCOMPARE(awaitTask(journal.startIntent(kGjOwner, "ben", selection, "id-10")), "id-5");
    }

    // With no intent table yet there is nothing to acknowledge, which is neither an error nor a
    // reason to create tables.
    void acknowledgingBeforeAnyIntentCreatesNothing()
    {
        WordRewardJournal journal;
        awaitTask(journal.acknowledgeStart(kGjOwner, kGjPlayer, "id-1"));
        QVERIFY(!tableExists("rewards_word_start_intents_v1"));
        QVERIFY(!tableExists("rewards_word_journal"));
    }

    // The field name is checked before the journal touches its table, so a refused name leaves no
    // table behind.
    void markRefusesOtherFieldsBeforeTheDatabase()
    {
        WordRewardJournal journal;
        QCOMPARE(gjOutcome(journal.mark(kGjPlayer, TestIssuedRound(), "score", 1)), "Invalid journal field.");
        QVERIFY(!tableExists("rewards_word_journal"));
    }

    void markNotifies_data()
    {
        QTest::addColumn<bool>("memory");
        QTest::addColumn<bool>("missions");
        QTest::addColumn<bool>("notifies");
        QTest::newRow("word games") << false << false << false;
        QTest::newRow("missions") << false << true << true;
        QTest::newRow("memory") << true << false << false;
        QTest::newRow("memory over missions") << true << true << false;
    }

    // Mission journals announce each mark through ProgressChanges, while the other kinds,
    // including memory with the missions flag set, stay silent. The spies are created after the
    // save, so they count signals from the marks alone.
    void markNotifies()
    {
        QFETCH(bool, memory);
        QFETCH(bool, missions);
        QFETCH(bool, notifies);
        WordRewardJournal journal(WordRewardJournalKind{.memory = memory, .missions = missions});
        const TestIssuedRound round(8);
        awaitTask(journal.save(kGjPlayer, round));
        QSignalSpy changed(&ProgressChanges::instance(), &ProgressChanges::changed);
        QSignalSpy local(&ProgressChanges::instance(), &ProgressChanges::localChanged);
        awaitTask(journal.mark(kGjPlayer, round, "complete", 1));
        awaitTask(journal.mark(kGjPlayer, round, "settled", 1));
        QCoreApplication::processEvents();
        // The signals may need further turns of the event loop, so this waits for both. The plain
        // comparison below then also covers the silent kinds, for which there is nothing to wait
        // for.
        if (notifies)
            QTRY_COMPARE(changed.count(), 2);
        QCOMPARE(changed.count(), notifies ? 2 : 0);
        QCOMPARE(local.count(), 0);
        if (notifies)
            QCOMPARE(changed.first().first().toString(), kGjPlayer);
    }

    // The marks are applied in order: -1 is given up, 1 is paid and 0 is open. Paid outlasts a
    // later give-up, so 1 then -1 stays 1, but a give-up yields to a later receipt or to
    // reopening.
    void settlement_data()
    {
        QTest::addColumn<QList<int>>("marks");
        QTest::addColumn<int>("settled");
        QTest::newRow("given up") << QList<int>{-1} << -1;
        QTest::newRow("paid") << QList<int>{1} << 1;
        QTest::newRow("late give-up after a receipt keeps it paid") << QList<int>{1, -1} << 1;
        QTest::newRow("receipt after a give-up") << QList<int>{-1, 1} << 1;
        QTest::newRow("given up twice") << QList<int>{-1, -1} << -1;
        QTest::newRow("reopened") << QList<int>{-1, 0} << 0;
    }

    void settlement()
    {
        QFETCH(QList<int>, marks);
        QFETCH(int, settled);
        WordRewardJournal journal(WordRewardJournalKind{.missions = true});
        const TestIssuedRound round(8);
        awaitTask(journal.save(kGjPlayer, round));
        awaitTask(journal.append(kGjPlayer, round, 0, "a"));
        awaitTask(journal.mark(kGjPlayer, round, "complete", 1));
        // The round is pending before any settlement mark because it is complete and still has
        // settled at 0.
        QCOMPARE(awaitTask(journal.pending(kGjOwner, kGjPlayer)).size(), 1);
        for (int mark : marks)
            awaitTask(journal.mark(kGjPlayer, round, "settled", mark));
        const QVariantMap row = storedRow(journal);
        QCOMPARE(row.value("settled").toInt(), settled);
        QCOMPARE(row.value("moves").toString(), R"(["a"])");
        // Any value other than 0 takes the round out of the pending lists, so given-up rounds
        // leave them just as paid ones do.
        QCOMPARE(awaitTask(journal.pending(kGjOwner, kGjPlayer)).size(), settled == 0 ? 1 : 0);
        QCOMPARE(awaitTask(journal.pendingPlayers(kGjOwner)), settled == 0 ? QStringList{kGjPlayer} : QStringList{});
        // A missing row is not an error.
        awaitTask(journal.mark(kGjPlayer, TestIssuedRound(8, "round-9"), "settled", 1));
    }

    void pendingRoundsInTheOrderSaved()
    {
        WordRewardJournal journal;
        const QString otherOwner = QStringLiteral("[\"u2\",\"t1\",null]");
        // round-c, round-a, round-b for amy, round-d for ben, round-e under another owner, round-f open.
        const QList<std::pair<QString, TestIssuedRound>> rounds{
            {"amy", TestIssuedRound(10, "round-c")}, {"ben", TestIssuedRound(10, "round-d")},
            {"amy", TestIssuedRound(10, "round-a")}, {"amy", TestIssuedRound(10, "round-b")},
            {"cat", TestIssuedRound(10, "round-e", otherOwner)}, {"dan", TestIssuedRound(10, "round-f")}};
        for (const auto &[player, round] : rounds) {
            awaitTask(journal.save(player, round));
            // Leaves round-f open, so that its player must be absent from the pending lists.
            if (round.id() != QLatin1String("round-f"))
                awaitTask(journal.mark(player, round, "complete", 1));
        }
        awaitTask(journal.mark("amy", TestIssuedRound(10, "round-b"), "settled", 1));
        QStringList ids;
        for (const QVariantMap &row : awaitTask(journal.pending(kGjOwner, "amy")))
            ids.append(row.value("session_id").toString());
        // The rounds come back in the order they were saved, not sorted by id, which would put
        // round-a first. Round-b is missing because it has been settled.
        QCOMPARE(ids, QStringList({"round-c", "round-a"}));
        const QVariantMap first = awaitTask(journal.pending(kGjOwner, "amy")).first();
        // A QVariantMap lists its keys alphabetically, so this checks which columns are present
        // and not their order in the table.
        QCOMPARE(first.keys(), QStringList({"complete", "moves", "owner", "session", "session_id", "settled", "slug"}));
        QCOMPARE(awaitTask(journal.pendingPlayers(kGjOwner)), QStringList({"amy", "ben"}));
        QCOMPARE(awaitTask(journal.pendingPlayers(otherOwner)), QStringList({"cat"}));
        QVERIFY(awaitTask(journal.pending(kGjOwner, "dan")).isEmpty());
    }

    void concurrentJournals()
    {
        WordRewardJournal first;
        WordRewardJournal second;
        const TestIssuedRound round;
        awaitTask(first.save(kGjPlayer, round));
        // QCoro tasks begin running when they are called, so both appends are under way before
        // either is awaited.
        QCoro::Task<> a = first.append(kGjPlayer, round, 0, "a");
        QCoro::Task<> b = second.append(kGjPlayer, round, 0, "b");
        const QStringList outcomes{gjOutcome(std::move(a)), gjOutcome(std::move(b))};
        QCOMPARE(outcomes.count(QString()), 1);
        QCOMPARE(outcomes.count("Original evidence cannot change."), 1);
        const QVariantList stored = awaitTask(second.moves(kGjPlayer, round));
        QCOMPARE(stored.size(), 1);
        // Which append wins is not fixed. Exactly one must succeed, and the stored move must be
        // the winner's.
        QCOMPARE(stored.first().toString(), outcomes.first().isEmpty() ? "a" : "b");

        const QVariantMap selection{{"game", "bee"}, {"level", 3}};
        QCoro::Task<QString> x = first.startIntent(kGjOwner, kGjPlayer, selection, "id-x");
        QCoro::Task<QString> y = second.startIntent(kGjOwner, kGjPlayer, selection, "id-y");
        const QString idX = awaitTask(std::move(x));
        // Both callers must receive one id, whichever of the two offers was stored first.
        QCOMPARE(awaitTask(std::move(y)), idX);
        QCOMPARE(count("SELECT COUNT(*) FROM rewards_word_start_intents_v1"), 1);
    }

    void failedWrites_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("save") << "save";
        QTest::newRow("append") << "append";
        QTest::newRow("snapshot") << "snapshot";
        QTest::newRow("startIntent") << "startIntent";
    }

    // Makes the first write of an operation fail, checks that nothing of it was kept, and then
    // runs the same operation twice. The first run shows that the journal recovers, the second
    // that repeating the call adds nothing.
    void failedWrites()
    {
        QFETCH(QString, operation);
        WordRewardJournal journal;
        const TestIssuedRound round;
        // Opened first, so that only the journal's own statements count.
        awaitTask(dbHandle());
        if (operation != QLatin1String("save"))
            awaitTask(journal.save(kGjPlayer, round));
        // Builds a new task on each call, because the operation is run three times and a task
        // covers a single run.
        auto run = [&]() -> QCoro::Task<> {
            if (operation == QLatin1String("save"))
                return journal.save(kGjPlayer, round);
            if (operation == QLatin1String("append"))
                return journal.append(kGjPlayer, round, 0, "a");
            if (operation == QLatin1String("snapshot"))
                return journal.snapshot(kGjPlayer, round, {"a", "b"}, true);
            // The wrapper drops the returned id so that all branches yield the same task type. The
            // journal is a parameter and not a capture: parameters are kept in the coroutine's
            // frame, while this temporary lambda is gone once the statement ends.
            return [](WordRewardJournal *target) -> QCoro::Task<> {
                co_await target->startIntent(kGjOwner, kGjPlayer, QVariantMap{{"game", "bee"}}, "id-1");
            }(&journal);
        };
        // Folds row count, length of the moves text and complete flag into one number. A saved
        // round with "[]" gives 100 + 20 + 0 = 120; with ["a","b"] and complete it would be 100 +
        // 90 + 1 = 191.
        auto rowState = [&] {
            return count("SELECT COUNT(*) FROM rewards_word_journal") * 100 + count("SELECT LENGTH(moves) FROM rewards_word_journal") * 10
                + count("SELECT complete FROM rewards_word_journal");
        };
        const int before = rowState();
        SqliteWorker::failWriteForTesting(1);
        QVERIFY_THROWS_EXCEPTION(SqliteException, awaitTask(run()));
        // Disarmed before the runs below, which have to succeed.
        SqliteWorker::failWriteForTesting(0);
        QCOMPARE(rowState(), before);
        // The intent lives in a table of its own that rowState does not look at, so it is checked
        // separately.
        if (operation == QLatin1String("startIntent"))
            QCOMPARE(count("SELECT COUNT(*) FROM rewards_word_start_intents_v1"), 0);

        awaitTask(run());
        awaitTask(run());
        QCOMPARE(count("SELECT COUNT(*) FROM rewards_word_journal"), 1);
        const QVariantMap row = storedRow(journal);
        QCOMPARE(row.value("moves").toString(), operation == QLatin1String("append")     ? R"(["a"])"
                                                : operation == QLatin1String("snapshot") ? R"(["a","b"])"
                                                                                         : "[]");
        QCOMPARE(row.value("complete").toInt(), operation == QLatin1String("snapshot") ? 1 : 0);
        if (operation == QLatin1String("startIntent"))
            QCOMPARE(count("SELECT COUNT(*) FROM rewards_word_start_intents_v1"), 1);
    }

    // The child's count starts after its save and each append is one data-changing statement, so
    // the fourth is the move at index 3. Moves 0 to 2 must survive the kill.
    void childKilledBeforeItsFourthAppend()
    {
        CrashChild child(CrashChild::programBeside("game_journal_child"), m_fixture->directory(), {"append", "4"});
        QVERIFY(child.waitForEnd().crashed);
        QVERIFY(child.lines().contains("move 2 committed"));
        QVERIFY(!child.lines().contains("move 3 committed"));
        WordRewardJournal journal;
        const TestIssuedRound round;
        const QVariantList expected{gameJournalChildMove(0), gameJournalChildMove(1), gameJournalChildMove(2)};
        QCOMPARE(ExactJson::write(awaitTask(journal.moves(kGjPlayer, round))), ExactJson::write(expected));
        // The round must stay usable after the crash: the journal continues at index 3, the one
        // the child did not get to write.
        awaitTask(journal.append(kGjPlayer, round, 3, gameJournalChildMove(3)));
        QCOMPARE(awaitTask(journal.moves(kGjPlayer, round)).size(), 4);
    }

    // The killed snapshot would have added a fourth move and set the complete flag. Neither may be
    // there afterwards, since a flag without its move would close the round on incomplete
    // evidence.
    void childKilledDuringACompletingSnapshot()
    {
        CrashChild child(CrashChild::programBeside("game_journal_child"), m_fixture->directory(), {"snapshot"});
        QVERIFY(child.waitForEnd().crashed);
        QVERIFY(child.lines().contains("three moves committed"));
        QVERIFY(!child.lines().contains("snapshot committed"));
        WordRewardJournal journal;
        const QVariantMap row = storedRow(journal);
        const QVariantList expected{gameJournalChildMove(0), gameJournalChildMove(1), gameJournalChildMove(2)};
        QCOMPARE(row.value("moves").toByteArray(), ExactJson::write(expected));
        QCOMPARE(row.value("complete").toInt(), 0);
    }

    void failedTableCreationIsRetried()
    {
        // The short timeout makes the locked calls fail quickly instead of waiting for the lock.
        LocalDatabase::setBusyTimeoutForTesting(50);
        // Opening the database ahead of the lock means that the failure comes from creating the
        // table and not from opening.
        awaitTask(dbHandle());
        WordRewardJournal journal;
        const TestIssuedRound round;
        {
            SideConnection side(m_fixture->databasePath(), 50);
            // An exclusive transaction on the second connection keeps the journal from writing
            // until the rollback.
            QVERIFY(side.exec("BEGIN EXCLUSIVE"));
            // Both first callers wait on the one creation and share its failure.
            QCoro::Task<> first = journal.save(kGjPlayer, round);
            QCoro::Task<> second = journal.save(kGjPlayer, round);
            QVERIFY(gjOutcome(std::move(first)).contains("database is locked"));
            QVERIFY(gjOutcome(std::move(second)).contains("database is locked"));
            QVERIFY(side.exec("ROLLBACK"));
        }
        // The same journal object is used again: a failed creation must not be remembered, or each
        // later call would repeat the old error although the lock is gone.
        awaitTask(journal.save(kGjPlayer, round));
        QCOMPARE(count("SELECT COUNT(*) FROM rewards_word_journal"), 1);
    }
};

KESTROVA_GUILESS_TEST_MAIN(GameRewardJournalTest)
#include "game_reward_journal_test.moc"
