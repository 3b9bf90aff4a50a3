/*
 * Drives the settings repository against a scripted HTTP backend and an SQLite database, and
 * checks the outcome through a second database connection instead of the repository's own reads.
 * Qt Test runs init() before each test and each data row, which rebuilds the database, session,
 * sync service and repository and fixes the clock, and cleanup() afterwards. A save is followed
 * from the student_settings row to the learner row, the sync_queue outbox and the HTTP request.
 * Refresh and reconciliation run on in-memory doubles, so a test decides which cloud copies exist
 * and how old they are. Slots ending in _data supply the rows for the slot of the same name.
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
#include "core/app_exception.h"
#include "backend/auth/token_store.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "backend/session/affiliation_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "data/database/learner_settings_rows.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/records/student_sync/student_cloud_migration_service.h"
#include "features/records/student_sync/student_settings_cloud_repository.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "features/services/repositories/settings_repository.h"
#include "backend/sync/node_sync_service.h"
#include "core/utils/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <memory>

namespace {
using namespace std::chrono_literals;

// init() fixes the clock at this value, so a record stamped with the current time is easy to tell
// from one that kept its own time, such as 500 or 1000.
const qint64 kNow = 1700000000000;

// Answers straight from its public fields. A freshly built object stands for a cloud with no
// document path and no snapshots, which is the state init() restores.
class FakeSettingsCloud : public StudentSettingsCloudRepository
{
public:
    std::optional<QString> path;
    std::optional<StudentSettingsCloudSnapshot> gateway;
    std::optional<StudentSettingsCloudSnapshot> firestore;
    // Learner rows received by loadFirestoreSnapshot(), in call order. Tests read it to see that
    // the caller's row arrived unchanged, or that the cloud was not asked at all.
    QList<std::optional<QVariantMap>> firestoreRows;

    std::optional<QString> resolveSettingsDocumentPath(QString, std::optional<QVariantMap>) override { return path; }
    // Wrapping an optional in std::optional() copies it instead of nesting it, so an unset field
    // comes back as an empty result and the field keeps its value for the next call.
    QCoro::Task<std::optional<StudentSettingsCloudSnapshot>> loadGatewaySnapshot(QString) override { co_return std::optional(gateway); }
    QCoro::Task<std::optional<StudentSettingsCloudSnapshot>> loadFirestoreSnapshot(QString, std::optional<QVariantMap> row) override
    {
        // Recorded before the answer is given, so a lookup that finds nothing still leaves a
        // trace.
        firestoreRows << row;
        co_return std::optional(firestore);
    }
};

// The real Firestore loader over a scripted document read.
class ScriptedDocumentCloud : public StudentSettingsCloudRepository
{
public:
    // A resolved path is the default, so the document read is reached; a test clears it to act out
    // a learner without a cloud scope.
    std::optional<QString> path = QStringLiteral("tenants/t1/students/ana/settings/current");
    // Left unset, this stands for a document that does not exist, which differs from a document
    // with an empty map.
    std::optional<QVariantMap> document;
    bool fail = false;

    std::optional<QString> resolveSettingsDocumentPath(QString, std::optional<QVariantMap>) override { return path; }

protected:
    // Replaces just the raw read. Parsing the map, choosing the time and handling errors stay with
    // the base class, which is what the snapshot test examines.
    QCoro::Task<std::optional<QVariantMap>> readSettingsDocument(QString) override
    {
        // Thrown inside a coroutine, so the error surfaces where the base loader awaits the task.
        if (fail)
            throw StateError(QStringLiteral("permission denied"));
        co_return std::optional(document);
    }
};

// Cuts the migration at two levels. Background sync calls the overridden session step, which only
// counts and runs the hook, while reconcileReal() goes to the base class walk and has its
// per-learner step recorded.
class RecordingMigration : public StudentCloudMigrationService
{
public:
    // Runs inside the session step, which lets a test sample other state at the moment
    // reconciliation begins.
    std::function<void()> onReconcile;
    QStringList reconciled;
    int sessionCalls = 0;

    QCoro::Task<> reconcileSessionStudents() override
    {
        ++sessionCalls;
        if (onReconcile)
            onReconcile();
        co_return;
    }

    // The real session walk with the per-learner step recorded.
    QCoro::Task<> reconcileReal() { return StudentCloudMigrationService::reconcileSessionStudents(); }

protected:
    // Stores the slug and does no cloud work, so the order and number of entries show which
    // learners the base walk visited.
    QCoro::Task<> reconcileStudent(QString slug, std::optional<QVariantMap>) override
    {
        reconciled << slug;
        co_return;
    }
};

SettingsRepository &repo()
{
    return SettingsRepository::instance();
}

// Text that is not a JSON object, broken text included, yields an empty map and no error.
QVariantMap mapOf(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object().toVariantMap();
}

// Comparing compact JSON also compares types: the text "90" keeps its quotes, the number 90 has
// none, and a null reads as null. QVariantMap sorts its keys, so expected objects must list theirs
// in that order.
QByteArray jsonOf(const QVariant &value)
{
    return json::compact(QJsonValue::fromVariant(value));
}

// These counters have static storage and outlive a test, so the test that uses them sets both to
// zero first.
int s_drainCalls = 0;
int s_reconcileCalls = 0;

// The failed call is counted too. After three calls the counter is 3 although two of them
// succeeded.
QCoro::Task<> failingFirstDrain()
{
    if (++s_drainCalls == 1)
        throw StateError(QStringLiteral("drain broke"));
    co_return;
}

QCoro::Task<> countReconcile()
{
    ++s_reconcileCalls;
    co_return;
}
} // namespace

// The backend and the doubles live as long as the test object, while the database fixture and its
// side connection are replaced for each test.
class SettingsRepositoryTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_cloud;
    // Configuration as it was before the first test. useOrigin() starts from this copy, so
    // switching origins back and forth changes nothing else, and cleanup() puts it back.
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    // A connection of its own, so the tests see what reached the database and can damage tables
    // without going through the repository. It has to be closed before the fixture goes away.
    std::unique_ptr<SideConnection> m_side;
    FakeSettingsCloud m_settingsCloud;
    RecordingMigration m_migration;

    void useOrigin(const QString &origin)
    {
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = origin;
        AppConfig::setForTesting(values);
    }

    // Adds a learner with five default columns plus the given ones. Column names go into the SQL
    // text and values are bound, so both lists must grow in step. A failed QVERIFY leaves this
    // helper only, and the calling test carries on.
    void insertStudent(const QString &slug, const QVariantMap &columns = {})
    {
        QStringList names{"name", "school_grade", "slug", "learning_language", "franchise_id"};
        QVariantList values{QStringLiteral("Ana"), QStringLiteral("3"), slug, QStringLiteral("English"), 1};
        for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
            names << it.key();
            values << it.value();
        }
        // One question mark is produced per column name: with online_level added there are six
        // names and six placeholders.
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO students (%1) VALUES (%2)")
                                 .arg(names.join(QLatin1Char(',')), QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                             values));
    }

    // Writes the record directly, so nothing is normalised, queued or mirrored to the learner row.
    // The replace lets a test overwrite an earlier record for the same slug.
    void storeSettings(const QString &slug, const QByteArray &json, const QVariant &updatedAt)
    {
        QVERIFY(m_side->exec(QStringLiteral("INSERT OR REPLACE INTO student_settings (student_slug, json, updated_at) VALUES (?, ?, ?)"),
                             {slug, QString::fromUtf8(json), updatedAt}));
    }

    // With no matching row the result is an empty map, so each field then reads as an invalid
    // QVariant, which converts to 0 or empty text.
    QVariantMap storedRow(const QString &slug)
    {
        return m_side->rows(QStringLiteral("SELECT * FROM student_settings WHERE student_slug = ?"), {slug}).value(0);
    }

    // A missing row and a stored {} look the same here; tests that care about the difference count
    // the rows.
    QVariantMap storedData(const QString &slug) { return mapOf(storedRow(slug).value(QStringLiteral("json")).toByteArray()); }

    QVariantMap studentRow(const QString &slug)
    {
        return m_side->rows(QStringLiteral("SELECT * FROM students WHERE slug = ?"), {slug}).value(0);
    }

    // There is no filter on status, so an entry that was already sent still shows up, with its
    // status done.
    QList<QVariantMap> queuedSettings()
    {
        return m_side->rows(QStringLiteral("SELECT * FROM sync_queue WHERE op = 'SAVE_STUDENT_SETTINGS' ORDER BY created_at"));
    }

    // Counts requests that arrived at the fake backend. Attempts made while the origin points to
    // the refused address are not among them.
    int settingsRequests() const { return m_cloud.requestCount("POST", QStringLiteral("/v1/app/sync/student-settings")); }

private Q_SLOTS:
    void initTestCase()
    {
        m_savedConfig = AppConfig::values();
        // The general reply lets a sync succeed without a script for each endpoint. Catch-up
        // assignments get their own route because they are answered with a list, not an object.
        m_cloud.route("", QStringLiteral("/v1/app/*"), FakeReply::json(QJsonObject{{"ok", true}}));
        m_cloud.route("GET", QStringLiteral("/v1/app/catchup-assignments"), FakeReply::json(QJsonArray()));
    }

    void init()
    {
        // Undoes a switch to the refused address made by an earlier test.
        useOrigin(m_cloud.baseUrl().toString());
        // Tests compare exact request counts, so requests from an earlier test must not be carried
        // over.
        m_cloud.reset();
        m_fixture = std::make_unique<DatabaseFixture>();
        // The database is opened before the side connection, because the tests write to its tables
        // directly and need the schema to be there.
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
        // Both tokens are removed before the new one is saved, so no identity from an earlier test
        // can mix with u1, t1 and c1.
        awaitTask(m_secure.remove(TokenStore::kNodeTokenKey));
        awaitTask(m_secure.remove(TokenStore::kMainTokenKey));
        awaitTask(TokenStore().saveToken(identityJwt(QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("c1"))));
        awaitTask(AffiliationStore().setAffiliated(true));
        RewardAccountStore::instance().resetForTesting();
        // A fixed device id keeps requests repeatable, and the two second timeout ends well inside
        // the five second waits used below. Reward recovery is replaced by an empty task, so it
        // adds no work to a sync.
        NodeSyncService::Options options;
        options.client.deviceId = [] { return QStringLiteral("device-1"); };
        options.client.receiveTimeout = 2s;
        options.rewardRecovery = []() -> QCoro::Task<> { co_return; };
        NodeSyncService::resetForTesting(std::move(options));
        // Assigning a new value clears the paths, snapshots and recorded rows while the object
        // keeps its address, which is the one handed over on the next line.
        m_settingsCloud = FakeSettingsCloud();
        StudentSettingsCloudRepository::setInstanceForTesting(&m_settingsCloud);
        // The hook may hold references to locals of a finished test, as the one in
        // tickDrainsThenReconciles() does, so it must be dropped before anything can call it
        // again.
        m_migration.onReconcile = nullptr;
        m_migration.reconciled.clear();
        m_migration.sessionCalls = 0;
        StudentCloudMigrationService::setInstanceForTesting(&m_migration);
        // Comes after the doubles and the sync service are in place, so the new repository meets
        // them and not their predecessors.
        SettingsRepository::resetForTesting();
        Clock::setNow(QDateTime::fromMSecsSinceEpoch(kNow, Qt::UTC));
    }

    // The order matters here: stop the source of new work, let running work end, and only then
    // remove what that work uses.
    void cleanup()
    {
        // Resetting the repository first ends its background timer, which would otherwise keep
        // starting ticks during the wait below.
        SettingsRepository::resetForTesting();
        // Background tasks may still use the doubles, the clock and the database, so the teardown
        // waits up to five seconds for them to finish.
        detail::spinUntil([] { return ErrorZone::running() == 0; }, 5000);
        // One more pass through the event loop delivers what the finished tasks have posted.
        QTest::qWait(0);
        StudentSettingsCloudRepository::setInstanceForTesting(nullptr);
        StudentCloudMigrationService::setInstanceForTesting(nullptr);
        Clock::reset();
        // The side connection closes before the fixture that owns the database file is destroyed.
        m_side.reset();
        m_fixture.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        SessionRuntime::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    // --- normalisation and the learner row mirror ---------------------------------------------

    void normalizeSettingsData_data()
    {
        // Each row gives a settings map, one key to look at in the result and the value expected
        // there.
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("expected"); // JSON of the value; empty when the key is absent

        QTest::newRow("ticket mode becomes the ticket type") << QByteArray(R"({"ticketMode":"words"})") << "ticketType"
                                                             << QByteArray(R"("words")");
        // The modern key wins over both older ones, so lines stays although ticketMode and
        // online_ticket_type offer other values.
        QTest::newRow("an existing ticket type is kept")
            << QByteArray(R"({"ticketMode":"words","online_ticket_type":"x","ticketType":"lines"})") << "ticketType"
            << QByteArray(R"("lines")");
        // Text made of spaces counts as no value, so level is left out altogether and does not
        // become an empty string.
        QTest::newRow("blank legacy level is not copied") << QByteArray(R"({"online_level":"  "})") << "level" << QByteArray();
        // Here the presence of the old key decides, not its content: a null is carried over as
        // null, unlike the blank level above.
        QTest::newRow("ticket selection copied even when null") << QByteArray(R"({"online_ticket_selected":null})")
                                                                << "ticketSelected" << QByteArray("null");
        // STORY12 is taken as a placeholder, so the old story is used: The Bear (2) loses its
        // number and space and is put in capitals, giving THEBEAR.
        QTest::newRow("placeholder story gives way to the legacy story")
            << QByteArray("{\"story\":\"STORY12\",\"online_story\":\"The Bear (2)\"}") << "story" << QByteArray(R"("THEBEAR")");
        // The label follows the story that was settled on, so it must be worked out after the
        // placeholder has been replaced; otherwise it would read STORY12.
        QTest::newRow("label from the settled story") << QByteArray("{\"story\":\"STORY12\",\"online_story\":\"The Bear (2)\"}")
                                                      << "storyLabel" << QByteArray(R"("THEBEAR")");
        // The blank storyLabel is skipped and storyName is next. It is trimmed at both ends, but
        // its inner space and its case stay, so the story code MYCAT is not used.
        QTest::newRow("label trimmed from the first non-blank")
            << QByteArray(R"({"storyLabel":" ","storyName":"  My Cat ","story":"MYCAT"})") << "storyLabel" << QByteArray(R"("My Cat")");
        // With no older story to fall back on, the placeholder is kept exactly as written.
        QTest::newRow("only placeholders keep the story") << QByteArray(R"({"story":"Story 3"})") << "story" << QByteArray(R"("Story 3")");
        QTest::newRow("a generic reading file is kept") << QByteArray(R"({"percepReadingFile":"Story 7"})") << "percepReadingFile"
                                                        << QByteArray(R"("Story 7")");
        // The extension and the space go and the rest is put in capitals: ml 51.SPL becomes ML51.
        QTest::newRow("a spelling file becomes its code") << QByteArray(R"({"percepSpellingFile":"ml 51.SPL"})")
                                                          << "percepSpellingFile" << QByteArray(R"("ML51")");
        // The old value is a JSON list held inside a string. The second reading and the number 7
        // are dropped, and the result has a fixed order, with eye_kinetics ahead of reading
        // although reading came first.
        QTest::newRow("legacy sections are parsed")
            << QByteArray("{\"online_lesson_sections\":\"[\\\"reading\\\",\\\"eye_kinetics\\\",\\\"reading\\\",7]\"}") << "lessonSections"
            << QByteArray(R"(["eye_kinetics","reading"])");
        // The key is present with a null value, which is a different outcome from the absent key
        // that an empty expectation stands for.
        QTest::newRow("legacy sections naming nothing give null")
            << QByteArray(R"({"online_lesson_sections":["nope"]})") << "lessonSections" << QByteArray("null");
    }
    void normalizeSettingsData()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, key);
        QFETCH(QByteArray, expected);
        const QVariantMap source = mapOf(input);
        const QVariantMap normalized = SettingsRepository::normalizeSettingsData(source);
        // Normalising may add keys or rewrite values, but it must not lose a key that was in the
        // input.
        for (auto it = source.cbegin(); it != source.cend(); ++it)
            QVERIFY2(normalized.contains(it.key()), qPrintable(it.key()));
        if (expected.isEmpty())
            QVERIFY(!normalized.contains(key));
        else
            QCOMPARE(jsonOf(normalized.value(key)), expected);
    }

    void studentRowPatch_data()
    {
        // An empty expectation means the patch leaves the column alone, while null means the patch
        // writes a null and so clears it.
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QByteArray>("expected"); // JSON of the column value; empty when not written

        // Only a real boolean true switches narration on; the text "true" is a string and yields
        // false.
        QTest::newRow("narration as text is off") << QByteArray(R"({"narrationEnabled":"true"})") << "narration_enabled"
                                                  << QByteArray("false");
        QTest::newRow("narration true") << QByteArray(R"({"narrationEnabled":true})") << "narration_enabled" << QByteArray("true");
        // The number 90 must arrive as the text "90"; the quotes in the expected JSON check this.
        QTest::newRow("preferred speed as text") << QByteArray(R"({"preferredWpm":90})") << "preferred_wpm" << QByteArray(R"("90")");
        // A null that is present in the settings is a deliberate clearing, so the column has to
        // appear in the patch.
        QTest::newRow("a null speed clears the column") << QByteArray(R"({"readingWpm":null})") << "online_reading_speed"
                                                        << QByteArray("null");
        QTest::newRow("language fills both columns") << QByteArray(R"({"language":"Afrikaans"})") << "online_language"
                                                     << QByteArray(R"("Afrikaans")");
        // The sections come out in their fixed order, ticket before reading, and are stored as a
        // string. jsonOf() encodes that string once more, hence the escaped quotes.
        QTest::newRow("sections as JSON text") << QByteArray(R"({"lessonSections":["reading","ticket"]})")
                                               << "online_lesson_sections" << QByteArray("\"[\\\"ticket\\\",\\\"reading\\\"]\"");
        // A list without a known section leaves the column out of the patch, whereas normalising
        // an old list of that kind gives null.
        QTest::newRow("sections naming nothing leave the column") << QByteArray(R"({"lessonSections":["nope"]})")
                                                                  << "online_lesson_sections" << QByteArray();
        // Settings may carry a name, as seeded ones do, but the mirror must not let it overwrite
        // the learner's own name.
        QTest::newRow("the name is never written") << QByteArray(R"({"name":"Zed"})") << "name" << QByteArray();
    }
    void studentRowPatch()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, column);
        QFETCH(QByteArray, expected);
        const QVariantMap patch = SettingsRepository::studentRowPatch(mapOf(settings));
        if (expected.isEmpty())
            QVERIFY(!patch.contains(column));
        else
            QCOMPARE(jsonOf(patch.value(column)), expected);
    }

    // --- local record ------------------------------------------------------------------------

    void saveKeepsTheStoredProgrammeAndQueuesIt()
    {
        // The stored record holds more keys than the save below passes, which shows whether a save
        // merges or replaces.
        insertStudent(QStringLiteral("ana"), {{"online_level", "3"}});
        storeSettings(QStringLiteral("ana"), R"({"level":"3","story":"MYCAT","ticketGroup":"A","readingWpm":60})", 100);

        // Two keys are passed: readingWpm goes from 60 to 80, and the stored level, story and
        // ticketGroup must survive.
        const bool synced = awaitTask(repo().saveAndSync(QStringLiteral("ana"), {{"readingWpm", 80}, {"name", "Zed"}}));
        QVERIFY(synced);

        const QVariantMap data = storedData(QStringLiteral("ana"));
        QCOMPARE(data.value("level").toString(), QStringLiteral("3"));
        QCOMPARE(data.value("story").toString(), QStringLiteral("MYCAT"));
        QCOMPARE(data.value("ticketGroup").toString(), QStringLiteral("A"));
        QCOMPARE(data.value("readingWpm").toInt(), 80);
        // The stored time moves from 100 to the current time because the caller gave none.
        QCOMPARE(storedRow(QStringLiteral("ana")).value("updated_at").toLongLong(), kNow);

        const QVariantMap student = studentRow(QStringLiteral("ana"));
        QCOMPARE(student.value("online_reading_speed").toString(), QStringLiteral("80"));
        // The name Zed was part of the saved settings, yet the learner row still says Ana.
        QCOMPARE(student.value("name").toString(), QStringLiteral("Ana"));

        const QList<QVariantMap> queued = queuedSettings();
        // The outbox entry remains after a successful send, so one row is expected although the
        // save reported true.
        QCOMPARE(queued.size(), 1);
        QCOMPARE(queued.first().value("entity_id").toString(), QStringLiteral("ana"));
        QCOMPARE(queued.first().value("entity_type").toString(), QStringLiteral("student"));
        const QVariantMap payload = mapOf(queued.first().value("payload_json").toByteArray());
        QCOMPARE(payload.value("_settingsUpdatedAtMs").toLongLong(), kNow);
        // The payload carries the merged record, not just the two keys that were passed: level was
        // present only in the stored copy.
        QCOMPARE(payload.value("level").toString(), QStringLiteral("3"));
        QCOMPARE(settingsRequests(), 1);
        // A sync may send other requests as well, so the loop picks its own by path. The count
        // above makes sure that one exists to be checked, and its time must equal the stored one.
        for (const FakeRequest &request : m_cloud.requests()) {
            if (request.path.endsWith(QStringLiteral("/sync/student-settings")))
                QCOMPARE(request.json().toObject().value("clientUpdatedAtMs").toInteger(), kNow);
        }
    }

    void loadLocalReadsTheStoredRecord_data()
    {
        QTest::addColumn<QVariant>("json");
        QTest::addColumn<QVariant>("updatedAt");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<qint64>("expectedUpdatedAt");

        // Loading normalises as it reads: the stored ticketMode gains a matching ticketType in the
        // returned data.
        QTest::newRow("object, integer time") << QVariant(R"({"ticketMode":"w"})") << QVariant(55)
                                              << QByteArray(R"({"ticketMode":"w","ticketType":"w"})") << qint64(55);
        // A null column gives an empty record, not a missing one, and the time is trimmed and
        // parsed, so " 77 " becomes 77.
        QTest::newRow("null json, text time") << QVariant() << QVariant(" 77 ") << QByteArray("{}") << qint64(77);
        // Valid JSON that is not an object counts as empty settings, and a time that cannot be
        // read becomes 0. Text that is not JSON at all is an error instead, as
        // corruptRecordFailsLoadButNotTheNextSave() shows.
        QTest::newRow("list, unreadable time") << QVariant("[1,2]") << QVariant("soon") << QByteArray("{}") << qint64(0);
    }
    void loadLocalReadsTheStoredRecord()
    {
        QFETCH(QVariant, json);
        QFETCH(QVariant, updatedAt);
        QFETCH(QByteArray, data);
        QFETCH(qint64, expectedUpdatedAt);
        // The column is NOT NULL in the schema; an older table let null through.
        QVERIFY(m_side->exec(QStringLiteral("DROP TABLE student_settings")));
        // updated_at is declared without a type, so SQLite keeps a bound text as text and an
        // integer as an integer. The text rows need this.
        QVERIFY(m_side->exec(QStringLiteral("CREATE TABLE student_settings (student_slug TEXT PRIMARY KEY, json TEXT, updated_at)")));
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO student_settings VALUES ('ana', ?, ?)"), {json, updatedAt}));

        const std::optional<StudentSettings> settings = awaitTask(repo().loadLocal(QStringLiteral("ana")));
        QVERIFY(settings);
        QCOMPARE(jsonOf(settings->data), data);
        QCOMPARE(settings->updatedAt, expectedUpdatedAt);
        // A round trip through JSON must reproduce the same object, so no field may be lost or
        // change its type on the way.
        QCOMPARE(StudentSettings::fromJson(settings->toJson()).toJson(), settings->toJson());
        QCOMPARE(settings->toJson().value("studentSlug").toString(), QStringLiteral("ana"));

        // An unknown slug and an empty one both give no record, and neither is an error.
        QVERIFY(!awaitTask(repo().loadLocal(QStringLiteral("ben"))));
        QVERIFY(!awaitTask(repo().loadLocal(QString())));
        // The slug is not trimmed.
        QVERIFY(!awaitTask(repo().loadLocal(QStringLiteral(" ana"))));
    }

    void droppedTableHeals()
    {
        // The table disappears after init() has opened the database, so the write itself has to
        // notice the loss and rebuild the table.
        QVERIFY(m_side->exec(QStringLiteral("DROP TABLE student_settings")));
        LogCapture logs;
        // Catching here puts the error's own description into the failure message.
        try {
            awaitTask(repo().saveLocal(QStringLiteral("ana"), {{"level", "2"}}, 42));
        } catch (...) {
            QFAIL(qPrintable(describeError(std::current_exception())));
        }
        QVERIFY(logs.contains(QStringLiteral("[sync] missing table detected, auto-healed")));
        QCOMPARE(storedData(QStringLiteral("ana")).value("level").toString(), QStringLiteral("2"));
        // The time given by the caller is stored as it is; the fixed clock would have given a much
        // larger number than 42.
        QCOMPARE(storedRow(QStringLiteral("ana")).value("updated_at").toLongLong(), 42);
    }

    void otherDatabaseErrorsReachTheCallerAndReleaseTheLock()
    {
        // A settings table whose json column refuses the write.
        QVERIFY(m_side->exec(QStringLiteral("DROP TABLE student_settings")));
        // The table exists, so there is nothing to rebuild. The check accepts {} with its two
        // characters but refuses {"level":"2"}, which makes the insert fail for another reason
        // than a missing table.
        QVERIFY(m_side->exec(QStringLiteral("CREATE TABLE student_settings (student_slug TEXT PRIMARY KEY, json TEXT "
                                            "CHECK (length(json) < 3), updated_at INTEGER NOT NULL)")));
        QVERIFY_THROWS_EXCEPTION(AppException, awaitTask(repo().saveLocal(QStringLiteral("ana"), {{"level", "2"}}, 1)));
        // The lock is free again: another locked write goes through.
        awaitTask(LearnerSettingsRows::updateStudentBySlug(QStringLiteral("ana"), {{"online_level", "1"}}, false));
    }

    void corruptRecordFailsLoadButNotTheNextSave()
    {
        insertStudent(QStringLiteral("ana"));
        storeSettings(QStringLiteral("ana"), "{broken", 5);
        // Reading reports the damage to the caller and does not pass it off as an empty record.
        QVERIFY_THROWS_EXCEPTION(FormatException, awaitTask(repo().loadLocal(QStringLiteral("ana"))));

        LogCapture logs;
        // Saving must still work, or a damaged record would block the learner for good. There is
        // nothing to merge with, so the new settings replace the record and a log line notes it.
        QVERIFY(awaitTask(repo().saveAndSync(QStringLiteral("ana"), {{"level", "4"}})));
        QVERIFY(logs.contains(QStringLiteral("[sync] unreadable stored settings for ana replaced:")));
        // The whole record is compared: it holds the new level and nothing from the old text.
        QCOMPARE(jsonOf(storedData(QStringLiteral("ana"))), QByteArray(R"({"level":"4"})"));
        QCOMPARE(studentRow(QStringLiteral("ana")).value("online_level").toString(), QStringLiteral("4"));
    }

    // --- seeding -----------------------------------------------------------------------------

    void seedingFromTheLearnerRecord()
    {
        // The row in the database differs on purpose from the record passed in below, which shows
        // that the seed is built from the argument.
        insertStudent(QStringLiteral("ana"), {{"online_level", "1"}, {"tested_reading_speed", "50"}});
        // The null avatar and the unreadable "fast" are left out, 95.6 is rounded to 96 and the
        // text 120 becomes a number. Both time keys are present; settings_updated_at_ms wins after
        // trimming, so the seed is dated 1234 and not 999.
        const QVariantMap record{{"name", "Ana"},
                                 {"avatar", QVariant::fromValue(nullptr)},
                                 {"school_grade", "3"},
                                 {"settings_updated_at_ms", " 1234 "},
                                 {"settingsUpdatedAtMs", 999},
                                 {"tested_reading_speed", 95.6},
                                 {"tested_percep_reading_wpm", "fast"},
                                 {"online_level", "4"},
                                 {"online_reading_speed", "120"}};

        const std::optional<StudentSettings> seeded = awaitTask(repo().loadOrSeed(QStringLiteral("ana"), record));
        QVERIFY(seeded);
        QCOMPARE(seeded->updatedAt, 1234);
        QCOMPARE(seeded->data.value("name").toString(), QStringLiteral("Ana"));
        QVERIFY(!seeded->data.contains("avatar"));
        QCOMPARE(seeded->data.value("testedReadingSpeed").toLongLong(), 96);
        QVERIFY(!seeded->data.contains("testedPercepReadingWpm"));
        QCOMPARE(seeded->data.value("level").toString(), QStringLiteral("4"));
        QCOMPARE(seeded->data.value("readingWpm").toLongLong(), 120);
        // The seed is written to the table as well as returned, with the record's time and not the
        // clock's.
        QCOMPARE(storedRow(QStringLiteral("ana")).value("updated_at").toLongLong(), 1234);
        QCOMPARE(storedData(QStringLiteral("ana")).value("testedReadingSpeed").toLongLong(), 96);

        // The seed never touches the learner row; the stored record wins from now on.
        const QVariantMap student = studentRow(QStringLiteral("ana"));
        QCOMPARE(student.value("online_level").toString(), QStringLiteral("1"));
        QCOMPARE(student.value("tested_reading_speed").toString(), QStringLiteral("50"));
        // A stored record now exists, so level 9 and time 1 from this argument are ignored.
        const std::optional<StudentSettings> again
            = awaitTask(repo().loadOrSeed(QStringLiteral("ana"), {{"online_level", "9"}, {"settings_updated_at_ms", 1}}));
        QCOMPARE(again->data.value("level").toString(), QStringLiteral("4"));
        QCOMPARE(again->updatedAt, 1234);

        // The camel-case time key is used when it stands alone, and the text 12.6 is rounded to
        // 13. No learner row for ben is needed.
        QCOMPARE(awaitTask(repo().seedFromStudent(QStringLiteral("ben"), {{"settingsUpdatedAtMs", "12.6"}})).updatedAt, 13);
        QVERIFY(!awaitTask(repo().loadOrSeed(QString(), record)));
    }

    // --- save and sync -----------------------------------------------------------------------

    void saveWithoutWaitingReportsNotSynced()
    {
        insertStudent(QStringLiteral("ana"));
        m_settingsCloud.path = QStringLiteral("tenants/t1/students/ana");
        LogCapture logs;
        // The last argument asks the call to return once the change is queued, without waiting for
        // the send.
        const SettingsSaveResult result
            = awaitTask(repo().saveAndSyncDetailed(QStringLiteral("ana"), {{"level", "2"}}, std::nullopt, false));
        QVERIFY(!result.synced);
        // Nothing has failed here, but an unfinished send carries the same retry message as a
        // failed one, so callers must not read the message as proof of an error.
        QCOMPARE(result.failureReason, std::optional<QString>(SettingsRepository::kRetryMessage));
        // The document path is reported even though the send has not been confirmed.
        QCOMPARE(result.firestorePath, m_settingsCloud.path);
        QVERIFY(logs.contains(QStringLiteral("[sync] node settings queued for ana")));
        // It still goes out in the background.
        QVERIFY(detail::spinUntil([&] { return settingsRequests() == 1; }, 5000));
    }

    void saveWhileOfflineWaitsInTheOutbox()
    {
        // From here on connections are refused, so the save can reach the local tables and the
        // outbox but not the backend.
        useOrigin(FakeBackend::refusedUrl().toString());
        const SettingsSaveResult result = awaitTask(repo().saveAndSyncDetailed(QStringLiteral("ana"), {{"level", "2"}}));
        QVERIFY(!result.synced);
        QCOMPARE(result.failureReason, std::optional<QString>(SettingsRepository::kRetryMessage));
        // The path is empty because the cloud double has none by default, not because the backend
        // is out of reach.
        QCOMPARE(result.firestorePath, std::nullopt);
        const QList<QVariantMap> queued = queuedSettings();
        QCOMPARE(queued.size(), 1);
        // The entry stays pending after the failed attempt, which is what lets a later drain send
        // it.
        QCOMPARE(queued.first().value("status").toString(), QStringLiteral("pending"));
        QCOMPARE(storedData(QStringLiteral("ana")).value("level").toString(), QStringLiteral("2"));
    }

    // An empty slug has to be turned away before any storage, queue or cloud call, so each of
    // these is checked at the end.
    void emptySlugTouchesNothing()
    {
        const SettingsSaveResult saved = awaitTask(repo().saveAndSyncDetailed(QString(), {{"level", "2"}}));
        QVERIFY(!saved.synced);
        QCOMPARE(saved.failureReason, std::optional<QString>(QStringLiteral("Missing student slug")));
        const SettingsRefreshResult refreshed = awaitTask(repo().refreshFromIdentityDetailed(QString(), std::nullopt));
        QCOMPARE(refreshed.source, QStringLiteral("none"));
        QVERIFY(!refreshed.settings);
        // saveLocal() has no result to report, so the row count below is the evidence that it
        // wrote nothing.
        awaitTask(repo().saveLocal(QString(), {{"level", "2"}}, 1));
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM student_settings")).toInt(), 0);
        QVERIFY(queuedSettings().isEmpty());
        QVERIFY(m_settingsCloud.firestoreRows.isEmpty());
    }

    // --- refresh -----------------------------------------------------------------------------

    void refreshChoosesTheNewestCopy_data()
    {
        // Empty bytes mean that a copy does not exist, while {} is a snapshot without settings.
        // The last column is the level in the learner row afterwards, which starts at 1.
        QTest::addColumn<QByteArray>("local"); // empty: no local record
        QTest::addColumn<qint64>("localAt");
        QTest::addColumn<QByteArray>("gateway");
        QTest::addColumn<qint64>("gatewayAt");
        QTest::addColumn<QByteArray>("firestore");
        QTest::addColumn<qint64>("firestoreAt");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QByteArray>("stored"); // the record afterwards
        QTest::addColumn<qint64>("storedAt");
        QTest::addColumn<QString>("rowLevel");

        // Both remote copies are dated 500, and the tie goes to the gateway. Its level 5 reaches
        // the record and the learner row.
        QTest::newRow("equal times go to the gateway") << QByteArray() << qint64(0) << QByteArray(R"({"level":"5"})") << qint64(500)
                                                       << QByteArray(R"({"level":"6"})") << qint64(500) << "gateway"
                                                       << QByteArray(R"({"level":"5"})") << qint64(500) << "5";
        // A time of 0 means the age is unknown, so the Firestore copy dated 300 is preferred.
        QTest::newRow("a gateway time of 0 loses") << QByteArray() << qint64(0) << QByteArray(R"({"level":"5"})") << qint64(0)
                                                   << QByteArray(R"({"level":"6"})") << qint64(300) << "firestore"
                                                   << QByteArray(R"({"level":"6"})") << qint64(300) << "6";
        // The Firestore time of 900 does not count because its settings are empty. The gateway
        // copy wins without a time of its own and is stamped with the current one.
        QTest::newRow("only the gateway") << QByteArray() << qint64(0) << QByteArray(R"({"level":"5"})") << qint64(0)
                                          << QByteArray("{}") << qint64(900) << "gateway" << QByteArray(R"({"level":"5"})") << kNow
                                          << "5";
        // 300 is older than 1000, so the local record stays. The learner row keeps level 1
        // although the local record says 2, because a refresh that keeps the local copy does not
        // rewrite the row.
        QTest::newRow("an older remote copy leaves the local one")
            << QByteArray(R"({"level":"2"})") << qint64(1000) << QByteArray() << qint64(0) << QByteArray(R"({"level":"6"})")
            << qint64(300) << "local" << QByteArray(R"({"level":"2"})") << qint64(1000) << "1";
        // A remote copy of unknown age replaces even a dated local one and gets the current time.
        // It replaces the record as a whole: story is gone, not merged in.
        QTest::newRow("a remote time of 0 replaces with now")
            << QByteArray(R"({"level":"2","story":"MYCAT"})") << qint64(1000) << QByteArray() << qint64(0)
            << QByteArray(R"({"level":"6"})") << qint64(0) << "firestore" << QByteArray(R"({"level":"6"})") << kNow << "6";
        QTest::newRow("nothing remote keeps the local copy") << QByteArray(R"({"level":"2"})") << qint64(1000) << QByteArray()
                                                             << qint64(0) << QByteArray() << qint64(0) << "local"
                                                             << QByteArray(R"({"level":"2"})") << qint64(1000) << "1";
    }
    void refreshChoosesTheNewestCopy()
    {
        QFETCH(QByteArray, local);
        QFETCH(qint64, localAt);
        QFETCH(QByteArray, gateway);
        QFETCH(qint64, gatewayAt);
        QFETCH(QByteArray, firestore);
        QFETCH(qint64, firestoreAt);
        QFETCH(QString, source);
        QFETCH(QByteArray, stored);
        QFETCH(qint64, storedAt);
        QFETCH(QString, rowLevel);

        insertStudent(QStringLiteral("ana"), {{"online_level", "1"}});
        // An absent copy is left unset and not given as an empty map, since the two cases have
        // different outcomes.
        if (!local.isEmpty())
            storeSettings(QStringLiteral("ana"), local, localAt);
        if (!gateway.isEmpty())
            m_settingsCloud.gateway = StudentSettingsCloudSnapshot{mapOf(gateway), gatewayAt};
        if (!firestore.isEmpty())
            m_settingsCloud.firestore = StudentSettingsCloudSnapshot{mapOf(firestore), firestoreAt};

        LogCapture logs;
        const QVariantMap record{{"slug", "ana"}, {"online_level", "1"}};
        const SettingsRefreshResult result = awaitTask(repo().refreshFromIdentityDetailed(QStringLiteral("ana"), record));
        QCOMPARE(result.source, source);
        QCOMPARE(result.localAvailable, !local.isEmpty());
        // A copy counts as available only when it holds settings, so {} is reported as unavailable
        // although a snapshot was returned.
        QCOMPARE(result.gatewayAvailable, !gateway.isEmpty() && gateway != "{}");
        QCOMPARE(result.firestoreAvailable, !firestore.isEmpty() && firestore != "{}");
        // Firestore is asked exactly once in each case, with the caller's record, even where the
        // gateway wins or the local copy stays.
        QCOMPARE(m_settingsCloud.firestoreRows, QList<std::optional<QVariantMap>>{record});
        QVERIFY(result.settings);
        QCOMPARE(jsonOf(result.settings->data), stored);
        QCOMPARE(result.settings->updatedAt, storedAt);
        // The returned settings and the stored row must agree; otherwise the next load would show
        // something different.
        QCOMPARE(jsonOf(storedData(QStringLiteral("ana"))), stored);
        QCOMPARE(storedRow(QStringLiteral("ana")).value("updated_at").toLongLong(), storedAt);
        QCOMPARE(studentRow(QStringLiteral("ana")).value("online_level").toString(), rowLevel);
        // The message belongs to the case in which neither remote side returned a snapshot.
        QCOMPARE(logs.contains(QStringLiteral("[sync] no remote Firestore settings found for ana")),
                 gateway.isEmpty() && firestore.isEmpty());
    }

    void refreshWithNothingKnown()
    {
        // No local record, no snapshot and no learner record to seed from: the result names none
        // as its source and carries no settings.
        const SettingsRefreshResult result = awaitTask(repo().refreshFromIdentityDetailed(QStringLiteral("ana"), std::nullopt));
        QCOMPARE(result.source, QStringLiteral("none"));
        QVERIFY(!result.settings);
        QVERIFY(!result.localAvailable);
    }

    // --- the cloud seams ---------------------------------------------------------------------

    void firestoreSnapshotFromTheDocument_data()
    {
        QTest::addColumn<bool>("scope");
        QTest::addColumn<bool>("fail");
        QTest::addColumn<QVariant>("document"); // invalid: missing
        QTest::addColumn<bool>("found");
        QTest::addColumn<qint64>("updatedAtMs");

        const QVariantMap settings{{"level", "2"}};
        const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(5000, Qt::UTC);
        // The time may arrive as text, so "700" is read as 700.
        QTest::newRow("time in ms") << true << false << QVariant(QVariantMap{{"settings", settings}, {"updatedAtMs", "700"}}) << true
                                    << qint64(700);
        // Without updatedAtMs the date value is used, converted to 5000 ms since the epoch.
        QTest::newRow("time stamp") << true << false << QVariant(QVariantMap{{"settings", settings}, {"updatedAt", stamp}}) << true
                                    << qint64(5000);
        // Settings without a time still make a snapshot. It carries 0, which a refresh treats as
        // an unknown age.
        QTest::newRow("no time") << true << false << QVariant(QVariantMap{{"settings", settings}}) << true << qint64(0);
        // The document exists, but without a settings map there is no snapshot to return.
        QTest::newRow("settings not a map") << true << false << QVariant(QVariantMap{{"settings", "x"}}) << false << qint64(0);
        QTest::newRow("missing document") << true << false << QVariant() << false << qint64(0);
        // The document is available here, so the empty result comes from the missing path alone.
        QTest::newRow("no cloud scope") << false << false << QVariant(QVariantMap{{"settings", settings}}) << false << qint64(0);
        QTest::newRow("read error") << true << true << QVariant() << false << qint64(0);
    }
    void firestoreSnapshotFromTheDocument()
    {
        QFETCH(bool, scope);
        QFETCH(bool, fail);
        QFETCH(QVariant, document);
        QFETCH(bool, found);
        QFETCH(qint64, updatedAtMs);
        ScriptedDocumentCloud cloud;
        if (!scope)
            cloud.path = std::nullopt;
        cloud.fail = fail;
        // An invalid value must leave the document unset; calling toMap() on it would turn a
        // missing document into an empty one.
        if (document.isValid())
            cloud.document = document.toMap();
        LogCapture logs;
        const std::optional<StudentSettingsCloudSnapshot> snapshot = awaitTask(cloud.loadFirestoreSnapshot(QStringLiteral("ana")));
        QCOMPARE(snapshot.has_value(), found);
        // The time may be read only when a snapshot exists, since dereferencing an empty optional
        // is undefined.
        if (found)
            QCOMPARE(snapshot->updatedAtMs, updatedAtMs);
        // Only the read error is logged. A missing document or scope is an ordinary state and must
        // not produce this line.
        QCOMPARE(logs.contains(QStringLiteral("[student.cloud.settings] firestore-only load failed slug=ana: ")), fail);
    }

    void reconciliationFollowsTheSession()
    {
        QTemporaryDir dir;
        Preferences prefs(dir.filePath(QStringLiteral("session.ini")));
        // The braces matter: with parentheses this line would declare a function instead of
        // creating the manager.
        SessionManager manager{SessionStorage(&prefs)};

        // init() has left no manager bound, so the walk has no session to follow and must end
        // quietly.
        awaitTask(m_migration.reconcileReal());
        QVERIFY(m_migration.reconciled.isEmpty());

        SessionRuntime::bind(&manager);
        awaitTask(m_migration.reconcileReal());
        QVERIFY(m_migration.reconciled.isEmpty()); // the guest session

        AppSession session;
        session.userId = QStringLiteral("u1");
        session.role = UserRole::institutionStaff;
        session.signedIn = true;
        session.studentSlugs = {QStringLiteral("ana"), QStringLiteral("ben")};
        awaitTask(manager.applyGatewaySession(session, std::nullopt));
        awaitTask(m_migration.reconcileReal());
        // Each learner of the session is visited once, in the order in which the session lists
        // them.
        QCOMPARE(m_migration.reconciled, (QStringList{"ana", "ben"}));
        // The manager is a local object and is gone by the time cleanup() runs, so the runtime has
        // to let go of it here.
        SessionRuntime::resetForTesting();
    }

    // --- background sync ---------------------------------------------------------------------

    void backgroundSyncStartsOneTimer()
    {
        // The timer does not exist until background sync is started.
        QVERIFY(!repo().backgroundTimer());
        repo().startBackgroundSync();
        QTimer *timer = repo().backgroundTimer();
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 30000);
        QVERIFY(!timer->isSingleShot());
        // A second start must keep the same timer; another one would double the ticks.
        repo().startBackgroundSync();
        QCOMPARE(repo().backgroundTimer(), timer);
    }

    void tickDrainsThenReconciles()
    {
        // The first send is refused, which leaves one pending entry for the background tick to
        // pick up.
        useOrigin(FakeBackend::refusedUrl().toString());
        QVERIFY(!awaitTask(repo().saveAndSync(QStringLiteral("ana"), {{"level", "2"}})));
        useOrigin(m_cloud.baseUrl().toString());
        // Past the failed row's retry back-off, so the next drain sends it.
        Clock::advance(60 * 60 * 1000);

        // -1 means that no tick has reached reconciliation yet, so a real count of 0 stays
        // recognisable.
        int requestsAtReconcile = -1;
        m_migration.onReconcile = [&] {
            // The timer may tick again before the test looks, so only the first sample is kept.
            if (requestsAtReconcile < 0)
                requestsAtReconcile = settingsRequests();
        };
        SettingsRepository::BackgroundOptions options;
        // Only the period is shortened; the drain and reconcile steps stay as the repository sets
        // them by default.
        options.period = 20ms;
        SettingsRepository::resetForTesting(options);
        repo().startBackgroundSync();
        QVERIFY(detail::spinUntil([&] { return m_migration.sessionCalls > 0; }, 5000));
        // One request had already arrived when reconciliation began, so the drain ran to its end
        // first. The refused attempt is not counted because it did not reach this backend.
        QCOMPARE(requestsAtReconcile, 1);
        QCOMPARE(queuedSettings().first().value("status").toString(), QStringLiteral("done"));
    }

    void failingDrainSkipsOnlyThatTick()
    {
        s_drainCalls = 0;
        s_reconcileCalls = 0;
        SettingsRepository::BackgroundOptions options;
        options.period = 10ms;
        // Both steps are replaced, so no network or database work takes part in the counts.
        options.drain = [] { return failingFirstDrain(); };
        options.reconcile = [] { return countReconcile(); };
        SettingsRepository::resetForTesting(options);
        LogCapture logs;
        repo().startBackgroundSync();
        // Reaching a third drain shows that the timer outlived the error in the first one.
        QVERIFY(detail::spinUntil([] { return s_drainCalls >= 3; }, 5000));
        // The error has to be logged, because no caller awaits a background tick and could receive
        // it.
        QVERIFY(logs.contains(QStringLiteral("Unhandled error:")));
        QVERIFY(logs.contains(QStringLiteral("drain broke")));
        // The tick whose drain failed skips its reconcile and the others do not, so three drains
        // go with two reconciles.
        QCOMPARE(s_reconcileCalls, s_drainCalls - 1);
        QVERIFY(repo().backgroundTimer()->isActive());
    }
};

KESTROVA_GUILESS_TEST_MAIN(SettingsRepositoryTest)
#include "settings_repository_test.moc"
