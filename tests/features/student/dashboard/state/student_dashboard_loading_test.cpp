/*
 * Tests how the dashboard controller loads its state: results from the local database, the cloud
 * and the catch-up list, plus settings from several copies. The cloud repositories are replaced by
 * scripted doubles, which init() installs and cleanup() removes, while the local database and a
 * fake HTTP backend are really used. A test fills the database through a second connection, calls
 * build(), and waits with settle() or for a condition. Gates in the doubles hold a call open, so
 * that timeouts, overlapping refreshes and disposal can be tested at a known point. cleanup()
 * opens the gates before it waits.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "log_capture.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "core/app_config.h"
#include "backend/auth/token_store.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "data/database/local_database.h"
#include "features/student/dashboard/state/student_dashboard_controller.h"
#include "features/records/student_sync/student_cloud_migration_service.h"
#include "features/records/student_sync/student_report_card_sync_repository.h"
#include "features/records/student_sync/student_results_cloud_repository.h"
#include "features/records/student_sync/student_settings_cloud_repository.h"
#include "features/services/repositories/settings_repository.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTimeZone>
#include <QTest>

#include <algorithm>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Used for the database rows, the remote rows and the controller's arguments alike; the tests rely
// on these naming the same learner.
const QString kLoadSlug = QStringLiteral("ana");

// Cloud results on demand: answers `rows`, or waits for `gate` when one is set.
class ScriptedCloudResults : public StudentResultsCloudRepository
{
public:
    QList<QVariantMap> rows;
    std::optional<SharedResult<>> gate;
    // calls rises on entry and finished after the gate, so calls == 1 with finished == 0 means
    // that a load is being held.
    int calls = 0;
    int finished = 0;

    QCoro::Task<QList<QVariantMap>> loadRemoteResults(QString, bool) override
    {
        ++calls;
        if (gate)
            co_await *gate;
        ++finished;
        // A copy: returning the member itself would move it out.
        co_return QList<QVariantMap>(rows);
    }
};

// Notes which learners are reconciled and with which record. Both lists grow together before the
// gate, so a call that is held or runs into its time limit is still recorded, and equal indexes
// belong to the same call.
class ScriptedMigration : public StudentCloudMigrationService
{
public:
    std::optional<SharedResult<>> gate;
    QStringList reconciled;
    QList<std::optional<QVariantMap>> records;

    QCoro::Task<> reconcileStudent(QString slug, std::optional<QVariantMap> record) override
    {
        reconciled << slug;
        records << record;
        if (gate)
            co_await *gate;
    }
};

// Counts the snapshot refreshes and does no work, so their number can be compared with the number
// of reconciliations.
class RecordingSnapshots : public StudentReportCardSyncRepository
{
public:
    int snapshots = 0;
    QCoro::Task<> refreshSnapshotFromRows(QList<QVariantMap>, QString, bool) override
    {
        ++snapshots;
        co_return;
    }
};

// Serves one settings copy per source. An empty optional stands for a source without settings.
class ScriptedSettingsCloud : public StudentSettingsCloudRepository
{
public:
    std::optional<StudentSettingsCloudSnapshot> gateway;
    std::optional<StudentSettingsCloudSnapshot> firestore;

    std::optional<QString> resolveSettingsDocumentPath(QString, std::optional<QVariantMap>) override
    {
        return QStringLiteral("tenants/t1/students/ana/settings/main");
    }
    QCoro::Task<std::optional<StudentSettingsCloudSnapshot>> loadGatewaySnapshot(QString) override
    {
        // Passed on as a copy for the same reason as the rows above: a second load must still find
        // the member filled.
        co_return std::optional<StudentSettingsCloudSnapshot>(gateway);
    }
    QCoro::Task<std::optional<StudentSettingsCloudSnapshot>> loadFirestoreSnapshot(QString, std::optional<QVariantMap>) override
    {
        co_return std::optional<StudentSettingsCloudSnapshot>(firestore);
    }
};

// Keeps the order of the rows, which the merge tests compare. A state that is loading or failed
// gives an empty list, just like a loaded one without rows, so a test that must tell them apart
// also checks hasValue().
QStringList loadIds(const AsyncValue<QList<QVariantMap>> &results)
{
    QStringList ids;
    if (const auto *rows = results.valueOrNull())
        for (const QVariantMap &row : *rows)
            ids << row.value("session_id").toString();
    return ids;
}

} // namespace

class StudentDashboardLoadingTest : public QObject
{
    Q_OBJECT

    FakeBackend m_backend;
    AppConfig::Values m_savedConfig;
    std::unique_ptr<DatabaseFixture> m_fixture;
    // Reads and writes the database file beside the application's own connection. It depends on
    // the fixture's file, so it is opened after m_fixture and closed before it.
    std::unique_ptr<SideConnection> m_side;
    // The four doubles are members and keep their contents from one test to the next. init() has
    // to reset each field that a test may have changed.
    ScriptedCloudResults m_cloud;
    ScriptedMigration m_migration;
    RecordingSnapshots m_snapshots;
    ScriptedSettingsCloud m_settingsCloud;

    void insertStudent(const QVariantMap &extra = {})
    {
        // The defaults come first and extra replaces them or adds columns, as in {"online_level",
        // "7"}.
        QVariantMap columns{{"name", "Ana"}, {"slug", kLoadSlug}, {"school_grade", "3"}, {"learning_language", "English"}, {"franchise_id", 1}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            columns.insert(it.key(), it.value());
        // keys() and values() of a QVariantMap both follow the key order, which keeps the names in
        // line with the bound values. The names themselves go into the SQL text, so they must be
        // real columns of the table.
        const QStringList names = columns.keys();
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO students (%1) VALUES (%2)")
                                 .arg(names.join(u','), QStringList(names.size(), QStringLiteral("?")).join(u',')),
                             columns.values()));
    }

    // Only session, date and type vary, since merging and sorting are what the tests look at. The
    // scores are fixed.
    void insertResult(const QString &session, const QString &date, const QString &type = QStringLiteral("reading"))
    {
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO results (student_slug, story, total_questions, correct_answers, score, "
                                            "date_taken, session_id, wpm, type) VALUES (?, 'ANT', 10, 8, 80, ?, ?, 90, ?)"),
                             {kLoadSlug, date, session, type}));
    }

    // File and speed are QVariants so that a row can hold NULL, as for the hangman level, or a
    // speed given as text, such as "3000".
    void selectFile(const QString &feature, const QVariant &file, const QVariant &speed)
    {
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO selected_files (student_slug, feature, file_name, speed_ms) VALUES (?, ?, ?, ?)"),
                             {kLoadSlug, feature, file, speed}));
    }

    // With the session id of a local row, this stands for the same result seen from the cloud;
    // with a new id, for one that exists only there.
    static QVariantMap remoteRow(const QString &session, const QString &date)
    {
        return {{"student_slug", kLoadSlug}, {"session_id", session}, {"date_taken", date}, {"type", "reading"}, {"story", "ANT"}};
    }

    // The limits are given in order: as slowCloudWorkIsBounded() uses them, the first bounds the
    // reconciliation and the second the loading of cloud results.
    std::unique_ptr<StudentDashboardController> controller(StudentDashboardController::Limits limits = {})
    {
        return std::make_unique<StudentDashboardController>(limits);
    }

    // The default record has just slug and name, so a level or story that shows up in the state
    // was loaded and not handed over.
    static StudentDashboardArgs args(const QVariantMap &extra = {})
    {
        QVariantMap record{{"slug", kLoadSlug}, {"name", "Ana"}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            record.insert(it.key(), it.value());
        return {kLoadSlug, record};
    }

    // Every load of `build` and every refresh it started has ended.
    static void settle()
    {
        // The count is not tied to one controller, so this also waits for work whose controller is
        // already gone, as the disposal test needs.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Taken before init() first points the configuration at the fake backend, so cleanup() can
        // put back the real starting values.
        m_savedConfig = AppConfig::values();
        m_backend.route("GET", QStringLiteral("/v1/app/catchup-assignments"), FakeReply::json(QJsonArray()));
        // These are the answers for tests that do not care. The catch-up list is a JSON array and
        // needs its own route; a test with other needs uses overrideRoute().
        m_backend.route("", QStringLiteral("/v1/app/*"), FakeReply::json(QJsonObject{{"ok", true}}));
    }

    void init()
    {
        m_backend.reset();
        // Starts from the saved values on each run, so just the origin differs and nothing is
        // carried over from the test before.
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = m_backend.baseUrl().toString();
        AppConfig::setForTesting(values);
        // The order matters: the fixture provides the file, the application opens it, and only
        // then does the side connection join in and find the tables it writes to.
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        awaitTask(TokenStore().saveToken(identityJwt(QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("c1"))));
        m_cloud.rows.clear();
        m_cloud.gate.reset();
        m_cloud.calls = m_cloud.finished = 0;
        m_migration.gate.reset();
        m_migration.reconciled.clear();
        m_migration.records.clear();
        m_snapshots.snapshots = 0;
        m_settingsCloud.gateway.reset();
        m_settingsCloud.firestore.reset();
        // The doubles must be in place before a test builds a controller, because the build starts
        // loads that would otherwise go to the real repositories.
        StudentResultsCloudRepository::setInstanceForTesting(&m_cloud);
        StudentCloudMigrationService::setInstanceForTesting(&m_migration);
        StudentReportCardSyncRepository::setInstanceForTesting(&m_snapshots);
        StudentSettingsCloudRepository::setInstanceForTesting(&m_settingsCloud);
        SettingsRepository::resetForTesting({1h, [] { return yieldToEventLoop(); }, [] { return yieldToEventLoop(); }});
    }

    // QTest also runs this after a failed test, so it cannot assume that a test opened its own
    // gates or put the clock back.
    void cleanup()
    {
        // A load still waiting at a gate has to be released first, so that it can finish during
        // the wait below.
        if (m_cloud.gate)
            m_cloud.gate->complete();
        if (m_migration.gate)
            m_migration.gate->complete();
        // The doubles, the configuration and the database are still in place here, because work
        // that is just ending may use them. They are taken down after this.
        settle();
        SettingsRepository::resetForTesting();
        StudentResultsCloudRepository::setInstanceForTesting(nullptr);
        StudentCloudMigrationService::setInstanceForTesting(nullptr);
        StudentReportCardSyncRepository::setInstanceForTesting(nullptr);
        StudentSettingsCloudRepository::setInstanceForTesting(nullptr);
        m_side.reset();
        m_fixture.reset();
        AppConfig::setForTesting(m_savedConfig);
        Clock::reset();
    }

    // An empty slug still passes through the loading state and then ends with an empty list, so
    // the screen does not stay in loading. Neither the cloud, the reconciliation nor the backend
    // may be asked.
    void withoutSlugNothingLoads()
    {
        auto c = controller();
        c->build({QString(), {{"name", "Nobody"}}});
        QVERIFY(c->state().results.isLoading());
        settle();
        QVERIFY(c->state().results.hasValue());
        QVERIFY(c->state().results.value().isEmpty());
        QCOMPARE(c->state().settingsSource, "none");
        QCOMPARE(m_cloud.calls, 0);
        QVERIFY(m_migration.reconciled.isEmpty());
        QCOMPARE(m_backend.requests().size(), 0);
    }

    void buildDefersEveryLoadAndMerges()
    {
        insertStudent();
        insertResult("local-1", "2024-05-01T10:00:00");
        // The cloud has one new result and one that is also stored locally. The second must appear
        // once in the merged list.
        m_cloud.rows = {remoteRow("cloud-1", "2024-05-03T10:00:00"), remoteRow("local-1", "2024-05-01T10:00:00")};
        m_backend.overrideRoute("GET", QStringLiteral("/v1/app/catchup-assignments"),
                                FakeReply::json(QJsonArray{QJsonObject{
                                    {"id", "h1"}, {"student_slug", kLoadSlug}, {"completed_at", "2024-05-02T10:00:00"}}}));

        auto c = controller();
        QSignalSpy spy(c.get(), &StudentDashboardController::changed);
        // build() returns a state that is still loading and has signalled one change. The checks
        // before settle() show that no cloud work has begun within the call itself.
        const StudentDashboardState &first = c->build(args());
        QVERIFY(first.results.isLoading());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(m_cloud.calls, 0);
        QVERIFY(m_migration.reconciled.isEmpty());

        settle();
        // Newest first across the three sources: May 3 from the cloud, May 2 from the catch-up
        // list, May 1 from the database. The catch-up entry h1 gets the session id remote:h1.
        QCOMPARE(loadIds(c->state().results), (QStringList{"cloud-1", "remote:h1", "local-1"}));
        // The build's results load and the record refresh's each schedule a cloud refresh; the second
        // joins the first only while it is still pending, so a slow machine may see two.
        QVERIFY(!m_migration.reconciled.isEmpty());
        QCOMPARE(QSet<QString>(m_migration.reconciled.cbegin(), m_migration.reconciled.cend()), QSet<QString>{kLoadSlug});
        // One snapshot refresh belongs to each reconciliation, however many of them there were.
        QCOMPARE(m_snapshots.snapshots, m_migration.reconciled.size());
        // The learner's record goes along, so the reconciliation need not read it again.
        QVERIFY(std::any_of(m_migration.records.cbegin(), m_migration.records.cend(), [](const std::optional<QVariantMap> &record) {
            return record && record->value("slug").toString() == kLoadSlug && record->value("name").toString() == "Ana";
        }));
        // The catch-up list is the last request of the load, and it asks for completed assignments
        // only.
        const FakeRequest home = m_backend.requests().constLast();
        QCOMPARE(home.query.queryItemValue("status"), "completed");
    }

    void slowCloudWorkIsBounded()
    {
        insertStudent();
        insertResult("local-1", "2024-05-01T10:00:00");
        // The cloud does not answer until the gate opens, so the rows awaited below can come only
        // from the database and the catch-up list.
        m_cloud.gate.emplace();
        m_backend.overrideRoute("GET", QStringLiteral("/v1/app/catchup-assignments"),
                                FakeReply::json(QJsonArray{QJsonObject{{"id", "h1"}, {"student_slug", kLoadSlug}}}));
        // Results get 50 ms here. After that the list is published without the cloud's part. The
        // entry h1 has no completion date and comes after the dated local row.
        auto c = controller({6s, 50ms, 4s});
        c->build(args());
        QVERIFY(detail::spinUntil([&] { return loadIds(c->state().results).size() == 2; }, 10000));
        QCOMPARE(loadIds(c->state().results), (QStringList{"local-1", "remote:h1"}));
        // Releases the first controller's load before the gate is removed, so it is not left
        // waiting while the second part runs.
        m_cloud.gate->complete();

        // A reconciliation over its limit keeps the local rows and logs the skip.
        m_migration.gate.emplace();
        m_cloud.gate.reset();
        // The cloud would now answer at once. That cloud-1 is missing at the end is therefore due
        // to the reconciliation limit of 50 ms and not to a slow cloud.
        m_cloud.rows = {remoteRow("cloud-1", "2024-05-03T10:00:00")};
        auto slow = controller({50ms, 4s, 4s});
        LogCapture log;
        slow->build(args());
        // Waits for the log line because the list looks the same before and after the limit:
        // local-1 alone.
        QVERIFY(detail::spinUntil([&] { return log.contains("Timed out during: student cloud reconciliation"); },
                                  10000));
        settle();
        // Neither cloud-1 nor the catch-up entry h1, which the backend still offers, is merged
        // when the reconciliation is given up.
        QCOMPARE(loadIds(slow->state().results), QStringList{"local-1"});
    }

    // While one cloud refresh is held, two more calls of refreshResults() return without starting
    // another. They do not wait for the cloud either, or awaitTask() could not come back with the
    // gate closed.
    void oneCloudRefreshAtATime()
    {
        insertStudent();
        m_cloud.gate.emplace();
        auto c = controller();
        c->build(args());
        QVERIFY(detail::spinUntil([&] { return m_cloud.calls == 1; }, 10000));
        awaitTask(c->refreshResults());
        awaitTask(c->refreshResults());
        QCOMPARE(m_cloud.calls, 1);
        m_cloud.gate->complete();
        QVERIFY(detail::spinUntil([&] { return m_cloud.finished == 1; }, 10000));
        settle();
        // The build's record refresh may have asked once more after the first ended (see above);
        // a refresh now starts one of its own.
        const int calls = m_cloud.calls;
        awaitTask(c->refreshResults());
        QVERIFY(detail::spinUntil([&] { return m_cloud.calls == calls + 1; }, 10000));
    }

    void disposalMidRefreshPublishesNothing()
    {
        insertStudent();
        m_cloud.gate.emplace();
        auto handle = studentDashboardControllerProvider().watch(args());
        QVERIFY(detail::spinUntil([&] { return m_cloud.calls == 1; }, 10000));
        // A guarded pointer, so the test can see the deletion without keeping the controller alive
        // itself.
        QPointer<StudentDashboardController> controllerPointer = handle->value().value().get();
        int published = 0;
        connect(controllerPointer.data(), &StudentDashboardController::changed, this, [&] { ++published; });
        // Gives up the one handle while the cloud call is still waiting. The provider then no
        // longer lists the controller as watched.
        handle.reset();
        QVERIFY(!studentDashboardControllerProvider().isWatched(args()));
        QVERIFY(detail::spinUntil(
            [&] {
                // The controller is deleted through the event loop, so the deferred deletions are
                // delivered here explicitly until the pointer turns null. Opening the gate earlier
                // would test a controller that still exists.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return controllerPointer.isNull();
            },
            10000));
        m_cloud.gate->complete();
        settle();
        // The held call runs to its end without its controller, and no change was signalled after
        // the handle was dropped.
        QCOMPARE(m_cloud.finished, 1);
        QCOMPARE(published, 0);
    }

    void savedSelections_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QString>("group");
        QTest::addColumn<double>("ticketSpeed");
        QTest::addColumn<QString>("advFile");
        QTest::addColumn<int>("advSpeed");

        // The record's sight-words file comes from the settings copy before the rows are read.
        QTest::newRow("rows apply") << QVariantMap() << "4" << 900.0 << QString() << 0;
        // The record's values win over the stored rows: group 2 over 4, 700 over 900, and DA1 over
        // DE5. The sight-words speed is then expected to be 50, not the 3000 from the row.
        QTest::newRow("record wins")
            << QVariantMap{{"online_ticket_group", "2"}, {"online_ticket_speed", "700"}, {"online_percep_spelling_adv", "DA1"}} << "2"
            << 700.0 << "DA1" << 50;
    }

    void savedSelections()
    {
        QFETCH(QVariantMap, record);
        insertStudent(record);
        selectFile("ticket_settings", "4", 900);
        selectFile("percept_spelling_adv", "DE5", "3000");
        // The hangman level is not in either record, so its appearance in the state marks the
        // moment when the stored rows were applied.
        selectFile("hangman_settings", "High School", QVariant());
        // A local settings copy without the fields of the selections.
        awaitTask(SettingsRepository::instance().saveLocal(kLoadSlug, {{"story", "ANT"}}, 9000, true, false));
        auto c = controller();
        // The settings load applies its own copy later; the selections publish first.
        std::optional<StudentDashboardState> selected;
        // Keeps the first state with the hangman level and ignores later ones. Looking at the
        // state after settle() would mix in what the settings load did afterwards.
        connect(c.get(), &StudentDashboardController::changed, this, [&] {
            if (!selected && c->state().selectedHangmanLevel == std::optional<QString>("High School"))
                selected = c->state();
        });
        c->build(args(record));
        settle();
        QVERIFY(selected);
        QTEST(selected->selectedTicketGroup, "group");
        QTEST(selected->ticketSpeedMs, "ticketSpeed");
        QFETCH(QString, advFile);
        // An empty name in the table means that the sight-words values are not checked for that
        // row.
        if (!advFile.isEmpty()) {
            QCOMPARE(selected->selectedPerceptSpellingAdvStory.value_or(QString()), advFile);
            QTEST(selected->advSpellingFlashSpeedMs, "advSpeed");
        }
    }

    // The newest copy is used: 5000 beats the local 2000, from whichever source it comes. An older
    // copy still counts as available, which is why both flags are true in the first two rows. With
    // no remote copy at all, the local one is used.
    void settingsSources_data()
    {
        QTest::addColumn<qint64>("gatewayMs");
        QTest::addColumn<qint64>("firestoreMs");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("story");
        QTest::addColumn<bool>("firestoreAvailable");
        QTest::addColumn<bool>("gatewayAvailable");

        // -1: that copy holds no settings.
        QTest::newRow("firestore newer") << qint64(1000) << qint64(5000) << "firestore" << "FIRE" << true << true;
        QTest::newRow("gateway newer") << qint64(5000) << qint64(1000) << "gateway" << "GATE" << true << true;
        QTest::newRow("local newer") << qint64(-1) << qint64(1000) << "local" << "ANT" << true << false;
        QTest::newRow("none") << qint64(-1) << qint64(-1) << "local" << "ANT" << false << false;
    }

    void settingsSources()
    {
        QFETCH(qint64, gatewayMs);
        QFETCH(qint64, firestoreMs);
        insertStudent({{"online_story", "ANT"}});
        // The local copy is seeded from the record at the clock's time, 2000 ms.
        Clock::setNow(QDateTime::fromMSecsSinceEpoch(2000, Qt::UTC));
        if (QByteArray(QTest::currentDataTag()) == "local newer")
            awaitTask(SettingsRepository::instance().saveLocal(kLoadSlug, {{"story", "ANT"}}, 9000));
        // A negative time leaves the optional empty, as init() left it. A copy with time 0 would
        // still count as present.
        if (gatewayMs >= 0)
            m_settingsCloud.gateway = StudentSettingsCloudSnapshot{{{"story", "GATE"}}, gatewayMs};
        if (firestoreMs >= 0)
            m_settingsCloud.firestore = StudentSettingsCloudSnapshot{{{"story", "FIRE"}}, firestoreMs};

        auto c = controller();
        c->build(args({{"online_story", "ANT"}}));
        // The source starts as "none", so this waits for a first choice; settle() then lets the
        // remaining loads finish before the final values are compared.
        QVERIFY(detail::spinUntil([&] { return c->state().settingsSource != "none"; }, 10000));
        settle();
        QTEST(c->state().settingsSource, "source");
        QTEST(c->state().selectedStory.value_or(QString()), "story");
        QTEST(c->state().firestoreSettingsAvailable, "firestoreAvailable");
        QTEST(c->state().gatewaySettingsAvailable, "gatewayAvailable");
        QVERIFY(c->state().localSettingsAvailable);
    }

    void applySettings()
    {
        auto c = controller();
        // Without a slug no load follows that could overwrite the values, so the effect of
        // applySettingsToState() is seen alone.
        c->build({QString(), {{"online_reading_speed", "90"}, {"online_reading_method", "word"}, {"online_ticket_type", "pictures"}}});
        QCOMPARE(c->state().selectedReadingWpm, 90);
        QCOMPARE(c->state().selectedTicketMode, "pictures");
        c->applySettingsToState({{"readingWpm", 120.0},
                                 {"story", "Story7"},
                                 {"percepReadingFile", "ml52.txt"},
                                 {"percepSpellingFile", "n4"},
                                 {"spellingMs", "5000"},
                                 {"ticketSpeedMs", 3},
                                 {"lessonSections", QVariantList{"reading", "eye_kinetics"}},
                                 {"storyLabel", QVariant()}});
        const StudentDashboardState &s = c->state();
        // The selected speed stays at the 90 it was built with, while the record takes the new
        // value, written as "120" and not "120.0".
        QCOMPARE(s.selectedReadingWpm, 90);
        QCOMPARE(s.student.value("online_reading_speed").toString(), "120");
        // The settings name no ticket mode, yet applying them moves it from pictures back to
        // words.
        QCOMPARE(s.selectedTicketMode, "words");
        QCOMPARE(s.selectedStory, std::optional<QString>("Story7"));
        // The file name ml52.txt loses its ending and becomes upper case. In the same way n4 is
        // split into the category numbers and the group 4.
        QCOMPARE(s.selectedPerceptReadingStory, "ML52");
        QCOMPARE(s.perceptCategory, "numbers");
        QCOMPARE(s.perceptGroup, "4");
        QCOMPARE(s.spellingFlashSpeedMs, 5000);
        QCOMPARE(s.ticketSpeedMs, 3.0);
        QCOMPARE(s.student.value("online_spelling_speed").toString(), "5000");
        // The sections are kept in the record as JSON text, with eye_kinetics before reading
        // although they were given the other way round.
        QCOMPARE(s.student.value("online_lesson_sections").toString(), "[\"eye_kinetics\",\"reading\"]");
        // A null setting is stored as a key with a null value, which differs from a key that is
        // absent.
        QVERIFY(s.student.contains("online_story_label"));
        QVERIFY(s.student.value("online_story_label").isNull());
        QCOMPARE(s.readingModeCode, "word");
    }

    void unreadableSettingsEndTheRefresh()
    {
        insertStudent();
        auto c = controller();
        c->build(args());
        settle();
        // Damaged after the build has settled, so that the error arises in the refresh and not in
        // the first load.
        QVERIFY(m_side->exec(QStringLiteral("UPDATE student_settings SET json = 'not json' WHERE student_slug = ?"), {kLoadSlug}));
        insertResult("local-9", "2024-06-01T10:00:00");
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(c->refreshDashboardSync()));
        // The settings are read before the results, so the error ends the refresh early and the
        // newly inserted local-9 does not get into the list.
        QVERIFY(!loadIds(c->state().results).contains("local-9"));
    }

    // No row is inserted for this learner. The refresh then signals no change and keeps the level
    // 5 of the record that was handed over, rather than emptying it.
    void refreshFromDbOfAnUnknownLearner()
    {
        auto unknown = controller();
        unknown->build(args({{"online_level", "5"}}));
        settle();
        QSignalSpy spy(unknown.get(), &StudentDashboardController::changed);
        awaitTask(unknown->refreshStudentFromDb());
        QCOMPARE(spy.count(), 0);
        QCOMPARE(unknown->state().selectedLevel, "5");
    }

    void refreshFromDb()
    {
        insertStudent({{"online_level", "7"}});
        selectFile("hangman_settings", "High School", QVariant());
        auto c = controller();
        c->build(args());
        settle();
        QCOMPARE(c->state().selectedHangmanLevel, std::optional<QString>("High School"));
        QStringList levels;
        // Collects the level at each change, which makes the intermediate step visible that the
        // final state no longer shows.
        connect(c.get(), &StudentDashboardController::changed, this,
                [&] { levels << c->state().selectedHangmanLevel.value_or(QString()); });
        awaitTask(c->refreshStudentFromDb());
        QVERIFY(!levels.isEmpty());
        // The refresh publishes the learner's record first, with the level back at Primary School,
        // and applies the stored selections afterwards. Code that listens to changed() sees both
        // states.
        QCOMPARE(levels.first(), "Primary School");
        QCOMPARE(c->state().selectedHangmanLevel, std::optional<QString>("High School"));
        QCOMPARE(c->state().selectedLevel, "7");
        QVERIFY(c->state().results.hasValue());
    }

    void editsSurviveALoad()
    {
        insertStudent();
        insertResult("local-1", "2024-05-01T10:00:00");
        auto c = controller();
        c->build(args());
        settle();
        insertResult("local-2", "2024-05-02T10:00:00");
        // The reload has begun but is not awaited yet, so the next call changes the state in the
        // middle of it.
        QCoro::Task<> reload = c->refreshResults();
        // Published while the reload waits for its rows.
        c->applySettingsToState({{"level", "9"}});
        awaitTask(std::move(reload));
        QCOMPARE(loadIds(c->state().results), (QStringList{"local-2", "local-1"}));
        // The reload adds its rows to the state as it is when they arrive. If it wrote back the
        // state from its start, level 9 would be lost.
        QCOMPARE(c->state().selectedLevel, "9");
    }
};

// No widgets are used here, so the variant without a GUI is enough. The moc include after it
// belongs to the Q_OBJECT class declared in this .cpp file.
KESTROVA_GUILESS_TEST_MAIN(StudentDashboardLoadingTest)
#include "student_dashboard_loading_test.moc"
