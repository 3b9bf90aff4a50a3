/*
 * Checks how result rows become a learner's report card snapshot and how that snapshot reaches
 * Firestore and the local preferences. buildCurrentSnapshot() is tested on its own with a
 * hand-made scope, while the refresh calls take the scope from the session in m_cloud. The cloud
 * write runs in a transaction that reads the stored document first, and several tests interfere at
 * that point with foreign fields, an account change or a contended commit. The last argument of
 * the refresh calls decides whether a failure is thrown to the caller or only logged.
 */
#include "student_cloud_case.h"

#include "await_task.h"
#include "local/fake_backend.h"
#include "local/fake_firebase.h"
#include "local/fake_firestore.h"
#include "log_capture.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/app_config.h"
#include "core/app_exception.h"
#include "core/clock.h"
#include "features/records/student_sync/student_cloud_scope.h"
#include "features/records/student_sync/student_report_card_sync_repository.h"
#include "platform/firebase/firebase_auth.h"
#include "platform/firebase/firebase_firestore.h"
#include "platform/firebase/firebase_firestore_codec.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

#include <QJsonDocument>
#include <QTest>

#include <memory>

namespace {

// A single fixed document per learner, so each refresh targets the same place instead of adding a
// new snapshot.
const QStringList kSnapshotDoc{"tenants", "t1", "students", "kid", "reportCards", "current"};

// Filled in by hand so that snapshots can be built without a session. No owner is set, which is
// why ownerUid is expected to be null.
StudentCloudScope tenantScope()
{
    StudentCloudScope scope;
    scope.scopeType = QStringLiteral("tenant");
    scope.scopeId = QStringLiteral("t1");
    scope.studentSlug = QStringLiteral("kid");
    scope.updatedBy = QStringLiteral("u1");
    scope.centreId = QStringLiteral("c1");
    return scope;
}

// One comprehension result a day, the newest on 1 June.
QList<QVariantMap> dailyResults(int count)
{
    QList<QVariantMap> rows;
    for (int i = 0; i < count; ++i) {
        // Session s0 is the newest and each higher number is one day older, so s19 falls on 13
        // May.
        const QDateTime taken(QDate(2024, 6, 1).addDays(-i), QTime(10, 0));
        rows.append({{"student_slug", "kid"},
                     {"session_id", QStringLiteral("s%1").arg(i)},
                     {"type", i % 2 ? "Comprehension " : "reading"},
                     {"score", 70 + i},
                     {"date_taken", taken.toString(Qt::ISODate)}});
    }
    return rows;
}

} // namespace

class StudentReportCardSnapshotTest : public QObject
{
    Q_OBJECT

    StudentCloudCase m_cloud;
    // Bound to parts of m_cloud, so m_cloud has to remain the first of these members.
    FakeBackend &m_backend = m_cloud.backend;
    FakeFirestore &m_firestore = m_cloud.firestore;
    std::unique_ptr<SessionManager> &m_session = m_cloud.session;

    StudentReportCardSyncRepository &repository() { return StudentReportCardSyncRepository::instance(); }

    QVariantMap stored(const QStringList &segments) const { return m_cloud.stored(segments); }

    // Returns an empty map both when nothing is saved and when the text is not valid JSON, so
    // callers compare contents rather than test for presence.
    QVariantMap localCopy() const
    {
        const std::optional<QString> text = Preferences::instance().getString(QStringLiteral("student_report_card_current_kid"));
        return text ? QJsonDocument::fromJson(text->toUtf8()).toVariant().toMap() : QVariantMap();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_cloud.prepare()); }

    void init()
    {
        // The 250 milliseconds are deliberate input: they must survive into generatedAtIso.
        m_cloud.start(QDateTime(QDate(2024, 6, 2), QTime(8, 15, 30, 250)));
        // A copy left by an earlier test would let localCopy() find a snapshot that the current
        // test never wrote.
        Preferences::instance().remove(QStringLiteral("student_report_card_current_kid"));
    }

    void cleanup() { m_cloud.stop(); }

    void snapshotOfManyResults()
    {
        const QVariantMap snapshot = StudentReportCardSyncRepository::buildCurrentSnapshot(dailyResults(25), tenantScope(), "kid");
        // Pins the number of top-level fields, so adding or dropping one has to be matched here.
        QCOMPARE(snapshot.size(), 12);
        QCOMPARE(snapshot.value("summary").toMap().value("totalResults").toInt(), 25);
        const QVariantList latest = snapshot.value("latestResults").toList();
        // The list is capped at the 20 newest rows, s0 to s19, while totalResults still counts all
        // 25.
        QCOMPARE(latest.size(), 20);
        QCOMPARE(latest.first().toMap().value("session_id").toString(), "s0");
        QCOMPARE(latest.last().toMap().value("session_id").toString(), "s19");
        // Indexes 0 to 24 hold 13 even and 12 odd numbers, and "Comprehension " is counted under
        // its trimmed, lower-case name.
        QCOMPARE(snapshot.value("countsByType").toMap(), (QVariantMap{{"reading", 13}, {"comprehension", 12}}));
        QCOMPARE(snapshot.value("generatedAtIso").toString(), "2024-06-02T08:15:30.250");
        QCOMPARE(snapshot.value("generatedAtMs").toLongLong(), Clock::nowMs());
        QCOMPARE(snapshot.value("tenantId").toString(), "t1");
        QVERIFY(snapshot.value("ownerUid").isNull());
    }

    void countsAndEmptyLearner_data()
    {
        QTest::addColumn<QList<QVariantMap>>("rows");
        QTest::addColumn<int>("total");
        QTest::addColumn<QVariantMap>("counts");
        const QVariantMap reading{{"student_slug", "kid"}, {"session_id", "s1"}, {"type", "reading"}, {"wpm", 120},
                                  {"date_taken", "2024-06-01T10:00:00"}};
        // The changed session ids keep these rows apart; with the same session and type they could
        // be merged as duplicates.
        QVariantMap untyped = reading;
        untyped.remove("type");
        untyped.insert("session_id", "s2");
        QVariantMap blankType = reading;
        blankType.insert("type", " ");
        blankType.insert("session_id", "s3");
        QTest::newRow("none") << QList<QVariantMap>() << 0 << QVariantMap();
        // Rows are deduplicated by session and type before counting, so passing the same one twice
        // gives a total of 1, not 2.
        QTest::newRow("one session and type counts once") << QList<QVariantMap>{reading, reading} << 1 << QVariantMap{{"reading", 1}};
        // An absent type is counted as "unknown", but a blank one is trimmed to an empty key and
        // stays separate.
        QTest::newRow("missing and blank types")
            << QList<QVariantMap>{untyped, blankType} << 2 << QVariantMap{{"unknown", 1}, {"", 1}};
    }

    void countsAndEmptyLearner()
    {
        QFETCH(QList<QVariantMap>, rows);
        QFETCH(int, total);
        QFETCH(QVariantMap, counts);
        const QVariantMap snapshot = StudentReportCardSyncRepository::buildCurrentSnapshot(rows, tenantScope(), "kid");
        const QVariantMap summary = snapshot.value("summary").toMap();
        QCOMPARE(summary.value("totalResults").toInt(), total);
        QCOMPARE(snapshot.value("countsByType").toMap(), counts);
        QCOMPARE(snapshot.value("latestResults").toList().size(), total);
        // With no rows each metric is null rather than 0, so a missing measurement cannot be read
        // as a bad score. The metric name is passed as the message to show which one failed.
        if (total == 0) {
            for (const char *metric : {"readingWpm", "comprehensionScore", "spellingScore", "perceptReadingLpm", "perceptSpellingScore"})
                QVERIFY2(summary.value(metric).isNull(), metric);
        }
    }

    void rowsWrittenToCloudAndLocalCopy()
    {
        // Passing true makes a failed write throw here, instead of surfacing later as a puzzling
        // mismatch.
        awaitTask(repository().refreshSnapshotFromRows(dailyResults(3), "kid", true));
        const QVariantMap cloud = stored(kSnapshotDoc);
        QCOMPARE(cloud.value("generatedAt").typeId(), QMetaType::QDateTime);
        QCOMPARE(cloud.value("summary").toMap().value("totalResults").toInt(), 3);
        const QVariantMap local = localCopy();
        // The timestamp value belongs to the cloud document alone; the copy kept as JSON text goes
        // without it.
        QVERIFY(!local.contains("generatedAt"));
        QCOMPARE(local.value("latestResults").toList().size(), 3);
        QCOMPARE(local.value("studentSlug").toString(), "kid");
    }

    void foreignStoredFieldLeavesSummaryAlone()
    {
        // The stored document has one field, "notes", that is not part of a summary, which marks
        // it as holding something the sync must not overwrite.
        m_firestore.seedDocument(kSnapshotDoc, FirestoreCodec::encodeFields({{"notes", "kept"}, {"schemaVersion", 1}}));
        // A foreign field in the stored document gives false, whereas a foreign field in the data
        // to be written throws.
        QVERIFY(!awaitTask(writeEducationalSummary(FirebaseFirestore::instance(), kSnapshotDoc, {{"schemaVersion", 1}})));
        // Nothing is thrown even with true, so the skipped cloud write does not count as a
        // failure, and the local copy is still updated with both rows.
        awaitTask(repository().refreshSnapshotFromRows(dailyResults(2), "kid", true));
        QCOMPARE(stored(kSnapshotDoc), (QVariantMap{{"notes", "kept"}, {"schemaVersion", 1}}));
        QCOMPARE(m_firestore.commitsApplied(), 0);
        QCOMPARE(localCopy().value("summary").toMap().value("totalResults").toInt(), 2);
    }

    void foreignDataFieldFailsBeforeAnyRead()
    {
        // The data is checked before any request goes out, so the request count must be the same
        // afterwards.
        const int before = m_backend.requests().size();
        try {
            awaitTask(writeEducationalSummary(FirebaseFirestore::instance(), kSnapshotDoc, {{"schemaVersion", 1}, {"notes", "x"}}));
            QFAIL("no error");
        } catch (const ArgumentError &error) {
            QCOMPARE(error.message(), "Unexpected educational summary fields.");
        }
        QCOMPARE(m_backend.requests().size(), before);
    }

    void accountChangeDuringReadWritesNothing()
    {
        // The read inside the transaction carries a "transaction" query item. Reacting to it
        // changes the account after the transaction has begun but before its commit, the moment
        // when a snapshot could be written for the wrong account.
        const auto connection = connect(&m_backend, &FakeBackend::requestReceived, this, [this] {
            if (m_backend.lastRequest().query.hasQueryItem("transaction"))
                SessionScopeChanges::sessionChanged(false);
        });
        // Open across both refreshes, so the single log line expected at the end also shows that
        // the rethrown failure did not log it.
        LogCapture log;
        try {
            awaitTask(repository().refreshSnapshotFromRows(dailyResults(2), "kid", true));
            QFAIL("no error");
        } catch (const SessionChangedError &) {
        }
        // The handler must go before the session is changed back, or it would act on later
        // requests too.
        disconnect(connection);
        QVERIFY(!m_firestore.hasDocument(kSnapshotDoc));
        QCOMPARE(m_firestore.commitsApplied(), 0);

        // Without rethrowing the same failure is only logged.
        SessionScopeChanges::sessionChanged(true);
        const auto again = connect(&m_backend, &FakeBackend::requestReceived, this, [this] {
            if (m_backend.lastRequest().query.hasQueryItem("transaction"))
                SessionScopeChanges::sessionChanged(false);
        });
        awaitTask(repository().refreshSnapshotFromRows(dailyResults(2), "kid"));
        disconnect(again);
        QCOMPARE(log.count("[student.cloud.reportCard] save snapshot failed slug=kid: "), 1);
        // The handler last reported false, and this state is reached through static calls, so it
        // is set back before other tests run.
        SessionScopeChanges::sessionChanged(true);
    }

    void contendedCommitWritesOnce()
    {
        // The first commit is refused. The retry opens a new transaction and reads again, which
        // gives two begun but only one applied.
        m_firestore.contendedCommits = 1;
        awaitTask(repository().refreshSnapshotFromRows(dailyResults(2), "kid", true));
        QCOMPARE(m_firestore.transactionsBegun(), 2);
        QCOMPARE(m_firestore.commitsApplied(), 1);
        QCOMPARE(stored(kSnapshotDoc).value("summary").toMap().value("totalResults").toInt(), 2);
    }

    void remoteRefreshReadsResults()
    {
        const QStringList results{"tenants", "t1", "students", "kid", "results"};
        // This result carries its original row in rawPayload, and that row is used as it stands,
        // with its four keys.
        m_firestore.seedDocument(QStringList(results) << "r1",
                                 FirestoreCodec::encodeFields({{"rawPayload", QVariantMap{{"student_slug", "kid"}, {"type", "reading"},
                                                                                          {"session_id", "a"}, {"date_taken", "2024-06-01"}}}}));
        // Without rawPayload the row is rebuilt from the document's own fields, with activity
        // serving as the type.
        m_firestore.seedDocument(QStringList(results) << "r2",
                                 FirestoreCodec::encodeFields({{"studentSlug", "kid"}, {"activity", "spelling"}, {"sessionId", "b"},
                                                               {"dateTaken", "2024-05-01"}, {"score", 90}}));
        awaitTask(repository().refreshSnapshotFromRemote("kid", true));
        const QVariantMap cloud = stored(kSnapshotDoc);
        QCOMPARE(cloud.value("countsByType").toMap(), (QVariantMap{{"reading", 1}, {"spelling", 1}}));
        // The list is sorted newest first, so the May result comes last. Its row has nine keys
        // although the document stores five fields, since the rebuilt row has a fixed shape.
        const QVariantMap rebuilt = cloud.value("latestResults").toList().last().toMap();
        QCOMPARE(rebuilt.size(), 9);
        QCOMPARE(rebuilt.value("score").toInt(), 90);
        QCOMPARE(cloud.value("latestResults").toList().first().toMap().size(), 4);
    }

    void noScope()
    {
        awaitTask(m_session->clear());
        // Without the last argument a missing scope is not an error for the caller, so this call
        // simply has to return.
        awaitTask(repository().refreshSnapshotFromRows(dailyResults(1), "kid"));
        // Both entry points must report the missing scope in the same way, whether the rows are
        // passed in or read from the cloud.
        for (bool fromRemote : {false, true}) {
            try {
                if (fromRemote)
                    awaitTask(repository().refreshSnapshotFromRemote("kid", true));
                else
                    awaitTask(repository().refreshSnapshotFromRows(dailyResults(1), "kid", true));
                QFAIL("no error");
            } catch (const StateError &error) {
                QCOMPARE(error.message(), "Student scope unavailable");
            }
        }
        QVERIFY(!m_firestore.hasDocument(kSnapshotDoc));
    }
};

KESTROVA_GUILESS_TEST_MAIN(StudentReportCardSnapshotTest)
#include "student_report_card_snapshot_test.moc"
