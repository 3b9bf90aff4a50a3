/*
 * Checks the arithmetic and stored progress behind lesson rewards: ranks, lesson XP, day streaks,
 * daily quests, achievements and the choice of the next story. The calculation cases are
 * table-driven and open no database. Quest and achievement cases call useDatabase() first, act
 * through GamificationService or ProgressRows, then read the rows back, partly over a second
 * connection. The clock stands at 7 March 2024, 15:30, during each case, and cleanup restores it
 * after the database is closed.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "test_environment.h"

#include "features/rewards/ledger/rewards/arcade_cloud_database.h"
#include "core/app_exception.h"
#include "core/clock.h"
#include "data/database/local_database.h"
#include "data/database/progress_rows.h"
#include "features/rewards/ledger/gamification_service.h"
#include "features/rewards/ledger/overall_rank.h"
#include "features/rewards/ledger/story_unlock_service.h"
#include "features/lessons/lesson_xp/lesson_xp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

const QString kQuestDay = QStringLiteral("2024-03-07");

QStringList questCodes(const QList<QVariantMap> &rows)
{
    QStringList codes;
    for (const QVariantMap &row : rows)
        codes << row.value(QStringLiteral("code")).toString();
    return codes;
}

} // namespace

class LessonGamificationTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<DatabaseFixture> m_fixture;
    // Reads the same database file apart from the app's connection, so checks see what was stored
    // and not what a service reported.
    std::unique_ptr<SideConnection> m_side;

    // Only the cases that store rows open a database: the calculations need none.
    void useDatabase()
    {
        // The order matters: the fixture comes before the database is opened and supplies the
        // path, and the cloud tables must exist before the achievements case writes to them
        // through the side connection.
        m_fixture = std::make_unique<DatabaseFixture>();
        SqliteDatabase handle = awaitTask(LocalDatabase::instance().database());
        awaitTask(ArcadeCloudDatabase::ensureArcadeCloudTables(handle));
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
    }

private Q_SLOTS:
    void init() { Clock::setNow(QDateTime(QDate(2024, 3, 7), QTime(15, 30))); }

    void cleanup()
    {
        // Gives pending events a turn while the database is still there; after that the side
        // connection goes before the fixture.
        QTest::qWait(0);
        m_side.reset();
        m_fixture.reset();
        Clock::reset();
    }

    // Rows sit on both sides of a threshold, as 499 and 500. Past Legend at 4500 the steps are
    // 1500 xp wide: 6000 is Legend 2, rank 7, and 7500 is Legend 3, rank 8.
    void rankLadder_data()
    {
        QTest::addColumn<qint64>("xp");
        QTest::addColumn<qint64>("rank");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << qint64(0) << qint64(1) << QStringLiteral("Starter");
        QTest::newRow("499") << qint64(499) << qint64(1) << QStringLiteral("Starter");
        QTest::newRow("500") << qint64(500) << qint64(2) << QStringLiteral("Explorer");
        QTest::newRow("4499") << qint64(4499) << qint64(5) << QStringLiteral("Champion");
        QTest::newRow("4500") << qint64(4500) << qint64(6) << QStringLiteral("Legend");
        QTest::newRow("5999") << qint64(5999) << qint64(6) << QStringLiteral("Legend");
        QTest::newRow("6000") << qint64(6000) << qint64(7) << QStringLiteral("Legend 2");
        QTest::newRow("7500") << qint64(7500) << qint64(8) << QStringLiteral("Legend 3");
        QTest::newRow("negative") << qint64(-10) << qint64(1) << QStringLiteral("Starter");
    }

    void rankLadder()
    {
        QFETCH(qint64, xp);
        QFETCH(qint64, rank);
        QFETCH(QString, name);
        const OverallRank overall = OverallRank::fromXp(xp);
        QCOMPARE(overall.rank(), rank);
        QCOMPARE(overall.name(), name);
        QCOMPARE(overall.xp(), std::max<qint64>(0, xp));
        QCOMPARE(overall.label(), name + QStringLiteral(" \u00B7 Rank ") + QString::number(rank));
        const RankInfo info = GamificationService().computeRank(xp);
        QCOMPARE(info.rank, rank);
        QCOMPARE(info.label(), overall.label());
        // At a threshold progress starts again from 0 in the new rank, so 1 is not reached.
        QVERIFY(overall.progressPercent() >= 0.0 && overall.progressPercent() < 1.0);
    }

    void rankProgressAndBounds()
    {
        // Rank 1 spans 0 to 500, so 250 is 250 / 500 = 0.5 with 250 left. Despite its name,
        // progressPercent() returns a fraction.
        const OverallRank overall = OverallRank::fromXp(250);
        QCOMPARE(overall.progressPercent(), 0.5);
        QCOMPARE(overall.nextRankXp(), qint64(500));
        QCOMPARE(overall.xpRemaining(), qint64(250));
        QCOMPARE(overall.nextName(), QStringLiteral("Explorer"));
        QCOMPARE(OverallRank::nameFor(0), QStringLiteral("Starter"));
        QCOMPARE(OverallRank::minimumFor(0), qint64(0));
        QCOMPARE(OverallRank::minimumFor(-3), qint64(0));
        QCOMPARE(OverallRank::minimumFor(7), qint64(6000));
        QCOMPARE(OverallRank::fromXp(6000).label(), QStringLiteral("Legend 2 \u00B7 Rank 7"));
    }

    // Without a previous score there is no improvement bonus. Otherwise it follows the rise in
    // accuracy, from 0 up to a cap of 20.
    void lessonXp_data()
    {
        QTest::addColumn<QVariant>("previous");
        QTest::addColumn<double>("accuracy");
        QTest::addColumn<int>("accuracyBonus");
        QTest::addColumn<int>("improvementBonus");
        QTest::newRow("70 exactly") << QVariant() << 70.0 << 10 << 0;
        QTest::newRow("69.99") << QVariant() << 69.99 << 0 << 0;
        QTest::newRow("150 is 100") << QVariant() << 150.0 << 30 << 0;
        QTest::newRow("-5 is 0") << QVariant() << -5.0 << 0 << 0;
        QTest::newRow("80 after 80") << QVariant(80.0) << 80.0 << 20 << 0;
        // A rise of 0.9 earns nothing. Cutting each score to a whole number first would give 80 -
        // 79 = 1 and fail here.
        QTest::newRow("80.4 after 79.5") << QVariant(79.5) << 80.4 << 20 << 0;
        QTest::newRow("95 after 80") << QVariant(80.0) << 95.0 << 30 << 15;
        QTest::newRow("100 first") << QVariant() << 100.0 << 30 << 0;
        // The rise is 25.3, held to 20; the total is 20 + 20 + 20 = 60.
        QTest::newRow("85.5 after 60.2, capped") << QVariant(60.2) << 85.5 << 20 << 20;
        QTest::newRow("worse than before") << QVariant(90.0) << 75.0 << 10 << 0;
        QTest::newRow("previous above 100") << QVariant(140.0) << 100.0 << 30 << 0;
    }

    void lessonXp()
    {
        QFETCH(QVariant, previous);
        QFETCH(double, accuracy);
        QFETCH(int, accuracyBonus);
        QFETCH(int, improvementBonus);
        // An invalid QVariant would convert to 0, and a first lesson would then look like a rise
        // from 0 and could earn a bonus; nullopt keeps the two apart.
        const std::optional<double> before = previous.isValid() ? std::optional<double>(previous.toDouble()) : std::nullopt;
        QCOMPARE(calculateLessonAccuracyBonus(accuracy), accuracyBonus);
        QCOMPARE(calculateLessonImprovementBonus(before, accuracy), improvementBonus);
        // A lesson is worth 20 by itself, so 95 after 80 gives 20 + 30 + 15 = 65.
        QCOMPARE(calculateLessonXp(before, accuracy), 20 + accuracyBonus + improvementBonus);
    }

    // The streak before the call is 4 in every row, so 5 means it went on, 4 that it was left as
    // it was, and 1 that it began again.
    void dayStreak_data()
    {
        QTest::addColumn<QVariant>("lastDate");
        QTest::addColumn<int>("streak");
        QTest::addColumn<QString>("storedDate");
        QTest::newRow("yesterday") << QVariant(QStringLiteral("2024-03-06")) << 5 << QStringLiteral("2024-03-07");
        QTest::newRow("today") << QVariant(QStringLiteral("2024-03-07")) << 4 << QStringLiteral("2024-03-07");
        QTest::newRow("two days ago") << QVariant(QStringLiteral("2024-03-05")) << 1 << QStringLiteral("2024-03-07");
        // A last date later than today leaves the streak and the date as they are; the date is not
        // pulled back.
        QTest::newRow("tomorrow") << QVariant(QStringLiteral("2024-03-08")) << 4 << QStringLiteral("2024-03-08");
        QTest::newRow("unparsable") << QVariant(QStringLiteral("x")) << 1 << QStringLiteral("2024-03-07");
        QTest::newRow("absent") << QVariant() << 1 << QStringLiteral("2024-03-07");
        QTest::newRow("today as a date-time") << QVariant(QStringLiteral("2024-03-07T06:00:00")) << 4
                                              << QStringLiteral("2024-03-07");
        // Days are compared by calendar date, not by elapsed hours: less than 16 hours lie between
        // this moment and the test's 15:30.
        QTest::newRow("yesterday with space and fraction") << QVariant(QStringLiteral("2024-03-06 23:59:59.5")) << 5
                                                           << QStringLiteral("2024-03-07");
        QTest::newRow("yesterday in UTC") << QVariant(QStringLiteral("2024-03-06T10:00:00Z")) << 5
                                          << QStringLiteral("2024-03-07");
        QTest::newRow("yesterday with an offset") << QVariant(QStringLiteral("2024-03-06T10:00:00+02:00")) << 5
                                                  << QStringLiteral("2024-03-07");
        // Same day number as yesterday but another month, so comparing the day number alone would
        // wrongly continue the streak.
        QTest::newRow("a month back") << QVariant(QStringLiteral("2024-02-06")) << 1 << QStringLiteral("2024-03-07");
    }

    void dayStreak()
    {
        QFETCH(QVariant, lastDate);
        QFETCH(int, streak);
        QFETCH(QString, storedDate);
        const std::optional<QString> last = lastDate.isValid() ? std::optional<QString>(lastDate.toString()) : std::nullopt;
        const StreakResult result = GamificationService::updateStreak(4, last, Clock::now());
        QCOMPARE(result.streakDays, streak);
        QCOMPARE(result.lastCompletedDate, storedDate);
    }

    void dailyQuestsAreCreatedOnce()
    {
        useDatabase();
        awaitTask(ProgressRows::upsertDailyQuest(QStringLiteral("PERFECT_COMP"), kQuestDay, QStringLiteral("ana"),
                                                        1, 1, true));
        GamificationService service;
        const QList<QVariantMap> rows = awaitTask(service.ensureDailyQuests(QStringLiteral("ana"), kQuestDay));
        // Rows come back sorted by code, which the fixed indexes here and in questProgress rely
        // on.
        QCOMPARE(questCodes(rows), QStringList({QStringLiteral("DO_ALL_STEPS"), QStringLiteral("PERFECT_COMP"),
                                                QStringLiteral("PERFECT_SPELLING")}));
        // The stored quest kept its progress; the new ones start at 0 with target 1.
        QCOMPARE(rows.at(1).value(QStringLiteral("completed")).toInt(), 1);
        QCOMPARE(rows.at(0).value(QStringLiteral("target")).toInt(), 1);
        QCOMPARE(rows.at(2).value(QStringLiteral("progress")).toInt(), 0);
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM student_daily_quests")).toInt(), 3);

        awaitTask(service.ensureDailyQuests(QStringLiteral("ana"), kQuestDay));
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM student_daily_quests")).toInt(), 3);
    }

    void questProgress_data()
    {
        QTest::addColumn<bool>("spellingDoneEarlier");
        QTest::addColumn<int>("completed");
        QTest::newRow("first lesson of the day") << false << 2;
        QTest::newRow("spelling done earlier") << true << 3;
    }

    void questProgress()
    {
        useDatabase();
        QFETCH(bool, spellingDoneEarlier);
        QFETCH(int, completed);
        GamificationService service;
        // This has to precede ensureDailyQuests(), or the rows handed to the update would show the
        // spelling quest as still open.
        if (spellingDoneEarlier)
            awaitTask(ProgressRows::upsertDailyQuest(QStringLiteral("PERFECT_SPELLING"), kQuestDay,
                                                            QStringLiteral("ana"), 1, 1, true));
        const QList<QVariantMap> rows = awaitTask(service.ensureDailyQuests(QStringLiteral("ana"), kQuestDay));
        // All steps are done and 95 passes PERFECT_COMP, while 50 is too low for PERFECT_SPELLING.
        // That completes two quests, or three when spelling was stored as complete, because the
        // count covers the whole day and not just this lesson.
        const QuestUpdateResult result =
            awaitTask(service.updateQuestProgress(true, kQuestDay, rows, QStringLiteral("ana"), 95, 50));
        QCOMPARE(result.completedCount, completed);

        const QList<QVariantMap> stored = awaitTask(ProgressRows::getDailyQuests(QStringLiteral("ana"), kQuestDay));
        QCOMPARE(stored.at(0).value(QStringLiteral("completed")).toInt(), 1);
        QCOMPARE(stored.at(1).value(QStringLiteral("progress")).toInt(), 1);
        QCOMPARE(stored.at(2).value(QStringLiteral("completed")).toInt(), spellingDoneEarlier ? 1 : 0);
    }

    void questRowsAreReadTolerantly()
    {
        useDatabase();
        GamificationService service;
        // None of these rows is in the database yet: the update works from the list it gets and
        // writes the rows itself. The first holds its numbers as text, and both lack some keys.
        const QList<QVariantMap> rows = {
            {{QStringLiteral("code"), QStringLiteral("PERFECT_SPELLING")},
             {QStringLiteral("progress"), QStringLiteral("3")},
             {QStringLiteral("completed"), QStringLiteral("1")}},
            {{QStringLiteral("code"), QStringLiteral("DO_ALL_STEPS")}, {QStringLiteral("target"), 2}},
        };
        const QuestUpdateResult result =
            awaitTask(service.updateQuestProgress(true, kQuestDay, rows, QStringLiteral("ana"), 10, 10));
        // DO_ALL_STEPS goes straight to its target of 2 in one lesson; PERFECT_SPELLING counts
        // through the completed flag it came with, as a score of 10 earns nothing.
        QCOMPARE(result.completedCount, 2);
        const QList<QVariantMap> stored = awaitTask(ProgressRows::getDailyQuests(QStringLiteral("ana"), kQuestDay));
        QCOMPARE(questCodes(stored), QStringList({QStringLiteral("DO_ALL_STEPS"), QStringLiteral("PERFECT_SPELLING")}));
        QCOMPARE(stored.at(0).value(QStringLiteral("progress")).toInt(), 2);
        // Progress of 3 is kept though it exceeds the target, which is 1 because the row gave
        // none.
        QCOMPARE(stored.at(1).value(QStringLiteral("progress")).toInt(), 3);
        QCOMPARE(stored.at(1).value(QStringLiteral("target")).toInt(), 1);
    }

    void questTargetMustBeWhole()
    {
        useDatabase();
        GamificationService service;
        // A missing target falls back to 1, but one that is present and not a number is an error.
        // The bad row is the middle one, so the result shows what happens before and after it.
        const QList<QVariantMap> rows = {
            {{QStringLiteral("code"), QStringLiteral("DO_ALL_STEPS")}, {QStringLiteral("target"), 1}},
            {{QStringLiteral("code"), QStringLiteral("PERFECT_COMP")}, {QStringLiteral("target"), QStringLiteral("x")}},
            {{QStringLiteral("code"), QStringLiteral("PERFECT_SPELLING")}, {QStringLiteral("target"), 1}},
        };
        QVERIFY_THROWS_EXCEPTION(
            ArgumentError, awaitTask(service.updateQuestProgress(true, kQuestDay, rows, QStringLiteral("ana"), 95, 95)));
        // The row written before the bad one stays; nothing after it is written.
        const QList<QVariantMap> stored = awaitTask(ProgressRows::getDailyQuests(QStringLiteral("ana"), kQuestDay));
        QCOMPARE(questCodes(stored), QStringList({QStringLiteral("DO_ALL_STEPS")}));
    }

    void achievementsUnlockInOrderOnce()
    {
        useDatabase();
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO arcade_cloud_bindings (student_slug, owner_key, remote_id) "
                                            "VALUES ('ana', 'tenant:t1', 'r-1')")));
        GamificationService service;
        // The arguments after the student are the streak in days, the total xp and two scores. One
        // day, 20 xp and scores of 60 meet FIRST_LESSON alone.
        QCOMPARE(awaitTask(service.evaluateAchievements(false, QStringLiteral("ana"), 1, 20, 60, 60)),
                 QStringList({QStringLiteral("FIRST_LESSON")}));
        QCOMPARE(awaitTask(service.evaluateAchievements(false, QStringLiteral("ana"), 1, 20, 60, 60)), QStringList());
        // The streak jumps from 1 to 7, and the skipped STREAK_3 is still awarded along with
        // STREAK_7.
        QCOMPARE(awaitTask(service.evaluateAchievements(false, QStringLiteral("ana"), 7, 1000, 60, 60)),
                 QStringList({QStringLiteral("STREAK_3"), QStringLiteral("STREAK_7"), QStringLiteral("XP_1000")}));
        // XP_1000 is held already and does not return. Scores of 90 and 95 are enough for the two
        // PERFECT codes.
        QCOMPARE(awaitTask(service.evaluateAchievements(true, QStringLiteral("ana"), 14, 1000, 90, 95)),
                 QStringList({QStringLiteral("STREAK_14"), QStringLiteral("PERFECT_COMP"),
                              QStringLiteral("PERFECT_SPELLING"), QStringLiteral("LEVEL_UP")}));
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM student_achievements WHERE student_slug = 'ana'")).toInt(),
                 8);
        // Each unlock is queued for the arcade cloud.
        QStringList queued;
        // A payload keeps its codes in an array, so they are flattened before counting.
        for (const QVariantMap &row : m_side->rows(QStringLiteral("SELECT payload FROM arcade_cloud_outbox"))) {
            const QJsonObject payload = QJsonDocument::fromJson(row.value(QStringLiteral("payload")).toByteArray()).object();
            for (const QJsonValue &code : payload.value(QStringLiteral("codes")).toArray())
                queued << code.toString();
        }
        QCOMPARE(queued.size(), 8);
        QCOMPARE(queued.first(), QStringLiteral("FIRST_LESSON"));
    }

    void nextStory_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<bool>("levelUp");
        QTest::addColumn<int>("resultLevel");
        QTest::addColumn<QString>("slug");
        QTest::addColumn<int>("index");
        // Lists the levels the loader should be called with, in order, which shows when the next
        // level is looked up.
        QTest::addColumn<QList<int>>("asked");
        // b finds B, so slugs match without regard to case. Indexes count from 0: B is 1, and C
        // follows at 2.
        QTest::newRow("next in level") << QStringLiteral("b") << 0 << 1 << true << false << 1 << QStringLiteral("C") << 2
                                       << QList<int>{1};
        // C is the last of three, so level 2 is loaded and its first story, index 0, opens as a
        // level-up.
        QTest::newRow("last of level") << QStringLiteral("C") << 0 << 1 << true << true << 2 << QStringLiteral("D") << 0
                                       << QList<int>{1, 2};
        QTest::newRow("last of last level") << QStringLiteral("E") << 0 << 2 << false << false << 0 << QString() << 0
                                            << QList<int>{2, 3};
        // The story is not in the level, so the stored index stands in for its position: 1 leads
        // on to 2.
        QTest::newRow("unknown story") << QStringLiteral("zz") << 1 << 1 << true << false << 1 << QStringLiteral("C") << 2
                                       << QList<int>{1};
        // A is at 0, which would make B next, but the stored index 2 is further on and opens C.
        QTest::newRow("stored index ahead") << QStringLiteral("A") << 2 << 1 << true << false << 1 << QStringLiteral("C")
                                            << 2 << QList<int>{1};
        QTest::newRow("stored index past the end") << QStringLiteral("zz") << 9 << 1 << true << true << 2
                                                   << QStringLiteral("D") << 0 << QList<int>{1, 2};
        // An empty current level ends the search at once; level 6 is not asked for.
        QTest::newRow("empty level") << QStringLiteral("A") << 0 << 5 << false << false << 0 << QString() << 0
                                     << QList<int>{5};
    }

    void nextStory()
    {
        QFETCH(QString, current);
        QFETCH(int, stored);
        QFETCH(int, level);
        QFETCH(bool, unlocked);
        QFETCH(bool, levelUp);
        QFETCH(int, resultLevel);
        QFETCH(QString, slug);
        QFETCH(int, index);
        QFETCH(QList<int>, asked);
        QList<int> requests;
        // Records each request before it suspends. The captures live in the lambda object, so it
        // has to outlast the coroutine; as a named local it stays until after awaitTask() returns.
        const auto loader = [&requests](int wanted) -> QCoro::Task<QStringList> {
            requests << wanted;
            co_await yieldToEventLoop();
            if (wanted == 1)
                co_return QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
            if (wanted == 2)
                co_return QStringList{QStringLiteral("D"), QStringLiteral("E")};
            co_return QStringList();
        };
        const UnlockResult result = awaitTask(StoryUnlockService::shared().unlockNextStory(level, current, loader, stored));
        QCOMPARE(result.unlocked, unlocked);
        QCOMPARE(result.levelUp, levelUp);
        QCOMPARE(result.level, resultLevel);
        QCOMPARE(result.storySlug, slug.isEmpty() ? std::nullopt : std::optional<QString>(slug));
        QCOMPARE(result.storyIndex, index);
        QCOMPARE(requests, asked);
        // A refusal has to look like UnlockResult::empty(), with no slug left over.
        if (!unlocked) {
            QCOMPARE(result.storySlug, UnlockResult::empty().storySlug);
            QVERIFY(!UnlockResult::empty().unlocked && UnlockResult::empty().level == 0);
        }
    }
};

KESTROVA_GUILESS_TEST_MAIN(LessonGamificationTest)

#include "lesson_gamification_test.moc"
