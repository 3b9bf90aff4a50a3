/*
 * Lets one claim and one recovery pass run per key at a time, and remembers when a key whose claim
 * failed may be tried again. The first caller registers a flight and starts a settling coroutine;
 * later callers with the same key wait for the same shared result. Failed claims lengthen the
 * key's delay and a successful one clears it. section() does not look at that delay, so callers
 * ask ready() first. Nothing here takes a lock, so the calls belong on one thread. Separately,
 * lessonStartFailure() turns a start error into a sentence for the learner.
 */
#include "features/rewards/ledger/rewards/lesson_recovery_gate.h"

#include "core/clock.h"
#include "features/rewards/ledger/rewards/arcade_cloud_session.h"
#include "platform/http_types.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <iterator>

LessonRecoveryGate::LessonRecoveryGate(Now now, Random random) : m_state(std::make_shared<State>())
{
    // An empty function selects the real clock or the global generator. Supplying both makes the
    // retry times repeatable.
    m_state->now = now ? std::move(now) : Now([] { return Clock::now(); });
    m_state->random = random ? std::move(random) : Random([] { return QRandomGenerator::global()->generateDouble(); });
}

QCoro::Task<LessonRecoveryGate::Result> LessonRecoveryGate::section(QString key, Claim claim)
{
    const auto running = m_state->claims.constFind(key);
    if (running != m_state->claims.cend()) {
        // Copied out of the map before waiting, because settleClaim() removes the entry while this
        // caller is suspended. The claim passed by a joining caller is never run.
        const SharedResult<Result> shared = running->result;
        co_return co_await shared;
    }
    SharedResult<Result> shared;
    // The id tells this flight from a later one under the same key, so a settling coroutine
    // removes only its own entry.
    const quint64 id = ++m_state->nextId;
    // Registered before the claim starts: a claim that ends at once also clears its entry.
    m_state->claims.insert(key, Flight<Result>{id, shared});
    // Not awaited: a QCoro task starts at once and runs on by itself, so the claim finishes even
    // if the caller that started it goes away. The claim is moved to shared storage because a
    // coroutine lambda reads its captures from the function object, which must live until it ends.
    settleClaim(m_state, key, id, shared, std::make_shared<Claim>(std::move(claim)));
    co_return co_await shared;
}

QCoro::Task<> LessonRecoveryGate::recover(QString key, Pass pass)
{
    const auto running = m_state->recoveries.constFind(key);
    if (running != m_state->recoveries.cend()) {
        const SharedResult<void> shared = running->result;
        co_await shared;
        co_return;
    }
    SharedResult<void> shared;
    const quint64 id = ++m_state->nextId;
    m_state->recoveries.insert(key, Flight<void>{id, shared});
    // Same pattern as section(), but a pass has no retry record, so its failure delays nothing.
    settlePass(m_state, key, id, shared, std::make_shared<Pass>(std::move(pass)));
    co_await shared;
}

QCoro::Task<> LessonRecoveryGate::settleClaim(std::shared_ptr<State> state, QString key, quint64 id,
                                              SharedResult<Result> shared, std::shared_ptr<Claim> claim)
{
    std::optional<Result> value;
    std::exception_ptr error;
    try {
        value.emplace(co_await (*claim)());
    } catch (...) {
        error = std::current_exception();
    }
    // A claim that returns an empty or false result counts as failed for the retry delay, although
    // its callers receive that value and no exception. On success, take() removes the index entry
    // and yields the iterator that erase() needs, so both containers change together.
    if (error || !*value)
        state->failed(key);
    else if (state->recordIndex.contains(key))
        state->records.erase(state->recordIndex.take(key));
    // The entry goes before the result is published. A waiter that resumes and calls section()
    // again then starts a new claim instead of joining the finished one.
    const auto entry = state->claims.constFind(key);
    if (entry != state->claims.cend() && entry->id == id)
        state->claims.remove(key);
    if (error)
        shared.fail(error);
    else
        shared.complete(std::move(*value));
}

QCoro::Task<> LessonRecoveryGate::settlePass(std::shared_ptr<State> state, QString key, quint64 id, SharedResult<void> shared,
                                             std::shared_ptr<Pass> pass)
{
    std::exception_ptr error;
    try {
        co_await (*pass)();
    } catch (...) {
        error = std::current_exception();
    }
    // Cleared before the waiters resume, for the same reason as in settleClaim().
    const auto entry = state->recoveries.constFind(key);
    if (entry != state->recoveries.cend() && entry->id == id)
        state->recoveries.remove(key);
    if (error)
        shared.fail(error);
    else
        shared.complete();
}

void LessonRecoveryGate::State::failed(const QString &key)
{
    int attempts = 0;
    if (const auto found = recordIndex.constFind(key); found != recordIndex.cend()) {
        // The count is read before the erase, which invalidates the iterator.
        attempts = (*found)->retry.attempts;
        records.erase(*found);
        recordIndex.remove(key);
    }
    attempts = std::min(attempts + 1, kMaxAttempts);
    // The delay doubles with each failure: one, two, then four times the first delay, up to the
    // maximum. The cap on attempts above also keeps the shift small.
    const qint64 base = std::min(kFirstDelaySeconds << (attempts - 1), kMaxDelaySeconds);
    const double u = std::clamp(random(), 0.0, 1.0);
    // The random part adds up to a fifth, so keys that failed together do not all retry together:
    // a base of 100 seconds with u at 0.5 gives 110. The maximum is applied again because this
    // addition can exceed it.
    const qint64 delay = std::min<qint64>(std::llround(double(base) * (1.0 + 0.2 * u)), kMaxDelaySeconds);
    // A key that fails again moves to the back, so the front is always the one whose last failure
    // is oldest.
    records.push_back(Record{key, RetryAfter{attempts, now().addSecs(delay)}});
    recordIndex.insert(key, std::prev(records.end()));
    // A key dropped here loses its history: ready() accepts it at once, and its next failure
    // counts as the first.
    while (records.size() > size_t(kMaxRecords)) {
        recordIndex.remove(records.front().key);
        records.pop_front();
    }
}

void LessonRecoveryGate::failed(const QString &key)
{
    m_state->failed(key);
}

bool LessonRecoveryGate::ready(const QString &key) const
{
    const auto found = m_state->recordIndex.constFind(key);
    // A key without a record is ready, and so is one whose time has come exactly; only an earlier
    // moment is refused.
    return found == m_state->recordIndex.cend() || !(m_state->now() < (*found)->retry.notBefore);
}

std::optional<LessonRecoveryGate::RetryAfter> LessonRecoveryGate::retryAfter(const QString &key) const
{
    const auto found = m_state->recordIndex.constFind(key);
    if (found == m_state->recordIndex.cend())
        return std::nullopt;
    return (*found)->retry;
}

qsizetype LessonRecoveryGate::recordCount() const
{
    return m_state->recordIndex.size();
}

bool LessonRecoveryGate::claimRunning(const QString &key) const
{
    // Recovery passes are kept in a separate map and do not count here.
    return m_state->claims.contains(key);
}

namespace {
const QString &lrgGenericFailure()
{
    static const QString text = QStringLiteral("The reward session could not be verified. Your saved progress has not been "
                                               "reset. Please contact support if retrying fails.");
    return text;
}

QString lrgTimeoutFailure()
{
    return QStringLiteral("The rewards server took too long to respond (REWARDS_TIMEOUT).");
}

QString lrgServiceFailure(const ArcadeCloudException &error)
{
    static const QHash<QString, QString> texts{
        {QStringLiteral("REWARDS_ASSIGNMENT_CHANGED"), QStringLiteral("Saved lesson settings differ from this device.")},
        {QStringLiteral("REWARDS_EVENT_CONFLICT"), QStringLiteral("This saved session belongs to a different lesson.")},
        {QStringLiteral("REWARDS_ASSESSMENT_PENDING"),
         QStringLiteral("The saved activity selection cannot yet be verified for rewards.")},
        {QStringLiteral("REWARDS_ASSIGNMENT_INVALID"), QStringLiteral("The saved lesson settings could not be validated.")},
        {QStringLiteral("REWARDS_ASSIGNMENT_SCOPE"), QStringLiteral("The learner’s centre membership needs checking.")},
        {QStringLiteral("REWARDS_ASSIGNMENT_UNAVAILABLE"),
         QStringLiteral("This home lesson is no longer available for this learner.")},
        {QStringLiteral("REWARDS_POLICY_CHANGED"), QStringLiteral("The rewards account needs the current policy.")},
        {QStringLiteral("REWARDS_NOT_ENABLED"), QStringLiteral("Lesson rewards are not enabled for this learner.")},
        {QStringLiteral("REWARDS_ACTION_UNAVAILABLE"), QStringLiteral("Lesson rewards are not enabled for this learner.")},
        {QStringLiteral("REWARDS_RECONCILIATION_REQUIRED"), QStringLiteral("The saved reward session needs support review.")},
        {QStringLiteral("REWARDS_SESSION_LIMIT"), QStringLiteral("The daily reward-session limit has been reached.")},
        {QStringLiteral("REWARDS_SESSION_EXPIRED"), QStringLiteral("This reward session has expired.")},
        {QStringLiteral("REWARDS_SECTION_UNAVAILABLE"),
         QStringLiteral("This activity is unavailable in the saved reward session.")},
        {QStringLiteral("REWARDS_CONTENT_UNAVAILABLE"),
         QStringLiteral("This lesson includes content not approved for rewards yet.")},
    };
    // A known code wins over the HTTP status: REWARDS_SESSION_EXPIRED gives "This reward session
    // has expired. (REWARDS_SESSION_EXPIRED)" even with status 403. An unknown code falls through
    // to the status.
    if (error.code()) {
        const auto text = texts.constFind(*error.code());
        if (text != texts.cend())
            return *text + QStringLiteral(" (") + *error.code() + QLatin1Char(')');
    }
    // A missing status becomes 0, matches no branch and gets the generic text, as does 404. A 503
    // reads as temporarily unavailable.
    const int status = error.statusCode().value_or(0);
    if (status == 401)
        return QStringLiteral("Sign in again to reconnect rewards (REWARDS_SIGN_IN_REQUIRED).");
    if (status == 403)
        return QStringLiteral("This account could not access the learner’s rewards (REWARDS_ACCESS_DENIED).");
    if (status >= 500)
        return QStringLiteral("The rewards server is temporarily unavailable (REWARDS_SERVER_UNAVAILABLE).");
    return lrgGenericFailure();
}
} // namespace

QString lessonStartFailure(std::exception_ptr error)
{
    // A null pointer must not be rethrown, so it gets the generic text here.
    if (!error)
        return lrgGenericFailure();
    try {
        std::rethrow_exception(error);
    } catch (const TimeoutException &) {
        return lrgTimeoutFailure();
    } catch (const HttpException &http) {
        // The three timeout kinds share the text of TimeoutException; every other HTTP kind is
        // reported as a connection failure.
        switch (http.kind()) {
        case HttpErrorKind::connectionTimeout:
        case HttpErrorKind::sendTimeout:
        case HttpErrorKind::receiveTimeout:
            return lrgTimeoutFailure();
        default:
            return QStringLiteral("Could not connect to the rewards server (REWARDS_CONNECTION).");
        }
    } catch (const ArcadeCloudException &service) {
        return lrgServiceFailure(service);
    } catch (...) {
        return lrgGenericFailure();
    }
}
