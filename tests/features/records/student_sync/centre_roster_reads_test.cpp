/*
 * Checks which source answers a read of learners: the fake Firestore first, then the roster copy
 * in the preferences, then the device's database. The tests give these sources different names or
 * learners, so the names in a result tell where it came from. Rows read from the cloud are also
 * stored in the local table, and for rosters this may finish after the answer, so those checks
 * poll. A load can also set off a background push of local rows; tests that such a push would
 * disturb hold its commits before they read.
 */
#include "centre_roster_case.h"

#include "log_capture.h"
#include "test_environment.h"

#include "features/records/student_sync/centre_roster_documents.h"

#include <QSignalSpy>
#include <QTest>

class CentreRosterReadsTest : public QObject
{
    Q_OBJECT

    CentreRosterCase m_case;
    StudentCloudCase &m_cloud = m_case.cloud;

    CentreRosterRepository &roster() { return CentreRosterCase::roster(); }

    // Covers the whole collection, so the roster query and the read of a single learner both fail.
    void failLearnerReads() { m_cloud.firestore.failUnder({"tenants", "t1", "students"}, FakeFirestore::Failure::unavailable); }

    // Uses the repository's own text format and key, so loadRoster() takes the copy for one it
    // wrote itself. The scope has to match the t1 and c1 in the key.
    void writeCopy(const QList<QVariantMap> &rows)
    {
        const CentreRosterScope scope{QStringLiteral("t1"), QStringLiteral("c1"), QStringLiteral("u1")};
        Preferences::instance().setString(CentreRosterCase::copyKey(), CentreRosterDocuments::rosterCopyText(scope, rows));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_case.prepare()); }
    void init() { m_case.start(); }
    void cleanup() { m_case.stop(); }

    void cloudRosterIsMappedAndCopied()
    {
        m_case.seedLearner("zed", {{"displayName", "Zed"}});
        m_case.seedLearner("ana", {{"displayName", "ana"}, {"className", "3B"}});
        // The inactive learner and the one of centre c2 must be missing from the result, the local
        // table and the copy.
        m_case.seedLearner("old", {{"displayName", "Old"}, {"active", false}});
        m_case.seedLearner("far", {{"displayName", "Far"}, {"centreId", "c2"}});
        const QList<QVariantMap> rows = awaitTask(roster().loadRoster(QStringLiteral(" c1 ")));
        // Sorted without regard to case; plain byte order would put Zed before ana.
        QCOMPARE(namesOf(rows), (QStringList{"ana", "Zed"}));
        QCOMPARE(rows.first().value("class_name").toString(), QStringLiteral("3B"));
        QCOMPARE(rows.first().value("franchise_id").toString(), QStringLiteral("c1"));

        // The rows reach the database in the background, so this polls. The copy below is read
        // without waiting and has to be there by then.
        QTRY_COMPARE(m_case.localSlugs(), (QStringList{"ana", "zed"}));
        const QString copy = Preferences::instance().getString(CentreRosterCase::copyKey()).value_or(QString());
        QCOMPARE(namesOf(CentreRosterDocuments::rosterCopyRows(copy)), (QStringList{"ana", "Zed"}));
    }

    void offlineFallsBackToTheCopyThenTheDevice()
    {
        m_case.addLearner("zed", "Zed");
        m_case.addLearner("ana", "Ana");
        m_case.addLearner("cara", "Cara", QStringLiteral("archived"));
        failLearnerReads();
        LogCapture log;
        // start() removed the copy, so the first failed load goes on to the database, where
        // archived Cara is left out.
        QCOMPARE(namesOf(awaitTask(roster().loadRoster(QStringLiteral("c1")))), (QStringList{"Ana", "Zed"}));
        QVERIFY(log.contains(QStringLiteral("[centre.roster] remote load failed tenant=t1 centre=c1:")));

        // Now the copy answers, and Ana and Zed from the database no longer appear. Its inactive
        // row is dropped, but its order is kept: Bea stays before Abe.
        writeCopy({{{"slug", "b"}, {"name", "Bea"}}, {{"slug", "x"}, {"name", "Xan"}, {"active", false}}, {{"slug", "a"}, {"name", "Abe"}}});
        QCOMPARE(namesOf(awaitTask(roster().loadRoster(QStringLiteral("c1")))), (QStringList{"Bea", "Abe"}));
    }

    void emptyCloudAnswerWins()
    {
        m_case.addLearner("ana", "Ana");
        // The background push must not put the local learner into the cloud before the read.
        m_cloud.holdCommitsTo(QStringLiteral("/documents/tenants/t1/students/"));
        // An empty answer is a valid roster and not a failure, so the local learner must not be
        // used to fill it.
        QCOMPARE(awaitTask(roster().loadRoster(QStringLiteral("c1"))).size(), 0);
    }

    void unreadableAnswerUsesTheCopy()
    {
        writeCopy({{{"slug", "b"}, {"name", "Bea"}}});
        // A body that isn't JSON must count as a failed read. Taken for an empty roster, it would
        // hide the copy, as an empty cloud answer rightly does.
        m_cloud.backend.overrideRoute("POST", CentreRosterCase::restPath(QStringLiteral("tenants/t1:runQuery")),
                                      FakeReply::raw("<html>proxy</html>"));
        QCOMPARE(namesOf(awaitTask(roster().loadRoster(QStringLiteral("c1")))), QStringList{"Bea"});
    }

    void noScopeReadsTheDevice()
    {
        // A parent has no roster scope: the load goes straight to the device, and the cloud's Ana
        // is neither shown nor asked for.
        m_case.setSession(UserRole::parent, QStringLiteral("t1"));
        m_case.addLearner("zed", "Zed");
        m_case.seedLearner("ana", {{"displayName", "Ana"}});
        QCOMPARE(namesOf(awaitTask(roster().loadRoster(QStringLiteral("c1")))), QStringList{"Zed"});
        QCOMPARE(m_case.firestoreRequests(), 0);
    }

    void watchFollowsTheCloud()
    {
        m_case.seedLearner("ana", {{"displayName", "Ana"}});
        const std::unique_ptr<RosterWatch> watch = roster().watchRoster(QStringLiteral("c1"));
        // The spy is attached after the watch exists, so the first list has to arrive through the
        // event loop and not from within watchRoster().
        QSignalSpy changed(watch.get(), &RosterWatch::changed);
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(namesOf(changed.at(0).at(0).value<QList<QVariantMap>>()), QStringList{"Ana"});
        // The list just read is not read and told again: the next list is the changed one.
        m_case.seedLearner("bea", {{"displayName", "Bea"}});
        // The watch reads again on its own period, which start() sets to 40 ms, well within the
        // time this polling allows.
        QTRY_COMPARE(changed.size(), 2);
        QCOMPARE(namesOf(changed.last().at(0).value<QList<QVariantMap>>()), (QStringList{"Ana", "Bea"}));
        QTRY_VERIFY(m_case.localSlugs().contains("bea"));
    }

    void watchReportsAFailedRead()
    {
        m_case.addLearner("ana", "Ana");
        failLearnerReads();
        const std::unique_ptr<RosterWatch> watch = roster().watchRoster(QStringLiteral("c1"));
        QSignalSpy changed(watch.get(), &RosterWatch::changed);
        QSignalSpy failed(watch.get(), &RosterWatch::failed);
        QTRY_COMPARE(failed.size(), 1);
        // Compared at once, without polling: the device's rows must have been told by the time the
        // failure is, and exactly once.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(namesOf(changed.first().first().value<QList<QVariantMap>>()), QStringList{"Ana"});
    }

    void oneLearner()
    {
        m_case.addLearner("ana", "Ana");
        // The cloud has no document for ana, which is an ordinary answer and leads to the device's
        // row.
        QCOMPARE(awaitTask(roster().loadStudent(QStringLiteral("ana")))->value("name").toString(), QStringLiteral("Ana"));

        m_case.seedLearner("kid", {{"displayName", "Kid Cloud"}, {"grade", "5"}});
        const std::optional<QVariantMap> kid = awaitTask(roster().loadStudent(QStringLiteral(" kid ")));
        QVERIFY(kid);
        QCOMPARE(kid->value("name").toString(), QStringLiteral("Kid Cloud"));
        // No polling here: a single learner is stored locally before loadStudent() returns.
        QCOMPARE(m_case.side->rows(QStringLiteral("SELECT name FROM students WHERE slug = 'kid'")).value(0).value("name").toString(),
                 QStringLiteral("Kid Cloud"));

        // A failed read and an unsafe slug give the device's row.
        failLearnerReads();
        LogCapture log;
        QCOMPARE(awaitTask(roster().loadStudent(QStringLiteral("ana")))->value("name").toString(), QStringLiteral("Ana"));
        QVERIFY(log.contains(QStringLiteral("[centre.roster] loadStudent failed slug=ana:")));
        // No local row has this slug either, so the fallback ends in an empty optional.
        QVERIFY(!awaitTask(roster().loadStudent(QStringLiteral("a/b"))));
    }

    void learnersBySlug()
    {
        m_case.addLearner("a", "Zoe");
        m_case.addLearner("b", "Ben", QStringLiteral("archived"));
        m_case.seedLearner("a", {{"displayName", "Amy"}});
        // The background push of the local rows must not overwrite the cloud document first.
        m_cloud.holdCommitsTo(QStringLiteral("/documents/tenants/t1/students/"));
        // Trimming makes "a" and " a" the same slug and the empty one is dropped, which leaves two
        // reads. Ben is archived and missing in the cloud, yet is returned: a lookup by slug
        // doesn't filter by activity.
        const QList<QVariantMap> rows = awaitTask(roster().loadStudentsBySlugs({"a", " a", "", "b"}));
        QCOMPARE(namesOf(rows), (QStringList{"Amy", "Ben"}));
        QCOMPARE(m_case.firestoreRequests("GET", "/students/"), 2);
        QTRY_COMPARE(m_case.side->rows(QStringLiteral("SELECT name FROM students WHERE slug = 'a'")).value(0).value("name").toString(),
                     QStringLiteral("Amy"));
    }

    // Many learners are read with one query of the centre's roster rather than a read each; a
    // learner the roster lacks keeps this device's row.
    void loadsAtTheSameMomentShareOneRead()
    {
        m_case.seedLearner("ana", {{"displayName", "Ana"}});
        // A QCoro task starts running when it is created, so the second load meets the first one's
        // read still under way and joins it. Awaiting the first before creating the second would
        // test nothing.
        QCoro::Task<QList<QVariantMap>> first = roster().loadRoster(QStringLiteral("c1"));
        QCoro::Task<QList<QVariantMap>> second = roster().loadRoster(QStringLiteral(" c1 "));
        QCOMPARE(namesOf(awaitTask(std::move(first))), QStringList{"Ana"});
        QCOMPARE(namesOf(awaitTask(std::move(second))), QStringList{"Ana"});
        QCOMPARE(m_case.firestoreRequests("POST", ":runQuery"), 1);
        // A later load reads again.
        QCOMPARE(namesOf(awaitTask(roster().loadRoster(QStringLiteral("c1")))), QStringList{"Ana"});
        // Sharing ends with the read: a finished answer is not kept for later calls.
        QCOMPARE(m_case.firestoreRequests("POST", ":runQuery"), 2);
    }

    void manyLearnersAreReadInOneQuery()
    {
        QStringList slugs;
        for (int i = 0; i < 10; ++i)
            slugs << QStringLiteral("k%1").arg(i);
        // The cloud gets k0 to k8, and k9 exists only on the device, so the result must combine
        // both sources to reach ten.
        for (int i = 0; i < 9; ++i)
            m_case.seedLearner(slugs.at(i), {{"displayName", QStringLiteral("Cloud %1").arg(i)}});
        m_case.addLearner("k9", "Local nine");
        const QList<QVariantMap> rows = awaitTask(roster().loadStudentsBySlugs(slugs));
        QCOMPARE(rows.size(), 10);
        QVERIFY(namesOf(rows).contains(QStringLiteral("Cloud 3")));
        QVERIFY(namesOf(rows).contains(QStringLiteral("Local nine")));
        // Ten slugs cost one query and no single reads, whereas the two in learnersBySlug() are
        // fetched one by one.
        QCOMPARE(m_case.firestoreRequests("POST", ":runQuery"), 1);
        QCOMPARE(m_case.firestoreRequests("GET", QStringLiteral("/students/")), 0);
    }
};

KESTROVA_GUILESS_TEST_MAIN(CentreRosterReadsTest)
#include "centre_roster_reads_test.moc"
