/*
 * Opens the student dashboard on a real navigator, with a database fixture and a fake backend
 * behind it, then clicks through it and checks stored rows, opened pages and messages. init()
 * rebuilds the configuration, database, session and services for each test, and cleanup() closes
 * the pages before taking these away. A side connection plants and reads rows next to the
 * application's own connection. Each pushed screen leaves a task waiting for its close, so
 * settle() compares the running tasks with the number of open screens. Lessons open as recording
 * pages, except in the test of the real player.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "fake_backend.h"
#include "quiet_session_reports.h"
#include "test_environment.h"
#include "test_jwt.h"

#include "core/app_config.h"
#include "core/auth/token_store.h"
#include "core/error_zone.h"
#include "core/routing/navigator.h"
#include "core/session/affiliation_store.h"
#include "core/session/kestrova_session_auth.h"
#include "core/session/session_runtime.h"
#include "core/session/session_scope_changes.h"
#include "database/db_helper.h"
#include "database/sqlite_worker.h"
#include "features/gamification/rewards/reward_account_store.h"
#include "features/play/vadu_zizovu.h"
#include "features/student_dashboard/state/student_dashboard_controller.h"
#include "features/student_dashboard/student_dashboard.h"
#include "features/student_dashboard/student_dashboard_screen_controller.h"
#include "features/student_dashboard/zoralune_kit.h"
#include "features/student_dashboard/zoralune_views.h"
#include "features/student_sync/student_cloud_migration_service.h"
#include "features/student_sync/student_results_cloud_repository.h"
#include "features/student_sync/student_settings_cloud_repository.h"
#include "platform/secure_storage.h"
#include "repositories/settings_repository.h"
#include "sync/node_sync_service.h"
#include "ui/reduced_motion.h"

#include <QCheckBox>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Rows, queries and opened records all use this slug, which makes them speak of the same learner.
const QString kScreenSlug = QStringLiteral("ana");

// Finds no document path and no snapshot, so the dashboard's settings come from the local database
// alone.
class ScreenQuietSettingsCloud : public StudentSettingsCloudRepository
{
public:
    std::optional<QString> resolveSettingsDocumentPath(QString, std::optional<QVariantMap>) override { return std::nullopt; }
    QCoro::Task<std::optional<StudentSettingsCloudSnapshot>> loadGatewaySnapshot(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<StudentSettingsCloudSnapshot>> loadFirestoreSnapshot(QString, std::optional<QVariantMap>) override
    {
        co_return std::nullopt;
    }
};

// Reports an empty list of remote results, leaving only what the database holds.
class ScreenQuietResults : public StudentResultsCloudRepository
{
public:
    QCoro::Task<QList<QVariantMap>> loadRemoteResults(QString, bool) override { co_return {}; }
};

// Both calls finish at once without changing anything, so no migration alters the rows a test has
// planted.
class ScreenQuietMigration : public StudentCloudMigrationService
{
public:
    QCoro::Task<> reconcileSessionStudents() override { co_return; }
    QCoro::Task<> reconcileStudent(QString) override { co_return; }
};

// A page standing in for the lesson player; it keeps what it was opened with.
class RecordingLessonPage : public QWidget
{
public:
    QString slug;
    QString sessionId;
    std::optional<QString> storyLabel;
    QJsonObject overrides;
};

} // namespace

class StudentDashboardScreenTest : public QObject
{
    Q_OBJECT

    FakeBackend m_cloud;
    // Taken once before the first test. init() starts from this copy each time and cleanup() puts
    // it back, so the changed origin does not pile up or outlive a test.
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<SideConnection> m_side;
    ScreenQuietSettingsCloud m_settingsCloud;
    ScreenQuietResults m_results;
    ScreenQuietMigration m_migration;
    std::unique_ptr<Navigator> m_navigator;
    // Closed pages are deleted, which turns their entries null, but the entries stay in the list.
    // Its size therefore counts all lessons opened in the test, not those still open.
    QList<QPointer<RecordingLessonPage>> m_pages;

    // Values in `extra` replace the defaults of the same column. A failed QVERIFY in here returns
    // only from this helper, and the calling test carries on.
    void insertStudent(const QVariantMap &extra = {})
    {
        QVariantMap columns{{"name", "Ana"}, {"slug", kScreenSlug}, {"school_grade", "3"}, {"learning_language", "English"}, {"franchise_id", "f1"}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            columns.insert(it.key(), it.value());
        // keys() and values() of a map come in the same sorted order, so each placeholder meets
        // its own column: the defaults give franchise_id, learning_language, name, school_grade,
        // slug and five question marks. Names go into the SQL text as they are and must be real
        // column names.
        const QStringList names = columns.keys();
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO students (%1) VALUES (%2)")
                                 .arg(names.join(u','), QStringList(names.size(), QStringLiteral("?")).join(u',')),
                             columns.values()));
    }

    // Gives an empty map when the learner has no row, so callers read invalid values instead of
    // failing on an index.
    QVariantMap storedStudent()
    {
        return m_side->rows(QStringLiteral("SELECT * FROM students WHERE slug = ?"), {kScreenSlug}).value(0);
    }

    // Open screens wait for their close inside a launched task; everything else must end.
    int m_openScreens = 0;
    // Waits up to ten seconds for the loads and saves to end. With the dashboard alone open, one
    // task is left waiting for its close and the count is 1, so 1 == 1 ends the wait. A lesson
    // opened by the dashboard is not counted here and keeps one task more running.
    void settle()
    {
        QVERIFY(detail::spinUntil([this] { return ErrorZone::running() == m_openScreens; }, 10000));
    }

    // The count goes up together with the launch of the waiting task, which keeps the two sides of
    // settle() in step.
    void pushScreen(QWidget *page, QVariant *closedWith = nullptr)
    {
        ++m_openScreens;
        ErrorZone::launch(awaitClose(m_navigator->push(page), &m_openScreens, closedWith));
    }

    // Sleeps until the navigator finishes the page, then lowers the count just before the task
    // itself ends. Without this, settle() would go on expecting a screen that has gone.
    static QCoro::Task<> awaitClose(QCoro::Task<QVariant> task, int *open, QVariant *out)
    {
        const QVariant result = co_await std::move(task);
        --*open;
        if (out)
            *out = result;
    }

    // The dashboard opened on the navigator for a record, its loads ended.
    StudentDashboard *open(const QJsonObject &record)
    {
        auto *dashboard = new StudentDashboard(record);
        // Set before the dashboard is shown, so that a start in any test using open() gets a page
        // that records its arguments and not the real player.
        dashboard->screenController()->setPageFactory(
            [this](const QString &slug, const QString &sessionId, const std::optional<QString> &label, const QJsonObject &overrides) {
                auto *page = new RecordingLessonPage;
                page->slug = slug;
                page->sessionId = sessionId;
                page->storyLabel = label;
                page->overrides = overrides;
                m_pages.append(page);
                return page;
            });
        pushScreen(dashboard);
        m_navigator->resize(1200, 900);
        m_navigator->show();
        // The loads have ended when open() returns, which is why tests can compare texts and check
        // boxes straight away.
        settle();
        return dashboard;
    }


    // Clicks land on what the window shows, so the control is scrolled into view first.
    static void clickIn(StudentDashboard *dashboard, QWidget *control)
    {
        dashboard->scrollArea()->ensureWidgetVisible(control);
        // A check box answers on its box and text only.
        if (qobject_cast<QCheckBox *>(control))
            QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(8, control->height() / 2));
        else
            QTest::mouseClick(control, Qt::LeftButton);
    }

    // The trigger is part of the database file, so it also stops updates made through the
    // application's connection. Only updates of `students` are refused; inserts and other tables
    // go through. IF EXISTS lets `false` be passed when nothing was refused before.
    void refuseStudentUpdates(bool refuse)
    {
        QVERIFY(m_side->exec(refuse ? QStringLiteral("CREATE TRIGGER refuse_student_update BEFORE UPDATE ON students "
                                                     "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                    : QStringLiteral("DROP TRIGGER IF EXISTS refuse_student_update")));
    }

    static QJsonObject ana() { return QJsonObject{{"slug", kScreenSlug}, {"name", "Ana"}}; }

    // The dialog comes up some time after the request, so it is looked for by object name for up
    // to five seconds. On a timeout the last finding is returned, null if there was no dialog;
    // callers check it before use.
    QDialog *exitDialog(StudentDashboard *dashboard)
    {
        QDialog *dialog = nullptr;
        detail::spinUntil([&] {
            dialog = dashboard->findChild<QDialog *>(QStringLiteral("dashboard-exit-dialog"));
            return dialog && dialog->isVisible();
        }, 5000);
        return dialog;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_savedConfig = AppConfig::values();
        // The wildcard gives app calls a plain object as reply, while the catch-up path gets an
        // empty array of its own.
        m_cloud.route("", QStringLiteral("/v1/app/*"), FakeReply::json(QJsonObject{{"ok", true}}));
        m_cloud.route("GET", QStringLiteral("/v1/app/catchup-assignments"), FakeReply::json(QJsonArray()));
        // Set once for the whole class, unlike the state that init() renews for each test.
        ReducedMotion::setForTesting(true);
    }

    void init()
    {
        AppConfig::Values values = m_savedConfig;
        // The origin is changed before the services below are reset, so that they are set up with
        // the fake backend's address in place.
        values.cloudApiOrigin = m_cloud.baseUrl().toString();
        AppConfig::setForTesting(values);
        m_cloud.reset();
        m_fixture = std::make_unique<DatabaseFixture>();
        // The application opens its database first, because tests write to its tables through the
        // side connection without creating them.
        awaitTask(DBHelper::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
        // The stored node token is removed before the identity token is saved, so a token left by
        // one test does not carry over into the next.
        awaitTask(m_secure.remove(TokenStore::kNodeTokenKey));
        awaitTask(TokenStore().saveToken(identityJwt(QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("c1"))));
        awaitTask(AffiliationStore().setAffiliated(true));
        RewardAccountStore::instance().resetForTesting();
        NodeSyncService::Options options;
        options.client.deviceId = [] { return QStringLiteral("device-1"); };
        // Two seconds is well under the ten that settle() allows, so a call without an answer can
        // time out before the test gives up.
        options.client.receiveTimeout = 2s;
        options.rewardRecovery = []() -> QCoro::Task<> { co_return; };
        NodeSyncService::resetForTesting(std::move(options));
        StudentSettingsCloudRepository::setInstanceForTesting(&m_settingsCloud);
        StudentResultsCloudRepository::setInstanceForTesting(&m_results);
        StudentCloudMigrationService::setInstanceForTesting(&m_migration);
        // An hour is far longer than a test runs, and both callbacks merely yield to the event
        // loop, so they add no real waiting.
        SettingsRepository::resetForTesting({1h, [] { return yieldToEventLoop(); }, [] { return yieldToEventLoop(); }});
        // The root route is a bare widget. It keeps the navigator at depth 1 with nothing open,
        // the depth at which the loop in cleanup() stops.
        m_navigator = std::make_unique<Navigator>(RouteTable{{QStringLiteral("/"), [](const RouteSettings &) { return new QWidget; }}},
                                                  QStringLiteral("/"));
        m_pages.clear();
        m_openScreens = 0;
    }

    void cleanup()
    {
        SqliteWorker::failWriteForTesting(0);
        // Closing the pages ends their waiting tasks and brings the count back to 0, even after a
        // test that failed with a lesson or dashboard still open.
        while (m_navigator->depth() > 1)
            m_navigator->pop();
        settle();
        m_navigator.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        SettingsRepository::resetForTesting();
        // Passing null takes out the pointers to this object's members, so the services do not
        // keep them after the test.
        StudentSettingsCloudRepository::setInstanceForTesting(nullptr);
        StudentResultsCloudRepository::setInstanceForTesting(nullptr);
        StudentCloudMigrationService::setInstanceForTesting(nullptr);
        // The side connection is closed before the fixture that provides its database goes away.
        m_side.reset();
        m_fixture.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        SessionRuntime::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    // A record without a slug gets a new "__new_" name on each call, so a caller has to keep the
    // first answer: asking again would name another learner. An existing slug comes back
    // unchanged.
    void placeholderSlugsDiffer()
    {
        const QVariantMap record{{"name", "No slug"}};
        const QString first = StudentDashboardScreenController::slugFor(record);
        const QString second = StudentDashboardScreenController::slugFor(record);
        QVERIFY(first.startsWith(QLatin1String("__new_")));
        QVERIFY(second.startsWith(QLatin1String("__new_")));
        QVERIFY(first != second);
        QCOMPARE(StudentDashboardScreenController::slugFor({{"slug", "ana"}}), QStringLiteral("ana"));
    }

    // No row is planted here, so opening the dashboard has to create it from the record. The count
    // shows that this happens once, and the name must also reach the controller's state and the
    // hero.
    void missingLearnerIsInsertedOnce()
    {
        auto *dashboard = open(QJsonObject{{"slug", kScreenSlug}, {"name", "Ana Lee"}, {"franchise_id", "f1"}});
        QTRY_COMPARE(storedStudent().value("name").toString(), QStringLiteral("Ana Lee"));
        QTRY_COMPARE(dashboard->screenController()->state().student.value("name").toString(), QStringLiteral("Ana Lee"));
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM students WHERE slug = ?"), {kScreenSlug}).toInt(), 1);
        QCOMPARE(dashboard->hero()->shownName(), QStringLiteral("Ana Lee"));
    }

    // The stored row wins over the opened record: "Other name" must not replace "Stored Ana".
    void presentLearnerIsNotOverwritten()
    {
        insertStudent({{"name", "Stored Ana"}});
        open(QJsonObject{{"slug", kScreenSlug}, {"name", "Other name"}});
        QCOMPARE(storedStudent().value("name").toString(), QStringLiteral("Stored Ana"));
    }

    void journeySelection()
    {
        insertStudent();
        auto *dashboard = open(ana());
        auto *screen = dashboard->screenController();
        // The space before the 9 is part of the search, so a longer number ending in 9 would not
        // pass.
        QVERIFY(dashboard->countLine()->text().contains(QStringLiteral(" 9 of 9 selected.")));
        for (const QString &id : lessonOrder())
            QVERIFY2(dashboard->journeyCheckbox(id)->isChecked(), qPrintable(id));

        // Unchecking one box stages the other eight in unchanged lesson order.
        clickIn(dashboard, dashboard->journeyCheckbox(QStringLiteral("writing")));
        QStringList eight = lessonOrder();
        eight.removeOne(QStringLiteral("writing"));
        QCOMPARE(screen->stagedJourney(), std::optional<QStringList>(eight));
        QVERIFY(dashboard->countLine()->text().contains(QStringLiteral(" 8 of 9 selected.")));

        // Asks to remove all eight remaining sections. The first seven go and the last request is
        // refused, which leaves one.
        for (const QString &id : eight)
            screen->setJourneySection(id, false);
        QCOMPARE(screen->journeySections().size(), 1);
        const QString last = screen->journeySections().first();
        // The same refusal through the check box: it has to return to checked, since the selection
        // behind it did not change, and the learner is told why.
        clickIn(dashboard, dashboard->journeyCheckbox(last));
        QVERIFY(dashboard->journeyCheckbox(last)->isChecked());
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("Keep at least one activity in the Play Journey."));

        // The two are added in reverse, ticket first, but the selection follows the lesson order.
        // With perceptual_spelling_adv left over from above, the list begins with eye_kinetics,
        // then ticket.
        screen->setJourneySection(QStringLiteral("ticket"), true);
        screen->setJourneySection(QStringLiteral("eye_kinetics"), true);
        QCOMPARE(screen->journeySections().mid(0, 2), (QStringList{QStringLiteral("eye_kinetics"), QStringLiteral("ticket")}));
    }

    // `result` is what the pushed page closes with: true after a save, an empty value after
    // leaving without one. Rows that keep the page open do not use it.
    void exitChoices_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("failSave");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QVariant>("result");
        QTest::newRow("keep editing") << "exit-keep" << false << false << QVariant();
        QTest::newRow("leave without saving") << "exit-discard" << false << true << QVariant();
        QTest::newRow("save and exit") << "exit-save" << false << true << QVariant(true);
        QTest::newRow("failing save") << "exit-save" << true << false << QVariant();
    }

    void exitChoices()
    {
        QFETCH(QString, button);
        QFETCH(bool, failSave);
        QFETCH(bool, closes);
        QFETCH(QVariant, result);
        insertStudent();
        auto *dashboard = new StudentDashboard(ana());
        // Leaving without saving closes with an empty value, so a marker text is needed to tell
        // "closed with nothing" from "not closed yet".
        QVariant closedWith(QStringLiteral("still open"));
        pushScreen(dashboard, &closedWith);
        m_navigator->resize(1200, 900);
        m_navigator->show();
        settle();
        // Turns null when the dashboard is deleted, which is how the test sees that the page has
        // really gone and not just been hidden.
        QPointer<StudentDashboard> guard(dashboard);
        // Unchecking the ticket gives the exit something to save or to drop. The stored sections
        // are read next, while the change is still only staged.
        clickIn(dashboard, dashboard->journeyCheckbox(QStringLiteral("ticket")));
        const QVariant sectionsBefore = storedStudent().value("online_lesson_sections");

        QTest::mouseClick(dashboard->closeButton(), Qt::LeftButton);
        QDialog *dialog = exitDialog(dashboard);
        QVERIFY(dialog);
        QVERIFY(dialog->isModal());
        QVERIFY(!dashboard->content()->isEnabled());
        // A second request while the dialog is up does nothing.
        ErrorZone::launch(dashboard->requestExit());
        // Updates are refused only once the dialog is up, so the save started by the button below
        // is the one that fails.
        if (failSave)
            refuseStudentUpdates(true);
        QTest::mouseClick(dialog->findChild<QPushButton *>(button), Qt::LeftButton);
        // Closing takes two separate steps, the page's deletion and the arrival of its result, and
        // each is waited for. A page that stays must instead become usable again, with the saving
        // layer hidden.
        if (closes) {
            QTRY_VERIFY(!guard);
            QTRY_VERIFY(closedWith != QVariant(QStringLiteral("still open")));
            QCOMPARE(closedWith, result);
        } else {
            settle();
            QVERIFY(guard);
            QTRY_VERIFY(dashboard->content()->isEnabled());
            QVERIFY(!dashboard->savingLayer()->isVisible());
            if (failSave)
                QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("Failed to save settings"));
        }
        refuseStudentUpdates(false);
        settle();
        const QVariantMap row = storedStudent();
        // The quotation marks belong to the search, so only a section called exactly ticket counts
        // and not a longer name containing the word. A save must also leave an entry in the sync
        // queue.
        if (button == QLatin1String("exit-save") && !failSave) {
            QVERIFY(!row.value("online_lesson_sections").toString().contains(QStringLiteral("\"ticket\"")));
            QVERIFY(row.value("online_lesson_sections").toString().contains(QStringLiteral("eye_kinetics")));
            QVERIFY(!m_side->rows(QStringLiteral("SELECT * FROM sync_queue WHERE op = 'SAVE_STUDENT_SETTINGS'")).isEmpty());
        } else {
            // Keeping, discarding and a failed save all leave the stored sections as they were.
            QCOMPARE(row.value("online_lesson_sections"), sectionsBefore);
        }
    }

    // maybePop() answers true although the dashboard remains on top: the request counts as handled
    // because the exit dialog takes it over. Nothing was changed here, so the dialog does not
    // depend on unsaved edits.
    void backKeyRunsTheExitFlow()
    {
        insertStudent();
        auto *dashboard = open(ana());
        QVERIFY(m_navigator->maybePop());
        QCOMPARE(m_navigator->topPage(), dashboard);
        QDialog *dialog = exitDialog(dashboard);
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("exit-keep")), Qt::LeftButton);
        QTRY_VERIFY(dashboard->content()->isEnabled());
    }

    void refreshControl()
    {
        insertStudent();
        auto *dashboard = open(ana());
        QCOMPARE(dashboard->refreshButton()->toolTip(), QStringLiteral("Refresh and Sync"));
        // The busy tooltip and the disabled button are checked without waiting, so they must be
        // set within the click itself. That leaves no moment for a second refresh to start.
        QTest::mouseClick(dashboard->refreshButton(), Qt::LeftButton);
        QCOMPARE(dashboard->refreshButton()->toolTip(), QStringLiteral("Refreshing dashboard"));
        QVERIFY(!dashboard->refreshButton()->isEnabled());
        settle();
        QCOMPARE(dashboard->refreshButton()->toolTip(), QStringLiteral("Dashboard refreshed · Refresh and Sync"));

        // Without this table the next load fails. The button has to become usable again for a
        // retry, and its tooltip must fall back to the plain text instead of still claiming a
        // finished refresh.
        QVERIFY(m_side->exec(QStringLiteral("DROP TABLE student_settings")));
        QTest::mouseClick(dashboard->refreshButton(), Qt::LeftButton);
        settle();
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("Could not refresh the dashboard. Please retry."));
        QVERIFY(dashboard->refreshButton()->isEnabled());
        QCOMPARE(dashboard->refreshButton()->toolTip(), QStringLiteral("Refresh and Sync"));
    }

    void playOpensOneLessonWithTheOverrides()
    {
        // The row says the ticket is selected and the check box is then cleared, so the 0 expected
        // in the overrides can only come from the staged choice.
        insertStudent({{"online_ticket_selected", "yes"}});
        auto *dashboard = open(ana());
        clickIn(dashboard, dashboard->journeyCheckbox(QStringLiteral("ticket")));
        QPushButton *start = dashboard->hero()->journeyButton()->button();
        clickIn(dashboard, start);
        QCOMPARE(start->text(), QStringLiteral("Preparing your journey…"));
        QVERIFY(!dashboard->journeyCheckbox(QStringLiteral("eye_kinetics"))->isEnabled());
        // A second start while the first is still preparing must end without opening a page. The
        // number of pages is checked again below, once this task has gone.
        ErrorZone::launch(dashboard->play());
        QTRY_COMPARE(m_pages.size(), 1);
        // Only the first start still runs, waiting for its page.
        QVERIFY(detail::spinUntil([this] { return ErrorZone::running() == m_openScreens + 1; }, 10000));
        QCOMPARE(m_pages.size(), 1);
        QCOMPARE(m_navigator->topPage(), m_pages.first().data());
        const QJsonObject overrides = m_pages.first()->overrides;
        QCOMPARE(m_pages.first()->slug, kScreenSlug);
        QStringList eight = lessonOrder();
        eight.removeOne(QStringLiteral("ticket"));
        // The lesson receives the staged sections in lesson order. The ticket group was not set by
        // this test and arrives as "1".
        QCOMPARE(overrides.value("lessonSections").toVariant().toStringList(), eight);
        QCOMPARE(overrides.value("ticketSelected").toInt(), 0);
        QCOMPARE(overrides.value("ticketGroup").toString(), QStringLiteral("1"));
        // Pins the full number of overrides, so one that is added or dropped fails here even if
        // nothing else reads it.
        QCOMPARE(overrides.keys().size(), 16);

        // Closing without finishing reloads nothing.
        QVERIFY(m_side->exec(QStringLiteral("UPDATE students SET name = 'Renamed' WHERE slug = ?"), {kScreenSlug}));
        // Closing with false means the lesson was not finished. The row already says "Renamed",
        // but the dashboard must go on showing "Ana".
        m_navigator->pop(false);
        QTRY_COMPARE(start->text(), QStringLiteral("Join Play Journey"));
        settle();
        QCOMPARE(dashboard->screenController()->state().student.value("name").toString(), QStringLiteral("Ana"));

        // The second start must use the selection as it is now, so with the ticket back all nine
        // sections are sent.
        dashboard->screenController()->setJourneySection(QStringLiteral("ticket"), true);
        clickIn(dashboard, start);
        QTRY_COMPARE(m_pages.size(), 2);
        QCOMPARE(m_pages.last()->overrides.value("lessonSections").toVariant().toStringList(), lessonOrder());
        QVERIFY(m_side->exec(QStringLiteral("UPDATE students SET name = 'Renamed' WHERE slug = ?"), {kScreenSlug}));
        // Closing with true makes the dashboard reload, and only now does the stored name
        // "Renamed" appear in its state.
        m_navigator->pop(true);
        QTRY_COMPARE(dashboard->screenController()->state().student.value("name").toString(), QStringLiteral("Renamed"));
        QTRY_COMPARE(start->text(), QStringLiteral("Join Play Journey"));
    }

    // A start saves the settings before it opens a lesson. When that save is refused, no page may
    // open and the launching state must be lifted, or the dashboard would stay locked.
    void failingQuickSaveOpensNothing()
    {
        insertStudent();
        auto *dashboard = open(ana());
        refuseStudentUpdates(true);
        clickIn(dashboard, dashboard->hero()->journeyButton()->button());
        settle();
        refuseStudentUpdates(false);
        QVERIFY(m_pages.isEmpty());
        QVERIFY(!dashboard->screenController()->launching());
        QCOMPARE(m_navigator->topPage(), dashboard);
    }

    void realLessonPlayerReceivesSlugAndOverrides()
    {
        insertStudent();
        // Built by hand because open() would install the recording factory; without it the
        // dashboard creates the real player, which receives the slug and overrides as object
        // properties.
        auto *dashboard = new StudentDashboard(ana());
        pushScreen(dashboard);
        m_navigator->show();
        settle();
        clickIn(dashboard, dashboard->hero()->journeyButton()->button());
        QTRY_VERIFY(qobject_cast<VaduZizovu *>(m_navigator->topPage()));
        auto *player = qobject_cast<VaduZizovu *>(m_navigator->topPage());
        QCOMPARE(player->property("learner").toString(), kScreenSlug);
        const QJsonObject overrides = player->property("lessonOverrides").toJsonObject();
        QCOMPARE(overrides.value("lessonSections").toVariant().toStringList(), lessonOrder());
        // The lesson is closed before settle(), because its waiting task is not among the counted
        // screens and would keep the two numbers apart.
        m_navigator->pop(false);
        settle();
    }

private:
    // The expected order of all nine sections, used for the check boxes and for the overrides, so
    // a changed lesson order has to be repeated here. It stands outside the slots section because
    // Qt Test runs private slots as tests.
    static QStringList lessonOrder()
    {
        return {QStringLiteral("eye_kinetics"), QStringLiteral("perceptual_reading"), QStringLiteral("perceptual_spelling"),
                QStringLiteral("writing"),      QStringLiteral("spelling"),           QStringLiteral("ticket"),
                QStringLiteral("reading"),      QStringLiteral("practice_spelling"),  QStringLiteral("perceptual_spelling_adv")};
    }
};

KESTROVA_WIDGET_TEST_MAIN(StudentDashboardScreenTest)
#include "student_dashboard_screen_test.moc"
