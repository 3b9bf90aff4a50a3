// The weekly roster store on a real file holding two years of a three-space centre (weekdays ×
// 3 spaces × 13 slots × 8 learners, a marker per date and space): the read of one date, and one
// transaction shaped like a slot save (materialize, delete and insert ten rows, authored mark on
// a date with a year of later markers). Prints the mean and median of each.
#include "bench_loop.h"
#include "bench_stats.h"
#include "database_fixture.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "data/database/local_database.h"
#include "data/database/sqlite_database.h"
#include "features/centre/dashboard/roster/data/weekly_roster_cache.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <cstdio>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace {

// fill writes every row and marker under this id only, so the alias in the list below is an id
// that it gives no rows.
const QString kBenchCentre = QStringLiteral("centre-bench");
const QStringList kBenchIds{kBenchCentre, QStringLiteral("centre-bench-alias")};
const QStringList kBenchSpaces{QStringLiteral("room-1"), QStringLiteral("room-2"), QStringLiteral("room-3")};
constexpr int kBenchSlots = 13;
constexpr int kBenchLearners = 8;

// Runs from Monday 2025-01-06 up to, but not including, Monday 2027-01-04: 104 whole weeks, so 520
// dates in ascending order, five to a week. The index arithmetic in runBench relies on that order.
QList<QDate> weekdaysOfTwoYears()
{
    QList<QDate> days;
    for (QDate day(2025, 1, 6); day < QDate(2027, 1, 4); day = day.addDays(1)) {
        if (day.dayOfWeek() <= 5)
            days.append(day);
    }
    return days;
}

// Counts in steps of 45 minutes from 07:30: index 2 is 540 minutes, so 09:00, and index 12 is 990,
// so 16:30. slotSave finds the slot that fill wrote because both take their text from here.
QString slotOf(int index)
{
    const int minutes = 7 * 60 + 30 + index * 45;
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// The parameters are taken by value because a coroutine can outlive the caller's arguments; its
// frame keeps these copies across each co_await.
QCoro::Task<> fill(SqliteDatabase db, QList<QDate> days)
{
    QList<QVariantMap> rows;
    QList<QVariantMap> markers;
    for (const QDate &day : days) {
        const QString text = day.toString(Qt::ISODate);
        for (const QString &space : kBenchSpaces) {
            markers.append({{"franchise_id", kBenchCentre}, {"day", text}, {"teaching_space_slug", space}, {"authored", 1}});
            for (int slot = 0; slot < kBenchSlots; ++slot) {
                for (int learner = 0; learner < kBenchLearners; ++learner) {
                    // Learner numbers come in three blocks of eight that repeat by slot: slot 4
                    // gives 4 % 3 * 8 = 8, so kid-8 to kid-15. The eight are distinct within a
                    // slot, and the same ones appear in each space.
                    rows.append({{"franchise_id", kBenchCentre},
                                 {"day", text},
                                 {"week_day", day.toString(QStringLiteral("ddd"))},
                                 {"slot", slotOf(slot)},
                                 {"student_slug", QStringLiteral("kid-%1").arg(learner + slot % 3 * 8)},
                                 {"teaching_space_slug", space},
                                 {"class_session_slug", QStringLiteral("session-%1").arg(slot % 4)}});
                }
            }
        }
    }
    // Both tables are filled in one transaction, so the 162,240 rows are not committed one by one
    // and no marker is committed without its rows.
    co_await db.transaction([rows, markers](SqliteTransaction tx) -> QCoro::Task<> {
        co_await tx.insertAll(QStringLiteral("schedule"), rows);
        co_await tx.insertAll(QStringLiteral("schedule_weekly_days"), markers);
    });
}

QCoro::Task<> slotSave(SqliteDatabase db, QString day)
{
    // The four steps share one tx, so they commit or roll back together and are timed as one save.
    co_await db.transaction([day](SqliteTransaction tx) -> QCoro::Task<> {
        const QString space = kBenchSpaces.first();
        co_await WeeklyRosterCache::materialize(tx, kBenchIds, kBenchCentre, day, space);
        // Removes the eight learners that fill put at 09:00 before ten others go in; without this
        // the slot would hold eighteen.
        co_await tx.execute(QStringLiteral("DELETE FROM schedule WHERE franchise_id = ? AND day = ? AND slot = ? "
                                           "AND teaching_space_slug = ?"),
                            {kBenchCentre, day, slotOf(2), space});
        QList<QVariantMap> rows;
        for (int learner = 0; learner < 10; ++learner) {
            rows.append({{"franchise_id", kBenchCentre},
                         {"day", day},
                         {"slot", slotOf(2)},
                         {"student_slug", QStringLiteral("kid-new-%1").arg(learner)},
                         {"teaching_space_slug", space}});
        }
        co_await tx.insertAll(QStringLiteral("schedule"), rows);
        co_await WeeklyRosterCache::mark(tx, kBenchIds, kBenchCentre, day, space);
    });
}

// Needs at least one sample, as the mean divides by their count. The goal is judged on the mean,
// not the median, and a miss changes only the printed word, not the exit code.
void report(const char *name, const std::vector<double> &seconds, double goalMs)
{
    const double mean = std::accumulate(seconds.begin(), seconds.end(), 0.0) / double(seconds.size());
    std::printf("%-34s mean %8.2f ms  median %8.2f ms  goal < %.0f ms %s\n", name, mean * 1e3,
                bench_stats::median(seconds) * 1e3, goalMs, mean * 1e3 < goalMs ? "met" : "MISSED");
}

int runBench(int runs)
{
    DatabaseFixture fixture;
    const SqliteDatabase db = bench_loop::run(LocalDatabase::instance().database());
    const QList<QDate> days = weekdaysOfTwoYears();
    QElapsedTimer timer;
    timer.start();
    bench_loop::run(fill(db, days));
    const qint64 rowCount = kBenchSlots * kBenchLearners * kBenchSpaces.size() * days.size();
    std::printf("bench_weekly_roster: %lld rows over %lld dates, filled in %.1f s; load average %s\n",
                static_cast<long long>(rowCount), static_cast<long long>(days.size()), timer.elapsed() / 1e3,
                qPrintable(bench_stats::loadAverage()));

    std::vector<double> reads;
    std::vector<double> saves;
    for (int run = 0; run < runs; ++run) {
        // A later date of the same weekday: the read looks back over the whole history.
        const QString readDay = days.at(days.size() - 1 - run % 20).addDays(7).toString(Qt::ISODate);
        // The date text is made before the clock restarts and the row count is checked after it is
        // read, so neither is timed. One space on one date must give 13 × 8 = 104 rows.
        timer.restart();
        const QList<QVariantMap> rows =
            bench_loop::run(WeeklyRosterCache::read(db, kBenchIds, readDay, kBenchSpaces.at(run % 3)));
        reads.push_back(timer.nsecsElapsed() / 1e9);
        if (rows.size() != kBenchSlots * kBenchLearners)
            throw std::runtime_error("the read found the wrong rows");

        // A date in the first year, so a year of later markers follows it.
        const QString saveDay = days.at(run * 2 % 200).toString(Qt::ISODate);
        // Saves use the even indexes 0 to 198 and start over at run 100. They stay clear of the
        // last 20 dates, from which the read dates are derived, so the ten-learner slots do not
        // upset the count of 104.
        timer.restart();
        bench_loop::run(slotSave(db, saveDay));
        saves.push_back(timer.nsecsElapsed() / 1e9);
    }
    report("read of one date", reads, 100);
    report("slot-save transaction", saves, 150);
    std::printf("load average at end: %s\n", qPrintable(bench_stats::loadAverage()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 20;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--runs" && i + 1 < argc) {
            // Text that is not a number becomes 0 here and is then raised to 1 below, while a
            // trailing --runs with no value ends in the usage message and exit code 2.
            runs = QByteArray(argv[++i]).toInt();
        } else {
            std::fprintf(stderr, "usage: bench_weekly_roster [--runs N]\n");
            return 2;
        }
    }
    if (runs < 1)
        runs = 1;
    TestEnvironment environment("bench_weekly_roster");
    QCoreApplication app(argc, argv);
    environment.afterApplication();
    QLoggingCategory::setFilterRules(QStringLiteral("kestrova.*.debug=false\nkestrova.*.info=false"));
    try {
        return runBench(runs);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_weekly_roster: %s\n", error.what());
    } catch (...) {
        // Reached by exceptions that do not derive from std::exception, which have no what() to
        // print; current_exception is only set inside a handler.
        std::fprintf(stderr, "bench_weekly_roster: %s\n", qPrintable(describeError(std::current_exception())));
    }
    return 1;
}
