/*
 * Checks how one learner's results, settings and completed home tasks are read back, with gateway
 * and Firestore both served by one fake backend. The session decides the document path: below a
 * tenant, below an owner, or none. Tests seed documents or override a gateway route, call the
 * repositories, then compare the rows, the log lines and the number of Firestore requests. init()
 * resets the fakes, points the app's configuration at them and signs in a centre session, which
 * single tests replace or clear; cleanup() puts the saved configuration back.
 */
#include "await_task.h"
#include "local/fake_backend.h"
#include "local/fake_firebase.h"
#include "local/fake_firestore.h"
#include "log_capture.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/app_config.h"
#include "core/app_exception.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "features/records/student_sync/student_cloud_scope.h"
#include "features/records/student_sync/student_home_results.h"
#include "features/records/student_sync/student_results_cloud_repository.h"
#include "features/records/student_sync/student_settings_cloud_repository.h"
#include "platform/firebase/firebase_app.h"
#include "platform/firebase/firebase_auth.h"
#include "platform/firebase/firebase_firestore.h"
#include "platform/firebase/firebase_firestore_codec.h"
#include "platform/secure_storage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTest>

#include <memory>

// Lets the enum pass through a test data column, as resultFailures_data() needs.
Q_DECLARE_METATYPE(FakeFirestore::Failure)

namespace {

const QString kCloudSlug = QStringLiteral("kid");

// Five segments name a collection; appending an id, as seedResult() does, makes the path of a
// document.
QStringList cloudResultsPath(const QString &tenant = QStringLiteral("t1"))
{
    return {QStringLiteral("tenants"), tenant, QStringLiteral("students"), kCloudSlug, QStringLiteral("results")};
}

QStringList cloudSettingsPath()
{
    return {QStringLiteral("tenants"), QStringLiteral("t1"), QStringLiteral("students"), kCloudSlug,
            QStringLiteral("settings"), QStringLiteral("main")};
}

// Reads whichever key is asked for, so it serves dates and session ids too. A row without the key
// gives an empty string, which keeps positions in step with the rows.
QStringList cloudIdsOf(const QList<QVariantMap> &rows, const QString &key)
{
    QStringList ids;
    for (const QVariantMap &row : rows)
        ids.append(row.value(key).toString());
    return ids;
}

} // namespace

class StudentCloudReadsTest : public QObject
{
    Q_OBJECT

    FakeBackend m_backend;
    // The fakes refer to m_backend, which must stay declared above them: members are built in this
    // order and destroyed in reverse.
    FakeFirebase m_firebase{m_backend};
    FakeFirestore m_firestore{m_backend};
    SecureStorage m_secure;
    // Taken once, before init() first changes the configuration; the values of a test start from
    // this copy.
    AppConfig::Values m_savedConfig;
    std::unique_ptr<SessionManager> m_session;

    // Puts the document straight into the fake store, encoded as Firestore's typed fields, so
    // seeding adds nothing to firestoreRequests().
    void seedResult(const QString &id, const QVariantMap &data, const QString &tenant = QStringLiteral("t1"))
    {
        m_firestore.seedDocument(cloudResultsPath(tenant) << id, FirestoreCodec::encodeFields(data));
    }

    void seedSettings(const QVariantMap &data) { m_firestore.seedDocument(cloudSettingsPath(), FirestoreCodec::encodeFields(data)); }

    // Takes the place of the empty settings object that initTestCase() registers for this path.
    void gatewaySettings(const QJsonObject &answer)
    {
        m_backend.overrideRoute("GET", QStringLiteral("/v1/app/student-settings/") + kCloudSlug, FakeReply::json(answer));
    }

    // Tells Firestore calls from gateway calls by their path, since both arrive at the same
    // backend.
    int firestoreRequests() const
    {
        int count = 0;
        for (const FakeRequest &request : m_backend.requests())
            count += request.path.startsWith(QLatin1String("/v1/projects/")) ? 1 : 0;
        return count;
    }

    // A signed-in session without tenant or centre ids (a family account).
    void useFamilySession(const QString &userId)
    {
        m_session = std::make_unique<SessionManager>(SessionStorage());
        AppSession session;
        session.userId = userId;
        session.role = UserRole::parent;
        session.signedIn = true;
        awaitTask(m_session->applyGatewaySession(session, std::nullopt));
        // The repositories take no session argument, so the new manager takes effect through this
        // binding.
        SessionRuntime::bind(m_session.get());
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_savedConfig = AppConfig::values();
        QVERIFY(FakeFirestore::writeFirebaseConfig());
        // Default answers for tests that do not care about the gateway: no settings and no home
        // tasks.
        m_backend.route("GET", QStringLiteral("/v1/app/student-settings/*"), FakeReply::json(QJsonObject()));
        m_backend.route("GET", QStringLiteral("/v1/app/catchup-assignments"), FakeReply::json(QJsonArray()));
    }

    void init()
    {
        m_backend.reset();
        m_firebase.clear();
        m_firestore.clear();
        AppConfig::Values values = m_savedConfig;
        // The changed origin must be in `values` before connectApp() receives them.
        values.cloudApiOrigin = m_backend.baseUrl().toString();
        m_firestore.connectApp(values, m_backend);
        // A cloud user stored by an earlier test would otherwise decide the owner, as
        // cloudIdentityActsForTheOwner() shows.
        awaitTask(m_secure.remove(FirebaseAuth::kCurrentUserKey));
        m_session = signInCentreTestSession(m_secure);
    }

    void cleanup()
    {
        // The runtime lets go of the session before the next line destroys it.
        SessionRuntime::resetForTesting();
        m_session.reset();
        FirebaseFirestore::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    // An empty path stands for no cloud scope. A centre session keeps its own tenant whatever the
    // row says. A family session follows the row's franchise_id if there is one, giving
    // tenants/f9, and otherwise falls back to its user id, giving owners/fam-1.
    void scopes_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("settingsPath");

        const QString tail = QStringLiteral("/students/kid/settings/main");
        QTest::newRow("centre") << "centre" << QVariantMap() << "tenants/t1" + tail;
        QTest::newRow("centre ignores the row's centre")
            << "centre" << QVariantMap{{"franchise_id", "f9"}} << "tenants/t1" + tail;
        QTest::newRow("family owner") << "family" << QVariantMap() << "owners/fam-1" + tail;
        QTest::newRow("family learner of a centre") << "family" << QVariantMap{{"franchise_id", "f9"}} << "tenants/f9" + tail;
        QTest::newRow("signed out") << "guest" << QVariantMap() << QString();
        QTest::newRow("no firebase app") << "no app" << QVariantMap() << QString();
    }

    void scopes()
    {
        QFETCH(QString, session);
        QFETCH(QVariantMap, row);
        QFETCH(QString, settingsPath);
        // "centre" matches no branch and keeps the session that init() signed in.
        if (session == QLatin1String("family"))
            useFamilySession(QStringLiteral("fam-1"));
        else if (session == QLatin1String("guest"))
            awaitTask(m_session->clear());
        else if (session == QLatin1String("no app"))
            FirebaseApp::resetForTesting();

        // The path is worked out twice, here without waiting and below by the awaited resolver,
        // and both must agree. No row is passed as nullopt here and as an empty map there.
        const auto path = StudentSettingsCloudRepository::instance().resolveSettingsDocumentPath(
            kCloudSlug, row.isEmpty() ? std::nullopt : std::optional<QVariantMap>(row));
        QCOMPARE(path.value_or(QString()), settingsPath);
        const auto scope = awaitTask(StudentCloudScopeResolver::resolve(kCloudSlug, row));
        // The resolver gives no scope at all, rather than one with an empty path.
        QCOMPARE(scope.has_value(), !settingsPath.isEmpty());
        if (scope)
            QCOMPARE(scope->settingsDoc().join(u'/'), settingsPath);
    }

    void cloudIdentityActsForTheOwner()
    {
        useFamilySession(QStringLiteral("fam-1"));
        const QJsonObject user{{"uid", "cloud-7"}, {"email", "p@example.org"}};
        // Plants a stored cloud user whose uid differs from the session's user id, to show which
        // of the two owns the data: the resolver must choose cloud-7 over fam-1.
        awaitTask(m_secure.write(FirebaseAuth::kCurrentUserKey, QString::fromUtf8(QJsonDocument(user).toJson())));
        // The blanks are trimmed before the slug becomes a path segment.
        const auto scope = awaitTask(StudentCloudScopeResolver::resolve(QStringLiteral(" kid ")));
        QVERIFY(scope);
        QCOMPARE(scope->ownerUid(), std::optional<QString>("cloud-7"));
        QCOMPARE(scope->studentDoc(), (QStringList{"owners", "cloud-7", "students", "kid"}));
        QVERIFY(!scope->tenantId());
        // The synchronous path knows only the session.
        QCOMPARE(StudentSettingsCloudRepository::instance().resolveSettingsDocumentPath(kCloudSlug, std::nullopt),
                 std::optional<QString>("owners/fam-1/students/kid/settings/main"));
    }

    void unsafeSlugsSendNothing_data()
    {
        QTest::addColumn<QString>("slug");
        // A slash would split the slug into two path segments, Firestore does not accept ".." as a
        // document id, and a blank slug trims to nothing.
        QTest::newRow("slash") << "a/b";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("blank") << "  ";
    }

    void unsafeSlugsSendNothing()
    {
        QFETCH(QString, slug);
        QVERIFY(awaitTask(StudentResultsCloudRepository::instance().loadRemoteResults(slug)).isEmpty());
        // Caught by hand because the message is compared too, not just the type.
        try {
            // The second argument turns the quiet empty list into an exception for the same slug.
            awaitTask(StudentResultsCloudRepository::instance().loadRemoteResults(slug, true));
            QFAIL("no error");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), "Student cloud session unavailable");
        }
        QVERIFY(!StudentSettingsCloudRepository::instance().resolveSettingsDocumentPath(slug, std::nullopt));
        // The loads above must have stopped before the network, with no request sent.
        QCOMPARE(firestoreRequests(), 0);
    }

    void resultsReadBack()
    {
        // Makes the five documents arrive as pages of 2, 2 and 1, so the load has to follow the
        // page tokens.
        m_firestore.pageSize = 2;
        seedResult("r-empty", {{"rawPayload", QVariantMap{{"type", "spelling"}, {"date_taken", ""}}}});
        seedResult("r-new", {{"rawPayload", QVariantMap{{"type", "reading"}, {"date_taken", "2024-05-01T10:00:00"}, {"wpm", 88}}}});
        // rawPayload is text and not a map, so the row has to be rebuilt from the document's own
        // fields under the local names: activity becomes type, dateTaken becomes date_taken, total
        // becomes total_questions.
        seedResult("r-foreign", {{"activity", "comprehension"},
                                 {"studentSlug", "kid"},
                                 {"story", "ANT"},
                                 {"storyLabel", "The Ant"},
                                 {"sessionId", "s1"},
                                 {"dateTaken", "2024-04-01"},
                                 {"score", 80},
                                 {"total", 10},
                                 {"correct", 8},
                                 {"rawPayload", "not a map"}});
        // This payload has no date_taken; its "date" has to place it in the order, as
        // "completedAt" does for the next one.
        seedResult("r-date", {{"rawPayload", QVariantMap{{"type", "x"}, {"date", "2024-03-01T00:00:00Z"}}}});
        seedResult("r-completed", {{"rawPayload", QVariantMap{{"type", "y"}, {"completedAt", "2024-02-01T00:00:00Z"}}}});

        const QList<QVariantMap> rows = awaitTask(StudentResultsCloudRepository::instance().loadRemoteResults(kCloudSlug));
        // Newest first, from May back to February, with the undated row last. The seeding order
        // differs, so the order has to come from sorting.
        QCOMPARE(cloudIdsOf(rows, "cloud_result_id"), (QStringList{"r-new", "r-foreign", "r-date", "r-completed", "r-empty"}));
        // A usable payload is handed on with its own fields, so wpm survives although the document
        // has no such field of its own.
        QCOMPARE(rows.at(0).value("wpm").toInt(), 88);
        QCOMPARE(rows.at(0).value("source").toString(), "firestore");
        const QVariantMap foreign = rows.at(1);
        // The key count catches a field that is added or lost without being named in the checks
        // below.
        QCOMPARE(foreign.keys().size(), 12);
        QCOMPARE(foreign.value("id").toString(), "r-foreign");
        QCOMPARE(foreign.value("type").toString(), "comprehension");
        QCOMPARE(foreign.value("story_label").toString(), "The Ant");
        QCOMPARE(foreign.value("date_taken").toString(), "2024-04-01");
        QCOMPARE(foreign.value("total_questions").toInt(), 10);
        QCOMPARE(foreign.value("correct_answers").toInt(), 8);
        QCOMPARE(foreign.value("source").toString(), "firestore");
        // Five documents in pages of two.
        QCOMPARE(firestoreRequests(), 3);
    }

    void resultFailures_data()
    {
        QTest::addColumn<FakeFirestore::Failure>("failure");
        QTest::newRow("permission denied") << FakeFirestore::Failure::permissionDenied;
        QTest::newRow("unavailable") << FakeFirestore::Failure::unavailable;
        QTest::newRow("hang") << FakeFirestore::Failure::hang;
    }

    void resultFailures()
    {
        QFETCH(FakeFirestore::Failure, failure);
        // Lets the hanging case run into its limit after 200 ms.
        FirebaseFirestore::setRequestLimitForTesting(std::chrono::milliseconds(200));
        m_firestore.failUnder(cloudResultsPath(), failure);
        seedResult("r1", {{"activity", "reading"}});

        LogCapture log;
        // By default a failed load turns into an empty list and one log line; with the flag set it
        // is logged and thrown.
        QVERIFY(awaitTask(StudentResultsCloudRepository::instance().loadRemoteResults(kCloudSlug)).isEmpty());
        // The pattern stops before the error code, which differs between the data rows.
        QCOMPARE(log.count("[student.cloud.results] load failed slug=kid: [cloud_firestore/"), 1);
        QVERIFY_THROWS_EXCEPTION(FirebaseException,
                                 awaitTask(StudentResultsCloudRepository::instance().loadRemoteResults(kCloudSlug, true)));
        // The capture keeps counting across both loads, so 2 means one line from each.
        QCOMPARE(log.count("[student.cloud.results] load failed slug=kid"), 2);
    }

    void noScopeResults()
    {
        awaitTask(m_session->clear());
        // With a result in place, an empty answer comes from the missing session and not from
        // missing data.
        seedResult("r1", {{"activity", "reading"}});
        LogCapture log;
        QVERIFY(awaitTask(StudentResultsCloudRepository::instance().loadRemoteResults(kCloudSlug)).isEmpty());
        QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(StudentResultsCloudRepository::instance().loadRemoteResults(kCloudSlug, true)));
        // Being signed out is not logged as a failed load, even where it throws.
        QCOMPARE(log.count("load failed"), 0);
        QCOMPARE(firestoreRequests(), 0);
    }

    // The gateway and the Firestore document may both offer settings with a time. The later one
    // wins, a tie goes to the document, and a side without settings does not take part.
    void settingsSnapshots_data()
    {
        QTest::addColumn<QJsonObject>("gateway");
        QTest::addColumn<QVariantMap>("document");
        QTest::addColumn<QString>("winner");
        QTest::addColumn<qint64>("updatedAtMs");

        const QJsonObject gatewayMap{{"story", "G"}};
        const QVariantMap documentMap{{"story", "D"}};
        QTest::newRow("equal times: document")
            << QJsonObject{{"settings", gatewayMap}, {"updatedAtMs", 1000}}
            << QVariantMap{{"settings", documentMap}, {"updatedAtMs", 1000}} << "D" << qint64(1000);
        QTest::newRow("newer gateway")
            << QJsonObject{{"settings", gatewayMap}, {"updatedAtMs", 5}} << QVariantMap{{"settings", documentMap}, {"updatedAtMs", 0}}
            << "G" << qint64(5);
        // A time stored as text counts after trimming, so " 42 " becomes 42.
        QTest::newRow("text time") << QJsonObject() << QVariantMap{{"settings", documentMap}, {"updatedAtMs", " 42 "}} << "D"
                                   << qint64(42);
        // 41.6 rounds to 42 and beats 41. Cut down to 41 it would tie and the document would still
        // win, so it is the reported time that proves the rounding.
        QTest::newRow("real time rounded")
            << QJsonObject{{"settings", gatewayMap}, {"updatedAtMs", 41}}
            << QVariantMap{{"settings", documentMap}, {"updatedAtMs", 41.6}} << "D" << qint64(42);
        // Without updatedAtMs the time stamp in updatedAt is used, down to the millisecond.
        QTest::newRow("time stamp only")
            << QJsonObject()
            << QVariantMap{{"settings", documentMap}, {"updatedAt", QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC)}}
            << "D" << qint64(1700000000123);
        // The document's time of 99 is later, but it has no settings to offer, so the gateway wins
        // with 1.
        QTest::newRow("document without settings")
            << QJsonObject{{"settings", gatewayMap}, {"updatedAtMs", 1}} << QVariantMap{{"updatedAtMs", 99}} << "G" << qint64(1);
        // An empty map counts as no settings. The expected time of 0 is not compared, since the
        // test returns once there is no snapshot.
        QTest::newRow("empty gateway map") << QJsonObject{{"settings", QJsonObject()}, {"updatedAtMs", 9}} << QVariantMap()
                                           << QString() << qint64(0);
    }

    void settingsSnapshots()
    {
        QFETCH(QJsonObject, gateway);
        QFETCH(QVariantMap, document);
        QFETCH(QString, winner);
        QFETCH(qint64, updatedAtMs);
        gatewaySettings(gateway);
        // An empty map stands for a document that does not exist, not for one without fields.
        if (!document.isEmpty())
            seedSettings(document);

        const auto snapshot = awaitTask(StudentSettingsCloudRepository::instance().loadSnapshot(kCloudSlug));
        QCOMPARE(snapshot.has_value(), !winner.isEmpty());
        // load() must make the same choice as loadSnapshot(), without the time.
        const auto settings = awaitTask(StudentSettingsCloudRepository::instance().load(kCloudSlug));
        QCOMPARE(settings.has_value(), !winner.isEmpty());
        // Beyond this point both optionals are read, which needs them to hold a value.
        if (!snapshot)
            return;
        QCOMPARE(snapshot->settings.value("story").toString(), winner);
        QCOMPARE(snapshot->updatedAtMs, updatedAtMs);
        QCOMPARE(settings->value("story").toString(), winner);
    }

    void settingsFallBackToTheGateway()
    {
        gatewaySettings({{"settings", QJsonObject{{"story", "G"}}}, {"updatedAtMs", 5}});
        // The document is newer, 900 against 5, and would win if it could be read. An answer of
        // "G" therefore proves the fallback.
        seedSettings({{"settings", QVariantMap{{"story", "D"}}}, {"updatedAtMs", 900}});
        m_firestore.failUnder(cloudSettingsPath(), FakeFirestore::Failure::unavailable);
        LogCapture log;
        auto snapshot = awaitTask(StudentSettingsCloudRepository::instance().loadSnapshot(kCloudSlug));
        QVERIFY(snapshot);
        QCOMPARE(snapshot->settings.value("story").toString(), "G");
        QCOMPARE(log.count("[student.cloud.settings] load failed slug=kid: [cloud_firestore/unavailable]"), 1);

        m_firestore.clear();
        // Seeded again after the clear, so that it is the signed-out session and not missing data
        // that keeps the document out.
        seedSettings({{"settings", QVariantMap{{"story", "D"}}}, {"updatedAtMs", 900}});
        awaitTask(m_session->clear());
        // The failed read above may already have been counted, so the check is for no further
        // request rather than for 0.
        const int before = firestoreRequests();
        snapshot = awaitTask(StudentSettingsCloudRepository::instance().loadSnapshot(kCloudSlug));
        QVERIFY(snapshot);
        QCOMPARE(snapshot->settings.value("story").toString(), "G");
        QCOMPARE(firestoreRequests(), before);
    }

    void homeRows()
    {
        // Without reportRows a task gives a single lesson_done row, put together from the task and
        // its result. A payload of the wrong type must not prevent that.
        const QJsonObject bare{{"id", "a1"},
                               {"title", "Ant Hill"},
                               {"student_slug", "kid"},
                               {"completed_at", "2024-05-02T09:00:00Z"},
                               {"result", QJsonObject{{"allStepsDone", false}, {"lessonAccuracyPercent", 75}, {"readingWpm", 90}}},
                               {"payload", "not a map"}};
        const QList<QVariantMap> rows = buildHomeTaskResultRows(bare);
        QCOMPARE(rows.size(), 1);
        const QVariantMap row = rows.first();
        // Row ids are "remote:", the task id and the row's index. Without a sessionId in the
        // result, the session id is the same text without the index.
        QCOMPARE(row.value("id").toString(), "remote:a1:0");
        QCOMPARE(row.value("type").toString(), "lesson_done");
        QCOMPARE(row.value("session_id").toString(), "remote:a1");
        // allStepsDone is false here, which gives "partial"; the second task lacks the flag and
        // counts as "completed".
        QCOMPARE(row.value("lesson_status").toString(), "partial");
        QCOMPARE(row.value("lesson_context").toString(), "home");
        QCOMPARE(row.value("story").toString(), "Ant Hill");
        QCOMPARE(row.value("story_label").toString(), "Ant Hill");
        QCOMPARE(row.value("date_taken").toString(), "2024-05-02T09:00:00Z");
        QCOMPARE(row.value("lesson_completed_at").toString(), "2024-05-02T09:00:00Z");
        QCOMPARE(row.value("score").toInt(), 75);
        QCOMPARE(row.value("wpm").toInt(), 90);
        QCOMPARE(row.value("reading_wpm").toInt(), 90);
        QCOMPARE(row.value("student_slug").toString(), "kid");
        QCOMPARE(row.value("source").toString(), "remote_home_task");
        QCOMPARE(row.value("is_remote").toBool(), true);
        QCOMPARE(row.value("remote_assignment_id").toString(), "a1");

        // This task has no id of its own, so "remote" takes its place and the row ids start with
        // "remote:remote:".
        const QJsonObject reported{
            {"result", QJsonObject{{"completedAt", "2024-05-03"},
                                   {"sessionId", "sess"},
                                   {"studentSlug", "kid"},
                                   {"sectionStatusSummary", QJsonArray{"reading", "spelling"}},
                                   {"reportRows", QJsonArray{QJsonObject{{"type", "reading"}, {"date_taken", "2024-04-30"}},
                                                             "dropped", QJsonObject{{"type", "spelling"}}}}}}};
        const QList<QVariantMap> reportRows = buildHomeTaskResultRows(reported);
        // The text entry between the two objects is skipped and does not use up an index, so the
        // ids end in 0 and 1, not 0 and 2.
        QCOMPARE(cloudIdsOf(reportRows, "id"), (QStringList{"remote:remote:0", "remote:remote:1"}));
        // A row keeps its own date; the one without a date takes completedAt from the result.
        QCOMPARE(cloudIdsOf(reportRows, "date_taken"), (QStringList{"2024-04-30", "2024-05-03"}));
        QCOMPARE(cloudIdsOf(reportRows, "session_id"), (QStringList{"sess", "sess"}));
        QCOMPARE(cloudIdsOf(reportRows, "lesson_status"), (QStringList{"completed", "completed"}));
        // The list of sections is carried as compact JSON text inside the row.
        QCOMPARE(reportRows.at(1).value("lesson_sections_json").toString(), "[\"reading\",\"spelling\"]");
        QCOMPARE(reportRows.at(1).value("student_slug").toString(), "kid");
    }

    void homeResultsLoad()
    {
        m_backend.overrideRoute("GET", QStringLiteral("/v1/app/catchup-assignments"),
                                FakeReply::json(QJsonArray{QJsonObject{{"id", "b"}}, QJsonObject{{"id", "a"}}}));
        const QList<QVariantMap> rows = awaitTask(loadCompletedHomeResults(kCloudSlug));
        // The rows keep the order of the gateway's answer, "b" before "a", with no sorting by id.
        QCOMPARE(cloudIdsOf(rows, "id"), (QStringList{"remote:b:0", "remote:a:0"}));
        const FakeRequest request = m_backend.lastRequest();
        QCOMPARE(request.query.queryItemValue("studentSlug"), kCloudSlug);
        QCOMPARE(request.query.queryItemValue("status"), "completed");

        m_backend.overrideRoute("GET", QStringLiteral("/v1/app/catchup-assignments"), FakeReply::json(QJsonObject(), 500));
        LogCapture log;
        // As with remote results, a failure gives an empty list unless the flag asks for an
        // exception, but here no "student.cloud" line is logged.
        QVERIFY(awaitTask(loadCompletedHomeResults(kCloudSlug)).isEmpty());
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(loadCompletedHomeResults(kCloudSlug, true)));
        QCOMPARE(log.count("student.cloud"), 0);
    }

    // A written result reads back through the same repository.
    void syncedResultReadsBack()
    {
        // Checked first, so that a missing scope can be told apart from a failed write.
        QVERIFY(awaitTask(StudentCloudScopeResolver::resolve(kCloudSlug)));
        const bool written = awaitTask(StudentResultsCloudRepository::instance().syncResult(
            {{"student_slug", kCloudSlug}, {"type", "reading"}, {"session_id", "s1"}}));
        QVERIFY(written);
        const QList<QVariantMap> rows = awaitTask(StudentResultsCloudRepository::instance().loadRemoteResults(kCloudSlug));
        QCOMPARE(rows.size(), 1);
        // The session id must come back under the local key it was written with.
        QCOMPARE(rows.first().value("session_id").toString(), "s1");
    }
};

KESTROVA_GUILESS_TEST_MAIN(StudentCloudReadsTest)
#include "student_cloud_reads_test.moc"
