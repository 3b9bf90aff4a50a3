/*
 * Drives StudentResultsCloudRepository against a fake backend, Firebase and Firestore and checks
 * what ends up stored. The writing tests hand it a result row, wait on the task with awaitTask()
 * and read the documents back by path. Document ids are derived from the row itself, so
 * buildResultId() also tells the tests where to look. One shared m_cloud case is prepared once,
 * then started and stopped around each test, and its session decides whether a row lands under a
 * tenant, under an owner or nowhere.
 */
#include "student_cloud_case.h"
#include "data/database/result_rows.h"

#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "local/fake_firebase.h"
#include "local/fake_firestore.h"
#include "log_capture.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "backend/auth/device_id_service.h"
#include "core/app_config.h"
#include "core/clock.h"
#include "features/records/student_sync/student_results_cloud_repository.h"
#include "platform/firebase/firebase_auth.h"
#include "platform/firebase/firebase_firestore.h"
#include "platform/firebase/firebase_firestore_codec.h"
#include "platform/secure_storage.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <memory>

namespace {

// Segments alternate between collection and document, so appending two more names a document one
// level further down.
const QStringList kStudentDoc{QStringLiteral("tenants"), QStringLiteral("t1"), QStringLiteral("students"), QStringLiteral("kid")};

// Values in extra replace the defaults of the same name. With the defaults, 8 correct of 10 give
// an accuracy of 80, which happens to equal the score.
QVariantMap resultRow(const QVariantMap &extra = {})
{
    QVariantMap row{{"student_slug", "kid"}, {"session_id", "s1"}, {"type", "reading"}, {"score", 80},
                    {"total_questions", 10},  {"correct_answers", 8}, {"date_taken", "2024-05-01T10:00:00"}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name without that ending.
class StudentCloudResultsTest : public QObject
{
    Q_OBJECT

    StudentCloudCase m_cloud;
    // These references point into m_cloud, which must stay declared above them because members are
    // initialised in declaration order.
    FakeBackend &m_backend = m_cloud.backend;
    FakeFirebase &m_firebase = m_cloud.firebase;
    FakeFirestore &m_firestore = m_cloud.firestore;
    // A reference to the owning pointer itself, so a test that assigns a new manager also replaces
    // the one m_cloud holds.
    std::unique_ptr<SessionManager> &m_session = m_cloud.session;

    StudentResultsCloudRepository &repository() { return StudentResultsCloudRepository::instance(); }

    // Counts only requests to Firestore paths, so other traffic recorded by the fake backend does
    // not disturb a check for zero.
    int firestoreRequests() const
    {
        int count = 0;
        for (const FakeRequest &request : m_backend.requests())
            count += request.path.startsWith(QLatin1String("/v1/projects/")) ? 1 : 0;
        return count;
    }

    QVariantMap stored(const QStringList &segments) const { return m_cloud.stored(segments); }

    // Uses the repository's own id function, so it follows any change to the id scheme. Only the
    // literal ids in resultIds() notice such a change.
    QStringList resultDoc(const QVariantMap &row, const QStringList &studentDoc = kStudentDoc) const
    {
        return QStringList(studentDoc) << QStringLiteral("results") << StudentResultsCloudRepository::buildResultId(row);
    }

private Q_SLOTS:
    // A failure here makes Qt Test skip the remaining tests instead of running them on an
    // unprepared case.
    void initTestCase() { QVERIFY(m_cloud.prepare()); }
    void init() { m_cloud.start(QDateTime(QDate(2024, 5, 2), QTime(9, 30))); }
    void cleanup() { m_cloud.stop(); }

    void resultIds()
    {
        const QVariantMap reading = resultRow();
        const QString id = StudentResultsCloudRepository::buildResultId(reading);
        // The literal pins the id scheme: if the derivation changed, a row synced earlier would
        // land on a second document when sent again.
        QCOMPARE(id, "391fbd93-9657-5249-bec2-61953ea15bf3");
        // The type is part of the id, so two activities within one session keep separate
        // documents.
        QVERIFY(id != StudentResultsCloudRepository::buildResultId(resultRow({{"type", "comprehension"}})));
        // The type is read trimmed and lower-cased; other keys of the row do not matter.
        QCOMPARE(StudentResultsCloudRepository::buildResultId(resultRow({{"type", " Reading "}, {"wpm", 90}})), id);

        // Without a session id the row still gets a stable id, built from its other values.
        QVariantMap noSession = resultRow({{"story", "ANT"}, {"score", 80.0}});
        noSession.remove("session_id");
        QCOMPARE(StudentResultsCloudRepository::buildResultId(noSession), "8d1552ac-dc4f-5d90-8e84-6f0b45daaa01");
        QVariantMap wholeScore = noSession;
        wholeScore.insert("score", 80);
        // Here the variant type of the score counts: 80.0 and 80 are equal as numbers but give
        // different ids, so a row must keep its number types between syncs.
        QVERIFY(StudentResultsCloudRepository::buildResultId(noSession) != StudentResultsCloudRepository::buildResultId(wholeScore));
    }

    void modules_data()
    {
        QTest::addColumn<QVariant>("type");
        QTest::addColumn<QString>("module");
        // This text also contains "spelling", so the perceptual kinds have to win over the plain
        // ones.
        QTest::newRow("perceptual spelling") << QVariant("Perceptual Spelling Advanced") << "perceptual_spelling";
        QTest::newRow("perceptual reading") << QVariant("percept_reading") << "perceptual_reading";
        QTest::newRow("spelling") << QVariant("spelling_bee") << "spelling";
        QTest::newRow("comprehension") << QVariant("comp_quiz") << "comprehension";
        QTest::newRow("reading") << QVariant("reading") << "reading";
        QTest::newRow("eye") << QVariant("eye_kinetics_week") << "eye_kinetics";
        QTest::newRow("ticket") << QVariant("Ticket") << "ticket";
        // A type that matches no known kind becomes its own module name, trimmed and lower-cased.
        QTest::newRow("other") << QVariant("Lesson_Done ") << "lesson_done";
        QTest::newRow("empty") << QVariant("") << "unknown";
        QTest::newRow("absent") << QVariant() << "unknown";
    }

    void modules()
    {
        QFETCH(QVariant, type);
        QFETCH(QString, module);
        QCOMPARE(StudentResultsCloudRepository::moduleForType(type), module);
    }

    void documentsWritten_data()
    {
        QTest::addColumn<QVariantMap>("extra");
        QTest::addColumn<QVariant>("accuracy");
        QTest::newRow("numbers") << QVariantMap() << QVariant(80.0);
        // The score stays 80 in this row, so 70 can only come from the counts, 7 of 10, with the
        // total read from text.
        QTest::newRow("total as text") << QVariantMap{{"total_questions", "10"}, {"correct_answers", 7}} << QVariant(70.0);
        // A total of zero gives no accuracy at all rather than a division by zero or a misleading
        // 0.
        QTest::newRow("total zero") << QVariantMap{{"total_questions", 0}} << QVariant::fromValue(nullptr);
        // A count that cannot be read as a number also yields null, so it is not mistaken for zero
        // correct answers.
        QTest::newRow("unreadable") << QVariantMap{{"correct_answers", "many"}} << QVariant::fromValue(nullptr);
    }

    void documentsWritten()
    {
        QFETCH(QVariantMap, extra);
        QFETCH(QVariant, accuracy);
        const QVariantMap row = resultRow(extra);
        QVERIFY(awaitTask(repository().syncResult(row)));

        // The learner document is written along with the result and carries the scope; a tenant
        // scope leaves ownerUid null.
        const QVariantMap student = stored(kStudentDoc);
        QCOMPARE(student.value("scopeType").toString(), "tenant");
        QCOMPARE(student.value("tenantId").toString(), "t1");
        QCOMPARE(student.value("centreId").toString(), "c1");
        QVERIFY(student.value("ownerUid").isNull());
        QCOMPARE(student.value("updatedAt").typeId(), QMetaType::QDateTime);
        // Exact equality works only while the test clock stands still between the write and this
        // line.
        QCOMPARE(student.value("updatedAtMs").toLongLong(), Clock::nowMs());

        const QVariantMap result = stored(resultDoc(row));
        QCOMPARE(result.value("resultId").toString(), StudentResultsCloudRepository::buildResultId(row));
        QCOMPARE(result.value("module").toString(), "reading");
        QCOMPARE(result.value("activity").toString(), "reading");
        if (accuracy.isNull())
            QVERIFY(result.value("accuracy").isNull());
        else
            QCOMPARE(result.value("accuracy").toDouble(), accuracy.toDouble());
        QCOMPARE(result.value("completedAt").toString(), "2024-05-01T10:00:00");
        QCOMPARE(result.value("createdAt").typeId(), QMetaType::QDateTime);
        QCOMPARE(result.value("updatedAt").typeId(), QMetaType::QDateTime);
        QCOMPARE(result.value("deviceId").toString(), DeviceIdService::getDeviceId());
        QVERIFY(result.value("appVersion").isNull());
        QVERIFY(result.value("durationMs").isNull());
        // The payload keeps the row under its original keys, next to the renamed fields of the
        // document.
        QCOMPARE(result.value("rawPayload").toMap().value("session_id").toString(), "s1");

        // The same row again lands on the same document.
        QVERIFY(awaitTask(repository().syncResult(row)));
        // A result path has six segments with "results" at index 4, as in
        // tenants/t1/students/kid/results/id, so the four-segment learner document is not counted.
        int results = 0;
        for (const QStringList &path : m_firestore.documentPaths())
            results += path.size() == 6 && path.at(4) == QLatin1String("results") ? 1 : 0;
        QCOMPARE(results, 1);
    }

    // The date is optional: the id can be built without it, and completedAt stays null instead of
    // borrowing the current time.
    void rowWithoutDateStillSyncs()
    {
        QVariantMap row = resultRow();
        row.remove("date_taken");
        QVERIFY(awaitTask(repository().syncResult(row)));
        const QVariantMap result = stored(resultDoc(row));
        QCOMPARE(result.value("dateTaken").toString(), QString());
        QVERIFY(result.value("completedAt").isNull());
    }

    void familySessionWritesUnderOwner()
    {
        // The assignment destroys the previous manager, so the runtime has to be bound to the new
        // one before the repository is used.
        m_session = std::make_unique<SessionManager>(SessionStorage());
        AppSession session;
        session.userId = QStringLiteral("fam-1");
        session.role = UserRole::parent;
        session.signedIn = true;
        awaitTask(m_session->applyGatewaySession(session, std::nullopt));
        SessionRuntime::bind(m_session.get());
        // The cloud identity signed in: its uid owns the learner documents and signs the requests.
        m_firebase.addAccount(QStringLiteral("p@family.test"), QStringLiteral("pw-parent"));
        QVERIFY(awaitTask(FirebaseAuth::instance().signInWithEmailAndPassword(QStringLiteral("p@family.test"), QStringLiteral("pw-parent"))));
        // The path uses this uid and not the session's userId "fam-1"; the two identify the same
        // parent in different systems.
        const QString uid = m_firebase.account(QStringLiteral("p@family.test")).uid;
        QVERIFY(!uid.isEmpty());

        const QVariantMap row = resultRow();
        QVERIFY(awaitTask(repository().syncResult(row)));
        const QStringList ownerDoc{"owners", uid, "students", "kid"};
        const QVariantMap student = stored(ownerDoc);
        QCOMPARE(student.value("scopeType").toString(), "owner");
        QCOMPARE(student.value("ownerUid").toString(), uid);
        QVERIFY(student.value("tenantId").isNull());
        QCOMPARE(stored(resultDoc(row, ownerDoc)).value("updatedBy").toString(), uid);
        // An owner scope must leave the tenant branch untouched, or the learner would exist in two
        // places.
        QVERIFY(!m_firestore.hasDocument(kStudentDoc));
    }

    void refusedResultKeepsLearnerDocument()
    {
        LogCapture log;
        // The refusal covers only paths below the results collection, so the learner document
        // above it is still accepted.
        m_firestore.failUnder(QStringList(kStudentDoc) << "results", FakeFirestore::Failure::permissionDenied);
        QVERIFY(!awaitTask(repository().syncResult(resultRow())));
        QVERIFY(m_firestore.hasDocument(kStudentDoc));
        QCOMPARE(log.count("[student.cloud.results] sync failed slug=kid: "), 1);
        // The row's values stay out of the log.
        QVERIFY(!log.contains("2024-05-01T10:00:00"));
    }

    void nothingSentWithoutScope_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<bool>("logged");
        // A usable slug, so only the missing session can stop this sync. It is also the only case
        // that ends without a log line because of the session.
        QTest::newRow("signed out") << "kid" << false;
        // A slash would split the slug into extra path segments, and ".." is not allowed as a
        // Firestore document id; both are reported as failures, while a blank slug is passed over
        // quietly.
        QTest::newRow("slash") << "a/b" << true;
        QTest::newRow("dot dot") << ".." << true;
        QTest::newRow("blank") << "  " << false;
    }

    void nothingSentWithoutScope()
    {
        QFETCH(QString, slug);
        QFETCH(bool, logged);
        // The slug "kid" doubles as the marker for the signed-out case; the other rows keep their
        // session, so the slug alone stops them.
        if (slug == QLatin1String("kid"))
            awaitTask(m_session->clear());
        // Capturing starts after the sign-out, so messages from clearing the session are not
        // counted.
        LogCapture log;
        QVERIFY(!awaitTask(repository().syncResult(resultRow({{"student_slug", slug}}))));
        QCOMPARE(firestoreRequests(), 0);
        QCOMPARE(log.contains("[student.cloud.results] sync failed"), logged);
    }

    void savedRowReachesCloudAndSnapshot()
    {
        DatabaseFixture database;
        const QVariantMap row = resultRow({{"story", "ANT"}});
        awaitTask(ResultRows::insertResult(row));
        const QStringList snapshot = QStringList(kStudentDoc) << "reportCards" << "current";
        // The cloud work goes on after insertResult() has finished, so the test polls for the
        // snapshot, for up to 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(m_firestore.hasDocument(snapshot), 20000);
        // Checked without further waiting: once the snapshot exists, the result it summarises must
        // already be stored.
        QCOMPARE(m_firestore.documentPaths().count(resultDoc(row)), 1);
        const QVariantMap summary = stored(snapshot).value("summary").toMap();
        QCOMPARE(summary.value("totalResults").toInt(), 1);
        QCOMPARE(stored(snapshot).value("latestResults").toList().size(), 1);
    }
};

// The class with Q_OBJECT lives in a .cpp file, so the moc output has to be included after it for
// the test to link.
KESTROVA_GUILESS_TEST_MAIN(StudentCloudResultsTest)
#include "student_cloud_results_test.moc"
