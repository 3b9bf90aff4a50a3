/*
 * Runs StudentDashboardController through its build, setter and save paths and checks both its
 * in-memory state and what reaches storage. Setter and payload tests build it with an empty slug
 * and look at state alone. The saving tests insert a row for one student, build a controller over
 * a smaller handed-over record, wait for background work to end, save, and then read the tables
 * back through m_side. The cloud is played by FakeBackend for HTTP and by stub repositories
 * installed as global instances. These are shared by the whole class, so init resets them and
 * cleanup must detach them before the next test.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "log_capture.h"
#include "quiet_session_reports.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "backend/api/kestrova_protected_request.h"
#include "core/app_config.h"
#include "backend/auth/token_store.h"
#include "core/error_zone.h"
#include "backend/session/affiliation_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "data/database/sqlite_worker.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/student/dashboard/state/student_dashboard_controller.h"
#include "features/records/student_sync/student_cloud_migration_service.h"
#include "features/records/student_sync/student_results_cloud_repository.h"
#include "features/records/student_sync/student_settings_cloud_repository.h"
#include "platform/secure_storage.h"
#include "features/services/repositories/settings_repository.h"
#include "backend/sync/node_sync_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The inserted row, the handed-over record and the queries share this slug. The expected log lines
// spell it out as "ana", so a change here has to be made there too.
const QString kSaveSlug = QStringLiteral("ana");

// With both snapshots empty, a load finds no cloud settings. A test that needs cloud data fills
// one of the fields before it triggers a refresh.
class QuietSettingsCloud : public StudentSettingsCloudRepository
{
public:
    std::optional<StudentSettingsCloudSnapshot> gateway;
    std::optional<StudentSettingsCloudSnapshot> firestore;

    std::optional<QString> resolveSettingsDocumentPath(QString, std::optional<QVariantMap>) override { return std::nullopt; }
    QCoro::Task<std::optional<StudentSettingsCloudSnapshot>> loadGatewaySnapshot(QString) override
    {
        // Hands out a copy, so a test may reset or replace the field later without touching a
        // snapshot already returned.
        co_return std::optional<StudentSettingsCloudSnapshot>(gateway);
    }
    QCoro::Task<std::optional<StudentSettingsCloudSnapshot>> loadFirestoreSnapshot(QString, std::optional<QVariantMap>) override
    {
        co_return std::optional<StudentSettingsCloudSnapshot>(firestore);
    }
};

class QuietCloudResults : public StudentResultsCloudRepository
{
public:
    QCoro::Task<QList<QVariantMap>> loadRemoteResults(QString, bool) override { co_return {}; }
};

// Both tasks finish at once, so a build or refresh never waits on migration and no student record
// is altered behind a test's back.
class QuietMigration : public StudentCloudMigrationService
{
public:
    QCoro::Task<> reconcileSessionStudents() override { co_return; }
    QCoro::Task<> reconcileStudent(QString, std::optional<QVariantMap>) override { co_return; }
};

} // namespace

class StudentDashboardSavingTest : public QObject
{
    Q_OBJECT

    FakeBackend m_cloud;
    // Taken once before the first override. It is the base for useOrigin and the value cleanup
    // puts back.
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    // Declared after m_fixture so that implicit destruction, like cleanup, drops the connection
    // before the database it points at.
    std::unique_ptr<SideConnection> m_side;
    QuietSettingsCloud m_settingsCloud;
    QuietCloudResults m_results;
    QuietMigration m_migration;

    // Starts from the saved values instead of the current ones, so repeated calls within a test
    // change nothing but the origin.
    void useOrigin(const QString &origin)
    {
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = origin;
        AppConfig::setForTesting(values);
    }

    // Entries in extra replace defaults with the same key. Keys become column names in the SQL
    // text, so they must be real columns of students; values are bound.
    void insertStudent(const QVariantMap &extra = {})
    {
        QVariantMap columns{{"name", "Ana"}, {"slug", kSaveSlug}, {"school_grade", "3"}, {"learning_language", "English"}, {"franchise_id", "f1"}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            columns.insert(it.key(), it.value());
        // QVariantMap returns keys() and values() in the same key order, which is what lines each
        // placeholder up with its column. The five defaults give "?,?,?,?,?".
        const QStringList names = columns.keys();
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO students (%1) VALUES (%2)")
                                 .arg(names.join(u','), QStringList(names.size(), QStringLiteral("?")).join(u',')),
                             columns.values()));
    }

    // Without a matching row this yields an empty map, so a comparison with expected text fails
    // instead of reading out of range.
    QVariantMap storedStudent() { return m_side->rows(QStringLiteral("SELECT * FROM students WHERE slug = ?"), {kSaveSlug}).value(0); }

    // Returns rows of whatever status, oldest first. A test that cares whether an entry is still
    // waiting has to look at the status column itself.
    QList<QVariantMap> outbox(const QString &op)
    {
        return m_side->rows(QStringLiteral("SELECT * FROM sync_queue WHERE op = ? ORDER BY created_at"), {op});
    }

    // An empty map means that nothing was stored for the feature, which is how tests check that a
    // write did not happen.
    QVariantMap selection(const QString &feature)
    {
        return m_side->rows(QStringLiteral("SELECT * FROM selected_files WHERE student_slug = ? AND feature = ?"), {kSaveSlug, feature})
            .value(0);
    }

    // A controller over the handed-over record whose loads have ended.
    std::unique_ptr<StudentDashboardController> built(const QVariantMap &record)
    {
        auto controller = std::make_unique<StudentDashboardController>();
        controller->build({kSaveSlug, record});
        // Ends the work started by build, so a late load cannot overwrite what the test sets next.
        settle();
        return controller;
    }

    // Waits on ErrorZone's overall count, not on one controller, so other work running there holds
    // it up too. On timeout QVERIFY records the failure but returns only from this helper; the
    // calling test goes on.
    static void settle() { QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000)); }

    // Carries just slug and name by default, less than the stored row, so tests can tell values
    // taken from the record from values kept in the database.
    static QVariantMap handedOver(const QVariantMap &extra = {})
    {
        QVariantMap record{{"slug", kSaveSlug}, {"name", "Ana"}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            record.insert(it.key(), it.value());
        return record;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_savedConfig = AppConfig::values();
        // Registered once, while init calls reset on the backend before each test, so the routes
        // have to outlast a reset. The POST to the student-settings path has no route of its own
        // and relies on this wildcard. The catch-up path differs in answering with an array.
        m_cloud.route("", QStringLiteral("/v1/app/*"), FakeReply::json(QJsonObject{{"ok", true}}));
        m_cloud.route("GET", QStringLiteral("/v1/app/catchup-assignments"), FakeReply::json(QJsonArray()));
    }

    void init()
    {
        useOrigin(m_cloud.baseUrl().toString());
        m_cloud.reset();
        m_fixture = std::make_unique<DatabaseFixture>();
        // Opens the database through LocalDatabase first, so the side connection below joins a
        // file that is already set up.
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
        // Old tokens go first, so the session rests on the token saved just below and not on one
        // left by an earlier test.
        awaitTask(m_secure.remove(TokenStore::kNodeTokenKey));
        awaitTask(m_secure.remove(TokenStore::kMainTokenKey));
        awaitTask(TokenStore().saveToken(identityJwt(QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("c1"))));
        awaitTask(AffiliationStore().setAffiliated(true));
        RewardAccountStore::instance().resetForTesting();
        NodeSyncService::Options options;
        // A fixed device id, a short receive timeout and an empty reward recovery keep the sync
        // service predictable and free of work these tests do not look at.
        options.client.deviceId = [] { return QStringLiteral("device-1"); };
        options.client.receiveTimeout = 2s;
        options.rewardRecovery = []() -> QCoro::Task<> { co_return; };
        NodeSyncService::resetForTesting(std::move(options));
        // The stub is a member that lives through the whole run, so a snapshot set by one test
        // would otherwise show up in the next.
        m_settingsCloud.gateway.reset();
        m_settingsCloud.firestore.reset();
        StudentSettingsCloudRepository::setInstanceForTesting(&m_settingsCloud);
        StudentResultsCloudRepository::setInstanceForTesting(&m_results);
        StudentCloudMigrationService::setInstanceForTesting(&m_migration);
        // Both hooks just yield to the event loop, so they add no timed delay to a save while
        // still letting other queued work run.
        SettingsRepository::resetForTesting({1h, [] { return yieldToEventLoop(); }, [] { return yieldToEventLoop(); }});
    }

    void cleanup()
    {
        SqliteWorker::failWriteForTesting(0);
        // Must come before the teardown below: work still running may use the stub instances, the
        // session or the database. QtTest calls cleanup after a failed test as well, so this also
        // covers a test that stopped halfway.
        settle();
        SettingsRepository::resetForTesting();
        StudentSettingsCloudRepository::setInstanceForTesting(nullptr);
        StudentResultsCloudRepository::setInstanceForTesting(nullptr);
        StudentCloudMigrationService::setInstanceForTesting(nullptr);
        // The side connection closes before the fixture that owns the database is destroyed.
        m_side.reset();
        m_fixture.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        SessionRuntime::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    // Each expected map lists just the keys that matter to its row; other payload entries go
    // unchecked.
    void payload_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantMap>("expected");

        // A name of spaces counts as blank and falls back to the record's "Ana". With no story in
        // the record, code and label take the defaults.
        QTest::newRow("blank name, no story")
            << QVariantMap{{"name", "Ana"}} << "  " << QVariantMap{{"name", "Ana"}, {"online_story", "STORY1"}, {"online_story_label", "Story 1"}};
        QTest::newRow("no name anywhere") << QVariantMap() << "" << QVariantMap{{"name", "New Student"}};
        // A missing story code is derived from the label by dropping spaces and upper-casing: "The
        // Red Hen" becomes THEREDHEN.
        QTest::newRow("label only") << QVariantMap{{"online_story_label", "The Red Hen"}} << "Ana"
                                    << QVariantMap{{"online_story", "THEREDHEN"}, {"online_story_label", "The Red Hen"}};
        QTest::newRow("digits only") << QVariantMap{{"online_story", "12"}} << "Ana"
                                     << QVariantMap{{"online_story", "12"}, {"online_story_label", "12"}};
        // The two speeds lose their fractions differently: spelling rounds, 249.6 to 250, while
        // ticket truncates, 333.9 to 333. Sections come out in a fixed order, not the order given,
        // and without "ticket" among them online_ticket_selected is 0.
        QTest::newRow("speeds as whole numbers")
            << QVariantMap{{"online_percep_spelling_speed", "249.6"}, {"online_ticket_speed", "333.9"}, {"online_lesson_sections", "[\"reading\",\"eye_kinetics\"]"}}
            << "Ana"
            << QVariantMap{{"online_percep_spelling_speed", "250"},
                           {"online_ticket_speed", "333"},
                           {"online_ticket_selected", "0"},
                           {"online_lesson_sections", "[\"eye_kinetics\",\"reading\"]"}};
    }

    void payload()
    {
        QFETCH(QVariantMap, record);
        QFETCH(QString, name);
        QFETCH(QVariantMap, expected);
        StudentDashboardController c;
        // Nothing is awaited after build, so the payload rests on what build sets before it
        // returns.
        c.build({QString(), record});
        const QVariantMap payload = c.buildUpdatePayload(name);
        // Comparing as text lets a numeric 0 match "0". A missing key reads as empty text and so
        // fails against these non-empty expectations.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(payload.value(it.key()).toString(), it.value().toString());
        // The centre must stay out of the payload for every row; otherwise a record handed over
        // without one could overwrite the stored value on save.
        QVERIFY(!payload.contains("franchise_id"));
    }

    // Halves round away from zero, so -2.5 gives -3. Text is trimmed and parsed first, so " 2.5 "
    // gives 3, and null or non-numeric text gives no value instead of 0.
    void toInt_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("null") << QVariant() << QVariant();
        QTest::newRow("integer") << QVariant(7) << QVariant(qint64(7));
        QTest::newRow("half away") << QVariant(-2.5) << QVariant(qint64(-3));
        QTest::newRow("text real") << QVariant(" 2.5 ") << QVariant(qint64(3));
        QTest::newRow("word") << QVariant("x") << QVariant();
    }

    void toInt()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        const auto result = StudentDashboardController::toInt(value);
        // An empty result is turned into an invalid QVariant, so "no value" can be compared with
        // the data row like a number.
        QCOMPARE(result ? QVariant(*result) : QVariant(), expected);
    }

    void setters()
    {
        StudentDashboardController c;
        c.build({QString(), {{"online_story", "ANT"}, {"online_percep_spelling", "N3"}, {"online_reading_method", "word"},
                             {"online_reading_speed", "90"}}});
        QSignalSpy spy(&c, &StudentDashboardController::changed);

        // 1200 is cut to the upper limit of 1000 and the mode stays "word". Zero is accepted and
        // not raised to a minimum: it switches the mode to "Full" and is stored as "0".
        c.setReadingWpm(1200);
        QCOMPARE(c.state().selectedReadingWpm, 1000);
        QCOMPARE(c.state().readingModeCode, "word");
        c.setReadingWpm(0);
        QCOMPARE(c.state().readingModeLabel, "Full");
        QCOMPARE(c.state().student.value("online_reading_speed").toString(), "0");

        // The digit is picked out of the text and then limited: "x9y" gives 9, which becomes 6.
        c.setTicketGroup("x9y");
        QCOMPARE(c.state().selectedTicketGroup, "6");
        // 3.5 is raised to the minimum of 10. The record holds ticket speed as whole-number text,
        // "10", but spelling speed with a decimal, "250.0"; the spelling speed becomes whole only
        // in the update payload.
        c.setTicketSpeed(3.5);
        QCOMPARE(c.state().ticketSpeedMs, 10.0);
        QCOMPARE(c.state().student.value("online_ticket_speed").toString(), "10");
        c.setPerceptSpellingMs(250);
        QCOMPARE(c.state().student.value("online_percep_spelling_speed").toString(), "250.0");

        // Accepts a list or JSON text. Either way online_ticket_selected follows from whether
        // "ticket" is among the sections.
        c.setLessonSections(QVariantList{"reading", "spelling"});
        QCOMPARE(c.state().student.value("online_ticket_selected").toInt(), 0);
        c.setLessonSections(QStringLiteral("[\"ticket\",\"eye_kinetics\"]"));
        QCOMPARE(c.state().student.value("online_lesson_sections").toString(), "[\"eye_kinetics\",\"ticket\"]");
        QCOMPARE(c.state().student.value("online_ticket_selected").toInt(), 1);
        // A selection with no known section is ignored entirely: no changed signal, and the
        // earlier ticket flag stays.
        const int before = spy.count();
        c.setLessonSections(QStringLiteral("[\"nope\"]"));
        QCOMPARE(spy.count(), before);
        QCOMPARE(c.state().student.value("online_ticket_selected").toInt(), 1);

        // Passing no story clears online_story in the record, yet selectedStory keeps "ANT". The
        // record and the selection fields can differ, so check the one you mean.
        c.setStorySelection(std::nullopt, QStringLiteral("a.txt"), std::nullopt, std::nullopt);
        QCOMPARE(c.state().selectedStory, std::optional<QString>("ANT"));
        QCOMPARE(c.state().selectedTxt, std::optional<QString>("a.txt"));
        QVERIFY(c.state().student.contains("online_story") && c.state().student.value("online_story").isNull());

        // A new language sets the level back to "1" and clears the story keys in the record, since
        // those stories belonged to the old choice. The selected spelling story remains "N3".
        c.setLanguage("Afrikaans");
        QCOMPARE(c.state().selectedLanguage, "Afrikaans");
        QCOMPARE(c.state().selectedLevel, "1");
        QCOMPARE(c.state().selectedPerceptSpellingStory, std::optional<QString>("N3"));
        // isNull also holds for an absent key, so this accepts a key that was removed as well as
        // one set to null. The message names the key that failed.
        for (const char *key : {"online_story", "online_percep_reading", "online_percep_spelling", "online_percep_spelling_adv"})
            QVERIFY2(c.state().student.value(key).isNull(), key);
        QCOMPARE(c.state().student.value("online_level").toString(), "1");

        c.setReadingModeLabel("Line-by-line");
        QCOMPARE(c.state().student.value("online_percep_reading_method").toString(), "line");
    }

    // The setter stores the level by itself, with no save call, hence the settle before each read.
    // An empty level is kept in state as an empty string but writes no row.
    void hangmanLevel()
    {
        insertStudent();
        auto c = built(handedOver());
        c->setHangmanLevel(QString());
        QCOMPARE(c->state().selectedHangmanLevel, std::optional<QString>(QString()));
        settle();
        QVERIFY(selection("hangman_settings").isEmpty());
        c->setHangmanLevel("High School");
        settle();
        QCOMPARE(selection("hangman_settings").value("file_name").toString(), "High School");
    }

    void saveConfirmedOrQueued_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::newRow("confirmed") << true;
        QTest::newRow("unreachable") << false;
    }

    void saveConfirmedOrQueued()
    {
        QFETCH(bool, reachable);
        insertStudent();
        // The centre is present but null here, while the stored row has "f1".
        auto c = built(handedOver({{"franchise_id", QVariant()}}));
        // Switched after the loads have ended, so the refused connection affects the save and not
        // the build.
        if (!reachable)
            useOrigin(FakeBackend::refusedUrl().toString());
        c->setReadingWpm(140);
        c->setAdvPerceptStory("DE5");
        QList<bool> savingFlags;
        // Connected after the setters, so the first recorded flag comes from the save itself and
        // must already be true.
        connect(c.get(), &StudentDashboardController::changed, this, [&] { savingFlags << c->state().isSaving; });
        LogCapture log;
        const SaveSettingsResult result = awaitTask(c->saveSettings("Ana B"));
        // Holds in both rows: an unreachable cloud leaves the send queued and still counts as
        // saved, because the local write succeeded.
        QVERIFY(result.saved);
        QVERIFY(savingFlags.first());
        QVERIFY(!c->state().isSaving);
        // The stub holds no snapshot in this test, so the source reflects how the send ended:
        // confirmed gives "gateway", refused gives "local" along with the retry message.
        QCOMPARE(c->state().settingsSource, reachable ? "gateway" : "local");
        QVERIFY(c->state().localSettingsAvailable);
        QVERIFY(!c->state().firestoreSettingsAvailable);
        QCOMPARE(c->state().gatewaySettingsAvailable, reachable);
        QCOMPARE(c->state().settingsCloudFailureReason,
                 reachable ? std::nullopt : std::optional<QString>(SettingsRepository::kRetryMessage));
        QCOMPARE(storedStudent().value("online_reading_speed").toString(), "140");
        QCOMPARE(storedStudent().value("name").toString(), "Ana B");
        // A record handed over without its centre keeps the stored one.
        QCOMPARE(storedStudent().value("franchise_id").toString(), "f1");
        QCOMPARE(selection("percept_spelling_adv").value("file_name").toString(), "DE5");
        // Counts pending entries only, so a row that stays in the queue under another status after
        // a confirmed send does not count.
        int pending = 0;
        for (const QVariantMap &row : outbox("SAVE_STUDENT_SETTINGS"))
            pending += row.value("status").toString() == "pending" ? 1 : 0;
        QCOMPARE(pending, reachable ? 0 : 1);
        // When unreachable, the request goes to the refused address, so the fake backend sees
        // none.
        QCOMPARE(m_cloud.requestCount("POST", "/v1/app/sync/student-settings"), reachable ? 1 : 0);
        QVERIFY(log.contains("Saving online program for ana"));
        QVERIFY(log.contains("cloud/local student settings only slug=ana"));
        QVERIFY(log.contains("Reloaded ana after saving online program settings."));
        QCOMPARE(c->state().selectedReadingWpm, 140);
    }

    void quickSaveReadsLocal()
    {
        insertStudent();
        auto c = built(handedOver());
        c->setLevel("4");
        c->setStorySelection(QStringLiteral("ANT"), QStringLiteral("ant.txt"), std::nullopt, std::nullopt);
        QVERIFY(awaitTask(c->saveSettingsQuick("Ana")));
        QCOMPARE(c->state().settingsSource, "local");
        // Set although the backend is reachable: the quick save returns after the local write and
        // does not wait for confirmation, so its state reads as not yet synced.
        QCOMPARE(c->state().settingsCloudFailureReason, std::optional<QString>(SettingsRepository::kRetryMessage));
        QVERIFY(!c->state().isSaving);
        QCOMPARE(storedStudent().value("online_level").toString(), "4");
        // The queued send goes out afterwards; nothing reloads the model.
        QVERIFY(detail::spinUntil([&] { return m_cloud.requestCount("POST", "/v1/app/sync/student-settings") == 1; }, 10000));
        // Lets the handling of the reply finish, so a reload triggered by it would show up in the
        // two checks below.
        settle();
        QCOMPARE(c->state().settingsSource, "local");
        QCOMPARE(c->state().selectedTxt, std::optional<QString>("ant.txt"));
    }

    // The sync status of an unconfirmed save stays until the cloud document holds settings.
    void failureReasonClearedByTheCloudDocument()
    {
        insertStudent();
        auto c = built(handedOver());
        QVERIFY(awaitTask(c->saveSettingsQuick("Ana")));
        settle();
        const std::optional<QString> retry(SettingsRepository::kRetryMessage);
        QCOMPARE(c->state().settingsCloudFailureReason, retry);

        // One minute ahead of now, so the snapshot counts as newer than the save just made and is
        // adopted.
        const qint64 later = QDateTime::currentMSecsSinceEpoch() + 60000;
        m_settingsCloud.gateway = StudentSettingsCloudSnapshot{{{"level", "5"}}, later};
        awaitTask(c->refreshDashboardSync());
        QCOMPARE(c->state().settingsSource, "gateway");
        // Taking settings from the gateway changes the source but leaves the retry message in
        // place.
        QCOMPARE(c->state().settingsCloudFailureReason, retry);

        // The gateway is emptied and the second snapshot is one millisecond newer than the one
        // just adopted, so the refresh turns to Firestore. That is the step that clears the
        // message.
        m_settingsCloud.gateway.reset();
        m_settingsCloud.firestore = StudentSettingsCloudSnapshot{{{"level", "6"}}, later + 1};
        awaitTask(c->refreshDashboardSync());
        QCOMPARE(c->state().settingsSource, "firestore");
        QVERIFY(!c->state().settingsCloudFailureReason);
        QCOMPARE(c->state().selectedLevel, "6");
    }

    void failedWriteIsNoSave()
    {
        insertStudent();
        auto c = built(handedOver());
        LogCapture log;
        // The trigger aborts updates of students while reads keep working. It is added after the
        // controller is built, so the loads are unaffected, and it goes away with this test's
        // database.
        QVERIFY(m_side->exec(QStringLiteral("CREATE TRIGGER refuse_student_update BEFORE UPDATE ON students "
                                            "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        const SaveSettingsResult result = awaitTask(c->saveSettings("Ana"));
        QVERIFY(!result.saved);
        QVERIFY(!c->state().isSaving);
        QVERIFY(log.contains("Failed to save settings for ana"));
        // The quick path reports the same failure as a plain false, and both paths must lower
        // isSaving again or the dashboard would stay in its saving state.
        QVERIFY(!awaitTask(c->saveSettingsQuick("Ana")));
        QVERIFY(log.contains("Failed quick-save settings for ana"));
        QVERIFY(!c->state().isSaving);
    }

    void editDuringSaveSurvivesUntilReload()
    {
        insertStudent();
        auto c = built(handedOver());
        QStringList groups;
        bool edited = false;
        connect(c.get(), &StudentDashboardController::changed, this, [&] {
            // setTicketGroup emits changed itself while isSaving is still true. Without the edited
            // guard each edit would queue another one.
            if (!edited && c->state().isSaving) {
                edited = true;
                // Deferred, so it lands while the save waits.
                QMetaObject::invokeMethod(this, [&] { c->setTicketGroup("5"); }, Qt::QueuedConnection);
            }
            groups << c->state().selectedTicketGroup;
        });
        QVERIFY(awaitTask(c->saveSettings("Ana")).saved);
        // Shows that the edit really took effect during the save; without this, the final "1"
        // would also pass if the edit had never run.
        QVERIFY(groups.contains("5"));
        // The final reload rebuilds from the stored row, written before the edit.
        QCOMPARE(c->state().selectedTicketGroup, "1");
    }

    void ticketAndSightWords()
    {
        insertStudent();
        auto c = built(handedOver());
        // Compared again after the empty calls. With an empty story, persisting must leave this
        // row as it was and queue nothing, while an empty ticket group falls back to "1".
        const QVariantMap before = selection("percept_spelling_adv");
        c->setAdvPerceptStory(QString());
        awaitTask(c->persistAdvPercepSelection());
        c->setTicketGroup(QString());
        QCOMPARE(c->state().selectedTicketGroup, "1");
        QCOMPARE(selection("percept_spelling_adv"), before);
        QVERIFY(outbox("SAVE_STUDENT_SETTINGS").isEmpty());

        c->setTicketGroup("3");
        // The fraction is cut, not rounded: 1500.7 must appear as 1500 in the log, in the student
        // row and in the selection.
        c->setTicketSpeed(1500.7);
        c->setTicketMode("pictures");
        LogCapture log;
        awaitTask(c->saveTicketSettings());
        QVERIFY(log.contains("saveTicketSettings slug=ana group=3 speed=1500 mode=pictures"));
        QCOMPARE(storedStudent().value("online_ticket_group").toString(), "3");
        QCOMPARE(storedStudent().value("online_ticket_speed").toString(), "1500");
        QCOMPARE(selection("ticket_settings").value("file_name").toString(), "3");
        QCOMPARE(selection("ticket_settings").value("speed_ms").toInt(), 1500);
        // Counts entries whatever their status, so a send that completes in the meantime does not
        // alter the result. The second persist below brings it to 2.
        QCOMPARE(outbox("SAVE_STUDENT_SETTINGS").size(), 1);

        c->setAdvPerceptStory("DA2");
        c->setAdvPerceptSpeed(400);
        awaitTask(c->persistAdvPercepSelection());
        QCOMPARE(storedStudent().value("online_percep_spelling_adv").toString(), "DA2");
        QCOMPARE(selection("percept_spelling_adv").value("speed_ms").toInt(), 400);
        QCOMPARE(outbox("SAVE_STUDENT_SETTINGS").size(), 2);
    }

    // An empty slug leaves no row to write to, so both save paths answer false, queue nothing and
    // end with isSaving off.
    void noSlugSavesNothing()
    {
        StudentDashboardController c;
        c.build({QString(), {{"name", "Nobody"}}});
        QVERIFY(!awaitTask(c.saveSettings("x")).saved);
        QVERIFY(!awaitTask(c.saveSettingsQuick("x")));
        QVERIFY(!c.state().isSaving);
        QVERIFY(outbox("SAVE_STUDENT_SETTINGS").isEmpty());
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file;
// without it the meta-object code would be missing at link time.
KESTROVA_GUILESS_TEST_MAIN(StudentDashboardSavingTest)
#include "student_dashboard_saving_test.moc"
