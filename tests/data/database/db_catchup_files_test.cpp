#include "await_task.h"
#include "database_fixture.h"
#include "log_capture.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "backend/auth/token_store.h"
#include "core/clock.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "data/database/arcade_rows.h"
#include "data/database/catchup_rows.h"
#include "data/database/selected_file_rows.h"
#include "data/database/sqlite_worker.h"
#include "platform/secure_storage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUuid>

namespace {
QCoro::Task<> addRequest(QString day, QString slot, QString target, bool doAtHome, QString slug = QStringLiteral("ana"),
                         QString centre = QStringLiteral("12"))
{
    co_await CatchupRows::addCatchupRequest(centre, day, slot, slug, target, doAtHome, false);
}
} // namespace

class DbCatchupFilesTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<SideConnection> m_side;
    SecureStorage m_secure;

    qint64 insertRow(const QString &day, const QString &target, const QString &status, int doAtHome,
                     const QString &assignedAt = QStringLiteral("2025-03-01T10:00:00"),
                     const QString &createdAt = QStringLiteral("2025-03-01T10:00:00"), const QString &slug = QStringLiteral("ana"))
    {
        [&] {
            QVERIFY(m_side->exec(QStringLiteral("INSERT INTO catchup_requests (franchise_id, day, slot, student_slug, target, status, "
                                                "is_do_at_home, assigned_at, created_at, remote_assignment_id) "
                                                "VALUES (12, ?, '15:00', ?, ?, ?, ?, ?, ?, 'remote-1')"),
                                 {day, slug, target, status, doAtHome, assignedAt, createdAt}));
        }();
        return m_side->value(QStringLiteral("SELECT MAX(id) FROM catchup_requests")).toLongLong();
    }

    QVariantMap row(qint64 id)
    {
        return m_side->rows(QStringLiteral("SELECT * FROM catchup_requests WHERE id = ?"), {id}).value(0);
    }

    QString statusOf(qint64 id) { return row(id).value(QStringLiteral("status")).toString(); }

    QList<QVariantMap> outbox()
    {
        return m_side->rows(QStringLiteral("SELECT * FROM sync_queue ORDER BY rowid"));
    }

    static QJsonObject payloadOf(const QVariantMap &queued)
    {
        return QJsonDocument::fromJson(queued.value(QStringLiteral("payload_json")).toByteArray()).object();
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(db().database());
        awaitTask(CatchupRows::getInstitutionCatchupAssignments(QStringLiteral("0")));
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        Clock::setNow(QDateTime::fromString(kFixedNow, Qt::ISODateWithMs));
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        awaitTask(m_secure.remove(TokenStore::kNodeTokenKey));
        awaitTask(m_secure.remove(TokenStore::kMainTokenKey));
    }

    void cleanup()
    {
        QTest::qWait(0);
        m_side.reset();
        m_fixture.reset();
        Clock::reset();
    }

    void doAtHomeRequestOverridesOpenHomeRows_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<bool>("overrides");
        QTest::newRow("flag set") << "center" << true << true;
        QTest::newRow("target home, flag false") << "home" << false << true;
        QTest::newRow("class catch-up") << "center" << false << false;
    }

    void doAtHomeRequestOverridesOpenHomeRows()
    {
        QFETCH(QString, target);
        QFETCH(bool, flag);
        QFETCH(bool, overrides);
        const qint64 assigned = insertRow(QStringLiteral("2025-03-03"), QStringLiteral("home"), QStringLiteral("assigned"), 1);
        const qint64 inProgress = insertRow(QStringLiteral("2025-03-04"), QStringLiteral("center"), QStringLiteral("in_progress"), 1);
        const qint64 completed = insertRow(QStringLiteral("2025-03-05"), QStringLiteral("home"), QStringLiteral("completed"), 1);
        const qint64 classRow = insertRow(QStringLiteral("2025-03-06"), QStringLiteral("center"), QStringLiteral("assigned"), 0);
        const qint64 otherLearner = insertRow(QStringLiteral("2025-03-03"), QStringLiteral("home"), QStringLiteral("assigned"), 1,
                                              QStringLiteral("2025-03-01T10:00:00"), QStringLiteral("2025-03-01T10:00:00"),
                                              QStringLiteral("ben"));

        awaitTask(addRequest(QStringLiteral("2025-03-10"), QStringLiteral("Online"), target, flag));

        const QString open = overrides ? QStringLiteral("overridden") : QString();
        QCOMPARE(statusOf(assigned), overrides ? open : QStringLiteral("assigned"));
        QCOMPARE(statusOf(inProgress), overrides ? open : QStringLiteral("in_progress"));
        if (overrides)
            QCOMPARE(row(assigned).value(QStringLiteral("updated_at")).toString(), kFixedNow);
        QCOMPARE(statusOf(completed), QStringLiteral("completed"));
        QCOMPARE(statusOf(classRow), QStringLiteral("assigned"));
        QCOMPARE(statusOf(otherLearner), QStringLiteral("assigned"));

        const QVariantMap added =
            m_side->rows(QStringLiteral("SELECT * FROM catchup_requests WHERE day = '2025-03-10'")).value(0);
        QCOMPARE(added.value(QStringLiteral("status")).toString(), QStringLiteral("assigned"));
        QCOMPARE(added.value(QStringLiteral("is_do_at_home")).toInt(), overrides ? 1 : 0);
        QCOMPARE(added.value(QStringLiteral("assigned_to_parent")).toInt(), 0);
        QCOMPARE(added.value(QStringLiteral("assigned_at")).toString(), kFixedNow);
        QCOMPARE(added.value(QStringLiteral("completed_at")).toString(), QString(""));
    }

    void theSameKeyReplacesTheRow()
    {
        const qint64 old = insertRow(QStringLiteral("2025-03-05"), QStringLiteral("home"), QStringLiteral("completed"), 1);
        QVERIFY(m_side->exec(QStringLiteral("UPDATE catchup_requests SET completed_at = 'x'")));
        awaitTask(addRequest(QStringLiteral("2025-03-05"), QStringLiteral("15:00"), QStringLiteral("home"), false));

        const QList<QVariantMap> rows = m_side->rows(QStringLiteral("SELECT * FROM catchup_requests"));
        QCOMPARE(rows.size(), 1);
        QVERIFY(rows.first().value(QStringLiteral("id")).toLongLong() != old);
        QVERIFY(!rows.first().value(QStringLiteral("remote_assignment_id")).isValid());
        QCOMPARE(rows.first().value(QStringLiteral("status")).toString(), QStringLiteral("assigned"));
        QCOMPARE(rows.first().value(QStringLiteral("completed_at")).toString(), QString(""));
    }

    void aFailedInsertLeavesTheOpenHomeRowAlone()
    {
        const qint64 assigned = insertRow(QStringLiteral("2025-03-03"), QStringLiteral("home"), QStringLiteral("assigned"), 1);
        QVERIFY(m_side->exec(QStringLiteral("CREATE TRIGGER no_inserts BEFORE INSERT ON catchup_requests "
                                            "BEGIN SELECT RAISE(ABORT, 'inserts refused'); END")));
        QVERIFY_THROWS_EXCEPTION(AppException, awaitTask(addRequest(QStringLiteral("2025-03-10"), QStringLiteral("Online"),
                                                                    QStringLiteral("home"), true)));
        QCOMPARE(statusOf(assigned), QStringLiteral("assigned"));
    }

    void bindingSetsTheRemoteIdOfTheMatchingRow()
    {
        const qint64 id = insertRow(QStringLiteral("2025-03-03"), QStringLiteral("home"), QStringLiteral("assigned"), 1);
        awaitTask(CatchupRows::bindInstitutionCatchup(QStringLiteral("2025-03-03"), QStringLiteral("12"), QString(), QStringLiteral("15:00"),
                                              QStringLiteral("ana"), QStringLiteral("home")));
        QCOMPARE(row(id).value(QStringLiteral("remote_assignment_id")).toString(), QStringLiteral("remote-1"));
        awaitTask(CatchupRows::bindInstitutionCatchup(QStringLiteral("2025-03-03"), QStringLiteral("12"), QStringLiteral("remote-2"),
                                              QStringLiteral("15:00"), QStringLiteral("ana"), QStringLiteral("home")));
        QCOMPARE(row(id).value(QStringLiteral("remote_assignment_id")).toString(), QStringLiteral("remote-2"));
    }

    void completedAtFollowsTheStatus_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<std::optional<QString>>("completedAt");
        QTest::addColumn<QString>("expected");
        QTest::newRow("completed, none given") << "completed" << std::optional<QString>() << kFixedNow;
        QTest::newRow("completed, empty given") << "completed" << std::optional<QString>(QString("")) << kFixedNow;
        QTest::newRow("completed, given") << "completed" << std::optional<QString>("2025-03-02T08:00:00")
                                          << "2025-03-02T08:00:00";
        QTest::newRow("in progress") << "in_progress" << std::optional<QString>("2025-03-02T08:00:00") << "earlier";
    }

    void completedAtFollowsTheStatus()
    {
        QFETCH(QString, status);
        QFETCH(std::optional<QString>, completedAt);
        QFETCH(QString, expected);
        const qint64 id = insertRow(QStringLiteral("2025-03-03"), QStringLiteral("center"), QStringLiteral("assigned"), 0);
        QVERIFY(m_side->exec(QStringLiteral("UPDATE catchup_requests SET completed_at = 'earlier'")));
        // Another centre's id does not match.
        awaitTask(CatchupRows::setInstitutionCatchupStatus(QStringLiteral("13"), id, status, completedAt));
        QCOMPARE(statusOf(id), QStringLiteral("assigned"));
        awaitTask(CatchupRows::setInstitutionCatchupStatus(QStringLiteral("12"), id, status, completedAt));
        QCOMPARE(statusOf(id), status);
        QCOMPARE(row(id).value(QStringLiteral("completed_at")).toString(), expected);
        QCOMPARE(row(id).value(QStringLiteral("updated_at")).toString(), kFixedNow);
    }

    void listsFilterAndOrderTheirRows()
    {
        const qint64 a = insertRow(QStringLiteral("2025-03-03"), QStringLiteral("home"), QStringLiteral("assigned"), 1,
                                   QStringLiteral("2025-03-01T10:00:00"));
        const qint64 b = insertRow(QStringLiteral("2025-03-03"), QStringLiteral("center"), QStringLiteral("overridden"), 1,
                                   QStringLiteral("2025-03-02T10:00:00"));
        const qint64 c = insertRow(QStringLiteral("2025-03-04"), QStringLiteral("home"), QStringLiteral("completed"), 1,
                                   QStringLiteral("2025-03-03T10:00:00"));
        QVERIFY(m_side->exec(QStringLiteral("UPDATE catchup_requests SET slot = '16:00' WHERE id = ?"), {b}));
        const qint64 d = insertRow(QStringLiteral("2025-03-03"), QStringLiteral("center"), QStringLiteral("in_progress"), 0);
        insertRow(QStringLiteral("2025-03-03"), QStringLiteral("home"), QStringLiteral("assigned"), 1,
                  QStringLiteral("2025-03-01T10:00:00"), QStringLiteral("2025-03-01T10:00:00"), QStringLiteral("stranger"));
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO students (name, school_grade, slug, learning_language, franchise_id, parent_id) "
                                            "VALUES ('Ana', '3', 'ana', 'en', 12, 44)")));
        const auto ids = [](const QList<QVariantMap> &rows) {
            QList<qint64> list;
            for (const QVariantMap &r : rows)
                list.append(r.value(QStringLiteral("id")).toLongLong());
            return list;
        };

        QCOMPARE(ids(awaitTask(CatchupRows::getDoAtHomeAssignmentsForParent(44, {}))), (QList<qint64>{b, a}));
        QCOMPARE(ids(awaitTask(CatchupRows::getDoAtHomeAssignmentsForParent(44, {}, true))), (QList<qint64>{c, b, a}));
        QCOMPARE(ids(awaitTask(CatchupRows::getDoAtHomeAssignmentsForParent(44, {QStringLiteral("completed")}, true))), (QList<qint64>{c}));
        QCOMPARE(ids(awaitTask(CatchupRows::getDoAtHomeAssignmentsForParent(45, {}))), QList<qint64>());
        QCOMPARE(ids(awaitTask(CatchupRows::getDoAtHomeAssignmentsForFranchise(QStringLiteral("12")))), (QList<qint64>{c}));

        QCOMPARE(awaitTask(CatchupRows::getCatchupsForDay(QStringLiteral("12"), QStringLiteral("2025-03-03"))).size(), 4);
        QCOMPARE(ids(awaitTask(CatchupRows::getCatchupsForDay(QStringLiteral("12"), QStringLiteral("2025-03-03"),
                                                      {QStringLiteral("assigned"), QStringLiteral("in_progress")}))).size(),
                 3);
        const QList<qint64> all = ids(awaitTask(CatchupRows::getInstitutionCatchupAssignments(QStringLiteral("12"))));
        QCOMPARE(all.size(), 5);
        QCOMPARE(all.last(), c);
        QVERIFY(all.indexOf(a) < all.indexOf(d));
    }

    void doAtHomeStatusCompletesTheLatestHomeRow_data()
    {
        QTest::addColumn<QString>("secondAssigned");
        QTest::addColumn<QString>("secondCreated");
        QTest::addColumn<bool>("secondWins");
        QTest::newRow("later assigned_at") << "2025-03-02T10:00:00" << "2025-03-01T09:00:00" << true;
        QTest::newRow("earlier assigned_at") << "2025-02-28T10:00:00" << "2025-03-05T09:00:00" << false;
        QTest::newRow("tie, later created_at") << "2025-03-01T10:00:00" << "2025-03-02T10:00:00" << true;
        QTest::newRow("tie, earlier created_at") << "2025-03-01T10:00:00" << "2025-02-01T10:00:00" << false;
        QTest::newRow("full tie: higher id") << "2025-03-01T10:00:00" << "2025-03-01T10:00:00" << true;
    }

    void doAtHomeStatusCompletesTheLatestHomeRow()
    {
        QFETCH(QString, secondAssigned);
        QFETCH(QString, secondCreated);
        QFETCH(bool, secondWins);
        // Nothing to complete: nothing changes.
        awaitTask(CatchupRows::setDoAtHomeStatus(QStringLiteral("12"), QStringLiteral("ana")));
        const qint64 first = insertRow(QStringLiteral("2025-03-03"), QStringLiteral("home"), QStringLiteral("overridden"), 0);
        const qint64 second = insertRow(QStringLiteral("2025-03-04"), QStringLiteral("home"), QStringLiteral("assigned"), 1,
                                        secondAssigned, secondCreated);
        // A row of another centre is not looked at when the centre is given.
        const qint64 elsewhere = insertRow(QStringLiteral("2025-03-05"), QStringLiteral("home"), QStringLiteral("assigned"), 1,
                                           QStringLiteral("2025-04-01T10:00:00"));
        QVERIFY(m_side->exec(QStringLiteral("UPDATE catchup_requests SET franchise_id = 13 WHERE id = ?"), {elsewhere}));

        awaitTask(CatchupRows::setDoAtHomeStatus(QStringLiteral("12"), QStringLiteral("ana")));

        const qint64 winner = secondWins ? second : first;
        const qint64 loser = secondWins ? first : second;
        QCOMPARE(statusOf(winner), QStringLiteral("completed"));
        QCOMPARE(row(winner).value(QStringLiteral("completed_at")).toString(), kFixedNow);
        QCOMPARE(row(winner).value(QStringLiteral("is_do_at_home")).toInt(), 1);
        QVERIFY(statusOf(loser) != QStringLiteral("completed"));
        QCOMPARE(statusOf(elsewhere), QStringLiteral("assigned"));
    }

    void evaluationRequestReturnsItsId()
    {
        const qint64 first = awaitTask(CatchupRows::insertEvaluationRequest(QStringLiteral("12"), QStringLiteral("after school"), 44,
                                                                    QStringLiteral("2025-03-09 15:00")));
        const qint64 second = awaitTask(CatchupRows::insertEvaluationRequest(QStringLiteral("12"), QString(), 44, QStringLiteral("soon")));
        QVERIFY(second > first);
        const QVariantMap stored = m_side->rows(QStringLiteral("SELECT * FROM evaluation_requests WHERE id = ?"), {first}).value(0);
        QCOMPARE(stored.value(QStringLiteral("status")).toString(), QStringLiteral("requested"));
        QCOMPARE(stored.value(QStringLiteral("notes")).toString(), QStringLiteral("after school"));
        QCOMPARE(stored.value(QStringLiteral("created_at")).toString(), kFixedNow);
    }

    void fileChoiceIsKeptOnceAndQueuedEachTime_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("with a sync scope") << true;
        QTest::newRow("without a sync scope") << false;
    }

    void fileChoiceIsKeptOnceAndQueuedEachTime()
    {
        QFETCH(bool, signedIn);
        if (signedIn)
            awaitTask(m_secure.write(TokenStore::kNodeTokenKey, identityJwt(QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("c1"))));
        awaitTask(SelectedFileRows::upsertSelectedFile(QStringLiteral("percept_spelling_adv"), QStringLiteral("list-a.txt"), QStringLiteral("en"),
                                          QStringLiteral("ana"), 900));
        awaitTask(SelectedFileRows::upsertSelectedFile(QStringLiteral("percept_spelling_adv"), QStringLiteral("list-b.txt"), QStringLiteral("af"),
                                          QStringLiteral("ana"), 700));

        const QList<QVariantMap> files = m_side->rows(QStringLiteral("SELECT * FROM selected_files"));
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.first().value(QStringLiteral("file_name")).toString(), QStringLiteral("list-b.txt"));
        QCOMPARE(files.first().value(QStringLiteral("speed_ms")).toInt(), 700);
        const std::optional<QVariantMap> read =
            awaitTask(SelectedFileRows::getSelectedFile(QStringLiteral("percept_spelling_adv"), QStringLiteral("ana")));
        QVERIFY(read);
        QCOMPARE(read->value(QStringLiteral("language")).toString(), QStringLiteral("af"));
        QVERIFY(!awaitTask(SelectedFileRows::getSelectedFile(QStringLiteral("hangman_settings"), QStringLiteral("ana"))));

        const QList<QVariantMap> queued = outbox();
        QCOMPARE(queued.size(), 2);
        QVERIFY(queued.at(0).value(QStringLiteral("id")) != queued.at(1).value(QStringLiteral("id")));
        for (const QVariantMap &entry : queued) {
            QCOMPARE(QUuid(entry.value(QStringLiteral("id")).toString()).version(), QUuid::Random);
            QCOMPARE(entry.value(QStringLiteral("entity_type")).toString(), QStringLiteral("selected_file"));
            QCOMPARE(entry.value(QStringLiteral("entity_id")).toString(), QStringLiteral("ana:percept_spelling_adv"));
            QCOMPARE(entry.value(QStringLiteral("op")).toString(), QStringLiteral("SAVE_SELECTED_FILE"));
            QCOMPARE(entry.value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
            QCOMPARE(entry.value(QStringLiteral("attempts")).toInt(), 0);
            QCOMPARE(entry.value(QStringLiteral("created_at")).toLongLong(), Clock::nowMs());
            QCOMPARE(entry.value(QStringLiteral("updated_at")).toLongLong(), Clock::nowMs());
        }
        const QJsonObject payload = payloadOf(queued.at(1));
        const QJsonValue scope = signedIn ? QJsonValue(QStringLiteral(R"(["u1","t1","c1"])")) : QJsonValue(QJsonValue::Null);
        QCOMPARE(payload, (QJsonObject{{"studentSlug", "ana"},
                                       {"feature", "percept_spelling_adv"},
                                       {"fileName", "list-b.txt"},
                                       {"language", "af"},
                                       {"speedMs", 700},
                                       {"updatedAt", kFixedNow},
                                       {"_syncScope", scope}}));
    }

    void emptyLanguageAndNoSpeedAreLeftOut()
    {
        awaitTask(SelectedFileRows::upsertSelectedFile(QStringLiteral("ticket_settings"), QStringLiteral("t.txt"), QString(), QStringLiteral("ana")));
        const QVariantMap file = m_side->rows(QStringLiteral("SELECT * FROM selected_files")).value(0);
        QCOMPARE(file.value(QStringLiteral("language")).toString(), QString(""));
        QVERIFY(file.value(QStringLiteral("language")).isValid());
        QVERIFY(!file.value(QStringLiteral("speed_ms")).isValid());
        const QJsonObject payload = payloadOf(outbox().value(0));
        QVERIFY(!payload.contains(QStringLiteral("language")));
        QVERIFY(!payload.contains(QStringLiteral("speedMs")));
        QVERIFY(payload.contains(QStringLiteral("_syncScope")));
    }

    void hangmanChoiceUpdatesTheGameProgress()
    {
        awaitTask(ArcadeRows::getGameProgress(QStringLiteral("ana"), QStringLiteral("hangman")));
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO arcade_game_progress VALUES ('ana', 'hangman', '{\"level\":3}')")));
        awaitTask(SelectedFileRows::upsertSelectedFile(QStringLiteral("hangman_settings"), QStringLiteral("animals.txt"), QStringLiteral("af"),
                                          QStringLiteral("ana")));
        const QVariantMap progress = awaitTask(ArcadeRows::getGameProgress(QStringLiteral("ana"), QStringLiteral("hangman")));
        QCOMPARE(progress.value(QStringLiteral("level")).toInt(), 3);
        QCOMPARE(progress.value(QStringLiteral("settings")).toMap(),
                 (QVariantMap{{QStringLiteral("file_name"), QStringLiteral("animals.txt")}, {QStringLiteral("language"), QStringLiteral("af")}}));
        QCOMPARE(outbox().size(), 1);
    }

    // The choice and its outbox row commit together: without the row the choice is not kept either,
    // and the caller hears of it.
    void aBrokenOutboxFailsTheChoiceToo()
    {
        QVERIFY(m_side->exec(QStringLiteral("DROP TABLE sync_queue")));
        QVERIFY(m_side->exec(QStringLiteral("CREATE TABLE sync_queue (id TEXT PRIMARY KEY)")));
        LogCapture log;
        QVERIFY_THROWS_EXCEPTION(SqliteException,
                                 awaitTask(SelectedFileRows::upsertSelectedFile(QStringLiteral("percept_spelling_adv"), QStringLiteral("list-a.txt"),
                                                                   QStringLiteral("en"), QStringLiteral("ana"), 900)));
        QCOMPARE(log.count(QStringLiteral("[sync] queue insert failed: ")), 1);
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM selected_files")).toInt(), 0);
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM sync_queue")).toInt(), 0);
    }
};

KESTROVA_GUILESS_TEST_MAIN(DbCatchupFilesTest)
#include "db_catchup_files_test.moc"
