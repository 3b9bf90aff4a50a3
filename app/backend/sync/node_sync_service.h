#pragma once

#include "backend/api/node_api_client.h"
#include "core/async.h"
#include "data/database/db_records.h"
#include "data/database/db_write_lock.h"
#include "data/database/sqlite_database.h"
#include "backend/sync/serial_work.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class NodeBackendApi;
class QTimer;

// An integer that tells its listeners when it changes.
class IntNotifier : public QObject
{
    Q_OBJECT
public:
    int value() const { return m_value; }
    void setValue(int value);

Q_SIGNALS:
    void changed(int value);

private:
    int m_value = 0;
};

// Operations being executed now, and operations executed so far.
class SyncActivity
{
public:
    SyncActivity() = default;
    SyncActivity(int running, int finished) : m_running(running), m_finished(finished) {}
    int running() const { return m_running; }
    int finished() const { return m_finished; }
    bool operator==(const SyncActivity &) const = default;

private:
    int m_running = 0;
    int m_finished = 0;
};

// Outcome of the last executed operation: offline is a failure without any answer.
enum class SyncReachability { unknown, online, offline, rejected };

struct NodeSyncServiceOptions
{
    // Options of the node API client made for each send and each drain.
    NodeApiClientOptions client;
    // Started without waiting after every drain; by default the lesson reward recovery.
    std::function<QCoro::Task<>()> rewardRecovery;
    // A row the server failed, or whose request got no answer in time, waits this long before it
    // is sent again, doubling with each further failure up to `retryDelayMax`; a failure to reach
    // the server at all (offline) is due at the next drain.
    std::chrono::milliseconds retryDelay{30000};
    std::chrono::milliseconds retryDelayMax{std::chrono::minutes(30)};
    // How often drains delete finished rows past their keeping time.
    std::chrono::milliseconds pruneInterval{std::chrono::hours(24)};
    // A drain ends after this many requests in a row got no answer in time; the rows behind go
    // with the next drain.
    int timeoutsPerDrain = 2;
    // The longest a sent row's "done" mark waits in memory while a drain runs.
    std::chrono::milliseconds markInterval{1000};
};

// The offline outbox: every write for the node API becomes a row of `sync_queue` stamped with the
// sync scope it was made in, is tried at once and otherwise sent by later drains, only ever while
// its own scope is current. One instance per process.
//
// Every send carries the row id as "Idempotency-Key", so a row sent again after a crash between the
// server's answer and the local "done" can be recognised. A row the server failed is not sent again
// before its `next_attempt_at` (growing back-off), and drains pass over it without counting it, so
// newer rows go out. A row the server refuses (a 4xx other than 401, 408, 409 and 429) becomes
// "refused": kept whole with its error and attempts, and passed over by drains so it never holds
// the others back. Refused rows become sendable again, in their original order, when the app
// starts (the service first opens the database) and, for the scope that drains, after each sign-in
// or account change; a 426 (the app must be upgraded) only at the next start. Nothing unsent is
// ever deleted. Within a
// drain a learner's settings never overtake that learner's older file choice that is still waiting.
class NodeSyncService : public QObject
{
    Q_OBJECT
public:
    using Options = NodeSyncServiceOptions;

    static NodeSyncService &instance();
    // Tests: forgets the chains, the running drain, the counters and the handle seen, and takes
    // new options. Work still running must have finished.
    static void resetForTesting(Options options = {});

    // Queues the write and, with `waitForSync`, answers whether it was sent and confirmed before
    // returning. Always false without `waitForSync`. A database failure while queueing, and with
    // `waitForSync` one while sending, reaches the caller.
    QCoro::Task<bool> sendOrQueue(QString entityId, QString entityType, QString op, QJsonObject payload,
                                  bool waitForSync = true);
    // Queues the write inside `txn`, the transaction that stores the change it carries, so the change
    // and its row commit together or not at all; it replaces older rows as sendOrQueue does. Send it
    // with sendQueuedRow once the transaction has committed.
    QCoro::Task<QString> queueInTransaction(SqliteTransaction txn, OutboxRowRequest request);
    // Sends a row the database queued itself (inside the transaction of the change it carries),
    // as sendOrQueue sends a row it queued; answers whether it was sent and confirmed.
    QCoro::Task<bool> sendQueuedRow(QString id, std::optional<QString> scope);
    // Sends up to `limit` rows of the current scope, oldest first. While a drain runs, callers
    // share it (their limit is unused).
    QCoro::Task<> drainPending(int limit = 50);

    // "SCHEDULE_SYNC_DAY" writes handed in so far.
    int scheduleQueueRevision() const { return m_scheduleQueueRevision; }
    // Bumped when a home lesson completion of the current scope is queued or sent.
    IntNotifier &lessonChanges() { return m_lessonChanges; }
    SyncActivity syncActivity() const { return m_syncActivity; }
    SyncReachability reachability() const { return m_reachability; }

    // "submitted", "pending" or none for a home lesson assignment of the current scope.
    QCoro::Task<std::optional<QString>> homeLessonSubmission(QString assignmentId);
    QCoro::Task<QHash<QString, QString>> homeLessonSubmissions(QSet<QString> assignmentIds);
    // Whether an unsent change of that centre's day (or of an earlier same weekday) waits.
    QCoro::Task<bool> hasPendingSchedule(QString day, QString franchiseId);
    // Whether a queued or sent settings write of the learner holds exactly these settings at
    // this revision time in this scope.
    QCoro::Task<bool> hasScopedSettingsRevision(std::optional<QString> scope, QJsonObject settings, QString studentSlug,
                                                qint64 revisionMs);
    // Rows of the current scope the server refused, waiting for the next start or sign-in.
    QCoro::Task<int> refusedCount();

Q_SIGNALS:
    void syncActivityChanged(SyncActivity activity);

private:
    struct Credential
    {
        std::shared_ptr<NodeBackendApi> api;
        bool child = false;
        // The row being sent; its id goes out as "Idempotency-Key" on every write request.
        std::shared_ptr<QString> rowId;
    };
    // What a drain did with a row: passed over (not counted), sent, failed and due again later
    // (its request got no answer in time: timedOut), or failed for good (refused, replaced or held).
    enum class DrainResult { skipped, sent, retry, timedOut, settled };
    struct EnqueueResult
    {
        bool hasOlderFileSelection = false;
        QString id;
        std::optional<QString> scope;
    };
    struct RowOutcome
    {
        bool upgradeRequired = false;
        bool replaced = false;
        // Refused for good: sending it again cannot succeed.
        bool refused = false;
        // No answer at all, and none was waited for (no connection).
        bool unreachable = false;
        // The request went out and no answer came in time: the row may be what hangs the server.
        bool timedOut = false;
        // The answer's status; 0 without an answer.
        int status = 0;
        QString code;
    };

    NodeSyncService() = default;
    void reset(Options options);

    QCoro::Task<SqliteDatabase> database();
    QCoro::Task<std::optional<Credential>> apiIfAvailable();
    static bool operationAvailable(const Credential &credential, const QString &op);

    QCoro::Task<EnqueueResult> enqueueStep(QString entityId, QString entityType, QString op, QJsonObject payload,
                                           SharedResult<std::optional<QString>> scope);
    QCoro::Task<QString> enqueue(QString entityId, QString entityType, QString op, QJsonObject payload, bool held,
                                 DbWriteScope lock = {});
    // Inserts the row inside `txn`, after replacing or reusing what it stands for.
    QCoro::Task<QString> insertRow(SqliteTransaction txn, QString id, qint64 now, QString entityId, QString entityType,
                                   QString op, QJsonObject payload, bool held);
    QString nextRowId(const std::optional<QString> &scope, const QString &op, const QString &entityId);

    QCoro::Task<bool> sendAfterDrain(SharedResult<> drain, QString id, std::optional<QString> scope);
    QCoro::Task<bool> sendInBackground(QCoro::Task<bool> send);
    QCoro::Task<bool> sendQueued(QString id, std::optional<QString> scope, bool keepFileChoiceOrder);

    QCoro::Task<> runDrain(int limit, SharedResult<> running, quint64 generation);
    QCoro::Task<> drainLoop(int limit, std::optional<QString> scope);
    // Makes the scope's refused rows (but those answered 426) sendable again when the session
    // changed since they last had their chance.
    QCoro::Task<> releaseRefusedAfterSignIn(QString scope);
    // Whether a drain's scope still holds; `revision` is the session revision it was last seen at.
    static QCoro::Task<bool> drainScopeHolds(QString scope, std::shared_ptr<int> revision);
    // What a drain reads of a row before sending it: the row if still sendable and, for an XP
    // upload of the drain's scope, whether its learner's XP is held.
    struct RowRead
    {
        std::optional<QVariantMap> row;
        std::optional<bool> heldXp;
    };
    // A drain's read of the row it sends next, begun while the row before it is being sent.
    struct RowReadAhead
    {
        QString id;
        // The database's change ticket when the read was queued.
        quint64 ticket = 0;
        SharedResult<RowRead> read;
    };
    static RowReadAhead readAhead(NodeSyncService *service, QString id, QString scope);
    QCoro::Task<RowRead> readForSending(QString id, QString scope);
    QCoro::Task<DrainResult> drainRowTask(Credential credential, QString id, QString scope, std::shared_ptr<int> revision,
                                          std::optional<RowReadAhead> ahead = std::nullopt);
    // The read of row `id` before it is sent: the one begun ahead when nothing that may change
    // the data was queued since, else a read now.
    QCoro::Task<RowRead> sendableRow(QString id, QString scope, std::optional<RowReadAhead> ahead);
    QCoro::Task<DrainResult> drainRow(Credential credential, QVariantMap row, QString scope, std::optional<bool> heldXp);
    void startRewardRecovery();
    QCoro::Task<> pruneIfDue();
    // Whether a file choice of the learner, older than `createdAt`, still waits to be sent.
    QCoro::Task<bool> olderFileChoiceWaits(QString learner, QString scope, qint64 createdAt);

    QCoro::Task<> execute(Credential credential, QString id, QString entityId, QString entityType, QString op,
                          QJsonObject payload);
    static QCoro::Task<> executeOperation(std::shared_ptr<NodeBackendApi> api, QString entityId, QString entityType,
                                          QString op, QJsonObject payload);
    static QCoro::Task<QJsonObject> matchLocalCatchup(std::shared_ptr<NodeBackendApi> api, QJsonObject payload);
    static RowOutcome classify(const QString &op, std::exception_ptr failure);
    // The failure's bookkeeping for a row that stays sendable: attempts, code, next attempt time.
    QVariantMap retryValues(const RowOutcome &outcome, qint64 attempts) const;
    QVariantMap refusedValues(const RowOutcome &outcome, qint64 attempts) const;
    static void logRefused(const QString &op, const RowOutcome &outcome);

    QCoro::Task<bool> hasHeldXp(std::optional<QString> scope, QString learner);
    QCoro::Task<> holdXp(QString id);
    QCoro::Task<> recordRewardsUpgrade(QString learner, std::optional<QString> scope);
    QCoro::Task<> lessonChanged(QString op, std::optional<QString> scope);
    QCoro::Task<> updateRow(QString id, QVariantMap values);
    // A drain's sent rows become "done" in groups, one commit each, at the latest a mark interval
    // after the first of a group was sent, and when the app quits: a crash before the commit
    // leaves them pending, and they go out again under the same idempotency key.
    void noteSent(const QString &id);
    QCoro::Task<> flushSentMarks(DbWriteScope lock = {});
    QCoro::Task<> flushSentMarksOnTimer();
    // Posts the marks not yet stored to the database worker as it stops.
    void storeSentMarksBeforeStop();
    // The row's status as this service knows it: "done" once sent, even before the mark is stored.
    QString statusOf(const QVariantMap &row) const;
    QCoro::Task<std::optional<QVariantMap>> readRow(QString id, bool sendableOnly);
    void setActivity(int runningDelta, int finishedDelta);

    Options m_options;
    SerialWork m_enqueueChain;
    SerialWork m_sendChain;
    std::optional<SharedResult<>> m_drain;
    quint64 m_drainGeneration = 0;
    int m_scheduleQueueRevision = 0;
    IntNotifier m_lessonChanges;
    SyncActivity m_syncActivity;
    SyncReachability m_reachability = SyncReachability::unknown;
    int m_runningOperations = 0;
    quint64 m_seenConnection = 0;
    qint64 m_lastIdMicros = 0;
    std::optional<qint64> m_lastPruneMs;
    // Row id and time sent, of rows sent by a drain and not yet marked "done".
    QList<std::pair<QString, qint64>> m_sentMarks;
    // Ids of marks being stored now.
    QSet<QString> m_storingMarks;
    quint64 m_marksEpoch = 0;
    QTimer *m_markTimer = nullptr;
    // A timed store of marks that failed; the running drain ends with it.
    std::exception_ptr m_markFailure;
    // Whether this start's chance for refused rows was given, and the session revision of the last
    // such chance.
    bool m_refusedReleasedAtStart = false;
    int m_refusedReleaseRevision = 0;
};
