/*
 * Checks how learner progress is stored: XP awards, saves, daily quests, achievements and the
 * queue of cloud operations that follows from them. Calls go through the application's database,
 * while a second connection to the same file sets up rows and reads the outcome, so the checks see
 * committed data. Each case gets its own fixture and a fixed clock, which makes timestamps
 * comparable as text. A learner needs a row in arcade_cloud_bindings before anything is queued, so
 * cases about the queue bind first.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "test_environment.h"

#include "features/rewards/ledger/rewards/arcade_cloud_database.h"
#include "core/clock.h"
#include "data/database/progress_rows.h"
#include "data/database/sqlite_worker.h"
#include "features/rewards/ledger/progress_changes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

namespace {
// The same day as the clock set in init(). The two are given separately, so change them together.
const QString kDay = QStringLiteral("2025-03-07");

// Takes its strings by value because a coroutine keeps such parameters in its own frame, where
// they outlive a suspension. The learner comes before the story here but after it in the call
// below. The fixed 12.0 and 95.0 end up in lpm and in the two wpm columns.
QCoro::Task<LessonCompletionAwardResult> record(int xp, QString session, QString slug = QStringLiteral("ana"),
                                                double score = 80.0, std::optional<QString> story = QStringLiteral("the-fox"))
{
    co_return co_await ProgressRows::recordLessonCompletionXp(xp, session, story, slug, kDay, score, 12.0, 95.0);
}

// Queues one lesson summary inside a transaction of its own, which lets the routing cases test the
// queue without recording a lesson.
QCoro::Task<> queueInTransaction(QString slug, qint64 lessonXp)
{
    SqliteDatabase handle = co_await db().database();
    co_await ArcadeCloudDatabase::ensureArcadeCloudTables(handle);
    // A lambda coroutine reads its captures from the closure object, not from its own frame.
    // Awaiting in the same expression keeps the temporary closure alive until the transaction has
    // ended.
    co_await handle.transaction([slug, lessonXp](SqliteTransaction txn) -> QCoro::Task<> {
        co_await ArcadeCloudDatabase::queueArcadeCloud(txn, slug, ArcadeCloudOperation::lessonSummary(lessonXp));
    });
}
} // namespace

class DbProgressXpTest : public QObject
{
    Q_OBJECT
private:
    // Declared before m_side, so that the side connection is also destroyed first if cleanup() has
    // not run.
    std::unique_ptr<DatabaseFixture> m_fixture;
    // A separate connection to the fixture's file. It cannot see uncommitted work of the
    // application, so a row found here was really committed.
    std::unique_ptr<SideConnection> m_side;

    // Ties a learner to a cloud owner, with the fixed remote id 'r-1' that the routing case later
    // expects in the outbox. The prefix of the owner key matters: "tenant:" and "parent:" owners
    // are routed differently.
    void bind(const QString &slug, const QString &owner = QStringLiteral("tenant:t1"))
    {
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO arcade_cloud_bindings (student_slug, owner_key, remote_id) VALUES (?, ?, 'r-1')"),
                             {slug, owner}));
    }

    // Writes a raw row past the application, so that values it would normalize can be stored as
    // they are. Keys go into the SQL as column names and must be real columns; values are bound.
    // Columns left out take the table's defaults. A failed QVERIFY leaves only this helper: the
    // case is marked as failed, but its caller goes on.
    void storeProgress(const QVariantMap &row)
    {
        QStringList columns;
        QStringList marks;
        QVariantList values;
        // Names, marks and values are added in one pass, so the nth mark belongs to the nth
        // column.
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            columns.append(it.key());
            marks.append(QStringLiteral("?"));
            values.append(it.value());
        }
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO student_progress (%1) VALUES (%2)")
                                 .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                             values));
    }

    // Gives an empty map when the learner has no row, so a missing row reads as zeros and blanks
    // in the checks.
    QVariantMap progressRow(const QString &slug = QStringLiteral("ana"))
    {
        return m_side->rows(QStringLiteral("SELECT * FROM student_progress WHERE student_slug = ?"), {slug}).value(0);
    }

    // The table name is put into the SQL because a name cannot be bound as a value. It works for
    // both outbox tables, as each has a payload column. The query sets no order, so callers should
    // rely on positions only when one row is expected.
    QList<QJsonObject> outbox(const QString &table = QStringLiteral("arcade_cloud_outbox"))
    {
        QList<QJsonObject> payloads;
        for (const QVariantMap &row : m_side->rows(QStringLiteral("SELECT payload FROM %1").arg(table)))
            payloads.append(QJsonDocument::fromJson(row.value(QStringLiteral("payload")).toByteArray()).object());
        return payloads;
    }

    int count(const QString &sql) { return m_side->value(sql).toInt(); }

private Q_SLOTS:
    // The order matters: the fixture supplies the database and its path, the tables must exist
    // before bind() inserts into them, and the side connection opens the finished file. This runs
    // before each data row too, so counts over a whole table start at zero.
    void init()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
        SqliteDatabase handle = awaitTask(db().database());
        // The arcade cloud tables are made by the operations that need them; tests bind first.
        awaitTask(ArcadeCloudDatabase::ensureArcadeCloudTables(handle));
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        // The milliseconds are set on purpose, so that the stored text shows whether they are
        // kept: "2025-03-07T14:05:09.123".
        Clock::setNow(QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9, 123)));
    }

    void cleanup()
    {
        QTest::qWait(0);   // queued change notices of this case are delivered here, not in the next
        // The side connection is closed before the fixture that owns its database goes away.
        m_side.reset();
        m_fixture.reset();
        // Without this the fixed time would stay in force after the case.
        Clock::reset();
    }

    void readingNormalisesACopy_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QVariantMap>("expected");
        // The order of arguments is total, lesson, game; both the stored and the expected side use
        // it.
        const auto xp = [](QVariant total, QVariant lesson, QVariant game) {
            return QVariantMap{{QStringLiteral("xp_total"), total},
                               {QStringLiteral("xp_lesson_total"), lesson},
                               {QStringLiteral("xp_game_total"), game}};
        };
        // A total with both parts at 0 counts as lesson XP only, so the lesson part becomes 500.
        QTest::newRow("older row: all lesson XP") << xp(500, 0, 0) << xp(500, 500, 0);
        // One part above 0 is enough to switch that rule off: the 460 XP that the parts do not
        // explain are left alone.
        QTest::newRow("game XP only") << xp(500, 0, 40) << xp(500, 0, 40);
        // The total may not be below its parts: 80 + 70 = 150, so 100 is raised to 150.
        QTest::newRow("total below the parts") << xp(100, 80, 70) << xp(150, 80, 70);
        // Rank and unlocked level both start at 1. Zero, negative numbers and text that is no
        // number become 1, while a valid value such as level 4 stays.
        QTest::newRow("rank 0") << QVariantMap{{QStringLiteral("rank"), 0}} << QVariantMap{{QStringLiteral("rank"), 1}};
        QTest::newRow("rank text") << QVariantMap{{QStringLiteral("rank"), QStringLiteral("x")}}
                                   << QVariantMap{{QStringLiteral("rank"), 1}};
        QTest::newRow("level -2") << QVariantMap{{QStringLiteral("unlocked_level"), -2}}
                                  << QVariantMap{{QStringLiteral("unlocked_level"), 1}};
        QTest::newRow("level 4") << QVariantMap{{QStringLiteral("unlocked_level"), 4}}
                                 << QVariantMap{{QStringLiteral("unlocked_level"), 4}};
    }

    void readingNormalisesACopy()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QVariantMap, expected);
        QVariantMap row = stored;
        row.insert(QStringLiteral("student_slug"), QStringLiteral("ana"));
        storeProgress(row);

        const QVariantMap progress = awaitTask(ProgressRows::getOrCreateStudentProgress(QStringLiteral("ana")));

        // Only the keys named in the row are compared, as numbers, so the column type SQLite hands
        // back does not matter.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(progress.value(it.key()).toLongLong(), it.value().toLongLong());
        // The read leaves the stored row as it was.
        const QVariantMap after = progressRow();
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            QCOMPARE(after.value(it.key()).toString(), it.value().toString());
    }

    // Reading an unknown learner has a side effect: it inserts the default row. The result must
    // equal the normalized defaults, so a first read and later reads agree.
    void readingCreatesTheDefaultRow()
    {
        const QVariantMap progress = awaitTask(ProgressRows::getOrCreateStudentProgress(QStringLiteral("ben")));
        QCOMPARE(progress, ProgressRows::normalizeStudentProgress(ProgressRows::defaultStudentProgress(QStringLiteral("ben"))));
        // Fixes the number of default keys. Adding a column to the defaults means changing this
        // number as well.
        QCOMPARE(ProgressRows::defaultStudentProgress(QStringLiteral("ben")).size(), 11);
        const QVariantMap stored = progressRow(QStringLiteral("ben"));
        QCOMPARE(stored.value(QStringLiteral("rank")).toInt(), 1);
        QCOMPARE(stored.value(QStringLiteral("unlocked_level")).toInt(), 1);
        QVERIFY(!stored.value(QStringLiteral("last_completed_date")).isValid());
    }

    // The session id makes an award repeatable without counting twice. The second call reports the
    // 40 XP of the first award, not its own 25, with the previous and the new total both at 40, so
    // a caller can tell that nothing was added.
    void recordingTwiceForOneSessionRecordsOnce()
    {
        bind(QStringLiteral("ana"));
        // The padded id is stored trimmed, which is why the plain "s1" of the second call finds
        // it.
        const LessonCompletionAwardResult first = awaitTask(record(40, QStringLiteral(" s1 ")));
        QVERIFY(first.recorded);
        QCOMPARE(first.xpAwarded, qint64(40));
        QCOMPARE(first.previousXpTotal, qint64(0));
        QCOMPARE(first.xpTotal, qint64(40));

        const LessonCompletionAwardResult second = awaitTask(record(25, QStringLiteral("s1")));
        QVERIFY(!second.recorded);
        QCOMPARE(second.xpAwarded, qint64(40));
        QCOMPARE(second.previousXpTotal, qint64(40));
        QCOMPARE(second.xpTotal, qint64(40));

        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM results WHERE type = 'lesson_done' AND session_id = 's1'")), 1);
        const QVariantMap progress = progressRow();
        QCOMPARE(progress.value(QStringLiteral("xp_total")).toInt(), 40);
        QCOMPARE(progress.value(QStringLiteral("xp_lesson_total")).toInt(), 40);
        QCOMPARE(progress.value(QStringLiteral("xp_today")).toInt(), 40);
        // One lesson summary, carrying the new lesson total.
        const QList<QJsonObject> queued = outbox();
        QCOMPARE(queued.size(), 1);
        QCOMPARE(queued.first().value(QStringLiteral("type")).toString(), QStringLiteral("lessonSummary"));
        QCOMPARE(queued.first().value(QStringLiteral("lessonXp")).toInteger(), qint64(40));
    }

    // A missing and a blank session are both stored as NULL and never match an earlier row. Each
    // call therefore counts: 10 + 10 = 20.
    void recordingWithoutSessionRecordsEveryTime()
    {
        QVERIFY(awaitTask(record(10, QString())).recorded);
        QVERIFY(awaitTask(record(10, QStringLiteral("  "))).recorded);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM results WHERE type = 'lesson_done' AND session_id IS NULL")), 2);
        QCOMPARE(progressRow().value(QStringLiteral("xp_total")).toInt(), 20);
    }

    // A blank learner is no error when recording: the call returns zeros and writes nothing.
    // Saving progress for a blank learner throws instead, see savingBadMapsWritesNothing_data.
    void recordingBlankLearnerReturnsTheEmptyResult()
    {
        const LessonCompletionAwardResult result = awaitTask(record(10, QStringLiteral("s1"), QStringLiteral("  ")));
        QVERIFY(!result.recorded);
        QCOMPARE(result.xpTotal, qint64(0));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM results")), 0);
    }

    // With 30 XP already stored for the day, 25 more give 30 + 25 = 55 if the stored day equals
    // kDay. For any other day the old 30 are dropped and 25 remain.
    void todaysXpRestartsOnAnotherDay_data()
    {
        QTest::addColumn<QString>("lastDay");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("same day") << kDay << qint64(55);
        QTest::newRow("another day") << QStringLiteral("2025-03-06") << qint64(25);
    }

    void todaysXpRestartsOnAnotherDay()
    {
        QFETCH(QString, lastDay);
        QFETCH(qint64, expected);
        // Lesson XP equals the total, so normalization changes nothing first and the new total is
        // plainly 300 + 25 = 325.
        storeProgress({{QStringLiteral("student_slug"), QStringLiteral("ana")},
                       {QStringLiteral("xp_total"), 300},
                       {QStringLiteral("xp_lesson_total"), 300},
                       {QStringLiteral("xp_today"), 30},
                       {QStringLiteral("streak_days"), 4},
                       {QStringLiteral("last_completed_date"), lastDay}});

        const LessonCompletionAwardResult result = awaitTask(record(25, QStringLiteral("s1")));

        QCOMPARE(result.xpToday, expected);
        QCOMPARE(result.xpTotal, qint64(325));
        const QVariantMap progress = progressRow();
        QCOMPARE(progress.value(QStringLiteral("xp_today")).toLongLong(), expected);
        // The day key and the streak move only when the caller saves them.
        QCOMPARE(progress.value(QStringLiteral("last_completed_date")).toString(), lastDay);
        QCOMPARE(progress.value(QStringLiteral("streak_days")).toInt(), 4);
    }

    // Scores are kept within 0 to 100, fractions included. The XP award does not follow the score:
    // every row here still stores 10.
    void completionRowScoreIsClamped_data()
    {
        QTest::addColumn<double>("score");
        QTest::addColumn<double>("stored");
        QTest::newRow("120") << 120.0 << 100.0;
        QTest::newRow("-5") << -5.0 << 0.0;
        QTest::newRow("64.5") << 64.5 << 64.5;
    }

    void completionRowScoreIsClamped()
    {
        QFETCH(double, score);
        QFETCH(double, stored);
        awaitTask(record(10, QStringLiteral("s1"), QStringLiteral("ana"), score));
        const QVariantMap row = m_side->rows(QStringLiteral("SELECT * FROM results WHERE type = 'lesson_done'")).value(0);
        QCOMPARE(row.value(QStringLiteral("score")).toDouble(), stored);
        QCOMPARE(row.value(QStringLiteral("xp_awarded")).toInt(), 10);
        // A single reading speed is written to both wpm and reading_wpm.
        QCOMPARE(row.value(QStringLiteral("wpm")).toDouble(), 95.0);
        QCOMPARE(row.value(QStringLiteral("reading_wpm")).toDouble(), 95.0);
        QCOMPARE(row.value(QStringLiteral("lpm")).toDouble(), 12.0);
        // The time comes from the clock; the day key passed to record() holds no time.
        QCOMPARE(row.value(QStringLiteral("date_taken")).toString(), QStringLiteral("2025-03-07T14:05:09.123"));
    }

    // A completion row with 0 XP does not count as an award, so the same session may still be
    // recorded once. The existing row is filled in and keeps its id, and the old story is
    // overwritten, so no second row appears.
    void completionRowWithoutXpIsUpdatedInPlace()
    {
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO results (student_slug, story, total_questions, correct_answers, score, "
                                            "date_taken, type, session_id, xp_awarded) "
                                            "VALUES ('ana', 'old', 0, 0, 10, '2025-03-01', 'lesson_done', 's1', 0)")));
        const qint64 id = m_side->value(QStringLiteral("SELECT id FROM results")).toLongLong();

        QVERIFY(awaitTask(record(30, QStringLiteral("s1"))).recorded);

        const QList<QVariantMap> rows = m_side->rows(QStringLiteral("SELECT * FROM results"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("id")).toLongLong(), id);
        QCOMPARE(rows.first().value(QStringLiteral("xp_awarded")).toInt(), 30);
        QCOMPARE(rows.first().value(QStringLiteral("story")).toString(), QStringLiteral("the-fox"));
    }

    // The award, the completion row and the queued operation share one transaction. The learner is
    // bound so that an operation would be queued if the recording succeeded; the empty outbox then
    // shows that none was left behind.
    void failedRecordingRollsBackEverything()
    {
        bind(QStringLiteral("ana"));
        // A total of 500 without parts is what normalization turns into 500 lesson XP. Finding 0
        // afterwards shows that this step is not left in the table either.
        storeProgress({{QStringLiteral("student_slug"), QStringLiteral("ana")}, {QStringLiteral("xp_total"), 500}});
        // The completion row needs a story.
        QVERIFY_THROWS_EXCEPTION(SqliteException, awaitTask(record(10, QStringLiteral("s1"), QStringLiteral("ana"), 50.0,
                                                                   std::nullopt)));
        QCOMPARE(progressRow().value(QStringLiteral("xp_lesson_total")).toInt(), 0);   // not even normalised
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM results")), 0);
        QVERIFY(outbox().isEmpty());
    }

    // Both learners use session "s1" and both are recorded, so a session id is unique per learner
    // and not overall. Only the bound learner reaches the outbox, yet ben's 10 XP are stored all
    // the same.
    void recordingQueuesOnlyForBoundLearnersAndSendsNoNotice()
    {
        bind(QStringLiteral("ana"));
        QSignalSpy changes(&ProgressChanges::instance(), &ProgressChanges::changed);
        awaitTask(record(10, QStringLiteral("s1"), QStringLiteral("ana")));
        awaitTask(record(10, QStringLiteral("s1"), QStringLiteral("ben")));
        // Notices are delivered through the event loop, so it must run for a while before a count
        // of 0 means anything.
        QTest::qWait(20);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(outbox().size(), 1);
        QCOMPARE(m_side->value(QStringLiteral("SELECT student_slug FROM arcade_cloud_outbox")).toString(), QStringLiteral("ana"));
        QCOMPARE(progressRow(QStringLiteral("ben")).value(QStringLiteral("xp_total")).toInt(), 10);
    }

    // Saves are partial: columns missing from the map keep their stored values. XP can only grow
    // through a save, and only a larger lesson total is worth a cloud operation.
    void savingKeepsXpAndQueuesAGrownLessonTotal()
    {
        bind(QStringLiteral("ana"));
        storeProgress({{QStringLiteral("student_slug"), QStringLiteral("ana")},
                       {QStringLiteral("xp_total"), 300},
                       {QStringLiteral("xp_lesson_total"), 200},
                       {QStringLiteral("xp_game_total"), 100}});
        QSignalSpy changes(&ProgressChanges::instance(), &ProgressChanges::localChanged);
        // The notice comes after the commit: a listener reads the saved row.
        QVariantMap seenByListener;
        // Declared after the variable that the listener writes to, so it is destroyed first. That
        // ends the connection before the captured reference becomes invalid.
        QObject context;
        // Reads through the side connection, which would still show the old row if the notice came
        // before the commit.
        connect(&ProgressChanges::instance(), &ProgressChanges::changed, &context,
                [&](const QString &) { seenByListener = progressRow(); });

        // Lower total, equal lesson total: nothing goes down, nothing is queued.
        awaitTask(ProgressRows::saveStudentProgress({{QStringLiteral("student_slug"), QStringLiteral("ana")},
                                            {QStringLiteral("xp_total"), 50},
                                            {QStringLiteral("xp_lesson_total"), 200},
                                            {QStringLiteral("streak_days"), 3}}));
        // The notice is queued, so the macro keeps running the event loop until it arrives or the
        // time is up.
        QTRY_COMPARE(changes.count(), 1);
        QCOMPARE(changes.first().first().toString(), QStringLiteral("ana"));
        QCOMPARE(seenByListener.value(QStringLiteral("streak_days")).toInt(), 3);
        // The 50 in the map is below the stored 300 and is ignored, while streak_days from the
        // same map was written.
        QCOMPARE(progressRow().value(QStringLiteral("xp_total")).toInt(), 300);
        QVERIFY(outbox().isEmpty());

        // A grown lesson total is queued once, with the new total.
        awaitTask(ProgressRows::saveStudentProgress({{QStringLiteral("student_slug"), QStringLiteral("ana")},
                                            {QStringLiteral("xp_lesson_total"), 260},
                                            {QStringLiteral("last_completed_date"), kDay}}));
        QTRY_COMPARE(changes.count(), 2);
        QCOMPARE(seenByListener.value(QStringLiteral("xp_lesson_total")).toInt(), 260);
        const QVariantMap stored = progressRow();
        // The map held no total. It follows from the parts: 260 lesson XP + 100 game XP = 360.
        QCOMPARE(stored.value(QStringLiteral("xp_total")).toInt(), 360);
        QCOMPARE(stored.value(QStringLiteral("last_completed_date")).toString(), kDay);
        const QList<QJsonObject> queued = outbox();
        QCOMPARE(queued.size(), 1);
        QCOMPARE(queued.first().value(QStringLiteral("lessonXp")).toInteger(), qint64(260));
    }

    // The id is trimmed before the lookup, so " ana " updates the row of "ana" instead of adding a
    // second one. The notice carries the trimmed id too, so listeners can compare it directly.
    void savingAPaddedIdWritesTheTrimmedRow()
    {
        QSignalSpy changes(&ProgressChanges::instance(), &ProgressChanges::changed);
        storeProgress({{QStringLiteral("student_slug"), QStringLiteral("ana")}, {QStringLiteral("xp_total"), 70}});
        awaitTask(ProgressRows::saveStudentProgress({{QStringLiteral("student_slug"), QStringLiteral(" ana ")},
                                            {QStringLiteral("rank"), 2}}));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM student_progress")), 1);
        QCOMPARE(progressRow().value(QStringLiteral("rank")).toInt(), 2);
        QCOMPARE(progressRow().value(QStringLiteral("xp_total")).toInt(), 70);
        QTRY_COMPARE(changes.count(), 1);
        QCOMPARE(changes.first().first().toString(), QStringLiteral("ana"));
    }

    // The two message rows fail on the learner id. The other two pass that check and fail in
    // SQLite; their lesson total of 900 would be stored and queued if part of the save got
    // through.
    void savingBadMapsWritesNothing_data()
    {
        QTest::addColumn<QVariantMap>("progress");
        QTest::addColumn<QString>("message");   // empty: SQLite's error
        // A missing key and a blank value have different messages, so a caller can tell a
        // malformed map from an empty id.
        QTest::newRow("no learner key") << QVariantMap{{QStringLiteral("xp_total"), 5}}
                                        << QStringLiteral("student_slug required in progress payload");
        QTest::newRow("blank learner") << QVariantMap{{QStringLiteral("student_slug"), QStringLiteral(" ")}}
                                       << QStringLiteral("student_slug required");
        QTest::newRow("unknown column") << QVariantMap{{QStringLiteral("student_slug"), QStringLiteral("ana")},
                                                       {QStringLiteral("xp_lesson_total"), 900},
                                                       {QStringLiteral("coins"), 5}}
                                        << QString();
        // A key from a cloud document is a quoted name, never SQL.
        QTest::newRow("key with SQL") << QVariantMap{{QStringLiteral("student_slug"), QStringLiteral("ana")},
                                                     {QStringLiteral("xp_lesson_total"), 900},
                                                     {QStringLiteral("rank\") VALUES (1); DROP TABLE results; --"), 1}}
                                      << QString();
    }

    void savingBadMapsWritesNothing()
    {
        QFETCH(QVariantMap, progress);
        QFETCH(QString, message);
        bind(QStringLiteral("ana"));
        QSignalSpy changes(&ProgressChanges::instance(), &ProgressChanges::changed);
        bool sqliteError = false;
        QString thrown;
        // Catches the two kinds of error separately: an SQLite error only sets the flag, because
        // its text is not compared, while the message of another application error is kept.
        try {
            awaitTask(ProgressRows::saveStudentProgress(progress));
        } catch (const SqliteException &) {
            sqliteError = true;
        } catch (const AppException &error) {
            thrown = error.message();
        }
        if (message.isEmpty())
            QVERIFY(sqliteError);
        else
            QCOMPARE(thrown, message);
        QTest::qWait(20);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM student_progress")), 0);
        QVERIFY(outbox().isEmpty());
        // The results table must still have columns, which shows that the DROP TABLE inside the
        // key was never run.
        QCOMPARE(m_side->columns(QStringLiteral("results")).isEmpty(), false);
    }

    // The learner, the day and the code together identify a quest. Four writes leave three rows,
    // and two of them belong to kDay: the second "read_2" replaces the first, and the "listen" of
    // the day before stays apart.
    void dailyQuestsAreReplacedPerLearnerDayAndCode()
    {
        awaitTask(ProgressRows::upsertDailyQuest(QStringLiteral("read_2"), kDay, QStringLiteral("ana"), 1));
        // Taken while there is just one row, so the query needs no condition.
        const QString firstId = m_side->value(QStringLiteral("SELECT id FROM student_daily_quests")).toString();
        awaitTask(ProgressRows::upsertDailyQuest(QStringLiteral("read_2"), kDay, QStringLiteral("ana"), 2, 2, true));
        awaitTask(ProgressRows::upsertDailyQuest(QStringLiteral("listen"), kDay, QStringLiteral("ana"), 1));
        awaitTask(ProgressRows::upsertDailyQuest(QStringLiteral("listen"), QStringLiteral("2025-03-06"), QStringLiteral("ana"), 1));

        const QList<QVariantMap> quests = awaitTask(ProgressRows::getDailyQuests(QStringLiteral("ana"), kDay));
        QCOMPARE(quests.size(), 2);
        // Quests come back sorted by code: "listen" is first although "read_2" was written
        // earlier.
        QCOMPARE(quests.at(0).value(QStringLiteral("code")).toString(), QStringLiteral("listen"));
        const QVariantMap read = quests.at(1);
        QCOMPARE(read.value(QStringLiteral("target")).toInt(), 2);
        QCOMPARE(read.value(QStringLiteral("progress")).toInt(), 2);
        QCOMPARE(read.value(QStringLiteral("completed")).toInt(), 1);
        // Replacing a quest gives it a new id, so an id must not be kept as a lasting reference to
        // a quest.
        QVERIFY(read.value(QStringLiteral("id")).toString() != firstId);
        QCOMPARE(QUuid::fromString(read.value(QStringLiteral("id")).toString()).version(), QUuid::Random);
    }

    // The second unlock of the same code must leave no trace: one row, one queued operation and
    // one notice.
    void achievementsUnlockOnce()
    {
        bind(QStringLiteral("ana"));
        QSignalSpy changes(&ProgressChanges::instance(), &ProgressChanges::localChanged);

        awaitTask(ProgressRows::unlockAchievement(QStringLiteral("ana"), QStringLiteral("first_lesson")));
        awaitTask(ProgressRows::unlockAchievement(QStringLiteral("ana"), QStringLiteral("first_lesson")));

        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM student_achievements")), 1);
        QCOMPARE(m_side->value(QStringLiteral("SELECT unlocked_at FROM student_achievements")).toString(),
                 QStringLiteral("2025-03-07T14:05:09.123"));
        const QList<QJsonObject> queued = outbox();
        QCOMPARE(queued.size(), 1);
        QCOMPARE(queued.first().value(QStringLiteral("type")).toString(), QStringLiteral("achievements"));
        QCOMPARE(queued.first().value(QStringLiteral("codes")).toArray().toVariantList(),
                 QVariantList{QStringLiteral("first_lesson")});
        QTRY_COMPARE(changes.count(), 1);
        // The first notice has arrived by now. The extra wait gives a wrong second one time to
        // show up before the count is checked again.
        QTest::qWait(20);
        QCOMPARE(changes.count(), 1);

        QVERIFY(awaitTask(ProgressRows::hasAchievement(QStringLiteral("ana"), QStringLiteral("first_lesson"))));
        QVERIFY(!awaitTask(ProgressRows::hasAchievement(QStringLiteral("ben"), QStringLiteral("first_lesson"))));
        // Comes after the outbox checks, because a new code for a bound learner is a real unlock
        // and those checks expect one operation.
        awaitTask(ProgressRows::unlockAchievement(QStringLiteral("ana"), QStringLiteral("streak_3")));
        QCOMPARE(awaitTask(ProgressRows::getAchievementCodes(QStringLiteral("ana"))),
                 QSet<QString>({QStringLiteral("first_lesson"), QStringLiteral("streak_3")}));
    }

    // An operation is held back in rewards_legacy_outbox when the learner has reward state for the
    // tenant of the binding; otherwise it goes to arcade_cloud_outbox. Reward state is a cached
    // account or an XP upload in status rewards_held. Each "false" row breaks one of these
    // conditions.
    void queuedOperationsAreRoutedByTheBindingsTenant_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QStringList>("setup");   // statements run beside the app
        QTest::addColumn<bool>("held");
        // The placeholders are the entity id, the payload and the status. They are filled by one
        // arg() call, so text inside the payload is not searched for further placeholders.
        const QString heldRow = QStringLiteral(
            "INSERT INTO sync_queue (id, entity_type, entity_id, op, payload_json, status, created_at, updated_at) "
            "VALUES ('q1', 'student', '%1', 'XP_ADD', '%2', '%3', 0, 0)");
        // The scope is JSON text stored as a string inside the payload, hence the double escaping.
        // Unpacked it reads ["u1","t1",null], and its second element is compared with the tenant.
        const QString scopeT1 = QStringLiteral("{\"studentSlug\":\"ana\",\"_syncScope\":\"[\\\"u1\\\",\\\"t1\\\",null]\"}");
        const QString scopeT2 = QStringLiteral("{\"studentSlug\":\"ana\",\"_syncScope\":\"[\\\"u1\\\",\\\"t2\\\",\\\"c1\\\"]\"}");
        QTest::newRow("no reward state") << QStringLiteral("tenant:t1") << QStringList() << false;
        // The last column is NULL and the operation is still held: the row itself counts, not its
        // content.
        QTest::newRow("cached account") << QStringLiteral("tenant:t1")
                                        << QStringList{QStringLiteral("INSERT INTO rewards_account_cache VALUES ('k', 't1', 'ana', NULL)")}
                                        << true;
        QTest::newRow("cached account of another tenant")
            << QStringLiteral("tenant:t1")
            << QStringList{QStringLiteral("INSERT INTO rewards_account_cache VALUES ('k', 't2', 'ana', '{}')")} << false;
        // The cached account matches the id "p1", but only owners with the "tenant:" prefix are
        // checked for reward state.
        QTest::newRow("parent owner") << QStringLiteral("parent:p1")
                                      << QStringList{QStringLiteral("INSERT INTO rewards_account_cache VALUES ('k', 'p1', 'ana', '{}')")}
                                      << false;
        // The entity id "x" names nobody here; the learner is found through studentSlug in the
        // payload. The next row works the other way round, without studentSlug and with a scope of
        // only two elements.
        QTest::newRow("held XP upload") << QStringLiteral("tenant:t1")
                                        << QStringList{heldRow.arg(QStringLiteral("x"), scopeT1, QStringLiteral("rewards_held"))}
                                        << true;
        QTest::newRow("held XP upload by entity id")
            << QStringLiteral("tenant:t1")
            << QStringList{heldRow.arg(QStringLiteral("ana"), QStringLiteral("{\"_syncScope\":\"[\\\"u1\\\",\\\"t1\\\"]\"}"),
                                       QStringLiteral("rewards_held"))}
            << true;
        QTest::newRow("held XP upload of another tenant")
            << QStringLiteral("tenant:t1") << QStringList{heldRow.arg(QStringLiteral("x"), scopeT2, QStringLiteral("rewards_held"))}
            << false;
        QTest::newRow("pending XP upload") << QStringLiteral("tenant:t1")
                                           << QStringList{heldRow.arg(QStringLiteral("x"), scopeT1, QStringLiteral("pending"))}
                                           << false;
        // The entity id and the status would match, but without a readable scope there is no
        // tenant to compare. The row is passed over and queueing does not fail because of it.
        QTest::newRow("unreadable payload") << QStringLiteral("tenant:t1")
                                            << QStringList{heldRow.arg(QStringLiteral("ana"), QStringLiteral("{oops"),
                                                                       QStringLiteral("rewards_held"))}
                                            << false;
        // Tenant and entity id match here as well, but a scope whose user is blank is not
        // accepted.
        QTest::newRow("blank scope user") << QStringLiteral("tenant:t1")
                                          << QStringList{heldRow.arg(QStringLiteral("ana"),
                                                                     QStringLiteral("{\"_syncScope\":\"[\\\" \\\",\\\"t1\\\",null]\"}"),
                                                                     QStringLiteral("rewards_held"))}
                                          << false;
    }

    void queuedOperationsAreRoutedByTheBindingsTenant()
    {
        QFETCH(QString, owner);
        QFETCH(QStringList, setup);
        QFETCH(bool, held);
        bind(QStringLiteral("ana"), owner);
        // The reward state must be in place before the operation is queued, since that is when the
        // route is chosen.
        for (const QString &statement : setup)
            QVERIFY(m_side->exec(statement));

        awaitTask(queueInTransaction(QStringLiteral("ana"), 120));

        const QList<QVariantMap> outboxRows = m_side->rows(QStringLiteral("SELECT * FROM arcade_cloud_outbox"));
        const QList<QVariantMap> heldRows = m_side->rows(QStringLiteral("SELECT * FROM rewards_legacy_outbox"));
        // Exactly one table receives the operation. These two checks also end the case before
        // first() could be called on an empty list.
        QCOMPARE(outboxRows.size(), held ? 0 : 1);
        QCOMPARE(heldRows.size(), held ? 1 : 0);
        const QVariantMap row = held ? heldRows.first() : outboxRows.first();
        // The id column has a different name in each table, but the payload repeats the same id in
        // both.
        const QString id = row.value(held ? QStringLiteral("operation_id") : QStringLiteral("id")).toString();
        QCOMPARE(QUuid::fromString(id).version(), QUuid::Random);
        QCOMPARE(row.value(QStringLiteral("owner_key")).toString(), owner);
        // Compared as text, so the order of the keys and the compact form are fixed too, not just
        // the values.
        QCOMPARE(row.value(QStringLiteral("payload")).toString(),
                 QStringLiteral("{\"id\":\"%1\",\"type\":\"lessonSummary\",\"lessonXp\":120}").arg(id));
        if (!held)
            QCOMPARE(row.value(QStringLiteral("remote_id")).toString(), QStringLiteral("r-1"));
    }

    // Without a binding neither outbox gets a row, even for a direct queue call. The achievement
    // is stored regardless, so local progress does not depend on the cloud.
    void unboundLearnersQueueNothing()
    {
        awaitTask(queueInTransaction(QStringLiteral("ana"), 5));
        awaitTask(ProgressRows::unlockAchievement(QStringLiteral("ana"), QStringLiteral("first_lesson")));
        QVERIFY(outbox().isEmpty());
        QVERIFY(outbox(QStringLiteral("rewards_legacy_outbox")).isEmpty());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM student_achievements")), 1);
    }
};

KESTROVA_GUILESS_TEST_MAIN(DbProgressXpTest)
#include "db_progress_xp_test.moc"
