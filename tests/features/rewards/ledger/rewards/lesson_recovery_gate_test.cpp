/*
 * Checks the gate that lets one claim or recovery pass per key run at a time and spaces out
 * retries after failures. Callers that arrive during a run share its outcome. A claim ending in
 * null or an error adds to the key's back-off record, and a value clears it; recovery passes leave
 * no record. The clock is set by the tests and the random part comes from m_u, so delays can be
 * checked to the second. The last test covers the texts of lessonStartFailure.
 */
#include "await_task.h"
#include "lesson_journal_docs.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "core/clock.h"
#include "features/rewards/ledger/rewards/arcade_cloud_session.h"
#include "features/rewards/ledger/rewards/lesson_recovery_gate.h"
#include "features/rewards/ledger/rewards/lesson_reward_journal.h"
#include "platform/http_types.h"
#include "core/utils/exact_json.h"

#include <QTest>

namespace {
using GateResult = LessonRecoveryGate::Result;

const QDateTime kGateStart = QDateTime(QDate(2025, 3, 7), QTime(14, 0));
const QString kGateKey = QStringLiteral("section-key");

// A claim that counts its runs and then waits for the test to release it.
QCoro::Task<GateResult> gateHeldClaim(int *runs, SharedResult<GateResult> release)
{
    // Counted before the wait, so a test can see that the claim has begun while it is still held.
    ++*runs;
    co_return co_await release;
}

// Never suspends. A QCoro task starts running when it is called, so this claim is already over
// when the gate receives its task.
QCoro::Task<GateResult> gateAtOnceClaim(int *runs, GateResult result)
{
    ++*runs;
    co_return result;
}

QCoro::Task<> gateHeldPass(int *runs, SharedResult<void> release)
{
    ++*runs;
    co_await release;
}

// The counterpart for recovery passes: finished by the time the gate gets the task.
QCoro::Task<> gateAtOncePass(int *runs)
{
    ++*runs;
    co_return;
}

// The outcome of a finished result: "value", "null", or the error's message.
QString gateOutcome(const SharedResult<GateResult> &result)
{
    // get() rethrows a stored error. Only AppException and its subclasses become text here;
    // another type would escape and fail the test.
    try {
        return result.get() ? QStringLiteral("value") : QStringLiteral("null");
    } catch (const AppException &error) {
        return error.message();
    }
}

// Feeds `u` to every failure.
LessonRecoveryGate::Random gateRandom(const double *u)
{
    // Reads through the pointer at each call, so a test can change the number after the gate is
    // built, as backOff does. The number must outlive the gate.
    return [u] { return *u; };
}

template<typename T>
SharedResult<T> gateStart(QCoro::Task<T> task)
{
    // Copies of a SharedResult share one state, so the copy returned here is completed when the
    // task ends. Unlike the task, it can be polled with isDone and read more than once.
    SharedResult<T> result;
    feedSharedResult<T>(std::move(task), result);
    return result;
}
} // namespace

class LessonRecoveryGateTest : public QObject
{
    Q_OBJECT
private:
    // The random number handed to the gate on each failure; 0 gives the shortest delay.
    double m_u = 0.0;

private Q_SLOTS:
    void init()
    {
        Clock::setNow(kGateStart);
        m_u = 0.0;
    }

    void cleanup()
    {
        Clock::reset();
    }

    void sharedClaim_data()
    {
        // The error row's ending is also the message of the exception thrown, so one column drives
        // the claim and states what both callers must see. Attempts is the count left in the
        // record afterwards.
        QTest::addColumn<QString>("ending");
        QTest::addColumn<int>("attempts");
        QTest::newRow("value") << "value" << 0;
        QTest::newRow("null") << "null" << 1;
        QTest::newRow("error") << "The rewards service refused." << 1;
    }

    void sharedClaim()
    {
        QFETCH(QString, ending);
        QFETCH(int, attempts);
        LessonRecoveryGate gate({}, gateRandom(&m_u));
        int runs = 0;
        SharedResult<GateResult> release;
        // Captures its own copy of release; completing the test's copy still ends the claim, as
        // both refer to the same state.
        auto claim = [&runs, release] { return gateHeldClaim(&runs, release); };
        const SharedResult<GateResult> first = gateStart(gate.section(kGateKey, claim));
        const SharedResult<GateResult> second = gateStart(gate.section(kGateKey, claim));
        // Both calls have been made and the claim is still held, so a count of 1 means that the
        // second call joined the first.
        QCOMPARE(runs, 1);
        QVERIFY(gate.claimRunning(kGateKey));
        if (ending == QLatin1String("value"))
            release.complete(journalClaimResult());
        else if (ending == QLatin1String("null"))
            release.complete(std::nullopt);
        else
            release.fail(std::make_exception_ptr(ArcadeCloudException(ending, 409)));
        QVERIFY(detail::spinUntil([&] { return first.isDone() && second.isDone(); }, 5000));
        QCOMPARE(gateOutcome(first), ending);
        QCOMPARE(gateOutcome(second), ending);
        // Checked again after the end, since the second caller must not start a claim of its own
        // once the first is over.
        QCOMPARE(runs, 1);
        QVERIFY(!gate.claimRunning(kGateKey));
        // After a value there is no record at all; the default RetryAfter then stands in, and its
        // count is expected to be 0.
        QCOMPARE(gate.retryAfter(kGateKey).value_or(LessonRecoveryGate::RetryAfter{}).attempts, attempts);
        // The expected result is built afresh, so the receipts are compared by content, as written
        // JSON.
        if (ending == QLatin1String("value"))
            QCOMPARE(ExactJson::write(first.get()->receipt()), ExactJson::write(journalClaimResult().receipt()));
    }

    void claimEndingAtOnce()
    {
        LessonRecoveryGate gate({}, gateRandom(&m_u));
        int runs = 0;
        // The claim ends before the gate can note it as running. If an entry were left behind, the
        // second call would join a finished claim and runs would stay at 1.
        auto claim = [&runs] { return gateAtOnceClaim(&runs, std::nullopt); };
        QVERIFY(!awaitTask(gate.section(kGateKey, claim)));
        QVERIFY(!gate.claimRunning(kGateKey));
        QVERIFY(!awaitTask(gate.section(kGateKey, claim)));
        QCOMPARE(runs, 2);
        // Two null endings under one key count as two failures.
        QCOMPARE(gate.retryAfter(kGateKey)->attempts, 2);
    }

    void explicitClaimsIgnoreBackOff()
    {
        LessonRecoveryGate gate({}, gateRandom(&m_u));
        int runs = 0;
        // The lambda calls a coroutine but is not one itself. The pointer and the result are
        // copied into the coroutine's frame, so nothing there refers to the temporary lambda.
        awaitTask(gate.section(kGateKey, [&runs] { return gateAtOnceClaim(&runs, std::nullopt); }));
        // The key is now backing off, yet the next claim runs: section() does not consult ready(),
        // so waiting is up to callers that ask for it.
        QVERIFY(!gate.ready(kGateKey));
        QVERIFY(awaitTask(gate.section(kGateKey, [&runs] { return gateAtOnceClaim(&runs, journalClaimResult()); })));
        QCOMPARE(runs, 2);
        // The clock has not moved since the failure, so the key is ready only because the value
        // removed its record.
        QVERIFY(gate.ready(kGateKey));
        QVERIFY(!gate.retryAfter(kGateKey));
    }

    void backOff_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<double>("u");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<qint64>("delaySeconds");
        // The delays fit 30 seconds doubled per failure, lengthened by up to a fifth through u and
        // held at 1800. The second failure with u 0.5 gives 60 * 1.1 = 66; the first with u 0.999
        // gives 35.994, expected as 36.
        QTest::newRow("first, u 0") << 1 << 0.0 << 1 << qint64(30);
        QTest::newRow("first, u 0.999") << 1 << 0.999 << 1 << qint64(36);
        // A number outside 0 to 1 is pulled back to the nearer end, so 1.5 gives 36 and -1.0 gives
        // 30.
        QTest::newRow("first, u above 1") << 1 << 1.5 << 1 << qint64(36);
        QTest::newRow("first, u below 0") << 1 << -1.0 << 1 << qint64(30);
        QTest::newRow("second, u 0.5") << 2 << 0.5 << 2 << qint64(66);
        QTest::newRow("fifth, u 0") << 5 << 0.0 << 5 << qint64(480);
        QTest::newRow("fifth, u 0.999") << 5 << 0.999 << 5 << qint64(576);
        QTest::newRow("sixth, u 0.999") << 6 << 0.999 << 6 << qint64(1152);
        // Doubling would give 30 * 64 = 1920 here, so this is the first row held at 1800.
        QTest::newRow("seventh, u 0") << 7 << 0.0 << 7 << qint64(1800);
        // Ten failures are still recorded as 7 attempts: the count stops where the delay has
        // reached its limit.
        QTest::newRow("tenth, u 0.999") << 10 << 0.999 << 7 << qint64(1800);
    }

    void backOff()
    {
        QFETCH(int, failures);
        QFETCH(double, u);
        QFETCH(int, attempts);
        QFETCH(qint64, delaySeconds);
        LessonRecoveryGate gate({}, gateRandom(&m_u));
        m_u = u;
        for (int i = 0; i < failures; ++i) {
            // Each failure counts from its own moment.
            Clock::advance(3600 * 1000);
            gate.failed(kGateKey);
        }
        const LessonRecoveryGate::RetryAfter retry = *gate.retryAfter(kGateKey);
        QCOMPARE(retry.attempts, attempts);
        QCOMPARE(Clock::now().secsTo(retry.notBefore), delaySeconds);
        // Tries both sides of the limit. With a delay of 30, the key is closed after 29 seconds
        // and open after exactly 30, so notBefore itself already counts as ready.
        Clock::advance((delaySeconds - 1) * 1000);
        QVERIFY(!gate.ready(kGateKey));
        Clock::advance(1000);
        QVERIFY(gate.ready(kGateKey));
    }

    void recordsAreCapped()
    {
        LessonRecoveryGate gate({}, gateRandom(&m_u));
        auto key = [](int n) { return QStringLiteral("key-%1").arg(n); };
        // Runs one past the limit on purpose: with key-0 included, that is kMaxRecords + 1 keys,
        // and one record has to go.
        for (int n = 0; n <= LessonRecoveryGate::kMaxRecords; ++n)
            gate.failed(key(n));
        // The clock is not advanced between the failures, so the order of failing, not the time,
        // makes key-0 the oldest.
        QCOMPARE(gate.recordCount(), LessonRecoveryGate::kMaxRecords);
        QVERIFY(!gate.retryAfter(key(0)));
        // Dropping a record also drops its wait, so key-0 may be tried again at once although it
        // has just failed.
        QVERIFY(gate.ready(key(0)));
        QVERIFY(!gate.ready(key(1)));
        // Failing the oldest again makes it the newest: the next one out is key-2.
        gate.failed(key(1));
        // Needs to be a key without a record, which holds as long as kMaxRecords stays below 9000.
        gate.failed(key(9000));
        // Moving key-1 to the newest place kept its history: the count went from 1 to 2 and did
        // not start over.
        QCOMPARE(gate.retryAfter(key(1))->attempts, 2);
        QVERIFY(!gate.retryAfter(key(2)));
        QCOMPARE(gate.recordCount(), LessonRecoveryGate::kMaxRecords);
    }

    void recoverySharesOnePass_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("ends") << false;
        QTest::newRow("fails") << true;
    }

    void recoverySharesOnePass()
    {
        QFETCH(bool, fails);
        LessonRecoveryGate gate({}, gateRandom(&m_u));
        int runs = 0;
        SharedResult<void> release;
        // Both callers pass the same held work, so the first stays in flight until release is
        // completed or failed below.
        auto pass = [&runs, release] { return gateHeldPass(&runs, release); };
        const SharedResult<void> first = gateStart(gate.recover(kGateKey, pass));
        const SharedResult<void> second = gateStart(gate.recover(kGateKey, pass));
        if (fails)
            release.fail(std::make_exception_ptr(StateError(QStringLiteral("Your account changed."))));
        else
            release.complete();
        QVERIFY(detail::spinUntil([&] { return first.isDone() && second.isDone(); }, 5000));
        QCOMPARE(runs, 1);
        // The outcome belongs to both callers: a failed pass must throw its StateError for each of
        // them, not just for the one that started it.
        for (const SharedResult<void> &result : {first, second}) {
            if (fails)
                QVERIFY_THROWS_EXCEPTION(StateError, result.get());
            else
                result.get();
        }
        // Unlike a failed claim, a failed pass adds no back-off record.
        QCOMPARE(gate.recordCount(), 0);
        // Nothing left in flight: the next pass runs again.
        awaitTask(gate.recover(kGateKey, [&runs] { return gateAtOncePass(&runs); }));
        QCOMPARE(runs, 2);
    }

    void journalOwnsOneGate()
    {
        LessonRewardJournal &journal = LessonRewardJournal::instance();
        // Compares addresses, because two separate gates could each look right and still let the
        // same claim run twice.
        QCOMPARE(&journal.gate(), &LessonRewardJournal::instance().gate());
        journal.gate().failed(kGateKey);
        QVERIFY(!journal.gate().ready(kGateKey));
        // The journal lives as long as the process, so its reset has to clear the gate too;
        // otherwise this failure would hold back the key in later tests.
        journal.resetForTesting();
        QVERIFY(journal.gate().ready(kGateKey));
    }

    void startFailure_data()
    {
        // Kind selects the exception to build. A status of 0 and an empty code both mean that the
        // exception carries none.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");

        const QString generic = QStringLiteral("The reward session could not be verified. Your saved progress has not been reset. "
                                               "Please contact support if retrying fails.");
        const QString timeout = QStringLiteral("The rewards server took too long to respond (REWARDS_TIMEOUT).");
        const QString connection = QStringLiteral("Could not connect to the rewards server (REWARDS_CONNECTION).");
        QTest::newRow("session limit") << "service" << 429 << "REWARDS_SESSION_LIMIT"
                                       << "The daily reward-session limit has been reached. (REWARDS_SESSION_LIMIT)";
        QTest::newRow("centre membership") << "service" << 409 << "REWARDS_ASSIGNMENT_SCOPE"
                                           << "The learner’s centre membership needs checking. (REWARDS_ASSIGNMENT_SCOPE)";
        // A known code wins over the status: the same 403 without a code, further down, gets the
        // access text instead.
        QTest::newRow("not enabled beats 403") << "service" << 403 << "REWARDS_NOT_ENABLED"
                                               << "Lesson rewards are not enabled for this learner. (REWARDS_NOT_ENABLED)";
        // An unknown code is passed over and the status decides. 503 has a text of its own; 409 in
        // the next row has none and ends in the generic one.
        QTest::newRow("unknown code, 503") << "service" << 503 << "REWARDS_ODD"
                                           << "The rewards server is temporarily unavailable (REWARDS_SERVER_UNAVAILABLE).";
        QTest::newRow("unknown code, 409") << "service" << 409 << "REWARDS_ODD" << generic;
        QTest::newRow("401 without code") << "service" << 401 << ""
                                          << "Sign in again to reconnect rewards (REWARDS_SIGN_IN_REQUIRED).";
        QTest::newRow("403 without code") << "service" << 403 << ""
                                          << "This account could not access the learner’s rewards (REWARDS_ACCESS_DENIED).";
        QTest::newRow("refused on the device") << "service" << 0 << "" << generic;
        QTest::newRow("time limit") << "timeout" << 0 << "" << timeout;
        QTest::newRow("connect timeout") << "connectionTimeout" << 0 << "" << timeout;
        QTest::newRow("send timeout") << "sendTimeout" << 0 << "" << timeout;
        QTest::newRow("receive timeout") << "receiveTimeout" << 0 << "" << timeout;
        QTest::newRow("connection error") << "connectionError" << 0 << "" << connection;
        QTest::newRow("cancelled") << "cancel" << 0 << "" << connection;
        // The exception type matters before the status: a 500 inside an HttpException gives the
        // connection text, while the 503 of a service error above gives the server text.
        QTest::newRow("bad response 500") << "badResponse" << 500 << "" << connection;
        QTest::newRow("state error") << "state" << 0 << "" << generic;
        QTest::newRow("foreign error") << "foreign" << 0 << "" << generic;
        QTest::newRow("no error") << "none" << 0 << "" << generic;
    }

    void startFailure()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, text);
        // Covers the kinds that become an HttpException; the keys must match the kind column. A
        // misspelt kind would match no branch below and be tested as "no error".
        static const QHash<QString, HttpErrorKind> httpKinds{
            {"connectionTimeout", HttpErrorKind::connectionTimeout}, {"sendTimeout", HttpErrorKind::sendTimeout},
            {"receiveTimeout", HttpErrorKind::receiveTimeout},       {"connectionError", HttpErrorKind::connectionError},
            {"cancel", HttpErrorKind::cancel},                       {"badResponse", HttpErrorKind::badResponse},
        };
        // Starts out null and stays so for the "none" row, which matches no branch;
        // lessonStartFailure must then give the generic text.
        std::exception_ptr error;
        if (kind == QLatin1String("service")) {
            error = std::make_exception_ptr(ArcadeCloudException("refused", status ? std::optional<int>(status) : std::nullopt,
                                                                 code.isEmpty() ? std::nullopt : std::optional<QString>(code)));
        } else if (kind == QLatin1String("timeout")) {
            error = std::make_exception_ptr(TimeoutException("claim"));
        } else if (httpKinds.contains(kind)) {
            // Only a row with a status gets a response, which here is the bad response with 500;
            // the other HTTP kinds are tested without one.
            std::optional<HttpResponse> response;
            if (status) {
                response.emplace();
                response->statusCode = status;
            }
            error = std::make_exception_ptr(HttpException(httpKinds.value(kind), HttpRequestOptions(), response));
        } else if (kind == QLatin1String("state")) {
            error = std::make_exception_ptr(StateError("Your account changed."));
        } else if (kind == QLatin1String("foreign")) {
            error = std::make_exception_ptr(std::runtime_error("boom"));
        }
        QCOMPARE(lessonStartFailure(error), text);
    }
};

KESTROVA_GUILESS_TEST_MAIN(LessonRecoveryGateTest)
#include "lesson_recovery_gate_test.moc"
