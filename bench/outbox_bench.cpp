// The offline outbox draining a backlog: queued operations of the signed-in scope sent one by
// one by NodeSyncService to a fake node backend on 127.0.0.1 that accepts every send, with the
// stored tokens in the platform's secure storage and the rows in a real database file. Prints the
// rows sent per second.
//
// With --history N: the outbox's own queries over N sent rows kept for good (a busy centre sends
// about 40,000 a year), against the same queries over an empty history. Prints milliseconds.
#include "bench_loop.h"
#include "bench_stats.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "core/app_config.h"
#include "backend/auth/token_store.h"
#include "backend/session/affiliation_store.h"
#include "backend/session/sync_scope.h"
#include "data/database/local_database.h"
#include "data/database/sqlite_database.h"
#include "platform/secure_storage.h"
#include "backend/sync/node_sync_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <cstdio>
#include <stdexcept>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int kDefaultOperations = 1000;
constexpr int kDefaultRuns = 5;
// Decides between "met" and "NOT met" in the printed line. A slower drain still ends with status
// 0.
constexpr double kGoalRowsPerSecond = 1000;

// Stands in for the service's reward recovery with a task that ends at once, so that no recovery
// work mixes with what is measured.
QCoro::Task<> noRecovery()
{
    co_return;
}

// A sync_queue row as the outbox writes it: the payload stamped with `scope`, the times given.
QVariantMap outboxRow(const QString &id, const QString &entityId, const QString &op, QJsonObject payload,
                      const QString &scope, const QString &status, qint64 at)
{
    // `payload` is the function's own copy, so the stamp does not reach the caller's object. A
    // `_syncScope` that is already there is replaced.
    payload.insert(QStringLiteral("_syncScope"), scope);
    return {{QStringLiteral("id"), id},
            {QStringLiteral("entity_type"), QStringLiteral("student")},
            {QStringLiteral("entity_id"), entityId},
            {QStringLiteral("op"), op},
            {QStringLiteral("payload_json"), QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact))},
            {QStringLiteral("status"), status},
            {QStringLiteral("created_at"), at},
            {QStringLiteral("updated_at"), at},
            {QStringLiteral("attempts"), 0}};
}

// One backlog row as the outbox itself writes it, stamped with `scope`. A mix of the operations
// a centre queues while offline.
QVariantMap backlogRow(int i, const QString &scope)
{
    // 25 learners and 4 operations share no factor, so within 100 consecutive rows each learner
    // gets each operation once. Row 13, for example, is learner-13 with 13 % 4 = 1, a
    // SAVE_SELECTED_FILE of S4.SPL.
    const QString learner = QStringLiteral("learner-%1").arg(i % 25);
    QString op;
    QJsonObject payload;
    switch (i % 4) {
    case 0:
        op = QStringLiteral("LESSON_COMPLETED");
        payload = {{"studentSlug", learner}, {"sessionId", QStringLiteral("session-%1").arg(i)}, {"result", QJsonObject{{"score", i % 100}}}};
        break;
    case 1:
        op = QStringLiteral("SAVE_SELECTED_FILE");
        payload = {{"feature", "spelling"}, {"fileName", QStringLiteral("S%1.SPL").arg(i % 9)}, {"language", "en"}, {"speedMs", 250}};
        break;
    case 2:
        op = QStringLiteral("XP_ADD");
        payload = {{"studentSlug", learner}, {"eventId", QStringLiteral("event-%1").arg(i)}, {"xp", 5}, {"reason", "lesson_complete"}};
        break;
    default:
        op = QStringLiteral("ROSTER_MOVE");
        payload = {{"studentSlug", learner}, {"studentId", i}, {"fromScheduleId", 7}, {"fromSlot", "08:00"},
                   {"toScheduleId", 9}, {"toSlot", "09:00"}};
    }
    // The row number makes the id unique within a backlog and sets each row's time one step after
    // the previous one, which gives the queue a definite order.
    return outboxRow(QStringLiteral("bench-%1").arg(i), learner, op, payload, scope, QStringLiteral("pending"),
                     1700000000000 + i);
}

// The parameters are taken by value because a coroutine keeps copies of those in its frame, while
// references could outlive what they point to. The rows go in one by one, but inside the caller's
// single transaction, so they share one commit.
QCoro::Task<> insertBacklogRows(SqliteTransaction transaction, int count, QString scope)
{
    for (int i = 0; i < count; ++i)
        co_await transaction.insert(QStringLiteral("sync_queue"), backlogRow(i, scope));
}

// Empties the table first: rows of an earlier run, sent or not, use the same `bench-` ids and
// would collide with the new ones or be counted with them.
QCoro::Task<> queueBacklog(SqliteDatabase db, int count, QString scope)
{
    co_await db.execute(QStringLiteral("DELETE FROM sync_queue"));
    co_await db.transaction([count, scope](SqliteTransaction transaction) { return insertBacklogRows(transaction, count, scope); });
}

// Secure values held in memory: shows what the outbox itself costs, without the keychain.
class MemorySecureStore : public SecureStoreBackend
{
public:
    // Service and key are joined with a slash into one hash key, the same way in all three
    // methods; a change in one has to be made in the others. An unknown key gives nullopt, not an
    // empty string.
    QCoro::Task<std::optional<QString>> read(QString service, QString key) override
    {
        const auto it = m_values.constFind(service + QLatin1Char('/') + key);
        co_return it == m_values.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    // Replaces a value already stored under the same service and key.
    QCoro::Task<> write(QString service, QString key, QString value) override
    {
        m_values.insert(service + QLatin1Char('/') + key, value);
        co_return;
    }
    // Removing a key that is not there does nothing.
    QCoro::Task<> remove(QString service, QString key) override
    {
        m_values.remove(service + QLatin1Char('/') + key);
        co_return;
    }

private:
    // The values last as long as this object and are never written to disk. The hash has no lock,
    // so calls must not overlap on different threads.
    QHash<QString, QString> m_values;
};

// Processor time of every thread of the process so far, in microseconds, and how often a thread
// of it went to sleep waiting (each such wait ends in a wake-up).
struct ProcessUsage
{
    double cpuMicros = 0;
    double waits = 0;
};

// The figures are totals since the process started, so a caller takes one reading before and one
// after and subtracts. User and system time are added: 2 s and 500,000 us count as 2,500,000 us.
// `ru_nvcsw` counts voluntary context switches, which are the waits.
ProcessUsage processUsage()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto micros = [](const timeval &t) { return double(t.tv_sec) * 1e6 + double(t.tv_usec); };
    return {micros(usage.ru_utime) + micros(usage.ru_stime), double(usage.ru_nvcsw)};
}

// Returns 2 so that main() can end with `return usage()`; a failed run ends with 1.
int usage()
{
    std::fprintf(stderr, "usage: bench_outbox [--operations N] [--runs N] [--memory-keychain] [--synchronous-off] [--history N]\n"
                         "  --memory-keychain  secure values in memory instead of the platform keychain\n"
                         "  --synchronous-off  database commits do not wait for the disk\n"
                         "  --history N        time the outbox's queries over N sent rows instead of draining\n");
    return 2;
}

// One sent row of a centre's year: lesson completions, XP, home task completions, settings saves
// and timetable days, as the outbox keeps them once they are done.
QVariantMap historyRow(int i, const QString &scope)
{
    // 120 is a multiple of 5, so the learner fixes the kind of row: learner-3 gets settings saves
    // and nothing else, because i % 120 = 3 implies i % 5 = 3. The settings query in
    // runHistoryBench() asks for learner-3 and depends on this.
    const QString learner = QStringLiteral("learner-%1").arg(i % 120);
    QString op;
    QString entityId = learner;
    QJsonObject payload;
    switch (i % 5) {
    case 0:
        op = QStringLiteral("LESSON_COMPLETED");
        entityId = learner + QStringLiteral(":session-%1").arg(i);
        payload = {{"studentSlug", learner},
                   {"sessionId", QStringLiteral("session-%1").arg(i)},
                   {"result", QJsonObject{{"score", i % 100}, {"story", "THE_RED_KITE"}, {"sections", QJsonArray{"eyes", "reading", "spelling", "ticket"}},
                                          {"readingWpm", 92}, {"accuracy", 87}, {"durationSeconds", 1260}}}};
        break;
    case 1:
        op = QStringLiteral("XP_ADD");
        // `i - 1` is the lesson completion just before this row, so the XP names a session that
        // exists in the history.
        payload = {{"studentSlug", learner}, {"sessionId", QStringLiteral("session-%1").arg(i - 1)}, {"xp", 40}, {"reason", "lesson_complete"}};
        break;
    case 2:
        op = QStringLiteral("CATCHUP_COMPLETE");
        // Assignment numbers are row numbers that leave 2 when divided by 5: 2, 7, 12 and so on.
        // The home task queries build their ids by the same rule, and would miss these rows if the
        // case order changed.
        entityId = QStringLiteral("assignment-%1").arg(i);
        payload = {{"assignmentId", entityId}, {"result", QJsonObject{{"studentSlug", learner}, {"target", "home"}, {"durationSeconds", 900}}}};
        break;
    case 3:
        op = QStringLiteral("SAVE_STUDENT_SETTINGS");
        payload = {{"level", i % 13}, {"story", "THE_RED_KITE"}, {"lessonSections", QJsonArray{"eyes", "reading", "spelling"}},
                   {"narrationEnabled", true}, {"_settingsUpdatedAtMs", qint64(1700000000000) + i}};
        break;
    default:
        op = QStringLiteral("SCHEDULE_SYNC_DAY");
        entityId = QStringLiteral("bench-centre|2026-%1|room-1").arg(i % 365);
        // The day stays between 1 and 28, so the date is valid in any month; row 4 gives
        // 2025-05-05.
        payload = {{"day", QStringLiteral("2025-%1-%2").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0'))},
                   {"franchiseId", "bench-centre"}, {"teachingSpaceSlug", "room-1"},
                   {"rows", QJsonArray{QJsonObject{{"slot", "08:00"}, {"studentSlug", learner}}}}};
    }
    // The cast to qint64 comes before the multiplication because the product passes the int range
    // from row 35,792 on, and a history of 40,000 rows goes beyond that. Status "done" keeps these
    // rows out of what is left to send.
    return outboxRow(QStringLiteral("history-%1").arg(i), entityId, op, payload, scope, QStringLiteral("done"),
                     1700000000000 + qint64(i) * 60000);
}

// Replaces the whole table with `count` sent rows in one transaction. A count of 0 leaves it
// empty, which gives the baseline column.
QCoro::Task<> fillHistory(SqliteDatabase db, int count, QString scope)
{
    co_await db.execute(QStringLiteral("DELETE FROM sync_queue"));
    QList<QVariantMap> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows.append(historyRow(i, scope));
    co_await db.transaction([rows](SqliteTransaction transaction) -> QCoro::Task<> {
        co_await transaction.insertAll(QStringLiteral("sync_queue"), rows);
    });
}

// Median milliseconds of `runs` calls of `call`.
template<typename Call>
double medianMs(int runs, Call call)
{
    // `call` has to block until its work is done, or just the start of it is timed. Nothing is
    // reset between calls, so each one sees what the previous one left behind. A slow first call
    // is kept among the samples, but the median gives it little weight.
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        call();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return bench_stats::median(times);
}

int runHistoryBench(int historyRows, int runs)
{
    // The in-memory store is used here whatever the command line says, and it has to be in place
    // before the token is saved.
    SecureStorage::setDefaultBackendForTesting(std::make_shared<MemorySecureStore>());
    FakeBackend cloud;
    cloud.route("", QStringLiteral("/v1/app/*"), FakeReply::json(QJsonObject{{"ok", true}}));
    AppConfig::Values config = AppConfig::values();
    config.cloudApiOrigin = cloud.baseUrl().toString();
    AppConfig::setForTesting(config);
    DatabaseFixture fixture;
    SqliteDatabase db = bench_loop::run(LocalDatabase::instance().database());
    // The token and the affiliation are stored before the scope is asked for, since the scope is
    // resolved from the stored sign-in state.
    bench_loop::run(TokenStore().saveToken(identityJwt(QStringLiteral("bench-user"), QStringLiteral("bench-tenant"),
                                                        QStringLiteral("bench-centre"))));
    bench_loop::run(AffiliationStore().setAffiliated(true));
    const std::optional<QString> scope = bench_loop::run(resolveCurrentSyncScope());
    if (!scope)
        throw std::runtime_error("no sync scope for the stored token");
    NodeSyncService::Options options;
    options.rewardRecovery = [] { return noRecovery(); };
    NodeSyncService::resetForTesting(options);
    // The reference is taken after the reset, so that it is the service with the options above.
    NodeSyncService &outbox = NodeSyncService::instance();

    // The ids are 485 * i + 2: assignment-2, assignment-487 and so on up to assignment-9217. All
    // leave 2 when divided by 5, so they name home task rows; a history of 9,217 rows or fewer
    // does not hold all twenty.
    QSet<QString> twentyTasks;
    for (int i = 0; i < 20; ++i)
        twentyTasks.insert(QStringLiteral("assignment-%1").arg(5 * i * 97 + 2));
    // The same four values as in history row 3 (level 3 % 13 = 3). Together with learner-3 and the
    // time 1700000000003 in the query below they describe that row exactly, so the full table has
    // a match to find.
    const QJsonObject settings{{"level", 3}, {"story", "THE_RED_KITE"}, {"lessonSections", QJsonArray{"eyes", "reading", "spelling"}},
                               {"narrationEnabled", true}};

    std::printf("bench_outbox --history: the outbox's queries over sent rows kept for good; median of %d calls each, "
                "in milliseconds\nload average at start: %s\n\n",
                runs, qPrintable(bench_stats::loadAverage()));
    std::printf("%-52s %12s %12s\n", "query", "0 rows", QStringLiteral("%1 rows").arg(historyRows).toUtf8().constData());
    struct Line
    {
        const char *name;
        double empty = 0;
        double full = 0;
    };
    // The order is tied to the numbers passed to record() below: a line inserted here shifts the
    // results of those after it unless the numbers change too.
    std::vector<Line> lines{{"homeLessonSubmission (one home task)"},
                            {"homeLessonSubmissions (20 home tasks)"},
                            {"hasScopedSettingsRevision"},
                            {"hasPendingSchedule"},
                            {"drainPending (nothing left to send)"},
                            {"sendOrQueue SAVE_STUDENT_SETTINGS (offline, queued)"}};
    // The empty table comes first, then the full one; fillHistory() also clears what the previous
    // pass left queued.
    for (const int size : {0, historyRows}) {
        bench_loop::run(fillHistory(db, size, *scope));
        // Refreshes SQLite's statistics after the table's size has changed, so that the query
        // plans are chosen for the rows now in it.
        bench_loop::run(db.execute(QStringLiteral("ANALYZE")));
        // A size of 0 selects the first column. main() calls this function with a positive
        // history, so the two passes never write to the same column.
        const auto record = [&](size_t line, double ms) { (size == 0 ? lines[line].empty : lines[line].full) = ms; };
        // Integer division rounds half the size down to a multiple of 5, and adding 2 makes it a
        // home task row from the middle of the history: 40000 gives 20000 / 5 * 5 + 2 = 20002.
        // With 0 rows it asks for assignment-2, which is not there.
        record(0, medianMs(runs, [&] { bench_loop::run(outbox.homeLessonSubmission(QStringLiteral("assignment-%1").arg(size / 2 / 5 * 5 + 2))); }));
        record(1, medianMs(runs, [&] { bench_loop::run(outbox.homeLessonSubmissions(twentyTasks)); }));
        record(2, medianMs(runs, [&] {
                   bench_loop::run(outbox.hasScopedSettingsRevision(*scope, settings, QStringLiteral("learner-3"), 1700000000003));
               }));
        record(3, medianMs(runs, [&] { bench_loop::run(outbox.hasPendingSchedule(QStringLiteral("2025-06-09"), QStringLiteral("bench-centre"))); }));
        // Has to run before the sendOrQueue line, which leaves a pending row behind; after it
        // there would be something left to send.
        record(4, medianMs(runs, [&] { bench_loop::run(outbox.drainPending(50)); }));
        // The backend is closed for this one: the row stays queued and the next call replaces it.
        AppConfig::Values closed = config;
        closed.cloudApiOrigin = FakeBackend::refusedUrl().toString();
        AppConfig::setForTesting(closed);
        record(5, medianMs(runs, [&] {
                   bench_loop::run(outbox.sendOrQueue(QStringLiteral("learner-7"), QStringLiteral("student"),
                                                      QStringLiteral("SAVE_STUDENT_SETTINGS"), settings, false));
               }));
        // Opens the backend again, since the next pass drains against it.
        AppConfig::setForTesting(config);
    }
    for (const Line &line : lines)
        std::printf("%-52s %12.2f %12.2f\n", line.name, line.empty, line.full);
    // `size` holds a number of pages, not bytes. Multiplied by the page size it gives the file's
    // size: 5,000 pages of 4,096 bytes print as 20.5 MB.
    const QList<QVariantMap> size = bench_loop::run(db.rawQuery(QStringLiteral("PRAGMA page_count")));
    const QList<QVariantMap> pageSize = bench_loop::run(db.rawQuery(QStringLiteral("PRAGMA page_size")));
    std::printf("\ndatabase file with %d sent rows: %.1f MB\n", historyRows,
                size.value(0).value(QStringLiteral("page_count")).toDouble() * pageSize.value(0).value(QStringLiteral("page_size")).toDouble()
                    / 1e6);
    std::printf("load average at end: %s\n", qPrintable(bench_stats::loadAverage()));
    return 0;
}

int runBench(int operations, int runs, bool memoryKeychain, bool synchronousOff)
{
    // Has to happen before the token is saved below. Without the flag the platform's own store
    // stays in use.
    if (memoryKeychain)
        SecureStorage::setDefaultBackendForTesting(std::make_shared<MemorySecureStore>());
    FakeBackend cloud;
    cloud.route("", QStringLiteral("/v1/app/*"), FakeReply::json(QJsonObject{{"ok", true}}));
    AppConfig::Values config = AppConfig::values();
    config.cloudApiOrigin = cloud.baseUrl().toString();
    AppConfig::setForTesting(config);

    // Declared after the fake backend and therefore destroyed before it, also when an exception
    // leaves the function.
    DatabaseFixture fixture;
    SqliteDatabase db = bench_loop::run(LocalDatabase::instance().database());
    // SQLite keeps this setting per connection, so it is made on the opened database, before any
    // timed run.
    if (synchronousOff)
        bench_loop::run(db.execute(QStringLiteral("PRAGMA synchronous = OFF")));

    // A centre account of a family affiliated with its centre: the outbox sends its rows.
    const QString token = identityJwt(QStringLiteral("bench-user"), QStringLiteral("bench-tenant"), QStringLiteral("bench-centre"));
    // Any failure to store the token is turned into a message that says how to run the benchmark.
    // describeError() needs the exception still being handled, so it is called inside the catch
    // block.
    try {
        bench_loop::run(TokenStore().saveToken(token));
    } catch (...) {
        throw std::runtime_error(("the secure storage cannot store the sign-in token (" + describeError(std::current_exception())
                                  + "); run the benchmark through bench/run-bench.sh, which starts a private keyring")
                                     .toStdString());
    }
    // A write that raised no error does not prove that the value can be read back. A missing token
    // is an empty optional, which also compares unequal and ends the run here.
    if (bench_loop::run(TokenStore().readToken()) != token)
        throw std::runtime_error("the secure storage does not give the sign-in token back; run the benchmark through "
                                 "bench/run-bench.sh, which starts a private keyring");
    bench_loop::run(AffiliationStore().setAffiliated(true));
    const std::optional<QString> scope = bench_loop::run(resolveCurrentSyncScope());
    if (!scope)
        throw std::runtime_error("no sync scope for the stored token");

    NodeSyncService::Options options;
    options.rewardRecovery = [] { return noRecovery(); };
    NodeSyncService::resetForTesting(options);

    std::printf("bench_outbox: %d queued operations (lesson completions, file choices, XP, roster moves) drained by "
                "NodeSyncService to a fake node backend on 127.0.0.1; median of %d runs\n",
                operations, runs);
    std::printf("secure storage: %s; database: %s\n", memoryKeychain ? "in memory (--memory-keychain)" : "the platform keychain",
                synchronousOff ? "commits do not wait for the disk (--synchronous-off)" : "the app's own durability, every commit waits for the disk");
    std::printf("load average at start: %s\n", qPrintable(bench_stats::loadAverage()));
    // Redirected output is buffered while the progress lines go to stderr, so the header is
    // flushed to appear before them.
    std::fflush(stdout);

    std::vector<double> rates;
    std::vector<double> cpuPerRow;
    std::vector<double> waitsPerRow;
    for (int run = 0; run < runs; ++run) {
        // Each run gets a fresh backlog, since the previous drain marked its rows as done. This
        // and the reset of the backend stay outside the timer.
        bench_loop::run(queueBacklog(db, operations, *scope));
        // The check after the drain compares the requests received with one run's operations, so
        // the count has to start from zero each time.
        cloud.reset();
        QElapsedTimer timer;
        // Read before the timer starts, and again after the elapsed time has been taken, so the
        // readings themselves do not count as drain time.
        const ProcessUsage before = processUsage();
        timer.start();
        // One call is expected to send the whole backlog; anything it leaves makes the check below
        // throw.
        bench_loop::run(NodeSyncService::instance().drainPending(operations));
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        const ProcessUsage after = processUsage();
        cpuPerRow.push_back((after.cpuMicros - before.cpuMicros) / operations);
        waitsPerRow.push_back((after.waits - before.waits) / operations);

        // An aggregate without GROUP BY gives one row even when nothing matches: then `unsent` is
        // 0 and `error` is null, which reads as an empty string.
        const QList<QVariantMap> left = bench_loop::run(db.rawQuery(
            QStringLiteral("SELECT COUNT(*) AS unsent, MAX(last_error) AS error FROM sync_queue WHERE status <> 'done'")));
        const int unsent = left.value(0).value(QStringLiteral("unsent")).toInt();
        // Both conditions are needed. All rows can be done although some were sent twice: 1,000
        // rows with 1,001 requests fail on the second condition, and a rate from such a run would
        // mislead.
        if (unsent != 0 || cloud.requests().size() != operations)
            throw std::runtime_error(QStringLiteral("the drain left %1 of %2 operations unsent and the backend received %3 "
                                                    "requests (last error: %4)")
                                         .arg(unsent)
                                         .arg(operations)
                                         .arg(cloud.requests().size())
                                         .arg(left.value(0).value(QStringLiteral("error")).toString())
                                         .toStdString());
        rates.push_back(operations / seconds);
        std::fprintf(stderr, "run %d of %d: %.0f rows/s, per row %.0f us of processor time and %.1f thread wake-ups\n", run + 1,
                     runs, rates.back(), cpuPerRow.back(), waitsPerRow.back());
    }

    const double median = bench_stats::median(rates);
    std::printf("\noutbox drain: %.0f rows/s (median; goal: at least %.0f rows/s, %s)\n", median, kGoalRowsPerSecond,
                median >= kGoalRowsPerSecond ? "met" : "NOT met");
    // Processor time, all threads of the process together (the fake backend's included): less
    // swayed by other work on the machine than the rate.
    std::printf("per row: %.0f us of processor time, %.1f thread wake-ups (medians)\n", bench_stats::median(cpuPerRow),
                bench_stats::median(waitsPerRow));
    std::printf("load average at end: %s\n", qPrintable(bench_stats::loadAverage()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    int operations = kDefaultOperations;
    int runs = kDefaultRuns;
    bool memoryKeychain = false;
    bool synchronousOff = false;
    int history = 0;
    // An option with a value is accepted if another argument follows, and `++i` consumes that
    // argument. As the last word, `--runs` falls through to usage(), as does an unknown option.
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--operations" && i + 1 < argc)
            operations = QByteArray(argv[++i]).toInt();
        else if (arg == "--runs" && i + 1 < argc)
            runs = QByteArray(argv[++i]).toInt();
        else if (arg == "--memory-keychain")
            memoryKeychain = true;
        else if (arg == "--synchronous-off")
            synchronousOff = true;
        else if (arg == "--history" && i + 1 < argc)
            history = QByteArray(argv[++i]).toInt();
        else
            return usage();
    }
    // Text that is not a number becomes 0 and is caught here as well. Later code divides by
    // `operations` and takes medians that need at least one run.
    if (operations < 1 || runs < 1)
        return usage();

    // Built before the application object, with afterApplication() called once that exists; keep
    // this order.
    TestEnvironment environment("bench_outbox");
    QCoreApplication app(argc, argv);
    environment.afterApplication();
    // The outbox logs every row it sends; the benchmark's own lines are what matters here.
    QLoggingCategory::setFilterRules(QStringLiteral("kestrova.*.debug=false\nkestrova.*.info=false"));
    int status = 1;
    try {
        // With a history the operations count and the two storage flags have no effect, as
        // runHistoryBench() does not receive them.
        status = history > 0 ? runHistoryBench(history, runs) : runBench(operations, runs, memoryKeychain, synchronousOff);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_outbox: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "bench_outbox: %s\n", qPrintable(describeError(std::current_exception())));
    }
    // Reached after success and failure alike. The fake backend and the database fixture are
    // destroyed by then, while the application object still exists.
    TestEnvironment::settle();
    return status;
}
