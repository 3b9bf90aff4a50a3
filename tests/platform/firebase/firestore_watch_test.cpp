/*
 * Runs FirestoreWatch against a local fake of Firestore and checks when its changed and failed
 * signals fire. A test seeds documents straight into the fake, lets a watch poll it, and compares
 * the number of signals a spy has collected. The request log of the shared backend serves as the
 * clock: once further reads have arrived, an unchanged signal count shows that the watch looked
 * again and stayed silent. Before a test runs, the fakes are cleared, the app configuration is
 * pointed at them, and only then is Firebase initialised.
 */
#include "await_task.h"
#include "local/fake_backend.h"
#include "local/fake_firebase.h"
#include "local/fake_firestore.h"
#include "test_environment.h"

#include "core/app_config.h"
#include "platform/firebase/firebase_app.h"
#include "platform/firebase/firebase_auth.h"
#include "platform/firebase/firebase_firestore.h"
#include "platform/firebase/firestore_watch.h"
#include "platform/secure_storage.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <chrono>

namespace {
// Short, so that waiting for several reads costs little time. The check after stop() waits four of
// these periods, 4 × 60 = 240 ms.
constexpr std::chrono::milliseconds kWatchPeriod{60};

// The fake is seeded with fields in Firestore's typed JSON form, where a value is wrapped in an
// object naming its type: text("1") gives {"stringValue": "1"}.
QJsonObject text(const QString &value)
{
    return QJsonObject{{"stringValue", value}};
}
} // namespace

// Watching a document, a collection and an equality query of the fake Firestore by polling.
class FirestoreWatchTest : public QObject
{
    Q_OBJECT

    FakeBackend m_backend;
    // Both fakes are built from m_backend, so it has to stay declared above them: members are
    // constructed in declaration order and destroyed in reverse.
    FakeFirebase m_firebase{m_backend};
    FakeFirestore m_firestore{m_backend};

    // Goes by the path prefix, because the sign-in and token addresses are served by the same
    // backend and must not count as Firestore traffic. The method is not looked at, so a write or
    // delete under the prefix counts too.
    int firestoreRequests() const
    {
        int count = 0;
        for (const FakeRequest &request : m_backend.requests()) {
            if (request.path.startsWith(QLatin1String("/v1/projects/")))
                ++count;
        }
        return count;
    }

    // Reads never overlap: once `reads` more have arrived, all but the last have been answered.
    bool waitReads(int reads)
    {
        // The target is fixed before waiting starts. With 5 requests logged and reads at 2 it
        // becomes 7. If it is not reached within 5 seconds the result is false, which the callers
        // turn into a test failure.
        const int target = firestoreRequests() + reads;
        return QTest::qWaitFor([this, target] { return firestoreRequests() >= target; }, 5000);
    }

private Q_SLOTS:
    // Written once for the whole class; init() then hands the file's path to the configuration
    // before each test.
    void initTestCase()
    {
        QVERIFY(FakeFirestore::writeFirebaseConfig());
    }

    void init()
    {
        m_backend.reset();
        m_firebase.clear();
        m_firestore.clear();
        // Starts from the current values and replaces the Firebase settings alone, so the rest of
        // the configuration stays as it was.
        AppConfig::Values values = AppConfig::values();
        values.firestoreBase = m_firestore.baseUrl();
        values.firebaseAuthBase = m_backend.baseUrl().toString();
        values.firebaseTokenBase = m_backend.url(QStringLiteral("/securetoken"));
        values.firebaseWebApiKey = FakeFirebase::kApiKey;
        values.firebaseConfigPath = FakeFirestore::firebaseConfigPath();
        AppConfig::setForTesting(values);
        // These resets come after setForTesting, so that the app and the Firestore instance are
        // set up again with the fake addresses already in place.
        FirebaseApp::resetForTesting();
        FirebaseApp::initializeApp();
        FirebaseFirestore::resetForTesting();
        // The signed-in user is kept in secure storage, outside the fakes cleared above, so it has
        // to be removed separately or it could carry over into the next test.
        awaitTask(SecureStorage().remove(FirebaseAuth::kCurrentUserKey));
    }

    // Takes one document through first sight, new content and deletion, expecting one signal for
    // each step and none for the reads in between.
    void aDocumentWatchTellsChangesOnly()
    {
        const QStringList path{"tenants", "t1", "scheduleDayStates", "c1__2025-03-10"};
        // The update time is given explicitly. The second seed moves it from 8:00 to 8:01 along
        // with the value, so the two versions differ in both.
        m_firestore.seedDocument(path, {{"v", text("1")}}, QDateTime(QDate(2025, 3, 10), QTime(8, 0), Qt::UTC));
        std::unique_ptr<FirestoreWatch> watch(FirestoreWatch::document(path, kWatchPeriod));
        // The spy is attached before start(), so that it cannot miss the signal of the first read.
        QSignalSpy changed(watch.get(), &FirestoreWatch::changed);
        watch->start();
        // A watch begun with start() knows no earlier state, so its first read already counts as a
        // change.
        QTRY_COMPARE(changed.size(), 1);
        // Reads without a change say nothing.
        QVERIFY(waitReads(2));
        QCOMPARE(changed.size(), 1);
        m_firestore.seedDocument(path, {{"v", text("2")}}, QDateTime(QDate(2025, 3, 10), QTime(8, 1), Qt::UTC));
        QTRY_COMPARE(changed.size(), 2);
        // Two more reads show that the new version is told once, not again at every poll that
        // finds it.
        QVERIFY(waitReads(2));
        QCOMPARE(changed.size(), 2);
        // A deleted document is a change too.
        awaitTask(FirebaseFirestore::instance().deleteDocument(path));
        QTRY_COMPARE(changed.size(), 3);

        watch->stop();
        QVERIFY(!watch->isRunning());
        // Counted after stop(). A watch that went on polling would have time for about four more
        // reads in the 240 ms below, so an allowance of one still tells the two cases apart.
        const int after = firestoreRequests();
        // A read already on its way may still arrive; none starts after it.
        QTest::qWait(int(kWatchPeriod.count()) * 4);
        QVERIFY(firestoreRequests() <= after + 1);
    }

    // Checks a direct query and a watch with the same two filters, so that both are held to the
    // same meaning of a match.
    void aQueryMatchesEveryFilter()
    {
        const QStringList entries{"tenants", "t1", "scheduleEntries"};
        // Only e1 meets both filters. The centre alone would let e1 and e2 through and the day
        // alone e1 and e3, so a result of one document proves that the filters are combined.
        m_firestore.seedDocument(entries + QStringList{"e1"}, {{"centreId", text("c1")}, {"day", text("2025-03-10")}});
        m_firestore.seedDocument(entries + QStringList{"e2"}, {{"centreId", text("c1")}, {"day", text("2025-03-11")}});
        m_firestore.seedDocument(entries + QStringList{"e3"}, {{"centreId", text("c2")}, {"day", text("2025-03-10")}});
        const QList<FirestoreDocument> found = awaitTask(FirebaseFirestore::instance().runQuery(
            {"tenants", "t1"}, "scheduleEntries", {{"centreId", "c1"}, {"day", "2025-03-10"}}));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().id, QStringLiteral("e1"));

        std::unique_ptr<FirestoreWatch> watch(FirestoreWatch::query({"tenants", "t1"}, "scheduleEntries",
                                                                    {{"centreId", "c1"}, {"day", "2025-03-10"}}, kWatchPeriod));
        QSignalSpy changed(watch.get(), &FirestoreWatch::changed);
        watch->start();
        QTRY_COMPARE(changed.size(), 1);
        // A document outside the filters changes nothing.
        m_firestore.seedDocument(entries + QStringList{"e4"}, {{"centreId", text("c1")}, {"day", text("2025-03-12")}});
        QVERIFY(waitReads(2));
        QCOMPARE(changed.size(), 1);
        // This one meets both filters, so the result grows from e1 to e1 and e5, and the watch has
        // to tell it.
        m_firestore.seedDocument(entries + QStringList{"e5"}, {{"centreId", text("c1")}, {"day", text("2025-03-10")}});
        QTRY_COMPARE(changed.size(), 2);
    }

    // Covers the other way to begin a watch: the caller has run the query already and hands over
    // the result, so the watch compares its first read with that instead of reporting it.
    void aQueryWatchStartedFromKnownDocumentsReadsNamesOnly()
    {
        const QStringList entries{"tenants", "t1", "students"};
        m_firestore.seedDocument(entries + QStringList{"ana"}, {{"centreId", text("c1")}, {"name", text("Ana")}},
                                 QDateTime(QDate(2025, 3, 10), QTime(8, 0), Qt::UTC));
        const QList<FirestoreDocument> known =
            awaitTask(FirebaseFirestore::instance().runQuery({"tenants", "t1"}, "students", {{"centreId", "c1"}}));
        QCOMPARE(known.size(), 1);

        std::unique_ptr<FirestoreWatch> watch(
            FirestoreWatch::query({"tenants", "t1"}, "students", {{"centreId", "c1"}}, kWatchPeriod));
        QSignalSpy changed(watch.get(), &FirestoreWatch::changed);
        watch->startFrom(known);
        // What the caller already read is not told again.
        QVERIFY(waitReads(2));
        QCOMPARE(changed.size(), 0);
        // The last request is one of the watch's polls, because waitReads saw two arrive after
        // runQuery. It has to be inspected before runQueryNames below adds a request of its own.
        const QJsonObject asked = m_backend.lastRequest().json().toObject().value("structuredQuery").toObject();
        // __name__ is Firestore's name for the document's own key. Selecting it makes the poll ask
        // for document names rather than their fields.
        QCOMPARE(asked.value("select").toObject().value("fields").toArray().first().toObject().value("fieldPath").toString(),
                 QStringLiteral("__name__"));
        const QList<FirestoreDocument> names =
            awaitTask(FirebaseFirestore::instance().runQueryNames({"tenants", "t1"}, "students", {{"centreId", "c1"}}));
        QCOMPARE(names.size(), 1);
        QCOMPARE(names.first().id, QStringLiteral("ana"));
        QVERIFY(names.first().data.isEmpty());
        // A names-only answer still carries the update time, which gives the watch something to
        // compare although the fields are left out.
        QCOMPARE(names.first().updateTime, known.first().updateTime);

        // A field changed in the cloud moves the update time: that is a change.
        m_firestore.seedDocument(entries + QStringList{"ana"}, {{"centreId", text("c1")}, {"name", text("Anna")}},
                                 QDateTime(QDate(2025, 3, 10), QTime(8, 5), Qt::UTC));
        QTRY_COMPARE(changed.size(), 1);
    }

    // Covers two ways to fail, one decided by the server and one by the path itself. Both are
    // reported through the failed signal.
    void aRefusedReadFailsAndStops()
    {
        const QStringList patterns{"tenants", "t1", "centres", "c1", "weeklyRosterPatterns"};
        // The refusal is set for everything under "tenants", which includes the roster patterns
        // path watched here.
        m_firestore.failUnder({"tenants"}, FakeFirestore::Failure::permissionDenied);
        std::unique_ptr<FirestoreWatch> watch(FirestoreWatch::collection(patterns, kWatchPeriod));
        QSignalSpy failed(watch.get(), &FirestoreWatch::failed);
        watch->start();
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(failed.first().first().toString().contains("permission-denied"));
        // The test has not called stop(); the watch ended its polling by itself after the refusal.
        QVERIFY(!watch->isRunning());

        // A path that cannot be one fails before any request.
        const int before = firestoreRequests();
        // The last segment holds a slash, the character that separates segments in a document
        // path. Creating the watch with it still works; the error comes as a signal after start(),
        // so the spy can be attached in between.
        std::unique_ptr<FirestoreWatch> bad(FirestoreWatch::document({"tenants", "t1", "scheduleDayStates", "a/b__x"}, kWatchPeriod));
        QSignalSpy badFailed(bad.get(), &FirestoreWatch::failed);
        bad->start();
        QTRY_COMPARE(badFailed.size(), 1);
        QVERIFY(badFailed.first().first().toString().contains("invalid-argument"));
        // The first watch has stopped by now, so its polls cannot disturb this exact comparison.
        QCOMPARE(firestoreRequests(), before);
    }
};

KESTROVA_GUILESS_TEST_MAIN(FirestoreWatchTest)

#include "firestore_watch_test.moc"
