/*
 * Drives a ScopedRefresh of strings by hand: the test sets the account key its scope lookup
 * answers, ends each load itself and moves the mocked clock. A read is started as a PendingRead,
 * the event loop is spun so that the lookup and the load can begin, and the logged load is then
 * completed or failed by its index. The checks compare the number of loads started with the
 * outcome each read got. The load log and the scope are shared pointers because coroutines may
 * still use them after the refresh is gone. The last test puts ReferenceRefreshPolicy on the same
 * mocked clock.
 */
#include "await_task.h"
#include "session_change.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/network/reference_refresh_policy.h"
#include "core/network/scoped_refresh.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>

namespace {
using namespace std::chrono_literals;

// The loads a refresh started, each completed or failed by the test.
struct LoadLog
{
    QList<SharedResult<QString>> calls;
};

// The account scope the refresh sees; with `later` it answers only after the event loop ran.
struct ScopeSwitch
{
    std::optional<QString> key = QStringLiteral("account-a");
    bool later = false;
};

// Takes the handle by value so that the coroutine frame holds its own copy while suspended. Copies
// share one outcome, which is why completing the copy in the log resumes this one.
QCoro::Task<QString> pendingLoad(SharedResult<QString> result)
{
    co_return co_await result;
}

// The shared pointer is a by-value parameter, so the scope stays alive across the suspension
// below.
QCoro::Task<std::optional<QString>> answerScope(std::shared_ptr<ScopeSwitch> scope)
{
    if (scope->later)
        co_await yieldToEventLoop();
    // The key is read after the yield, so a change made while the answer was pending is the one
    // the refresh sees.
    std::optional<QString> key = scope->key;
    co_return key;
}

// A resumed coroutine may post the event that wakes the next one, so a single pass need not reach
// the end of the chain. The fixed count keeps the wait bounded even if events keep coming.
void spinEvents()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

// A read in progress; its outcome once it ended.
struct PendingRead
{
    SharedResult<QString> result;

    bool done() const { return result.isDone(); }
    // Rethrows the stored error of a failed read, which error() relies on to find out what
    // happened.
    QString value() const { return result.get(); }
    // Turns the outcome into text that QCOMPARE can print. The session change is caught first, so
    // it keeps its own marker even if it could also be caught as a StateError.
    QString error() const
    {
        try {
            result.get();
        } catch (const SessionChangedError &) {
            return kSessionChangedOutcome;
        } catch (const StateError &error) {
            return error.message();
        } catch (...) {
            return QStringLiteral("other error: ") + describeError(std::current_exception());
        }
        return QStringLiteral("no error");
    }
};

// Ages are counted from this fixed moment, so no result depends on the real time of day.
const QDateTime kStart = QDateTime(QDate(2025, 3, 7), QTime(9, 0));
} // namespace

class ScopedRefreshTest : public QObject
{
    Q_OBJECT
private:
    std::shared_ptr<LoadLog> m_loads;
    std::shared_ptr<ScopeSwitch> m_scope;
    // Held by pointer so that a test can destroy it in the middle of a load.
    std::unique_ptr<ScopedRefresh<QString>> m_refresh;

    // Returns with the events already spun, so loadCount() is up to date for the caller. The
    // returned copy still shares the outcome that the running read fills in.
    PendingRead startRead(bool force = false)
    {
        PendingRead read;
        feedSharedResult<QString>(m_refresh->read(force), read.result);
        spinEvents();
        return read;
    }

    // Counts every load started in this test, ended or not, since nothing is removed from the log.
    // The newest load therefore has the index loadCount() - 1.
    int loadCount() const { return m_loads->calls.size(); }
    // The index must belong to a load already started. Spinning afterwards lets the waiters
    // finish, and a follow-up load begin, before the next check.
    void completeLoad(int index, const QString &value)
    {
        m_loads->calls[index].complete(value);
        spinEvents();
    }
    void failLoad(int index, const QString &message)
    {
        m_loads->calls[index].fail(std::make_exception_ptr(StateError(message)));
        spinEvents();
    }
    // Fits only reads that need no new load: the test is blocked here and cannot complete one, so
    // such a read would run into the limit.
    QString readNow(bool force = false) { return awaitTask(m_refresh->read(force), 2000); }
    // Leaves the value cached with an age of zero on the mocked clock. It completes the newest
    // load, so it must be called when the read really starts one.
    void loadValue(const QString &value)
    {
        const PendingRead read = startRead();
        completeLoad(loadCount() - 1, value);
        QVERIFY(read.done());
        QCOMPARE(read.value(), value);
    }

private Q_SLOTS:
    void init()
    {
        Clock::setNow(kStart);
        m_loads = std::make_shared<LoadLog>();
        m_scope = std::make_shared<ScopeSwitch>();
        // The callbacks capture these local copies and not `this`, so coroutines left from one
        // test keep their own log and scope when the next init() replaces the members.
        auto loads = m_loads;
        auto scope = m_scope;
        m_refresh = std::make_unique<ScopedRefresh<QString>>(
            [scope] { return answerScope(scope); },
            [loads] {
                SharedResult<QString> result;
                // Logged before the task is handed back, so a load counts as started as soon as
                // the refresh asks for it.
                loads->calls.append(result);
                return pendingLoad(result);
            },
            20s);
    }

    void cleanup()
    {
        // The refresh goes first, then leftover coroutines run while the mocked time is still set;
        // only after that does the real clock return.
        m_refresh.reset();
        spinEvents();
        Clock::reset();
    }

    void concurrentReadsShareOneLoad_data()
    {
        QTest::addColumn<bool>("scopeAnswersLater");
        QTest::newRow("scope at once") << false;
        QTest::newRow("scope later") << true;
    }
    void concurrentReadsShareOneLoad()
    {
        QFETCH(bool, scopeAnswersLater);
        m_scope->later = scopeAnswersLater;
        const PendingRead first = startRead();
        // This read starts while load 0 is still open and has to join it, with both kinds of scope
        // answer.
        const PendingRead second = startRead();
        QCOMPARE(loadCount(), 1);
        QVERIFY(!first.done() && !second.done());
        completeLoad(0, QStringLiteral("v1"));
        QCOMPARE(first.value(), QStringLiteral("v1"));
        QCOMPARE(second.value(), QStringLiteral("v1"));
    }

    void freshValueIsServedUntilMaxAge_data()
    {
        QTest::addColumn<int>("afterMs");
        QTest::addColumn<int>("loads");
        QTest::newRow("10 s: served") << 10000 << 1;
        QTest::newRow("just under 20 s: served") << 19999 << 1;
        // The maximum age itself is already too old: at 19999 ms the value is served, at 20000 ms
        // a second load starts.
        QTest::newRow("20 s: loads") << 20000 << 2;
    }
    void freshValueIsServedUntilMaxAge()
    {
        QFETCH(int, afterMs);
        QFETCH(int, loads);
        loadValue(QStringLiteral("v1"));
        Clock::advance(afterMs);
        const PendingRead read = startRead();
        QCOMPARE(loadCount(), loads);
        if (loads == 1) {
            QVERIFY(read.done());
            QCOMPARE(read.value(), QStringLiteral("v1"));
        } else {
            QVERIFY(!read.done());
            completeLoad(1, QStringLiteral("v2"));
            QCOMPARE(read.value(), QStringLiteral("v2"));
        }
    }

    void forcedReadDuringLoadLoadsAgain()
    {
        const PendingRead first = startRead();
        // The forced read starts no parallel load. It makes the running one outdated, so load 1
        // begins only when load 0 ends, and the value of load 0 reaches nobody.
        const PendingRead forced = startRead(true);
        QCOMPARE(loadCount(), 1);
        completeLoad(0, QStringLiteral("before the forced read"));
        // Every waiter gets a value loaded after its request.
        QCOMPARE(loadCount(), 2);
        QVERIFY(!first.done() && !forced.done());
        completeLoad(1, QStringLiteral("after"));
        QCOMPARE(first.value(), QStringLiteral("after"));
        QCOMPARE(forced.value(), QStringLiteral("after"));
        // An unforced read now gets the value from the cache, so the forced request was used up by
        // load 1.
        QCOMPARE(readNow(), QStringLiteral("after"));
        QCOMPARE(loadCount(), 2);
    }

    void forcedReadWithFreshValueLoads()
    {
        loadValue(QStringLiteral("v1"));
        const PendingRead forced = startRead(true);
        QCOMPARE(loadCount(), 2);
        completeLoad(1, QStringLiteral("v2"));
        QCOMPARE(forced.value(), QStringLiteral("v2"));
    }

    void invalidateMakesTheNextReadLoad()
    {
        loadValue(QStringLiteral("v1"));
        // One second is far below the 20 s limit, so only the invalidation can cause the second
        // load.
        Clock::advance(1000);
        m_refresh->invalidate();
        const PendingRead read = startRead();
        QCOMPARE(loadCount(), 2);
        completeLoad(1, QStringLiteral("v2"));
        QCOMPARE(read.value(), QStringLiteral("v2"));
    }

    void invalidateDuringLoadLoadsOnceMore()
    {
        const PendingRead read = startRead();
        // The running load began before this call, so its value is dropped and the same read waits
        // on for load 1.
        m_refresh->invalidate();
        completeLoad(0, QStringLiteral("v1"));
        QCOMPARE(loadCount(), 2);
        QVERIFY(!read.done());
        completeLoad(1, QStringLiteral("v2"));
        QCOMPARE(read.value(), QStringLiteral("v2"));
    }

    void scopeChangeDuringLoad_data()
    {
        QTest::addColumn<QStringList>("scopesDuringLoad");
        QTest::newRow("another account") << QStringList{"account-b"};
        // Going from a to b and back to a makes the key equal again, yet load 0 must still be
        // rejected. Comparing keys when the load ends would not notice the change.
        QTest::newRow("another account, then the first again") << QStringList{"account-b", "account-a"};
    }
    void scopeChangeDuringLoad()
    {
        QFETCH(QStringList, scopesDuringLoad);
        const PendingRead first = startRead();
        const PendingRead joined = startRead();
        QList<PendingRead> later;
        for (const QString &key : scopesDuringLoad) {
            m_scope->key = key;
            later.append(startRead());
            // A changed scope loads at once without waiting for the old load: after one switch
            // there are 2 loads, after two there are 3.
            QCOMPARE(loadCount(), later.size() + 1);
        }
        completeLoad(0, QStringLiteral("loaded for the old scope"));
        QCOMPARE(first.error(), kSessionChangedOutcome);
        QCOMPARE(joined.error(), kSessionChangedOutcome);

        // Index of the load for the scope now in force: 1 after one switch, 2 after two.
        const int current = loadCount() - 1;
        if (later.size() > 1) {
            // The read of the scope that was left fails too, once its load ends.
            completeLoad(1, QStringLiteral("loaded for b"));
            QCOMPARE(later.first().error(), kSessionChangedOutcome);
        }
        // Loads of scopes already left have ended by now, and none of them may settle the read of
        // the current scope.
        QVERIFY(!later.last().done());
        completeLoad(current, QStringLiteral("current"));
        QCOMPARE(later.last().value(), QStringLiteral("current"));
        QCOMPARE(readNow(), QStringLiteral("current"));
        QCOMPARE(loadCount(), current + 1);
    }

    void noScopeKeepsTheCachedState()
    {
        loadValue(QStringLiteral("v1"));
        // Without a key the read has to fail before any load starts, and must leave the cached
        // value alone.
        m_scope->key.reset();
        try {
            readNow();
            QFAIL("a read without an account succeeded");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), QStringLiteral("Account unavailable"));
        }
        QCOMPARE(loadCount(), 1);
        m_scope->key = QStringLiteral("account-a");
        // The same account is back and the clock has not moved, so v1 is served without a load.
        QCOMPARE(readNow(), QStringLiteral("v1"));
        QCOMPARE(loadCount(), 1);
    }

    void failedLoadReachesEveryWaiter()
    {
        loadValue(QStringLiteral("v1"));
        const PendingRead forced = startRead(true);
        // An unforced read joins the running forced load although v1 is still within its age, so
        // it shares the failure too.
        const PendingRead joined = startRead();
        failLoad(1, QStringLiteral("backend down"));
        QCOMPARE(forced.error(), QStringLiteral("backend down"));
        QCOMPARE(joined.error(), QStringLiteral("backend down"));
        // The old value is no longer served, though it is within its age.
        const PendingRead next = startRead();
        QCOMPARE(loadCount(), 3);
        completeLoad(2, QStringLiteral("v3"));
        QCOMPARE(next.value(), QStringLiteral("v3"));
    }

    void failedLoadWithPendingInvalidateLoadsOnceMore()
    {
        const PendingRead read = startRead();
        m_refresh->invalidate();
        // The failure belongs to a load that was already outdated, so it is not reported; the
        // repeated load decides the outcome.
        failLoad(0, QStringLiteral("backend down"));
        QCOMPARE(loadCount(), 2);
        QVERIFY(!read.done());
        completeLoad(1, QStringLiteral("v2"));
        QCOMPARE(read.value(), QStringLiteral("v2"));
    }

    void ownerDestroyedDuringLoad()
    {
        const PendingRead read = startRead();
        // A read under way must not depend on the refresh object: its load still ends and the
        // waiter still gets the value.
        m_refresh.reset();
        completeLoad(0, QStringLiteral("v1"));
        QCOMPARE(read.value(), QStringLiteral("v1"));
    }

    void referencePolicyAllowsOneRefreshEveryFiveMinutes()
    {
        ReferenceRefreshPolicy policy;
        const QString timetable = QStringLiteral("timetable:c1");
        QVERIFY(policy.take(timetable));
        Clock::advance(60 * 1000);
        QVERIFY(!policy.take(timetable));
        QVERIFY(policy.take(QStringLiteral("timetable:c2")));
        QVERIFY(policy.take(timetable));

        // Force answers yes and restarts the 5 minutes.
        Clock::advance(4 * 60 * 1000);
        QVERIFY(policy.take(timetable, true));
        Clock::advance(4 * 60 * 1000);
        QVERIFY(!policy.take(timetable));
        Clock::advance(60 * 1000);
        // Four minutes and one more make exactly five since the forced refresh, so the limit
        // itself already allows the next one.
        QVERIFY(policy.take(timetable));

        // A mark counts as a refresh.
        policy.mark(QStringLiteral("timetable:c3"));
        QVERIFY(!policy.take(QStringLiteral("timetable:c3")));
    }
};

KESTROVA_GUILESS_TEST_MAIN(ScopedRefreshTest)
#include "scoped_refresh_test.moc"
