#pragma once

#include "core/async.h"
#include "features/rewards/ledger/rewards/lesson_reward_session.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <optional>

// Keeps lesson reward claims from flooding the rewards service: a claim key runs at most once at
// a time (later callers share its result), and a key that failed waits a growing, jittered time
// before background recovery tries it again. Explicit claims are never held back; only recovery
// asks ready().
class LessonRecoveryGate
{
public:
    using Result = std::optional<LessonRewardResult>;
    using Claim = std::function<QCoro::Task<Result>()>;
    using Pass = std::function<QCoro::Task<>()>;
    using Now = std::function<QDateTime()>;
    // Uniform values in [0, 1).
    using Random = std::function<double()>;

    static constexpr int kMaxAttempts = 7;
    static constexpr qint64 kFirstDelaySeconds = 30;
    static constexpr qint64 kMaxDelaySeconds = 1800;
    static constexpr qsizetype kMaxRecords = 2048;

    struct RetryAfter
    {
        int attempts = 0;
        QDateTime notBefore;
    };

    // By default "now" is Clock::now() and the random source QRandomGenerator::global().
    explicit LessonRecoveryGate(Now now = {}, Random random = {});

    // Runs `claim` unless one runs under `key` already, whose result (value or error) is then
    // shared. A null result or an error records a failure; a value clears the key's record.
    QCoro::Task<Result> section(QString key, Claim claim);
    // The same single flight over recovery passes, without failure bookkeeping.
    QCoro::Task<> recover(QString key, Pass pass);

    void failed(const QString &key);
    bool ready(const QString &key) const;

    std::optional<RetryAfter> retryAfter(const QString &key) const;
    qsizetype recordCount() const;
    bool claimRunning(const QString &key) const;

private:
    template<typename T>
    struct Flight
    {
        quint64 id = 0;
        SharedResult<T> result;
    };

    struct Record
    {
        QString key;
        RetryAfter retry;
    };

    // Shared with the claims still running, which may outlive the gate.
    struct State
    {
        Now now;
        Random random;
        quint64 nextId = 0;
        QHash<QString, Flight<Result>> claims;
        QHash<QString, Flight<void>> recoveries;
        // Least recently failed first.
        std::list<Record> records;
        QHash<QString, std::list<Record>::iterator> recordIndex;

        void failed(const QString &key);
    };

    static QCoro::Task<> settleClaim(std::shared_ptr<State> state, QString key, quint64 id, SharedResult<Result> shared,
                                     std::shared_ptr<Claim> claim);
    static QCoro::Task<> settlePass(std::shared_ptr<State> state, QString key, quint64 id, SharedResult<void> shared,
                                    std::shared_ptr<Pass> pass);

    std::shared_ptr<State> m_state;
};

// The learner-facing text, with its code, of any error of starting or claiming a lesson reward.
// Never throws; a null or unknown error gives the generic text.
QString lessonStartFailure(std::exception_ptr error);
