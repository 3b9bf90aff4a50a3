/*
 * Drives ArcadeCloudDatabase against a SQLite file built afresh for each test and checks what it
 * commits through a second connection to the same file. Device state is seeded with plain SQL, one
 * cloud operation is awaited, and then rows, queued payloads and change notices are compared.
 * Change notices pass through the event loop, so tests let it run before counting them. Refusals
 * and failed writes are checked by comparing a text dump of the affected tables from before and
 * after, which shows whether an operation is one transaction.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "test_environment.h"

#include "features/rewards/ledger/rewards/arcade_cloud_database.h"
#include "core/app_exception.h"
#include "core/clock.h"
#include "data/database/local_database.h"
#include "data/database/arcade_rows.h"
#include "data/database/progress_rows.h"
#include "data/database/selected_file_rows.h"
#include "data/database/sqlite_worker.h"
#include "features/rewards/ledger/progress_changes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <limits>
#include <memory>

namespace {
// The two kinds of slug: `ana` stands for a centre learner, while the 5 in `arcade_player:5` is
// the id of the `arcade_players` row that seedDevice inserts. The two error texts are compared in
// full, so a change of wording in the database code fails these tests.
const QString kAna = QStringLiteral("ana");
const QString kPlayer = QStringLiteral("arcade_player:5");
const QString kForeign = QStringLiteral("This saved player belongs to a different account or tenant.");
const QString kNotFound = QStringLiteral("Player not found for this parent.");

// The cloud's answer as the sync hands it over.
QVariantMap cloudRecord(const QString &json)
{
    // Malformed JSON gives an empty map here rather than an error, so a typing mistake in a test
    // record shows up as a record without sections.
    return QJsonDocument::fromJson(json.toUtf8()).object().toVariantMap();
}

// The values differ on purpose from those of seedDevice. The record's gameXp of 40 is below the
// seeded 90, so a test can tell a replaced value from one that merely keeps the larger.
// `first_game` is already unlocked on the device and `speedy` is new.
const QString kRecord = QStringLiteral(
    R"({"revision":6,"summary":{"gameXp":40,"lessonXp":30,"games":11,"words":4,"streak":2,"bestScore":70},)"
    R"("games":{"hangman":{"level":4,"settings":{"file_name":"birds.txt","language":"Afrikaans"}}},)"
    R"("cosmetics":{"purchases":{"cap":1},"equipped":{}},"lessonRewards":{"earned":12},)"
    R"("achievements":["first_game","speedy"],"profile":{"nickname":"Zee","avatar":"owl","language":"Afrikaans"}})");

// The payload with its random id replaced, so whole documents can be compared.
QString withoutId(QString payload)
{
    // The pattern is anchored at the start and wants 36 hex digits or hyphens. A payload whose id
    // comes later or has another form is left as it is, and the comparison that follows then
    // fails.
    static const QRegularExpression id(QStringLiteral("^\\{\"id\":\"[0-9a-f-]{36}\","));
    return payload.replace(id, QStringLiteral("{\"id\":\"ID\","));
}
} // namespace

// Each test slot starts with fresh tables from init. The private helpers work on the side
// connection, so they bypass the rules of the code under test and can set up states it would not
// produce by itself.
class ArcadeCloudDatabaseTest : public QObject
{
    Q_OBJECT
private:
    // The side connection has the fixture's file open, so it has to go first. The declaration
    // order gives that on destruction, and cleanup does it explicitly between tests.
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<SideConnection> m_side;

    // By default a failed QVERIFY2 returns from this helper alone. The test is marked as failed
    // but runs on, so later failures may only be consequences of a bad statement here.
    void exec(const QString &sql, const QVariantList &args = {}) { QVERIFY2(m_side->exec(sql, args), qPrintable(sql)); }
    QVariant value(const QString &sql, const QVariantList &args = {}) { return m_side->value(sql, args); }

    // Writes the binding without going through bindArcadeCloud, so no import is queued and the
    // outbox holds just what the test puts there. The values go in by position: slug, owner, cloud
    // player and last applied revision.
    void bindRow(const QString &slug, const QString &owner, int revision)
    {
        exec(QStringLiteral("INSERT INTO arcade_cloud_bindings VALUES (?, ?, 'r-1', ?)"), {slug, owner, revision});
    }

    // Leaves `sequence` to the table, so the order of `ids` becomes the order in which rows are
    // read back. The owner is `tenant:t1` even in tests that bind under `parent:u1`; those rely on
    // the slug to pick the rows.
    void queue(const QString &slug, const QStringList &ids)
    {
        for (const QString &id : ids)
            exec(QStringLiteral("INSERT INTO arcade_cloud_outbox (id, student_slug, owner_key, remote_id, payload) "
                                "VALUES (?, ?, 'tenant:t1', 'r-1', '{}')"),
                 {id, slug});
    }

    QStringList outboxIds(const QString &slug)
    {
        QStringList ids;
        for (const QVariantMap &row : m_side->rows(
                 QStringLiteral("SELECT id FROM arcade_cloud_outbox WHERE student_slug = ? ORDER BY sequence"), {slug}))
            ids.append(row.value(QStringLiteral("id")).toString());
        return ids;
    }

    // Returns the payloads in queue order with their ids masked, which lets a test compare the
    // exact text and the number of queued operations in one step.
    QStringList payloads(const QString &slug)
    {
        QStringList texts;
        for (const QVariantMap &row : m_side->rows(
                 QStringLiteral("SELECT payload FROM arcade_cloud_outbox WHERE student_slug = ? ORDER BY sequence"), {slug}))
            texts.append(withoutId(row.value(QStringLiteral("payload")).toString()));
        return texts;
    }

    // A device that has played: progress, statistics and a personal player's own row.
    void seedDevice(const QString &slug)
    {
        // The seeded total is the sum of its parts, 50 + 90 = 140. A test that applies a record
        // can thus tell whether the total was worked out again or left alone.
        exec(QStringLiteral("INSERT OR REPLACE INTO student_progress (student_slug, xp_total, xp_lesson_total, xp_game_total) "
                            "VALUES (?, 140, 50, 90)"),
             {slug});
        // The statistics row and the player row carry id 5 for either slug. With `ana` they are
        // there to prove that a centre learner's sync leaves a personal player's row alone.
        exec(QStringLiteral("INSERT INTO arcade_stats (student_slug, arcade_player_id, xp, games_played) VALUES (?, 5, 90, 3)"),
             {slug});
        exec(QStringLiteral("INSERT INTO arcade_players (id, parent_id, screen_name, avatar, language, school_grade) "
                            "VALUES (5, 7, 'Zola', 'fox', 'English', '3')"));
        // The old unlock time differs from the fixed clock, so an achievement that was written
        // again would be noticed.
        exec(QStringLiteral("INSERT INTO student_achievements VALUES ('old', ?, 'first_game', '2024-01-01T00:00:00')"), {slug});
    }

    // A missing row or a NULL reads as 0 here, so an expected 0 does not prove that the row
    // exists.
    qint64 integer(const QString &sql, const QVariantList &args = {}) { return value(sql, args).toLongLong(); }

    // Every table these operations write, as text.
    QString tables()
    {
        // Rows are ordered by rowid and their columns are sorted by the map, so equal contents
        // give equal text. A table that an operation starts to write has to be added to this list,
        // or a leftover change in it goes unnoticed.
        QString text;
        for (const char *table : {"arcade_cloud_bindings", "arcade_cloud_outbox", "student_progress", "arcade_stats",
                                  "arcade_game_progress", "selected_files", "student_achievements", "arcade_players"}) {
            QVariantList rows;
            for (const QVariantMap &row : m_side->rows(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(table))))
                rows.append(row);
            text += QString::fromUtf8(QJsonDocument::fromVariant(rows).toJson(QJsonDocument::Compact));
        }
        return text;
    }

    // Fails the first, second, ... write of `call` until it runs through; every failure must leave
    // the tables as they were. The number of failures.
    int failEachWriteUntilDone(const std::function<void()> &call)
    {
        // One snapshot serves for all attempts, because the loop goes on after a failure just when
        // the tables still match it.
        const QString before = tables();
        for (int n = 1; n <= 100; ++n) {
            // Arms the failure of the n-th write. For a call with three writes, n = 1, 2 and 3
            // each fail; with n = 4 the call completes, and the result is 4 - 1 = 3.
            SqliteWorker::failWriteForTesting(n);
            try {
                call();
                // The armed write was not reached in this run, so it has to be disarmed, or a
                // later write of the test would fail in its place.
                SqliteWorker::failWriteForTesting(0);
                return n - 1;
            } catch (const SqliteException &) {
                // Read through the side connection, so this sees what was committed. A difference
                // means that an earlier write of the same call outlived the failure.
                if (tables() != before) {
                    SqliteWorker::failWriteForTesting(0);
                    qWarning() << "write" << n << "left a change behind";
                    return -1;
                }
            }
        }
        // A call that still fails at the hundredth write gives -1 as well, which no expected count
        // can match. This keeps a call that fails for some other SQLite reason from looping for
        // ever.
        SqliteWorker::failWriteForTesting(0);
        return -1;
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
        // The tables are created by the code that owns them, not by the test. This has to come
        // before the tests' own SQL, which inserts straight into them.
        SqliteDatabase handle = awaitTask(db().database());
        awaitTask(ArcadeCloudDatabase::ensureArcadeCloudTables(handle));
        // The tables the tests fill in directly.
        awaitTask(ArcadeRows::getGameProgress(QStringLiteral("none"), QStringLiteral("none")));
        awaitTask(SelectedFileRows::getSelectedFile(QStringLiteral("none"), QStringLiteral("none")));
        awaitTask(ArcadeRows::getArcadePlayersByParent(0));
        // This call leaves a row for `nobody` behind, which is why the tests that read
        // `student_progress` filter by slug.
        awaitTask(ProgressRows::getOrCreateStudentProgress(QStringLiteral("nobody")));
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        // With the clock fixed, times written by the code under test can be compared with
        // `kFixedNow` exactly.
        Clock::setNow(QDateTime::fromString(kFixedNow, Qt::ISODateWithMs));
    }

    void cleanup()
    {
        // A test that stopped early may have left a write failure armed, and it would strike the
        // next test's setup.
        SqliteWorker::failWriteForTesting(0);
        // Lets notices still waiting in the event loop be delivered while the database is open.
        QTest::qWait(0);
        m_side.reset();
        m_fixture.reset();
        Clock::reset();
    }

    void bindingQueuesOneImportOfEverythingThePlayerHas()
    {
        // The expected import below carries gameXp 90, the xp of the statistics row, although
        // `xp_game_total` holds 40 here. lessonXp is the 50 of this row.
        exec(QStringLiteral("INSERT INTO student_progress (student_slug, xp_total, xp_lesson_total, xp_game_total) "
                            "VALUES ('ana', 90, 50, 40)"));
        // The fractional best score checks rounding: 8.6 is sent as 9.
        exec(QStringLiteral("INSERT INTO arcade_stats (student_slug, xp, games_played, words_completed, streak, best_score) "
                            "VALUES ('ana', 90, 7, 12, 3, 8.6)"));
        // Four cases in one insert: ordinary documents are sent as they are, text that is not JSON
        // becomes an empty object, `arcade_cosmetics` moves to a section of its own instead of
        // `games`, and ben's row stays out.
        exec(QStringLiteral("INSERT INTO arcade_game_progress VALUES ('ana', 'hangman', '{\"level\":2}'), "
                            "('ana', 'word_match', '{\"best\":5}'), ('ana', 'broken', 'not json'), "
                            "('ana', 'arcade_cosmetics', '{\"purchases\":{\"hat\":1},\"equipped\":{\"head\":\"hat\"}}'), "
                            "('ben', 'hangman', '{\"level\":9}')"));
        // The chosen word file lives in another table and is sent as `settings` inside the hangman
        // document.
        exec(QStringLiteral("INSERT INTO selected_files (student_slug, feature, file_name, language) "
                            "VALUES ('ana', 'hangman_settings', 'animals.txt', 'English')"));
        exec(QStringLiteral("INSERT INTO student_achievements VALUES ('a1', 'ana', 'first_game', 'x'), "
                            "('a2', 'ana', 'word_wizard', 'x'), ('a3', 'ben', 'other', 'x')"));

        // Binding twice to the same owner and cloud player has to be harmless. The second call
        // must not queue another import, which the list of exactly one payload below checks.
        awaitTask(ArcadeCloudDatabase::bindArcadeCloud(QStringLiteral("tenant:t1"), QStringLiteral("r-1"), kAna));
        awaitTask(ArcadeCloudDatabase::bindArcadeCloud(QStringLiteral("tenant:t1"), QStringLiteral("r-1"), kAna));

        // The comparison is on text, so the order of the keys and the absence of further fields
        // are part of what is checked.
        const QString expected = QStringLiteral(
            R"({"id":"ID","type":"import","snapshot":{)"
            R"("summary":{"gameXp":90,"lessonXp":50,"games":7,"words":12,"streak":3,"bestScore":9},)"
            R"("cosmetics":{"equipped":{"head":"hat"},"purchases":{"hat":1}},)"
            R"("games":{"broken":{},"hangman":{"level":2,"settings":{"file_name":"animals.txt","language":"English"}},)"
            R"("word_match":{"best":5}},"achievements":["first_game","word_wizard"]}})");
        QCOMPARE(payloads(kAna), QStringList{expected});
        const std::optional<QVariantMap> binding = awaitTask(ArcadeCloudDatabase::arcadeCloudBinding(kAna));
        QVERIFY(binding);
        // The revision starts at 0, since no cloud record has been applied yet.
        QCOMPARE(*binding, (QVariantMap{{"student_slug", kAna}, {"owner_key", "tenant:t1"}, {"remote_id", "r-1"},
                                        {"remote_revision", sqlInteger(0)}}));
        QVERIFY(!awaitTask(ArcadeCloudDatabase::arcadeCloudBinding(QStringLiteral("ben"))));

        const QString before = tables();
        // Each pair differs from the stored binding in one respect: another cloud player, another
        // tenant, or a parent instead of a tenant. A difference in either field is enough for a
        // refusal.
        for (const auto &[owner, remote] : {std::pair{"tenant:t1", "r-2"}, std::pair{"tenant:t2", "r-1"},
                                            std::pair{"parent:u1", "r-1"}}) {
            try {
                awaitTask(ArcadeCloudDatabase::bindArcadeCloud(QLatin1String(owner), QLatin1String(remote), kAna));
                QFAIL("a binding to another owner or cloud player was taken");
            } catch (const StateError &error) {
                QCOMPARE(error.message(), kForeign);
            }
            // Compared within the loop, so a refusal that wrote something is tied to the pair that
            // caused it.
            QCOMPARE(tables(), before);
        }
    }

    void bindingAPersonalPlayerAdoptsItsOlderStatistics()
    {
        // This row knows its player by id alone and has no slug. Binding has to fill in the slug,
        // because otherwise the 4 games and 70 xp would be missing from the import.
        exec(QStringLiteral("INSERT INTO arcade_stats (arcade_player_id, xp, games_played) VALUES (5, 70, 4)"));
        awaitTask(ArcadeCloudDatabase::bindArcadeCloud(QStringLiteral("parent:u1"), QStringLiteral("r-5"), kPlayer));
        QCOMPARE(value(QStringLiteral("SELECT student_slug FROM arcade_stats")).toString(), kPlayer);
        const QString payload = payloads(kPlayer).value(0);
        QVERIFY2(payload.contains(QStringLiteral(R"("summary":{"gameXp":70,"lessonXp":0,"games":4,)")), qPrintable(payload));
        // Sections without data are still sent, as empty objects or an empty list. lessonXp is 0
        // because this player has no progress row.
        QVERIFY2(payload.contains(QStringLiteral(R"("cosmetics":{"equipped":{},"purchases":{}},"games":{},"achievements":[])")),
                 qPrintable(payload));
    }

    void pendingRowsComeOldestFirstThirtyAtMost()
    {
        // The ids would sort differently as text, with op-10 before op-2, so the expected first
        // and last entries hold only if the rows are ordered by sequence.
        QStringList ids;
        for (int i = 0; i < 32; ++i)
            ids.append(QStringLiteral("op-%1").arg(i));
        queue(kAna, ids);
        // The other player's row must not take up a place in the limit or appear in the result.
        queue(QStringLiteral("ben"), {QStringLiteral("other")});
        const QList<QVariantMap> pending = awaitTask(ArcadeCloudDatabase::arcadeCloudPending(kAna));
        QCOMPARE(pending.size(), 30);
        QCOMPARE(pending.first().value(QStringLiteral("id")).toString(), QStringLiteral("op-0"));
        // Of the 32 queued rows, op-30 and op-31 are left for a later call.
        QCOMPARE(pending.last().value(QStringLiteral("id")).toString(), QStringLiteral("op-29"));
        // A QVariantMap returns its keys sorted, so this lists the fields of a row and says
        // nothing of the column order in the table.
        QCOMPARE(pending.first().keys(),
                 (QStringList{"id", "owner_key", "payload", "remote_id", "sequence", "student_slug"}));
    }

    void acceptingAcknowledgesThenApplies_data()
    {
        QTest::addColumn<QStringList>("queued");
        QTest::addColumn<QStringList>("acknowledged");
        QTest::addColumn<int>("storedRevision");
        QTest::addColumn<int>("recordRevision");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QStringList>("remaining");

        // Acknowledged rows are removed even though the record is refused. While b is still queued
        // the record cannot contain it, and applying the record would undo that change on the
        // device.
        QTest::newRow("others remain") << QStringList{"a", "b", "c"} << QStringList{"a", "c"} << 3 << 5 << false << false
                                       << false << QStringList{"b"};
        // An id that is not in the outbox is ignored, and the row that is still queued holds the
        // record back.
        QTest::newRow("unknown acknowledgement") << QStringList{"a"} << QStringList{"z"} << 3 << 5 << false << false << false
                                                 << QStringList{"a"};
        // The acknowledgement is a set: giving the ids in reverse order changes nothing.
        QTest::newRow("all acknowledged") << QStringList{"a", "b"} << QStringList{"b", "a"} << 3 << 5 << false << true
                                          << true << QStringList{};
        // The answer is true although the values are not applied. The queue is cleared, but the
        // device keeps its 90 game xp and revision 5, so a late answer cannot turn it back.
        QTest::newRow("lower revision") << QStringList{"a"} << QStringList{"a"} << 5 << 4 << false << true << false
                                        << QStringList{};
        // An equal revision is applied again, so the check refuses lower revisions only and a
        // repeated answer is accepted.
        QTest::newRow("same revision") << QStringList{} << QStringList{} << 5 << 5 << false << true << true << QStringList{};
        // A learner under the rewards scheme is left alone altogether: even the acknowledged row
        // stays in the outbox.
        QTest::newRow("rewards scheme") << QStringList{"a"} << QStringList{"a"} << 3 << 5 << true << false << false
                                        << QStringList{"a"};
    }

    void acceptingAcknowledgesThenApplies()
    {
        QFETCH(QStringList, queued);
        QFETCH(QStringList, acknowledged);
        QFETCH(int, storedRevision);
        QFETCH(int, recordRevision);
        QFETCH(bool, blocked);
        QFETCH(bool, taken);
        QFETCH(bool, applied);
        QFETCH(QStringList, remaining);
        seedDevice(kAna);
        bindRow(kAna, QStringLiteral("tenant:t1"), storedRevision);
        queue(kAna, queued);
        // A row for the learner in this cache is what makes acceptArcadeCloud refuse; its document
        // is empty here.
        if (blocked)
            exec(QStringLiteral("INSERT INTO rewards_account_cache VALUES ('scope', 't1', 'ana', '{}')"));
        // The spies are set up after the seeding and before the call, so they count the notices of
        // this one operation.
        QSignalSpy changed(&ProgressChanges::instance(), &ProgressChanges::changed);
        QSignalSpy local(&ProgressChanges::instance(), &ProgressChanges::localChanged);

        QVariantMap record = cloudRecord(kRecord);
        record.insert(QStringLiteral("revision"), recordRevision);
        QCOMPARE(awaitTask(ArcadeCloudDatabase::acceptArcadeCloud(kAna, record, acknowledged)), taken);

        QCOMPARE(outboxIds(kAna), remaining);
        QCOMPARE(integer(QStringLiteral("SELECT xp_game_total FROM student_progress WHERE student_slug = 'ana'")),
                 applied ? 40 : 90);
        QCOMPARE(integer(QStringLiteral("SELECT remote_revision FROM arcade_cloud_bindings")),
                 applied ? recordRevision : storedRevision);
        // The notice is delivered from the event loop and would not have been counted yet without
        // this turn.
        QTest::qWait(0);
        // A taken record gives one notice even when its lower revision kept the values from being
        // applied. It must not count as a local change, because that signal is what leads to an
        // upload.
        QCOMPARE(changed.size(), taken ? 1 : 0);
        QCOMPARE(local.size(), 0);
    }

    void anAppliedRecordMergesWithTheDevice()
    {
        seedDevice(kPlayer);
        bindRow(kPlayer, QStringLiteral("parent:u1"), 0);
        // The extra field shows that a game's document is replaced as a whole: after the record is
        // applied `extra` is gone.
        exec(QStringLiteral("INSERT INTO arcade_game_progress VALUES (?, 'hangman', '{\"level\":1,\"extra\":true}')"), {kPlayer});

        // The second run has the same revision and is therefore applied again. The counts and
        // values below must be those of a single run, with no doubled rows.
        for (int run = 0; run < 2; ++run)
            QVERIFY(awaitTask(ArcadeCloudDatabase::acceptArcadeCloud(kPlayer, cloudRecord(kRecord), {})));

        const QVariantMap progress =
            m_side->rows(QStringLiteral("SELECT * FROM student_progress WHERE student_slug = ?"), {kPlayer}).value(0);
        // Game xp follows the record down from 90 to 40, while lesson xp stays at the device's 50
        // although the record says 30. The total is worked out again as 40 + 50 = 90.
        QCOMPARE(progress.value(QStringLiteral("xp_game_total")).toLongLong(), 40);
        QCOMPARE(progress.value(QStringLiteral("xp_lesson_total")).toLongLong(), 50);
        QCOMPARE(progress.value(QStringLiteral("xp_total")).toLongLong(), 90);

        const QList<QVariantMap> stats = m_side->rows(
            QStringLiteral("SELECT student_slug, arcade_player_id, xp, games_played, words_completed, streak, best_score "
                           "FROM arcade_stats"));
        QCOMPARE(stats.size(), 1);
        // The existing row is updated in place: the slug and player id stay as seeded, and the
        // statistics come from the record's summary.
        QCOMPARE(stats.first(), (QVariantMap{{"student_slug", kPlayer}, {"arcade_player_id", sqlInteger(5)},
                                             {"xp", sqlInteger(40)}, {"games_played", sqlInteger(11)},
                                             {"words_completed", sqlInteger(4)}, {"streak", sqlInteger(2)},
                                             {"best_score", 70.0}}));

        // The 12 from `lessonRewards.earned` is kept inside the cosmetics document as
        // `lessonEarned`, beside the purchases, and gets no row of its own.
        QCOMPARE(m_side->rows(QStringLiteral("SELECT game_id, data_json FROM arcade_game_progress ORDER BY game_id")),
                 (QList<QVariantMap>{
                     {{"game_id", "arcade_cosmetics"}, {"data_json", R"({"equipped":{},"lessonEarned":12,"purchases":{"cap":1}})"}},
                     {{"game_id", "hangman"},
                      {"data_json", R"({"level":4,"settings":{"file_name":"birds.txt","language":"Afrikaans"}})"}}}));
        // The hangman settings are stored twice, in the game document and here, where
        // bindArcadeCloud reads them from. Both copies have to agree or the next import would send
        // the older one.
        QCOMPARE(m_side->rows(QStringLiteral("SELECT file_name, language, updated_at FROM selected_files "
                                             "WHERE student_slug = ? AND feature = 'hangman_settings'"),
                              {kPlayer}),
                 (QList<QVariantMap>{{{"file_name", "birds.txt"}, {"language", "Afrikaans"}, {"updated_at", kFixedNow}}}));
        // `first_game` keeps its date of 2024, and just the new `speedy` gets the current time.
        QCOMPARE(m_side->rows(QStringLiteral("SELECT code, unlocked_at FROM student_achievements ORDER BY code")),
                 (QList<QVariantMap>{{{"code", "first_game"}, {"unlocked_at", "2024-01-01T00:00:00"}},
                                     {{"code", "speedy"}, {"unlocked_at", kFixedNow}}}));
        // The record's profile has no schoolGrade, so the stored grade of 3 stays.
        QCOMPARE(m_side->rows(QStringLiteral("SELECT screen_name, avatar, language, school_grade FROM arcade_players")),
                 (QList<QVariantMap>{{{"screen_name", "Zee"}, {"avatar", "owl"}, {"language", "Afrikaans"},
                                      {"school_grade", "3"}}}));
    }

    void theProfileReachesPersonalPlayersOnly_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("grade");

        // A null grade and a missing one mean different things: null clears the column, while a
        // missing key leaves the 3 in place. A given number is stored as text, so 4 becomes "4".
        QTest::newRow("grade given") << kPlayer << R"({"nickname":"Zee","schoolGrade":4})" << "Zee" << QVariant("4");
        QTest::newRow("grade null") << kPlayer << R"({"nickname":"Zee","schoolGrade":null})" << "Zee" << QVariant();
        QTest::newRow("grade absent") << kPlayer << R"({"nickname":"Zee"})" << "Zee" << QVariant("3");
        // The player row exists in this case too, and the name and grade must stay as they were,
        // because `ana` is not a personal player's slug.
        QTest::newRow("centre learner") << kAna << R"({"nickname":"Zee","schoolGrade":4})" << "Zola" << QVariant("3");
    }

    void theProfileReachesPersonalPlayersOnly()
    {
        QFETCH(QString, slug);
        QFETCH(QString, profile);
        QFETCH(QString, name);
        QFETCH(QVariant, grade);
        seedDevice(slug);
        // A record may consist of one section. There is also no binding in this test, and the
        // record is still taken.
        const QVariantMap record{{"revision", 1}, {"profile", cloudRecord(profile)}};
        QVERIFY(awaitTask(ArcadeCloudDatabase::acceptArcadeCloud(slug, record, {})));
        const QVariantMap player = m_side->rows(QStringLiteral("SELECT screen_name, school_grade FROM arcade_players")).value(0);
        QCOMPARE(player.value(QStringLiteral("screen_name")).toString(), name);
        QCOMPARE(player.value(QStringLiteral("school_grade")), grade);
    }

    void aRecordOfTheWrongShapeChangesNothing_data()
    {
        QTest::addColumn<QString>("record");
        // Each row spoils one section and leaves the revision valid, so the shape is the sole
        // reason for the refusal. An explicit null counts as the wrong shape, unlike a section
        // that is missing.
        QTest::newRow("summary list") << R"({"revision":6,"summary":[]})";
        QTest::newRow("summary null") << R"({"revision":6,"summary":null})";
        QTest::newRow("games number") << R"({"revision":6,"games":3})";
        QTest::newRow("cosmetics text") << R"({"revision":6,"cosmetics":"hat"})";
        QTest::newRow("lesson rewards list") << R"({"revision":6,"lessonRewards":[12]})";
        QTest::newRow("profile text") << R"({"revision":6,"profile":"Zee"})";
        // The check also goes one level down: `games` is a map here, but the document of the game
        // inside it is a list.
        QTest::newRow("hangman list") << R"({"revision":6,"games":{"hangman":[1]}})";
        QTest::newRow("achievements map") << R"({"revision":6,"achievements":{"first_game":true}})";
    }

    void aRecordOfTheWrongShapeChangesNothing()
    {
        QFETCH(QString, record);
        seedDevice(kAna);
        // The stored 3 is below the record's 6, so the record is not set aside for its revision
        // and its shape really is looked at.
        bindRow(kAna, QStringLiteral("tenant:t1"), 3);
        queue(kAna, {QStringLiteral("a")});
        const QString before = tables();
        QSignalSpy changed(&ProgressChanges::instance(), &ProgressChanges::changed);
        // The acknowledged row is part of the same transaction. If it were deleted before the
        // error and not brought back, that change would be lost, so the dump below includes the
        // outbox.
        QVERIFY_THROWS_EXCEPTION(FormatException, awaitTask(ArcadeCloudDatabase::acceptArcadeCloud(
                                                      kAna, cloudRecord(record), {QStringLiteral("a")})));
        QCOMPARE(tables(), before);
        QTest::qWait(0);
        QCOMPARE(changed.size(), 0);
    }

    void aSaturatedSummaryNeverWrapsTheTotal_data()
    {
        QTest::addColumn<QString>("summary");
        // The record's game xp is already the largest qint64, and adding the device's lesson xp of
        // 50 would wrap to a negative total. The sum has to stop at the limit.
        QTest::newRow("integer limit") << R"({"gameXp":9223372036854775807,"lessonXp":30})";
        // 1e300 arrives as a double that no 64-bit integer can hold, so it has to be limited
        // before it is converted as well as when it is added.
        QTest::newRow("beyond the limit") << R"({"gameXp":1e300,"lessonXp":9223372036854775807})";
    }

    void aSaturatedSummaryNeverWrapsTheTotal()
    {
        QFETCH(QString, summary);
        seedDevice(kAna);
        const QVariantMap record{{"revision", 1}, {"summary", cloudRecord(summary)}};
        QVERIFY(awaitTask(ArcadeCloudDatabase::acceptArcadeCloud(kAna, record, {})));
        QCOMPARE(integer(QStringLiteral("SELECT xp_total FROM student_progress WHERE student_slug = 'ana'")),
                 std::numeric_limits<qint64>::max());
        QCOMPARE(integer(QStringLiteral("SELECT xp_game_total FROM student_progress WHERE student_slug = 'ana'")),
                 std::numeric_limits<qint64>::max());
    }

    void retiringDropsQueuedOperationsAndAPersonalPlayersRow_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<int>("playersLeft");
        // Retiring removes the row of a personal player, as the slug names it. A centre learner
        // has no such row of its own, so the seeded one has to stay.
        QTest::newRow("personal player") << kPlayer << 0;
        QTest::newRow("centre learner") << kAna << 1;
    }

    void retiringDropsQueuedOperationsAndAPersonalPlayersRow()
    {
        QFETCH(QString, slug);
        QFETCH(int, playersLeft);
        seedDevice(slug);
        bindRow(slug, QStringLiteral("parent:u1"), 2);
        queue(slug, {QStringLiteral("a"), QStringLiteral("b")});
        queue(QStringLiteral("ben"), {QStringLiteral("c")});
        awaitTask(ArcadeCloudDatabase::retireArcadeCloud(slug));
        QCOMPARE(outboxIds(slug), QStringList());
        QCOMPARE(outboxIds(QStringLiteral("ben")), QStringList{QStringLiteral("c")});
        QCOMPARE(integer(QStringLiteral("SELECT COUNT(*) FROM arcade_players")), playersLeft);
        // The binding outlives retirement: the row still tells to which owner and cloud player the
        // slug belonged.
        QVERIFY(awaitTask(ArcadeCloudDatabase::arcadeCloudBinding(slug)));
    }

    void aRefusedProfileUpdateChangesNothing_data()
    {
        QTest::addColumn<qint64>("playerId");
        QTest::addColumn<qint64>("parentId");
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<bool>("sqliteError");
        const QVariantMap rename{{"screen_name", "Zee"}};
        // Player 5 exists but belongs to parent 7. The refusal has the same text as for an unknown
        // id, so a caller cannot tell the two cases apart.
        QTest::newRow("another parent") << qint64(5) << qint64(8) << rename << false;
        QTest::newRow("no such player") << qint64(6) << qint64(7) << rename << false;
        // The keys of the map become column names. This key holds a double quote, so without
        // proper quoting it would read as two assignments. The test expects an SQLite error and no
        // rename, although `screen_name` by itself is valid.
        QTest::newRow("bad column name") << qint64(5) << qint64(7)
                                         << QVariantMap{{"screen_name", "Zee"}, {"x\" = 1, \"avatar", "y"}} << true;
    }

    void aRefusedProfileUpdateChangesNothing()
    {
        QFETCH(qint64, playerId);
        QFETCH(qint64, parentId);
        QFETCH(QVariantMap, values);
        QFETCH(bool, sqliteError);
        seedDevice(kPlayer);
        bindRow(kPlayer, QStringLiteral("parent:u1"), 0);
        const QString before = tables();
        QSignalSpy changed(&ProgressChanges::instance(), &ProgressChanges::changed);
        // The flag in each handler makes sure that the right kind of error was raised, so an
        // SQLite error cannot pass for a refused parent or the other way round.
        try {
            awaitTask(ArcadeCloudDatabase::updateArcadePlayerProfile(playerId, parentId, values));
            QFAIL("the update was taken");
        } catch (const StateError &error) {
            QVERIFY(!sqliteError);
            QCOMPARE(error.message(), kNotFound);
        } catch (const SqliteException &) {
            QVERIFY(sqliteError);
        }
        QCOMPARE(tables(), before);
        QTest::qWait(0);
        QCOMPARE(changed.size(), 0);
    }

    void aProfileUpdateIsQueuedForTheCloud_data()
    {
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<QString>("profile");
        // The grade is text in the table and a number in the cloud profile, so "4" is sent as 4.
        // `updated_at` is written to the row but is not part of the profile.
        QTest::newRow("every field")
            << QVariantMap{{"screen_name", "Zee"}, {"avatar", "owl"}, {"language", "Afrikaans"}, {"school_grade", "4"},
                           {"updated_at", kFixedNow}}
            << R"({"nickname":"Zee","avatar":"owl","language":"Afrikaans","schoolGrade":4})";
        // A null avatar is sent as empty text. A grade that cannot be read as a number is sent as
        // null, which differs from the next row, where a null grade leaves the key out.
        QTest::newRow("null avatar, grade not a number")
            << QVariantMap{{"screen_name", "Zee"}, {"avatar", QVariant()}, {"language", "English"}, {"school_grade", "four"}}
            << R"({"nickname":"Zee","avatar":"","language":"English","schoolGrade":null})";
        QTest::newRow("null grade") << QVariantMap{{"screen_name", "Zee"}, {"avatar", "owl"}, {"language", "English"},
                                                   {"school_grade", QVariant()}}
                                    << R"({"nickname":"Zee","avatar":"owl","language":"English"})";
        // The queued profile is built from the given values and not from the stored row: the
        // seeded player has avatar `fox` and language `English`, yet the payload holds an empty
        // avatar and a null language.
        QTest::newRow("no grade") << QVariantMap{{"screen_name", "Zee"}}
                                  << R"({"nickname":"Zee","avatar":"","language":null})";
    }

    void aProfileUpdateIsQueuedForTheCloud()
    {
        QFETCH(QVariantMap, values);
        QFETCH(QString, profile);
        seedDevice(kPlayer);
        bindRow(kPlayer, QStringLiteral("parent:u1"), 0);
        // The notice comes after the commit: a listener already sees the queued row.
        QStringList seenAtNotice;
        // Serves as the context of the connection. It is declared after the list that the lambda
        // fills, so it is destroyed first and the connection ends before the list goes away.
        QObject guard;
        connect(&ProgressChanges::instance(), &ProgressChanges::localChanged, &guard,
                [this, &seenAtNotice](const QString &key) { seenAtNotice = payloads(key); });

        awaitTask(ArcadeCloudDatabase::updateArcadePlayerProfile(5, 7, values));
        const QStringList expected{QStringLiteral(R"({"id":"ID","type":"profile","profile":)") + profile + QLatin1Char('}')};
        QCOMPARE(payloads(kPlayer), expected);
        QCOMPARE(value(QStringLiteral("SELECT screen_name FROM arcade_players WHERE id = 5")).toString(), QStringLiteral("Zee"));
        // The notice comes in a later turn of the event loop, so the test waits up to two seconds
        // for it. A notice sent before the commit would have stored an empty list and let this run
        // out.
        QVERIFY(QTest::qWaitFor([&] { return !seenAtNotice.isEmpty(); }, 2000));
        QCOMPARE(seenAtNotice, expected);
    }

    void aFailedWriteLeavesNothingAndTheRetrySucceedsOnce()
    {
        seedDevice(kPlayer);
        QSignalSpy changed(&ProgressChanges::instance(), &ProgressChanges::changed);
        const int bindFailures = failEachWriteUntilDone([] {
            awaitTask(ArcadeCloudDatabase::bindArcadeCloud(QStringLiteral("parent:u1"), QStringLiteral("r-5"), kPlayer));
        });
        // The adoption of older statistics rows, the binding, then the import.
        QCOMPARE(bindFailures, 3);
        // Three failed attempts and one success together leave one binding and one import, so a
        // retry neither stumbles over remains nor queues twice.
        QCOMPARE(integer(QStringLiteral("SELECT COUNT(*) FROM arcade_cloud_bindings")), 1);
        QCOMPARE(outboxIds(kPlayer).size(), 1);

        queue(kPlayer, {QStringLiteral("a")});
        // Read back from the table, because the import has a random id. The list holds that id and
        // `a`, so everything queued is acknowledged and the record can be applied.
        const QStringList acknowledged = outboxIds(kPlayer);
        bool taken = false;
        const int acceptFailures = failEachWriteUntilDone([&taken, acknowledged] {
            taken = awaitTask(ArcadeCloudDatabase::acceptArcadeCloud(kPlayer, cloudRecord(kRecord), acknowledged));
        });
        QVERIFY(taken);
        // A lower bound and not an exact count: applying the record touches many tables, and the
        // test should survive a change in the number of statements. It still fails if the injected
        // failures stop reaching them.
        QVERIFY(acceptFailures > 8);
        QCOMPARE(outboxIds(kPlayer), QStringList());
        // The acknowledged ids are gone by now, and sending them again must be harmless. The
        // counts stay at two achievements and two game documents, hangman and cosmetics.
        QVERIFY(awaitTask(ArcadeCloudDatabase::acceptArcadeCloud(kPlayer, cloudRecord(kRecord), acknowledged)));
        QCOMPARE(integer(QStringLiteral("SELECT COUNT(*) FROM student_achievements")), 2);
        QCOMPARE(integer(QStringLiteral("SELECT COUNT(*) FROM arcade_game_progress")), 2);
        QTest::qWait(0);
        // One notice for each of the two accepted records. The failed attempts, which were rolled
        // back, and the binding itself send none.
        QCOMPARE(changed.size(), 2);
    }
};

// The Q_OBJECT class is declared in a source file, so its generated moc code has to be included
// after it or the test does not link.
KESTROVA_GUILESS_TEST_MAIN(ArcadeCloudDatabaseTest)
#include "arcade_cloud_database_test.moc"
