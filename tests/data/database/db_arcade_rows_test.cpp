/*
 * Runs the ArcadeRows coroutines against a database file and checks what they leave in its tables,
 * in the cloud outbox and in the ProgressChanges signals. A typical test prepares rows over
 * m_side, drives the call to its end with awaitTask(), then reads the tables back over m_side.
 * init() builds a new database and fixes the clock before every test function and data row, and
 * cleanup() takes both down again. Tests that look at the outbox call bind() first, so the learner
 * has a cloud binding. The last test is different: it compares the result of
 * arcadeProgressChanges() directly and reads no table.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "test_environment.h"

#include "features/rewards/ledger/rewards/arcade_cloud_database.h"
#include "core/app_exception.h"
#include "core/clock.h"
#include "data/database/arcade_rows.h"
#include "data/database/progress_rows.h"
#include "features/rewards/ledger/progress_changes.h"
#include "features/rewards/ledger/rewards/arcade_progress_changes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <stdexcept>

namespace {
// Compared with the whole error message, so a change of wording has to be made here as well.
const QString kCosmeticsRefusal =
    QStringLiteral("This learner uses the new rewards account. Legacy cosmetic changes are paused.");

// Takes the document by value: the insert alters the copy, and the caller's map stays as it was.
// An existing key is overwritten.
QVariantMap withEntry(QVariantMap document, const QString &key, const QVariant &value)
{
    document.insert(key, value);
    return document;
}

// Captures by copy, so the returned function does not depend on how long the arguments live.
ArcadeRows::GameProgressChange setting(const QString &key, const QVariant &value)
{
    return [key, value](const QVariantMap &current) { return withEntry(current, key, value); };
}

// Hands the document back as it was read. This is the "nothing changed" case and the default
// change of award().
ArcadeRows::GameProgressChange unchanged()
{
    return [](const QVariantMap &current) { return current; };
}

// Shortens the call for the tests: 10 XP for "ana" with no document change unless told otherwise.
// The parameters are taken by value because a coroutine can outlive the temporaries of its caller,
// and by-value parameters are kept in its frame. The order differs from recordArcadeXpAward(),
// where slug and change come before xp.
QCoro::Task<StudentGameXpAwardResult> award(QString event, QString game, QVariantMap metrics, int xp = 10,
                                            QString slug = QStringLiteral("ana"),
                                            ArcadeRows::GameProgressChange change = unchanged())
{
    co_return co_await ArcadeRows::recordArcadeXpAward(event, game, metrics, slug, change, xp);
}
} // namespace

class DbArcadeRowsTest : public QObject
{
    Q_OBJECT
private:
    // Provides the path that m_side opens, so it is created before m_side and released after it.
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<SideConnection> m_side;

    // Gives the learner an owner and a remote id. A failing QVERIFY leaves only this helper: the
    // test is marked as failed, but its body carries on.
    void bind(const QString &slug)
    {
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO arcade_cloud_bindings (student_slug, owner_key, remote_id) "
                                            "VALUES (?, 'tenant:t1', 'r-1')"),
                             {slug}));
    }

    // Sorted by sequence, so the first element is the oldest entry. A payload that is not a JSON
    // object shows up as an empty object and still counts in the size.
    QList<QJsonObject> outbox()
    {
        QList<QJsonObject> payloads;
        for (const QVariantMap &row : m_side->rows(QStringLiteral("SELECT payload FROM arcade_cloud_outbox ORDER BY sequence")))
            payloads.append(QJsonDocument::fromJson(row.value(QStringLiteral("payload")).toByteArray()).object());
        return payloads;
    }

    // QList::value(0) gives an empty map when there is no row, so numbers then read as 0 and the
    // caller needs no check.
    QVariantMap statsRow(const QString &slug = QStringLiteral("ana"))
    {
        return m_side->rows(QStringLiteral("SELECT * FROM arcade_stats WHERE student_slug = ?"), {slug}).value(0);
    }

    // A missing row gives an empty map here too, so an expected 0 does not by itself prove that
    // the row exists.
    QVariantMap progressRow(const QString &slug = QStringLiteral("ana"))
    {
        return m_side->rows(QStringLiteral("SELECT * FROM student_progress WHERE student_slug = ?"), {slug}).value(0);
    }

    // Parsed before it is returned, so tests compare content and not spacing. A test that cares
    // about the stored text reads data_json itself.
    QJsonObject storedDocument(const QString &game, const QString &slug = QStringLiteral("ana"))
    {
        const QVariant data = m_side->value(
            QStringLiteral("SELECT data_json FROM arcade_game_progress WHERE student_slug = ? AND game_id = ?"), {slug, game});
        return QJsonDocument::fromJson(data.toByteArray()).object();
    }

    int count(const QString &sql) { return m_side->value(sql).toInt(); }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
        SqliteDatabase handle = awaitTask(db().database());
        // bind() and outbox() use the cloud tables over m_side and do not create them, so they
        // have to exist before a test starts.
        awaitTask(ArcadeCloudDatabase::ensureArcadeCloudTables(handle));
        // The tables the tests fill in directly.
        awaitTask(ArcadeRows::getGameProgress(QStringLiteral("none"), QStringLiteral("none")));
        awaitTask(ArcadeRows::getArcadeStatsForPlayer());
        // Leaves a progress row for "nobody" behind. Counts on student_progress must filter it
        // out.
        awaitTask(ProgressRows::getOrCreateStudentProgress(QStringLiteral("nobody")));
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        // Set last, so the rows written during set-up do not depend on the fixed time, while what
        // a test writes can be compared with kFixedNow.
        Clock::setNow(QDateTime::fromString(kFixedNow, Qt::ISODateWithMs));
    }

    void cleanup()
    {
        // Runs the event loop once, so that events still pending are handled while the database
        // exists.
        QTest::qWait(0);
        // Reverse order of init(): the second connection goes before the fixture whose file it has
        // open.
        m_side.reset();
        m_fixture.reset();
        // The clock is global, so a fixed time left in place would carry over into the next test.
        Clock::reset();
    }

    void insertingAPlayerKeepsOnlyItsColumns()
    {
        // Mixes values that are kept with ones that are not. The grade arrives as a number and is
        // stored as text, the 0 for is_arcade_only ends as 1, the owner "x" does not reach the
        // row, and "nickname" is passed over without an error.
        const qint64 first = awaitTask(ArcadeRows::insertArcadePlayer({{QStringLiteral("parent_id"), 7},
                                                                {QStringLiteral("screen_name"), QStringLiteral("Zola")},
                                                                {QStringLiteral("school_grade"), 3},
                                                                {QStringLiteral("is_arcade_only"), 0},
                                                                {QStringLiteral("cloud_owner_uid"), QStringLiteral("x")},
                                                                {QStringLiteral("nickname"), QStringLiteral("ignored")}}));
        const QVariantMap row = m_side->rows(QStringLiteral("SELECT * FROM arcade_players WHERE id = ?"), {first}).value(0);
        // A text that cannot be parsed gives a null QUuid, so the two checks together ask for a
        // well-formed random (version 4) id.
        const QUuid cloudId(row.value(QStringLiteral("cloud_id")).toString());
        QVERIFY(!cloudId.isNull());
        QCOMPARE(cloudId.version(), QUuid::Random);
        // The type is asked of SQLite itself, because toString() on the next line would give "3"
        // for a number as well. No WHERE is needed while the table holds one row.
        QCOMPARE(m_side->value(QStringLiteral("SELECT typeof(school_grade) FROM arcade_players")).toString(), QStringLiteral("text"));
        QCOMPARE(row.value(QStringLiteral("school_grade")).toString(), QStringLiteral("3"));
        QCOMPARE(row.value(QStringLiteral("is_arcade_only")).toInt(), 1);
        QVERIFY(!row.value(QStringLiteral("cloud_owner_uid")).isValid());
        QCOMPARE(row.value(QStringLiteral("created_at")).toString(), kFixedNow);
        QCOMPARE(row.value(QStringLiteral("updated_at")).toString(), kFixedNow);

        // A cloud_id given by the caller is kept; an id is generated only when it is missing, as
        // in the first insert.
        const qint64 second = awaitTask(ArcadeRows::insertArcadePlayer({{QStringLiteral("parent_id"), 7},
                                                                 {QStringLiteral("cloud_id"), QStringLiteral("cloud-2")},
                                                                 {QStringLiteral("created_at"), QStringLiteral("2025-03-08T09:00:00")}}));
        // A player of another parent, who must not appear among the two expected for parent 7.
        awaitTask(ArcadeRows::insertArcadePlayer({{QStringLiteral("parent_id"), 8}}));
        const QList<QVariantMap> players = awaitTask(ArcadeRows::getArcadePlayersByParent(7));
        QCOMPARE(players.size(), 2);
        // The player inserted second comes first, so the list does not follow the order of
        // insertion.
        QCOMPARE(players.at(0).value(QStringLiteral("id")).toLongLong(), second);
        QCOMPARE(players.at(0).value(QStringLiteral("cloud_id")).toString(), QStringLiteral("cloud-2"));
        QCOMPARE(players.at(1).value(QStringLiteral("id")).toLongLong(), first);
    }

    void statsAreAdoptedByAPlayerKey_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<bool>("adopted");
        QTest::newRow("player key") << QStringLiteral("arcade_player:12") << true;
        QTest::newRow("not a number") << QStringLiteral("arcade_player:x12") << false;
    }

    // The stored row belongs to player 12 but has an empty slug. Reading with "arcade_player:12"
    // finds it through the number and also writes the slug into it. "arcade_player:x12" has no
    // number after the colon, so the read gives 0 games and leaves the row alone.
    void statsAreAdoptedByAPlayerKey()
    {
        QFETCH(QString, slug);
        QFETCH(bool, adopted);
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO arcade_stats (arcade_player_id, student_slug, games_played, updated_at) "
                                            "VALUES (12, '', 4, '2025-03-01T10:00:00')")));
        // No player id is passed, so 12 can come only from the slug.
        const QVariantMap stats = awaitTask(ArcadeRows::getArcadeStatsForPlayer(std::nullopt, slug));
        QCOMPARE(stats.value(QStringLiteral("games_played")).toInt(), adopted ? 4 : 0);
        // Asks for the slug of player 12 in both rows, which shows in the second that nothing was
        // adopted.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM arcade_stats WHERE student_slug = 'arcade_player:12'")), adopted ? 1 : 0);
    }

    void statsReadByPlayerIdWhenGiven()
    {
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO arcade_stats (arcade_player_id, student_slug, games_played, updated_at) VALUES "
                                            "(5, 'ana', 1, '2025-03-01T10:00:00'), (5, 'ana', 2, '2025-03-02T10:00:00'), "
                                            "(6, 'ana', 9, '2025-03-09T10:00:00')")));
        // Player 5 has two rows and the later updated_at wins: 2 games. The row of player 6 is
        // newer still and has the same slug, but a given id takes precedence over the slug.
        QCOMPARE(awaitTask(ArcadeRows::getArcadeStatsForPlayer(5, QStringLiteral("ana"))).value(QStringLiteral("games_played")).toInt(), 2);
        // Without an id the slug decides, and the newest of the three rows gives 9.
        QCOMPARE(awaitTask(ArcadeRows::getArcadeStatsForPlayer(std::nullopt, QStringLiteral("ana"))).value(QStringLiteral("games_played")).toInt(), 9);
        const QVariantMap empty = awaitTask(ArcadeRows::getArcadeStatsForPlayer());
        QCOMPARE(empty.value(QStringLiteral("xp")).toInt(), 0);
        // With neither id nor slug the answer is a default map. Its size is pinned, so an added
        // field has to be reflected here.
        QCOMPARE(empty.size(), 5);
    }

    void unreadableDocumentsReadAsEmpty_data()
    {
        QTest::addColumn<QString>("stored");
        // This row and "number" are valid JSON with the wrong type at the top; "not JSON" has an
        // unquoted key and no closing brace. All of them read as an empty document and raise no
        // error.
        QTest::newRow("list") << QStringLiteral("[1, 2]");
        QTest::newRow("not JSON") << QStringLiteral("{level: 2");
        QTest::newRow("number") << QStringLiteral("3");
    }

    void unreadableDocumentsReadAsEmpty()
    {
        QFETCH(QString, stored);
        // Without the binding the update further down would have no outbox entry to inspect.
        bind(QStringLiteral("ana"));
        // The INSERT names no columns, so it relies on the table's order: learner, game, document.
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO arcade_game_progress VALUES ('ana', 'memory_match', ?)"), {stored}));
        QCOMPARE(awaitTask(ArcadeRows::getGameProgress(QStringLiteral("ana"), QStringLiteral("memory_match"))), QVariantMap());
        // A change starts from the empty document: every key of the new one is reported.
        awaitTask(ArcadeRows::updateGameProgress(QStringLiteral("ana"), QStringLiteral("memory_match"), setting(QStringLiteral("level"), 2)));
        const QJsonArray changes = outbox().value(0).value(QStringLiteral("changes")).toArray();
        QCOMPARE(changes.size(), 1);
        // There is no "previous" entry, because the unreadable text counts as no earlier value.
        QCOMPARE(changes.at(0).toObject(), (QJsonObject{{"path", QJsonArray{"level"}}, {"value", 2}}));
    }

    void cosmeticsArePausedOnTheRewardsAccount_data()
    {
        QTest::addColumn<QString>("setup");
        // Either record alone is enough to put the learner on the new account, so each row sets up
        // just one of them.
        QTest::newRow("reward account row")
            << QStringLiteral("INSERT INTO rewards_account_cache (scope_key, tenant_id, student_slug, payload) "
                              "VALUES ('k', 't1', 'ana', '{}')");
        // Once the C++ escapes are resolved, _syncScope is a string that itself holds a JSON list:
        // "u1", "t1" and null. The tenant t1 is the one used by bind() and by the row above.
        QTest::newRow("held XP marker")
            << QStringLiteral("INSERT INTO sync_queue (id, entity_type, entity_id, op, payload_json, status, created_at, updated_at) "
                              "VALUES ('q1', 'student', 'ana', 'XP_ADD', "
                              "'{\"studentSlug\":\"ana\",\"_syncScope\":\"[\\\"u1\\\",\\\"t1\\\",null]\"}', "
                              "'rewards_held', 1, 1)");
    }

    void cosmeticsArePausedOnTheRewardsAccount()
    {
        QFETCH(QString, setup);
        bind(QStringLiteral("ana"));
        QVERIFY(m_side->exec(setup));
        QSignalSpy changes(&ProgressChanges::instance(), &ProgressChanges::changed);
        // Written out as try and catch because the message is checked too. QFAIL returns from the
        // test and does not throw, so the handler cannot swallow it.
        try {
            awaitTask(ArcadeRows::updateGameProgress(QStringLiteral("ana"), QStringLiteral("arcade_cosmetics"),
                                              setting(QStringLiteral("equipped"), QVariantMap{{QStringLiteral("hat"), 1}})));
            QFAIL("the cosmetics change went ahead");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), kCosmeticsRefusal);
        }
        // The refusal must leave no document behind, not even an empty one.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM arcade_game_progress")), 0);

        // Other games of the same learner go ahead.
        awaitTask(ArcadeRows::updateGameProgress(QStringLiteral("ana"), QStringLiteral("hangman"), setting(QStringLiteral("level"), 1)));
        QCOMPARE(storedDocument(QStringLiteral("hangman")).value(QStringLiteral("level")).toInt(), 1);
        QTest::qWait(20);
        // The spy has been listening since before the refusal. One signal in total therefore means
        // that hangman was announced and the refused change was not.
        QCOMPARE(changes.count(), 1);
    }

    void cosmeticsAreWrittenButNeverQueued()
    {
        // The learner is bound on purpose: the empty outbox then follows from the game id and not
        // from a missing binding.
        bind(QStringLiteral("ana"));
        awaitTask(ArcadeRows::updateGameProgress(QStringLiteral("ana"), QStringLiteral("arcade_cosmetics"),
                                          setting(QStringLiteral("equipped"), QVariantMap{{QStringLiteral("hat"), 1}})));
        QCOMPARE(storedDocument(QStringLiteral("arcade_cosmetics")).value(QStringLiteral("equipped")).toObject().value(QStringLiteral("hat")).toInt(), 1);
        QVERIFY(outbox().isEmpty());
    }

    void anUnchangedDocumentIsRewrittenAndAnnouncedButNotQueued()
    {
        bind(QStringLiteral("ana"));
        QSignalSpy changes(&ProgressChanges::instance(), &ProgressChanges::localChanged);
        awaitTask(ArcadeRows::updateGameProgress(QStringLiteral("ana"), QStringLiteral("memory_match"), setting(QStringLiteral("level"), 2)));
        // Stored with its own spacing: the unchanged document is written back compact.
        QVERIFY(m_side->exec(QStringLiteral("UPDATE arcade_game_progress SET data_json = '{ \"level\" : 2 }'")));
        // The text in the table differs from the compact form only in its blanks. The document is
        // compared by content, so nothing is queued, yet it is written again and announced.
        awaitTask(ArcadeRows::updateGameProgress(QStringLiteral("ana"), QStringLiteral("memory_match"), unchanged()));

        const QList<QJsonObject> queued = outbox();
        // The single entry comes from the first update, which set the level.
        QCOMPARE(queued.size(), 1);
        QCOMPARE(queued.first().value(QStringLiteral("type")).toString(), QStringLiteral("progress"));
        QCOMPARE(queued.first().value(QStringLiteral("gameId")).toString(), QStringLiteral("memory_match"));
        // The blanks are gone, which proves that the second update did write the row.
        QCOMPARE(m_side->value(QStringLiteral("SELECT data_json FROM arcade_game_progress")).toString(), QStringLiteral("{\"level\":2}"));
        QTest::qWait(20);
        QCOMPARE(changes.count(), 2);
        // The first index picks the second signal, the other its first argument, the learner's
        // slug.
        QCOMPARE(changes.at(1).at(0).toString(), QStringLiteral("ana"));
    }

    void awardUpdatesTheStatistics_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<QVariantMap>("metrics");
        QTest::addColumn<int>("words");
        QTest::addColumn<int>("streak");
        // Qt Test requires the streamed type to match the column exactly, hence 80.0 and not 80 in
        // the rows.
        QTest::addColumn<double>("best");
        // Before each round: 5 words, a streak of 2, a best score of 80.
        QTest::newRow("spelling bee, 14 correct") << "spelling_bee" << QVariantMap{{"wordsCorrect", 14}} << 15 << 0 << 80.0;
        // A negative count adds nothing. In the row above, 14 correct words add only 10: 5 + 10 =
        // 15. In the row below, 4.6 is rounded and not cut off: 5 + 5 = 10.
        QTest::newRow("spelling bee, -2 correct") << "spelling_bee" << QVariantMap{{"wordsCorrect", -2}} << 5 << 0 << 80.0;
        QTest::newRow("spelling bee, 4.6 correct") << "spelling_bee" << QVariantMap{{"wordsCorrect", 4.6}} << 10 << 0 << 80.0;
        QTest::newRow("hangman won") << "hangman" << QVariantMap{{"won", true}} << 6 << 3 << 80.0;
        QTest::newRow("hangman lost") << "hangman" << QVariantMap{{"won", false}} << 5 << 0 << 80.0;
        // Only a boolean true counts as a win. The text "true" is treated as a loss, so no word is
        // added and the streak drops to 0.
        QTest::newRow("hangman, won as text") << "hangman" << QVariantMap{{"won", "true"}} << 5 << 0 << 80.0;
        QTest::newRow("word game won") << "dir_aziru_words" << QVariantMap{{"won", true}} << 6 << 3 << 80.0;
        QTest::newRow("rocket won") << "rocket_engine" << QVariantMap{{"won", true}} << 6 << 3 << 80.0;
        // In this game a win extends the streak, 2 + 1 = 3, but adds no word. In the hangman, word
        // game and rocket rows it does both.
        QTest::newRow("memory, won, no words") << "memory_match" << QVariantMap{{"won", true}} << 5 << 3 << 80.0;
        // Metrics without "won" count as a round not won, so the streak ends in the score rows as
        // well. The best score moves only upwards: 75 leaves it at 80, 92.5 replaces it.
        QTest::newRow("lower score") << "memory_match" << QVariantMap{{"score", 75}} << 5 << 0 << 80.0;
        QTest::newRow("higher score") << "memory_match" << QVariantMap{{"score", 92.5}} << 5 << 0 << 92.5;
        // A score has to be a number. Read as one, "99" would have beaten 80.
        QTest::newRow("score as text") << "memory_match" << QVariantMap{{"score", "99"}} << 5 << 0 << 80.0;
    }

    void awardUpdatesTheStatistics()
    {
        QFETCH(QString, game);
        QFETCH(QVariantMap, metrics);
        QFETCH(int, words);
        QFETCH(int, streak);
        QFETCH(double, best);
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO arcade_stats (student_slug, games_played, words_completed, best_score, "
                                            "streak, xp, updated_at) VALUES ('ana', 3, 5, 80, 2, 0, '2025-03-01T10:00:00')")));
        QVERIFY(awaitTask(award(QStringLiteral("e1"), game, metrics)).applied);

        // The award must update the row inserted above and not add a second one beside it.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM arcade_stats")), 1);
        const QVariantMap stats = statsRow();
        QCOMPARE(stats.value(QStringLiteral("games_played")).toInt(), 4);
        QCOMPARE(stats.value(QStringLiteral("words_completed")).toInt(), words);
        QCOMPARE(stats.value(QStringLiteral("streak")).toInt(), streak);
        QCOMPARE(stats.value(QStringLiteral("best_score")).toDouble(), best);
        QCOMPARE(stats.value(QStringLiteral("updated_at")).toString(), kFixedNow);
    }

    void awardRaisesGameXpFromTheLargerSource_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("expectedTotal");
        // Lesson 50, game 100 in the progress row, 140 in the statistics, an award of 30.
        QTest::newRow("total above lesson + game") << 400 << 430;
        // 150 is below lesson plus game XP, 50 + 140 = 190, so the total is rebuilt from the
        // parts: 190 + 30 = 220. In the row above 400 is already larger and simply gains 30.
        QTest::newRow("total below lesson + game") << 150 << 220;
    }

    // The two tables disagree on game XP, 100 against 140. The award starts from the larger figure
    // and brings both to 140 + 30 = 170, so neither source loses XP.
    void awardRaisesGameXpFromTheLargerSource()
    {
        QFETCH(int, total);
        QFETCH(int, expectedTotal);
        bind(QStringLiteral("ana"));
        // Today's XP of 7 and the rank of 3 are given so the checks below can show that an award
        // leaves them alone.
        QVERIFY(m_side->exec(QStringLiteral("INSERT OR REPLACE INTO student_progress (student_slug, xp_total, xp_today, xp_lesson_total, "
                                            "xp_game_total, rank) VALUES ('ana', ?, 7, 50, 100, 3)"),
                             {total}));
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO arcade_stats (student_slug, xp, updated_at) VALUES ('ana', 140, '')")));
        QSignalSpy changes(&ProgressChanges::instance(), &ProgressChanges::localChanged);

        const QVariantMap metrics{{QStringLiteral("won"), true}, {QStringLiteral("score"), 60}};
        // The slug is passed with blanks around it. The rows and the award id below show it
        // trimmed.
        QVERIFY(awaitTask(award(QStringLiteral("e9"), QStringLiteral("hangman"), metrics, 30, QStringLiteral(" ana "),
                                setting(QStringLiteral("level"), 4)))
                    .applied);

        const QVariantMap progress = progressRow();
        QCOMPARE(progress.value(QStringLiteral("xp_game_total")).toInt(), 170);
        QCOMPARE(progress.value(QStringLiteral("xp_total")).toInt(), expectedTotal);
        QCOMPARE(progress.value(QStringLiteral("xp_lesson_total")).toInt(), 50);
        QCOMPARE(progress.value(QStringLiteral("xp_today")).toInt(), 7);
        QCOMPARE(progress.value(QStringLiteral("rank")).toInt(), 3);
        QCOMPARE(statsRow().value(QStringLiteral("xp")).toInt(), 170);

        const QVariantMap awardRow = m_side->rows(QStringLiteral("SELECT * FROM student_game_awards")).value(0);
        // The key joins learner, game and event, which lets the same event id be used again for
        // another game.
        QCOMPARE(awardRow.value(QStringLiteral("id")).toString(), QStringLiteral("ana::hangman::e9"));
        QCOMPARE(awardRow.value(QStringLiteral("xp_awarded")).toInt(), 30);
        QCOMPARE(QJsonDocument::fromJson(awardRow.value(QStringLiteral("metrics_json")).toByteArray()).object(),
                 QJsonObject::fromVariantMap(metrics));

        const QJsonObject document = storedDocument(QStringLiteral("hangman"));
        QCOMPARE(document.value(QStringLiteral("level")).toInt(), 4);
        // The change set only the level; the award itself adds last_played and last_metrics to the
        // stored document.
        QCOMPARE(document.value(QStringLiteral("last_played")).toString(), kFixedNow);
        QCOMPARE(document.value(QStringLiteral("last_metrics")).toObject(), QJsonObject::fromVariantMap(metrics));

        const QList<QJsonObject> queued = outbox();
        QCOMPARE(queued.size(), 1);
        const QJsonObject round = queued.first();
        QCOMPARE(round.value(QStringLiteral("type")).toString(), QStringLiteral("round"));
        QCOMPARE(round.value(QStringLiteral("gameId")).toString(), QStringLiteral("hangman"));
        QCOMPARE(round.value(QStringLiteral("eventId")).toString(), QStringLiteral("e9"));
        QCOMPARE(round.value(QStringLiteral("xp")).toInt(), 30);
        QCOMPARE(round.value(QStringLiteral("metrics")).toObject(), QJsonObject::fromVariantMap(metrics));
        // Only the level is listed. The two fields added by the award are left out of the changes,
        // and the metrics travel in their own field.
        QCOMPARE(round.value(QStringLiteral("changes")).toArray(),
                 (QJsonArray{QJsonObject{{"path", QJsonArray{"level"}}, {"value", 4}}}));
        QTest::qWait(20);
        // The award writes several tables but is announced once.
        QCOMPARE(changes.count(), 1);
    }

    void anEventIsAwardedOnce()
    {
        bind(QStringLiteral("ana"));
        QSignalSpy changes(&ProgressChanges::instance(), &ProgressChanges::changed);
        const QVariantMap metrics{{QStringLiteral("won"), true}};
        QVERIFY(awaitTask(award(QStringLiteral("e1"), QStringLiteral("hangman"), metrics)).applied);
        const QVariantMap statsAfterFirst = statsRow();
        // A repeat is reported as not applied and raises no error, so sending the same event again
        // is harmless.
        QVERIFY(!awaitTask(award(QStringLiteral("e1"), QStringLiteral("hangman"), metrics)).applied);
        // Compares the whole row, so the games played, streak and XP of the first award must all
        // be untouched.
        QCOMPARE(statsRow(), statsAfterFirst);
        // Still 10 and not 20 after the repeat.
        QCOMPARE(progressRow().value(QStringLiteral("xp_game_total")).toInt(), 10);

        // An award stored under the bare event id counts too.
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO student_game_awards (id, student_slug, game_id, xp_awarded) "
                                            "VALUES ('e2', 'ana', 'hangman', 5)")));
        QVERIFY(!awaitTask(award(QStringLiteral("e2"), QStringLiteral("hangman"), metrics)).applied);
        // The same event of another game is another award.
        QVERIFY(awaitTask(award(QStringLiteral("e1"), QStringLiteral("spelling_bee"), {})).applied);

        // A round goes out even with an empty change list.
        const QList<QJsonObject> queued = outbox();
        // One entry for hangman and one for spelling_bee. The repeated e1 and the already stored
        // e2 add none.
        QCOMPARE(queued.size(), 2);
        // unchanged() made no difference to the document, and last_played does not count as one.
        QCOMPARE(queued.first().value(QStringLiteral("changes")).toArray(), QJsonArray());
        QTest::qWait(20);
        QCOMPARE(changes.count(), 2);
    }

    // Each row spoils one argument and keeps the others valid, so the refusal can be traced to
    // that argument. Learner and event hold blanks, not empty text, which covers trimming too.
    void awardWithoutLearnerOrEventOrWithNegativeXpIsNotApplied_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("slug");
        QTest::addColumn<int>("xp");
        QTest::newRow("blank learner") << "e1" << "  " << 10;
        QTest::newRow("blank event") << " " << "ana" << 10;
        QTest::newRow("negative XP") << "e1" << "ana" << -1;
    }

    void awardWithoutLearnerOrEventOrWithNegativeXpIsNotApplied()
    {
        QFETCH(QString, event);
        QFETCH(QString, slug);
        QFETCH(int, xp);
        QVERIFY(!awaitTask(award(event, QStringLiteral("hangman"), {}, xp, slug)).applied);
        // Leaves out the row that init() creates. The refused call must not create a progress row
        // for anyone else.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM student_progress WHERE student_slug <> 'nobody'")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM student_game_awards")), 0);
    }

    void aFailingAwardRollsEverythingBack_data()
    {
        QTest::addColumn<bool>("breakStatement");
        QTest::newRow("change throws") << false;
        QTest::newRow("document write fails") << true;
    }

    // Makes the award fail in two ways: the change function throws, or the change succeeds and the
    // database refuses the document. In both cases the award, statistics, progress and outbox
    // entries must disappear together.
    void aFailingAwardRollsEverythingBack()
    {
        QFETCH(bool, breakStatement);
        bind(QStringLiteral("ana"));
        if (breakStatement) {
            // A trigger is part of the database schema, so although it is created over m_side it
            // also fires for the connection under test.
            QVERIFY(m_side->exec(QStringLiteral("CREATE TRIGGER no_docs BEFORE INSERT ON arcade_game_progress "
                                                "BEGIN SELECT RAISE(ABORT, 'documents refused'); END")));
        }
        // The flag selects the fault: the function throws when the trigger is absent, and returns
        // the document unchanged when the trigger is to cause the failure.
        const ArcadeRows::GameProgressChange change = [breakStatement](const QVariantMap &current) -> QVariantMap {
            if (!breakStatement)
                throw StateError(QStringLiteral("change failed"));
            return current;
        };
        QSignalSpy changes(&ProgressChanges::instance(), &ProgressChanges::changed);
        // The macro also accepts derived types, so one check covers the StateError of the change
        // and the error from the refused write.
        QVERIFY_THROWS_EXCEPTION(AppException, awaitTask(award(QStringLiteral("e1"), QStringLiteral("hangman"),
                                                               {{QStringLiteral("won"), true}}, 10,
                                                               QStringLiteral("ana"), change)));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM student_game_awards")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM arcade_stats")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM student_progress WHERE student_slug = 'ana'")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM arcade_game_progress")), 0);
        QVERIFY(outbox().isEmpty());
        // Gives a late signal time to arrive; a count of 0 taken at once would prove little.
        QTest::qWait(20);
        QCOMPARE(changes.count(), 0);
        // The same event can be recorded once the fault is gone.
        QVERIFY(m_side->exec(QStringLiteral("DROP TRIGGER IF EXISTS no_docs")));
        // Applied is true only if no award row for e1 survived the failure, since a surviving one
        // would make this a repeat.
        QVERIFY(awaitTask(award(QStringLiteral("e1"), QStringLiteral("hangman"), {})).applied);
    }

    void progressChangesDescribeTheDifference_data()
    {
        QTest::addColumn<QVariantMap>("before");
        QTest::addColumn<QVariantMap>("after");
        QTest::addColumn<QString>("expected");
        const QVariantMap nested{{"a", 1}, {"b", QVariantMap{{"c", 2}}}};
        QTest::newRow("equal") << nested << nested << "[]";
        // Setting a key to null is a change with a null value, while removing the key in the next
        // row gives "remove" and no value. The unchanged y is not mentioned there.
        QTest::newRow("number to null") << QVariantMap{{"x", 1}} << QVariantMap{{"x", QVariant()}}
                                        << R"([{"path":["x"],"previous":1,"value":null}])";
        QTest::newRow("removed key") << QVariantMap{{"x", 1}, {"y", 2}} << QVariantMap{{"y", 2}}
                                     << R"([{"path":["x"],"previous":1,"remove":true}])";
        // A new map is broken down into its leaves, each with its full path. QVariantMap is sorted
        // by key, so the order of the entries is fixed.
        QTest::newRow("added nested map") << QVariantMap() << QVariantMap{{"m", QVariantMap{{"a", 1}, {"b", QVariantMap{{"c", 2}}}}}}
                                          << R"([{"path":["m","a"],"value":1},{"path":["m","b","c"],"value":2}])";
        // An empty map has no leaves, so adding one is not reported at all.
        QTest::newRow("added empty map") << QVariantMap() << QVariantMap{{"m", QVariantMap()}} << "[]";
        // The entry has no "previous": nothing was stored under m.a before, and the old 3 at m is
        // not mentioned.
        QTest::newRow("value to map") << QVariantMap{{"m", 3}} << QVariantMap{{"m", QVariantMap{{"a", 1}}}}
                                      << R"([{"path":["m","a"],"value":1}])";
        // This key is compared and sent as a unit. Only a differs, yet both sides carry b as well.
        QTest::newRow("checkpoint whole") << QVariantMap{{"checkpoint", QVariantMap{{"a", 1}, {"b", 1}}}}
                                          << QVariantMap{{"checkpoint", QVariantMap{{"a", 2}, {"b", 1}}}}
                                          << R"([{"path":["checkpoint"],"previous":{"a":1,"b":1},"value":{"a":2,"b":1}}])";
        // Here the unit is the entry below "checkpoints": the path stops at l1 and does not go on
        // to a.
        QTest::newRow("one level under checkpoints")
            << QVariantMap{{"checkpoints", QVariantMap{{"l1", QVariantMap{{"a", 1}, {"b", 1}}}}}}
            << QVariantMap{{"checkpoints", QVariantMap{{"l1", QVariantMap{{"a", 2}, {"b", 1}}}}}}
            << R"([{"path":["checkpoints","l1"],"previous":{"a":1,"b":1},"value":{"a":2,"b":1}}])";
        // The path stops at the level in the same way, so s stays inside the value.
        QTest::newRow("under best_by_level") << QVariantMap()
                                             << QVariantMap{{"best_by_level", QVariantMap{{"3", QVariantMap{{"s", 9}}}}}}
                                             << R"([{"path":["best_by_level","3"],"value":{"s":9}}])";
    }

    void progressChangesDescribeTheDifference()
    {
        QFETCH(QVariantMap, before);
        QFETCH(QVariantMap, after);
        QFETCH(QString, expected);
        const QJsonArray changes = QJsonArray::fromVariantList(arcadeProgressChanges(before, after));
        // QJsonObject keeps its keys sorted, so "path" comes before "previous" or "remove", and
        // "value" last. The expected texts rely on that order and on the compact form.
        QCOMPARE(QString::fromUtf8(QJsonDocument(changes).toJson(QJsonDocument::Compact)), expected);
    }
};

KESTROVA_GUILESS_TEST_MAIN(DbArcadeRowsTest)
#include "db_arcade_rows_test.moc"
