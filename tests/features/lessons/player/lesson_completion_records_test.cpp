/*
 * Checks how the figures of a finished lesson become section statuses, report rows, metadata and a
 * completion record, and how these are stored and sent. Most tests start from the same lesson
 * state and figures and change just the fields they are about. Rows go through the real local
 * database and are read back over a second connection, while home task completions travel through
 * the sync queue to a fake HTTP backend. Setup builds the database, session and sync service in
 * that order and freezes the clock; cleanup waits for background work before taking them down.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "log_capture.h"
#include "quiet_session_reports.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "core/app_config.h"
#include "backend/auth/token_store.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "backend/session/affiliation_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/session_storage.h"
#include "data/database/local_database.h"
#include "data/database/catchup_rows.h"
#include "data/database/progress_rows.h"
#include "data/database/result_rows.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/lessons/player/lesson_completion_records.h"
#include "features/lessons/player/lesson_player_state.h"
#include "platform/secure_storage.h"
#include "backend/sync/node_sync_service.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

#include <memory>

namespace {
using namespace std::chrono_literals;

const QString kSlug = QStringLiteral("ana");
const QString kSession = QStringLiteral("s1");
// The as1 in the path is the assignment id, so tests that expect a request here use that id as
// homeTaskId.
const QString kCompletedPath = QStringLiteral("/v1/app/catchup-assignments/as1/completed");

// 14:07:00.250 local time, the moment the results stage started.
QDateTime finishTime()
{
    // The 250 milliseconds are kept on purpose: the report rows must carry them, as in
    // 2025-03-05T14:07:00.250.
    return QDateTime(QDate(2025, 3, 5), QTime(14, 7, 0, 250));
}

// A lesson with all files and speeds filled in. The speeds 400, 300 and 250 and the names S1, PR1,
// PS1 and ADV1 all differ, so a value taken from the wrong field shows up in a comparison.
LessonPlayerState lessonState()
{
    LessonPlayerState state;
    state.studentId = kSlug;
    state.student = {{"slug", kSlug}, {"name", "Ana"}};
    state.language = QStringLiteral("en");
    state.level = QStringLiteral("3");
    state.story = QStringLiteral("S1");
    state.spellingMs = 400;
    state.perceptSpellingMs = 300;
    state.perceptSpellingAdvMs = 250;
    state.perceptReadingStory = QStringLiteral("PR1");
    state.perceptSpellingFile = QStringLiteral("PS1");
    state.perceptSpellingAdvFile = QStringLiteral("ADV1");
    // The lesson started 125.9 seconds before it finished. homeTaskSentOnce expects 125, so the
    // duration is cut down to whole seconds, not rounded.
    state.lessonStartedAt = finishTime().addMSecs(-125900);
    return state;
}

// The percentage is passed in and not worked out from the counts, so tests can supply values that
// do not fit them, such as -2.0.
QVariantMap scoreMap(const QString &type, qint64 total, qint64 correct, double percent)
{
    return {{"type", type}, {"totalQuestions", total}, {"correctAnswers", correct}, {"accuracyPercent", percent}};
}

// Figures of a finished lesson with two required sections. Slots 2 and 4 are spelling and reading,
// and both are flagged as done. The reading score has no questions, yet it still gets a report
// row.
LessonFinishFigures finishFigures()
{
    LessonFinishFigures figures;
    figures.slug = kSlug;
    figures.sessionId = kSession;
    figures.now = finishTime();
    figures.done = {false, false, true, false, true, false, false, false, false};
    figures.requiredIndices = {2, 4};
    figures.allDone = true;
    figures.accuracy = 80.5;
    figures.readingPace = 120;
    figures.perceptReadingPace = 30;
    figures.sectionScoreMaps = {scoreMap("spelling", 8, 6, 75.0), scoreMap("reading", 0, 0, 0.0)};
    figures.xpEarned = 40;
    return figures;
}

// Flattens the statuses to "key:status" strings, so one comparison covers both their order and
// their values.
QStringList statusSummary(const QVariantList &statuses)
{
    QStringList out;
    for (const QVariant &status : statuses) {
        const QVariantMap map = status.toMap();
        out << map.value("key").toString() + QLatin1Char(':') + map.value("status").toString();
    }
    return out;
}

// An empty centre leaves centreId unset, while a blank one such as " " is stored as it is; the
// staff row without a centre uses the blank form. User u1 and tenant t1 match the token saved in
// init().
AppSession sessionOf(UserRole role, const QString &centre, bool signedIn = true)
{
    AppSession session;
    session.userId = QStringLiteral("u1");
    session.role = role;
    session.tenantIds = {QStringLiteral("t1")};
    session.activeTenantId = QStringLiteral("t1");
    if (!centre.isEmpty())
        session.centreId = centre;
    session.signedIn = signedIn;
    session.resolved = true;
    return session;
}
} // namespace

class LessonCompletionRecordsTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_cloud;
    // The configuration from before the first test; init() starts from it and cleanup() puts it
    // back.
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    // A separate connection to the same database file. It reads rows and adds triggers without
    // going through the code under test.
    std::unique_ptr<SideConnection> m_side;
    // SessionRuntime is bound to a plain pointer to this object, so the runtime must be reset
    // before the manager is destroyed.
    std::unique_ptr<SessionManager> m_manager;

    // Sorting by type fixes the positions the tests index: lesson_done, then reading, then
    // spelling.
    QList<QVariantMap> storedRows()
    {
        return m_side->rows(QStringLiteral("SELECT * FROM results WHERE student_slug = ? ORDER BY type"), {kSlug});
    }

    // Searches from the newest request backwards and returns an empty object if no completion was
    // sent.
    QJsonObject lastCompletion() const
    {
        for (qsizetype i = m_cloud.requests().size() - 1; i >= 0; --i) {
            if (m_cloud.requests().at(i).path == kCompletedPath)
                return m_cloud.requests().at(i).json().toObject();
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_savedConfig = AppConfig::values();
        m_cloud.route("", QStringLiteral("/v1/app/*"), FakeReply::json(QJsonObject{{"ok", true}}));
    }

    void init()
    {
        // Starting from the saved values undoes a changed origin, such as the refused address one
        // of the home task tests sets.
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = m_cloud.baseUrl().toString();
        AppConfig::setForTesting(values);
        m_cloud.reset();
        m_fixture = std::make_unique<DatabaseFixture>();
        // The database is opened, and its tables made, before the side connection looks at the
        // same file.
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
        // Old tokens are removed before a new one is saved, so the test runs with exactly this
        // identity whatever was stored before.
        awaitTask(m_secure.remove(TokenStore::kNodeTokenKey));
        awaitTask(m_secure.remove(TokenStore::kMainTokenKey));
        awaitTask(TokenStore().saveToken(identityJwt(QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("c1"))));
        awaitTask(AffiliationStore().setAffiliated(true));
        RewardAccountStore::instance().resetForTesting();
        // A fixed device id and a two-second timeout keep sending predictable and bounded, and
        // reward recovery is replaced by a task that does nothing.
        NodeSyncService::Options options;
        options.client.deviceId = [] { return QStringLiteral("device-1"); };
        options.client.receiveTimeout = 2s;
        options.rewardRecovery = []() -> QCoro::Task<> { co_return; };
        NodeSyncService::resetForTesting(std::move(options));
        m_manager = std::make_unique<SessionManager>(SessionStorage());
        // Binding comes after the runtime reset above, which would otherwise undo it.
        SessionRuntime::bind(m_manager.get());
        // Freezes the clock at the same moment as figures.now, so times taken from either source
        // agree.
        Clock::setNow(finishTime());
    }

    void cleanup()
    {
        // Tasks still running may use the database and the session manager, so they get up to five
        // seconds to finish before these are destroyed. The zero wait after it lets events that
        // are already queued run.
        detail::spinUntil([] { return ErrorZone::running() == 0; }, 5000);
        QTest::qWait(0);
        // Drops the runtime's pointer before the manager it refers to goes away.
        SessionRuntime::resetForTesting();
        m_manager.reset();
        Clock::reset();
        // The side connection closes before the fixture that owns the database file is released.
        m_side.reset();
        m_fixture.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    // --- section statuses ----------------------------------------------------------------------

    void statuses_data()
    {
        QTest::addColumn<QList<int>>("required");
        QTest::addColumn<QList<bool>>("done");
        QTest::addColumn<QStringList>("scoreTypes");
        QTest::addColumn<QStringList>("expected");

        // Slot 4 yields two entries, reading and comprehension. Reading follows its done flag,
        // while comprehension counts as completed when a score for it exists; the short type
        // "comp" is accepted too.
        QTest::newRow("reading done, comprehension scored")
            << QList<int>{4} << QList<bool>{false, false, false, false, true} << QStringList{"comp"}
            << QStringList{"reading:completed", "comprehension:completed"};
        QTest::newRow("reading done, comprehension unscored")
            << QList<int>{4} << QList<bool>{false, false, false, false, true} << QStringList{"reading"}
            << QStringList{"reading:completed", "comprehension:not_completed"};
        // The type is matched without regard to case or outer spaces. With an empty flag list,
        // reading counts as not done.
        QTest::newRow("comprehension scored without the reading flag")
            << QList<int>{4} << QList<bool>{} << QStringList{" Comprehension "}
            << QStringList{"reading:not_completed", "comprehension:completed"};
        // The flags cover slots 0 to 2. Slot 0 (eye_kinetics) and slot 2 (spelling) are true,
        // while 5 and 8 lie past the end and count as not done. The result follows a fixed listing
        // order, not the 8, 2, 5, 0 given.
        QTest::newRow("listing order, flags past the list's end")
            << QList<int>{8, 2, 5, 0} << QList<bool>{true, false, true}
            << QStringList{} << QStringList{"eye_kinetics:completed", "perceptual_spelling:not_completed",
                                            "spelling:completed", "ticket:not_completed"};
        // Flags and scores of sections that are not required add nothing.
        QTest::newRow("only required slots") << QList<int>{} << QList<bool>{true, true, true} << QStringList{"spelling"}
                                             << QStringList{};
    }
    void statuses()
    {
        QFETCH(QList<int>, required);
        QFETCH(QList<bool>, done);
        QFETCH(QStringList, scoreTypes);
        QFETCH(QStringList, expected);
        LessonFinishFigures figures = finishFigures();
        figures.requiredIndices = required;
        figures.done = done;
        // The default scores are removed, as they would otherwise count next to the types of the
        // data row.
        figures.sectionScoreMaps.clear();
        for (const QString &type : scoreTypes)
            figures.sectionScoreMaps << scoreMap(type, 4, 2, 50.0);
        QCOMPARE(statusSummary(LessonCompletionRecords::sectionStatuses(figures)), expected);
    }

    void spellingScoreRowAndStatus()
    {
        LessonPlayerState state = lessonState();
        LessonCompletionRecords records(state);
        LessonFinishFigures figures = finishFigures();
        // The later map of a type replaces the earlier one.
        figures.sectionScoreMaps = {scoreMap("spelling", 3, 3, 100.0), scoreMap(" Spelling", 8, 6, 75.0)};

        // The rows are not merged by type: the lesson row and one row for each of the two maps
        // make 3, so index 2 holds the " Spelling" map. The status further down is merged by type
        // and must show the later figures, 8, 6 and 75.
        const QList<QVariantMap> rows = records.buildReportRows(figures);
        QCOMPARE(rows.size(), 3);
        const QVariantMap row = rows.at(2);
        QCOMPARE(row.value("score").toDouble(), 75.0);
        QCOMPARE(row.value("total_questions").toLongLong(), 8);
        QCOMPARE(row.value("correct_answers").toLongLong(), 6);
        // The speed from the state is written under a specific key and a general one. Spelling has
        // no reading pace, so wpm is absent altogether.
        QCOMPARE(row.value("spelling_ms").toInt(), 400);
        QCOMPARE(row.value("ms").toInt(), 400);
        QVERIFY(!row.contains("wpm"));

        const QVariantMap status = LessonCompletionRecords::sectionStatuses(figures).at(0).toMap();
        QCOMPARE(status.value("key").toString(), QStringLiteral("spelling"));
        QCOMPARE(status.value("completed").toBool(), true);
        QCOMPARE(status.value("totalQuestions").toLongLong(), 8);
        QCOMPARE(status.value("correctAnswers").toLongLong(), 6);
        QCOMPARE(status.value("accuracyPercent").toDouble(), 75.0);
    }

    // --- report rows ---------------------------------------------------------------------------

    void storyForType_data()
    {
        // The clearFiles column lists marks for the file names to remove from the state: adv, ps
        // and pr.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("clearFiles");
        QTest::addColumn<QString>("expected");
        QTest::newRow("sight words file") << "perceptual_spelling_adv" << "" << "ADV1";
        // Sight words use their own file first, then the spelling file, and after that an empty
        // text; unlike the other types, they never fall back to the story S1.
        QTest::newRow("sight words fall back to spelling file") << "perceptual_spelling_adv" << "adv" << "PS1";
        QTest::newRow("sight words without files") << "perceptual_spelling_adv" << "adv,ps" << "";
        // The mixed case shows that the type is compared without regard to case.
        QTest::newRow("perceptual spelling without file") << "Perceptual_Spelling" << "ps" << "S1";
        QTest::newRow("perceptual reading lpm") << "perceptual_reading_lpm" << "" << "PR1";
        QTest::newRow("perceptual reading without file") << "perceptual_reading" << "pr" << "S1";
        QTest::newRow("other") << "ticket" << "adv,ps,pr" << "S1";
    }
    void storyForType()
    {
        QFETCH(QString, type);
        QFETCH(QString, clearFiles);
        QFETCH(QString, expected);
        LessonPlayerState state = lessonState();
        // A plain substring test is enough, because none of the three marks occurs inside another.
        if (clearFiles.contains("adv"))
            state.perceptSpellingAdvFile.reset();
        if (clearFiles.contains("ps"))
            state.perceptSpellingFile.reset();
        if (clearFiles.contains("pr"))
            state.perceptReadingStory.reset();
        QCOMPARE(LessonCompletionRecords(state).storyForType(type), expected);
    }

    void reportRows()
    {
        LessonPlayerState state = lessonState();
        LessonCompletionRecords records(state);
        LessonFinishFigures figures = finishFigures();
        // Out of range on purpose: 120 must be stored as 100, and the -2 of the comprehension
        // score as 0.
        figures.accuracy = 120.0;
        // Without a reading pace the lesson row must still have a wpm key, but with a null value;
        // the check below tells that apart from a missing key.
        figures.readingPace.reset();
        figures.sectionScoreMaps = {scoreMap("perceptual_spelling_adv", 10, 9, 90.0), scoreMap("comprehension", 5, 4, -2.0),
                                    scoreMap("perceptual_reading", 0, 0, 0.0)};
        // Rows saved earlier pass their time on to new rows of the same type. The first belongs to
        // this session and supplies 09:00:00. The second is from session "old", so its time must
        // not be used, and the third has no time to give.
        figures.sessionRows = {
            {{"type", "perceptual_spelling_adv"}, {"date_taken", "2025-03-05 09:00:00"}, {"session_id", kSession}},
            {{"type", "Perceptual_Spelling_Adv"}, {"date_taken", "2025-03-04T09:00:00"}, {"session_id", "old"}},
            {{"type", "perceptual_reading"}, {"session_id", kSession}},
        };
        const QString nowText = QStringLiteral("2025-03-05T14:07:00.250");

        const QList<QVariantMap> rows = records.buildReportRows(figures);
        QCOMPARE(rows.size(), 4);
        const QVariantMap lesson = rows.at(0);
        QCOMPARE(lesson.value("type").toString(), QStringLiteral("lesson_done"));
        QCOMPARE(lesson.value("score").toDouble(), 100.0);
        QCOMPARE(lesson.value("story_label").toString(), QStringLiteral("S1"));
        QCOMPARE(lesson.value("date_taken").toString(), nowText);
        QVERIFY(lesson.contains("wpm") && !lesson.value("wpm").isValid());
        QCOMPARE(lesson.value("lpm").toLongLong(), 30);
        QCOMPARE(lesson.value("level").toString(), QStringLiteral("3"));

        const QVariantMap sight = rows.at(1);
        QCOMPARE(sight.value("story").toString(), QStringLiteral("ADV1"));
        QCOMPARE(sight.value("date_taken").toString(), QStringLiteral("2025-03-05 09:00:00"));
        // The same 250 from perceptSpellingAdvMs must appear under each of these keys, not the 300
        // of the ordinary perceptual spelling.
        for (const char *key : {"percept_spelling_ms", "spellingMs", "ms"})
            QCOMPARE(sight.value(key).toInt(), 250);

        const QVariantMap comprehension = rows.at(2);
        // No comprehension row was saved earlier, so this one gets the current time.
        QCOMPARE(comprehension.value("score").toDouble(), 0.0);
        QCOMPARE(comprehension.value("date_taken").toString(), nowText);

        // A saved row of the type without a time gives now.
        const QVariantMap percept = rows.at(3);
        QCOMPARE(percept.value("date_taken").toString(), nowText);
        // Both keys carry the perceptual reading pace of 30; the ordinary reading pace was cleared
        // above.
        QCOMPARE(percept.value("lpm").toLongLong(), 30);
        QCOMPARE(percept.value("reading_wpm").toLongLong(), 30);
    }

    // --- completion record and payloads --------------------------------------------------------

    void completionRecord()
    {
        LessonPlayerState state = lessonState();
        state.storyLabel = QStringLiteral("The Fox");
        state.lessonSections = QStringList{"spelling", "reading", "ticket"};
        state.sectionReviewDetails = {{"spelling", QVariantMap{{"score", 75}}}};
        LessonCompletionRecords records(state);
        LessonFinishFigures figures = finishFigures();
        // Slot 8 adds the ticket, whose flag is false. Its status is therefore not_completed,
        // while the lesson as a whole is still completed because that follows allDone.
        figures.requiredIndices = {2, 4, 8};
        figures.accuracy = 74.5;
        // The reading map claims 3 correct answers out of 0 questions. It must not count, so the
        // totals are 8 + 5 = 13 questions and 6 + 4 = 10 correct answers.
        figures.sectionScoreMaps = {scoreMap("spelling", 8, 6, 75.0), scoreMap("reading", 0, 3, 0.0),
                                    scoreMap("comp", 5, 4, 80.0)};
        figures.receiptRevezUnits = 1500;
        figures.pendingSections = 2;

        // complete() gets the bare report rows and returns them with the metadata added, along
        // with the statuses and the record built from them.
        const LessonCompletion completion = records.complete(figures, records.buildReportRows(figures));
        const QVariantList &statuses = completion.sectionStatuses;
        const QVariantMap &metadata = completion.metadata;
        const QList<QVariantMap> &rows = completion.reportRows;
        const QVariantMap &record = completion.record;
        QCOMPARE(statusSummary(statuses), QStringList({"spelling:completed", "reading:completed", "comprehension:completed",
                                                       "ticket:not_completed"}));

        QCOMPARE(record.value("lesson_status").toString(), QStringLiteral("completed"));
        QCOMPARE(record.value("storyLabel").toString(), QStringLiteral("The Fox"));
        QCOMPARE(record.value("studentName").toString(), QStringLiteral("Ana"));
        // The 74.5 reads as 75 in the whole-number score, while lessonAccuracyPercent keeps the
        // fraction.
        QCOMPARE(record.value("score").toLongLong(), 75);
        QCOMPARE(record.value("lessonAccuracyPercent").toDouble(), 74.5);
        QCOMPARE(record.value("totalQuestions").toLongLong(), 13);
        QCOMPARE(record.value("correctAnswers").toLongLong(), 10);
        // The key is left out, not set to null, when there is no earlier accuracy; the second
        // record below has one and must show it.
        QVERIFY(!record.contains("previousLessonAccuracyPercent"));
        QCOMPARE(record.value("ticketSelected").toBool(), true);
        // The sections come back in the record's own order, not in the order the state listed
        // them.
        QCOMPARE(record.value("lessonSections").toStringList(), QStringList({"spelling", "ticket", "reading"}));
        QCOMPARE(record.value("revezAwardedUnits").toLongLong(), 1500);
        QCOMPARE(record.value("pendingSectionRewards").toInt(), 2);
        QCOMPARE(record.value("sectionReviewDetails").toMap(), state.sectionReviewDetails);
        QCOMPARE(record.value("reportRows").toList().size(), 4);
        // Each row carries the same section list as the metadata, so a row can be read without the
        // record.
        for (const QVariant &row : record.value("reportRows").toList())
            QCOMPARE(row.toMap().value("lesson_sections_json"), metadata.value("lesson_sections_json"));

        figures.previousAccuracy = 60.0;
        QCOMPARE(records.completionRecord(figures, metadata, statuses, rows).value("previousLessonAccuracyPercent").toDouble(),
                 60.0);

        const QJsonObject payload = LessonCompletionRecords::lessonCompletedPayload(kSlug, kSession, record);
        // QJsonObject returns its keys sorted, which makes this comparison independent of the
        // order in which they were added.
        QCOMPARE(payload.keys(), QStringList({"result", "sessionId", "studentSlug"}));
        QCOMPARE(payload.value("result").toObject().value("xpAwarded").toInt(), 40);
    }

    void lessonContext_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("expected");
        // A do-at-home lesson or one with a home task is "home" before the session is considered.
        // After that, a parent role gives "home", and signed-in staff with a centre give "class".
        // Whatever is left is "unknown".
        QTest::newRow("do at home") << "doAtHome" << "home";
        QTest::newRow("home task") << "homeTask" << "home";
        // An id made only of spaces counts as no home task.
        QTest::newRow("blank home task") << "blankHomeTask" << "unknown";
        QTest::newRow("parent session") << "parent" << "home";
        QTest::newRow("affiliated parent session") << "affiliatedParent" << "home";
        QTest::newRow("staff with a centre") << "staff" << "class";
        // The centre alone would give "class", so this row shows that the home task wins.
        QTest::newRow("admin with a centre, lesson sent home") << "adminHomeTask" << "home";
        QTest::newRow("staff without a centre") << "staffNoCentre" << "unknown";
        QTest::newRow("signed-out staff record") << "staffSignedOut" << "unknown";
        QTest::newRow("guest") << "guest" << "unknown";
        QTest::newRow("no session manager") << "noManager" << "unknown";
    }
    void lessonContext()
    {
        QFETCH(QString, setup);
        QFETCH(QString, expected);
        LessonPlayerState state = lessonState();
        state.isDoAtHome = setup == "doAtHome";
        if (setup == "homeTask" || setup == "adminHomeTask")
            state.homeTaskId = QStringLiteral("as1");
        if (setup == "blankHomeTask")
            state.homeTaskId = QStringLiteral("  ");
        if (setup == "parent")
            awaitTask(m_manager->applyGatewaySession(sessionOf(UserRole::parent, QString()), std::nullopt));
        if (setup == "affiliatedParent")
            awaitTask(m_manager->applyGatewaySession(sessionOf(UserRole::affiliatedParent, "c1"), std::nullopt));
        if (setup == "staff")
            awaitTask(m_manager->applyGatewaySession(sessionOf(UserRole::institutionStaff, "c1"), std::nullopt));
        if (setup == "adminHomeTask")
            awaitTask(m_manager->applyGatewaySession(sessionOf(UserRole::institutionAdmin, "c1"), std::nullopt));
        // The centre is set but blank, which must count the same as having none.
        if (setup == "staffNoCentre")
            awaitTask(m_manager->applyGatewaySession(sessionOf(UserRole::institutionStaff, " "), std::nullopt));
        if (setup == "staffSignedOut")
            awaitTask(m_manager->applyGatewaySession(sessionOf(UserRole::institutionStaff, "c1", false), std::nullopt));
        // Unbinds the manager that init() bound; the object itself lives on until cleanup(). The
        // guest row, by contrast, keeps the manager and applies no session to it.
        if (setup == "noManager")
            SessionRuntime::resetForTesting();

        const LessonCompletionRecords records(state);
        const LessonFinishFigures figures = finishFigures();
        const QVariantMap metadata = records.lessonMetadata(figures, LessonCompletionRecords::sectionStatuses(figures));
        QCOMPARE(metadata.value("lesson_context").toString(), expected);
    }

    // --- local storage -------------------------------------------------------------------------

    void storageWithLessonRow()
    {
        // A lesson row already stored for this session, with score 10. The new one must replace it
        // and not sit beside it.
        QVariantMap earlier{{"student_slug", kSlug}, {"session_id", kSession}, {"type", "lesson_done"},
                            {"story", "S0"}, {"score", 10.0}, {"total_questions", 0}, {"correct_answers", 0}};
        awaitTask(ResultRows::replaceResultForSession({"lesson_done"}, earlier));
        LessonPlayerState state = lessonState();
        LessonCompletionRecords records(state);
        LessonFinishFigures figures = finishFigures();
        // Makes the stored lesson status "partial" instead of "completed".
        figures.allDone = false;
        const QVariantMap metadata = records.lessonMetadata(figures, LessonCompletionRecords::sectionStatuses(figures));
        const QList<QVariantMap> rows = LessonCompletionRecords::withMetadata(records.buildReportRows(figures), metadata);

        // The true asks for the lesson row to be written as well. The session id is given with
        // spaces and must still match the stored s1, or the earlier row would stay.
        awaitTask(LessonCompletionRecords::persistCompletionReportRowsLocally(true, rows, " s1 ", kSlug));

        const QList<QVariantMap> stored = storedRows();
        // One lesson row, one reading row and one spelling row; a fourth would mean that the
        // earlier lesson row had survived.
        QCOMPARE(stored.size(), 3);
        const QVariantMap lesson = stored.at(0);
        QCOMPARE(lesson.value("type").toString(), QStringLiteral("lesson_done"));
        QCOMPARE(lesson.value("score").toDouble(), 80.5);
        QCOMPARE(lesson.value("lesson_status").toString(), QStringLiteral("partial"));
        QCOMPARE(stored.at(1).value("type").toString(), QStringLiteral("reading"));
        QCOMPARE(stored.at(2).value("lesson_context").toString(), metadata.value("lesson_context").toString());
    }

    void storageKeepsTheXpRecord()
    {
        // Writes the lesson row together with 45 XP, before the report rows are stored.
        const LessonCompletionAwardResult award = awaitTask(ProgressRows::recordLessonCompletionXp(
            45, kSession, QStringLiteral("S1"), kSlug, QStringLiteral("2025-03-05"), 80.5, 30.0, 120.0));
        QVERIFY(award.recorded);
        LessonPlayerState state = lessonState();
        // Gives the context "home", so the check below can tell new metadata from a value that was
        // never written.
        state.isDoAtHome = true;
        LessonCompletionRecords records(state);
        const LessonFinishFigures figures = finishFigures();
        const QVariantMap metadata = records.lessonMetadata(figures, LessonCompletionRecords::sectionStatuses(figures));
        const QList<QVariantMap> rows = LessonCompletionRecords::withMetadata(records.buildReportRows(figures), metadata);

        // With false, the existing lesson row is kept and only receives the metadata. Its XP must
        // stay 45, although the figures say 40; writing the row anew would lose the recorded
        // award.
        awaitTask(LessonCompletionRecords::persistCompletionReportRowsLocally(false, rows, kSession, kSlug));

        const QList<QVariantMap> stored = storedRows();
        QCOMPARE(stored.size(), 3);
        const QVariantMap lesson = stored.at(0);
        QCOMPARE(lesson.value("type").toString(), QStringLiteral("lesson_done"));
        QCOMPARE(lesson.value("xp_awarded").toLongLong(), 45);
        QCOMPARE(lesson.value("lesson_context").toString(), QStringLiteral("home"));
        QCOMPARE(lesson.value("lesson_status").toString(), QStringLiteral("completed"));
        QCOMPARE(lesson.value("lesson_completed_at").toString(), metadata.value("lesson_completed_at").toString());
        QCOMPARE(lesson.value("lesson_sections_json").toString(), metadata.value("lesson_sections_json").toString());
        QCOMPARE(stored.at(2).value("type").toString(), QStringLiteral("spelling"));
        QCOMPARE(stored.at(2).value("correct_answers").toLongLong(), 6);
    }

    void storageFailureReachesTheCaller()
    {
        // The trigger makes SQLite refuse any insert into results, which produces a real database
        // error without touching the code under test.
        QVERIFY(m_side->exec(QStringLiteral("CREATE TRIGGER refuse_results BEFORE INSERT ON results "
                                            "BEGIN SELECT RAISE(ABORT, 'results refused'); END")));
        LessonPlayerState state = lessonState();
        const QList<QVariantMap> rows = LessonCompletionRecords(state).buildReportRows(finishFigures());
        bool failed = false;
        // The exception is noted in a flag and checked afterwards. Unlike the home task and status
        // calls, storing rows must not swallow its error.
        try {
            awaitTask(LessonCompletionRecords::persistCompletionReportRowsLocally(true, rows, kSession, kSlug));
        } catch (const std::exception &) {
            failed = true;
        }
        QVERIFY(failed);
    }

    // --- home task -----------------------------------------------------------------------------

    void homeTaskSentOnce()
    {
        LessonPlayerState state = lessonState();
        // The id, day and franchise carry outer spaces that must be gone from the request; the id
        // has to match as1 in the path. The blank slot must be left out completely.
        state.homeTaskId = QStringLiteral(" as1 ");
        state.assignmentDay = QStringLiteral(" 2025-03-05 ");
        state.assignmentSlot = QStringLiteral("  ");
        LessonCompletionRecords records(state, QStringLiteral(" c9 "));
        const QVariantMap record{{"completed", true}, {"sessionId", kSession}};

        QCOMPARE(awaitTask(records.submitDoAtHomeCompletion(record)), true);
        // The second call still reports success but must not post again, so the backend sees one
        // request.
        QCOMPARE(awaitTask(records.submitDoAtHomeCompletion(record)), true);
        QCOMPARE(m_cloud.requestCount("POST", kCompletedPath), 1);

        const QJsonObject result = lastCompletion().value("result").toObject();
        QCOMPARE(result.value("target").toString(), QStringLiteral("home"));
        // 125.9 seconds become 125.
        QCOMPARE(result.value("durationSeconds").toInteger(), 125);
        QCOMPARE(result.value("source").toString(), QStringLiteral("play_screen"));
        QCOMPARE(result.value("day").toString(), QStringLiteral("2025-03-05"));
        QVERIFY(!result.contains("slot"));
        QCOMPARE(result.value("franchiseSlug").toString(), QStringLiteral("c9"));
        QCOMPARE(result.value("sessionId").toString(), kSession);
        QCOMPARE(records.homeTaskCompletionPayload(record).value("assignmentId").toString(), QStringLiteral("as1"));
    }

    void withoutHomeTaskNothingIsSent()
    {
        LessonPlayerState state = lessonState();
        state.homeTaskId = QStringLiteral("   ");
        // A blank id is treated as no home task: the result is false and the backend hears nothing
        // at all.
        QCOMPARE(awaitTask(LessonCompletionRecords(state).submitDoAtHomeCompletion({})), false);
        QCOMPARE(m_cloud.requests().size(), 0);
    }

    void homeTaskNotAcceptedStaysQueued_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("server error") << false;
        QTest::newRow("connection refused") << true;
    }
    void homeTaskNotAcceptedStaysQueued()
    {
        QFETCH(bool, refused);
        // The first row gets a server error from this route. In the second row the origin is
        // switched to an address that refuses connections, so this reply is never reached.
        m_cloud.overrideRoute("POST", kCompletedPath, FakeReply::empty(500));
        if (refused) {
            AppConfig::Values values = m_savedConfig;
            values.cloudApiOrigin = FakeBackend::refusedUrl().toString();
            AppConfig::setForTesting(values);
        }
        LessonPlayerState state = lessonState();
        state.homeTaskId = QStringLiteral("as1");
        LessonCompletionRecords records(state);
        QCOMPARE(awaitTask(records.submitDoAtHomeCompletion({{"completed", true}})), false);
        // The lesson must not be marked as submitted when the backend did not take it.
        QCOMPARE(state.doAtHomeSubmitted, false);
        // The completion stays in the queue for another try. Either status is accepted, as the
        // test depends only on the entry not being lost or counted as sent.
        const QString status =
            m_side->value(QStringLiteral("SELECT status FROM sync_queue WHERE op = 'CATCHUP_COMPLETE'")).toString();
        QVERIFY2(status == "pending" || status == "failed", qPrintable(status));
    }

    void homeTaskQueueFailureIsLogged()
    {
        // Refusing the insert makes queueing itself fail. The call must then return false and log
        // the reason instead of throwing, and as sending goes through the queue, no request is
        // made.
        QVERIFY(m_side->exec(QStringLiteral("CREATE TRIGGER refuse_outbox BEFORE INSERT ON sync_queue "
                                            "BEGIN SELECT RAISE(ABORT, 'outbox refused'); END")));
        LessonPlayerState state = lessonState();
        state.homeTaskId = QStringLiteral("as1");
        LogCapture log;
        QCOMPARE(awaitTask(LessonCompletionRecords(state).submitDoAtHomeCompletion({})), false);
        QVERIFY(log.contains(QStringLiteral("Do at Home backend submit failed: ")));
        QVERIFY(log.contains(QStringLiteral("outbox refused")));
        QCOMPARE(m_cloud.requestCount("POST", kCompletedPath), 0);
    }

    void doAtHomeStatus()
    {
        // Lets the database add its do-at-home columns before the row is written beside it.
        awaitTask(CatchupRows::setDoAtHomeStatus(QStringLiteral("c1"), QStringLiteral("nobody")));
        // Written through the side connection, so the test controls the row's franchise c1, day
        // and target, and the status is left to its default.
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO catchup_requests (franchise_id, day, slot, student_slug, target, "
                                            "created_at) VALUES ('c1', '2025-03-05', '', 'ana', 'home', '2025-03-04')")));
        LessonPlayerState state = lessonState();
        // The state says c1 and the constructor argument says c2. The row belongs to c1, so its
        // later completion shows that the state's franchise is used first.
        state.franchiseId = QStringLiteral("c1");
        LessonCompletionRecords records(state, QStringLiteral("c2"));

        // The lesson is not yet marked as do-at-home, so this call must leave the row alone.
        awaitTask(records.setDoAtHomeStatus(kSlug));
        QVERIFY(m_side->value(QStringLiteral("SELECT status FROM catchup_requests")).toString() != "completed");

        // Changed after the records object was built, and it still takes effect: the object works
        // on the caller's state and not on a copy, so the state has to outlive it.
        state.isDoAtHome = true;
        awaitTask(records.setDoAtHomeStatus(kSlug));
        QCOMPARE(m_side->value(QStringLiteral("SELECT status FROM catchup_requests")).toString(), QStringLiteral("completed"));

        // The row is already completed, but the update runs on it again and meets the trigger. The
        // error must end up in the log, as an exception would escape through awaitTask and fail
        // the test.
        QVERIFY(m_side->exec(QStringLiteral("CREATE TRIGGER refuse_status BEFORE UPDATE ON catchup_requests "
                                            "BEGIN SELECT RAISE(ABORT, 'status refused'); END")));
        LogCapture log;
        awaitTask(records.setDoAtHomeStatus(kSlug));
        QVERIFY(log.contains(QStringLiteral("Do at Home status update failed: ")));
    }
};

// No widgets are created here, so a main without a GUI is enough.
KESTROVA_GUILESS_TEST_MAIN(LessonCompletionRecordsTest)
#include "lesson_completion_records_test.moc"
