/*
 * Checks how StudentSettingsService chooses between a gateway answer, a cloud document and the
 * local copy, and how it normalises the result and derives narration settings. The gateway is a
 * fake HTTP backend and the document side a recording stub, while preferences and local database
 * are real, so a test sees both the answer and which sources were read. init rebuilds the stores
 * and singletons for each test and freezes the clock, which the times in the tables are measured
 * against. Two tests swap the signed-in account during a load, where the answer must be thrown
 * away.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "quiet_session_reports.h"
#include "test_environment.h"

#include "backend/api/gateway_client.h"
#include "backend/api/kestrova_protected_request.h"
#include "core/app_config.h"
#include "backend/auth/token_store.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/session_storage.h"
#include "backend/session/sync_scope.h"
#include "data/database/local_database.h"
#include "features/records/student_sync/student_settings_cloud_repository.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "features/services/repositories/settings_repository.h"
#include "features/services/app_services/student_settings_service.h"
#include "backend/sync/node_sync_service.h"
#include "core/utils/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
using namespace std::chrono_literals;

// The frozen clock gives local saves this time, so a gateway time above or below it decides which
// copy is newer.
const qint64 kNow = 1700000000000;
const QString kSlug = QStringLiteral("ana");

// The settings document side, recorded.
class RecordingSettingsCloud : public StudentSettingsCloudRepository
{
public:
    // The answer given to every load; left empty, it means that there is no document.
    std::optional<StudentSettingsCloudSnapshot> firestore;
    QStringList firestoreSlugs;
    QList<std::optional<QVariantMap>> firestoreRows;

    QCoro::Task<std::optional<StudentSettingsCloudSnapshot>> loadFirestoreSnapshot(QString slug, std::optional<QVariantMap> row) override
    {
        // The two lists grow together, one entry per call, so equal indexes belong to the same
        // call.
        firestoreSlugs << slug;
        firestoreRows << row;
        // Deduces to a plain copy of the member, not to an optional inside an optional.
        co_return std::optional(firestore);
    }
};

// Text that is not a JSON object gives an empty map instead of an error.
QVariantMap settingsMapOf(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object().toVariantMap();
}

// Compares values as JSON text, so the numeric type inside the variant does not matter: an int 4
// and a double 4.0 both print as 4. An invalid variant prints as null.
QByteArray settingsJsonOf(const QVariant &value)
{
    return json::compact(QJsonValue::fromVariant(value));
}

// Tenant and centre are the same for every user, so changing the user id alone must be enough to
// count as another scope.
AppSession signedInSession(const QString &user)
{
    AppSession session;
    session.userId = user;
    session.role = UserRole::parent;
    session.tenantIds = {QStringLiteral("t1")};
    session.activeTenantId = QStringLiteral("t1");
    session.centreId = QStringLiteral("c1");
    session.signedIn = true;
    session.resolved = true;
    return session;
}
} // namespace

class StudentSettingsServiceTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_cloud;
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    QTemporaryDir m_dir;
    // Gives each test its own preferences file, prefs-1.ini, prefs-2.ini and so on, because the
    // temporary directory lasts for the whole class.
    int m_files = 0;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<SessionManager> m_manager;
    RecordingSettingsCloud m_settingsCloud;
    int m_localReads = 0;

    // The real sources, with the local reader counted.
    StudentSettingsService service()
    {
        // Only the local reader is replaced; the other sources keep their defaults and so reach
        // the fake backend and the recording stub. A new service is built per call, so no state
        // passes from one load to the next.
        StudentSettingsService::Sources sources;
        sources.localSettings = [this](QString slug) {
            ++m_localReads;
            return SettingsRepository::instance().loadLocal(std::move(slug));
        };
        return StudentSettingsService(sources, m_prefs.get());
    }

    void answerGateway(const QJsonValue &settings, qint64 updatedAtMs, std::chrono::milliseconds delay = 0ms)
    {
        // A later call replaces the answer for the same path. A test that never calls this has no
        // route for the GET, which stands for a gateway without a copy.
        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/student-settings/") + kSlug,
                              FakeReply::json(QJsonObject{{"settings", settings}, {"updatedAtMs", updatedAtMs}}).after(delay));
    }

    void signInAs(const QString &user) { awaitTask(m_manager->applyGatewaySession(signedInSession(user), std::nullopt)); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_savedConfig = AppConfig::values();
        // Only POSTs have a standing answer. The settings GET is left to each test.
        m_cloud.route("POST", QStringLiteral("/v1/app/*"), FakeReply::json(QJsonObject{{"ok", true}}));
    }

    void init()
    {
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = m_cloud.baseUrl().toString();
        AppConfig::setForTesting(values);
        m_cloud.reset();
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_files)));
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        // The secure storage outlives a single test, so tokens from an earlier one are taken out
        // before the new session manager is built.
        for (const QString &key : {TokenStore::kMainTokenKey, TokenStore::kNodeTokenKey})
            awaitTask(m_secure.remove(key));
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
        NodeSyncService::Options options;
        options.client.deviceId = [] { return QStringLiteral("device-1"); };
        // Must stay well above the 300 ms by which one test delays the gateway, or that test would
        // see a timeout instead of a late answer.
        options.client.receiveTimeout = 2s;
        // Recovery of rewards is replaced by a task that ends at once, which keeps its work out of
        // these tests.
        options.rewardRecovery = []() -> QCoro::Task<> { co_return; };
        NodeSyncService::resetForTesting(std::move(options));
        SettingsRepository::resetForTesting();
        // Clears the recorded calls and the prepared document. The object keeps its address, so
        // the pointer registered on the next line is the same in every test.
        m_settingsCloud = RecordingSettingsCloud();
        StudentSettingsCloudRepository::setInstanceForTesting(&m_settingsCloud);
        m_manager = std::make_unique<SessionManager>(SessionStorage(m_prefs.get()));
        // The runtime is given a raw pointer, which ties it to the lifetime of m_manager; cleanup
        // undoes this in the matching order.
        SessionRuntime::bind(m_manager.get());
        m_localReads = 0;
        Clock::setNow(QDateTime::fromMSecsSinceEpoch(kNow, Qt::UTC));
    }

    void cleanup()
    {
        // Background work gets up to five seconds to end before the objects it uses are taken
        // away. The result is not checked, so running over does not fail the test.
        detail::spinUntil([] { return ErrorZone::running() == 0; }, 5000);
        // One more turn of the event loop, so that events already posted run while the session and
        // database still exist.
        QTest::qWait(0);
        SettingsRepository::resetForTesting();
        StudentSettingsCloudRepository::setInstanceForTesting(nullptr);
        // Comes before the manager is destroyed, since the runtime was bound to its raw pointer.
        SessionRuntime::resetForTesting();
        m_manager.reset();
        Clock::reset();
        m_fixture.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    // --- where the settings come from ----------------------------------------------------------

    void sourceChoice_data()
    {
        // The level letter names the origin of a copy: G for the gateway, F for the document, L
        // for local. The answer's level therefore tells which source won.
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("gateway");    // level of the gateway copy; "{}" an empty map; "" none
        QTest::addColumn<qint64>("gatewayTime");
        QTest::addColumn<QString>("firestore");  // level of the document copy; "" none
        QTest::addColumn<qint64>("firestoreTime");
        QTest::addColumn<QString>("local");      // "queued": saved and in the outbox; "saved": stored only; "": none
        QTest::addColumn<QString>("level");      // of the answer; "" none
        QTest::addColumn<bool>("firestoreRead");

        // An empty map does not count as a gateway copy, even with an update time, so the search
        // goes on.
        QTest::newRow("empty gateway map falls through to the document")
            << true << "{}" << qint64(5) << "F" << qint64(1) << "" << "F" << true;
        // The gateway is older, 1 against 9, and still wins: the two cloud copies are taken in
        // order, not compared by time.
        QTest::newRow("gateway copy without the document read") << true << "G" << qint64(1) << "F" << qint64(9) << "" << "G" << false;
        // Local is saved at kNow, one second after the gateway copy. Being newer is not enough, as
        // the next row shows: it must also be waiting in the outbox.
        QTest::newRow("newer local with its outbox revision wins")
            << true << "G" << kNow - 1000 << "" << qint64(0) << "queued" << "L" << false;
        // The times are those of the row above, but nothing is queued, so the local copy loses to
        // the cloud.
        QTest::newRow("newer local without an outbox revision loses")
            << true << "G" << kNow - 1000 << "" << qint64(0) << "saved" << "G" << false;
        // A time of 0 makes the document older than any real save, yet it remains an answer when
        // no queued local copy exists.
        QTest::newRow("a document without time is older") << true << "" << qint64(0) << "F" << qint64(0) << "queued" << "L" << true;
        QTest::newRow("a newer cloud copy wins over the queued local")
            << true << "G" << kNow + 1000 << "" << qint64(0) << "queued" << "G" << false;
        // The local copy must be strictly newer; at kNow against kNow the cloud is kept.
        QTest::newRow("equal times go to the cloud") << true << "G" << kNow << "" << qint64(0) << "queued" << "G" << false;
        QTest::newRow("queued local without any cloud copy") << true << "" << qint64(0) << "" << qint64(0) << "queued" << "L" << true;
        QTest::newRow("signed out: only the cloud answers") << false << "G" << qint64(1) << "" << qint64(0) << "saved" << "G" << false;
        // A local copy exists here, but without a signed-in scope it is not used, and the answer
        // is empty although the document was tried as well.
        QTest::newRow("signed out without a cloud copy") << false << "" << qint64(0) << "" << qint64(0) << "saved" << "" << true;
        QTest::newRow("nothing anywhere") << true << "" << qint64(0) << "" << qint64(0) << "" << "" << true;
    }

    void sourceChoice()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, gateway);
        QFETCH(qint64, gatewayTime);
        QFETCH(QString, firestore);
        QFETCH(qint64, firestoreTime);
        QFETCH(QString, local);
        QFETCH(QString, level);
        QFETCH(bool, firestoreRead);

        if (signedIn)
            signInAs(QStringLiteral("u1"));
        // Confirms the starting condition, since the account scope decides whether the local copy
        // may take part.
        QCOMPARE(awaitTask(resolveCurrentSyncScope()).has_value(), signedIn);
        if (gateway == QLatin1String("{}"))
            answerGateway(QJsonObject(), gatewayTime);
        else if (!gateway.isEmpty())
            answerGateway(QJsonObject{{"level", gateway}, {"readingWpm", 90}}, gatewayTime);
        if (!firestore.isEmpty())
            m_settingsCloud.firestore = StudentSettingsCloudSnapshot{QVariantMap{{"level", firestore}}, firestoreTime};
        // The queued form saves and adds an outbox revision without syncing at once; the saved
        // form writes the row only. Both end up with the time kNow.
        if (local == QLatin1String("queued"))
            awaitTask(SettingsRepository::instance().saveAndSyncDetailed(kSlug, QVariantMap{{"level", "L"}}, std::nullopt, false));
        else if (local == QLatin1String("saved"))
            awaitTask(SettingsRepository::instance().saveLocal(kSlug, QVariantMap{{"level", "L"}}, kNow));

        // The padding must be trimmed before the slug is used: the gateway route and the recorded
        // document slug both contain plain ana.
        const std::optional<QVariantMap> answer = awaitTask(service().loadStudentSettings(QStringLiteral("  ana ")));
        QCOMPARE(answer.has_value(), !level.isEmpty());
        if (answer) {
            QCOMPARE(answer->value(QStringLiteral("level")).toString(), level);
            // The stored copies set level only, so finding online_level as well shows that the
            // answer passed through normalisation, whichever source it came from.
            QCOMPARE(answer->value(QStringLiteral("online_level")).toString(), level);
        }
        // Signed in, the local copy is read exactly once, even when it loses; signed out, it is
        // not read at all.
        QCOMPARE(m_localReads, signedIn ? 1 : 0);
        QCOMPARE(m_settingsCloud.firestoreSlugs, firestoreRead ? QStringList{kSlug} : QStringList());
        // The document lookup is given the slug alone, with no row to go with it.
        if (firestoreRead)
            QVERIFY(!m_settingsCloud.firestoreRows.value(0));
    }

    // An account is signed in first, so the blank slug is the only thing that can stop the load.
    void blankSlugReadsNothing()
    {
        signInAs(QStringLiteral("u1"));
        QVERIFY(!awaitTask(service().loadStudentSettings(QStringLiteral("   "))));
        QVERIFY(m_cloud.requests().isEmpty());
        QVERIFY(m_settingsCloud.firestoreSlugs.isEmpty());
        QCOMPARE(m_localReads, 0);
    }

    void scopeChangeWhileTheGatewayAnswerIsHeld()
    {
        signInAs(QStringLiteral("u1"));
        answerGateway(QJsonObject{{"level", "G"}}, 5, 300ms);
        // The account changes when the request reaches the backend, while the answer is held for
        // 300 ms. The connection fires once only, or the second load below would switch accounts
        // too.
        connect(&m_cloud, &FakeBackend::requestReceived, this, [this] { signInAs(QStringLiteral("u2")); }, Qt::SingleShotConnection);
        QVERIFY(!awaitTask(service().loadStudentSettings(kSlug)));
        // Makes sure the switch really took place; otherwise an empty answer could have another
        // cause.
        QCOMPARE(m_manager->session().userId, QStringLiteral("u2"));
        // Nothing after the gateway was consulted for the old account.
        QVERIFY(m_settingsCloud.firestoreSlugs.isEmpty());
        QCOMPARE(m_localReads, 0);

        // The same answer for a steady account is taken.
        answerGateway(QJsonObject{{"level", "G"}}, 5);
        // The account is steady now, so this shows that the empty result above came from the
        // switch and not from the answer itself.
        QCOMPARE(awaitTask(service().loadStudentSettings(kSlug))->value(QStringLiteral("level")).toString(), QStringLiteral("G"));
    }

    void scopeChangeWhileTheDocumentIsRead()
    {
        signInAs(QStringLiteral("u1"));
        StudentSettingsService::Sources sources;
        // A plain lambda that returns the task of a static coroutine. The manager is passed as a
        // parameter and so kept in the coroutine frame; captures of a coroutine lambda would be
        // lost once the lambda object is gone.
        sources.cloudSnapshot = [this](QString) -> QCoro::Task<std::optional<StudentSettingsCloudSnapshot>> {
            return changeAccountThenAnswer(m_manager.get());
        };
        // The document does arrive, with level F, but it was asked for as u1 and the account is u3
        // by then, so it is dropped.
        QVERIFY(!awaitTask(StudentSettingsService(sources, m_prefs.get()).loadStudentSettings(kSlug)));
    }

    // --- normalisation ---------------------------------------------------------------------------

    void normalization_data()
    {
        // Every key listed in a row must hold the same expected value, which is how one setting
        // comes to be readable under its old and new names.
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QByteArray>("expected"); // JSON of the value under every key

        // Blank languages become empty text, while a reading speed that is nowhere to be found
        // becomes null, two rows down.
        QTest::newRow("blank languages") << QByteArray(R"({"learning_language":" ","online_language":"","language":"  "})")
                                         << QStringList{"learning_language", "online_language", "language"} << QByteArray(R"("")");
        QTest::newRow("first language wins") << QByteArray(R"({"online_language":"","language":"Afrikaans"})")
                                             << QStringList{"learning_language", "online_language", "language"}
                                             << QByteArray(R"("Afrikaans")");
        QTest::newRow("no reading speed anywhere") << QByteArray("{}") << QStringList{"online_reading_speed", "readingWpm"}
                                                   << QByteArray("null");
        QTest::newRow("story from the reading file")
            << QByteArray(R"({"selectedFiles":{"reading":{"fileName":"FROG"}}})")
            << QStringList{"story", "online_story", "storyLabel", "online_story_label"} << QByteArray(R"("FROG")");
        // The comprehension choice would go first, but here it is the text "x" and not a map, so
        // the level 4 is taken from the reading choice.
        QTest::newRow("comprehension choice first, a non-map passed over")
            << QByteArray(R"({"selectedFiles":{"reading_comprehension":"x","reading":{"level":4,"speedMs":700}}})")
            << QStringList{"level", "online_level"} << QByteArray("4");
        QTest::newRow("sight words as the perceptual spelling choice")
            << QByteArray(R"({"selectedFiles":{"sight_words":{"advancedFileName":"SW2"}}})")
            << QStringList{"online_percep_spelling_adv", "percepSpellingAdvFile"} << QByteArray(R"("SW2")");
        QTest::newRow("ticket mode only") << QByteArray(R"({"ticketMode":"words"})")
                                          << QStringList{"online_ticket_type", "ticketType", "ticketMode"} << QByteArray(R"("words")");
        // The flag is false, which must be carried over as a value and not taken for a missing
        // one.
        QTest::newRow("ticket test flag from the choice") << QByteArray(R"({"selectedFiles":{"ticket_settings":{"is_test":false}}})")
                                                          << QStringList{"online_ticket_selected", "ticketSelected"}
                                                          << QByteArray("false");
        // Trimming is not applied to the stored text: " 3 " keeps both spaces under either key.
        QTest::newRow("text is not trimmed") << QByteArray(R"({"level":" 3 "})") << QStringList{"level", "online_level"}
                                             << QByteArray(R"(" 3 ")");
        QTest::newRow("legacy sections beside lesson sections")
            << QByteArray(R"({"online_lesson_sections":["reading"]})") << QStringList{"lessonSections", "online_lesson_sections"}
            << QByteArray(R"(["reading"])");
        // Here it is presence that decides, not content: an empty list is a choice of no sections,
        // and must not bring the legacy list back.
        QTest::newRow("lesson sections win even when empty")
            << QByteArray(R"({"lessonSections":[],"online_lesson_sections":["reading"]})") << QStringList{"lessonSections"}
            << QByteArray("[]");
        QTest::newRow("columns under their column name, camel key kept")
            << QByteArray(R"({"onlineColumns":3})") << QStringList{"online_columns", "onlineColumns"} << QByteArray("3");
        // Each spelling reads its own key first. From the same input, narration_enabled gives true
        // here and narrationEnabled gives false in the next row.
        QTest::newRow("narration pair read in its own order")
            << QByteArray(R"({"narration_enabled":true,"narrationEnabled":false})") << QStringList{"narration_enabled"}
            << QByteArray("true");
        QTest::newRow("narration pair, other order") << QByteArray(R"({"narration_enabled":true,"narrationEnabled":false})")
                                                     << QStringList{"narrationEnabled"} << QByteArray("false");
        // A blank value does not block the other spelling, so af-ZA ends up under both keys.
        QTest::newRow("blank narration language passed over") << QByteArray(R"({"narrationLanguage":" ","narration_language":"af-ZA"})")
                                                               << QStringList{"narrationLanguage", "narration_language"}
                                                               << QByteArray(R"("af-ZA")");
    }

    void normalization()
    {
        QFETCH(QByteArray, input);
        QFETCH(QStringList, keys);
        QFETCH(QByteArray, expected);
        const QVariantMap source = settingsMapOf(input);
        // A static function working on a map, so this test needs neither a session nor a gateway
        // answer.
        const QVariantMap normalized = StudentSettingsService::normalizeLoadedSettings(source);
        for (const QString &key : keys) {
            // Checked apart from the value, because a missing key would also print as null and
            // pass the rows that expect null.
            QVERIFY2(normalized.contains(key), qPrintable(key));
            QCOMPARE(settingsJsonOf(normalized.value(key)), expected);
        }
        // The choices feed the other settings but must come through unchanged themselves. Where
        // the input has none, both sides are invalid variants and still equal.
        QCOMPARE(normalized.value(QStringLiteral("selectedFiles")), source.value(QStringLiteral("selectedFiles")));
        // Every key of the table is set.
        for (const char *key : {"online_story_label", "percepSpellingAdvSpeedMs", "online_ticket_group", "onlinePercepColumns",
                                "preferred_wpm", "lessonSections"})
            QVERIFY2(normalized.contains(QLatin1String(key)), key);
    }

    // --- narration ---------------------------------------------------------------------------------

    void narration_data()
    {
        QTest::addColumn<QJsonValue>("settings"); // through the gateway; null: nothing loaded
        QTest::addColumn<bool>("preferences");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("wpm");

        QTest::newRow("number 1 turns it on") << QJsonValue(QJsonObject{{"narration_enabled", 1}}) << false << true << "en-ZA" << 120;
        QTest::newRow("text 1 turns it on") << QJsonValue(QJsonObject{{"narration_enabled", "1"}}) << false << true << "en-ZA" << 120;
        // Text turns narration on only as "1"; the word "true" does not, although the boolean true
        // does.
        QTest::newRow("text true does not") << QJsonValue(QJsonObject{{"narration_enabled", "true"}}) << false << false << "en-ZA" << 120;
        // The stored pace of 80 is ignored here and 120 is expected: once settings are loaded, the
        // preferences do not fill in what they lack.
        QTest::newRow("boolean true") << QJsonValue(QJsonObject{{"narrationEnabled", true}, {"narrationLanguage", "af-ZA"}}) << true
                                      << true << "af-ZA" << 120;
        QTest::newRow("pace as whole text") << QJsonValue(QJsonObject{{"preferredWpm", "95"}}) << false << false << "en-ZA" << 95;
        // A fraction is not cut down to 12; text that is no whole number gives the default pace of
        // 120.
        QTest::newRow("pace with a fraction") << QJsonValue(QJsonObject{{"preferredWpm", "12.5"}}) << false << false << "en-ZA" << 120;
        QTest::newRow("pace not a number") << QJsonValue(QJsonObject{{"preferred_wpm", "fast"}}) << false << false << "en-ZA" << 120;
        // JSON has a single number type, so 90.0 is a whole number and is accepted as 90.
        QTest::newRow("integral JSON number") << QJsonValue(QJsonObject{{"preferred_wpm", 90.0}}) << false << false << "en-ZA" << 90;
        QTest::newRow("nothing loaded: the preferences") << QJsonValue() << true << true << "af-ZA" << 80;
        QTest::newRow("nothing at all: the defaults") << QJsonValue() << false << false << "en-ZA" << 120;
    }

    void narration()
    {
        QFETCH(QJsonValue, settings);
        QFETCH(bool, preferences);
        QFETCH(bool, enabled);
        QFETCH(QString, language);
        QFETCH(int, wpm);
        signInAs(QStringLiteral("u1"));
        // A null value is not an object, so no route is set up and the load comes back empty,
        // which leads to the preferences or the defaults.
        if (settings.isObject())
            answerGateway(settings, 5);
        if (preferences) {
            m_prefs->setBool(QStringLiteral("student_narration_enabled_ana"), true);
            m_prefs->setString(QStringLiteral("student_narration_language_ana"), QStringLiteral("af-ZA"));
            m_prefs->setInt(QStringLiteral("student_preferred_wpm_ana"), 80);
            // Another learner's and the base keys are not read for this learner.
            m_prefs->setInt(QStringLiteral("student_preferred_wpm"), 70);
        }
        // The padded slug must be trimmed for the preference keys too, since these end in plain
        // ana.
        const StudentNarrationSettings narration = awaitTask(service().getNarrationSettings(QStringLiteral(" ana ")));
        QCOMPARE(narration.narrationEnabled, enabled);
        QCOMPARE(narration.narrationLanguage, language);
        QCOMPARE(narration.preferredWpm, wpm);
    }

    // With no learner to name, the keys without a suffix are read. Pace and language come from
    // there, the enabled flag is unset and so false, and the gateway is not asked.
    void narrationPreferencesOfABlankSlug()
    {
        m_prefs->setInt(QStringLiteral("student_preferred_wpm"), 70);
        m_prefs->setString(QStringLiteral("student_narration_language"), QStringLiteral("zu-ZA"));
        const StudentNarrationSettings narration = awaitTask(service().getNarrationSettings(QStringLiteral("  ")));
        QCOMPARE(narration, (StudentNarrationSettings{false, QStringLiteral("zu-ZA"), 70}));
        QVERIFY(m_cloud.requests().isEmpty());
    }

private:
    // Switches the account before it answers, so the caller resumes with a valid snapshot under a
    // scope that is no longer the one it began with.
    static QCoro::Task<std::optional<StudentSettingsCloudSnapshot>> changeAccountThenAnswer(SessionManager *manager)
    {
        co_await manager->applyGatewaySession(signedInSession(QStringLiteral("u3")), std::nullopt);
        co_return StudentSettingsCloudSnapshot{QVariantMap{{"level", "F"}}, 1};
    }
};

KESTROVA_GUILESS_TEST_MAIN(StudentSettingsServiceTest)
#include "student_settings_service_test.moc"
