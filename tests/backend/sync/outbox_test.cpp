/*
 * Exercises the outbox that NodeSyncService keeps in the sync_queue table: what each operation
 * sends, what becomes of a row when sending fails, which rows a drain may send and in what order.
 * A slot puts rows in through sendOrQueue or writes them straight into the file over a side
 * connection, runs drainPending, then checks both the requests the fake backend recorded and the
 * rows as stored. init gives each slot a new database, a signed-in centre user and a new service;
 * cleanup closes the connections and puts the configuration back. Slots that check back-off freeze
 * Clock and move it by hand, so no slot waits 30 seconds.
 */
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
#include "core/clock.h"
#include "platform/auth/jwt_claims.h"
#include "backend/auth/token_store.h"
#include "backend/session/affiliation_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "core/error_zone.h"
#include "data/database/local_database.h"
#include "data/database/arcade_rows.h"
#include "data/database/learner_settings_rows.h"
#include "data/database/selected_file_rows.h"
#include "data/database/sqlite_worker.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "platform/secure_storage.h"
#include "backend/sync/node_sync_service.h"
#include "backend/sync/serial_work.h"
#include "core/utils/uri_component.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <memory>

namespace {
using namespace std::chrono_literals;

// Counts the calls of the rewardRecovery hook that init installs. Recovery may run after the drain
// has returned, so the slots read this with QTRY_COMPARE and not at once.
int s_recoveries = 0;

QCoro::Task<> countRecovery()
{
    ++s_recoveries;
    co_return;
}

// Logs its start, waits, logs its end and only then fails, so a failing step still leaves both
// entries. The log and the name are taken by value: the coroutine goes on after the caller's
// expression has ended, and references to temporaries would dangle at the first suspension. The
// result is waitMs, which tells the steps apart.
QCoro::Task<int> step(std::shared_ptr<QStringList> log, QString name, int waitMs, bool fail)
{
    log->append(name + QStringLiteral(" start"));
    co_await QCoro::sleepFor(std::chrono::milliseconds(waitMs));
    log->append(name + QStringLiteral(" end"));
    if (fail)
        throw StateError(name);
    co_return waitMs;
}

NodeSyncService &outbox()
{
    return NodeSyncService::instance();
}

// Text that is not JSON, or JSON that is not an object, gives an empty object, so a comparison
// with an expected body then fails instead of crashing.
QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// The two scopes differ in their first part alone. A row stamped with kOtherScope therefore shows
// that the same tenant and centre are not enough for a row to be sent.
const QString kCentreScope = jwt::scopeText(QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("c1"));
const QString kOtherScope = jwt::scopeText(QStringLiteral("u2"), QStringLiteral("t1"), QStringLiteral("c1"));

// Carries the same three values as kCentreScope, so rows stamped with that scope are the current
// ones while this token is stored.
QString centreToken()
{
    return identityJwt(QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("c1"));
}

// A paired child's credential. It names no centre, so the matching scope has an empty third part;
// childCredentialSendsOnlyLessons builds it from the uid "player:p1" and the tenant "t1".
QString childToken()
{
    return mintJwt(QJsonObject{{"role", "player"},
                               {"loginMode", "player-pairing"},
                               {"uid", "player:p1"},
                               {"playerId", "p1"},
                               {"sessionId", "s1"},
                               {"tenantId", "t1"}});
}
} // namespace

// Needed for the reachability column of failureOutcomes.
Q_DECLARE_METATYPE(SyncReachability)

class OutboxTest : public QObject
{
    Q_OBJECT
private:
    // One server serves all slots. reset() forgets the recorded requests and the routes a slot has
    // overridden, while the general routes set in initTestCase keep answering; slots use it
    // halfway to count afresh and to make a failing backend accept everything.
    FakeBackend m_cloud;
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    // A second connection to the same database file. It bypasses the service, so it sees what is
    // committed there and not what the service still holds in memory. It can also lock the file or
    // plant triggers to make the app's writes fail.
    std::unique_ptr<SideConnection> m_side;
    // Goes up by one for each inserted row and is not set back between slots, which keeps the ids
    // unique and the rows in the order they were inserted. The values are tiny beside a current
    // time in milliseconds, and several slots rely on that: inserted rows sort ahead of those the
    // service queues.
    qint64 m_nextCreatedAt = 1000;
    // Kept as a field because the service takes its options when it is reset. A slot changes one
    // value here and calls resetForTesting again, and restartOutbox starts the next service with
    // the same options.
    NodeSyncService::Options m_options;

    void signIn(const QString &token) { awaitTask(TokenStore().saveToken(token)); }
    void setAffiliated(bool value) { awaitTask(AffiliationStore().setAffiliated(value)); }

    // Returns the answer of sendOrQueue: true when the operation went through, false when its row
    // stays behind in the outbox for whatever reason. With wait set to false the answer comes at
    // once and is false, although the row may be sent later.
    bool queue(const QString &entityId, const QString &op, const QJsonObject &payload, bool wait = true,
               const QString &entityType = QStringLiteral("student"))
    {
        return awaitTask(outbox().sendOrQueue(entityId, entityType, op, payload, wait));
    }

    // A row as another writer (or an older build) left it.
    QString insertRow(const QString &op, const QString &entityId, const QByteArray &payloadJson,
                      const QString &status = QStringLiteral("pending"), const QString &entityType = QStringLiteral("student"))
    {
        // The counter is raised first, so the first row of a run is "row-1001". The same number
        // serves as created_at and updated_at.
        const qint64 createdAt = ++m_nextCreatedAt;
        const QString id = QStringLiteral("row-%1").arg(createdAt);
        // QVERIFY expands to a plain return on failure, which does not compile in a function that
        // returns a QString. Inside the lambda it leaves only the lambda; the failure is still
        // recorded and the id is returned as usual.
        [&] {
            QVERIFY(m_side->exec(QStringLiteral("INSERT INTO sync_queue (id, entity_type, entity_id, op, payload_json, status, "
                                                "created_at, updated_at, attempts) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                                 {id, entityType, entityId, op, QString::fromUtf8(payloadJson), status, createdAt, createdAt}));
        }();
        return id;
    }

    // Adds the _syncScope stamp that the service itself writes into a payload when it queues a
    // row. A drain goes by this stamp, so the scope given here decides whether the row can be
    // sent. The payload is a copy, and the caller's object stays unstamped.
    QString insertScoped(const QString &op, const QString &entityId, QJsonObject payload, const QString &scope,
                         const QString &status = QStringLiteral("pending"))
    {
        payload.insert(QStringLiteral("_syncScope"), scope);
        return insertRow(op, entityId, QJsonDocument(payload).toJson(QJsonDocument::Compact), status);
    }

    // In creation order, oldest first. rowid settles the order of rows created in the same
    // millisecond, which happens when a slot queues several in a row or has frozen the clock.
    QList<QVariantMap> rows(const QString &op = {})
    {
        if (op.isEmpty())
            return m_side->rows(QStringLiteral("SELECT * FROM sync_queue ORDER BY created_at, rowid"));
        return m_side->rows(QStringLiteral("SELECT * FROM sync_queue WHERE op = ? ORDER BY created_at, rowid"), {op});
    }

    // An unknown id gives an empty map, because value(0) of an empty list is a default value.
    // Slots use this to check that a row was deleted: its status then reads as an empty string.
    QVariantMap row(const QString &id)
    {
        return m_side->rows(QStringLiteral("SELECT * FROM sync_queue WHERE id = ?"), {id}).value(0);
    }

    // Needs at least one row of the operation, since last() may not be called on an empty list.
    QString lastId(const QString &op) { return rows(op).last().value(QStringLiteral("id")).toString(); }

    // Paths in the order the requests arrived, without the common prefix: "/v1/app/xp/add" becomes
    // "/xp/add". Comparing the whole list checks the order of the sends and that nothing else was
    // sent.
    QStringList sentPaths() const
    {
        QStringList paths;
        for (const FakeRequest &request : m_cloud.requests())
            paths << request.path.mid(QStringLiteral("/v1/app").size());
        return paths;
    }

    // A new service and a new database handle over the same file: what the next start finds.
    void restartOutbox()
    {
        // The service is replaced before the database handle under it is closed, and the side
        // connection is closed as well, then opened again last. What survives is what stands in
        // the file; back-off times, refusals and scopes must be found there.
        NodeSyncService::resetForTesting(m_options);
        m_side.reset();
        awaitTask(LocalDatabase::resetForTesting());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
    }

    void useOrigin(const QString &origin)
    {
        // Starts from the saved values each time and not from the current ones, so a second call
        // replaces the origin and leaves no trace of the first.
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = origin;
        AppConfig::setForTesting(values);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_savedConfig = AppConfig::values();
        // The general route answers an object. The assignment lookup needs a list, so it has a
        // route of its own; the empty list means that no assignment matches unless a slot
        // overrides it.
        m_cloud.route("", QStringLiteral("/v1/app/*"), FakeReply::json(QJsonObject{{"ok", true}}));
        m_cloud.route("GET", QStringLiteral("/v1/app/catchup-assignments"), FakeReply::json(QJsonArray()));
    }

    void init()
    {
        // The order below matters. The origin and the database come first, then the session
        // singletons are emptied, then the two stored tokens are removed before the centre token
        // is saved, so nothing of an earlier sign-in is left. The service is made last, when the
        // state it works from is complete.
        useOrigin(m_cloud.baseUrl().toString());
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
        signIn(centreToken());
        setAffiliated(true);
        // The store is a singleton that remembers learners whose XP is held. Without this, a hold
        // set in one slot would stop the uploads of "ana" in the next.
        RewardAccountStore::instance().resetForTesting();
        s_recoveries = 0;
        // Starting from empty options drops the intervals and time-outs an earlier slot has set.
        // The receive time-out is two seconds so that an unanswered request fails soon instead of
        // stalling the run.
        m_options = {};
        m_options.client.deviceId = [] { return QStringLiteral("device-1"); };
        m_options.client.receiveTimeout = 2s;
        m_options.rewardRecovery = [] { return countRecovery(); };
        NodeSyncService::resetForTesting(m_options);
    }

    void cleanup()
    {
        // Lets events that are already due run while the database still exists. After that the
        // side connection is closed before the fixture that owns the file, and the clock is
        // released, because a slot that failed early may have left it frozen.
        QTest::qWait(0);
        Clock::reset();
        m_side.reset();
        m_fixture.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    // --- operation → node call ----------------------------------------------------------------

    void operationCalls_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("entityId");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("rawPath");
        QTest::addColumn<QByteArray>("body");

        // Two fallbacks at once: no xp gives 0 and not a missing key, and with no eventId the
        // sessionId takes its place. The sessionId itself is not sent under its own name.
        QTest::newRow("xp without xp sends 0 and the session as event")
            << "XP_ADD" << "ana" << QByteArray(R"({"studentSlug":"ana","sessionId":"s1","reason":"lesson_complete"})")
            << QByteArray("/xp/add") << QByteArray(R"({"studentSlug":"ana","xp":0,"reason":"lesson_complete","eventId":"s1"})");
        // 12.9 is cut to 12, not rounded to 13. The eventId wins over the sessionId when both are
        // there. The learner comes from the entity id, blanks included, because the payload names
        // none.
        QTest::newRow("xp truncates and falls back to the entity")
            << "XP_ADD" << " ben " << QByteArray(R"({"xp":12.9,"eventId":"e1","sessionId":"s1"})") << QByteArray("/xp/add")
            << QByteArray(R"({"studentSlug":" ben ","xp":12,"eventId":"e1"})");
        // The settings pass through with their types unchanged: the level stays the text "3" and
        // online_access the number 1. With no revision in the payload, clientUpdatedAtMs is left
        // out and not sent as 0.
        QTest::newRow("settings from the create-learner screen go without a client time")
            << "SAVE_STUDENT_SETTINGS" << "ana" << QByteArray(R"({"name":"Ana","level":"3","online_access":1})")
            << QByteArray("/sync/student-settings")
            << QByteArray(R"({"studentSlug":"ana","settings":{"name":"Ana","level":"3","online_access":1}})");
        // _settingsUpdatedAtMs is bookkeeping of the outbox. It is taken out of the settings and
        // sent beside them as clientUpdatedAtMs, as a number.
        QTest::newRow("settings with a revision time")
            << "SAVE_STUDENT_SETTINGS" << "ana" << QByteArray(R"({"level":3,"_settingsUpdatedAtMs":1700})")
            << QByteArray("/sync/student-settings")
            << QByteArray(R"({"studentSlug":"ana","settings":{"level":3},"clientUpdatedAtMs":1700})");
        // The payload names no learner, so the whole entity id "ana:spelling" is sent as the slug.
        // The empty language is dropped, and the text "250" becomes the number 250.
        QTest::newRow("file choice")
            << "SAVE_SELECTED_FILE" << "ana:spelling"
            << QByteArray(R"({"feature":"spelling","fileName":"S1.SPL","language":"","speedMs":"250"})")
            << QByteArray("/sync/selected-file")
            << QByteArray(R"({"studentSlug":"ana:spelling","feature":"spelling","fileName":"S1.SPL","speedMs":250})");
        QTest::newRow("schedule day whose rows are not a list")
            << "SCHEDULE_SYNC_DAY" << "c1|2024-05-06|room"
            << QByteArray(R"({"day":"2024-05-06","weekDay":"Monday","franchiseId":"c1","teachingSpaceSlug":" room ","rows":"x"})")
            << QByteArray("/schedule/sync-day")
            << QByteArray(R"({"day":"2024-05-06","weekDay":"Monday","franchiseId":"c1","teachingSpaceSlug":"room","rows":[]})");
        // Missing fields are not treated alike: weekDay and franchiseId go out as empty strings,
        // while teachingSpaceSlug is left out.
        QTest::newRow("schedule day drops rows that are not objects")
            << "SCHEDULE_SYNC_DAY" << "c1|2024-05-06|" << QByteArray(R"({"day":"2024-05-06","rows":[{"slot":"08:00"},3]})")
            << QByteArray("/schedule/sync-day")
            << QByteArray(R"({"day":"2024-05-06","weekDay":"","franchiseId":"","rows":[{"slot":"08:00"}]})");
        // The ids may be stored as text or as a fraction: "7" becomes 7 and 3.0 becomes 3. The
        // slots are not looked at, so "x" is sent as it stands.
        QTest::newRow("roster move integers")
            << "ROSTER_MOVE" << "ana" << QByteArray(R"({"fromScheduleId":"7","studentId":3.0,"toScheduleId":9,"fromSlot":"08:00","toSlot":"x"})")
            << QByteArray("/roster/move")
            << QByteArray(R"({"studentSlug":"ana","fromSlot":"08:00","toSlot":"x","studentId":3,"fromScheduleId":7,"toScheduleId":9})");
        // "seven" is not a number, so fromScheduleId is left out altogether. The row is still sent
        // with the studentId that can be read.
        QTest::newRow("roster remove with an unreadable id")
            << "ROSTER_REMOVE" << "ana" << QByteArray(R"({"fromScheduleId":"seven","studentId":4,"fromSlot":"08:00"})")
            << QByteArray("/roster/remove") << QByteArray(R"({"studentSlug":"ana","fromSlot":"08:00","studentId":4})");
        // The target and the task type are fixed by the operation, and the lesson id is put
        // together from day, slot and learner: "2024-05-06", "08:00" and "ana" give
        // "2024-05-06:08:00:ana".
        QTest::newRow("roster catch-up")
            << "ROSTER_CATCHUP" << "ana" << QByteArray(R"({"day":"2024-05-06","slot":"08:00","franchiseId":"c1"})")
            << QByteArray("/catchup-assignments")
            << QByteArray(R"({"studentSlug":"ana","day":"2024-05-06","slot":"08:00","target":"center",)"
                          R"("taskType":"catchup_lesson","lessonId":"2024-05-06:08:00:ana","franchiseId":"c1"})");
        QTest::newRow("notification")
            << "NOTIFICATION_SEND" << "n1" << QByteArray(R"({"title":" Hi ","body":"Come","franchiseId":"c1"})")
            << QByteArray("/notifications/send") << QByteArray(R"({"title":"Hi","body":"Come","franchiseId":"c1"})");
        QTest::newRow("home lesson completion")
            << "CATCHUP_COMPLETE" << "as 1" << QByteArray(R"({"result":{"target":"home"}})")
            << QByteArray("/catchup-assignments/as%201/completed") << QByteArray(R"({"result":{"target":"home"}})");
        // The slug stands inside the path, so its slash must travel as %2F. Left as it is, "a b/c"
        // would split into two path segments. In the body the slug keeps its plain form.
        QTest::newRow("lesson completion")
            << "LESSON_COMPLETED" << "a b/c:s1" << QByteArray(R"({"studentSlug":"a b/c","sessionId":"s1","result":{"score":9}})")
            << QByteArray("/students/a%20b%2Fc/lesson-completions")
            << QByteArray(R"({"studentSlug":"a b/c","sessionId":"s1","result":{"score":9}})");
    }

    void operationCalls()
    {
        QFETCH(QString, op);
        QFETCH(QString, entityId);
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, rawPath);
        QFETCH(QByteArray, body);

        // The spy has to exist before queue() is called, as both notices are given while that call
        // runs.
        QSignalSpy lessonChanges(&outbox().lessonChanges(), &IntNotifier::changed);
        QVERIFY(queue(entityId, op, object(payload)));
        QCOMPARE(m_cloud.requests().size(), 1);
        const FakeRequest sent = m_cloud.lastRequest();
        QCOMPARE(sent.method, QByteArray("POST"));
        // The raw path is compared because encoding such as %2F can no longer be seen in a decoded
        // one. The query is cut off, since the table describes the path alone.
        QCOMPARE(sent.rawPath.split('?').first(), "/v1/app" + rawPath);
        // Compared as objects, so the order of the keys does not matter, but an extra or a missing
        // key fails.
        QCOMPARE(sent.json().toObject(), object(body));

        const QVariantMap stored = rows().value(0);
        QCOMPARE(stored.value("status").toString(), QStringLiteral("done"));
        QCOMPARE(object(stored.value("payload_json").toByteArray()).value("_syncScope").toString(), kCentreScope);
        // The row id, so that a send repeated after a crash before "done" can be recognised; an id
        // with blanks or other characters a header cannot carry travels percent-encoded.
        const QString id = stored.value("id").toString();
        // The pattern covers the printable ASCII characters from "!" to "~", so a blank already
        // makes the id count as not plain. The entity ids " ben " and "as 1" give such ids.
        const bool plain = QRegularExpression(QStringLiteral("^[!-~]+$")).match(id).hasMatch();
        QCOMPARE(QString::fromLatin1(sent.header("Idempotency-Key")), plain ? id : encodeUriComponent(id));
        // Queued and sent: two notices for a home lesson completion, none otherwise.
        QCOMPARE(lessonChanges.size(), op == QLatin1String("CATCHUP_COMPLETE") ? 2 : 0);
        QCOMPARE(int(outbox().reachability()), int(SyncReachability::online));
        QCOMPARE(outbox().syncActivity().running(), 0);
        // One operation counts as one finished piece of work, and none may be left running after
        // the answer.
        QCOMPARE(outbox().syncActivity().finished(), 1);
    }

    void localCatchups_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("assignments");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("call"); // the write after the lookup; empty: none

        // The one assignment that fits the payload used in localCatchups. The two others each miss
        // by one thing: number 8 is for another day, and number 9 fits in day and slot but is
        // already removed. Number 8 also spells the learner's key as studentSlug.
        const QByteArray match = R"({"id":7,"student_slug":"ana","day":"2024-05-06","slot":"08:00","target":"center","status":"assigned"})";
        const QByteArray others = R"({"id":8,"studentSlug":"ana","day":"2024-05-07","slot":"08:00","target":"center","status":"assigned"},)"
                                  R"({"id":9,"student_slug":"ana","day":"2024-05-06","slot":"08:00","target":"center","status":"removed"})";
        QTest::newRow("one match is completed") << "CATCHUP_COMPLETE_LOCAL" << "[" + match + "," + others + "]" << true
                                                << "/catchup-assignments/7/completed";
        QTest::newRow("one match is removed") << "CATCHUP_REMOVE_LOCAL" << "[" + match + "]" << true
                                              << "/catchup-assignments/7/removed";
        // The match is already in the state the operation asks for. The row therefore counts as
        // sent after the lookup, with no write to the server.
        QTest::newRow("a completed match needs no call")
            << "CATCHUP_COMPLETE_LOCAL" << QByteArray(match).replace("assigned", "completed").prepend('[').append(']') << true << "";
        // The second entry is a copy of the first with the id 10. With two candidates it is
        // unclear which one is meant, so neither is touched and the row waits.
        QTest::newRow("two matches wait") << "CATCHUP_COMPLETE_LOCAL"
                                          << "[" + match + "," + QByteArray(match).replace("\"id\":7", "\"id\":10") + "]" << false
                                          << "";
        QTest::newRow("no match waits") << "CATCHUP_REMOVE_LOCAL" << "[" + others + "]" << false << "";
    }

    void localCatchups()
    {
        QFETCH(QString, op);
        QFETCH(QByteArray, assignments);
        QFETCH(bool, sent);
        QFETCH(QString, call);

        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/catchup-assignments"),
                              FakeReply::raw(assignments, "application/json"));
        // The empty assignmentId is the reason for the lookup: the assignment has to be found by
        // learner, day and slot.
        const QJsonObject payload = object(R"({"assignmentId":"","day":"2024-05-06","slot":"08:00","studentSlug":"ana","result":{"studentSlug":"ana"}})");
        QCOMPARE(queue(QStringLiteral("ana|2024-05-06|08:00"), op, payload, true, QStringLiteral("catchup_assignment")), sent);

        QCOMPARE(m_cloud.requests().first().queryValue(QStringLiteral("studentSlug")), QStringLiteral("ana"));
        QStringList expected{QStringLiteral("/catchup-assignments")};
        if (!call.isEmpty())
            expected << call;
        // The whole list is compared, so in the cases without a call the lookup must be the single
        // request.
        QCOMPARE(sentPaths(), expected);
        const QVariantMap stored = rows().value(0);
        QCOMPARE(stored.value("status").toString(), sent ? QStringLiteral("done") : QStringLiteral("pending"));
        // An unclear lookup counts as a failed attempt although the server answered it. A row that
        // went through keeps 0, because a success adds nothing.
        QCOMPARE(stored.value("attempts").toInt(), sent ? 0 : 1);
        QCOMPARE(stored.value("last_error").toString(), sent ? QString() : QStringLiteral("SYNC_UNCONFIRMED"));
    }

    // All three tasks are handed over before any is awaited. "a" waits longest and then fails, yet
    // "b", which needs no time, may start only after "a end", and the failure of "a" must not stop
    // the ones behind it. Each failure reaches the caller of its own task.
    void serialWorkRunsTasksOneAfterAnother()
    {
        SerialWork chain;
        auto log = std::make_shared<QStringList>();
        QCoro::Task<int> slow = chain.run([log] { return step(log, QStringLiteral("a"), 60, true); });
        QCoro::Task<int> quick = chain.run([log] { return step(log, QStringLiteral("b"), 0, false); });
        QCoro::Task<int> last = chain.run([log] { return step(log, QStringLiteral("c"), 10, true); });
        // The middle task is awaited first on purpose: waiting for it must carry the first along,
        // and the exception of "a" must still be there when slow is awaited.
        QCOMPARE(awaitTask(std::move(quick)), 0);
        QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(std::move(slow)));
        QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(std::move(last)));
        QCOMPARE(*log, QStringList({"a start", "a end", "b start", "b end", "c start", "c end"}));
    }

    // --- outcomes -----------------------------------------------------------------------------

    void failureOutcomes_data()
    {
        // attempts is the count after the first failure. For rows that stay pending,
        // failureOutcomes makes the same failure happen once more and expects twice that number;
        // rows in a final state keep it.
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status"); // 0: nothing listens
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("rowStatus");
        QTest::addColumn<QString>("lastError");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<SyncReachability>("reachability");

        // The code in the body makes the difference: with it the XP row is held and no attempt is
        // counted, without it the next row shows an ordinary refusal.
        QTest::newRow("xp upgrade required") << "XP_ADD" << 426 << QByteArray(R"({"code":"REWARDS_UPGRADE_REQUIRED"})")
                                             << "rewards_held" << "REWARDS_UPGRADE_REQUIRED" << 0 << SyncReachability::rejected;
        QTest::newRow("426 without the code is refused") << "XP_ADD" << 426 << QByteArray(R"({"code":"OTHER"})") << "refused"
                                                         << "HTTP_426" << 1 << SyncReachability::rejected;
        QTest::newRow("bad request is refused") << "SAVE_STUDENT_SETTINGS" << 400 << QByteArray("{}") << "refused" << "HTTP_400"
                                                << 1 << SyncReachability::rejected;
        QTest::newRow("not found is refused") << "NOTIFICATION_SEND" << 404 << QByteArray("{}") << "refused" << "HTTP_404" << 1
                                              << SyncReachability::rejected;
        QTest::newRow("forbidden lesson is refused") << "LESSON_COMPLETED" << 403 << QByteArray("{}") << "refused" << "HTTP_403"
                                                     << 1 << SyncReachability::rejected;
        QTest::newRow("unprocessable is refused") << "CATCHUP_COMPLETE" << 422 << QByteArray("{}") << "refused" << "HTTP_422" << 1
                                                  << SyncReachability::rejected;
        QTest::newRow("upgrade needed on any operation is refused")
            << "SAVE_STUDENT_SETTINGS" << 426 << QByteArray("{}") << "refused" << "HTTP_426" << 1 << SyncReachability::rejected;
        // 401, 408 and 429 are the 4xx answers in this table that leave any row sendable, since
        // the same request can succeed later. 409 does so as well, unless the body says the
        // assignment is no longer active.
        QTest::newRow("unauthorised stays sendable") << "XP_ADD" << 401 << QByteArray("{}") << "pending" << "HTTP_401" << 1
                                                     << SyncReachability::rejected;
        QTest::newRow("request time-out stays sendable") << "XP_ADD" << 408 << QByteArray("{}") << "pending" << "HTTP_408" << 1
                                                         << SyncReachability::rejected;
        QTest::newRow("too many requests stays sendable") << "XP_ADD" << 429 << QByteArray("{}") << "pending" << "HTTP_429" << 1
                                                          << SyncReachability::rejected;
        // Nothing is left to report for this assignment, so the row is closed as superseded and no
        // attempt is counted.
        QTest::newRow("assignment no longer active")
            << "CATCHUP_COMPLETE" << 409 << QByteArray(R"({"error":"assignment_no_longer_active"})") << "superseded"
            << "HTTP_409" << 0 << SyncReachability::rejected;
        QTest::newRow("409 with another body") << "CATCHUP_COMPLETE" << 409 << QByteArray(R"({"error":"busy"})") << "pending"
                                               << "HTTP_409" << 1 << SyncReachability::rejected;
        // The same answer does not close the row of the local operation, which looks its
        // assignment up anew on each attempt.
        QTest::newRow("local completion stays sendable on the same 409")
            << "CATCHUP_COMPLETE_LOCAL" << 409 << QByteArray(R"({"error":"assignment_no_longer_active"})") << "pending"
            << "HTTP_409" << 1 << SyncReachability::rejected;
        QTest::newRow("server error") << "NOTIFICATION_SEND" << 500 << QByteArray("{}") << "pending" << "HTTP_500" << 1
                                      << SyncReachability::rejected;
        QTest::newRow("closed port") << "XP_ADD" << 0 << QByteArray() << "pending" << "NETWORK_UNAVAILABLE" << 1
                                     << SyncReachability::offline;
        // The prepared 200 changes nothing: an operation the service does not know cannot be
        // confirmed. Its row stays, with the same error as an unclear lookup.
        QTest::newRow("unknown operation") << "FOO_BAR" << 200 << QByteArray("{}") << "pending" << "SYNC_UNCONFIRMED" << 1
                                           << SyncReachability::rejected;
    }

    void failureOutcomes()
    {
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, rowStatus);
        QFETCH(QString, lastError);
        QFETCH(int, attempts);
        QFETCH(SyncReachability, reachability);

        // Freezes the time, so next_attempt_at can be compared to the exact millisecond.
        Clock::setNow(QDateTime::currentDateTime());
        if (status == 0)
            useOrigin(FakeBackend::refusedUrl().toString());
        m_cloud.overrideRoute("POST", QStringLiteral("/v1/app/*"), FakeReply::raw(answer, "application/json", status));
        // CATCHUP_COMPLETE_LOCAL must find exactly one assignment before it posts, or it would
        // stop with SYNC_UNCONFIRMED and not reach the 409. The day "d" and slot "s" match the
        // payload below.
        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/catchup-assignments"),
                              FakeReply::json(QJsonArray{QJsonObject{{"id", "a1"}, {"student_slug", "ana"}, {"day", "d"},
                                                                     {"slot", "s"}, {"target", "center"}, {"status", "assigned"}}}));
        LogCapture log;
        // One payload for all operations: each takes the fields it needs from it, and the checks
        // at the end can look for the same values in each row.
        const QJsonObject payload{{"studentSlug", "ana"}, {"assignmentId", "a1"}, {"day", "d"}, {"slot", "s"}, {"xp", 5}};
        QVERIFY(!queue(QStringLiteral("ana"), op, payload));
        // Final here means that a drain passes the row over: refused, held or superseded. Only
        // pending rows go on to a second failure.
        const bool final = rowStatus != QLatin1String("pending");
        if (status == 0) {
            // Nothing answered: that says nothing about the row, which the next drain tries again.
            QVERIFY(row(lastId(op)).value("next_attempt_at").isNull());
            // The drain may try at once because no back-off was set. The port is still closed, so
            // the second failure brings the attempts to two and again sets no time.
            awaitTask(outbox().drainPending());
            QVERIFY(row(lastId(op)).value("next_attempt_at").isNull());
        } else if (!final) {
            // Sent again only once its back-off has passed; failing again doubles the wait.
            QCOMPARE(row(lastId(op)).value("next_attempt_at").toLongLong(), Clock::nowMs() + 30000);
            // At this moment the row is not due for another 30 seconds, so the drain must leave
            // its attempts as they are.
            awaitTask(outbox().drainPending());
            QCOMPARE(row(lastId(op)).value("attempts").toInt(), attempts);
            Clock::advance(30000);
            awaitTask(outbox().drainPending());
            // The second failure happens 30000 ms after the first, and the next attempt is due
            // 60000 ms after that.
            QCOMPARE(row(lastId(op)).value("next_attempt_at").toLongLong(), Clock::nowMs() + 60000);
        } else {
            awaitTask(outbox().drainPending());
            QVERIFY(row(lastId(op)).value("next_attempt_at").isNull());
        }

        const QVariantMap stored = rows().value(0);
        QCOMPARE(stored.value("status").toString(), rowStatus);
        QCOMPARE(stored.value("last_error").toString(), lastError);
        // Pending rows failed twice, once when queued and once in a drain: with 1 in the table, 2
        // is expected. The others keep the value of the first failure.
        QCOMPARE(stored.value("attempts").toInt(), final ? attempts : 2 * attempts);
        QCOMPARE(int(outbox().reachability()), int(reachability));
        const QString queued = QStringLiteral("[cloud-sync] queued op=%1 reason=%2").arg(op, lastError);
        const QString refused = QStringLiteral("[cloud-sync] refused op=%1 status=%2 (kept").arg(op, QString::number(status));
        // Pending rows have failed twice by now, yet the line appears once, so it belongs to the
        // queueing and not to the later attempts. A superseded row logs it too; refused and held
        // rows do not.
        QCOMPARE(log.count(queued), rowStatus == QLatin1String("rewards_held") || rowStatus == QLatin1String("refused") ? 0 : 1);
        QCOMPARE(log.count(refused), rowStatus == QLatin1String("refused") ? 1 : 0);
        // Kept whole: what was queued is what is sent again later.
        const QJsonObject kept = object(stored.value("payload_json").toByteArray());
        QCOMPARE(kept.value("studentSlug").toString(), QStringLiteral("ana"));
        QCOMPARE(kept.value("xp").toInt(), 5);
    }

    // Refused rows are passed over by drains, and have their chance again, in the order they were
    // queued, when the app starts and after a sign-in; a 426 (an app upgrade answers it) only at
    // the next start.
    void refusedRowsAreSentAgainAfterARestartOrSignIn()
    {
        // The time stands still for the whole slot. What releases the refused rows is therefore
        // the sign-in or the restart, not a back-off that has run out.
        Clock::setNow(QDateTime::currentDateTime());
        const QString lesson = insertScoped(QStringLiteral("LESSON_COMPLETED"), QStringLiteral("ana:s1"),
                                            {{"studentSlug", "ana"}, {"sessionId", "s1"}, {"result", QJsonObject{{"score", 80}}}},
                                            kCentreScope);
        const QString notice = insertScoped(QStringLiteral("NOTIFICATION_SEND"), QStringLiteral("n1"), {{"title", "Hi"}}, kCentreScope);
        // Kept to show at the end that refusing, releasing and sending leave the stored payload
        // unchanged to the byte.
        const QString queuedPayload = row(lesson).value("payload_json").toString();
        m_cloud.overrideRoute("POST", QStringLiteral("/v1/app/students/ana/lesson-completions"),
                              FakeReply::json(QJsonObject{{"error", "forbidden"}}, 403));
        m_cloud.overrideRoute("POST", QStringLiteral("/v1/app/notifications/send"), FakeReply::json(QJsonObject(), 426));
        awaitTask(outbox().drainPending());
        QCOMPARE(row(lesson).value("status").toString(), QStringLiteral("refused"));
        QCOMPARE(row(notice).value("last_error").toString(), QStringLiteral("HTTP_426"));
        QCOMPARE(awaitTask(outbox().refusedCount()), 2);

        // Passed over: the backend now accepts everything, but only the new row goes out.
        m_cloud.reset();
        const QString later = insertScoped(QStringLiteral("XP_ADD"), QStringLiteral("ana"), {{"xp", 3}}, kCentreScope);
        awaitTask(outbox().drainPending());
        QCOMPARE(sentPaths(), QStringList{"/xp/add"});
        QCOMPARE(row(later).value("status").toString(), QStringLiteral("done"));

        // A sign-in: the lesson goes, the row that needs an upgraded app waits.
        m_cloud.reset();
        // Gives the sign-in notice without changing the token, so the scope of the rows stays
        // current. The notice makes the refused lesson sendable; the drain after it does the
        // sending.
        SessionScopeChanges::sessionChanged(true);
        awaitTask(outbox().drainPending());
        QCOMPARE(sentPaths(), QStringList{"/students/ana/lesson-completions"});
        const QVariantMap sent = row(lesson);
        QCOMPARE(sent.value("status").toString(), QStringLiteral("done"));
        // The 1 comes from the refusal. Releasing the row does not clear the count, and the
        // successful send does not add to it.
        QCOMPARE(sent.value("attempts").toInt(), 1);
        QCOMPARE(sent.value("payload_json").toString(), queuedPayload);
        QCOMPARE(row(notice).value("status").toString(), QStringLiteral("refused"));
        QCOMPARE(awaitTask(outbox().refusedCount()), 1);

        // The next start.
        m_cloud.reset();
        // A new service over the same file releases the row with the 426, which the sign-in had
        // left refused.
        restartOutbox();
        awaitTask(outbox().drainPending());
        QCOMPARE(sentPaths(), QStringList{"/notifications/send"});
        QCOMPARE(row(notice).value("status").toString(), QStringLiteral("done"));
        QCOMPARE(awaitTask(outbox().refusedCount()), 0);
    }

    // After a start the refused rows go in their queued order, among the rows queued after them,
    // and a row refused again waits for the next chance.
    void releasedRowsKeepTheirOrder()
    {
        // Written as refused straight into the file, as an earlier run would have left it. init
        // has just made the service, so the first drain below is the first after a start.
        const QString first = insertScoped(QStringLiteral("XP_ADD"), QStringLiteral("ana"), {{"xp", 1}}, kCentreScope,
                                           QStringLiteral("refused"));
        const QString middle = insertScoped(QStringLiteral("NOTIFICATION_SEND"), QStringLiteral("n1"), {{"title", "Hi"}}, kCentreScope);
        const QString last = insertScoped(QStringLiteral("SAVE_SELECTED_FILE"), QStringLiteral("ana:spelling"),
                                          {{"studentSlug", "ana"}, {"feature", "spelling"}, {"fileName", "S1.SPL"}}, kCentreScope,
                                          QStringLiteral("refused"));
        const QString otherScope = insertScoped(QStringLiteral("XP_ADD"), QStringLiteral("ben"), {{"xp", 1}}, kOtherScope,
                                                QStringLiteral("refused"));
        // The last row is released, sent and refused again within the same drain. It must not be
        // released a second time by the drain that follows.
        m_cloud.overrideRoute("POST", QStringLiteral("/v1/app/sync/selected-file"), FakeReply::json(QJsonObject(), 404));
        awaitTask(outbox().drainPending());
        QCOMPARE(sentPaths(), (QStringList{"/xp/add", "/notifications/send", "/sync/selected-file"}));
        QCOMPARE(row(first).value("status").toString(), QStringLiteral("done"));
        QCOMPARE(row(middle).value("status").toString(), QStringLiteral("done"));
        QCOMPARE(row(last).value("status").toString(), QStringLiteral("refused"));
        // Sendable again, but only while its own scope is current.
        QCOMPARE(row(otherScope).value("status").toString(), QStringLiteral("pending"));
        awaitTask(outbox().drainPending());
        // Still the three requests of the first drain: the row refused again waits, and the one of
        // the other scope is pending but not current.
        QCOMPARE(m_cloud.requests().size(), 3);
    }

    // A newer settings write replaces a refused one of the same learner and scope: the older one,
    // sent later, would undo it. It is kept, never deleted.
    void newerSettingsSupersedeARefusedOne()
    {
        // Same learner, same operation, other scope. It must come through the two writes below
        // untouched.
        const QString other = insertScoped(QStringLiteral("SAVE_STUDENT_SETTINGS"), QStringLiteral("ana"), {{"level", 4}},
                                           kOtherScope);
        m_cloud.overrideRoute("POST", QStringLiteral("/v1/app/*"), FakeReply::json(QJsonObject(), 422));
        QVERIFY(!queue(QStringLiteral("ana"), QStringLiteral("SAVE_STUDENT_SETTINGS"), {{"level", 2}}));
        const QString refused = lastId(QStringLiteral("SAVE_STUDENT_SETTINGS"));
        QCOMPARE(row(refused).value("status").toString(), QStringLiteral("refused"));

        // The newer write fails as well and stays pending. So it is the queueing of a newer one
        // that replaces the refused row, not its acceptance by the server.
        m_cloud.overrideRoute("POST", QStringLiteral("/v1/app/*"), FakeReply::json(QJsonObject(), 503));
        QVERIFY(!queue(QStringLiteral("ana"), QStringLiteral("SAVE_STUDENT_SETTINGS"), {{"level", 3}}));
        QCOMPARE(row(refused).value("status").toString(), QStringLiteral("superseded"));
        QCOMPARE(row(other).value("status").toString(), QStringLiteral("pending"));
        // The row of the other scope, the refused one now superseded, and the new one. A pending
        // row would have been replaced without being kept, as supersedeRules shows.
        QCOMPARE(rows(QStringLiteral("SAVE_STUDENT_SETTINGS")).size(), 3);
    }

    // A row that can never succeed is kept, never sent again, and no longer holds the rest up.
    void refusedRowsDoNotStarveNewerRows()
    {
        // As many rows as one drain may attempt, all queued before the lesson. The first drain
        // spends its whole limit on them and does not reach the lesson.
        for (int i = 0; i < 50; ++i)
            insertScoped(QStringLiteral("XP_ADD"), QStringLiteral("ana"), {{"xp", i}}, kCentreScope);
        const QString lesson = insertScoped(QStringLiteral("LESSON_COMPLETED"), QStringLiteral("ana:s1"),
                                            {{"studentSlug", "ana"}, {"sessionId", "s1"}}, kCentreScope);
        m_cloud.overrideRoute("POST", QStringLiteral("/v1/app/xp/add"),
                              FakeReply::json(QJsonObject{{"error", "invalid_xp"}}, 400));

        awaitTask(outbox().drainPending(50), 60000);
        QCOMPARE(m_cloud.requests().size(), 50);
        QCOMPARE(row(lesson).value("status").toString(), QStringLiteral("pending"));

        awaitTask(outbox().drainPending(50));
        // The first 50 paths belong to the earlier drain. Of the second, one request is expected:
        // refused rows are neither sent nor counted against the limit.
        QCOMPARE(sentPaths().mid(50), QStringList{"/students/ana/lesson-completions"});
        QCOMPARE(row(lesson).value("status").toString(), QStringLiteral("done"));

        // Kept with their error, and not sent again before the next start or sign-in.
        awaitTask(outbox().drainPending(50));
        QCOMPARE(m_cloud.requests().size(), 51);
        // attempts = 1 shows that each row was sent once, although three drains have run.
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE op = 'XP_ADD' AND status = 'refused' "
                                              "AND last_error = 'HTTP_400' AND attempts = 1")).toInt(),
                 50);
    }

    void backOffPassesOverARowUntilItIsDue()
    {
        Clock::setNow(QDateTime::currentDateTime());
        const QString failing = insertScoped(QStringLiteral("XP_ADD"), QStringLiteral("ana"), {{"xp", 1}}, kCentreScope);
        // The handler counts down before it compares: 2 becomes 1, then 0, both answered with 503,
        // and the third call reaches -1 and gets 200. The number is shared because it must outlive
        // this scope's copy of the handler.
        auto failures = std::make_shared<int>(2);
        m_cloud.overrideRoute("POST", QStringLiteral("/v1/app/xp/add"), [failures](const FakeRequest &) {
            return FakeReply::json(QJsonObject(), --*failures >= 0 ? 503 : 200);
        });
        awaitTask(outbox().drainPending());
        QCOMPARE(row(failing).value("attempts").toInt(), 1);

        // Not due: passed over without counting, so a newer row still goes with a limit of one.
        const QString newer = insertScoped(QStringLiteral("NOTIFICATION_SEND"), QStringLiteral("n1"), {{"title", "Hi"}}, kCentreScope);
        // With a limit of one, a row that is not due would use up the limit if it were counted,
        // and the notice would stay behind.
        awaitTask(outbox().drainPending(1));
        QCOMPARE(sentPaths(), (QStringList{"/xp/add", "/notifications/send"}));
        QCOMPARE(row(newer).value("status").toString(), QStringLiteral("done"));

        Clock::advance(30000);
        awaitTask(outbox().drainPending());
        QCOMPARE(row(failing).value("attempts").toInt(), 2);
        // The second failure set a wait of 60 seconds. After 59 the row is passed over, so the
        // count stays at three requests: two XP attempts and the notice. One more second makes it
        // due.
        Clock::advance(59000);
        awaitTask(outbox().drainPending());
        QCOMPARE(m_cloud.requests().size(), 3);
        Clock::advance(1000);
        awaitTask(outbox().drainPending());
        QCOMPARE(row(failing).value("status").toString(), QStringLiteral("done"));

        // Every attempt of the row carried the same key.
        QStringList keys;
        for (const FakeRequest &request : m_cloud.requests()) {
            if (request.path.endsWith(QLatin1String("/xp/add")))
                keys << QString::fromLatin1(request.header("Idempotency-Key"));
        }
        // The key is the row's id, so the server can recognise all three attempts as one report.
        QCOMPARE(keys, QStringList(3, failing));
    }

    // A home lesson completed again while the first report waits for its retry: the waiting row
    // stands for both, and every attempt carries its one key.
    void repeatedHomeCompletionReusesTheWaitingRow()
    {
        Clock::setNow(QDateTime::currentDateTime());
        const QString path = QStringLiteral("/v1/app/catchup-assignments/as1/completed");
        // The first call is answered with 503 and the later ones with 200, as the count goes from
        // 1 to 0 and then below zero.
        auto failures = std::make_shared<int>(1);
        m_cloud.overrideRoute("POST", path, [failures](const FakeRequest &) {
            return FakeReply::json(QJsonObject(), --*failures >= 0 ? 503 : 200);
        });
        const QJsonObject payload{{"result", QJsonObject{{"target", "home"}}}};
        QVERIFY(!queue(QStringLiteral("as1"), QStringLiteral("CATCHUP_COMPLETE"), payload, true, QStringLiteral("assignment")));
        const QList<QVariantMap> first = rows(QStringLiteral("CATCHUP_COMPLETE"));
        QCOMPARE(first.size(), 1);
        QCOMPARE(first.first().value("attempts").toInt(), 1);
        QVERIFY(first.first().value("status").toString() != QLatin1String("done"));
        const QString id = first.first().value("id").toString();

        // Queued again, before the first is accepted: no second row.
        queue(QStringLiteral("as1"), QStringLiteral("CATCHUP_COMPLETE"), payload, false, QStringLiteral("assignment"));
        QCOMPARE(rows(QStringLiteral("CATCHUP_COMPLETE")).size(), 1);

        // One second past the 30 seconds the failed attempt has set.
        Clock::advance(31000);
        awaitTask(outbox().drainPending());
        const QList<QVariantMap> after = rows(QStringLiteral("CATCHUP_COMPLETE"));
        QCOMPARE(after.size(), 1);
        QCOMPARE(after.first().value("id").toString(), id);
        QCOMPARE(after.first().value("status").toString(), QStringLiteral("done"));
        QStringList keys;
        for (const FakeRequest &request : m_cloud.requests()) {
            if (request.path == path)
                keys << QString::fromLatin1(request.header("Idempotency-Key"));
        }
        // At least the first attempt and a successful one. The exact number is left open; what
        // counts is that all of them carry the id of the one row.
        QVERIFY(keys.size() >= 2);
        QCOMPARE(keys, QStringList(keys.size(), id));

        // Once accepted, a later completion is a report of its own.
        QVERIFY(queue(QStringLiteral("as1"), QStringLiteral("CATCHUP_COMPLETE"), payload, true, QStringLiteral("assignment")));
        // The first row is done and no longer stands for anything to come, so the same payload
        // gets a second row with a key of its own.
        QCOMPARE(rows(QStringLiteral("CATCHUP_COMPLETE")).size(), 2);
    }

    // Rows whose requests hang back off like failed answers, and a drain gives up after two
    // time-outs in a row, so a good row behind them is sent by the next drain.
    void hangingRowsWaitTheirTurn()
    {
        Clock::setNow(QDateTime::currentDateTime());
        // Short, because each hanging request takes the full time-out in real time. The service
        // has to be made again to take the new value.
        m_options.client.receiveTimeout = 300ms;
        NodeSyncService::resetForTesting(m_options);
        QStringList hanging;
        for (int i = 0; i < 3; ++i)
            hanging << insertScoped(QStringLiteral("XP_ADD"), QStringLiteral("ana"), {{"xp", i}}, kCentreScope);
        const QString good = insertScoped(QStringLiteral("NOTIFICATION_SEND"), QStringLiteral("n1"), {{"title", "Hi"}}, kCentreScope);
        m_cloud.overrideRoute("POST", QStringLiteral("/v1/app/xp/add"), FakeReply::hang());

        awaitTask(outbox().drainPending());
        // The third XP row and the notice are not even tried: after two time-outs in a row the
        // drain stops.
        QCOMPARE(sentPaths(), (QStringList{"/xp/add", "/xp/add"}));
        for (const QString &id : hanging.mid(0, 2)) {
            QCOMPARE(row(id).value("last_error").toString(), QStringLiteral("NETWORK_UNAVAILABLE"));
            // Unlike a closed port, which leaves next_attempt_at empty, a time-out sets the
            // back-off, although both are stored as NETWORK_UNAVAILABLE. Without it the same two
            // rows would stop the next drain again.
            QCOMPARE(row(id).value("next_attempt_at").toLongLong(), Clock::nowMs() + 30000);
        }
        QCOMPARE(row(good).value("status").toString(), QStringLiteral("pending"));

        awaitTask(outbox().drainPending());
        // The first two rows are not due, so the drain starts with the third. That one times out
        // too, but a single time-out does not end the drain, and the notice goes out.
        QCOMPARE(sentPaths(), (QStringList{"/xp/add", "/xp/add", "/xp/add", "/notifications/send"}));
        QCOMPARE(row(good).value("status").toString(), QStringLiteral("done"));
        QCOMPARE(row(hanging.last()).value("attempts").toInt(), 1);
    }

    // Settings and file choices of one learner go to the server in the order they were made. While
    // the file choice backs off, the younger settings of the same learner are held back with it,
    // but those of "ben" are not.
    void settingsDoNotOvertakeAWaitingFileChoice()
    {
        Clock::setNow(QDateTime::currentDateTime());
        const QString choice = insertScoped(QStringLiteral("SAVE_SELECTED_FILE"), QStringLiteral("ana:spelling"),
                                            {{"studentSlug", "ana"}, {"feature", "spelling"}, {"fileName", "S1.SPL"}}, kCentreScope);
        m_cloud.overrideRoute("POST", QStringLiteral("/v1/app/sync/selected-file"), FakeReply::json(QJsonObject(), 500));
        awaitTask(outbox().drainPending());
        const QString settings = insertScoped(QStringLiteral("SAVE_STUDENT_SETTINGS"), QStringLiteral("ana"), {{"level", 2}}, kCentreScope);
        const QString other = insertScoped(QStringLiteral("SAVE_STUDENT_SETTINGS"), QStringLiteral("ben"), {{"level", 3}}, kCentreScope);

        awaitTask(outbox().drainPending());
        // Not due to a failure of its own: the row was skipped because of the older one.
        QCOMPARE(row(settings).value("status").toString(), QStringLiteral("pending"));
        QCOMPARE(row(other).value("status").toString(), QStringLiteral("done"));

        // Makes the file choice due again, and one drain then sends both, the file choice first.
        Clock::advance(30000);
        m_cloud.reset();
        awaitTask(outbox().drainPending());
        QCOMPARE(sentPaths(), (QStringList{"/sync/selected-file", "/sync/student-settings"}));
        QCOMPARE(row(choice).value("status").toString(), QStringLiteral("done"));
        QCOMPARE(row(settings).value("status").toString(), QStringLiteral("done"));
    }

    void heldXpHoldsLaterUploads()
    {
        // Without an affiliation nothing is sent, so both writes stay in the outbox as pending
        // rows from before the hold.
        setAffiliated(false);
        QVERIFY(!queue(QStringLiteral("ana"), QStringLiteral("XP_ADD"), QJsonObject{{"xp", 1}, {"sessionId", "older"}}));
        QVERIFY(!queue(QStringLiteral("ben"), QStringLiteral("XP_ADD"), QJsonObject{{"xp", 1}, {"sessionId", "other"}}));
        setAffiliated(true);
        m_cloud.overrideRoute("POST", QStringLiteral("/v1/app/xp/add"),
                              FakeReply::json(QJsonObject{{"code", "REWARDS_UPGRADE_REQUIRED"}}, 426));

        QVERIFY(!queue(QStringLiteral("ana"), QStringLiteral("XP_ADD"), QJsonObject{{"xp", 2}, {"sessionId", "s1"}}));
        // The new write alone was sent. The older row of the same learner is held without having
        // gone out itself.
        QCOMPARE(m_cloud.requests().size(), 1);
        // The store knows scopes by a key of its own form, derived from the stamp of the outbox
        // row. The result is optional and is dereferenced unchecked, which is fine for the
        // well-formed constant used here.
        const QString key = *RewardAccountStore::scopeKeyFromSyncScope(kCentreScope);
        QCOMPARE(RewardAccountStore::instance().heldScopes(QStringLiteral("ana")), QSet<QString>{key});
        // The hold is also stored in the database, as an account row without a payload.
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM rewards_account_cache WHERE student_slug = 'ana' AND payload IS NULL")).toInt(), 1);

        QVERIFY(!queue(QStringLiteral("ana"), QStringLiteral("XP_ADD"), QJsonObject{{"xp", 3}, {"sessionId", "s2"}}));
        // The third write is held as soon as it is queued, with no request, because the learner is
        // already marked.
        QCOMPARE(m_cloud.requests().size(), 1);
        QStringList statuses;
        for (const QVariantMap &stored : rows())
            statuses << stored.value("entity_id").toString() + QLatin1Char('=') + stored.value("status").toString();
        // In queued order: the row from before, the one of the other learner, the one that got the
        // 426 and the one after it. All three of "ana" are held; "ben" is not affected.
        QCOMPARE(statuses, QStringList({"ana=rewards_held", "ben=pending", "ana=rewards_held", "ana=rewards_held"}));
        QCOMPARE(rows().last().value("last_error").toString(), QStringLiteral("REWARDS_UPGRADE_REQUIRED"));

        // The held learner's rows stay out of drains; the other learner's row goes.
        m_cloud.reset();
        awaitTask(outbox().drainPending());
        QCOMPARE(m_cloud.requests().size(), 1);
        QCOMPARE(m_cloud.lastRequest().json().toObject().value("studentSlug").toString(), QStringLiteral("ben"));
    }

    void markUpgradeRequiredRefusesBadKeys_data()
    {
        // Each key breaks one rule. It must be a JSON list, its tenant must not be blank, it must
        // be written exactly as the store writes it, so without blanks after the commas, and its
        // centre must not be a number.
        QTest::addColumn<QString>("key");
        QTest::newRow("not JSON") << "u1/t1";
        QTest::newRow("blank tenant") << R"(["u1","",null])";
        QTest::newRow("not canonical") << R"(["u1", "t1", null])";
        QTest::newRow("numeric centre") << R"(["u1","t1",5])";
    }

    void markUpgradeRequiredRefusesBadKeys()
    {
        QFETCH(QString, key);
        try {
            awaitTask(RewardAccountStore::instance().markUpgradeRequired(QStringLiteral("ana"), key));
            QFAIL("accepted a bad key");
        } catch (const AppException &error) {
            QCOMPARE(error.message(), QStringLiteral("A signed-in learner scope is required."));
        }
        // A refused key must leave nothing behind, in particular no hold that would stop the
        // learner's uploads.
        QVERIFY(RewardAccountStore::instance().heldScopes(QStringLiteral("ana")).isEmpty());
    }

    // --- credentials and scopes ---------------------------------------------------------------

    void nothingIsSentWithoutCredential_data()
    {
        // One of the two conditions is missing in each row, since for this token both are needed
        // before anything is sent.
        QTest::addColumn<bool>("token");
        QTest::addColumn<bool>("affiliated");
        QTest::newRow("no affiliation") << true << false;
        QTest::newRow("no token") << false << true;
    }

    void nothingIsSentWithoutCredential()
    {
        QFETCH(bool, token);
        QFETCH(bool, affiliated);

        setAffiliated(affiliated);
        if (!token)
            awaitTask(TokenStore().clearToken());
        QVERIFY(!queue(QStringLiteral("ana"), QStringLiteral("LESSON_COMPLETED"), QJsonObject{{"studentSlug", "ana"}}));
        awaitTask(outbox().drainPending());
        QVERIFY(m_cloud.requests().isEmpty());
        const QVariantMap stored = rows().value(0);
        QCOMPARE(stored.value("status").toString(), QStringLiteral("pending"));
        // Not being allowed to send is no failure: no attempt is counted and no error stored, so
        // the row is sendable at once when a credential is there.
        QCOMPARE(stored.value("attempts").toInt(), 0);
        QVERIFY(stored.value("last_error").isNull());
        // The id is made of a 16-digit number, the encoded scope or the word "unscoped", the
        // operation and the entity id, joined by underscores. The scope is escaped because it goes
        // into a regular expression and may hold characters that have a meaning there.
        const QString scope = token ? encodeUriComponent(kCentreScope) : QStringLiteral("unscoped");
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{16}_%1_LESSON_COMPLETED_ana$").arg(QRegularExpression::escape(scope)))
                     .match(stored.value("id").toString())
                     .hasMatch(),
                 qPrintable(stored.value("id").toString()));
    }

    void onlyRowsOfTheCurrentScopeAreSent()
    {
        const QString own = insertScoped(QStringLiteral("XP_ADD"), QStringLiteral("ana"), QJsonObject{{"xp", 1}}, kCentreScope);
        QStringList untouched;
        // Rows without a usable stamp for this session: another user's scope, a null stamp, no
        // stamp, a payload that is a list, and text that is not JSON. A drain must leave them
        // alone without stumbling over them.
        untouched << insertScoped(QStringLiteral("XP_ADD"), QStringLiteral("ana"), QJsonObject{{"xp", 2}}, kOtherScope)
                  << insertRow(QStringLiteral("XP_ADD"), QStringLiteral("ana"), R"({"xp":3,"_syncScope":null})")
                  << insertRow(QStringLiteral("XP_ADD"), QStringLiteral("ana"), R"({"xp":4})")
                  << insertRow(QStringLiteral("XP_ADD"), QStringLiteral("ana"), R"([{"_syncScope":1}])")
                  << insertRow(QStringLiteral("XP_ADD"), QStringLiteral("ana"), "not json");
        // A second identical write in the same moment gets its own id.
        QVERIFY(queue(QStringLiteral("ana"), QStringLiteral("XP_ADD"), QJsonObject{{"xp", 5}}));
        QVERIFY(queue(QStringLiteral("ana"), QStringLiteral("XP_ADD"), QJsonObject{{"xp", 5}}));
        // Forgets the two requests just sent, so the count below is that of the drain alone.
        m_cloud.reset();

        awaitTask(outbox().drainPending());
        QCOMPARE(m_cloud.requests().size(), 1);
        QCOMPARE(row(own).value("status").toString(), QStringLiteral("done"));
        for (const QString &id : untouched) {
            QCOMPARE(row(id).value("status").toString(), QStringLiteral("pending"));
            QCOMPARE(row(id).value("attempts").toInt(), 0);
        }
        // One own row, five untouched and two identical writes make eight. If the two writes
        // shared an id, one of them would be missing.
        QCOMPARE(rows().size(), 8);

        // Signed out: the row is queued unscoped and never sent.
        awaitTask(TokenStore().clearToken());
        m_cloud.reset();
        QVERIFY(!queue(QStringLiteral("ana"), QStringLiteral("XP_ADD"), QJsonObject{{"xp", 6}}));
        // The stamp is stored as an explicit null. For a missing key Qt returns an undefined
        // value, and isNull() would then be false.
        QVERIFY(object(rows().last().value("payload_json").toByteArray()).value("_syncScope").isNull());
        // Signing in later does not adopt the row: its stamp stays null and matches no scope.
        signIn(centreToken());
        awaitTask(outbox().drainPending());
        QVERIFY(m_cloud.requests().isEmpty());
    }

    void childCredentialSendsOnlyLessons()
    {
        signIn(childToken());
        setAffiliated(false);
        // The uid of the child token with an empty centre, which makes the rows below current.
        // They are held back because of their operation, not their scope.
        const QString scope = jwt::scopeText(QStringLiteral("player:p1"), QStringLiteral("t1"), QString());
        const QString lesson = insertScoped(QStringLiteral("LESSON_COMPLETED"), QStringLiteral("ana:s1"), {{"studentSlug", "ana"}}, scope);
        const QString xp = insertScoped(QStringLiteral("XP_ADD"), QStringLiteral("ana"), {{"xp", 1}}, scope);
        const QString home = insertScoped(QStringLiteral("CATCHUP_COMPLETE"), QStringLiteral("as1"), {{"result", QJsonObject()}}, scope);
        const QString settings = insertScoped(QStringLiteral("SAVE_STUDENT_SETTINGS"), QStringLiteral("ana"), {{"level", 1}}, scope);

        // The limit equals the number of rows the child may send. The XP row stands between the
        // lesson and the home task, so the home task is reached only if a row that may not be sent
        // does not count.
        awaitTask(outbox().drainPending(2));
        QCOMPARE(sentPaths(), QStringList({"/students/ana/lesson-completions", "/catchup-assignments/as1/completed"}));
        QCOMPARE(row(lesson).value("status").toString(), QStringLiteral("done"));
        QCOMPARE(row(home).value("status").toString(), QStringLiteral("done"));
        for (const QString &id : {xp, settings}) {
            QCOMPARE(row(id).value("status").toString(), QStringLiteral("pending"));
            QCOMPARE(row(id).value("attempts").toInt(), 0);
        }
        // Nor does a send of its own go out.
        QVERIFY(!queue(QStringLiteral("ana"), QStringLiteral("SAVE_STUDENT_SETTINGS"), {{"level", 2}}));
        QCOMPARE(m_cloud.requests().size(), 2);
    }

    // --- drains -------------------------------------------------------------------------------

    void drainCountsOnlyAttemptedRows()
    {
        QStringList others;
        // Older than the rows below, so the drain meets these ten first. They must not use up any
        // of its limit of 50.
        for (int i = 0; i < 10; ++i)
            others << insertScoped(QStringLiteral("XP_ADD"), QStringLiteral("ana"), {{"xp", i}}, kOtherScope);
        for (int i = 0; i < 55; ++i)
            insertScoped(QStringLiteral("XP_ADD"), QStringLiteral("ana"), {{"xp", i}}, kCentreScope);
        m_cloud.overrideRoute("POST", QStringLiteral("/v1/app/xp/add"), [](const FakeRequest &request) {
            // Every other row fails: failures count as attempts too.
            const int xp = request.json().toObject().value("xp").toInt();
            return FakeReply::json(QJsonObject(), xp % 2 ? 500 : 200);
        });

        awaitTask(outbox().drainPending(50), 60000);
        QCOMPARE(m_cloud.requests().size(), 50);
        for (const QString &id : others)
            QCOMPARE(row(id).value("attempts").toInt(), 0);
        // Of the 55 own rows 5 were not reached, and the 10 of the other scope do not count, which
        // makes 15. Among the attempted values 0 to 49, 25 are odd and failed with a 500.
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE attempts = 0 AND status = 'pending'")).toInt(), 15);
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE attempts = 1 AND last_error = 'HTTP_500'")).toInt(), 25);
        QTRY_COMPARE(s_recoveries, 1);
    }

    void concurrentDrainsShareOne()
    {
        for (int i = 0; i < 8; ++i)
            insertScoped(QStringLiteral("XP_ADD"), QStringLiteral("ana"), {{"xp", i}}, kCentreScope);
        // The delay keeps the first drain busy long enough for the second call to find it running.
        m_cloud.overrideRoute("POST", QStringLiteral("/v1/app/xp/add"), FakeReply::json(QJsonObject()).after(20ms));

        QCoro::Task<> first = outbox().drainPending(5);
        // The second call joins the running drain, and its own limit of 50 has no effect: it ends
        // together with the first, after 5 requests, and recovery starts once for both.
        QCoro::Task<> second = outbox().drainPending(50);
        awaitTask(std::move(second));
        QVERIFY(m_cloud.requests().size() == 5);
        awaitTask(std::move(first));
        QCOMPARE(m_cloud.requests().size(), 5);
        QTRY_COMPARE(s_recoveries, 1);

        // The next caller starts a new drain.
        awaitTask(outbox().drainPending(50));
        // 5 rows from the shared drain and the 3 that were left over.
        QCOMPARE(m_cloud.requests().size(), 8);
        QTRY_COMPARE(s_recoveries, 2);
    }

    void lessonCompletionOvertakesDrain()
    {
        for (int i = 1; i <= 3; ++i)
            insertScoped(QStringLiteral("XP_ADD"), QStringLiteral("ana"), {{"xp", i}}, kCentreScope);
        // Long enough for the lesson and the fourth XP write to be queued while the first answer
        // is still on its way.
        m_cloud.overrideRoute("POST", QStringLiteral("/v1/app/xp/add"), FakeReply::json(QJsonObject()).after(300ms));
        QSignalSpy received(&m_cloud, &FakeBackend::requestReceived);

        QCoro::Task<> drain = outbox().drainPending();
        // From here on the first XP request is known to have reached the server, so the lesson
        // really comes in the middle of a drain.
        QVERIFY(received.wait(5000));
        QVERIFY(queue(QStringLiteral("ana:s9"), QStringLiteral("LESSON_COMPLETED"), {{"studentSlug", "ana"}}));
        // Not immediate: waits for the drain, and answers false at once.
        QVERIFY(!queue(QStringLiteral("ana"), QStringLiteral("XP_ADD"), {{"xp", 4}}, false));
        awaitTask(std::move(drain));
        // The fourth XP row is sent on its own after the drain and nobody awaits it, so the slot
        // has to wait for its request to turn up.
        QTRY_COMPARE(m_cloud.requests().size(), 5);

        QStringList order;
        for (const FakeRequest &request : m_cloud.requests())
            order << (request.path.endsWith(QLatin1String("/xp/add")) ? QString::number(request.json().toObject().value("xp").toInt())
                                                                      : QStringLiteral("lesson"));
        // The lesson does not interrupt the request under way; it goes straight after it, before
        // the other rows of the drain. The XP write queued meanwhile comes last.
        QCOMPARE(order, QStringList({"1", "lesson", "2", "3", "4"}));
        QTRY_COMPARE(rows(QStringLiteral("XP_ADD")).last().value("status").toString(), QStringLiteral("done"));
    }

    void failedDrainStillStartsRecovery()
    {
        m_side.reset();
        awaitTask(LocalDatabase::resetForTesting());
        // Set while no handle is open, so the next one is opened with it. The app then gives up on
        // the locked file after 50 ms instead of the usual wait.
        LocalDatabase::setBusyTimeoutForTesting(50);
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath(), 50);
        // The side connection holds the file exclusively, so each statement of the app fails until
        // the ROLLBACK at the end. Without that ROLLBACK the lock would last into cleanup.
        QVERIFY(m_side->exec(QStringLiteral("BEGIN EXCLUSIVE")));

        QVERIFY_THROWS_EXCEPTION(SqliteException, awaitTask(outbox().drainPending()));
        QTRY_COMPARE(s_recoveries, 1);
        // Queueing fails loudly too: nothing is silently lost.
        QVERIFY_THROWS_EXCEPTION(SqliteException, queue(QStringLiteral("ana"), QStringLiteral("XP_ADD"), {{"xp", 1}}));
        QVERIFY(m_side->exec(QStringLiteral("ROLLBACK")));
    }

    void sentRowsStayPendingUntilTheirDoneMarkIsStored()
    {
        // Only the group of 64 stores marks here.
        m_options.markInterval = std::chrono::hours(1);
        NodeSyncService::resetForTesting(m_options);
        QStringList ids;
        for (int i = 0; i < 70; ++i)
            ids << insertScoped(QStringLiteral("XP_ADD"), QStringLiteral("ana"), {{"xp", i}}, kCentreScope);
        // The drain stores its "done" marks in groups; storing them fails as a crash would lose them.
        QVERIFY(m_side->exec(QStringLiteral("CREATE TRIGGER no_done BEFORE UPDATE OF status ON sync_queue "
                                            "WHEN NEW.status = 'done' BEGIN SELECT RAISE(ABORT, 'disk gone'); END")));

        // The limit of 100 is above the 70 rows, so it is the failed store after 64 answers that
        // ends the drain, not the limit.
        QVERIFY_THROWS_EXCEPTION(SqliteException, awaitTask(outbox().drainPending(100), 60000));
        // The first group failed to store: the drain stopped there, nothing is marked, nothing is lost.
        QCOMPARE(m_cloud.requests().size(), 64);
        // All 70, although the server has accepted 64 of them: a row without a stored mark still
        // counts as not sent.
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE status = 'pending'")).toInt(), 70);
        QStringList firstKeys;
        for (const FakeRequest &request : m_cloud.requests())
            firstKeys << QString::fromLatin1(request.header("Idempotency-Key"));

        QVERIFY(m_side->exec(QStringLiteral("DROP TRIGGER no_done")));
        m_cloud.reset();
        awaitTask(outbox().drainPending(100), 60000);
        // Sent again under the same keys, and every row is done once its mark is stored.
        QCOMPARE(m_cloud.requests().size(), 70);
        QStringList keys;
        for (const FakeRequest &request : m_cloud.requests())
            keys << QString::fromLatin1(request.header("Idempotency-Key"));
        // The 64 rows that were accepted before go out again first and under their old keys, so
        // the server can tell the repeats from new reports.
        QCOMPARE(keys.mid(0, 64), firstKeys);
        // The last 6 rows do not fill a group of 64, so their marks have to be stored when the
        // drain ends.
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE status = 'done'")).toInt(), 70);
    }

    // Rows a drain delivered are marked while it runs, at the latest a mark interval after they
    // were sent, and when the app quits: a crash then sends only a few of them again.
    void deliveredRowsAreMarkedPromptly()
    {
        m_options.markInterval = 100ms;
        NodeSyncService::resetForTesting(m_options);
        for (int i = 0; i < 12; ++i)
            insertScoped(QStringLiteral("XP_ADD"), QStringLiteral("ana"), {{"xp", i}}, kCentreScope);
        // Each answer takes 150 ms, longer than the mark interval of 100 ms, and 12 rows need
        // about 1.8 seconds. That leaves time to see marks appear while the drain is still
        // running.
        m_cloud.overrideRoute("POST", QStringLiteral("/v1/app/xp/add"), FakeReply::json(QJsonObject{{"ok", true}}).after(150ms));
        const QString doneCount = QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE status = 'done'");

        // Awaiting the drain would show its end only. Started this way, it runs on while the slot
        // looks at the file, and isDone() tells when it is over.
        SharedResult<> drain;
        ErrorZone::launch(feedSharedResult(outbox().drainPending(), drain));
        QTRY_VERIFY(m_side->value(doneCount).toInt() >= 1);
        // Shows that the mark seen above was stored during the drain and not by its end.
        QVERIFY(!drain.isDone());
        QTRY_VERIFY(drain.isDone());
        QCOMPARE(m_side->value(doneCount).toInt(), 12);

        // At quit the marks still in memory are stored before the database worker stops.
        m_options.markInterval = std::chrono::hours(1);
        NodeSyncService::resetForTesting(m_options);
        // Puts all 12 rows back, so the second part can send them again with a service whose timer
        // does not fire.
        QVERIFY(m_side->exec(QStringLiteral("UPDATE sync_queue SET status = 'pending'")));
        m_cloud.reset();
        m_cloud.overrideRoute("POST", QStringLiteral("/v1/app/xp/add"), FakeReply::json(QJsonObject{{"ok", true}}).after(150ms));
        SharedResult<> second;
        ErrorZone::launch(feedSharedResult(outbox().drainPending(), second));
        // Rows go out one after another, so a third request means that at least two have been
        // answered. Their marks exist in memory only, as the count of 0 in the file shows.
        QTRY_VERIFY(m_cloud.requests().size() >= 3);
        QCOMPARE(m_side->value(doneCount).toInt(), 0);
        // Runs what the app does just before the database worker stops. The drain is not ended by
        // it and goes on to deliver the rest.
        SqliteWorker::runBeforeStopHooks();
        QTRY_VERIFY(m_side->value(doneCount).toInt() >= 2);
        QTRY_VERIFY(second.isDone());
        QCOMPARE(m_side->value(doneCount).toInt(), 12);
    }

    // While a row is sent the next one is read ahead; a change queued on the database meanwhile
    // makes the drain read it again, so the row goes out (or not) as it stands when its turn comes.
    void aRowChangedWhileTheRowBeforeItIsSentIsReadAgain_data()
    {
        QTest::addColumn<QString>("change"); // run on the app's connection while the first row is sent
        QTest::addColumn<QString>("status"); // of the second row after the drain; empty: gone
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("secondXp");   // in the second request, when there is one
        // The placeholder takes the id of the second row. "id = ?" therefore changes the row that
        // is read ahead, and "id <> ?" the one being sent.
        QTest::newRow("superseded") << "UPDATE sync_queue SET status = 'superseded' WHERE id = ?" << "superseded" << 1 << 0;
        QTest::newRow("removed") << "DELETE FROM sync_queue WHERE id = ?" << "" << 1 << 0;
        // The second request must carry 7 and not the 2 that was read ahead, so the change reaches
        // the server with the first send.
        QTest::newRow("payload edited") << "UPDATE sync_queue SET payload_json = json_set(payload_json, '$.xp', 7) WHERE id = ?"
                                        << "done" << 2 << 7;
        // A change that does not touch the second row: it is read again, found unchanged and sent
        // with its own value of 2.
        QTest::newRow("another row changed") << "UPDATE sync_queue SET attempts = 3 WHERE id <> ?" << "done" << 2 << 2;
        // The learner's XP is held by the row being sent: the next XP upload of the learner waits.
        QTest::newRow("learner's XP held") << "UPDATE sync_queue SET status = 'rewards_held' WHERE id <> ?"
                                            << "rewards_held" << 1 << 0;
    }
    void aRowChangedWhileTheRowBeforeItIsSentIsReadAgain()
    {
        QFETCH(QString, change);
        QFETCH(QString, status);
        QFETCH(int, sent);
        QFETCH(int, secondXp);
        insertScoped(QStringLiteral("XP_ADD"), QStringLiteral("ana"), {{"xp", 1}}, kCentreScope);
        const QString second = insertScoped(QStringLiteral("XP_ADD"), QStringLiteral("ana"), {{"xp", 2}}, kCentreScope);
        // The app's own handle and not the side connection, because the change has to queue on the
        // same worker the drain uses.
        const SqliteDatabase db = awaitTask(LocalDatabase::instance().database());
        auto requests = std::make_shared<int>(0);
        // Everything is captured by value, since the handler runs while the drain is awaited and
        // the fake backend keeps it beyond this scope.
        m_cloud.overrideRoute("POST", QStringLiteral("/v1/app/xp/add"), [db, change, second, requests](const FakeRequest &) {
            // Queued, not awaited: the answer goes back while the change waits its turn on the worker.
            if (++*requests == 1)
                ErrorZone::launch(db.execute(change, {second}));
            return FakeReply::json(QJsonObject{{"ok", true}});
        });

        awaitTask(outbox().drainPending());
        QCOMPARE(m_cloud.requests().size(), sent);
        // The second request exists only in the cases that expect one; at(1) may not be called on
        // a shorter list.
        if (sent > 1)
            QCOMPARE(m_cloud.requests().at(1).json().toObject().value(QStringLiteral("xp")).toInt(), secondXp);
        // For the deleted row row() returns an empty map, whose status equals the empty string in
        // the table.
        QCOMPARE(row(second).value("status").toString(), status);
    }

    // --- queueing rules -----------------------------------------------------------------------

    void supersedeRules()
    {
        // Keeps the rows in the outbox: nothing is sent, so what remains is the work of the
        // queueing rules alone.
        setAffiliated(false);
        const QString otherScope = insertScoped(QStringLiteral("SAVE_STUDENT_SETTINGS"), QStringLiteral("ana"), {{"level", 1}}, kOtherScope);
        QVERIFY(!queue(QStringLiteral("ana"), QStringLiteral("SAVE_STUDENT_SETTINGS"), {{"level", 2}}));
        QVERIFY(!queue(QStringLiteral("ana"), QStringLiteral("SAVE_STUDENT_SETTINGS"), {{"level", 3}}));
        const QList<QVariantMap> settings = rows(QStringLiteral("SAVE_STUDENT_SETTINGS"));
        // Three writes but two rows. The write with level 3 took the place of the pending one with
        // level 2 in the same scope, and the row of the other scope stays.
        QCOMPARE(settings.size(), 2);
        QCOMPARE(settings.first().value("id").toString(), otherScope);
        QCOMPARE(object(settings.last().value("payload_json").toByteArray()).value("level").toInt(), 3);

        const QString day = QStringLiteral("c1|2024-05-06|room");
        // Three older rows of the same day. Only the unscoped one is superseded by the writes
        // below; the one of another scope and the one already sent stay as they are.
        const QString unscoped = insertRow(QStringLiteral("SCHEDULE_SYNC_DAY"), day, R"({"day":"2024-05-06"})");
        const QString foreign = insertScoped(QStringLiteral("SCHEDULE_SYNC_DAY"), day, {{"day", "2024-05-06"}}, kOtherScope);
        const QString done = insertScoped(QStringLiteral("SCHEDULE_SYNC_DAY"), day, {{"day", "2024-05-06"}}, kCentreScope,
                                          QStringLiteral("done"));
        QVERIFY(!queue(day, QStringLiteral("SCHEDULE_SYNC_DAY"), {{"day", "2024-05-06"}}, true, QStringLiteral("schedule_day")));
        QVERIFY(!queue(day, QStringLiteral("SCHEDULE_SYNC_DAY"), {{"day", "2024-05-06"}, {"v", 2}}, true, QStringLiteral("schedule_day")));
        // One step for each of the two writes through the service. The rows written over the side
        // connection do not count.
        QCOMPARE(outbox().scheduleQueueRevision(), 2);
        QCOMPARE(row(unscoped).value("status").toString(), QStringLiteral("superseded"));
        QCOMPARE(row(foreign).value("status").toString(), QStringLiteral("pending"));
        QCOMPARE(row(done).value("status").toString(), QStringLiteral("done"));
        const QList<QVariantMap> days = rows(QStringLiteral("SCHEDULE_SYNC_DAY"));
        // The three older rows and one new one: the first write through the service was still
        // pending when the second came and did not remain beside it.
        QCOMPARE(days.size(), 4);
        QCOMPARE(object(days.last().value("payload_json").toByteArray()).value("v").toInt(), 2);
    }

    void settingsWaitBehindAnOlderFileChoice()
    {
        setAffiliated(false);
        // Storing the choice also queues its outbox row. The affiliation is off at this point, so
        // the row is still waiting when the drain starts.
        awaitTask(SelectedFileRows::upsertSelectedFile(QStringLiteral("spelling"), QStringLiteral("S1.SPL"), QString(),
                                                          QStringLiteral("ana")));
        // Its small created_at puts this row ahead of the file choice, although it is inserted
        // later. The drain is therefore busy with "ben" when the settings of "ana" arrive.
        insertScoped(QStringLiteral("XP_ADD"), QStringLiteral("ben"), {{"xp", 1}}, kCentreScope);
        setAffiliated(true);
        m_cloud.overrideRoute("POST", QStringLiteral("/v1/app/*"), FakeReply::json(QJsonObject()).after(200ms));
        QSignalSpy received(&m_cloud, &FakeBackend::requestReceived);

        QCoro::Task<> drain = outbox().drainPending();
        QVERIFY(received.wait(5000));
        // Returns true only after the settings were accepted, although two older requests, each
        // delayed by 200 ms, have to go first.
        QVERIFY(queue(QStringLiteral("ana"), QStringLiteral("SAVE_STUDENT_SETTINGS"), {{"level", 4}}));
        awaitTask(std::move(drain));
        // Sent at once, the settings would have gone before the file choice.
        QCOMPARE(sentPaths(), QStringList({"/xp/add", "/sync/selected-file", "/sync/student-settings"}));
    }

    void localChangeAndItsOutboxRowCommitTogether_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("refusedWrite"); // a trigger makes this statement fail

        // Each case breaks one of the writes that belong to the same change. Whichever it is, the
        // others must be undone with it, so both the row of the outbox and the local tables are
        // tried.
        QTest::newRow("file choice, its outbox row fails") << "file choice" << "INSERT ON sync_queue";
        QTest::newRow("file choice, the choice fails") << "file choice" << "INSERT ON selected_files";
        // This choice also writes the game progress, so it has one more place to fail than the
        // others.
        QTest::newRow("hangman choice, the game progress fails") << "hangman choice" << "INSERT ON arcade_game_progress";
        QTest::newRow("learner settings, their outbox row fails") << "learner settings" << "INSERT ON sync_queue";
        QTest::newRow("learner settings, the snapshot fails") << "learner settings" << "INSERT ON student_settings";
        QTest::newRow("next story, its outbox row fails") << "next story" << "INSERT ON sync_queue";
    }

    void localChangeAndItsOutboxRowCommitTogether()
    {
        QFETCH(QString, change);
        QFETCH(QString, refusedWrite);
        setAffiliated(false);
        // The learner starts with level '2' and story 'S1', the values that must still be there
        // after the failed change.
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO students (name, school_grade, slug, learning_language, franchise_id, "
                                            "online_level, online_story) VALUES ('Ana', '3', 'ana', 'English', -1, '2', 'S1')")));
        awaitTask(ArcadeRows::getGameProgress(QStringLiteral("ana"), QStringLiteral("hangman"))); // makes the table
        // The table named in the trigger has to exist already, which is why the game progress was
        // asked for above.
        QVERIFY(m_side->exec(QStringLiteral("CREATE TRIGGER refuse_write BEFORE %1 BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")
                                 .arg(refusedWrite)));

        try {
            if (change == QLatin1String("file choice"))
                awaitTask(SelectedFileRows::upsertSelectedFile(QStringLiteral("spelling"), QStringLiteral("S1.SPL"), QString(),
                                                                  QStringLiteral("ana")));
            else if (change == QLatin1String("hangman choice"))
                awaitTask(SelectedFileRows::upsertSelectedFile(QStringLiteral("hangman_settings"), QStringLiteral("W.TXT"),
                                                                  QStringLiteral("en"), QStringLiteral("ana")));
            else if (change == QLatin1String("learner settings"))
                awaitTask(LearnerSettingsRows::updateStudentBySlug(QStringLiteral("ana"), {{QStringLiteral("online_level"), "5"}}));
            else
                awaitTask(LearnerSettingsRows::updateStudentOnlineStoryLevel(QStringLiteral("5"), QStringLiteral("ana"),
                                                                             QStringLiteral("S9")));
            QFAIL("the failed write must reach the caller");
        } catch (const SqliteException &e) {
            // Makes sure that the trigger was the cause. Another SQL error would leave the tables
            // empty too and would prove nothing.
            QVERIFY2(e.message().contains(QStringLiteral("refused by the test")), qPrintable(e.message()));
        }
        QVERIFY(m_side->exec(QStringLiteral("DROP TRIGGER refuse_write")));

        // Nothing of the change, and no outbox row without it.
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM sync_queue")).toInt(), 0);
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM selected_files")).toInt(), 0);
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM arcade_game_progress")).toInt(), 0);
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM student_settings")).toInt(), 0);
        // SQLite's || joins the two columns, so one comparison covers both: '2' and 'S1' give
        // "2S1".
        QCOMPARE(m_side->value(QStringLiteral("SELECT online_level || online_story FROM students")).toString(), QStringLiteral("2S1"));

        // The same change without the trigger writes both.
        if (change.endsWith(QLatin1String("choice")))
            awaitTask(SelectedFileRows::upsertSelectedFile(QStringLiteral("spelling"), QStringLiteral("S1.SPL"), QString(),
                                                              QStringLiteral("ana")));
        else
            awaitTask(LearnerSettingsRows::updateStudentBySlug(QStringLiteral("ana"), {{QStringLiteral("online_level"), "5"}}));
        // Shows that the empty tables above were due to the failure: without the trigger, one
        // change leaves exactly one outbox row. The two kinds of choice repeat with a spelling
        // file, the others with the learner settings.
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM sync_queue")).toInt(), 1);
    }

    // Only replaced rows are pruned: sent rows answer the home lesson and settings queries.
    void supersededRowsArePrunedAfter30Days()
    {
        Clock::setNow(QDateTime::currentDateTime());
        constexpr qint64 day = qint64(24) * 60 * 60 * 1000;
        // Sets updated_at and leaves created_at at its tiny value. Rows that are kept in spite of
        // that show that the age counts from the last change, not from the creation.
        const auto aged = [this](const QString &op, const QString &entityId, const QString &scope, const QString &status, int days) {
            const QString id = insertScoped(op, entityId, {{"xp", days}}, scope, status);
            [&] { QVERIFY(m_side->exec(QStringLiteral("UPDATE sync_queue SET updated_at = ? WHERE id = ?"),
                                       {Clock::nowMs() - days * day, id})); }();
            return id;
        };
        // The other scope keeps the drains at the end from sending the pending and refused rows,
        // which would change what is being counted.
        const auto xp = [&aged](const QString &status, int days) {
            return aged(QStringLiteral("XP_ADD"), QStringLiteral("ana"), kOtherScope, status, days);
        };
        // 31 and 29 days lie on either side of the limit, and the other rows are older than 30
        // days but have a status that is not pruned.
        const QString pruned = xp(QStringLiteral("superseded"), 31);
        const QString homeTask = aged(QStringLiteral("CATCHUP_COMPLETE"), QStringLiteral("as1"), kCentreScope, QStringLiteral("done"), 31);
        const QString recentlyReplaced = xp(QStringLiteral("superseded"), 29);
        // Elements in braces are evaluated from left to right, so the rows are created in the
        // order of the list and can be compared with rows() directly.
        const QStringList kept{homeTask, recentlyReplaced, xp(QStringLiteral("done"), 400), xp(QStringLiteral("refused"), 90),
                               xp(QStringLiteral("pending"), 90), xp(QStringLiteral("rewards_held"), 90)};

        // At the next open.
        m_side.reset();
        // Opening the database again does the pruning here; no drain has run yet.
        awaitTask(LocalDatabase::resetForTesting());
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        QStringList remaining;
        for (const QVariantMap &stored : rows())
            remaining << stored.value("id").toString();
        QCOMPARE(remaining, kept);
        QVERIFY(row(pruned).isEmpty());
        // This query is answered from the old row that was sent, which is the reason why such rows
        // must stay.
        QCOMPARE(awaitTask(outbox().homeLessonSubmission(QStringLiteral("as1"))), std::optional<QString>(QStringLiteral("submitted")));

        // And by drains, once a day, in a long run.
        awaitTask(outbox().drainPending());
        // Two days on, the replaced row is 31 days old, and the day since the last pruning by a
        // drain has passed as well.
        Clock::advance(2 * day);
        awaitTask(outbox().drainPending());
        QCOMPARE(rows().size(), kept.size() - 1);
        QVERIFY(row(recentlyReplaced).isEmpty());
        QCOMPARE(row(homeTask).value("status").toString(), QStringLiteral("done"));
    }

    // --- queries ------------------------------------------------------------------------------

    void homeLessonQueries()
    {
        // "as1" has a waiting and a sent row, and the sent one decides. For "as2" the status
        // "failed" still reads as pending, because its sent row has a list as payload and thus no
        // scope. "as3" belongs to another scope and "as4" was replaced, so neither gives an
        // answer.
        insertScoped(QStringLiteral("CATCHUP_COMPLETE"), QStringLiteral("as1"), {}, kCentreScope);
        insertScoped(QStringLiteral("CATCHUP_COMPLETE"), QStringLiteral("as1"), {}, kCentreScope, QStringLiteral("done"));
        insertScoped(QStringLiteral("CATCHUP_COMPLETE"), QStringLiteral("as2"), {}, kCentreScope, QStringLiteral("failed"));
        insertScoped(QStringLiteral("CATCHUP_COMPLETE"), QStringLiteral("as3"), {}, kOtherScope, QStringLiteral("done"));
        insertScoped(QStringLiteral("CATCHUP_COMPLETE"), QStringLiteral("as4"), {}, kCentreScope, QStringLiteral("superseded"));
        insertRow(QStringLiteral("CATCHUP_COMPLETE"), QStringLiteral("as2"), "[]", QStringLiteral("done"));

        QCOMPARE(awaitTask(outbox().homeLessonSubmission(QStringLiteral("as1"))), std::optional<QString>(QStringLiteral("submitted")));
        QCOMPARE(awaitTask(outbox().homeLessonSubmission(QStringLiteral("as2"))), std::optional<QString>(QStringLiteral("pending")));
        QCOMPARE(awaitTask(outbox().homeLessonSubmission(QStringLiteral("as3"))), std::optional<QString>());
        QCOMPARE(awaitTask(outbox().homeLessonSubmission(QStringLiteral("as4"))), std::optional<QString>());
        const QHash<QString, QString> expected{{"as1", "submitted"}, {"as2", "pending"}};
        // The query for many leaves out the ids it has no answer for, "as5" without a row among
        // them, and does not return them with an empty value.
        QCOMPARE(awaitTask(outbox().homeLessonSubmissions({"as1", "as2", "as3", "as4", "as5"})), expected);
    }

    void hasPendingSchedule_data()
    {
        QTest::addColumn<QString>("rowDay");
        QTest::addColumn<QString>("rowScope"); // "none": no stamp
        QTest::addColumn<QString>("rowCentre");
        QTest::addColumn<bool>("found");

        // The question is always about 2024-05-13, a Monday. A waiting change counts if it is for
        // that day or for an earlier one on the same weekday: the 6th counts, the 7th is a
        // Tuesday, and the 20th comes later.
        QTest::newRow("same day") << "2024-05-13" << kCentreScope << "c1" << true;
        QTest::newRow("earlier Monday") << "2024-05-06" << kCentreScope << "c1" << true;
        QTest::newRow("earlier Tuesday") << "2024-05-07" << kCentreScope << "c1" << false;
        QTest::newRow("later Monday") << "2024-05-20" << kCentreScope << "c1" << false;
        // Counts here although a drain does not send such a row: the change is still waiting.
        QTest::newRow("unscoped row counts") << "2024-05-06" << "none" << "c1" << true;
        QTest::newRow("other scope") << "2024-05-13" << kOtherScope << "c1" << false;
        QTest::newRow("other centre") << "2024-05-13" << kCentreScope << "c2" << false;
        QTest::newRow("not a date") << "Monday" << kCentreScope << "c1" << false;
    }

    void hasPendingSchedule()
    {
        QFETCH(QString, rowDay);
        QFETCH(QString, rowScope);
        QFETCH(QString, rowCentre);
        QFETCH(bool, found);

        const QJsonObject payload{{"day", rowDay}, {"franchiseId", rowCentre}};
        if (rowScope == QLatin1String("none"))
            insertRow(QStringLiteral("SCHEDULE_SYNC_DAY"), QStringLiteral("x"), QJsonDocument(payload).toJson());
        else
            insertScoped(QStringLiteral("SCHEDULE_SYNC_DAY"), QStringLiteral("x"), payload, rowScope);
        // The same change once more, already sent. It must not count, or the cases that expect
        // false in the current scope would find it.
        insertScoped(QStringLiteral("SCHEDULE_SYNC_DAY"), QStringLiteral("x"), payload, kCentreScope, QStringLiteral("done"));
        QCOMPARE(awaitTask(outbox().hasPendingSchedule(QStringLiteral("2024-05-13"), QStringLiteral("c1"))), found);
    }

    void hasScopedSettingsRevision_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<qint64>("revision");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<bool>("found");

        // The same settings as in the stored row, but without _settingsUpdatedAtMs. They must be
        // found all the same, so the revision is compared apart from the settings.
        const QByteArray same = R"({"level":3,"sections":["eyes","reading"],"narration":{"on":true}})";
        QTest::newRow("same settings") << same << qint64(1700) << kCentreScope << true;
        // The text holds a single 3, the level, so this changes one value and nothing else.
        QTest::newRow("one changed value") << QByteArray(same).replace("3", "4") << qint64(1700) << kCentreScope << false;
        QTest::newRow("extra key") << QByteArray(same).replace("{\"level\"", "{\"x\":1,\"level\"") << qint64(1700) << kCentreScope
                                   << false;
        QTest::newRow("other revision") << same << qint64(1701) << kCentreScope << false;
        // 0 stands for no revision and finds nothing, even though the settings are equal.
        QTest::newRow("no revision") << same << qint64(0) << kCentreScope << false;
        QTest::newRow("not the current scope") << same << qint64(1700) << kOtherScope << false;
    }

    void hasScopedSettingsRevision()
    {
        QFETCH(QByteArray, settings);
        QFETCH(qint64, revision);
        QFETCH(QString, scope);
        QFETCH(bool, found);

        // Stored as already sent, so the query has to look beyond the rows that still wait.
        insertScoped(QStringLiteral("SAVE_STUDENT_SETTINGS"), QStringLiteral("ana"),
                     object(R"({"level":3,"sections":["eyes","reading"],"narration":{"on":true},"_settingsUpdatedAtMs":1700})"),
                     kCentreScope, QStringLiteral("done"));
        QCOMPARE(awaitTask(outbox().hasScopedSettingsRevision(scope, object(settings), QStringLiteral("ana"), revision)), found);
    }

    // --- persistence --------------------------------------------------------------------------

    void queuedRowSurvivesRestart()
    {
        // Keeps the lesson from being sent at once, so there is something left to carry over the
        // restart.
        setAffiliated(false);
        QVERIFY(!queue(QStringLiteral("ana:s1"), QStringLiteral("LESSON_COMPLETED"), {{"studentSlug", "ana"}}));

        restartOutbox();
        QCOMPARE(rows().size(), 1);
        // Set after the restart, so the new service reads the row from the file and sends it with
        // the stamp it was queued with.
        setAffiliated(true);

        awaitTask(outbox().drainPending());
        QCOMPARE(sentPaths(), QStringList{"/students/ana/lesson-completions"});
        QCOMPARE(rows().value(0).value("status").toString(), QStringLiteral("done"));
    }
};

KESTROVA_GUILESS_TEST_MAIN(OutboxTest)
#include "outbox_test.moc"
