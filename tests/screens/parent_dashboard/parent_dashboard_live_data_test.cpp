/*
 * Drives an opened parent home against a faked backend and checks when its live lessons, invoices,
 * family players and inbox are read again. The usual path is to set an answer, start a refresh or
 * move the hand-driven clock, then wait until the live revision or a request count has moved. An
 * answer has to be in place before the action that reads it, and a baseline has to be taken before
 * that action too. The fixture, the clock and the drain counter are shared by the tests, so init()
 * sets them up afresh and cleanup() takes them down in order.
 */
#include "manual_clock.h"
#include "data/database/learner_rows.h"
#include "parent_dashboard_fixture.h"
#include "test_environment.h"

#include "core/kestrova_application.h"
#include "features/reports/report_cards/services/parent_document_lists.h"
#include "features/notifications/inbox/activity_inbox_controller.h"
#include "features/notifications/inbox/activity_inbox_repository.h"
#include "backend/session/sync_scope.h"
#include "backend/sync/node_sync_service.h"

#include <QJsonDocument>
#include <QTest>

namespace {

const QString kInvoices = QStringLiteral("/v1/app/students/ana/invoices");

// The learner and status go in as given, without trimming or checks, so a test can send "ANA " or
// an empty learner and see how the home deals with it.
QJsonObject task(const QString &id, const QString &learner, const QString &status, const QString &assignedAt)
{
    return QJsonObject{{"id", id}, {"studentSlug", learner}, {"status", status}, {"assigned_at", assignedAt}};
}

// Keeps the order of the list, so a comparison with the result checks the sorting as well as the
// members.
QStringList idsOf(const QList<QVariantMap> &tasks)
{
    QStringList ids;
    for (const QVariantMap &entry : tasks)
        ids << entry.value("id").toString();
    return ids;
}

} // namespace

class ParentDashboardLiveDataTest : public QObject
{
    Q_OBJECT

    ParentDashboardFixture f;
    // Owned here, while the fixture's options hold only a raw pointer to it. It therefore has to
    // outlive the home that uses those timers.
    std::unique_ptr<ManualClock> m_clock;
    // Raised by the drain stub given to the home in init(); nothing is sent, so it counts calls
    // and not rows.
    int m_drains = 0;

    // Changes what later reads get. The home shows nothing of it until a refresh or a poll asks
    // again.
    void answerTasks(const QJsonArray &tasks) { f.service.backend().route("GET", ParentDashboardFixture::kAssignments, FakeReply::json(tasks)); }
    // The count runs from the opening of the home on, so tests compare it with a number taken just
    // before the action and not with zero.
    int taskReads() { return f.service.backend().requestCount("GET", ParentDashboardFixture::kAssignments); }
    int invoiceReads() { return f.service.backend().requestCount("GET", kInvoices); }
    int familyReads() { return f.service.requestCount(QStringLiteral("/families"), "GET"); }

    // A home lesson completion as the lesson player leaves it in the outbox of this scope.
    void queueCompletion(const QString &assignmentId, const QString &status)
    {
        // The scope is resolved the way the application does it and written into the payload,
        // which ties the row to the session the test runs under.
        const std::optional<QString> scope = awaitTask(resolveCurrentSyncScope());
        QVERIFY(scope.has_value());
        const QJsonObject payload{{"assignmentId", assignmentId}, {"result", QJsonObject{{"target", "home"}}}, {"_syncScope", *scope}};
        SideConnection side(f.database->databasePath());
        // The row id is made from the assignment id, so a second call for the same assignment
        // replaces its row. Queueing "a1" as pending and then as done leaves the single row
        // "row-a1", now done.
        QVERIFY(side.exec(QStringLiteral("INSERT OR REPLACE INTO sync_queue (id, entity_type, entity_id, op, payload_json, "
                                         "status, created_at, updated_at, attempts) VALUES (?, 'student', ?, "
                                         "'CATCHUP_COMPLETE', ?, ?, 1, 1, 0)"),
                          {QStringLiteral("row-") + assignmentId, assignmentId,
                           QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact)), status}));
    }

    // Waits up to ten seconds and gives false when the time is up. The revision passed in must be
    // read before the refresh is launched: read afterwards, it could already include the commit,
    // and the wait would run out.
    bool refreshed(int revision)
    {
        // Both parts are needed, as the revision may move while the load of the home itself is
        // still running.
        return detail::spinUntil([&] { return f.state().liveRevision().value() > revision && !f.state().refresh().loading(); }, 10000);
    }

    // The home with its learner "ana" loaded and its first live-lesson refresh committed.
    bool openHome()
    {
        // Gives a bool instead of verifying here, because a failed QVERIFY inside a helper leaves
        // only the helper. With QVERIFY(openHome()) the test itself stops. Zero serves as the
        // baseline because nothing has been committed before the opening.
        f.open();
        return f.settled() && refreshed(0);
    }

private Q_SLOTS:
    void init()
    {
        f.setUp();
        m_clock = std::make_unique<ManualClock>();
        m_drains = 0;
        // The timers and the drain have to be in the options before open(), which the tests call
        // after init(). From then on time moves for these timers only through advance().
        f.options.timers = m_clock.get();
        // Finishes at once and ignores the limit. Rows that a test puts in the outbox keep the
        // status it gave them, since this drain never touches the table.
        f.options.drainOutbox = [this](int limit) -> QCoro::Task<> {
            Q_UNUSED(limit);
            ++m_drains;
            co_return;
        };
        // The plain starting point: one learner, no invoices and no tasks. Tests that need more
        // replace single answers before they open the home.
        f.answerLearners(QJsonArray{QJsonObject{{"slug", "ana"}, {"name", "Ana"}}});
        f.service.backend().route("GET", kInvoices, FakeReply::json(QJsonObject{{"invoices", QJsonArray{}}}));
        answerTasks({});
    }

    void cleanup()
    {
        // The fixture goes first, because its options still point at the clock. Freeing the clock
        // before that would leave the pointer dangling during the teardown.
        f.tearDown();
        m_clock.reset();
    }

    // "ANA " counts as ana once case and spaces are ignored, so "new" of 2 March displaces "old"
    // of 1 March. The two tasks without a learner do not displace each other, and the cancelled
    // one is left out although it is the latest. What stays is listed newest first: 2 March, 1
    // March, 1 February.
    void onlyTheNewestPlayableTaskOfALearnerIsLive()
    {
        answerTasks({task("old", "ana", "assigned", "2026-03-01T08:00:00Z"), task("new", "ANA ", "viewed", "2026-03-02T08:00:00Z"),
                     task("other", "", "assigned", "2026-03-01T09:00:00Z"), task("none", "", "started", "2026-02-01T09:00:00Z"),
                     task("gone", "ben", "cancelled", "2026-03-03T08:00:00Z")});
        QVERIFY(openHome());
        QCOMPARE(idsOf(f.state().liveLessons()), (QStringList{"new", "other", "none"}));
        // Tasks left out of the live list do not turn up as finished ones: neither the displaced
        // "old" nor the cancelled "gone" is here.
        QVERIFY(f.state().homeTasks().isEmpty());
        QVERIFY(!f.state().homeTasksOffline());
        // The learner's own list holds just the task that names her; the ones without a learner
        // are not handed to her.
        QCOMPARE(idsOf(f.state().activeLessonsForStudent("ana")), QStringList{"new"});
        QVERIFY(f.state().homeLessonFor(f.state().students().first())->value("available").toBool());
    }

    // The backend answers "assigned" throughout, so both changes come from the outbox row. While
    // it is pending the task leaves the live list and waits among the finished ones with its old
    // status. Once the row is done the task reads as completed and no longer as pending.
    void aQueuedCompletionIsFinishedAndCompletedOnceSent()
    {
        answerTasks({task("a1", "ana", "assigned", "2026-03-01T08:00:00Z")});
        QVERIFY(openHome());
        queueCompletion("a1", "pending");
        int revision = f.state().liveRevision().value();
        ErrorZone::launch(f.state().refreshLiveLessonState(true));
        QVERIFY(refreshed(revision));
        QVERIFY(f.state().liveLessons().isEmpty());
        QCOMPARE(idsOf(f.state().homeTasks()), QStringList{"a1"});
        QCOMPARE(f.state().homeTasks().first().value("submissionPending"), QVariant(true));
        QCOMPARE(f.state().homeTasks().first().value("status").toString(), QStringLiteral("assigned"));
        QVERIFY(f.state().activeLessonsForStudent("ana").isEmpty());

        queueCompletion("a1", "done");
        // Read again, because the first refresh has already passed the earlier number and the wait
        // would otherwise end at once, on the old state.
        revision = f.state().liveRevision().value();
        ErrorZone::launch(f.state().refreshLiveLessonState(true));
        QVERIFY(refreshed(revision));
        QCOMPARE(f.state().homeTasks().first().value("submissionPending"), QVariant(false));
        QCOMPARE(f.state().homeTasks().first().value("status").toString(), QStringLiteral("completed"));
    }

    void theDevicesRequestsAreTheLiveLessonsOffline()
    {
        ParentDashboardFixture::writeSession(QString(), QString(), QString());
        // With the session gone, the home is opened further down by the id of a parent row on the
        // device, and the lessons come from the local tables.
        awaitTask(SessionStorage().clear());
        const qint64 parent = awaitTask(LearnerRows::insertParent({{"name", "Local Parent"}}));
        QVERIFY(awaitTask(LearnerRows::upsertStudentFromApi({{"slug", "ana"}, {"name", "Ana"}}, QStringLiteral("c1"))));
        SideConnection side(f.database->databasePath());
        // Links the learner to the parent. The home is opened with the parent's id alone, so this
        // column is what leads from there to ana.
        QVERIFY(side.exec(QStringLiteral("UPDATE students SET parent_id = ? WHERE slug = 'ana'"), {parent}));
        for (const QString &id : {QStringLiteral("7"), QStringLiteral("8")}) {
            // Request 7 gets slot-7 and 1 March, request 8 gets slot-8 and 2 March. The rest is
            // the same, so the two differ only in id, slot and time.
            QVERIFY(side.exec(QStringLiteral("INSERT INTO catchup_requests (id, franchise_id, student_slug, status, target, "
                                             "is_do_at_home, day, slot, created_at) VALUES (?, 'c1', 'ana', 'assigned', 'home', "
                                             "1, 'Mon', ?, ?)"),
                              {id, QStringLiteral("slot-") + id, QStringLiteral("2026-03-0%1T08:00:00").arg(id == QLatin1String("7") ? 1 : 2)}));
        }
        f.open(parent);
        QVERIFY(f.settled());
        // Asks for the device's copy directly and checks the returned value, so no refresh has to
        // run and commit first.
        const ParentHomeTasks device = awaitTask(f.state().loadHomeTasksFromLocalCache());
        QVERIFY(device.offline);
        // Both requests belong to ana and both stay, unlike the backend's tasks, where a learner
        // keeps only the newest.
        QCOMPARE(idsOf(device.liveLessons).size(), 2);
        for (const QVariantMap &lesson : device.liveLessons) {
            // The "local-" prefix tells a request of this device from a backend task, whose id is
            // used as it came.
            QVERIFY(lesson.value("id").toString().startsWith("local-"));
            QCOMPARE(lesson.value("title").toString(), QStringLiteral("Home lesson requested"));
            QCOMPARE(lesson.value("payload").toMap().value("day").toString(), QStringLiteral("Mon"));
            QCOMPARE(lesson.value("isNew"), QVariant(true));
        }
        QVERIFY(device.homeTasks.isEmpty());
    }

    void aForcedRefreshAskedTwiceDuringARunRunsOnceMore()
    {
        QVERIFY(openHome());
        const int before = taskReads();
        // Holding the answer keeps the first run open, so the next two requests surely fall inside
        // it.
        f.service.backend().route("GET", ParentDashboardFixture::kAssignments, FakeReply::json(QJsonArray{}).heldUntilReleased());
        ErrorZone::launch(f.state().refreshLiveLessonState(true));
        // Waits until the read has really left. Before that, the later calls might not meet a run
        // under way.
        QTRY_COMPARE_WITH_TIMEOUT(taskReads(), before + 1, 10000);
        ErrorZone::launch(f.state().refreshLiveLessonState(true));
        ErrorZone::launch(f.state().refreshLiveLessonState(true));
        // Must come before the release: the run that follows would otherwise get the held answer
        // too and never end.
        answerTasks({});
        // Exactly one held answer shows that the two calls made meanwhile sent no read of their
        // own. They are joined into one later run, which brings the count from before + 1 to
        // before + 2 and no further.
        QCOMPARE(f.service.backend().releaseHeld(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(taskReads(), before + 2, 10000);
        QVERIFY(!detail::spinUntil([&] { return taskReads() > before + 2; }, 300));
    }

    void aNewlyFinishedTaskReloadsTheFamilyPlayers()
    {
        answerTasks({task("a1", "ana", "assigned", "2026-03-01T08:00:00Z")});
        QVERIFY(openHome());
        // The opening reads the families as well. Taking the baseline before that read has left
        // would let it pass for the reload under test.
        QTRY_VERIFY(familyReads() > 0);
        const int before = familyReads();
        // The same task goes from assigned to completed between two refreshes, and it is this step
        // that sets off the reload.
        answerTasks({task("a1", "ana", "completed", "2026-03-01T08:00:00Z")});
        const int revision = f.state().liveRevision().value();
        ErrorZone::launch(f.state().refreshLiveLessonState(true));
        QVERIFY(refreshed(revision));
        QTRY_VERIFY_WITH_TIMEOUT(familyReads() > before, 10000);

        // Nothing newly finished: no reload.
        const int after = familyReads();
        ErrorZone::launch(f.state().refreshLiveLessonState(true));
        // The first refresh already went past revision, so the second is awaited with one more.
        // The task is still completed but no longer newly so, and the family count has to stay
        // where it is.
        QVERIFY(refreshed(revision + 1));
        QVERIFY(!detail::spinUntil([&] { return familyReads() > after; }, 300));
    }

    // The summaries are kept between changes: a lesson given or taken away still reaches the card.
    void aChildsCardFollowsItsLiveLessons()
    {
        QVERIFY(openHome());
        // Also false when the number of children is not one, so a true result proves that the card
        // exists and can start a lesson.
        const auto startable = [this] {
            const QList<FamilyChildSummary> children = f.state().childSummaries();
            return children.size() == 1 && children.first().homeLessonStartable;
        };
        QVERIFY(!startable());
        const int revision = f.state().liveRevision().value();
        answerTasks({task("a1", "ana", "assigned", "2026-03-01T08:00:00Z")});
        ErrorZone::launch(f.state().refreshLiveLessonState(true));
        QVERIFY(refreshed(revision));
        QVERIFY(startable());
        // The state is right as soon as the refresh is committed, but the screen takes it over
        // later, so its inputs are waited for.
        QTRY_VERIFY(f.screen()->home()->inputs().children.first().homeLessonStartable);
        answerTasks({});
        ErrorZone::launch(f.state().refreshLiveLessonState(true));
        QVERIFY(refreshed(revision + 1));
        QVERIFY(!startable());
        QTRY_VERIFY(!f.screen()->home()->inputs().children.first().homeLessonStartable);
    }

    // Traces the clock: at 30 s only the live lessons are read, at 60 s the invoices are due and
    // read a second time. The next 90 s pass with the home covered, so the invoices stay at two
    // reads although they are due again.
    void thePollRefreshesInvoicesOnlyWhenDueAndVisible()
    {
        QVERIFY(openHome());
        QTRY_COMPARE_WITH_TIMEOUT(invoiceReads(), 1, 10000);
        QTRY_VERIFY(!f.state().loadingInvoices());
        int revision = f.state().liveRevision().value();
        // The load's invoice refresh was at 0 s: the poll at 30 s leaves them.
        m_clock->advance(std::chrono::seconds(30));
        QVERIFY(refreshed(revision));
        QCOMPARE(invoiceReads(), 1);
        // The lists' own short cache would answer a refresh from memory.
        ParentDocumentLists::cache().resetForTesting();
        // Brings the time since the load's invoice refresh to 60 s, which is enough for the poll
        // to ask again.
        m_clock->advance(std::chrono::seconds(30));
        QTRY_COMPARE_WITH_TIMEOUT(invoiceReads(), 2, 10000);
        QTRY_VERIFY(!f.state().loadingInvoices());

        // Covered by another page: live lessons only.
        ErrorZone::launch(f.navigator->push(new QWidget));
        // Taken after the page is pushed, so the wait below proves that the poll still runs under
        // the covering page. Only then does the unchanged invoice count mean anything.
        revision = f.state().liveRevision().value();
        m_clock->advance(std::chrono::seconds(90));
        QVERIFY(refreshed(revision));
        QVERIFY(!detail::spinUntil([&] { return invoiceReads() > 2; }, 300));

        // A reload gives its learners: invoices at once.
        f.navigator->pop();
        ParentDocumentLists::cache().resetForTesting();
        // The clock does not move here, so the third read can only come from the load and not from
        // the poll.
        ErrorZone::launch(f.state().load());
        QTRY_COMPARE_WITH_TIMEOUT(invoiceReads(), 3, 10000);
    }

    void anAccountChangeStopsThePlayersSyncAtTheNextLearner()
    {
        const QString players = QStringLiteral("/v1/app/arcade/players");
        const QString resolve = players + QStringLiteral("/resolve");
        const QJsonArray learners{QJsonObject{{"slug", "ana"}, {"name", "Ana"}}, QJsonObject{{"slug", "ben"}, {"name", "Ben"}}};
        // Looks for the slug in the request body. The search is case-sensitive, so "ana" is
        // matched by the slug and not by the name "Ana".
        const auto resolvedFor = [&](const QByteArray &learner) {
            int count = 0;
            for (const FakeRequest &request : f.service.backend().requests())
                count += request.method == "POST" && request.path == resolve && request.body.contains(learner) ? 1 : 0;
            return count;
        };
        f.answerLearners(learners);
        f.service.backend().route("GET", players, FakeReply::json(QJsonObject{{"players", QJsonArray{}}}));
        // The first learner's request hangs, which keeps the old account's sync between ana and
        // ben while the account changes.
        f.service.backend().route("POST", resolve, FakeReply::json(QJsonObject{{"error", "busy"}}, 503).heldUntilReleased());
        f.open();
        QTRY_COMPARE_WITH_TIMEOUT(resolvedFor("ana"), 1, 10000);

        // Another account while the first learner syncs; its own load waits on the gateway meanwhile.
        f.answerLearners(std::move(FakeReply::json(learners).after(std::chrono::seconds(3))));
        // Replaces the held answer before the change, so the new account's requests come back at
        // once. With ana asked once for each account and ben only for the new one, the final
        // counts are two and one.
        f.service.backend().route("POST", resolve, FakeReply::json(QJsonObject{{"error", "busy"}}, 503));
        SessionScopeChanges::sessionChanged(true);
        QCOMPARE(f.service.backend().releaseHeld(), 1);
        // The new account's learners take three seconds to arrive, so a request for ben within
        // this one second could only come from the old sync moving on.
        QVERIFY(!detail::spinUntil([&] { return resolvedFor("ben") > 0; }, 1000));

        // The new account's sync starts once its learners are in, though the old one never finished.
        QTRY_VERIFY_WITH_TIMEOUT(resolvedFor("ben") == 1 && resolvedFor("ana") == 2, 15000);
    }

    void manyChildrenAreReadAFewAtATime_data()
    {
        // The value is matched as a part of the request path: "schedule" holds back the centre
        // schedules while the invoices are answered at once, and the other way round.
        QTest::addColumn<QString>("held"); // the reads answered only when released
        QTest::newRow("invoices") << QStringLiteral("/invoices");
        QTest::newRow("centre schedules") << QStringLiteral("schedule");
    }

    // A large family: each child's invoices and centre schedule are asked once, a few at a time,
    // and the home is drawn for the batches, not for each child's answer.
    void manyChildrenAreReadAFewAtATime()
    {
        QFETCH(QString, held);
        // Far more children than may be asked at once, so a missing limit would show up as 14
        // requests where 4 are expected.
        constexpr int children = 14;
        constexpr int atOnce = 4;
        QJsonArray learners;
        for (int index = 0; index < children; ++index)
            learners.append(QJsonObject{{"slug", QStringLiteral("kid-%1").arg(index)}, {"name", QStringLiteral("Kid %1").arg(index)}});
        f.answerLearners(learners);
        // One route answers both kinds of read and tells them apart by the end of the path. The
        // held kind is captured by value, as the handler is called for requests long after this
        // statement.
        f.service.backend().route("GET", QStringLiteral("/v1/app/students/*"), [held](const FakeRequest &request) {
            FakeReply reply = request.path.endsWith(QLatin1String("/invoices"))
                                  ? FakeReply::json(QJsonObject{{"invoices", QJsonArray{}}})
                                  : FakeReply::json(QJsonObject{{"source", "centre_roster"}, {"items", QJsonArray{}}});
            if (request.path.contains(held))
                reply.heldUntilReleased();
            return reply;
        });
        // Counts the requests of one kind for each child. In "/v1/app/students/kid-3/invoices" the
        // leading slash makes part 0 empty, so part 4 is "kid-3".
        const auto asked = [&](const QString &kind) {
            QHash<QString, int> perChild;
            for (const FakeRequest &request : f.service.backend().requests()) {
                if (request.path.startsWith(QLatin1String("/v1/app/students/")) && request.path.contains(kind))
                    ++perChild[request.path.section(QLatin1Char('/'), 4, 4)];
            }
            return perChild;
        };
        const auto total = [&](const QString &kind) {
            int sum = 0;
            for (const int count : asked(kind))
                sum += count;
            return sum;
        };
        f.open();
        QVERIFY(f.settled());
        QTRY_COMPARE_WITH_TIMEOUT(total(held), atOnce, 10000);
        // No more of them leave while those are unanswered.
        QVERIFY(!detail::spinUntil([&] { return total(held) > atOnce; }, 300));
        // Taken while the first four are still unanswered, so drawing done for the opening itself
        // is not counted.
        const int drawnBefore = f.screen()->home()->builds();
        // The condition does work of its own: each pass releases what is held, which lets the next
        // requests leave and be held in turn. It ends when both kinds have reached 14, nothing is
        // held and the invoices are no longer loading.
        QVERIFY(detail::spinUntil(
            [&] {
                f.service.backend().releaseHeld();
                return total(QStringLiteral("/invoices")) == children && total(QStringLiteral("schedule")) == children
                       && !f.state().loadingInvoices() && f.service.backend().heldCount() == 0;
            },
            15000));
        // A total of 14 could also hide one child asked twice and another left out. With every
        // count at one it stands for 14 different children.
        for (const QString &kind : {QStringLiteral("/invoices"), QStringLiteral("schedule")}) {
            for (const int count : asked(kind))
                QCOMPARE(count, 1);
        }
        // Lets redraws that are still queued happen first, so they are part of the count.
        TestEnvironment::settle();
        const int drawn = f.screen()->home()->builds() - drawnBefore;
        QVERIFY2(drawn < children, qPrintable(QStringLiteral("the home was drawn %1 times").arg(drawn)));
    }

    void aLearnerIdIsOneSegmentOfTheInvoicePath()
    {
        QVERIFY(openHome());
        // The load's own invoice refresh ends first (one refresh runs at a time).
        QTRY_VERIFY_WITH_TIMEOUT(f.state().invoiceNotices().contains("ana") && !f.state().loadingInvoices(), 10000);
        f.service.backend().route("GET", "/v1/app/students/*", FakeReply::json(QJsonObject{{"invoices", QJsonArray{}}}));
        // The learner is passed in directly, with a slash in its slug. Unescaped, "a/b" would
        // become two segments of the path.
        awaitTask(f.state().refreshVisibleInvoiceCounts(true, QList<QVariantMap>{{{"slug", "a/b"}}}));
        bool sent = false;
        // Compares the raw path, since the decoded one would read "a/b" in both cases and could
        // not show whether the slash was escaped.
        for (const FakeRequest &request : f.service.backend().requests())
            sent = sent || request.rawPath.endsWith("/students/a%2Fb/invoices");
        QVERIFY(sent);
    }

    // The opening drains once at 0 s. Refreshes at 0, 10 and 19 s add nothing, even the forced
    // ones, and the one at 20 s makes it two. Forcing a refresh reads the inbox but does not lift
    // this limit.
    void inboxRefreshesDrainTheOutboxAtMostEveryTwentySeconds()
    {
        QVERIFY(openHome());
        // Either outcome will do: what matters is that the opening's inbox read is over before the
        // drains are counted.
        QTRY_VERIFY(f.state().homeInbox().loaded() || f.state().homeInbox().failed());
        QCOMPARE(m_drains, 1);
        awaitTask(f.state().refreshInbox(true));
        m_clock->advance(std::chrono::seconds(10));
        awaitTask(f.state().refreshInbox(true));
        m_clock->advance(std::chrono::seconds(9));
        awaitTask(f.state().refreshInbox(false));
        QCOMPARE(m_drains, 1);
        m_clock->advance(std::chrono::seconds(1));
        awaitTask(f.state().refreshInbox(false));
        QCOMPARE(m_drains, 2);
    }
};

// The class is declared in this .cpp with Q_OBJECT, so the .moc included below has to stay: it
// brings in the meta-object code through which the test slots are found.
KESTROVA_WIDGET_TEST_MAIN(ParentDashboardLiveDataTest)
#include "parent_dashboard_live_data_test.moc"
