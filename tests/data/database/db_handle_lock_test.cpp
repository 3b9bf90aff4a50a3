/*
 * Runs the shared database handle, the SQLite worker and the write lock against a database file
 * that a fixture sets up, and checks ordering, errors and what survives a crash. The coroutines at
 * the top create the interleavings: they start several tasks before awaiting one of them and
 * append what happens to a shared string list. The test slots drive those coroutines to their end
 * through awaitTask and compare the list with the one expected order. Where a second view of the
 * file is needed, a SideConnection reads or changes it beside the app's handle. The crash and
 * full-disk tests start a child process that writes to the same directory, collect the writes it
 * reports on standard output, and then open the file again to look for them.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "log_capture.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/error_zone.h"
#include "data/database/local_database.h"
#include "data/database/arcade_rows.h"
#include "data/database/catchup_rows.h"
#include "data/database/database_schema.h"
#include "data/database/progress_rows.h"
#include "data/database/result_rows.h"
#include "data/database/selected_file_rows.h"
#include "data/database/sqlite_worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QThread>

#include <iterator>
#include <optional>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

using namespace std::chrono_literals;

namespace {
// The writer child is built beside this test's executable (the path stays out of the compile
// command, so the compiler cache serves every checkout).
QString dbWriterChildPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/db_writer_child");
}

using Events = std::shared_ptr<QStringList>;

// Unrelated to SqliteException and StateError, so a catch clause for this type shows that an
// action's own error came through and was not replaced by a database error.
class OwnError : public std::exception
{
public:
    const char *what() const noexcept override { return "own error"; }
};

// The error text each of two concurrent callers got (empty: it got a handle).
QCoro::Task<QList<SqliteDatabase>> twoConcurrentOpens(std::shared_ptr<QStringList> errors)
{
    // QCoro tasks start running when they are called, so both requests are made before either
    // result is awaited. Awaiting the first before calling the second would test two opens in a
    // row, not two callers sharing one.
    auto first = LocalDatabase::instance().database();
    auto second = LocalDatabase::instance().database();
    QList<SqliteDatabase> handles;
    // Each task has its own try block, so an error from the first does not skip the second. When
    // the open fails for both, the result is an empty list and two error texts.
    for (auto *task : {&first, &second}) {
        try {
            handles.append(co_await std::move(*task));
        } catch (const SqliteException &e) {
            errors->append(e.message());
        }
    }
    co_return handles;
}

// Takes the lock for one action that records its start, sleeps and records its end. The sleep
// gives another holder a chance to slip in, so a lock that let two in at once would show up as
// mixed start and end events.
QCoro::Task<int> lockedStep(Events events, QString name, std::chrono::milliseconds length, int value)
{
    // Made before the co_await: GCC 12 destroys a capturing closure inside one twice.
    auto step = withDbWriteLock([events, name, length, value](DbWriteScope) -> QCoro::Task<int> {
        events->append(name + QStringLiteral(":start"));
        co_await QCoro::sleepFor(length);
        events->append(name + QStringLiteral(":end"));
        co_return value;
    });
    co_return co_await std::move(step);
}

QCoro::Task<QList<int>> threeWriters(Events events)
{
    // The first step sleeps longest and the last not at all. Without the lock the ends would come
    // in the order C, B, A; with it the list has to read A, B, C.
    auto a = lockedStep(events, QStringLiteral("A"), 60ms, 1);
    auto b = lockedStep(events, QStringLiteral("B"), 5ms, 2);
    auto c = lockedStep(events, QStringLiteral("C"), 0ms, 3);
    QList<int> results;
    results.append(co_await std::move(a));
    results.append(co_await std::move(b));
    results.append(co_await std::move(c));
    co_return results;
}

QCoro::Task<int> outerWithNested(Events events)
{
    // The action receives the scope of the lock it holds and passes it on to the nested call. The
    // scope is what marks that call as part of the held action.
    auto outer = withDbWriteLock([events](DbWriteScope scope) -> QCoro::Task<int> {
        events->append(QStringLiteral("A:start"));
        // Without the scope this call would queue for a lock that its own caller gives up only
        // after the call has returned, and neither would finish.
        auto nested = withDbWriteLock(
            [events](DbWriteScope) -> QCoro::Task<int> {
                events->append(QStringLiteral("B:start"));
                co_await QCoro::sleepFor(10ms);
                events->append(QStringLiteral("B:end"));
                co_return 2;
            },
            scope);
        const int inner = co_await std::move(nested);
        events->append(QStringLiteral("A:end"));
        // The nested action gives 2, so the outer one gives 3. The test compares that 3 to show
        // that both results travelled back through the lock.
        co_return inner + 1;
    });
    const int result = co_await std::move(outer);
    // Recorded outside the lock, once the outer action is over. The test expects it before the
    // next waiter starts, so the holder's caller is resumed ahead of the queue.
    events->append(QStringLiteral("A:caller"));
    co_return result;
}

QCoro::Task<int> nestedThenWaiter(Events events)
{
    // The outer action sleeps for 10 ms inside its nested call, so the waiter asks for the lock
    // while it is held. The nested action must still go first, although the waiter would otherwise
    // be next in line.
    auto outer = outerWithNested(events);
    auto waiter = lockedStep(events, QStringLiteral("W"), 0ms, 0);
    const int result = co_await std::move(outer);
    co_await std::move(waiter);
    co_return result;
}

// `go` lets the left-behind work run while B holds the lock; it reports through `queued` once it
// has asked for the lock again.
struct Handover
{
    // The closures below hold this struct by value, and completing one copy of a result resumes a
    // coroutine that awaits another copy. That is how two actions signal each other without a
    // shared reference.
    SharedResult<> go;
    SharedResult<> queued;
};

// Keeps a copy of a scope beyond the action that was given it. The scope is passed by value, so it
// lives in this coroutine's frame after the first holder has finished.
QCoro::Task<> laterWork(DbWriteScope scope, Events events, Handover handover)
{
    co_await handover.go;
    // By now the first action has ended and the second holds the lock. The old scope has to report
    // that it is no longer held, even though the lock itself is taken, so the expected event is
    // "later:free".
    events->append(scope.isHeld() ? QStringLiteral("later:held") : QStringLiteral("later:free"));
    // Asks for the lock with the outdated scope. If that scope still counted, X would run at once
    // in the middle of the second holder's action; instead it has to wait and appear after
    // "B:end".
    auto x = withDbWriteLock(
        [events](DbWriteScope) -> QCoro::Task<> {
            events->append(QStringLiteral("X"));
            co_return;
        },
        scope);
    // Signals after the lock has been asked for but before the answer is awaited. With the two
    // lines swapped, X would wait for B to end while B waits for this signal, and both would hang.
    handover.queued.complete();
    co_await std::move(x);
}

QCoro::Task<> holderAndSecond(Events events)
{
    Handover handover;
    auto a = withDbWriteLock([events, handover](DbWriteScope scope) -> QCoro::Task<> {
        // Launched and not awaited, so the action ends while the launched work is still suspended
        // on `go`. Awaiting it here would keep the lock held until B had run, and B cannot run
        // before the lock is free.
        ErrorZone::launch(laterWork(scope, events, handover));
        events->append(QStringLiteral("A:end"));
        co_return;
    });
    auto b = withDbWriteLock([events, handover](DbWriteScope) -> QCoro::Task<> {
        events->append(QStringLiteral("B:start"));
        // A lambda that is not mutable sees its captures as const, so a copy is taken to call
        // complete on.
        SharedResult<> go = handover.go;
        go.complete();
        // Keeps the lock until X has been queued. Otherwise B could end first, and X running after
        // B would prove nothing about the outdated scope.
        co_await handover.queued;
        events->append(QStringLiteral("B:end"));
    });
    // Only the two holders are awaited. X may still be outstanding when this returns, which is why
    // the test goes on spinning until it appears in the events.
    co_await std::move(a);
    co_await std::move(b);
}

// Address of the error object the caller caught, and whether B ran afterwards.
QCoro::Task<bool> failingHolder(std::exception_ptr thrown, const void **caught, Events events)
{
    // Sleeps before throwing, so the error arises after a suspension and with B already queued,
    // not during the call that takes the lock.
    auto a = withDbWriteLock([thrown](DbWriteScope) -> QCoro::Task<int> {
        co_await QCoro::sleepFor(10ms);
        std::rethrow_exception(thrown);
    });
    // Queued behind the holder that is about to fail. It can finish only if the lock is passed on
    // when an action ends with an exception.
    auto b = lockedStep(events, QStringLiteral("B"), 0ms, 7);
    try {
        // The error is caught by reference, so the address noted is that of the thrown object and
        // not of a copy made for the handler. The caller's exception_ptr keeps that object alive
        // until the addresses are compared.
        co_await std::move(a);
    } catch (const OwnError &e) {
        *caught = &e;
    }
    co_return (co_await std::move(b)) == 7;
}

QCoro::Task<QStringList> parkedWhileTransactionOpen(SqliteDatabase db)
{
    auto events = std::make_shared<QStringList>();
    co_await db.execute(QStringLiteral("CREATE TABLE t (v TEXT)"));
    auto txn = db.transaction([events](SqliteTransaction tx) -> QCoro::Task<> {
        const QVariantList values = {QStringLiteral("inside")};
        co_await tx.execute(QStringLiteral("INSERT INTO t VALUES (?)"), values);
        // Keeps the transaction open after its insert. The outside query shares the connection and
        // would count one row even if it ran now, so it is the order of the two events that shows
        // it waited.
        co_await QCoro::sleepFor(50ms);
        events->append(QStringLiteral("body:end"));
    });
    // Issued while the transaction is open: must see its committed row, never run inside it.
    auto outside = [](SqliteDatabase db, Events events) -> QCoro::Task<> {
        // The database and the event list are parameters, not captures, because the closure is a
        // temporary that is gone at the end of the declaration. Parameters are copied into the
        // coroutine frame and last until the coroutine ends.
        const auto rows = co_await db.rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM t"));
        events->append(QStringLiteral("outside:%1").arg(rows.first().value(QStringLiteral("n")).toInt()));
    }(db, events);
    co_await std::move(txn);
    co_await std::move(outside);
    co_return *events;
}

// A statement parked behind another caller's open transaction when the worker stops: what its
// caller hears. The transaction's own end fails too (there is no worker left).
QCoro::Task<QString> parkedStatementWhenTheWorkerStops(SqliteDatabase db)
{
    co_await db.execute(QStringLiteral("CREATE TABLE parked (v TEXT)"));
    SharedResult<> issued;
    SharedResult<> release;
    std::optional<QCoro::Task<QList<QVariantMap>>> outside;
    // The optional is captured by reference because the parked query is started in here but
    // awaited outside. It is declared before the transaction task and so outlives it.
    auto txn = db.transaction([db, issued, release, &outside](SqliteTransaction) mutable -> QCoro::Task<> {
        // Goes through the database handle and not through the transaction, which makes it another
        // caller's statement. Awaiting it here would hang, since it waits for the very transaction
        // this body keeps open.
        outside.emplace(db.rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM parked")));
        issued.complete();
        co_await release;
    });
    // Makes sure the statement is parked and the transaction is open before the worker stops.
    // Stopping earlier would test a statement that was never in the queue.
    co_await issued;
    SqliteWorker::stop();
    QString heard;
    try {
        co_await std::move(*outside);
        // A successful answer leaves a text that the test does not accept, so an unexpected
        // success fails the comparison there.
        heard = QStringLiteral("answered");
    } catch (const StateError &e) {
        heard = e.message();
    }
    // Released only after the parked statement's outcome is known, which shows that the outcome
    // did not depend on the transaction ending. The body then has to be let go, or its task would
    // never complete.
    release.complete();
    try {
        co_await std::move(txn);
    } catch (const StateError &) {
    }
    co_return heard;
}

// A body run on the worker: where its statements resume, and what it saw of a transaction that
// was open when it was queued.
QCoro::Task<> workerBody(SqliteDatabase db, std::shared_ptr<QStringList> events)
{
    co_await db.transaction([events](SqliteTransaction tx) -> QCoro::Task<> {
        co_await tx.execute(QStringLiteral("INSERT INTO t VALUES ('worker')"));
        // The bool is formatted as a number, so the expected event ends in 1 when the body resumes
        // on the worker's thread after an awaited statement.
        events->append(QStringLiteral("on worker: %1").arg(QThread::currentThread() == SqliteWorker::instance()->thread()));
    });
    // Row order gives insertion order. The caller's row coming first shows that the body waited
    // for the transaction which was open when it was queued.
    const auto rows = co_await db.rawQuery(QStringLiteral("SELECT v FROM t ORDER BY rowid"));
    for (const QVariantMap &row : rows)
        events->append(row.value(QStringLiteral("v")).toString());
    // Fails on purpose. The error has to leave the coroutine and arrive through the future, and
    // the event after it must stay out of the list.
    co_await db.execute(QStringLiteral("INSERT INTO missing VALUES (1)"));
    events->append(QStringLiteral("not reached"));
}

QCoro::Task<QStringList> runBodyOnWorker(SqliteDatabase db)
{
    auto events = std::make_shared<QStringList>();
    co_await db.execute(QStringLiteral("CREATE TABLE t (v TEXT)"));
    // Queued while the caller's transaction is open: the body starts only after it commits.
    auto txn = db.transaction([](SqliteTransaction tx) -> QCoro::Task<> {
        // Keeps the caller's transaction open, with its row not yet inserted, while the body below
        // is queued. A body that started early would put its own row first.
        co_await QCoro::sleepFor(20ms);
        co_await tx.execute(QStringLiteral("INSERT INTO t VALUES ('caller')"));
    });
    // The lambda only starts the coroutine. workerBody takes its arguments by value, so it does
    // not depend on the lambda's captures once it is running.
    QFuture<void> body = SqliteWorker::instance()->runOnWorker([db, events] { return workerBody(db, events); });
    co_await std::move(txn);
    try {
        co_await body;
    } catch (const SqliteException &e) {
        // Uses SQLite's own text, without the additions that message() carries, so the expected
        // event can be compared word for word.
        events->append(QStringLiteral("error: ") + e.sqliteMessage());
    }
    co_return *events;
}

// Performs the one write that the number selects, without taking the lock or receiving a scope.
// The numbers follow the list of names in the data slot of the test that uses them.
QCoro::Task<> unlockedWrite(int write)
{
    const QString ana = QStringLiteral("ana");
    // One right answer out of two gives the score of 50. The slug and session id are the same ones
    // passed beside this map, so the row and the arguments agree.
    const QVariantMap result{{QStringLiteral("student_slug"), ana}, {QStringLiteral("story"), QStringLiteral("S1")},
                             {QStringLiteral("total_questions"), 2}, {QStringLiteral("correct_answers"), 1},
                             {QStringLiteral("score"), 50}, {QStringLiteral("type"), QStringLiteral("spelling")},
                             {QStringLiteral("session_id"), QStringLiteral("s1")}};
    // Copies the current progress and changes only the level, so other stored keys would be
    // carried over. The two arcade writes, 6 and 7, share it.
    const ArcadeRows::GameProgressChange change = [](const QVariantMap &current) {
        QVariantMap next = current;
        next.insert(QStringLiteral("level"), 2);
        return next;
    };
    switch (write) {
    case 0:
        co_await ResultRows::replaceResultForSession({QStringLiteral("spelling")}, result);
        break;
    case 1:
        co_await ResultRows::replaceLessonCompletionResults({result}, QStringLiteral("s1"), ana);
        break;
    case 2:
        co_await ResultRows::updateLessonHistoryMetadata({{QStringLiteral("lesson_status"), QStringLiteral("complete")}},
                                                QStringLiteral("s1"), ana);
        break;
    case 3:
        co_await ProgressRows::saveStudentProgress({{QStringLiteral("student_slug"), ana}, {QStringLiteral("xp_total"), 5}});
        break;
    case 4:
        co_await ProgressRows::recordLessonCompletionXp(10, QStringLiteral("s1"), QStringLiteral("S1"), ana, QStringLiteral("2025-01-01"),
                                             80, 10, 60);
        break;
    case 5:
        co_await ProgressRows::unlockAchievement(ana, QStringLiteral("first_lesson"));
        break;
    case 6:
        co_await ArcadeRows::updateGameProgress(ana, QStringLiteral("memory"), change);
        break;
    case 7:
        co_await ArcadeRows::recordArcadeXpAward(QStringLiteral("e1"), QStringLiteral("memory"), {}, ana, change, 5);
        break;
    case 8:
        co_await CatchupRows::addCatchupRequest(QStringLiteral("c1"), QStringLiteral("2025-01-01"), QStringLiteral("09:00"), ana,
                                      QStringLiteral("home"), true, false);
        break;
    case 9:
        co_await CatchupRows::setDoAtHomeStatus(QStringLiteral("c1"), ana);
        break;
    // Takes 10, the last index, but also any higher number. A new write therefore needs its own
    // case, or its test row would quietly repeat this one.
    default:
        co_await SelectedFileRows::upsertSelectedFile(QStringLiteral("hangman_settings"), QStringLiteral("W.TXT"), QStringLiteral("en"), ana);
        break;
    }
}

// Holds the lock and calls the write without handing it the scope.
QCoro::Task<> insideHeldLock(int write)
{
    // The scope is received and deliberately not passed on. A write that took the lock itself
    // would wait for this action, which in turn waits for the write.
    auto held = withDbWriteLock([write](DbWriteScope) -> QCoro::Task<> { co_await unlockedWrite(write); });
    co_await std::move(held);
}

// Returns the number of rows left after a transaction whose body inserted one row and then threw.
// A rollback gives 0 and a commit would give 1. The table is created outside the transaction, so
// it is still there to be counted.
QCoro::Task<int> failingTransactionBody(SqliteDatabase db)
{
    co_await db.execute(QStringLiteral("CREATE TABLE t (v TEXT)"));
    try {
        co_await db.transaction([](SqliteTransaction tx) -> QCoro::Task<> {
            co_await tx.execute(QStringLiteral("INSERT INTO t VALUES ('x')"));
            throw OwnError();
        });
        // Reached only if the transaction swallowed the error. No row count can be -1, so this
        // outcome cannot be mistaken for a rollback.
        co_return -1;
    } catch (const OwnError &) {
    }
    const auto rows = co_await db.rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM t"));
    co_return rows.first().value(QStringLiteral("n")).toInt();
}
} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot whose name ends in
// _data supplies the rows for its namesake. The first slot depends on that order, because it
// expects that no worker exists yet. The private helper above the slots is not run as a test.
class DbHandleLockTest : public QObject
{
    Q_OBJECT
private:
    // Opened again as the app opens it after a crash: nothing damaged, nothing set aside; every
    // reported file choice is there, and no choice is without its outbox row or the other way round.
    void expectCommittedWrites(const DatabaseFixture &fixture, const QSet<int> &reported)
    {
        // The file has to be opened before anything is checked, because the recovery notice can
        // only be judged after an open. A failed check returns from this helper alone, so both
        // callers make it their last step.
        awaitTask(dbHandle());
        QVERIFY(!LocalDatabase::takeRecoveryNotice());
        SideConnection side(fixture.databasePath());
        QCOMPARE(side.value(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
        // A feature name has one character in front of the write's number, which mid(1) drops:
        // x100003 would give 100003.
        QSet<int> stored;
        for (const QVariantMap &row : side.rows(QStringLiteral("SELECT feature FROM selected_files")))
            stored.insert(row.value(QStringLiteral("feature")).toString().mid(1).toInt());
        // The stored set may be larger than the reported one, because a write can commit just
        // before its process dies and never be reported. The reverse would be a lost write.
        QVERIFY2(stored.contains(reported), qPrintable(QStringLiteral("%1 reported, %2 stored").arg(reported.size()).arg(stored.size())));
        // The plain count alone would miss a mismatched pair: three choices and three outbox rows
        // with one wrong id agree on 3, but the join finds only 2. Both numbers have to match the
        // stored set.
        QCOMPARE(side.value(QStringLiteral("SELECT COUNT(*) FROM sync_queue")).toInt(), stored.size());
        QCOMPARE(side.value(QStringLiteral("SELECT COUNT(*) FROM selected_files f JOIN sync_queue q "
                                           "ON q.entity_id = f.student_slug || ':' || f.feature")).toInt(),
                 stored.size());
    }

private Q_SLOTS:
    void databaseBeforeTheFactoryIsAStateError()
    {
        // No fixture is created in this slot, so nothing has set up the factory. Running this test
        // after one that did would defeat the check.
        QVERIFY(!SqliteWorker::instance());
        try {
            awaitTask(dbHandle());
            QFAIL("expected a state error");
        } catch (const StateError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("database factory is not initialised")), qPrintable(e.message()));
        }
    }

    void concurrentCallersShareOneOpen()
    {
        DatabaseFixture fixture;
        // Created before the opens, so that the message of the first one is captured and can be
        // counted.
        LogCapture log;
        auto errors = std::make_shared<QStringList>();
        const QList<SqliteDatabase> handles = awaitTask(twoConcurrentOpens(errors));
        QVERIFY2(errors->isEmpty(), qPrintable(errors->join(QLatin1Char('\n'))));
        QCOMPARE(handles.size(), 2);
        QVERIFY(handles[0].isOpen());
        // Equal connection ids show that both callers got the same connection and not two
        // connections to one file.
        QCOMPARE(handles[0].connectionId(), handles[1].connectionId());
        QCOMPARE(handles[0].path(), fixture.databasePath());
        QCOMPARE(log.count(QStringLiteral("[db] opening")), 1);

        // Held: a later call opens nothing.
        QCOMPARE(awaitTask(dbHandle()).connectionId(), handles[0].connectionId());
        QCOMPARE(log.count(QStringLiteral("[db] opening")), 1);
    }

    void failedOpenReachesEveryWaiterAndTheNextCallOpensAgain()
    {
        DatabaseFixture fixture;
        // A "new" file that already holds a learner table: its creation step fails.
        QVERIFY(SideConnection(fixture.databasePath()).exec(QStringLiteral("CREATE TABLE students (id INTEGER PRIMARY KEY)")));
        auto errors = std::make_shared<QStringList>();
        // Neither caller may get a handle, and the error list then has to hold two entries. An
        // open that reported its failure to one waiter only would give a single entry or leave the
        // other waiting.
        QVERIFY(awaitTask(twoConcurrentOpens(errors)).isEmpty());
        QCOMPARE(errors->size(), 2);
        for (const QString &error : *errors) {
            QVERIFY2(error.contains(QStringLiteral("table students already exists")), qPrintable(error));
            QVERIFY2(error.contains(QStringLiteral("sqlite_error: 1")), qPrintable(error));
        }

        // Takes away the cause of the failure. The next call then has to try again from the start,
        // since a remembered failure would come back here.
        QVERIFY(QFile::remove(fixture.databasePath()));
        const SqliteDatabase db = awaitTask(dbHandle());
        QVERIFY(db.isOpen());
        // The version is read through a separate connection, which shows that the new file carries
        // the finished schema.
        QCOMPARE(SideConnection(fixture.databasePath()).userVersion(), DatabaseSchema::kSchemaVersion);
    }

    void closedHandleIsReplacedAtTheNextCall()
    {
        DatabaseFixture fixture;
        const SqliteDatabase first = awaitTask(dbHandle());
        // Closes through a handle that is const here, and isOpen on the same handle then reports
        // false. The open state belongs to the connection behind the handle.
        awaitTask(first.close());
        QVERIFY(!first.isOpen());
        try {
            awaitTask(first.rawQuery(QStringLiteral("SELECT 1")));
            QFAIL("a closed handle must not run statements");
        } catch (const StateError &) {
        }
        const SqliteDatabase second = awaitTask(dbHandle());
        QVERIFY(second.isOpen());
        QVERIFY(second.connectionId() != first.connectionId());
        QCOMPARE(awaitTask(second.rawQuery(QStringLiteral("SELECT 1 AS one"))).first().value(QStringLiteral("one")).toInt(), 1);
    }

    void statementsOutsideATransactionWaitForItsEnd()
    {
        DatabaseFixture fixture;
        const SqliteDatabase db = awaitTask(dbHandle());
        QCOMPARE(awaitTask(parkedWhileTransactionOpen(db)),
                 (QStringList{QStringLiteral("body:end"), QStringLiteral("outside:1")}));
    }

    // Its caller hears that the worker stopped, instead of waiting for ever.
    void parkedStatementFailsWhenTheWorkerStops()
    {
        DatabaseFixture fixture;
        const SqliteDatabase db = awaitTask(dbHandle());
        const QString heard = awaitTask(parkedStatementWhenTheWorkerStops(db));
        // Sets the factory up again before the comparisons, because a failed QCOMPARE returns at
        // once and would leave the rest of the run without a worker.
        LocalDatabase::initializeFactory();
        QCOMPARE(heard, QStringLiteral("The database worker has stopped."));
        QCOMPARE(awaitTask(dbHandle()).isOpen(), true);
    }

    void bodiesRunOnTheWorkerInQueueOrder()
    {
        DatabaseFixture fixture;
        const SqliteDatabase db = awaitTask(dbHandle());
        QCOMPARE(awaitTask(runBodyOnWorker(db)),
                 (QStringList{QStringLiteral("on worker: 1"), QStringLiteral("caller"), QStringLiteral("worker"),
                              QStringLiteral("error: no such table: missing")}));
        // The worker takes other callers' statements again.
        QCOMPARE(awaitTask(db.rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM t"))).first().value(QStringLiteral("n")).toInt(), 2);
    }

    // The change ticket moves when a job that may change the data is queued, and only then.
    void changeTicketCountsQueuedChanges_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("moves");
        QTest::newRow("select") << "SELECT COUNT(*) AS n FROM sync_queue" << false;
        // Leading spaces and lower case must not make a read look like a change.
        QTest::newRow("select in lower case") << "  select id from sync_queue" << false;
        QTest::newRow("insert") << "INSERT INTO sync_queue (id, entity_type, entity_id, op, payload_json, created_at, "
                                   "updated_at) VALUES ('t', 'student', 'a', 'X', '{}', 1, 1)"
                                << true;
        QTest::newRow("update") << "UPDATE sync_queue SET attempts = 1" << true;
        // Returns rows as a read does, yet deletes them, so the presence of a result cannot decide
        // whether the ticket moves.
        QTest::newRow("delete with returning") << "DELETE FROM sync_queue RETURNING id" << true;
        // Begins like many reads do, but ends in a DELETE. Treating WITH as a read would miss this
        // change.
        QTest::newRow("common table expression") << "WITH gone AS (SELECT 1) DELETE FROM sync_queue" << true;
        QTest::newRow("pragma") << "PRAGMA user_version = 14" << true;
    }
    void changeTicketCountsQueuedChanges()
    {
        QFETCH(QString, sql);
        QFETCH(bool, moves);
        DatabaseFixture fixture;
        const SqliteDatabase db = awaitTask(dbHandle());
        const quint64 before = SqliteWorker::changeTicket();
        // Started but not awaited, so the first comparison below sees the ticket as it stands
        // after queueing. The result is awaited after that.
        QCoro::Task<QList<QVariantMap>> run = db.rawQuery(sql);
        // Counted when queued, before the worker has run it.
        QCOMPARE(SqliteWorker::changeTicket() != before, moves);
        awaitTask(std::move(run));
        // Compared again after the run. For the reads this shows that running the statement does
        // not move the ticket later either.
        QCOMPARE(SqliteWorker::changeTicket() != before, moves);

        const quint64 beforeTransaction = SqliteWorker::changeTicket();
        // The body does nothing, yet the ticket has to move: when a transaction is queued, nobody
        // can know yet what its body will write.
        awaitTask(db.transaction([](SqliteTransaction) -> QCoro::Task<> { co_return; }));
        QVERIFY(SqliteWorker::changeTicket() != beforeTransaction);
    }

    void failingTransactionBodyRollsBackAndRethrows()
    {
        DatabaseFixture fixture;
        const SqliteDatabase db = awaitTask(dbHandle());
        QCOMPARE(awaitTask(failingTransactionBody(db)), 0);
    }

    void errorsCarrySqliteMessageAndCode()
    {
        DatabaseFixture fixture;
        const SqliteDatabase db = awaitTask(dbHandle());
        try {
            awaitTask(db.rawQuery(QStringLiteral("SELECT * FROM missing_table")));
            QFAIL("expected an SQLite error");
        } catch (const SqliteException &e) {
            QCOMPARE(e.nativeCode(), 1);
            QVERIFY2(e.message().contains(QStringLiteral("no such table: missing_table")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("sqlite_error: 1")), qPrintable(e.message()));
        }
    }

    void callerNamesAreQuotedAndValuesBound()
    {
        DatabaseFixture fixture;
        const SqliteDatabase db = awaitTask(dbHandle());
        // Inside a quoted SQL name a double quote is written twice, so the second column is really
        // called odd "col. The calls below pass that plain name and rely on the handle to quote
        // it.
        awaitTask(db.execute(QStringLiteral("CREATE TABLE people (name TEXT, \"odd \"\"col\" TEXT)")));
        const QString hostile = QStringLiteral("Robert'); DROP TABLE people; --");
        const QString oddColumn = QStringLiteral("odd \"col");

        // The text would end the statement and drop the table if it were pasted into the SQL. The
        // positive row id shows that the insert went through.
        QVERIFY(awaitTask(db.insert(QStringLiteral("people"), {{QStringLiteral("name"), hostile}, {oddColumn, QStringLiteral("a")}})) > 0);
        QCOMPARE(awaitTask(db.update(QStringLiteral("people"), {{oddColumn, QStringLiteral("b")}}, QStringLiteral("name = ?"), {hostile})), 1);
        SqliteQuery byName;
        byName.columns = {QStringLiteral("name"), oddColumn};
        byName.where = QStringLiteral("name = ?");
        byName.whereArgs = {hostile};
        const QList<QVariantMap> rows = awaitTask(db.query(QStringLiteral("people"), byName));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("name")).toString(), hostile);
        // (Qt's driver drops double quotes from result column names, so read this one by alias.)
        QCOMPARE(awaitTask(db.rawQuery(QStringLiteral("SELECT \"odd \"\"col\" AS v FROM people"))).first().value(QStringLiteral("v")).toString(),
                 QStringLiteral("b"));

        // A key that tries to close the column list stays one (unknown) column name.
        try {
            awaitTask(db.insert(QStringLiteral("people"), {{QStringLiteral("name\") VALUES ('x'); DROP TABLE people; --"), 1}}));
            QFAIL("an unknown column must fail");
        } catch (const SqliteException &e) {
            QVERIFY2(e.message().contains(QStringLiteral("has no column named")), qPrintable(e.message()));
        }
        // Finding exactly one row by the same text shows that the table is still there and that
        // the value was stored unchanged.
        QCOMPARE(awaitTask(db.remove(QStringLiteral("people"), QStringLiteral("name = ?"), {hostile})), 1);
        QCOMPARE(awaitTask(db.tableColumns(QStringLiteral("people"))), (QStringList{QStringLiteral("name"), oddColumn}));
    }

    void batchedStatementsKeepTheMeaningOfSingleOnes()
    {
        DatabaseFixture fixture;
        const SqliteDatabase db = awaitTask(dbHandle());
        awaitTask(db.execute(QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, size INTEGER)")));
        // The second row lacks a size, so the rows do not fit one statement. The third repeats the
        // first one's name and is ignored, which gives it 0, and the fourth gets id 3 because the
        // ignored row used none up.
        const QList<QVariantMap> rows{{{QStringLiteral("name"), QStringLiteral("a")}, {QStringLiteral("size"), 1}},
                                      {{QStringLiteral("name"), QStringLiteral("b")}},
                                      {{QStringLiteral("name"), QStringLiteral("a")}, {QStringLiteral("size"), 3}},
                                      {{QStringLiteral("name"), QStringLiteral("c")}, {QStringLiteral("size"), 4}}};
        // Ids in row order, rows of another shape included; 0 where a conflict was ignored.
        QCOMPARE(awaitTask(db.insertAll(QStringLiteral("items"), rows, ConflictAlgorithm::Ignore)), (QList<qint64>{1, 2, 0, 3}));

        // The first failing row ends the batch with its own error; the rows before it stay.
        try {
            // The name a already exists, so the second row fails. The first row, d, stays in the
            // table and e is never inserted.
            awaitTask(db.insertAll(QStringLiteral("items"), {{{QStringLiteral("name"), QStringLiteral("d")}},
                                                             {{QStringLiteral("name"), QStringLiteral("a")}},
                                                             {{QStringLiteral("name"), QStringLiteral("e")}}}));
            QFAIL("a duplicate name must fail");
        } catch (const SqliteException &e) {
            QVERIFY2(e.message().contains(QStringLiteral("UNIQUE constraint failed")), qPrintable(e.message()));
        }
        const auto names = [&db] {
            QStringList out;
            for (const QVariantMap &row : awaitTask(db.rawQuery(QStringLiteral("SELECT name FROM items ORDER BY id"))))
                out << row.value(QStringLiteral("name")).toString();
            return out;
        };
        QCOMPARE(names(), (QStringList{"a", "b", "c", "d"}));

        // Inside a transaction a failing batch rolls back with the body.
        try {
            awaitTask(db.transaction([](SqliteTransaction txn) -> QCoro::Task<> {
                // This batch succeeds and sets the size of a to 10. The next one then fails, and
                // the check after it expects 1 again, so the rollback covers earlier batches of
                // the body too.
                co_await txn.executeAll(QStringLiteral("UPDATE items SET size = ? WHERE name = ?"), {{10, QStringLiteral("a")}, {20, QStringLiteral("b")}});
                // An empty QVariant is bound as NULL, which the name column refuses. The row f
                // goes in before it and has to vanish with the rollback.
                co_await txn.executeAll(QStringLiteral("INSERT INTO items (name) VALUES (?)"), {{QStringLiteral("f")}, {QVariant()}});
            }));
            QFAIL("a NULL name must fail");
        } catch (const SqliteException &e) {
            QVERIFY2(e.message().contains(QStringLiteral("NOT NULL")), qPrintable(e.message()));
        }
        QCOMPARE(names(), (QStringList{"a", "b", "c", "d"}));
        QCOMPARE(awaitTask(db.rawQuery(QStringLiteral("SELECT size FROM items WHERE name = 'a'"))).first().value(QStringLiteral("size")).toInt(), 1);

        // Different statements in one job, schema changes among them: the first failure ends it
        // with its own error and the statements before it stay applied.
        try {
            awaitTask(db.executeEach({QStringLiteral("CREATE TABLE tags (name TEXT)"),
                                      QStringLiteral("INSERT INTO items (name) VALUES ('g')"),
                                      QStringLiteral("CREATE TABLE tags (name TEXT)"),
                                      QStringLiteral("INSERT INTO items (name) VALUES ('h')")}));
            QFAIL("a second table of one name must fail");
        } catch (const SqliteException &e) {
            QVERIFY2(e.message().contains(QStringLiteral("already exists")), qPrintable(e.message()));
        }
        // The row g was inserted before the failing statement and stays, while h came after it and
        // was never run. Compare the transaction above, where nothing stayed.
        QCOMPARE(names(), (QStringList{"a", "b", "c", "d", "g"}));
        QCOMPARE(awaitTask(db.tableColumns(QStringLiteral("tags"))), QStringList{QStringLiteral("name")});
    }

    void reusedStatementsFollowTheSchemaAndHoldNoLock()
    {
        DatabaseFixture fixture;
        const SqliteDatabase db = awaitTask(dbHandle());
        awaitTask(db.execute(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)")));
        awaitTask(db.insert(QStringLiteral("notes"), {{QStringLiteral("body"), QStringLiteral("one")}}));
        const QString all = QStringLiteral("SELECT * FROM notes ORDER BY id");
        // The keys come back in alphabetical order because QVariantMap sorts them. They say
        // nothing about the order of the columns.
        QCOMPARE(awaitTask(db.rawQuery(all)).first().keys(), (QStringList{"body", "id"}));

        // Another connection changes the table and writes after the read: the read left no lock,
        // and the same statement text sees the new column.
        SideConnection side(fixture.databasePath());
        QVERIFY(side.exec(QStringLiteral("ALTER TABLE notes ADD COLUMN tag TEXT")));
        QVERIFY(side.exec(QStringLiteral("INSERT INTO notes (body, tag) VALUES ('two', 'x')")));
        const QList<QVariantMap> rows = awaitTask(db.rawQuery(all));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.last().value(QStringLiteral("tag")).toString(), QStringLiteral("x"));
        // The first row was written before the column existed, so its tag is NULL, which is read
        // as an invalid QVariant.
        QVERIFY(!rows.first().value(QStringLiteral("tag")).isValid());

        // Bound values never carry over from an earlier run of the same text.
        const QString byBody = QStringLiteral("SELECT id FROM notes WHERE body = ?");
        QCOMPARE(awaitTask(db.rawQuery(byBody, {QStringLiteral("two")})).size(), 1);
        // The same text has just run with the value 'two'. Without a value it has to fail; quietly
        // finding that row again would mean that the old binding was still in place.
        QVERIFY_THROWS_EXCEPTION(SqliteException, awaitTask(db.rawQuery(byBody)));
        QCOMPARE(awaitTask(db.rawQuery(byBody, {QStringLiteral("none")})).size(), 0);
    }

    void readRowsKeepTheirTypes_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantMap>("expected");
        // This number is 2^53 + 1, which a double cannot hold. A value that passed through
        // floating point on its way would come back as 9007199254740992.
        QTest::newRow("integer") << QStringLiteral("SELECT 9007199254740993 AS v") << QVariantMap{{"v", qlonglong(9007199254740993)}};
        QTest::newRow("real") << QStringLiteral("SELECT 2.5 AS v") << QVariantMap{{"v", 2.5}};
        QTest::newRow("text beyond ASCII") << QStringLiteral("SELECT 'Zoë 🚀' AS v") << QVariantMap{{"v", QStringLiteral("Zoë 🚀")}};
        QTest::newRow("empty text") << QStringLiteral("SELECT '' AS v") << QVariantMap{{"v", QStringLiteral("")}};
        // The literal is split so that the A is not read as another digit of the hex escape. The
        // length of 3 is given because the data begins with a NUL, where a C string would end.
        QTest::newRow("blob with a NUL") << QStringLiteral("SELECT x'00ff41' AS v") << QVariantMap{{"v", QByteArray("\0\xff" "A", 3)}};
        QTest::newRow("null") << QStringLiteral("SELECT NULL AS v") << QVariantMap{{"v", QVariant()}};
        // The name a occurs twice and a map can keep one value for it, so the 3 replaces the 1 and
        // two keys are left.
        QTest::newRow("a repeated name keeps its last column") << QStringLiteral("SELECT 1 AS a, 2 AS b, 3 AS a")
                                                               << QVariantMap{{"a", qlonglong(3)}, {"b", qlonglong(2)}};
    }

    void readRowsKeepTheirTypes()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantMap, expected);
        DatabaseFixture fixture;
        const SqliteDatabase db = awaitTask(dbHandle());
        // Twice: the second run reuses the compiled statement.
        for (int run = 0; run < 2; ++run) {
            const QList<QVariantMap> rows = awaitTask(db.rawQuery(sql));
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.first().keys(), expected.keys());
            for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
                const QVariant value = rows.first().value(it.key());
                // The types are compared on their own, because QVariant can call an integer and a
                // floating-point number equal when their values match.
                QCOMPARE(value.metaType(), it.value().metaType());
                QCOMPARE(value, it.value());
                // An empty QString and a null one compare equal, so the comparison above cannot
                // tell them apart. This check makes sure that empty text is not read back as a
                // null string.
                if (it.value().metaType() == QMetaType::fromType<QString>())
                    QCOMPARE(value.toString().isNull(), false);
            }
        }
    }

    void eachRowKeepsItsOwnValues()
    {
        DatabaseFixture fixture;
        const SqliteDatabase db = awaitTask(dbHandle());
        // The note column has no declared type, so SQLite converts nothing stored in it: the
        // number 7 stays an integer and the text '7' stays text.
        awaitTask(db.execute(QStringLiteral("CREATE TABLE marks (id INTEGER PRIMARY KEY, who TEXT, note)")));
        // Neighbouring rows repeat a value, differ in one accent, or switch between text, number,
        // NULL and empty text. A read that wrongly reused the value of an earlier row would be
        // caught by one of these changes.
        const QList<QVariantList> values{{QStringLiteral("Zoë"), QStringLiteral("a")}, {QStringLiteral("Zoë"), QStringLiteral("a")},
                                         {QStringLiteral("Zoe"), 7},  {QStringLiteral("Zoë"), QVariant()},
                                         {QStringLiteral(""), QStringLiteral("a")}, {QStringLiteral(""), QStringLiteral("b")},
                                         {QStringLiteral("Zoë"), QStringLiteral("7")}};
        awaitTask(db.executeAll(QStringLiteral("INSERT INTO marks (who, note) VALUES (?, ?)"), values));
        const QList<QVariantMap> rows = awaitTask(db.rawQuery(QStringLiteral("SELECT who, note FROM marks ORDER BY id")));
        QCOMPARE(rows.size(), values.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows.at(i).value(QStringLiteral("who")).toString(), values.at(i).at(0).toString());
            const QVariant note = rows.at(i).value(QStringLiteral("note"));
            QCOMPARE(note.isValid(), values.at(i).at(1).isValid());
            // The number 7 and the text "7" give the same string, so the type has to be checked
            // too. It only asks whether the value is text, because the integer goes in as int and
            // may come back as a wider type.
            QCOMPARE(note.metaType() == QMetaType::fromType<QString>(), values.at(i).at(1).metaType() == QMetaType::fromType<QString>());
            QCOMPARE(note.toString(), values.at(i).at(1).toString());
        }
    }

    void aStepFailingAfterSomeRowsFailsTheRead()
    {
        DatabaseFixture fixture;
        const SqliteDatabase db = awaitTask(dbHandle());
        awaitTask(db.execute(QStringLiteral("CREATE TABLE docs (id INTEGER PRIMARY KEY, body TEXT)")));
        // The first two bodies are valid JSON and the third is not. Storing it is no problem, as
        // the column is plain text.
        awaitTask(db.executeAll(QStringLiteral("INSERT INTO docs (body) VALUES (?)"),
                                {{QStringLiteral("{\"a\":1}")}, {QStringLiteral("{\"a\":2}")}, {QStringLiteral("{broken")}}));
        // json() raises an error when it meets the broken text. Reading in id order puts that row
        // last, after two rows have already been produced.
        const QString read = QStringLiteral("SELECT id, json(body) AS body FROM docs ORDER BY id");
        // Rows read before the failing one are no answer: the read fails with SQLite's error.
        try {
            awaitTask(db.rawQuery(read));
            QFAIL("a malformed row must fail the read");
        } catch (const SqliteException &e) {
            QVERIFY2(e.message().contains(QStringLiteral("malformed JSON")), qPrintable(e.message()));
        }
        // The statement was left reset, holding no lock: another read and a write go on.
        awaitTask(db.execute(QStringLiteral("DELETE FROM docs WHERE id = 3")));
        const QList<QVariantMap> rows = awaitTask(db.rawQuery(read));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.last().value(QStringLiteral("body")).toString(), QStringLiteral("{\"a\":2}"));
        // A read that finds no rows is an ordinary empty result and must not be confused with the
        // failure above.
        QCOMPARE(awaitTask(db.rawQuery(QStringLiteral("SELECT id FROM docs WHERE id > 5"))).size(), 0);
    }

    void lockHoldersRunInCallOrder()
    {
        DatabaseFixture fixture;
        auto events = std::make_shared<QStringList>();
        // The results come back in call order as well, which shows that each caller got the value
        // of its own action.
        QCOMPARE(awaitTask(threeWriters(events)), (QList<int>{1, 2, 3}));
        QCOMPARE(*events, (QStringList{QStringLiteral("A:start"), QStringLiteral("A:end"), QStringLiteral("B:start"),
                                       QStringLiteral("B:end"), QStringLiteral("C:start"), QStringLiteral("C:end")}));
    }

    void nestedCallWithTheScopeRunsAtOnce()
    {
        DatabaseFixture fixture;
        auto events = std::make_shared<QStringList>();
        QCOMPARE(awaitTask(nestedThenWaiter(events)), 3);
        QCOMPARE(*events, (QStringList{QStringLiteral("A:start"), QStringLiteral("B:start"), QStringLiteral("B:end"),
                                       QStringLiteral("A:end"), QStringLiteral("A:caller"), QStringLiteral("W:start"),
                                       QStringLiteral("W:end")}));
    }

    void actionErrorReachesItsCallerAsTheSameObject()
    {
        DatabaseFixture fixture;
        const std::exception_ptr thrown = std::make_exception_ptr(OwnError());
        // Throwing the error once beforehand gives the address of the object that the
        // exception_ptr holds. An error that the lock wrapped or built anew would have another
        // address.
        const void *original = nullptr;
        try {
            std::rethrow_exception(thrown);
        } catch (const OwnError &e) {
            original = &e;
        }
        const void *caught = nullptr;
        auto events = std::make_shared<QStringList>();
        QVERIFY(awaitTask(failingHolder(thrown, &caught, events)));
        // Needs a runtime whose rethrow_exception hands out the stored object itself; the C++
        // standard also allows a copy.
        QCOMPARE(caught, original);
        QCOMPARE(*events, (QStringList{QStringLiteral("B:start"), QStringLiteral("B:end")}));
    }

    void scopeKeptByLaterWorkStopsCountingWhenTheActionEnds()
    {
        DatabaseFixture fixture;
        auto events = std::make_shared<QStringList>();
        awaitTask(holderAndSecond(events));
        // X is run by launched work that no task here awaits, so the event loop has to be kept
        // turning until it has been recorded or the limit is reached.
        QVERIFY(detail::spinUntil([&] { return events->contains(QStringLiteral("X")); }, 5000));
        QCOMPARE(*events, (QStringList{QStringLiteral("A:end"), QStringLiteral("B:start"), QStringLiteral("later:free"),
                                       QStringLiteral("B:end"), QStringLiteral("X")}));
    }

    // These writes are plain transactions: a caller that holds the lock may call them without
    // handing over its scope, and they still complete.
    void unlockedWritesRunInsideAHeldLock_data()
    {
        QTest::addColumn<int>("write");
        // The position of a name is the number handed to unlockedWrite, so the two lists must stay
        // in the same order. updateGameProgress, for example, stands at index 6 and is case 6
        // there.
        const char *names[] = {"replaceResultForSession", "replaceLessonCompletionResults", "updateLessonHistoryMetadata",
                               "saveStudentProgress",     "recordLessonCompletionXp",       "unlockAchievement",
                               "updateGameProgress",      "recordArcadeXpAward",            "addCatchupRequest",
                               "setDoAtHomeStatus",       "upsertSelectedFile"};
        for (int i = 0; i < int(std::size(names)); ++i)
            QTest::newRow(names[i]) << i;
    }

    void unlockedWritesRunInsideAHeldLock()
    {
        QFETCH(int, write);
        DatabaseFixture fixture;
        // Lowers the waiting time after which the lock logs a warning, so that a write which waits
        // for the lock leaves a trace in the log within the time the test allows.
        setDbWriteLockWarnAfter(100ms);
        LogCapture log;
        awaitTask(insideHeldLock(write), 5000);
        QVERIFY(!log.contains(QStringLiteral("still waiting for the write lock")));
        QVERIFY(SideConnection(fixture.databasePath()).value(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")).toInt() > 0);
    }

    // A writer killed at random moments: every write it reported committed is there, each file
    // choice with its outbox row, and the file is sound.
    void committedWritesSurviveAKill()
    {
        DatabaseFixture fixture;
        // Creates the file with its schema before the child starts. The reset then lets the final
        // check open it afresh, as an app would after a crash.
        awaitTask(dbHandle());
        awaitTask(LocalDatabase::resetForTesting());
        QSet<int> reported;
        for (int round = 0; round < 4; ++round) {
            QProcess writer;
            // Gives the rounds the separate bases 0, 100000, 200000 and 300000. The reported
            // numbers of all rounds are collected in one set.
            writer.start(dbWriterChildPath(), {fixture.directory(), QString::number(round * 100000)});
            QVERIFY(writer.waitForStarted());
            int seen = 0;
            // The rounds wait for 20, 57, 94 and 131 reports, so the kill comes at a different
            // depth of writing in each.
            const int wanted = 20 + round * 37;
            while (seen < wanted) {
                QVERIFY2(writer.waitForReadyRead(20000), qPrintable(writer.readAllStandardError()));
                // Takes complete lines only. A line that has arrived in part stays in the buffer
                // until its rest is there, so no number is cut short. This loop may also read more
                // lines than were wanted.
                while (writer.canReadLine()) {
                    const QByteArray line = writer.readLine().trimmed();
                    if (line.startsWith("committed ")) {
                        // The word and its space take up 10 characters, so "committed 100003"
                        // gives 100003.
                        reported.insert(line.mid(10).toInt());
                        ++seen;
                    }
                }
            }
            // Ends the child at once, without a chance to close the database, while it may be in
            // the middle of a write.
            writer.kill();
            QVERIFY(writer.waitForFinished(10000));
            // Reports that were already in the pipe when the child died count too. Leaving them
            // out would hide the loss of exactly the latest writes.
            for (const QByteArray &line : writer.readAllStandardOutput().split('\n')) {
                if (line.startsWith("committed "))
                    reported.insert(line.mid(10).toInt());
            }
        }
        expectCommittedWrites(fixture, reported);
    }

    // A write the file-size limit cuts short fails to its caller and costs nothing committed.
    void aWriteStoppedByAFullDiskLosesNothingCommitted()
    {
        DatabaseFixture fixture;
        awaitTask(dbHandle());
        awaitTask(LocalDatabase::resetForTesting());
        QProcess writer;
        // Leaves the file 49152 bytes to grow: one of 200000 bytes would get a limit of 249152.
        // That gives room for a number of commits before a write fails.
        const qint64 limit = QFileInfo(fixture.databasePath()).size() + 48 * 1024;
        writer.start(dbWriterChildPath(), {fixture.directory(), QStringLiteral("0"), QString::number(limit)});
        QVERIFY(writer.waitForFinished(60000));
        // The child has to end by itself with code 0, so the failed write reached it as an error
        // it could report and did not bring the process down.
        QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(writer.exitCode(), 0);
        QSet<int> reported;
        QByteArray failure;
        for (const QByteArray &line : writer.readAllStandardOutput().split('\n')) {
            if (line.startsWith("committed "))
                reported.insert(line.mid(10).toInt());
            else if (line.startsWith("error "))
                failure = line;
        }
        // Without an error line no write was seen to fail, and the test would have shown nothing.
        // The child's error output is printed to help find out why.
        QVERIFY2(!failure.isEmpty(), qPrintable(writer.readAllStandardError()));
        QVERIFY2(failure.contains("sqlite_error"), failure.constData());
        // Makes sure that a fair number of commits came before the failure, since a child that
        // failed on its first write would leave nothing that could be lost.
        QVERIFY(reported.size() > 10);
        expectCommittedWrites(fixture, reported);
    }

    void longWaitForTheLockIsLogged()
    {
        DatabaseFixture fixture;
        LogCapture log;
        // The first writer holds the lock for 60 ms, twice this threshold, so the two behind it
        // wait long enough for the warning.
        setDbWriteLockWarnAfter(30ms);
        auto events = std::make_shared<QStringList>();
        awaitTask(threeWriters(events));
        QVERIFY(log.contains(QStringLiteral("[db] ⏳ still waiting for the write lock")));
    }
};

// The generated file included below is needed because the class with Q_OBJECT is declared in this
// source file and not in a header.
KESTROVA_GUILESS_TEST_MAIN(DbHandleLockTest)
#include "db_handle_lock_test.moc"
