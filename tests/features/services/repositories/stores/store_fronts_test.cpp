#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "log_capture.h"
#include "quiet_session_reports.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "backend/api/kestrova_protected_request.h"
#include "core/app_config.h"
#include "core/app_exception.h"
#include "platform/auth/jwt_claims.h"
#include "backend/auth/token_store.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "backend/session/affiliation_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "features/services/repositories/stores/roster_store.h"
#include "features/services/repositories/stores/student_store.h"
#include "features/services/repositories/stores/sync_queue_store.h"
#include "data/database/local_database.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/records/student_sync/centre_roster_repository.h"
#include "platform/secure_storage.h"
#include "backend/sync/node_sync_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
using namespace std::chrono_literals;

int s_storeDrains = 0;

QCoro::Task<> countStoreDrain()
{
    ++s_storeDrains;
    co_return;
}

const QString kStoreScope = jwt::scopeText(QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("c1"));

QVariantMap learner(const QString &slug, const QString &name)
{
    return {{"slug", slug}, {"name", name}};
}

// The cloud roster as the stores see it: canned answers, every call recorded, or every read failing.
class RecordingRosterRepository : public CentreRosterRepository
{
public:
    QStringList calls;
    std::optional<QVariantMap> student;
    bool failReads = false;

    QCoro::Task<> syncStudentBySlug(QString studentSlug, QString franchiseId) override
    {
        calls.append(QStringLiteral("syncStudentBySlug %1 %2").arg(studentSlug, franchiseId).trimmed());
        co_return;
    }
    QCoro::Task<> deactivateStudent(QString studentSlug) override
    {
        calls.append(QStringLiteral("deactivateStudent ") + studentSlug);
        co_return;
    }
    QCoro::Task<QList<QVariantMap>> loadStudentsBySlugs(QStringList slugs) override
    {
        calls.append(QStringLiteral("loadStudentsBySlugs ") + slugs.join(QLatin1Char(',')));
        failIfAsked();
        co_return QList<QVariantMap>{learner("a", "Ana")};
    }
    QCoro::Task<QList<QVariantMap>> loadRoster(QString centreId) override
    {
        calls.append(QStringLiteral("loadRoster ") + centreId);
        failIfAsked();
        co_return QList<QVariantMap>{learner("b", "Ben")};
    }
    std::unique_ptr<RosterWatch> watchRoster(QString centreId) override
    {
        calls.append(QStringLiteral("watchRoster ") + centreId);
        return std::make_unique<RosterWatch>();
    }
    QCoro::Task<> reconcileCentreRoster(QString centreId) override
    {
        calls.append(QStringLiteral("reconcileCentreRoster ") + centreId);
        failIfAsked();
        co_return;
    }
    QCoro::Task<std::optional<QVariantMap>> loadStudent(QString key) override
    {
        calls.append(QStringLiteral("loadStudent ") + key);
        failIfAsked();
        std::optional<QVariantMap> copy = student;
        co_return copy;
    }

private:
    void failIfAsked()
    {
        if (failReads)
            throw StateError(QStringLiteral("roster unavailable"));
    }
};

QStringList namesOf(const QList<QVariantMap> &rows)
{
    QStringList names;
    for (const QVariantMap &row : rows)
        names.append(row.value(QStringLiteral("name")).toString());
    return names;
}
} // namespace

class StoreFrontsTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_cloud;
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<SideConnection> m_side;
    RecordingRosterRepository m_roster;

    void insert(const QString &table, const QVariantMap &values)
    {
        const QStringList marks(values.size(), QStringLiteral("?"));
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(table, values.keys().join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                             values.values()));
    }

    void addLearner(const QString &slug, const QString &name, const QString &centre = QStringLiteral("c1"))
    {
        insert(QStringLiteral("students"), {{"slug", slug}, {"studentNumber", slug.toUpper()}, {"name", name},
                                            {"school_grade", "2"}, {"learning_language", "English"},
                                            {"franchise_id", centre}, {"status", "active"}});
    }

    void queueScopedRows(int count)
    {
        for (int i = 0; i < count; ++i) {
            const QJsonObject payload{{"xp", i}, {"_syncScope", kStoreScope}};
            insert(QStringLiteral("sync_queue"),
                   {{"id", QStringLiteral("row-%1").arg(100 + i)}, {"entity_type", "student"}, {"entity_id", "ana"},
                    {"op", "XP_ADD"}, {"payload_json", QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact))},
                    {"status", "pending"}, {"created_at", 1000 + i}, {"updated_at", 1000 + i}, {"attempts", 0}});
        }
    }

    int count(const QString &from) { return m_side->value(QStringLiteral("SELECT COUNT(*) FROM ") + from).toInt(); }

private Q_SLOTS:
    void initTestCase()
    {
        m_savedConfig = AppConfig::values();
        m_cloud.route("", QStringLiteral("/v1/app/*"), FakeReply::json(QJsonObject{{"ok", true}}));
    }

    void init()
    {
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = m_cloud.baseUrl().toString();
        AppConfig::setForTesting(values);
        m_cloud.reset();
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
        awaitTask(m_secure.remove(TokenStore::kNodeTokenKey));
        awaitTask(m_secure.remove(TokenStore::kMainTokenKey));
        awaitTask(TokenStore().saveToken(identityJwt(QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("c1"))));
        awaitTask(AffiliationStore().setAffiliated(true));
        RewardAccountStore::instance().resetForTesting();
        s_storeDrains = 0;
        NodeSyncService::Options options;
        options.client.deviceId = [] { return QStringLiteral("device-1"); };
        options.client.receiveTimeout = 2s;
        options.rewardRecovery = [] { return countStoreDrain(); };
        NodeSyncService::resetForTesting(std::move(options));
        SyncQueueStore::resetForTesting();
        m_roster.calls.clear();
        m_roster.student.reset();
        m_roster.failReads = false;
        CentreRosterRepository::setInstanceForTesting(&m_roster);
    }

    void cleanup()
    {
        QTest::qWait(0);
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 5000));
        CentreRosterRepository::setInstanceForTesting(nullptr);
        Clock::reset();
        m_side.reset();
        m_fixture.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    // --- outbox ---------------------------------------------------------------------------------

    void drainsAreThrottledAcrossStores()
    {
        queueScopedRows(25);
        SyncQueueStore dashboard;
        SyncQueueStore otherDashboard;
        Clock::setNow(QDateTime(QDate(2025, 3, 7), QTime(9, 0)));

        awaitTask(dashboard.drainPending());
        QCOMPARE(m_cloud.requests().size(), 20);
        QTRY_COMPARE(s_storeDrains, 1);

        Clock::advance(300);
        awaitTask(otherDashboard.drainPending());
        QCOMPARE(m_cloud.requests().size(), 20);

        // 700 ms after the first: the skipped request did not move the time.
        Clock::advance(400);
        awaitTask(otherDashboard.drainPending());
        QCOMPARE(m_cloud.requests().size(), 25);
        QTRY_COMPARE(s_storeDrains, 2);
        QCOMPARE(count(QStringLiteral("sync_queue WHERE status = 'done'")), 25);
    }

    void sendOrQueueWaitsForTheSend()
    {
        SyncQueueStore store;
        QVERIFY(awaitTask(store.sendOrQueue(QStringLiteral("n1"), QStringLiteral("notification"),
                                            QStringLiteral("NOTIFICATION_SEND"), QJsonObject{{"title", "Hi"}})));
        QCOMPARE(m_cloud.requests().size(), 1);
        QCOMPARE(m_cloud.requests().first().path, QStringLiteral("/v1/app/notifications/send"));
        QCOMPARE(count(QStringLiteral("sync_queue WHERE status = 'done' AND op = 'NOTIFICATION_SEND'")), 1);
    }

    // --- learners -------------------------------------------------------------------------------

    void studentReadsGoThroughTheRoster_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("by slugs") << "getStudentsBySlugs" << "loadStudentsBySlugs a, b" << QStringList{"Ana"};
        QTest::newRow("centre") << "getStudentsForFranchise" << "loadRoster c1" << QStringList{"Ben"};
        QTest::newRow("number") << "getStudentByNumber" << "loadStudent S-7" << QStringList{"Cara"};
        QTest::newRow("sync centre") << "syncStudentsForFranchise" << "reconcileCentreRoster c1" << QStringList{};
    }
    void studentReadsGoThroughTheRoster()
    {
        QFETCH(QString, operation);
        QFETCH(QString, call);
        QFETCH(QStringList, names);
        m_roster.student = learner(QStringLiteral("cara"), QStringLiteral("Cara"));
        StudentStore store;

        const auto run = [&]() -> QList<QVariantMap> {
            if (operation == QLatin1String("getStudentsBySlugs"))
                return awaitTask(store.getStudentsBySlugs({QStringLiteral("a"), QStringLiteral(" b")}));
            if (operation == QLatin1String("getStudentsForFranchise"))
                return awaitTask(store.getStudentsForFranchise(QStringLiteral("c1")));
            if (operation == QLatin1String("getStudentByNumber")) {
                const auto student = awaitTask(store.getStudentByNumber(QStringLiteral("S-7")));
                return student ? QList<QVariantMap>{*student} : QList<QVariantMap>{};
            }
            awaitTask(store.syncStudentsForFranchise(QStringLiteral("c1")));
            return {};
        };
        QCOMPARE(namesOf(run()), names);
        QCOMPARE(m_roster.calls, QStringList{call});

        // The roster's error reaches the caller unchanged.
        m_roster.failReads = true;
        try {
            run();
            QFAIL("the roster's failure was swallowed");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), QStringLiteral("roster unavailable"));
        }
    }

    void watchGoesToTheRoster()
    {
        StudentStore store;
        const std::unique_ptr<RosterWatch> watch = store.watchStudentsForFranchise(QStringLiteral("c1"));
        QVERIFY(watch);
        QCOMPARE(m_roster.calls, QStringList{"watchRoster c1"});
    }

    void studentBySlugPrefersTheRoster_data()
    {
        QTest::addColumn<bool>("rosterKnows");
        QTest::addColumn<bool>("localRow");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("roster learner") << true << true << QStringList{"Cloud Ana"};
        QTest::newRow("local row") << false << true << QStringList{"Ana"};
        QTest::newRow("nowhere") << false << false << QStringList{};
    }
    void studentBySlugPrefersTheRoster()
    {
        QFETCH(bool, rosterKnows);
        QFETCH(bool, localRow);
        QFETCH(QStringList, names);
        if (rosterKnows)
            m_roster.student = learner(QStringLiteral("ana"), QStringLiteral("Cloud Ana"));
        if (localRow)
            addLearner(QStringLiteral("ana"), QStringLiteral("Ana"));
        StudentStore store;
        QCOMPARE(namesOf(awaitTask(store.getStudentBySlug(QStringLiteral("ana")))), names);
        QCOMPARE(m_roster.calls, QStringList{"loadStudent ana"});
    }

    void studentWritesGoToTheDatabase()
    {
        addLearner(QStringLiteral("ana"), QStringLiteral("Ana"));
        insert(QStringLiteral("franchises"), {{"id", 3}, {"franchise_id", "F-100"}, {"slug", "north"}, {"name", "North"}});
        StudentStore store;

        const SqliteDatabase db = awaitTask(store.database());
        QCOMPARE(awaitTask(db.rawQuery(QStringLiteral("SELECT name FROM students"))).value(0).value("name").toString(),
                 QStringLiteral("Ana"));
        QCOMPARE(awaitTask(store.getFranchiseById(QStringLiteral("north"))).value_or(QVariantMap()).value("name").toString(),
                 QStringLiteral("North"));

        // The settings mirror stays on: the change is queued for the backend too.
        QCOMPARE(awaitTask(store.updateStudentBySlug(QStringLiteral("ana"), {{"name", "Anna"}, {"not_a_column", 1}})), 1);
        QCOMPARE(m_side->value(QStringLiteral("SELECT name FROM students WHERE slug = 'ana'")).toString(), QStringLiteral("Anna"));
        QCOMPARE(count(QStringLiteral("sync_queue WHERE op = 'SAVE_STUDENT_SETTINGS' AND entity_id = 'ana'")), 1);
        QTRY_VERIFY(m_roster.calls.contains(QStringLiteral("syncStudentBySlug ana")));

        {
            LogCapture log;
            awaitTask(store.debugDumpStudent(QStringLiteral("ana")));
            QVERIFY(log.contains(QStringLiteral("Student ana => franchise=c1 status=active")));
        }

        awaitTask(store.deleteStudentBySlug(QStringLiteral("ana")));
        QCOMPARE(count(QStringLiteral("students WHERE slug = 'ana'")), 0);
        QTRY_VERIFY(m_roster.calls.contains(QStringLiteral("deactivateStudent ana")));
    }

    void rosterReadsServeTheDeviceRows()
    {
        CentreRosterRepository::setInstanceForTesting(nullptr);
        CentreRosterRepository &roster = CentreRosterRepository::instance();
        addLearner(QStringLiteral("b"), QStringLiteral("Zed"));
        addLearner(QStringLiteral("a"), QStringLiteral("Ana"));
        addLearner(QStringLiteral("c"), QStringLiteral("Cara"), QStringLiteral("c2"));

        QCOMPARE(namesOf(awaitTask(roster.loadStudentsBySlugs({QStringLiteral(" b "), QStringLiteral("a"), QString(),
                                                                QStringLiteral("a")}))),
                 (QStringList{"Ana", "Zed"}));
        QCOMPARE(namesOf(awaitTask(roster.loadStudentsBySlugs({QStringLiteral(" "), QString()}))), QStringList{});
        QCOMPARE(namesOf(awaitTask(roster.loadRoster(QStringLiteral("c1")))), (QStringList{"Ana", "Zed"}));

        // By learner number too, with the lesson defaults filled in.
        const std::optional<QVariantMap> byNumber = awaitTask(roster.loadStudent(QStringLiteral("C")));
        QVERIFY(byNumber);
        QCOMPARE(byNumber->value("slug").toString(), QStringLiteral("c"));
        QVERIFY(byNumber->contains("stats"));
        QVERIFY(!awaitTask(roster.loadStudent(QStringLiteral("nobody"))));
        awaitTask(roster.reconcileCentreRoster(QStringLiteral("c1")));

        const std::unique_ptr<RosterWatch> watch = roster.watchRoster(QStringLiteral("c1"));
        QSignalSpy changed(watch.get(), &RosterWatch::changed);
        QVERIFY(changed.wait(5000));
        QCOMPARE(namesOf(changed.first().first().value<QList<QVariantMap>>()), (QStringList{"Ana", "Zed"}));
    }

    void rosterWatchReportsAFailedLoad()
    {
        CentreRosterRepository::setInstanceForTesting(nullptr);
        QVERIFY(m_side->exec(QStringLiteral("DROP TABLE students")));
        const std::unique_ptr<RosterWatch> watch = CentreRosterRepository::instance().watchRoster(QStringLiteral("c1"));
        QSignalSpy changed(watch.get(), &RosterWatch::changed);
        QSignalSpy failed(watch.get(), &RosterWatch::failed);
        QVERIFY(failed.wait(5000));
        QVERIFY(failed.first().first().toString().contains(QStringLiteral("no such table")));
        QCOMPARE(changed.size(), 0);
    }

    // --- catch-ups ------------------------------------------------------------------------------

    void catchupRowsGoToTheDatabase()
    {
        RosterStore store;
        // (centre, day, slot, learner, assigned to parent, do at home, target)
        awaitTask(store.addCatchupRequest(QStringLiteral("c1"), QStringLiteral("2025-03-07"), QStringLiteral("08:00"),
                                          QStringLiteral("ana"), true, false, QStringLiteral("center")));
        awaitTask(store.addCatchupRequest(QStringLiteral("c1"), QStringLiteral("2025-03-07"), QStringLiteral("09:00"),
                                          QStringLiteral("ben"), false, true, QStringLiteral("center")));
        const QList<QVariantMap> rows = m_side->rows(QStringLiteral(
            "SELECT student_slug, slot, target, status, assigned_to_parent, is_do_at_home FROM catchup_requests ORDER BY slot"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].value("student_slug").toString(), QStringLiteral("ana"));
        QCOMPARE(rows[0].value("target").toString(), QStringLiteral("center"));
        QCOMPARE(rows[0].value("assigned_to_parent").toInt(), 1);
        QCOMPARE(rows[0].value("is_do_at_home").toInt(), 0);
        QCOMPARE(rows[1].value("assigned_to_parent").toInt(), 0);
        QCOMPARE(rows[1].value("is_do_at_home").toInt(), 1);

        // Only the open rows of the day.
        QVERIFY(m_side->exec(QStringLiteral("UPDATE catchup_requests SET status = 'in_progress' WHERE student_slug = 'ben'")));
        const QStringList others{"completed", "overridden", "cancelled"};
        for (int i = 0; i < others.size(); ++i) {
            insert(QStringLiteral("catchup_requests"),
                   {{"franchise_id", "c1"}, {"day", "2025-03-07"}, {"slot", QStringLiteral("1%1:00").arg(i)},
                    {"student_slug", QStringLiteral("x%1").arg(i)}, {"target", "home"}, {"status", others[i]},
                    {"is_do_at_home", 1}, {"assigned_at", "2025-03-07T08:00:00"}, {"created_at", "2025-03-07T08:00:00"}});
        }
        insert(QStringLiteral("catchup_requests"), {{"franchise_id", "c1"}, {"day", "2025-03-08"}, {"slot", "08:00"},
                                                    {"student_slug", "cara"}, {"target", "center"}, {"status", "assigned"}});
        QStringList open;
        for (const QVariantMap &row : awaitTask(store.getCatchupsForDay(QStringLiteral("c1"), QStringLiteral("2025-03-07"))))
            open.append(row.value("student_slug").toString() + QLatin1Char(' ') + row.value("status").toString());
        QCOMPARE(open, (QStringList{"ana assigned", "ben in_progress"}));

        QStringList home;
        for (const QVariantMap &row : awaitTask(store.getDoAtHomeAssignmentsForFranchise(QStringLiteral("c1"))))
            home.append(row.value("student_slug").toString());
        QCOMPARE(home, QStringList{"x0"});
    }
};

KESTROVA_GUILESS_TEST_MAIN(StoreFrontsTest)
#include "store_fronts_test.moc"
