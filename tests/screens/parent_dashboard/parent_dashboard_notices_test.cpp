/*
 * Checks how the parent home turns inbox notices and coming centre lessons into its attention
 * list, and where opening one of them leads. The inbox, the assignments and the schedules are
 * answered by a faked backend; the state matches each notice to a learner, drops those that do not
 * apply and hands the rest to the screen. Two matching rules are tested directly with plain maps,
 * without opening a home. The list depends on several reads that end at different times, so tests
 * wait for these before they compare.
 */
#include "parent_dashboard_fixture.h"
#include "local/sample_pdf.h"
#include "test_environment.h"

#include "core/clock.h"
#include "core/kestrova_application.h"
#include "features/family/lesson_launch/home_lesson_match.h"
#include "features/family/hub/parent_family_home.h"
#include "features/reports/report_cards/parent_document_preview.h"
#include "screens/parent_invoices_screen.h"
#include "features/notifications/inbox/activity_inbox_controller.h"
#include "features/notifications/inbox/activity_inbox_repository.h"
#include "features/notifications/inbox/activity_inbox_screen.h"
#include "screens/parent_reports_screen.h"
#include "features/records/schedule/parent_centre_lesson.h"
#include "kit/zori/zori_shell.h"
#include "features/help/support/parent_bug_report_controller.h"
#include "features/help/support/parent_bug_report_screen.h"
#include "screens/parent_dashboard/parent_dashboard_rows.h"
#include "backend/sync/node_sync_service.h"

#include <QAbstractButton>
#include <QLocale>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimeZone>

namespace {

const QString kInbox = QStringLiteral("/v1/app/notifications");

// The learner falls back to "ana" when extra names none. A notice that brings only an alias list
// therefore carries ana's slug as well.
QJsonObject notice(const QString &id, const QString &destination, QJsonObject extra = {})
{
    extra.insert("id", id);
    extra.insert("destination", destination);
    extra.insert("title", "Notice " + id);
    extra.insert("createdAt", "2026-03-01T10:00:00Z");
    extra.insert("isNew", true);
    if (!extra.contains("studentSlug"))
        extra.insert("studentSlug", "ana");
    return extra;
}

// The state takes notices as variant maps, while the helper above builds them as the JSON the
// backend would send.
QVariantMap map(const QJsonObject &object)
{
    return object.toVariantMap();
}

} // namespace

class ParentDashboardNoticesTest : public QObject
{
    Q_OBJECT

    ParentDashboardFixture f;

    // Replaces the whole inbox for the next read, so items from an earlier call are gone.
    void answerInbox(const QJsonArray &items)
    {
        f.service.backend().route("GET", kInbox, FakeReply::json(QJsonObject{{"items", items}}));
    }

    // The home with its learners, live lessons and inbox loaded.
    AcceptedParentDashboardScreen *openHome()
    {
        // Returns null on a timeout, so the caller's QVERIFY ends the test. A helper that verified
        // by itself would return to a test that carries on.
        AcceptedParentDashboardScreen *screen = f.open();
        if (!f.settled())
            return nullptr;
        // Both reads have to be in, because a notice about a lesson is dropped once its task is
        // known to be completed. An inbox that fails never gets past this wait, so the test with a
        // failing inbox opens the home itself.
        if (!detail::spinUntil([&] { return f.state().homeInbox().loaded() && f.state().liveRevision().value() > 0; }, 10000))
            return nullptr;
        return screen;
    }

private Q_SLOTS:
    void init()
    {
        f.setUp();
        // Saved centre schedules live in the preferences and would outlast a test. Left in place,
        // a lesson from one test could appear in the attention list of another.
        for (const QString &key : Preferences::instance().keys()) {
            if (key.startsWith(QLatin1String("parent_centre_schedule_v1_")))
                Preferences::instance().remove(key);
        }
        // Two learners are needed so that a notice can name more than one of them and so match
        // neither.
        f.answerLearners(QJsonArray{QJsonObject{{"slug", "ana"}, {"name", "Ana"}}, QJsonObject{{"slug", "ben"}, {"name", "Ben"}}});
        f.service.backend().route("GET", ParentDashboardFixture::kAssignments, FakeReply::json(QJsonArray{}));
        // Answers marking any notice as read; the wildcard stands for the "id/read" that follows
        // the inbox path.
        f.service.backend().route("POST", kInbox + "/*", FakeReply::json(QJsonObject{{"ok", true}}));
        answerInbox({});
    }

    void cleanup()
    {
        f.tearDown();
        // One test moves the application's clock forward. Without this, later tests would run at
        // that shifted time.
        Clock::reset();
    }

    void aNoticeNamesOneLearner_data()
    {
        QTest::addColumn<QVariantMap>("activity");
        QTest::addColumn<QString>("learner");
        // An empty expected learner means that no match may be found. Blank aliases are skipped,
        // the student number counts as an alias, and a notice that fits two learners fits none.
        // Unlike home lessons, notices are matched with regard to case, so "ANA" finds nobody.
        QTest::newRow("slug") << QVariantMap{{"studentSlug", "ana"}} << "ana";
        QTest::newRow("alias list, student number") << QVariantMap{{"studentAliases", QVariantList{"", "N-2"}}} << "ben";
        QTest::newRow("deep in the raw payload") << QVariantMap{{"studentSlug", "EXT-9"}} << "cleo";
        QTest::newRow("two learners") << QVariantMap{{"studentAliases", QVariantList{"ana", "ben"}}} << "";
        QTest::newRow("no alias") << QVariantMap{{"studentSlug", ""}} << "";
        QTest::newRow("case differs") << QVariantMap{{"studentSlug", "ANA"}} << "";
    }

    void aNoticeNamesOneLearner()
    {
        QFETCH(QVariantMap, activity);
        QFETCH(QString, learner);
        // Cleo's external id lies two raw payloads deep, so the lookup has to go through both
        // levels to find "EXT-9".
        const QList<QVariantMap> students{
            {{"slug", "ana"}},
            {{"slug", "ben"}, {"studentNumber", "N-2"}},
            {{"slug", "cleo"}, {"rawPayload", QVariantMap{{"rawPayload", QVariantMap{{"externalId", "EXT-9"}}}}}},
        };
        const std::optional<QVariantMap> found = linkedStudentForActivity(students, activity);
        // Turns a missing result into an empty string, so that one column can describe both a
        // match and no match.
        QCOMPARE(found ? found->value("slug").toString() : QString(), learner);
    }

    void aHomeLessonIsALearners_data()
    {
        QTest::addColumn<QVariantMap>("task");
        QTest::addColumn<QVariantMap>("learner");
        QTest::addColumn<QString>("slug");
        QTest::addColumn<bool>("matches");
        // Home lessons are matched loosely: case and outer spaces do not count, so "ANA" fits "
        // Ana " and " ext-1 " fits "ext-1". The last row keeps the limit of this: blank values on
        // both sides are no match, or a task without a learner would belong to everyone.
        QTest::newRow("slug, any case") << QVariantMap{{"studentSlug", "ANA"}} << QVariantMap{} << " Ana " << true;
        QTest::newRow("alias lists") << QVariantMap{{"studentAliases", QVariantList{" ext-1 "}}}
                                     << QVariantMap{{"studentAliases", QVariantList{"ext-1"}}} << "" << true;
        QTest::newRow("student number") << QVariantMap{{"student_number", "N-2"}} << QVariantMap{{"studentNumber", "n-2"}}
                                        << "" << true;
        QTest::newRow("different learners") << QVariantMap{{"slug", "ana"}} << QVariantMap{{"slug", "ben"}} << "ben" << false;
        QTest::newRow("empty sides") << QVariantMap{{"slug", ""}, {"studentAliases", QVariantList{" "}}} << QVariantMap{}
                                     << "" << false;
    }

    void aHomeLessonIsALearners()
    {
        QFETCH(QVariantMap, task);
        QFETCH(QVariantMap, learner);
        QFETCH(QString, slug);
        QFETCH(bool, matches);
        // The slug is passed beside the learner's map and can match alone, as the first row shows
        // with an empty map.
        QCOMPARE(homeLessonMatchesStudent(task, learner, slug), matches);
    }

    void onlyNewNoticesOfOneLearnerAreListedAndCounted()
    {
        f.service.backend().route("GET", ParentDashboardFixture::kAssignments,
                                  FakeReply::json(QJsonArray{QJsonObject{{"id", "a1"}, {"studentSlug", "ana"}, {"status", "completed"}}}));
        // Two of the five stay. n1 is about a1, which is completed; n3 names a learner of no
        // linked child; n5 names two. n2 is a plain report, and n4 stays because a2 is not among
        // the finished tasks.
        answerInbox({notice("n1", "lesson", {{"assignmentId", "a1"}}), notice("n2", "report"),
                     notice("n3", "report", {{"studentSlug", "zed"}}), notice("n4", "lesson", {{"assignmentId", "a2"}}),
                     notice("n5", "invoice", {{"studentAliases", QJsonArray{"ana", "ben"}}})});
        AcceptedParentDashboardScreen *screen = openHome();
        QVERIFY(screen);
        // Makes sure the completed task has arrived, since without it n1 would be missing for some
        // other reason.
        QCOMPARE(f.state().homeTasks().size(), 1);
        QStringList keys;
        for (const FamilyAttention &item : f.state().attentionItems())
            keys << item.key;
        QCOMPARE(keys, (QStringList{"inbox:n2", "inbox:n4"}));
        QCOMPARE(f.state().unreadNotifications(), 2);
        // The screen takes over the state's count a little later, hence the wait here and not
        // above.
        QTRY_COMPARE(screen->home()->inputs().unreadCount, 2);
        // The titles are built from the destination and the child's name, so the notice's own
        // "Notice n2" does not appear.
        QCOMPARE(f.state().attentionItems().first().title, QStringLiteral("New report for Ana"));
        QCOMPARE(f.state().attentionItems().last().title, QStringLiteral("A home lesson for Ana"));
    }

    void comingCentreLessonsFollowTheNotices()
    {
        // Counted from the schedule's own idea of now and not from the machine's date, which can
        // be a different day in another time zone.
        const QString tomorrow = ParentCentreLesson::dayIso(centreScheduleNow().date().addDays(1));
        const QJsonObject lesson{{"studentSlug", "ana"}, {"centreId", "c1"}, {"day", tomorrow}, {"slot", "15:00"},
                                 {"endTime", "16:00"}, {"classSessionName", "Phonics"}, {"teachingSpaceName", "Room 1"}};
        f.service.backend().overrideRoute("GET", "/v1/app/students/ana/centre-schedule",
                                  FakeReply::json(QJsonObject{{"source", "centre_roster"}, {"items", QJsonArray{lesson}}}));
        f.service.backend().overrideRoute("GET", "/v1/app/students/ben/centre-schedule",
                                  FakeReply::json(QJsonObject{{"source", "centre_roster"}, {"items", QJsonArray{}}}));
        answerInbox({notice("n2", "report")});
        QVERIFY(openHome());
        // The key is made of the centre, the learner, the day and the slot, followed by two parts
        // that are empty for this lesson. It identifies the lesson in the list, so a change to its
        // form has to be made here too.
        const QString key = "schedule:c1|ana|" + tomorrow + "|15:00||";
        // openHome() does not wait for the schedules, so the lesson may join the notice only after
        // it returns.
        QTRY_COMPARE(f.state().attentionItems().size(), 2);
        const QList<FamilyAttention> items = f.state().attentionItems();
        QCOMPARE(items.first().key, QStringLiteral("inbox:n2"));
        const FamilyAttention &item = items.last();
        QCOMPARE(item.key, key);
        QCOMPARE(item.title, QStringLiteral("Phonics"));
        QCOMPARE(item.subtitle, QStringLiteral("Ana · Room 1"));
        const QDate day = QDate::fromString(tomorrow, Qt::ISODate);
        // The label is built with the English locale, so the test does not depend on the language
        // of the machine.
        QCOMPARE(item.timeLabel, QLocale(QLocale::English).toString(day, QStringLiteral("ddd, d MMM"))
                                     + QStringLiteral(" · 15:00 · South Africa"));
        QVERIFY(item.category == FamilyAttentionCategory::schedule);
        QVERIFY(!item.unread);
        QVERIFY(item.startsAt && item.endsAt);
        // The lesson ends at 16:00 South African time, two hours ahead of UTC, which gives 14:00
        // UTC.
        QCOMPARE(item.endsAt->toUTC(), QDateTime(day, QTime(14, 0), QTimeZone::utc()));
        // Both children are offered for the schedule, even though ben has no lesson in it.
        QCOMPARE(f.state().linkedScheduleStudents().size(), 2);
        QCOMPARE(f.state().linkedScheduleStudents().first().name, QStringLiteral("Ana"));
    }

    // Opening the home reads the inbox once, a failed read included (it is not read again until
    // something asks anew), and so does a lesson handed in once the inbox has gone stale.
    void oneActionReadsTheInboxOnce_data()
    {
        QTest::addColumn<bool>("inboxFails");
        QTest::addColumn<bool>("lessonHandedIn");
        QTest::newRow("opening, the inbox answers") << false << false;
        QTest::newRow("opening, the inbox fails") << true << false;
        QTest::newRow("a lesson handed in, the inbox stale") << false << true;
    }

    void oneActionReadsTheInboxOnce()
    {
        QFETCH(bool, inboxFails);
        QFETCH(bool, lessonHandedIn);
        if (inboxFails)
            f.service.backend().route("GET", kInbox, FakeReply::json(QJsonObject{{"error", "down"}}, 503));
        // The live lessons read after the action, and no inbox read left under way.
        const auto done = [this](int liveAfter) {
            // Ends only when the live lessons have moved on and no inbox read is under way, so a
            // second read would already be in the count.
            return detail::spinUntil([this, liveAfter] {
                return f.state().liveRevision().value() > liveAfter && !f.state().homeInbox().reading();
            }, 10000);
        };
        f.open();
        QVERIFY(f.settled());
        QVERIFY(done(0));
        // Stays zero for the opening rows, so the difference at the end covers everything since
        // the home was opened.
        int before = 0;
        if (lessonHandedIn) {
            QVERIFY(f.state().homeInbox().loaded());
            before = f.service.backend().requestCount("GET", kInbox);
            const int live = f.state().liveRevision().value();
            // One second past the time for which the inbox counts as fresh. Within that time the
            // loaded inbox could be reused and no read would follow.
            Clock::setNow(Clock::now().addMSecs(ActivityInboxRepository::kFreshFor.count() + 1000));
            // Announces a handed-in lesson the way the sync service does. The home answers by
            // reading its live lessons and the stale inbox, and the latter must be asked for once,
            // not once for each cause.
            Q_EMIT NodeSyncService::instance().lessonChanges().changed(1);
            QVERIFY(done(live));
        }
        QCOMPARE(f.service.backend().requestCount("GET", kInbox) - before, 1);
        QCOMPARE(f.state().homeInbox().failed(), inboxFails);
    }

    void theNotificationsPageHandsBackTheChosenItem()
    {
        answerInbox({notice("n2", "report", {{"refId", "r-7"}})});
        AcceptedParentDashboardScreen *screen = openHome();
        QVERIFY(screen);
        // Calls the action the screen hands to the home, which takes the same path as a tap
        // without depending on where the button lies.
        screen->home()->inputs().openNotifications();
        QTRY_VERIFY(qobject_cast<ActivityInboxScreen *>(f.navigator->topPage()));
        auto *page = qobject_cast<ActivityInboxScreen *>(f.navigator->topPage());
        QTRY_VERIFY(page->controller().items().size() == 1);
        // Closes the page with the chosen item as its result. The home, which opened the page,
        // receives it and moves on to the matching report.
        f.navigator->pop(page->controller().items().first());
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ParentReportsScreen *>(f.navigator->topPage()), 10000);
        auto *reports = qobject_cast<ParentReportsScreen *>(f.navigator->topPage());
        // The page is given the learner's slug as its student id, and the notice's refId so that
        // it can find the one report.
        QCOMPARE(reports->studentId(), QStringLiteral("ana"));
        QCOMPARE(reports->refId(), std::optional<QString>(QStringLiteral("r-7")));
    }

    void tappingANoticeOpensItsDocument_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::newRow("report") << "report";
        QTest::newRow("invoice") << "invoice";
    }

    void tappingANoticeOpensItsDocument()
    {
        QFETCH(QString, destination);
        f.service.backend().route(
            "GET", "/v1/app/students/ana/invoices",
            FakeReply::json(QJsonObject{{"invoices", QJsonArray{QJsonObject{{"slug", "inv-1"}, {"number", "INV-001"},
                                                                           {"status", "approved"}, {"total", "R 100.00"},
                                                                           {"balance", "R 40.00"},
                                                                           {"invoice_date", "2026-03-01"}}}}}));
        // The invoice's file is served as well, since tapping the notice leads straight to a
        // preview of the document.
        f.service.backend().route("GET", "/v1/app/students/ana/invoices/inv-1/download",
                                  FakeReply::raw(onePagePdf(), "application/pdf"));
        answerInbox({notice("n2", destination, {{"refId", "inv-1"}, {"title", "<b>Bold</b>"}})});
        QVariant viewed;
        connect(&ActivityInboxRepository::documentViewed(), &InboxNotice::changed, this, [&](const QVariant &value) { viewed = value; });
        AcceptedParentDashboardScreen *screen = openHome();
        QVERIFY(screen);
        const QList<FamilyAttention> items = f.state().attentionItems();
        QCOMPARE(items.size(), 1);
        // Runs the action stored in the item, the same one the card would start.
        items.first().action();
        if (destination == QLatin1String("report")) {
            QTRY_VERIFY(qobject_cast<ParentReportsScreen *>(f.navigator->topPage()));
            QCOMPARE(qobject_cast<ParentReportsScreen *>(f.navigator->topPage())->studentName(), QStringLiteral("Ana"));
        } else {
            // The invoices page opens for the child and at once shows the noticed invoice.
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ParentDocumentPreview *>(f.navigator->topPage()), 10000);
            auto *preview = qobject_cast<ParentDocumentPreview *>(f.navigator->topPage());
            QCOMPARE(preview->titleLabel()->text(), QStringLiteral("Invoice INV-001"));
            // The preview lies on top of the invoices page, so closing it has to reveal that page.
            // It holds one child although the home has two, because the notice was about ana
            // alone.
            f.navigator->pop();
            QTRY_VERIFY(qobject_cast<ParentInvoicesScreen *>(f.navigator->topPage()));
            QCOMPARE(qobject_cast<ParentInvoicesScreen *>(f.navigator->topPage())->students().size(), 1);
        }
        QVERIFY(viewed.isValid());
        // Reports and invoices are read when their document is seen, not when the notice is tapped.
        QCOMPARE(f.service.backend().requestCount("POST", kInbox + "/n2/read"), 0);
    }

    void aFailingMarkReadStillOpensTheItem()
    {
        f.service.backend().route("POST", kInbox + "/*", FakeReply::json(QJsonObject{{"error", "down"}}, 503));
        AcceptedParentDashboardScreen *screen = openHome();
        QVERIFY(screen);
        // A baseline, so that only a mark-read request sent after this point counts.
        const int posts = int(f.service.requests(QStringLiteral("/read"), "POST").size());
        // The message is shown even though marking the notice as read is going to fail: opening
        // does not depend on that answer.
        awaitTask(f.state().openAttention(map(notice("g1", "game"))));
        QCOMPARE(f.navigator->snackBarMessage(), QStringLiteral("Arcade invitations are taking a short break."));
        // Waited for separately, because the request may leave only after openAttention() has
        // finished.
        QTRY_VERIFY_WITH_TIMEOUT(int(f.service.requests(QStringLiteral("/read"), "POST").size()) > posts, 10000);
        // The flag is clear again: a second notice opens too.
        f.navigator->clearSnackBars();
        // No linked learner is called "nobody", so the report cannot be opened and the parent is
        // asked to refresh the players.
        awaitTask(f.state().openAttention(map(notice("x1", "report", {{"studentSlug", "nobody"}}))));
        QCOMPARE(f.navigator->snackBarMessage(), QStringLiteral("Refresh your players to open this update."));
    }

    // More options → Report a problem opens the bug desk for the tab shown; its back returns home.
    void reportingAProblemOpensTheBugDeskOfTheTab()
    {
        AcceptedParentDashboardScreen *screen = openHome();
        QVERIFY(screen);
        QWidget *home = f.navigator->topPage();
        auto *family = screen->findChild<ParentFamilyHome *>();
        QVERIFY(family);
        // The entry is found by its visible text and stays null if none carries it, which the
        // check after the loop reports before it is used.
        QAction *report = nullptr;
        for (QAction *action : family->moreMenu()->actions()) {
            if (action->text() == QLatin1String("Report a problem"))
                report = action;
        }
        QVERIFY(report);
        report->trigger();
        QTRY_VERIFY(qobject_cast<ParentBugReportScreen *>(f.navigator->topPage()));
        auto *desk = qobject_cast<ParentBugReportScreen *>(f.navigator->topPage());
        // The desk must take over the tab that was selected in the home, so that the report names
        // the right place.
        QCOMPARE(desk->section(), family->selectedTab());
        // Waited for before the label is read, as the desk loads after it has been opened.
        QTRY_VERIFY(desk->controller()->loaded());
        QCOMPARE(desk->findChild<QLabel *>(QStringLiteral("parent-bug-report-area"))->text(),
                 QStringLiteral("Parent mode · ") + family->selectedTab());
        auto *shell = desk->findChild<ZoriShell *>();
        QVERIFY(shell && shell->backButton());
        QCOMPARE(shell->title(), QStringLiteral("Report a bug"));
        QTest::mouseClick(shell->backButton(), Qt::LeftButton);
        // Compares the page itself and not just its type: going back must uncover the same home,
        // not build a new one.
        QTRY_COMPARE(f.navigator->topPage(), home);
    }
};

KESTROVA_WIDGET_TEST_MAIN(ParentDashboardNoticesTest)
#include "parent_dashboard_notices_test.moc"
