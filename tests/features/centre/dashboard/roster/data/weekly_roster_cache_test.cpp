/*
 * Runs the weekly roster cache against an SQLite file and checks which rows a date shows when it
 * has none of its own. Tests seed the schedule and schedule_weekly_days tables through a separate
 * side connection, then go through the cache with the handle kept in m_db. Reads call the cache
 * directly, while materialize and mark run inside a transaction that is awaited before the tables
 * are looked at again. The fixture and the handle are renewed for each test function and each data
 * row, so every case starts from its own seeds.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "test_environment.h"

#include "data/database/sqlite_worker.h"
#include "features/centre/dashboard/roster/data/weekly_roster_cache.h"

#include <QTest>

#include <memory>

namespace {

// Two ids for one centre. Reads take a list of ids and find rows under either, while materialize
// and mark are also given the canonical id, here c1, under which new rows are written.
const QString kRosterCentre = QStringLiteral("c1");
const QString kRosterAlias = QStringLiteral("c1-alias");

// "slot kid" of each row, in order.
QStringList rosterRowsText(const QList<QVariantMap> &rows)
{
    // Flat strings let one compare check the order and the content of the rows together.
    QStringList texts;
    for (const QVariantMap &row : rows)
        texts.append(row.value(QStringLiteral("slot")).toString() + QLatin1Char(' ')
                     + row.value(QStringLiteral("student_slug")).toString());
    return texts;
}

} // namespace

// The dates are picked by weekday. 2025-03-03 is a Monday, and 03-10, 03-17, 03-24, 03-31 and
// 04-07 are Mondays after it; 03-02, 03-09 and 03-16 are Sundays; 03-04 and 03-11 are Tuesdays.
// Moving a seed by a day changes which dates can inherit from it.
class WeeklyRosterCacheTest : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the handle goes before the fixture it came from.
    // Keep m_db declared after m_fixture; cleanup follows the same order by hand.
    std::unique_ptr<DatabaseFixture> m_fixture;
    SqliteDatabase m_db;

    // A row stored as the writers store it; `space` null stores SQL NULL.
    void addRow(const QString &centre, const QString &day, const QString &slot, const QString &kid,
                const QString &space = QStringLiteral(""))
    {
        SideConnection side(m_fixture->databasePath());
        // week_day is the literal 'Mon' whatever the day is, so the Sunday and Tuesday seeds carry
        // it too. The expected results therefore hold only if the weekday is worked out from the
        // day column.
        QVERIFY(side.exec(QStringLiteral("INSERT INTO schedule (franchise_id, day, week_day, slot, student_slug, "
                                         "teaching_space_slug, class_session_slug) VALUES (?, ?, 'Mon', ?, ?, ?, '')"),
                          {centre, day, slot, kid, space.isNull() ? QVariant() : QVariant(space)}));
    }

    // A marker makes a date count as settled even when schedule holds no rows for it, which stops
    // it from inheriting. An authored value of 0 can be released by a later authored mark on an
    // earlier date; 1 is kept.
    void addMarker(const QString &centre, const QString &day, int authored, const QString &space = QStringLiteral(""))
    {
        SideConnection side(m_fixture->databasePath());
        QVERIFY(side.exec(QStringLiteral("INSERT INTO schedule_weekly_days (franchise_id, day, teaching_space_slug, "
                                         "authored) VALUES (?, ?, ?, ?)"),
                          {centre, day, space, authored}));
    }

    // The defaults ask for the blank teaching space under the canonical id alone, so a test that
    // seeds alias rows has to pass both ids to see them.
    QStringList readText(const QString &day, const QString &space = QStringLiteral(""),
                         const QStringList &ids = {kRosterCentre})
    {
        return rosterRowsText(awaitTask(WeeklyRosterCache::read(m_db, ids, day, space)));
    }

    // The query does not filter by centre, so a marker under the alias is found as well. An
    // invalid QVariant means that neither id has a marker for that day and space, which is what
    // the tests for a missing marker rely on.
    QVariant markerOf(const QString &day, const QString &space = QStringLiteral(""))
    {
        SideConnection side(m_fixture->databasePath());
        return side.value(QStringLiteral("SELECT authored FROM schedule_weekly_days WHERE day = ? AND teaching_space_slug = ?"),
                          {day, space});
    }

    // Blocks until the transaction has ended, so a side connection opened afterwards sees the
    // committed rows. An exception from the body comes out of this call, which
    // failedWriteRollsTheDateBack needs.
    void inTransaction(std::function<QCoro::Task<>(SqliteTransaction)> body)
    {
        awaitTask(m_db.transaction(std::move(body)));
    }

private slots:
    // Qt Test calls this before every test function and again before every data row. The handle is
    // fetched after the fixture has been built, so it belongs to the new fixture and not to the
    // previous one.
    void init()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
        m_db = awaitTask(dbHandle());
    }

    void cleanup()
    {
        // Cleanup also runs after a failed test, so an armed write failure that was not used up
        // cannot reach the next one. The handle is then replaced by an empty one before the
        // fixture is destroyed.
        SqliteWorker::failWriteForTesting(0);
        m_db = SqliteDatabase();
        m_fixture.reset();
    }

    void readFollowsTheWeek_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("space");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("expected");

        // Slots sort as text, not as times: "9:00" comes after "10:00" because '9' is greater than
        // '1'.
        const QStringList monday{"08:30 kid-b", "09:00 kid-a", "10:00 kid-c", "9:00 kid-d"};
        const QStringList centre{kRosterCentre};
        const QStringList both{kRosterCentre, kRosterAlias};
        QTest::newRow("own date, slot text order") << "2025-03-03" << "" << centre << monday;
        QTest::newRow("a week later") << "2025-03-10" << "" << centre << monday;
        QTest::newRow("two weeks later") << "2025-03-17" << "" << centre << monday;
        QTest::newRow("other weekday") << "2025-03-04" << "" << centre << QStringList();
        // 03-24 has a marker and no rows, so it is empty by decision. A read for 03-31 looks back
        // to the nearest settled Monday, finds 03-24 and stays empty instead of going on to the
        // rows of 03-03.
        QTest::newRow("empty marker stops it") << "2025-03-24" << "" << centre << QStringList();
        QTest::newRow("and after it") << "2025-03-31" << "" << centre << QStringList();
        // Inheritance runs forward only: the Sunday 03-02 has nothing before it, and the alias row
        // of 03-09 is a week too late. The next Sunday, 03-16, does get that row, provided the
        // alias is among the ids.
        QTest::newRow("only a later roster") << "2025-03-02" << "" << both << QStringList();
        QTest::newRow("alias rows found") << "2025-03-16" << "" << both << QStringList{"08:00 kid-s"};
        QTest::newRow("alias not asked for") << "2025-03-16" << "" << centre << QStringList();
        QTest::newRow("named space") << "2025-03-10" << "room-1" << centre << QStringList{"08:00 kid-r"};
        QTest::newRow("no ids") << "2025-03-10" << "" << QStringList() << QStringList();
        // The month lacks its leading zero. Such a day gives an empty list, not an error and not
        // the rows of 2025-03-10.
        QTest::newRow("unreadable day") << "2025-3-10" << "" << centre << QStringList();
    }

    void readFollowsTheWeek()
    {
        QFETCH(QString, day);
        QFETCH(QString, space);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, expected);
        // kid-a is stored with a NULL space and the others with an empty string, yet a read for
        // the blank space must return them together. kid-r in room-1 has to stay out of that list
        // and show up only when room-1 is asked for.
        addRow(kRosterCentre, QStringLiteral("2025-03-03"), QStringLiteral("09:00"), QStringLiteral("kid-a"), QString());
        addRow(kRosterCentre, QStringLiteral("2025-03-03"), QStringLiteral("08:30"), QStringLiteral("kid-b"));
        addRow(kRosterCentre, QStringLiteral("2025-03-03"), QStringLiteral("10:00"), QStringLiteral("kid-c"));
        addRow(kRosterCentre, QStringLiteral("2025-03-03"), QStringLiteral("9:00"), QStringLiteral("kid-d"));
        addRow(kRosterCentre, QStringLiteral("2025-03-03"), QStringLiteral("08:00"), QStringLiteral("kid-r"),
               QStringLiteral("room-1"));
        addRow(kRosterAlias, QStringLiteral("2025-03-09"), QStringLiteral("08:00"), QStringLiteral("kid-s"));
        addMarker(kRosterCentre, QStringLiteral("2025-03-24"), 0);
        QCOMPARE(readText(day, space, ids), expected);
    }

    void inheritedRowsKeepTheirColumns()
    {
        addRow(kRosterCentre, QStringLiteral("2025-03-03"), QStringLiteral("08:00"), QStringLiteral("kid-a"));
        const QList<QVariantMap> own = awaitTask(WeeklyRosterCache::read(m_db, {kRosterCentre}, "2025-03-03", ""));
        const QList<QVariantMap> later = awaitTask(WeeklyRosterCache::read(m_db, {kRosterCentre}, "2025-03-10", ""));
        QCOMPARE(later.size(), 1);
        QCOMPARE(later.first().value(QStringLiteral("day")).toString(), QStringLiteral("2025-03-10"));
        // The expected row is the source row with its day replaced, so the compare covers every
        // column the read returns. An inherited row carries the date that was asked for, not the
        // date it was stored under.
        QVariantMap expected = own.first();
        expected.insert(QStringLiteral("day"), QStringLiteral("2025-03-10"));
        QCOMPARE(later.first(), expected);
        QCOMPARE(later.first().value(QStringLiteral("week_day")).toString(), QStringLiteral("Mon"));
    }

    void materializeRewritesUnderTheCanonicalId()
    {
        addRow(kRosterAlias, QStringLiteral("2025-03-09"), QStringLiteral("08:00"), QStringLiteral("kid-s"));
        // This NULL space row and the empty string row above it both belong to the blank space, so
        // materialize, called with a null space, has to copy both.
        addRow(kRosterAlias, QStringLiteral("2025-03-09"), QStringLiteral("09:00"), QStringLiteral("kid-t"), QString());
        const QStringList ids{kRosterCentre, kRosterAlias};
        inTransaction([ids](SqliteTransaction tx) -> QCoro::Task<> {
            co_await WeeklyRosterCache::materialize(tx, ids, kRosterCentre, QStringLiteral("2025-03-16"), QString());
        });
        SideConnection side(m_fixture->databasePath());
        const QList<QVariantMap> copied = side.rows(
            QStringLiteral("SELECT id, franchise_id, slot FROM schedule WHERE day = '2025-03-16' ORDER BY slot"));
        QCOMPARE(copied.size(), 2);
        for (const QVariantMap &row : copied) {
            QCOMPARE(row.value(QStringLiteral("franchise_id")).toString(), kRosterCentre);
            // The two seeds are the first rows of this test and are expected to hold ids 1 and 2.
            // A copy must get a new id, since reusing the old one would clash with its source row.
            QVERIFY(row.value(QStringLiteral("id")).toInt() > 2);
        }
        // Copying leaves the source date as it was. The missing marker shows that materialize
        // writes rows only; settling the date is a separate call to mark.
        QCOMPARE(side.value(QStringLiteral("SELECT COUNT(*) FROM schedule WHERE day = '2025-03-09'")).toInt(), 2);
        QVERIFY(!markerOf(QStringLiteral("2025-03-16")).isValid());

        // Its own date: rewritten in place under the canonical id.
        inTransaction([ids](SqliteTransaction tx) -> QCoro::Task<> {
            co_await WeeklyRosterCache::materialize(tx, ids, kRosterCentre, QStringLiteral("2025-03-09"), QString());
        });
        // The count is still two, so the rows were replaced and not doubled. The check below
        // covers all dates: no row may be left under the alias, neither here nor among the copies
        // made for 03-16.
        QCOMPARE(side.value(QStringLiteral("SELECT COUNT(*) FROM schedule WHERE day = '2025-03-09' AND franchise_id = ?"),
                            {kRosterCentre}).toInt(), 2);
        QCOMPARE(side.value(QStringLiteral("SELECT COUNT(*) FROM schedule WHERE franchise_id = ?"), {kRosterAlias}).toInt(), 0);
    }

    // Marking 03-03 as authored releases later dates that match in weekday and space and have a
    // marker of 0, so they inherit again. Each other seed differs from 03-10 in one respect and
    // must survive: 03-17 is authored, 03-24 has no marker, room-1 is another space and 03-11 is a
    // Tuesday.
    void authoredMarkReleasesLaterDates()
    {
        addRow(kRosterCentre, QStringLiteral("2025-03-03"), QStringLiteral("08:00"), QStringLiteral("kid-a"));
        addRow(kRosterCentre, QStringLiteral("2025-03-10"), QStringLiteral("08:00"), QStringLiteral("kid-x"));
        // The marker sits under the alias while the row sits under the canonical id, so the
        // release has to consider every id in the list to clear the date.
        addMarker(kRosterAlias, QStringLiteral("2025-03-10"), 0);
        addRow(kRosterCentre, QStringLiteral("2025-03-17"), QStringLiteral("08:00"), QStringLiteral("kid-y"));
        addMarker(kRosterCentre, QStringLiteral("2025-03-17"), 1);
        addRow(kRosterCentre, QStringLiteral("2025-03-24"), QStringLiteral("08:00"), QStringLiteral("kid-z"));
        addRow(kRosterCentre, QStringLiteral("2025-03-10"), QStringLiteral("08:00"), QStringLiteral("kid-room"),
               QStringLiteral("room-1"));
        addMarker(kRosterCentre, QStringLiteral("2025-03-10"), 0, QStringLiteral("room-1"));
        addRow(kRosterCentre, QStringLiteral("2025-03-11"), QStringLiteral("08:00"), QStringLiteral("kid-tue"));
        addMarker(kRosterCentre, QStringLiteral("2025-03-11"), 0);

        const QStringList ids{kRosterCentre, kRosterAlias};
        inTransaction([ids](SqliteTransaction tx) -> QCoro::Task<> {
            co_await WeeklyRosterCache::mark(tx, ids, kRosterCentre, QStringLiteral("2025-03-03"), QString());
        });
        QCOMPARE(markerOf(QStringLiteral("2025-03-03")).toInt(), 1);
        QVERIFY(!markerOf(QStringLiteral("2025-03-10")).isValid());
        // With its marker gone and kid-x no longer read, 03-10 falls back to the roster of 03-03.
        QCOMPARE(readText(QStringLiteral("2025-03-10"), QStringLiteral(""), ids), QStringList{"08:00 kid-a"});
        QCOMPARE(readText(QStringLiteral("2025-03-17"), QStringLiteral(""), ids), QStringList{"08:00 kid-y"});
        QCOMPARE(readText(QStringLiteral("2025-03-24"), QStringLiteral(""), ids), QStringList{"08:00 kid-z"});
        QCOMPARE(readText(QStringLiteral("2025-03-10"), QStringLiteral("room-1"), ids), QStringList{"08:00 kid-room"});
        QCOMPARE(markerOf(QStringLiteral("2025-03-10"), QStringLiteral("room-1")).toInt(), 0);
        QCOMPARE(readText(QStringLiteral("2025-03-11"), QStringLiteral(""), ids), QStringList{"08:00 kid-tue"});

        // A cloud mark never lowers an authored date, and marks a new one 0.
        inTransaction([ids](SqliteTransaction tx) -> QCoro::Task<> {
            co_await WeeklyRosterCache::mark(tx, ids, kRosterCentre, QStringLiteral("2025-03-17"), QString(), false);
            co_await WeeklyRosterCache::mark(tx, ids, kRosterCentre, QStringLiteral("2025-04-07"), QString(), false);
        });
        QCOMPARE(markerOf(QStringLiteral("2025-03-17")).toInt(), 1);
        QCOMPARE(markerOf(QStringLiteral("2025-04-07")).toInt(), 0);
        // The new marker of 0 has no rows behind it, so 04-07 reads as empty. Without the marker
        // it would have inherited kid-z from 03-24.
        QCOMPARE(readText(QStringLiteral("2025-04-07"), QStringLiteral(""), ids), QStringList());
    }

    void failedWriteRollsTheDateBack()
    {
        addRow(kRosterCentre, QStringLiteral("2025-03-03"), QStringLiteral("08:00"), QStringLiteral("kid-a"));
        const QList<QVariantMap> before = awaitTask(WeeklyRosterCache::read(m_db, {kRosterCentre}, "2025-03-10", ""));
        // Writes: the date's delete, the copied row, the caller's row, then the marker.
        SqliteWorker::failWriteForTesting(4);
        // The first three writes succeed and the marker fails, so the date is already changed when
        // the exception leaves the body. That makes this a test of the rollback and not of an
        // early stop.
        QVERIFY_THROWS_EXCEPTION(SqliteException, inTransaction([](SqliteTransaction tx) -> QCoro::Task<> {
            const QStringList ids{kRosterCentre};
            const QString day = QStringLiteral("2025-03-10");
            co_await WeeklyRosterCache::materialize(tx, ids, kRosterCentre, day, QString());
            co_await tx.insert(QStringLiteral("schedule"),
                               {{"franchise_id", kRosterCentre}, {"day", day}, {"slot", "09:00"}, {"student_slug", "kid-new"}});
            co_await WeeklyRosterCache::mark(tx, ids, kRosterCentre, day, QString());
        }));
        // Before the call 03-10 only inherited kid-a. A surviving kid-new row would appear in this
        // compare, and a surviving marker in the next one.
        QCOMPARE(awaitTask(WeeklyRosterCache::read(m_db, {kRosterCentre}, "2025-03-10", "")), before);
        QVERIFY(!markerOf(QStringLiteral("2025-03-10")).isValid());
    }

    void integerCentreColumnReadsAndWritesAsText()
    {
        {
            // The inner block closes this connection before the cache reads through m_db, so the
            // table swap is finished by then. The new table declares franchise_id as INTEGER, and
            // SQLite's column affinity turns a text "42" into the number 42 when it is stored
            // there.
            SideConnection side(m_fixture->databasePath());
            QVERIFY(side.exec(QStringLiteral("DROP TABLE schedule")));
            QVERIFY(side.exec(QStringLiteral("CREATE TABLE schedule (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                             "franchise_id INTEGER, day TEXT, week_day TEXT, slot TEXT, student_slug TEXT, "
                                             "teaching_space_slug TEXT DEFAULT '', class_session_slug TEXT DEFAULT '', "
                                             "zentaro_booking TEXT)")));
            QVERIFY(side.exec(QStringLiteral("INSERT INTO schedule (franchise_id, day, slot, student_slug) "
                                             "VALUES (42, '2025-03-03', '08:00', 'kid-a')")));
        }
        const QStringList ids{QStringLiteral("42")};
        QCOMPARE(readText(QStringLiteral("2025-03-10"), QStringLiteral(""), ids), QStringList{"08:00 kid-a"});
        inTransaction([ids](SqliteTransaction tx) -> QCoro::Task<> {
            co_await WeeklyRosterCache::materialize(tx, ids, QStringLiteral("42"), QStringLiteral("2025-03-10"), QString());
            co_await WeeklyRosterCache::mark(tx, ids, QStringLiteral("42"), QStringLiteral("2025-03-10"), QString());
        });
        // The 03-17 read now inherits from the copy on 03-10. The count below is two, the source
        // and the copy, both matched by the number 42 although the cache was given text.
        QCOMPARE(readText(QStringLiteral("2025-03-17"), QStringLiteral(""), ids), QStringList{"08:00 kid-a"});
        SideConnection side(m_fixture->databasePath());
        QCOMPARE(side.value(QStringLiteral("SELECT COUNT(*) FROM schedule WHERE franchise_id = 42")).toInt(), 2);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file;
// without it the meta-object code would not be linked in.
KESTROVA_GUILESS_TEST_MAIN(WeeklyRosterCacheTest)

#include "weekly_roster_cache_test.moc"
