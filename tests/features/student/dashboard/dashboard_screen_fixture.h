/*
 * Builds, drives and takes down a dashboard screen for the test classes that derive from it.
 * Nothing here runs by itself: the derived class calls fixtureInitTestCase once, then fixtureInit
 * before and fixtureCleanup after each test. Tests seed and inspect the database through the side
 * connection, while the screen works through the app's own one. Pages go on through pushScreen,
 * which counts them, and settle waits until the tasks still running are just the ones held by
 * those open pages. Whatever a test reads after settle is therefore the result of finished loads
 * and saves.
 */
#pragma once

// The student dashboard opened on a navigator over a real database, the real learner controller
// and quiet cloud fakes; the dashboard screen tests share it.
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "quiet_session_reports.h"
#include "local/unsigned_jwt.h"

#include "core/app_config.h"
#include "backend/auth/token_store.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "backend/session/affiliation_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "data/database/sqlite_worker.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/lessons/player/vadu_zizovu.h"
#include "features/student/dashboard/state/student_dashboard_controller.h"
#include "features/student/dashboard/student_dashboard.h"
#include "features/student/dashboard/student_dashboard_screen_controller.h"
#include "features/student/dashboard/zoralune_journey_widgets.h"
#include "features/student/dashboard/zoralune_views.h"
#include "features/records/student_sync/student_cloud_migration_service.h"
#include "features/records/student_sync/student_results_cloud_repository.h"
#include "features/records/student_sync/student_settings_cloud_repository.h"
#include "platform/secure_storage.h"
#include "features/services/repositories/settings_repository.h"
#include "backend/sync/node_sync_service.h"
#include "kit/ui/reduced_motion.h"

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

const QString kScreenSlug = QStringLiteral("ana");

class ScreenQuietSettingsCloud : public StudentSettingsCloudRepository
{
public:
    // The three overrides answer with nothing and send no request, so no cloud settings reach the
    // learner row through this repository.
    std::optional<QString> resolveSettingsDocumentPath(QString, std::optional<QVariantMap>) override { return std::nullopt; }
    QCoro::Task<std::optional<StudentSettingsCloudSnapshot>> loadGatewaySnapshot(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<StudentSettingsCloudSnapshot>> loadFirestoreSnapshot(QString, std::optional<QVariantMap>) override
    {
        co_return std::nullopt;
    }
};

class ScreenQuietResults : public StudentResultsCloudRepository
{
public:
    // Ends normally with an empty list, which a caller sees as a finished load and not as a
    // failure.
    QCoro::Task<QList<QVariantMap>> loadRemoteResults(QString, bool) override { co_return {}; }
};

class ScreenQuietMigration : public StudentCloudMigrationService
{
public:
    // Both reconciliations end without touching a row, so a student row that changes during a test
    // was changed by something else.
    QCoro::Task<> reconcileSessionStudents() override { co_return; }
    QCoro::Task<> reconcileStudent(QString, std::optional<QVariantMap>) override { co_return; }
};

// A page standing in for the lesson player; it keeps what it was opened with.
class RecordingLessonPage : public QWidget
{
public:
    QString slug;
    QString sessionId;
    // Stays nullopt when the page factory was given no label, which is different from a label that
    // is an empty string.
    std::optional<QString> storyLabel;
    QJsonObject overrides;
};


class DashboardScreenFixture
{
protected:
    FakeBackend m_cloud;
    // The configuration as it was before the first test. fixtureInit derives each test's values
    // from it and fixtureCleanup puts it back.
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    // Opened on the file that m_fixture owns, so it is made after the fixture and released before
    // it.
    std::unique_ptr<SideConnection> m_side;
    // This fake and the two below are registered by address in fixtureInit, so they must stay
    // alive until fixtureCleanup has registered null in their place.
    ScreenQuietSettingsCloud m_settingsCloud;
    ScreenQuietResults m_results;
    ScreenQuietMigration m_migration;
    std::unique_ptr<Navigator> m_navigator;
    // A QPointer turns null when its page is destroyed, so the list can still be read after the
    // navigator has dropped a page.
    QList<QPointer<RecordingLessonPage>> m_pages;

    // Inserts Ana with five default columns; an entry of `extra` replaces the default of the same
    // name or adds a column. With {"guardian_slug", "g-row"} the statement gets six names and six
    // question marks.
    void insertStudent(const QVariantMap &extra = {})
    {
        QVariantMap columns{{"name", "Ana"}, {"slug", kScreenSlug}, {"school_grade", "3"}, {"learning_language", "English"}, {"franchise_id", "f1"}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            columns.insert(it.key(), it.value());
        // QVariantMap gives its keys and its values in the same sorted order, which is what pairs
        // each name with its own placeholder.
        const QStringList names = columns.keys();
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO students (%1) VALUES (%2)")
                                 .arg(names.join(u','), QStringList(names.size(), QStringLiteral("?")).join(u',')),
                             columns.values()));
    }

    // Gives an empty map when no row has the slug "ana", so a test can check for absence with
    // isEmpty. Learners inserted under another slug are not found here.
    QVariantMap storedStudent()
    {
        return m_side->rows(QStringLiteral("SELECT * FROM students WHERE slug = ?"), {kScreenSlug}).value(0);
    }

    // Open screens wait for their close inside a launched task; everything else must end.
    int m_openScreens = 0;
    QVariant m_closedWith;
    // Spins the event loop for up to 10 seconds. With one dashboard open the count is 1, so the
    // wait ends when its close is the only task left. A failed QVERIFY returns from this helper
    // only; the calling test goes on, already marked as failed.
    void settle()
    {
        QVERIFY(detail::spinUntil([this] { return ErrorZone::running() == m_openScreens; }, 10000));
    }

    // The count goes up before the task is launched, because awaitClose takes it down again when
    // the page closes. `closedWith` is written at that moment, so it must outlive the page's stay
    // on the navigator.
    void pushScreen(QWidget *page, QVariant *closedWith = nullptr)
    {
        ++m_openScreens;
        ErrorZone::launch(awaitClose(m_navigator->push(page), &m_openScreens, closedWith));
    }

    // Static, with everything passed as parameters, because a coroutine keeps its parameters in
    // its frame across the co_await. The count and the result are both written without another
    // suspension, so no waiting code sees one without the other.
    static QCoro::Task<> awaitClose(QCoro::Task<QVariant> task, int *open, QVariant *out)
    {
        const QVariant result = co_await std::move(task);
        --*open;
        if (out)
            *out = result;
    }

    // Ana's dashboard on the navigator, its loads ended; `m_closedWith` receives what it closes
    // with and says "still open" until then (a member: the push ends in cleanup when it stays open).
    StudentDashboard *openWatchingClose()
    {
        auto *dashboard = new StudentDashboard(ana());
        m_closedWith = QStringLiteral("still open");
        pushScreen(dashboard, &m_closedWith);
        // The window needs a size and must be shown before a test can click on what it displays.
        m_navigator->resize(1200, 900);
        m_navigator->show();
        settle();
        return dashboard;
    }

    // The dashboard opened on the navigator for a record, its loads ended.
    StudentDashboard *open(const QJsonObject &record, bool openedFromCentre = false)
    {
        auto *dashboard = new StudentDashboard(record, openedFromCentre);
        // Set before the push, so a lesson started from this dashboard opens a RecordingLessonPage
        // that the test finds in m_pages. Dashboards from openWatchingClose do not get this
        // factory.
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

    // The trigger belongs to the database file, so it also refuses updates made through the app's
    // own connection. ABORT undoes the refused statement and reports the text 'refused'. IF EXISTS
    // allows a call with false when no trigger was made.
    void refuseStudentUpdates(bool refuse)
    {
        QVERIFY(m_side->exec(refuse ? QStringLiteral("CREATE TRIGGER refuse_student_update BEFORE UPDATE ON students "
                                                     "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                    : QStringLiteral("DROP TRIGGER IF EXISTS refuse_student_update")));
    }

    static QJsonObject ana() { return QJsonObject{{"slug", kScreenSlug}, {"name", "Ana"}}; }

    // Waits up to 5 seconds for a visible dialog. The outcome of the wait is not reported, so the
    // caller must check the pointer for null before using it.
    QDialog *exitDialog(StudentDashboard *dashboard)
    {
        QDialog *dialog = nullptr;
        detail::spinUntil([&] {
            dialog = dashboard->findChild<QDialog *>(QStringLiteral("dashboard-exit-dialog"));
            return dialog && dialog->isVisible();
        }, 5000);
        return dialog;
    }

    void fixtureInitTestCase()
    {
        m_savedConfig = AppConfig::values();
        // Set once for the whole class, so the tests count on these routes still holding after the
        // backend reset in fixtureInit. The catch-up listing has a route of its own because it
        // answers with an array, not an object.
        m_cloud.route("", QStringLiteral("/v1/app/*"), FakeReply::json(QJsonObject{{"ok", true}}));
        m_cloud.route("GET", QStringLiteral("/v1/app/catchup-assignments"), FakeReply::json(QJsonArray()));
        ReducedMotion::setForTesting(true);
    }

    void fixtureInit()
    {
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = m_cloud.baseUrl().toString();
        AppConfig::setForTesting(values);
        m_cloud.reset();
        m_fixture = std::make_unique<DatabaseFixture>();
        // The app opens its database completely before the side connection is made. A test may
        // call insertStudent as its first step, so the tables must exist by the time fixtureInit
        // returns.
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
        // The token is replaced and the affiliation set after the session objects were reset, so
        // each test starts from the state written here and not from what the one before left in
        // storage.
        awaitTask(m_secure.remove(TokenStore::kNodeTokenKey));
        awaitTask(TokenStore().saveToken(identityJwt(QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("c1"))));
        awaitTask(AffiliationStore().setAffiliated(true));
        RewardAccountStore::instance().resetForTesting();
        NodeSyncService::Options options;
        options.client.deviceId = [] { return QStringLiteral("device-1"); };
        // Kept well below the 10 seconds of settle, so that a reply that never comes ends as a
        // timeout before settle gives up.
        options.client.receiveTimeout = 2s;
        options.rewardRecovery = []() -> QCoro::Task<> { co_return; };
        NodeSyncService::resetForTesting(std::move(options));
        StudentSettingsCloudRepository::setInstanceForTesting(&m_settingsCloud);
        StudentResultsCloudRepository::setInstanceForTesting(&m_results);
        StudentCloudMigrationService::setInstanceForTesting(&m_migration);
        SettingsRepository::resetForTesting({1h, [] { return yieldToEventLoop(); }, [] { return yieldToEventLoop(); }});
        // The blank page at "/" stays at the bottom of the navigator, so a depth of 1 means that
        // no test page is open.
        m_navigator = std::make_unique<Navigator>(RouteTable{{QStringLiteral("/"), [](const RouteSettings &) { return new QWidget; }}},
                                                  QStringLiteral("/"));
        m_pages.clear();
        m_openScreens = 0;
    }

    void fixtureCleanup()
    {
        SqliteWorker::failWriteForTesting(0);
        // Each page opened through pushScreen ends its awaitClose task when it is popped, which
        // brings m_openScreens back to zero and lets settle finish.
        while (m_navigator->depth() > 1)
            m_navigator->pop();
        settle();
        m_navigator.reset();
        // Widgets released with deleteLater are destroyed here and not at some later turn of the
        // event loop. The second settle then covers tasks that their destruction may have set off,
        // while the fakes and the database still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        SettingsRepository::resetForTesting();
        StudentSettingsCloudRepository::setInstanceForTesting(nullptr);
        StudentResultsCloudRepository::setInstanceForTesting(nullptr);
        StudentCloudMigrationService::setInstanceForTesting(nullptr);
        m_side.reset();
        m_fixture.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        SessionRuntime::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

};
