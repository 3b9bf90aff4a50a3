/*
 * Drives NodeBackendApi against a fake backend and checks what leaves the client (method,
 * percent-encoded path, query and JSON body) and what comes back for different answers. Most tests
 * are data driven: a row holds a Call, a coroutine that takes a client, and the test body builds a
 * new client, awaits the call and then reads the request that m_cloud recorded. Configuration,
 * stored tokens and session state are shared by the whole process, so init() sets them to a known
 * state before each test and cleanup() puts the configuration back. The cloud origin has to point
 * at the fake backend before a call is made.
 */
#include "await_task.h"
#include "local/fake_backend.h"
#include "log_capture.h"
#include "quiet_session_reports.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "backend/api/kestrova_protected_request.h"
#include "backend/api/node_api_client.h"
#include "backend/api/node_backend_api.h"
#include "core/app_config.h"
#include "backend/auth/token_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/db_records.h"
#include "platform/secure_storage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>
#include <memory>

namespace {
using namespace std::chrono_literals;
using Api = std::shared_ptr<NodeBackendApi>;
using Call = std::function<QCoro::Task<>(Api)>;

// Text that is not a JSON object gives an empty object here and no error, so a typo in an expected
// body shows up as a mismatch with {}.
QJsonObject jsonObject(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}
} // namespace

// QTest keeps column values as QVariant, so the function type has to be a known metatype before
// addColumn<Call> and QFETCH can use it. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Call)

class NodeBackendApiTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_cloud;
    // The configuration as it was before the first test. init() starts from this copy each time,
    // so one test's changes do not reach the next.
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;

    Api api()
    {
        // Every call builds a new client, so two calls in one test share nothing through the
        // client object. The fixed device id keeps requests repeatable.
        NodeApiClient::Options options;
        options.deviceId = [] { return QStringLiteral("device-1"); };
        // Short on purpose: the time-out row of classSessionsFallback waits this long for a reply
        // that does not come.
        options.receiveTimeout = 300ms;
        return std::make_shared<NodeBackendApi>(std::make_shared<NodeApiClient>(std::move(options)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // initTestCase() runs before the first init(), so this copy is taken while the origin is
        // still unchanged.
        m_savedConfig = AppConfig::values();
        // Default answer for whatever path a test asks for. It is registered once and init() does
        // not add it again, so the tests rely on it outliving m_cloud.reset().
        m_cloud.route("", QStringLiteral("/v1/app/*"), FakeReply::json(QJsonObject{{"ok", true}}));
    }

    void init()
    {
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = m_cloud.baseUrl().toString();
        AppConfig::setForTesting(values);
        m_cloud.reset();
        // Leaves the main token as the one credential of these two, so a node token written
        // elsewhere cannot change how the requests are made.
        awaitTask(m_secure.remove(TokenStore::kNodeTokenKey));
        awaitTask(m_secure.write(TokenStore::kMainTokenKey, identityJwt(QStringLiteral("u1"), QStringLiteral("t1"))));
        SessionScopeChanges::resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        // The report handler is process-wide state. It is replaced before each test and handed
        // back with nullptr in cleanup().
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
    }

    void cleanup()
    {
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    void writeBodies_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("method");
        // The path is compared in its encoded form, since a decoded one could not tell a slash
        // inside an id from a separator. The body column is compared as a JSON object, so its key
        // order is free.
        QTest::addColumn<QByteArray>("rawPath");
        QTest::addColumn<QByteArray>("body");

        // Empty centre, guardian and title, a missing task type and an empty payload add no keys.
        // The task type then becomes catchup_lesson, and the lesson id joins day, slot and slug:
        // 2024-05-06, 08:00 and ab12 give 2024-05-06:08:00:ab12.
        QTest::newRow("catch-up with defaults leaves empty extras out")
            << Call([](Api a) -> QCoro::Task<> {
                   co_await a->postRosterCatchup("2024-05-06", QString(""), QString(""), "08:00", "ab12", "center",
                                                 {QString(""), std::nullopt, QJsonObject()});
               })
            << QByteArray("POST") << QByteArray("/v1/app/catchup-assignments")
            << QByteArray(R"({"studentSlug":"ab12","day":"2024-05-06","slot":"08:00","target":"center",)"
                          R"("taskType":"catchup_lesson","lessonId":"2024-05-06:08:00:ab12"})");
        // The counterpart with all optional values set: c1 becomes franchiseId, g1 becomes
        // guardianId, and the braces hold title, task type and payload in that order.
        QTest::newRow("home lesson with every extra")
            << Call([](Api a) -> QCoro::Task<> {
                   co_await a->postRosterCatchup("2024-05-06", QString("c1"), QString("g1"), "Online", "ab12", "home",
                                                 {QString("Read"), QString("reading"), QJsonObject{{"story", "S1"}}});
               })
            << QByteArray("POST") << QByteArray("/v1/app/catchup-assignments")
            << QByteArray(R"({"studentSlug":"ab12","day":"2024-05-06","slot":"Online","target":"home","taskType":"reading",)"
                          R"("lessonId":"2024-05-06:Online:ab12","guardianId":"g1","title":"Read","payload":{"story":"S1"},)"
                          R"("franchiseId":"c1"})");
        // An empty string is a value here and is sent as "", unlike the empty centre of a
        // catch-up. Only the nullopt of the next row drops the key.
        QTest::newRow("schedule day with an empty teaching space sends it empty")
            << Call([](Api a) -> QCoro::Task<> {
                   co_await a->postScheduleSyncDay("2024-05-06", "c1", QJsonArray{QJsonObject{{"slot", "08:00"}}}, QString(""), "Monday");
               })
            << QByteArray("POST") << QByteArray("/v1/app/schedule/sync-day")
            << QByteArray(R"({"day":"2024-05-06","weekDay":"Monday","franchiseId":"c1","teachingSpaceSlug":"",)"
                          R"("rows":[{"slot":"08:00"}]})");
        // The empty row list is still sent, as "rows":[], while the teaching space key is gone.
        QTest::newRow("schedule day without a teaching space")
            << Call([](Api a) -> QCoro::Task<> { co_await a->postScheduleSyncDay("d", "c1", {}, std::nullopt, "w"); })
            << QByteArray("POST") << QByteArray("/v1/app/schedule/sync-day")
            << QByteArray(R"({"day":"d","weekDay":"w","franchiseId":"c1","rows":[]})");
        QTest::newRow("settings with a client time")
            << Call([](Api a) -> QCoro::Task<> { co_await a->postStudentSettingsSync(1700, QJsonObject{{"level", 3}}, "ana"); })
            << QByteArray("POST") << QByteArray("/v1/app/sync/student-settings")
            << QByteArray(R"({"studentSlug":"ana","settings":{"level":3},"clientUpdatedAtMs":1700})");
        // For the language, an empty string counts as not given; the speed is left out through
        // nullopt.
        QTest::newRow("file choice without language or speed")
            << Call([](Api a) -> QCoro::Task<> { co_await a->postSelectedFileSync("spelling", "S1.SPL", QString(""), std::nullopt, "ana"); })
            << QByteArray("POST") << QByteArray("/v1/app/sync/selected-file")
            << QByteArray(R"({"studentSlug":"ana","feature":"spelling","fileName":"S1.SPL"})");
        // Neither nullopt argument leaves a null in the body, and the student id 4 travels as a
        // number, not as text.
        QTest::newRow("roster move without ids")
            << Call([](Api a) -> QCoro::Task<> { co_await a->postRosterMove(std::nullopt, "08:00", 4, "ana", std::nullopt, "09:00"); })
            << QByteArray("POST") << QByteArray("/v1/app/roster/move")
            << QByteArray(R"({"studentSlug":"ana","fromSlot":"08:00","toSlot":"09:00","studentId":4})");
        QTest::newRow("xp without reason or event")
            << Call([](Api a) -> QCoro::Task<> { co_await a->postXpAdd(QString(""), std::nullopt, "ana", 5); })
            << QByteArray("POST") << QByteArray("/v1/app/xp/add") << QByteArray(R"({"studentSlug":"ana","xp":5})");
        QTest::newRow("notification without learner or centre")
            << Call([](Api a) -> QCoro::Task<> { co_await a->postNotificationSend("Hi", QString(""), QString(""), "T"); })
            << QByteArray("POST") << QByteArray("/v1/app/notifications/send") << QByteArray(R"({"title":"T","body":"Hi"})");
        // The space becomes %20 and the slash %2F, so "a b/c" stays one path segment and the route
        // keeps its shape.
        QTest::newRow("lesson completion slug is one segment")
            << Call([](Api a) -> QCoro::Task<> { co_await a->postLessonCompletion(QJsonObject{{"sessionId", "s1"}}, "a b/c"); })
            << QByteArray("POST") << QByteArray("/v1/app/students/a%20b%2Fc/lesson-completions")
            << QByteArray(R"({"sessionId":"s1"})");
        // Slash, question mark and hash would otherwise split the path or start a query or
        // fragment. The percent sign is escaped too, as %25, or a server would read it as the
        // start of an escape. The result object is wrapped under "result".
        QTest::newRow("assignment id cannot reach another route")
            << Call([](Api a) -> QCoro::Task<> { co_await a->completeCatchupAssignment("x/../y?z#%", QJsonObject{{"score", 1}}); })
            << QByteArray("POST") << QByteArray("/v1/app/catchup-assignments/x%2F..%2Fy%3Fz%23%25/completed")
            << QByteArray(R"({"result":{"score":1}})");
        // Hyphen, underscore, dot, colon and at sign are legal within a path segment and stay
        // unescaped. A call without data still posts an empty object.
        QTest::newRow("ordinary ids stay as they are")
            << Call([](Api a) -> QCoro::Task<> { co_await a->removeCatchupAssignment("as-1_b.c:d@e"); })
            << QByteArray("POST") << QByteArray("/v1/app/catchup-assignments/as-1_b.c:d@e/removed") << QByteArray("{}");
        // The centre argument replaces the franchiseId already in the profile: "old" goes in and
        // "c1" is sent. The profile id "p 1" ends up in the path as p%201.
        QTest::newRow("timetable profile always carries the centre")
            << Call([](Api a) -> QCoro::Task<> {
                   co_await a->putTimetableProfile("c1", QJsonObject{{"franchiseId", "old"}, {"name", "Week"}}, "p 1");
               })
            << QByteArray("PUT") << QByteArray("/v1/app/timetable/profiles/p%201") << QByteArray(R"({"franchiseId":"c1","name":"Week"})");
    }

    void writeBodies()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, rawPath);
        QFETCH(QByteArray, body);

        awaitTask(call(api()));
        // Exactly one request: a retry or an extra lookup would fail the row even if the last
        // request looked right.
        QCOMPARE(m_cloud.requests().size(), 1);
        const FakeRequest sent = m_cloud.lastRequest();
        QCOMPARE(sent.method, method);
        QCOMPARE(sent.rawPath.split('?').first(), rawPath);
        QJsonObject received = sent.json().toObject();
        // Map bodies sent through the plain client carry the device keys as well.
        for (const QString &key : received.keys()) {
            // keys() returns a list of its own, so removing entries during the loop is fine. An
            // expected body must not name a key that starts with "device", because it would be
            // gone by the comparison.
            if (key.startsWith(QLatin1String("device")))
                received.remove(key);
        }
        // Compares whole objects, so a key too many fails just like a missing one.
        QCOMPARE(received, jsonObject(body));
    }

    void dotSegmentsNeverLeaveTheDevice()
    {
        // Encoded or not, the transport would resolve them into the parent route.
        for (const QString &id : {QStringLiteral(".."), QStringLiteral(".")}) {
            QVERIFY_THROWS_EXCEPTION(ArgumentError, awaitTask(api()->getXp(id)));
            QVERIFY_THROWS_EXCEPTION(ArgumentError, awaitTask(api()->completeCatchupAssignment(id, {})));
        }
        // The exception alone would not show when the id was refused. No recorded request proves
        // it happened before anything was sent.
        QVERIFY(m_cloud.requests().isEmpty());
    }

    void queryKeys_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("key");
        // Needed beside the value, because a missing key and an empty one both read as an empty
        // string. The first two rows differ only in this column.
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("value");

        QTest::newRow("timetable query even when empty")
            << Call([](Api a) -> QCoro::Task<> { co_await a->getTimetableProfilesBundle(""); }) << "franchiseId" << true << "";
        QTest::newRow("teaching spaces without a centre")
            << Call([](Api a) -> QCoro::Task<> { co_await a->getTeachingSpaces(""); }) << "franchiseId" << false << "";
        QTest::newRow("class sessions trim the centre")
            << Call([](Api a) -> QCoro::Task<> { co_await a->getClassSessions("  c1 "); }) << "franchiseId" << true << "c1";
        QTest::newRow("assignments without status")
            << Call([](Api a) -> QCoro::Task<> { co_await a->getCatchupAssignments(QString("ana"), QString("")); }) << "status"
            << false << "";
        QTest::newRow("assignments by learner")
            << Call([](Api a) -> QCoro::Task<> { co_await a->getCatchupAssignments(QString("ana")); }) << "studentSlug" << true
            << "ana";
        // The centre of a delete is expected in the query string; the room id is the other
        // argument.
        QTest::newRow("delete keeps the centre in the query")
            << Call([](Api a) -> QCoro::Task<> { co_await a->deleteTeachingSpace("c1", "room-1"); }) << "franchiseId" << true << "c1";
    }

    void queryKeys()
    {
        QFETCH(Call, call);
        QFETCH(QString, key);
        QFETCH(bool, present);
        QFETCH(QString, value);

        awaitTask(call(api()));
        const FakeRequest sent = m_cloud.lastRequest();
        QCOMPARE(sent.query.hasQueryItem(key), present);
        QCOMPARE(sent.queryValue(key), value);
    }

    void classSessionsFallback_data()
    {
        QTest::addColumn<QString>("centre");
        QTest::addColumn<int>("status"); // 0: no answer at all
        QTest::addColumn<bool>("fallsBack");

        // Statuses 400, 404 and 405 lead to the older centre route, while 401, 500 and a time-out
        // reach the caller as they are. This centre has spaces at the ends, which are trimmed, and
        // one inside, which is kept and escaped.
        QTest::newRow("404") << " c 1 " << 404 << true;
        QTest::newRow("400") << "c1" << 400 << true;
        QTest::newRow("405") << "c1" << 405 << true;
        QTest::newRow("401") << "c1" << 401 << false;
        QTest::newRow("500") << "c1" << 500 << false;
        QTest::newRow("time-out") << "c1" << 0 << false;
        // After trimming nothing is left to put in the older path, so even a 404 is passed on.
        QTest::newRow("empty centre") << "  " << 404 << false;
    }

    void classSessionsFallback()
    {
        QFETCH(QString, centre);
        QFETCH(int, status);
        QFETCH(bool, fallsBack);

        // Status 0 picks a reply that hangs, which the client ends through its receive timeout.
        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/class-session/list"),
                              status ? FakeReply::json(QJsonObject{{"error", "no"}}, status) : FakeReply::hang());
        // The 7 in the list is not an object and has to be dropped, which is why one session is
        // expected below.
        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/franchise/*"),
                              FakeReply::json(QJsonObject{{"class_sessions", QJsonArray{QJsonObject{{"slug", "cs1"}}, 7}}}));
        if (!fallsBack) {
            QVERIFY_THROWS_EXCEPTION(HttpException, awaitTask(api()->getClassSessions(centre)));
            // One request means that the older route was not tried.
            QCOMPARE(m_cloud.requests().size(), 1);
            return;
        }
        const QList<QJsonObject> sessions = awaitTask(api()->getClassSessions(centre));
        QCOMPARE(sessions.size(), 1);
        QCOMPARE(sessions.first(), QJsonObject({{"slug", "cs1"}}));
        QCOMPARE(m_cloud.requests().size(), 2);
        const FakeRequest older = m_cloud.lastRequest();
        const QString trimmed = centre.trimmed();
        // For " c 1 " the path holds c%201, while the query value, read back decoded, is "c 1".
        QCOMPARE(older.rawPath.split('?').first(),
                 QByteArray("/v1/app/franchise/") + QUrl::toPercentEncoding(trimmed) + "/class_sessions");
        QCOMPARE(older.queryValue(QStringLiteral("franchiseId")), trimmed);
    }

    void answerShapes_data()
    {
        QTest::addColumn<QByteArray>("body");
        // The same body is read twice: items is the length when read as a list, mapKeys the number
        // of top-level keys when read as an object.
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("mapKeys");

        QTest::newRow("list mixing objects and values") << QByteArray(R"([{"a":1},2,"x",{"b":2}])") << 2 << 0;
        // When both lists are present, items wins, giving one entry and not two. As a map the same
        // body has two keys.
        QTest::newRow("items") << QByteArray(R"({"items":[{"a":1}],"class_sessions":[{},{}]})") << 1 << 2;
        QTest::newRow("class sessions") << QByteArray(R"({"class_sessions":[{"a":1},{"b":2},null]})") << 2 << 1;
        // An items value that is not a list counts as no list, so the result is empty rather than
        // an error.
        QTest::newRow("object without a list") << QByteArray(R"({"items":{"a":1}})") << 0 << 1;
        QTest::newRow("text") << QByteArray(R"("ok")") << 0 << 0;
    }

    void answerShapes()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, items);
        QFETCH(int, mapKeys);

        // The empty method and the wildcard put this body behind all the calls below, whichever
        // route they use.
        m_cloud.overrideRoute("", QStringLiteral("/v1/app/*"), FakeReply::raw(body, "application/json"));
        QCOMPARE(awaitTask(api()->getTherapists(QStringLiteral("c1"))).size(), items);
        QCOMPARE(awaitTask(api()->getXp(QStringLiteral("ana"))).size(), mapKeys);
        // Operations without a value complete whatever the body holds.
        awaitTask(api()->markCatchupAssignmentViewed(QStringLiteral("as1")));
    }

    void syncLogLines()
    {
        LogCapture log;
        awaitTask(api()->postStudentSettingsSync(std::nullopt, QJsonObject{{"level", 3}, {"avatar", "cat"}}, QStringLiteral("ana")));
        awaitTask(api()->postSelectedFileSync(QStringLiteral("spelling"), QStringLiteral("S1.SPL"), std::nullopt, 250,
                                              QStringLiteral("ana")));
        // The line names the setting keys but not their values. They come out sorted, avatar
        // before level, because QJsonObject keeps its keys in order.
        QVERIFY(log.contains(QStringLiteral("[cloud-sync] POST /sync/student-settings student=ana keys=[avatar, level]")));
        QVERIFY(log.contains(QStringLiteral("[cloud-sync] POST /sync/selected-file student=ana feature=spelling file=S1.SPL")));
        // The file choice was sent last, so this reads its body and shows that a given speed is
        // sent as a number.
        QCOMPARE(m_cloud.lastRequest().json().toObject().value(QStringLiteral("speedMs")).toInt(), 250);
    }
};

KESTROVA_GUILESS_TEST_MAIN(NodeBackendApiTest)
#include "node_backend_api_test.moc"
