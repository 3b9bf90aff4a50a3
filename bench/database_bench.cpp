// The database path as the app uses it (LocalDatabase's handle and SqliteDatabase, every statement a
// job of the SQLite worker thread) against the same statements through SQLite's C API on another
// file in the same folder: result rows inserted in one transaction, one row per transaction, and
// read back. Prints rows/s for both and the ratio.
#include "bench_loop.h"
#include "bench_result.h"
#include "bench_stats.h"
#include "database_fixture.h"
#include "test_environment.h"

#include "data/database/local_database.h"
#include "data/database/result_rows.h"
#include "data/database/sqlite_database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QLoggingCategory>
#include <QVariantMap>

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace {

constexpr int kDefaultRows = 10000;
constexpr int kDefaultRuns = 5;
const QString kTable = QStringLiteral("results");
// All rows belong to this one learner, so reading the learner back must return as many rows as
// were inserted; runBench checks that.
const QString kLearner = QStringLiteral("learner-bench");
// The read the app makes of a learner's results (ResultRows::getAllResultsBySlug).
const QString kReadSql = QStringLiteral("SELECT * FROM results WHERE student_slug = ? ORDER BY datetime(date_taken) DESC");

using Rows = std::shared_ptr<const QList<QVariantMap>>;

// The list is shared and const, so coroutines and lambdas copy a pointer and not the rows. Values
// follow from the index: row 3661 has 9 correct answers, a score of 90 and the date
// 2025-03-22T01:01:01.000.
Rows makeRows(int count)
{
    static const QStringList types{QStringLiteral("comprehension"), QStringLiteral("spelling"),
                                   QStringLiteral("perceptual_spelling"), QStringLiteral("lesson_done")};
    auto rows = std::make_shared<QList<QVariantMap>>();
    rows->reserve(count);
    for (int i = 0; i < count; ++i) {
        rows->append(QVariantMap{
            {QStringLiteral("student_slug"), kLearner},
            {QStringLiteral("story"), QStringLiteral("LEVEL%1 Story %2").arg(i % 12 + 1).arg(i % 40)},
            {QStringLiteral("total_questions"), 10},
            {QStringLiteral("correct_answers"), i % 11},
            {QStringLiteral("score"), (i % 11) * 10.0},
            {QStringLiteral("date_taken"), QStringLiteral("2025-03-%1T%2:%3:%4.000")
                                               .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
                                               .arg(i / 3600 % 24, 2, 10, QLatin1Char('0'))
                                               .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                                               .arg(i % 60, 2, 10, QLatin1Char('0'))},
            {QStringLiteral("session_id"), QStringLiteral("session-%1").arg(i / 4)},
            {QStringLiteral("reading_wpm"), 80.0 + i % 50},
            {QStringLiteral("wpm"), 70.5 + i % 30},
            {QStringLiteral("lpm"), 12.25 + i % 7},
            {QStringLiteral("type"), types.at(i % types.size())},
        });
    }
    return rows;
}

// ---- The project's path ----

// The app's batched writes: every row of the transaction in one trip to the worker.
QCoro::Task<> insertRowsInto(SqliteTransaction transaction, Rows rows)
{
    // The coroutine's frame holds its own copy of the shared pointer, which keeps the list alive
    // while the insert is awaited.
    co_await transaction.insertAll(kTable, *rows);
}

// The same transaction with one awaited insert per row, one trip to the worker each.
QCoro::Task<> insertRowsOneByOne(SqliteTransaction transaction, Rows rows)
{
    for (const QVariantMap &row : *rows)
        co_await transaction.insert(kTable, row);
}

// Takes the row by value, because the task may outlive the lambda that starts it and the row is
// moved on into the insert.
QCoro::Task<> insertOneInto(SqliteTransaction transaction, QVariantMap row)
{
    co_await transaction.insert(kTable, std::move(row));
}

// The lambda is not a coroutine itself; it returns the task of insertRowsInto, which has its own
// copies of both arguments. The task therefore does not depend on the lambda's captures staying
// alive.
QCoro::Task<> projectInsertBatched(SqliteDatabase db, Rows rows)
{
    co_await db.transaction([rows](SqliteTransaction transaction) { return insertRowsInto(transaction, rows); });
}

QCoro::Task<> projectInsertAwaitingEach(SqliteDatabase db, Rows rows)
{
    co_await db.transaction([rows](SqliteTransaction transaction) { return insertRowsOneByOne(transaction, rows); });
}

// Each transaction is awaited before the next one starts, so n rows cost n commits in sequence.
QCoro::Task<> projectInsertEach(SqliteDatabase db, Rows rows)
{
    for (const QVariantMap &row : *rows)
        co_await db.transaction([row](SqliteTransaction transaction) { return insertOneInto(transaction, row); });
}

// Goes through the app's own query method, so the time includes turning the result into variant
// maps. Only the count is returned, for the check in runBench.
QCoro::Task<qsizetype> projectRead()
{
    const QList<QVariantMap> rows = co_await ResultRows::getAllResultsBySlug(kLearner);
    co_return rows.size();
}

// ---- The C API ----

using CValue = std::variant<std::monostate, sqlite3_int64, double, std::string>;

// Owns one connection and every statement prepared on it. Each failing SQLite call made while
// working ends in a std::runtime_error, which main prints.
class CDatabase
{
public:
    explicit CDatabase(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            fail("open");
    }
    ~CDatabase()
    {
        // Statements go first: sqlite3_close refuses with SQLITE_BUSY while any statement of the
        // connection is still open.
        for (sqlite3_stmt *statement : m_statements)
            sqlite3_finalize(statement);
        sqlite3_close(m_db);
    }
    // A copy would finalize the same statements and close the same connection a second time.
    CDatabase(const CDatabase &) = delete;
    CDatabase &operator=(const CDatabase &) = delete;

    void exec(const QString &sql)
    {
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql);
    }

    // Compiled once and reused, as a C program would.
    sqlite3_stmt *prepare(const QString &sql)
    {
        sqlite3_stmt *statement = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK)
            fail(sql);
        // The object keeps ownership; callers get a pointer that is valid until the CDatabase is
        // destroyed and must not finalize it.
        m_statements.push_back(statement);
        return statement;
    }

    // The index counts from 1, as SQLite's parameters do. Integers and doubles keep their type and
    // everything else is bound as UTF-8 text, which covers makeRows: its values are int, double or
    // QString.
    void bind(sqlite3_stmt *statement, int index, const QVariant &value)
    {
        int status = SQLITE_OK;
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
            status = sqlite3_bind_int64(statement, index, value.toLongLong());
            break;
        case QMetaType::Double:
            status = sqlite3_bind_double(statement, index, value.toDouble());
            break;
        default: {
            const QByteArray text = value.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy, needed because the byte array is
            // gone before the statement is stepped.
            status = sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        }
        if (status != SQLITE_OK)
            fail(QStringLiteral("bind"));
    }

    // For statements that return no rows: a row counts as a failure too, since only SQLITE_DONE is
    // accepted.
    void run(sqlite3_stmt *statement)
    {
        if (sqlite3_step(statement) != SQLITE_DONE)
            fail(QString::fromUtf8(sqlite3_sql(statement)));
        // A statement must be reset before it can be bound or run again. Resetting keeps the old
        // values, so they are cleared separately.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }

    // Copies every cell into a value of its own, because SQLite's column pointers last only until
    // the next step. The C side thus also pays for building a complete result, as the app does.
    std::vector<std::vector<CValue>> rows(sqlite3_stmt *statement)
    {
        std::vector<std::vector<CValue>> out;
        int status;
        while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(statement);
            std::vector<CValue> row;
            row.reserve(columns);
            for (int i = 0; i < columns; ++i) {
                switch (sqlite3_column_type(statement, i)) {
                case SQLITE_INTEGER:
                    row.emplace_back(sqlite3_column_int64(statement, i));
                    break;
                case SQLITE_FLOAT:
                    row.emplace_back(sqlite3_column_double(statement, i));
                    break;
                case SQLITE_NULL:
                    row.emplace_back(std::monostate());
                    break;
                default:
                    // The length comes from SQLite and not from a terminating zero, so text with a
                    // zero byte inside would be kept whole.
                    row.emplace_back(std::string(reinterpret_cast<const char *>(sqlite3_column_text(statement, i)),
                                                 size_t(sqlite3_column_bytes(statement, i))));
                }
            }
            out.push_back(std::move(row));
        }
        // The loop also ends on an error, which must not pass for a shorter result.
        if (status != SQLITE_DONE)
            fail(QString::fromUtf8(sqlite3_sql(statement)));
        // Without the reset, binding the learner again in the next run would fail with
        // SQLITE_MISUSE.
        sqlite3_reset(statement);
        return out;
    }

private:
    // Reads the connection's latest error message, so it has to run before any other call on that
    // connection.
    [[noreturn]] void fail(const QString &what)
    {
        throw std::runtime_error((what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(m_db))).toStdString());
    }

    sqlite3 *m_db = nullptr;
    std::vector<sqlite3_stmt *> m_statements;
};

// The statement text SqliteExecutor::insert builds for `row`: the same SQL on both sides.
QString insertSqlFor(const QVariantMap &row)
{
    // A QVariantMap iterates in key order, so correct_answers is the first column and wpm the last
    // of eleven. bindRow walks the map the same way, which is what pairs each value with its
    // column. One statement fits all rows because they all have the same keys.
    QStringList columns;
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        columns.append(quoteSqlIdentifier(it.key()));
    return QStringLiteral("INSERT INTO ") + quoteSqlIdentifier(kTable) + QStringLiteral(" (") + columns.join(QStringLiteral(", "))
        + QStringLiteral(") VALUES (") + sqlPlaceholders(row.size()) + QLatin1Char(')');
}

void bindRow(CDatabase &db, sqlite3_stmt *insert, const QVariantMap &row)
{
    int index = 1;
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        db.bind(insert, index++, it.value());
}

// ---- Measuring ----

double secondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

// Both lists hold seconds, one entry per run. The goal is the highest accepted ratio of the app's
// time to the C API's; 0 means that there is none.
struct Case
{
    const char *name;
    double goal;
    std::vector<double> project;
    std::vector<double> direct;
};

int usage()
{
    std::fprintf(stderr, "usage: bench_database [--rows N] [--runs N] [--durable]\n"
                         "  --durable  keep the app's own durability (every commit waits for the disk)\n");
    return 2;
}

int runBench(int rowCount, int runs, bool durable)
{
    DatabaseFixture fixture;
    // The open as a start runs it: a new file first, then the same file again (every schema step
    // runs each time).
    const double newFileOpen = secondsOf([] { bench_loop::run(LocalDatabase::instance().database()); });
    std::vector<double> reopens;
    for (int run = 0; run < runs; ++run) {
        // The reset stays outside the timer, so only the open is measured.
        bench_loop::run(LocalDatabase::resetForTesting());
        reopens.push_back(secondsOf([] { bench_loop::run(LocalDatabase::instance().database()); }));
    }
    SqliteDatabase db = bench_loop::run(LocalDatabase::instance().database());
    // The app's journal mode is read and not assumed, so that the second file can be given the
    // same one.
    const QString journalMode = bench_loop::run(db.rawQuery(QStringLiteral("PRAGMA journal_mode"))).value(0).value(QStringLiteral("journal_mode")).toString();
    if (!durable)
        bench_loop::run(db.execute(QStringLiteral("PRAGMA synchronous = OFF")));
    static const QStringList synchronousNames{QStringLiteral("OFF"), QStringLiteral("NORMAL"), QStringLiteral("FULL"),
                                              QStringLiteral("EXTRA")};
    const int synchronousLevel =
        bench_loop::run(db.rawQuery(QStringLiteral("PRAGMA synchronous"))).value(0).value(QStringLiteral("synchronous")).toInt();
    const QString synchronous = synchronousNames.value(synchronousLevel, QString::number(synchronousLevel));

    // Lies in the fixture's folder and gets the app's journal mode, synchronous level, table and
    // indexes, so that the two sides differ only in the path the statements take.
    CDatabase direct(fixture.directory() + QStringLiteral("/c_api.db"));
    direct.exec(QStringLiteral("PRAGMA journal_mode = ") + journalMode);
    direct.exec(QStringLiteral("PRAGMA synchronous = ") + synchronous);
    // The app's own table and indexes, as its schema created them.
    const QList<QVariantMap> schema = bench_loop::run(db.rawQuery(
        QStringLiteral("SELECT sql FROM sqlite_master WHERE tbl_name = ? AND sql IS NOT NULL ORDER BY type = 'index', name"), {kTable}));
    // The query sorts the table before its indexes, since type = 'index' is 0 for a table and 1
    // for an index; an index cannot be created before its table. Indexes that SQLite makes itself
    // have no SQL text and come with the table.
    for (const QVariantMap &entry : schema)
        direct.exec(entry.value(QStringLiteral("sql")).toString());

    const Rows rows = makeRows(rowCount);
    // The first row must exist here; main rejects a row count below 1.
    sqlite3_stmt *insert = direct.prepare(insertSqlFor(rows->constFirst()));
    // BEGIN and COMMIT are prepared as well, so the case with one transaction per row does not
    // compile them again each time.
    sqlite3_stmt *begin = direct.prepare(QStringLiteral("BEGIN"));
    sqlite3_stmt *commit = direct.prepare(QStringLiteral("COMMIT"));
    sqlite3_stmt *read = direct.prepare(kReadSql);

    std::printf("bench_database: %d result rows, median of %d runs; journal_mode=%s, synchronous=%s on both files%s\n",
                rowCount, runs, qPrintable(journalMode), qPrintable(synchronous),
                durable ? " (--durable: the app's own, every commit waits for the disk)" : " (without --durable: commits do not wait for the disk)");
    std::printf("load average at start: %s\n", qPrintable(bench_stats::loadAverage()));
    std::printf("open (no goal): new file %.1f ms, existing file %.1f ms (median)\n", newFileOpen * 1e3,
                bench_stats::median(reopens) * 1e3);
    std::fflush(stdout);

    Case batched{"insert, one transaction", 2.0, {}, {}};
    Case each{"insert, one row per transaction", 3.0, {}, {}};
    // No goal: a body that awaits each of many inserts pays one worker trip per row.
    Case awaited{"insert, one transaction, each awaited", 0.0, {}, {}};
    Case reads{"read back", 2.0, {}, {}};
    for (int run = 0; run < runs; ++run) {
        // Both tables are emptied outside the timers, so each run inserts into empty tables and
        // not into growing ones.
        bench_loop::run(db.execute(QStringLiteral("DELETE FROM results")));
        direct.exec(QStringLiteral("DELETE FROM results"));
        batched.project.push_back(secondsOf([&] { bench_loop::run(projectInsertBatched(db, rows)); }));
        batched.direct.push_back(secondsOf([&] {
            direct.run(begin);
            for (const QVariantMap &row : *rows) {
                bindRow(direct, insert, row);
                direct.run(insert);
            }
            direct.run(commit);
        }));

        // Only the app's table is emptied. The C API's rows from the batched insert stay, because
        // the read below needs a full table on both sides.
        bench_loop::run(db.execute(QStringLiteral("DELETE FROM results")));
        awaited.project.push_back(secondsOf([&] { bench_loop::run(projectInsertAwaitingEach(db, rows)); }));
        // The C side has no worker to wait for, so its batched time serves as the comparison for
        // this case too.
        awaited.direct.push_back(batched.direct.back());

        qsizetype projectRead = 0;
        size_t directRead = 0;
        // The leading :: is needed because the local counter hides the function of the same name.
        reads.project.push_back(secondsOf([&] { projectRead = bench_loop::run(::projectRead()); }));
        reads.direct.push_back(secondsOf([&] {
            direct.bind(read, 1, kLearner);
            directRead = direct.rows(read).size();
        }));
        // A read that returns too few or too many rows would make the times meaningless, so the
        // whole benchmark stops.
        if (projectRead != rowCount || directRead != size_t(rowCount))
            throw std::runtime_error(QStringLiteral("read back %1 rows through the app and %2 through the C API, not %3")
                                         .arg(projectRead).arg(directRead).arg(rowCount).toStdString());

        bench_loop::run(db.execute(QStringLiteral("DELETE FROM results")));
        direct.exec(QStringLiteral("DELETE FROM results"));
        each.project.push_back(secondsOf([&] { bench_loop::run(projectInsertEach(db, rows)); }));
        each.direct.push_back(secondsOf([&] {
            for (const QVariantMap &row : *rows) {
                direct.run(begin);
                bindRow(direct, insert, row);
                direct.run(insert);
                direct.run(commit);
            }
        }));
        // Progress goes to stderr, so the results on stdout stay free of it.
        std::fprintf(stderr, "run %d of %d done\n", run + 1, runs);
    }

    std::printf("\n%-38s %14s %14s %8s %8s\n", "", "app rows/s", "C API rows/s", "ratio", "goal");
    for (const Case *c : {&batched, &each, &reads, &awaited}) {
        const double project = bench_stats::median(c->project);
        const double direct = bench_stats::median(c->direct);
        // With 10,000 rows, medians of 0.05 s for the app and 0.025 s for the C API print as
        // 200000 and 400000 rows/s and a ratio of 2.00x, which still meets a goal of 2.0.
        const double ratio = project / direct;
        if (c->goal > 0)
            std::printf("%-38s %14.0f %14.0f %7.2fx %7.1fx %s\n", c->name, rowCount / project, rowCount / direct, ratio, c->goal,
                        ratio <= c->goal ? "met" : "NOT met");
        else
            std::printf("%-38s %14.0f %14.0f %7.2fx %8s\n", c->name, rowCount / project, rowCount / direct, ratio, "-");
    }
    std::printf("(ratio: the app's time over the C API's time, medians)\nload average at end: %s\n",
                qPrintable(bench_stats::loadAverage()));
    // The same verdicts as bench/run-all.sh collects them (the ratio, against its goal).
    const QString load = bench_stats::loadAverage();
    // The awaited case is left out here because it has no goal to be judged against.
    for (const Case *c : {&batched, &each, &reads}) {
        const double ratio = bench_stats::median(c->project) / bench_stats::median(c->direct);
        bench_result::line(QStringLiteral("bench_database"), QString::fromLatin1(c->name), ratio, QStringLiteral("x"), c->goal,
                           ratio <= c->goal, 0, load);
    }
    // A missed goal does not change the exit status; it shows only in the printed verdicts.
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    int rowCount = kDefaultRows;
    int runs = kDefaultRuns;
    bool durable = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        // An option that needs a value but comes last matches no branch and ends in the usage
        // text.
        if (arg == "--rows" && i + 1 < argc)
            rowCount = QByteArray(argv[++i]).toInt();
        else if (arg == "--runs" && i + 1 < argc)
            runs = QByteArray(argv[++i]).toInt();
        else if (arg == "--durable")
            durable = true;
        else
            return usage();
    }
    // toInt gives 0 for text that is not a number, so "--rows abc" is turned away here as well.
    if (rowCount < 1 || runs < 1)
        return usage();

    TestEnvironment environment("bench_database");
    QCoreApplication app(argc, argv);
    environment.afterApplication();
    QLoggingCategory::setFilterRules(QStringLiteral("kestrova.*.debug=false\nkestrova.*.info=false"));
    // Errors derived from std::exception carry their own text. Others are described from the
    // current exception, which exists only inside the handler. Both paths end in exit status 1,
    // while wrong arguments give 2.
    try {
        return runBench(rowCount, runs, durable);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_database: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "bench_database: the database path failed: %s\n",
                     qPrintable(describeError(std::current_exception())));
    }
    return 1;
}
