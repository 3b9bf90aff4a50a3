/*
 * Pushes local learner rows to the fake Firestore, then checks the stored documents and the number
 * of requests. Rows go out singly, as a list of slugs, or as a whole centre through
 * reconcileCentreRoster(), which also writes a marker into rosterMeta. The student counts in that
 * same document are refreshed later by a timer, so a test sees them only after it advances the
 * manual timers. Learner commits can be held in the backend to look at a run halfway; cleanup
 * releases those still waiting before the database goes away.
 */
#include "centre_roster_case.h"

#include "log_capture.h"
#include "test_environment.h"

#include "core/async.h"

#include <QJsonDocument>
#include <QTest>

using namespace std::chrono_literals;

class CentreRosterPushTest : public QObject
{
    Q_OBJECT

    CentreRosterCase m_case;
    // Bound to a member of m_case, so m_case has to be declared first.
    StudentCloudCase &m_cloud = m_case.cloud;

    CentreRosterRepository &roster() { return CentreRosterCase::roster(); }

    // Learner writes wait until released; the learner named `refused` is refused at once.
    void holdLearnerWrites(const QString &refused = {})
    {
        // The refusal text ends with the quote that closes the document name in the JSON body, so
        // k03 would not also match a longer slug such as k031.
        m_cloud.holdCommitsTo(QStringLiteral("/documents/tenants/t1/students/"),
                              refused.isEmpty() ? QString() : QStringLiteral("/students/") + refused + QLatin1Char('"'));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_case.prepare()); }
    void init() { m_case.start(); }
    void cleanup() { m_case.stop(); }

    void fullRowWritesEveryDocument()
    {
        // The row's own centre is "old" while the call says c1. The argument must win, both in
        // centreId and in the raw payload.
        const QVariantMap row{{"slug", "kid"},          {"studentNumber", "K1"}, {"name", "  Anna  Marie van Wyk "},
                              {"school_grade", "3"},    {"status", "pending"},   {"class_name", "Grade 3 - Blue!"},
                              {"group_id", "  Group A "}, {"guardian_slug", "g1"}, {"parent_slug", "p1"},
                              {"franchise_id", "old"}};
        awaitTask(roster().syncStudentRow(row, QStringLiteral("c1")));

        const QVariantMap learner = m_cloud.stored(CentreRosterCase::studentDoc("kid"));
        QCOMPARE(learner.value("centreId").toString(), QStringLiteral("c1"));
        QCOMPARE(learner.value("tenantId").toString(), QStringLiteral("t1"));
        QCOMPARE(learner.value("firstName").toString(), QStringLiteral("Anna"));
        QCOMPARE(learner.value("lastName").toString(), QStringLiteral("Marie van Wyk"));
        QCOMPARE(learner.value("status").toString(), QStringLiteral("pending"));
        QCOMPARE(learner.value("active").toBool(), true);
        QCOMPARE(learner.value("guardianIds").toStringList(), (QStringList{"g1", "p1"}));
        QCOMPARE(learner.value("updatedBy").toString(), QStringLiteral("u1"));
        // Equality with the present time needs a clock that doesn't move between the push and this
        // check.
        QCOMPARE(learner.value("updatedAtMs").toLongLong(), Clock::nowMs());
        QCOMPARE(learner.value("rawPayload").toMap().value("franchise_id").toString(), QStringLiteral("c1"));
        // The change time is stored twice: here as a real timestamp, above as a number of
        // milliseconds.
        QVERIFY(learner.value("updatedAt").typeId() == QMetaType::QDateTime);

        // The document id is the class name made safe, while the name field keeps the original
        // text. Two class names that reduce to the same id would share one document.
        const QVariantMap klass = m_cloud.stored({"tenants", "t1", "classes", "grade_3_blue_"});
        QCOMPARE(klass.value("name").toString(), QStringLiteral("Grade 3 - Blue!"));
        QCOMPARE(klass.value("grade").toString(), QStringLiteral("3"));
        const QVariantMap group = m_cloud.stored({"tenants", "t1", "groups", "group_a"});
        // The field keeps the trimmed "Group A"; the id group_a is derived from it.
        QCOMPARE(group.value("groupId").toString(), QStringLiteral("Group A"));
        QCOMPARE(group.value("studentIds").toStringList(), QStringList{"kid"});
        QVERIFY(m_cloud.stored({"tenants", "t1"}).contains("updatedAtMs"));

        // Deactivation merges its fields over the same document.
        awaitTask(roster().deactivateStudent(QStringLiteral(" kid ")));
        // The slug was passed as " kid ", so finding the change here shows that blanks are trimmed
        // before the path is built.
        const QVariantMap deactivated = m_cloud.stored(CentreRosterCase::studentDoc("kid"));
        QCOMPARE(deactivated.value("active").toBool(), false);
        QCOMPARE(deactivated.value("status").toString(), QStringLiteral("inactive"));
        QCOMPARE(deactivated.value("centreId").toString(), QStringLiteral("c1"));
        QCOMPARE(deactivated.value("firstName").toString(), QStringLiteral("Anna"));
    }

    // "ANA" is not the stored slug but matches it apart from case, and it equals the student
    // number that addLearner() stores. The document must still be written under the row's own
    // slug, ana.
    void bySlugReadsTheLocalRow()
    {
        m_case.addLearner("ana", "Ana");
        awaitTask(roster().syncStudentBySlug(QStringLiteral("ANA")));
        QCOMPARE(m_cloud.stored(CentreRosterCase::studentDoc("ana")).value("name").toString(), QStringLiteral("Ana"));
        // A slug without a local row sends nothing, so the totals below remain those of the first
        // call.
        awaitTask(roster().syncStudentBySlug(QStringLiteral("nobody")));
        // The learner's documents in one commit.
        QCOMPARE(m_cloud.writesTo("tenants/t1"), 1);
        QCOMPARE(m_case.firestoreRequests("POST", ":commit"), 1);
    }

    // A push restarts the 750 ms wait for the counts. The ten pushes start at 0, 50, up to 450 ms,
    // and the loop ends at 500 ms, 50 ms after the last one.
    void countsAreDebounced()
    {
        for (int i = 0; i < 10; ++i) {
            awaitTask(roster().syncStudentRow({{"slug", QStringLiteral("k%1").arg(i)}, {"status", i < 3 ? "archived" : "active"}},
                                              QStringLiteral("c1")));
            m_case.timers.advance(50ms);
        }
        // This brings the time since the last push to 749 ms, and the time since the first to 1199
        // ms. A deadline that the first push had fixed would have passed long ago, so no query yet
        // proves the restart.
        m_case.timers.advance(749ms - 50ms);
        // The pushes share one timer instead of leaving ten behind.
        QCOMPARE(m_case.timers.pendingTimers(), 1);
        QCOMPARE(m_case.firestoreRequests("POST", ":runQuery"), 0);
        m_case.timers.advance(1ms);
        // The timer only starts the work; the query and the write that follow need the event loop,
        // hence the polling.
        QTRY_COMPARE(m_cloud.stored(CentreRosterCase::rosterMeta()).value("studentCount").toInt(), 10);
        const QVariantMap meta = m_cloud.stored(CentreRosterCase::rosterMeta());
        // The learners k0, k1 and k2 were archived, which leaves 7 of 10 active.
        QCOMPARE(meta.value("activeStudentCount").toInt(), 7);
        QCOMPARE(meta.value("lastChangedBy").toString(), QStringLiteral("u1"));
        QCOMPARE(m_case.firestoreRequests("POST", ":runQuery"), 1);
        QCOMPARE(m_case.timers.pendingTimers(), 0);
    }

    void countsFailureIsLogged()
    {
        // Just the counts document is refused, so the learner push itself goes through.
        m_cloud.firestore.failUnder({"tenants", "t1", "rosterMeta"}, FakeFirestore::Failure::permissionDenied);
        LogCapture log;
        awaitTask(roster().syncStudentRow({{"slug", "kid"}}, QStringLiteral("c1")));
        m_case.timers.advance(750ms);
        QTRY_VERIFY(log.contains(QStringLiteral("[centre.roster] metadata update failed tenant=t1 centre=c1:")));
        // After the failure no new timer is set: the counts wait for a later push to schedule
        // them.
        QCOMPARE(m_case.timers.pendingTimers(), 0);
    }

    void reconcileIsSingleFlight()
    {
        m_case.addLearner("ana", "Ana");
        holdLearnerWrites();
        bool firstDone = false;
        bool secondDone = false;
        // The flag is a parameter and not a capture: a coroutine keeps its parameters in its
        // frame, but captures live in the lambda object, which is gone at the end of this
        // statement while the coroutine is still suspended.
        ErrorZone::launch([](bool &done) -> QCoro::Task<> {
            co_await CentreRosterCase::roster().reconcileCentreRoster(QStringLiteral("c1"));
            done = true;
        }(firstDone));
        ErrorZone::launch([](bool &done) -> QCoro::Task<> {
            // The blanks must not make this a second run: the centre is trimmed before it is
            // compared with the one under way.
            co_await CentreRosterCase::roster().reconcileCentreRoster(QStringLiteral(" c1 "));
            done = true;
        }(secondDone));
        QTRY_COMPARE(m_cloud.backend.heldCount(), 1);
        // The polling above stops as soon as one request is held, so this wait gives a wrongly
        // started second run time to show up.
        QTest::qWait(50);
        QCOMPARE(m_cloud.backend.heldCount(), 1);
        // The second caller waits for the shared run and does not return early.
        QVERIFY(!firstDone && !secondDone);
        m_cloud.backend.releaseHeld();
        QTRY_VERIFY(firstDone && secondDone);
        QCOMPARE(m_cloud.writesTo("rosterMeta"), 1);

        // Nothing changed since: nothing is sent again.
        m_cloud.backend.reset();
        awaitTask(roster().reconcileCentreRoster(QStringLiteral("c1")));
        // Only commits are counted, so the pass stays free to read from the cloud.
        QCOMPARE(m_case.firestoreRequests("POST", ":commit"), 0);
    }

    // Each pass sends what the roster it writes to was not last given by this device: nothing
    // after a restart with nothing changed, the changed learner, everything to a roster of
    // another tenant.
    void passSendsOnlyWhatTheRosterLacks()
    {
        m_case.addLearner("ana", "Ana");
        m_case.addLearner("ben", "Ben");
        awaitTask(roster().reconcileCentreRoster(QStringLiteral("c1")));
        QCOMPARE(m_cloud.writesTo("tenants/t1/students/"), 2);
        QCOMPARE(m_cloud.writesTo("rosterMeta"), 1);
        // The counts the pass scheduled go out before the next pass is watched.
        m_case.timers.advance(1s);
        // The first write was the marker of the pass, the second is the delayed counts.
        QTRY_COMPARE(m_cloud.writesTo("rosterMeta"), 2);

        m_cloud.backend.reset();
        awaitTask(roster().reconcileCentreRoster(QStringLiteral("c1")));
        awaitTask(roster().syncStoredStudents({QStringLiteral("ana"), QStringLiteral("ben")}, QStringLiteral("c1")));
        m_case.timers.advance(1s);
        // With unchanged rows neither call sends anything, and no counts update is scheduled, or
        // advancing the timers would have produced a request.
        QCOMPARE(m_case.firestoreRequests(), 0);

        // The change is made through the side connection and not through the repository, so it has
        // to be noticed from the row's content.
        QVERIFY(m_case.side->exec(QStringLiteral("UPDATE students SET name = 'Benny' WHERE slug = 'ben'")));
        awaitTask(roster().syncStoredStudents({QStringLiteral("ana"), QStringLiteral("ben")}, QStringLiteral("c1")));
        QCOMPARE(m_cloud.writesTo("tenants/t1/students/"), 1);
        QCOMPARE(m_cloud.stored(CentreRosterCase::studentDoc("ben")).value("name").toString(), QStringLiteral("Benny"));
        m_case.timers.advance(1s);
        QTRY_COMPARE(m_cloud.writesTo("rosterMeta"), 1);

        m_cloud.backend.reset();
        // What was pushed is remembered per tenant: the rows are unchanged, yet t2 has received
        // none of them, so both go out again.
        m_case.setSession(UserRole::institutionStaff, QStringLiteral("t2"));
        awaitTask(roster().reconcileCentreRoster(QStringLiteral("c1")));
        QCOMPARE(m_cloud.writesTo("tenants/t2/students/"), 2);
        QCOMPARE(m_cloud.writesTo("tenants/t1/"), 0);
    }

    void pushRunsInGroupsOfSix()
    {
        // Two digits with a leading zero make text order equal to number order, k00 to k13, which
        // puts k03 in the first group of six.
        for (int i = 0; i < 14; ++i)
            m_case.addLearner(QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Kid %1").arg(i, 2, 10, QLatin1Char('0')));
        holdLearnerWrites(QStringLiteral("k03"));
        bool done = false;
        ErrorZone::launch([](bool &finished) -> QCoro::Task<> {
            co_await CentreRosterCase::roster().reconcileCentreRoster(QStringLiteral("c1"));
            finished = true;
        }(done));
        // The refused learner ends at once; its group still waits for the five held ones.
        m_case.releaseInSteps({5, 6, 2}, done);
        // The refused write is counted as well, and it doesn't stop the groups after it: 14
        // learners go out as 6, 6 and 2.
        QCOMPARE(m_cloud.writesTo("tenants/t1/students/"), 14);
        const QJsonObject marker = QJsonDocument::fromJson(m_cloud.lastOtherCommit)["writes"][0]["update"]["fields"].toObject();
        const QVariantMap meta = FirestoreCodec::decodeFields(marker);
        // This is the number of local rows, the refused learner included.
        QCOMPARE(meta.value("localStudentCount").toInt(), 14);
        QCOMPARE(meta.value("migrationVersion").toInt(), 1);
        QCOMPARE(meta.value("localToFirestoreMigrationComplete").toBool(), true);
        QCOMPARE(meta.value("migratedAt").toString(), Clock::localTimestamp());
        QCOMPARE(meta.value("migratedBy").toString(), QStringLiteral("u1"));
        QVERIFY(!meta.value("migratedDeviceId").toString().isEmpty());
    }

    void centreWithoutLearnersGetsZero()
    {
        // The only learner belongs to c2, so the pass for c1 has nothing to push but still writes
        // its marker with a count of zero.
        m_case.addLearner("elsewhere", "Other", QStringLiteral("active"), QStringLiteral("c2"));
        awaitTask(roster().reconcileCentreRoster(QStringLiteral("c1")));
        QCOMPARE(m_cloud.stored(CentreRosterCase::rosterMeta()).value("localStudentCount").toInt(), 0);
        QCOMPARE(m_cloud.writesTo("tenants/t1"), 1);
    }

    void noScopeWritesNothing_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("tenant");
        // The role travels as an int and is cast back in the test, so the column needs no metatype
        // for UserRole.
        QTest::newRow("parent") << int(UserRole::parent) << "t1";
        // setSession() drops only an empty tenant. The blank one does reach the session, and the
        // repository has to treat it as none.
        QTest::newRow("staff without tenant") << int(UserRole::institutionStaff) << " ";
    }

    void noScopeWritesNothing()
    {
        QFETCH(int, role);
        QFETCH(QString, tenant);
        m_case.setSession(UserRole(role), tenant);
        m_case.addLearner("ana", "Ana");
        awaitTask(roster().syncStudentBySlug(QStringLiteral("ana"), QStringLiteral("c1")));
        awaitTask(roster().deactivateStudent(QStringLiteral("ana")));
        awaitTask(roster().reconcileCentreRoster(QStringLiteral("c1")));
        // Lets a counts update that was scheduled by mistake come due, so that it would show up as
        // a request.
        m_case.timers.advance(1s);
        QCOMPARE(m_case.firestoreRequests(), 0);
    }

    void unsafeSlugsSendNothing_data()
    {
        QTest::addColumn<QString>("slug");
        // A slash would split the document path into further segments, and Firestore doesn't
        // accept ".." as a document id.
        QTest::newRow("slash") << "a/b";
        QTest::newRow("dots") << "..";
    }

    void unsafeSlugsSendNothing()
    {
        QFETCH(QString, slug);
        LogCapture log;
        // The failure ends inside the repository: the await returns normally, and the log line is
        // the one trace a caller gets.
        awaitTask(roster().syncStudentRow({{"slug", slug}, {"name", "X"}}, QStringLiteral("c1")));
        awaitTask(roster().deactivateStudent(slug));
        QCOMPARE(m_case.firestoreRequests(), 0);
        QVERIFY(log.contains(QStringLiteral("[centre.roster] sync failed tenant=t1 centre=c1 slug=%1:").arg(slug)));
        // The call names no centre, so the c1 in this line comes from the current scope.
        QVERIFY(log.contains(QStringLiteral("[centre.roster] deactivate failed tenant=t1 centre=c1 slug=%1:").arg(slug)));
    }
};

KESTROVA_GUILESS_TEST_MAIN(CentreRosterPushTest)
#include "centre_roster_push_test.moc"
