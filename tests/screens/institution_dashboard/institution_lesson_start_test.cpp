/*
 * Starts lessons from the institution dashboard, closes the player with different answers and
 * checks what is stored afterwards. startLesson() launches the state's coroutine and returns the
 * player; popping the player with a value lets that coroutine go on, and lessonDone() tells when
 * it has ended. The results are read in three places: the cached workflow, the outbox table and
 * the rows of the device database. Clock, audio and backend answers are fixed in init() before the
 * page opens, so the times and texts compared are exact.
 */
#include "await_task.h"
#include "institution_dashboard_fixture.h"
#include "silent_audio.h"
#include "test_environment.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/services/repositories/stores/sync_queue_store.h"
#include "data/database/catchup_rows.h"
#include "data/database/learner_rows.h"
#include "features/lessons/player/vadu_zizovu.h"
#include "features/reports/report_cards/services/report_card_cache.h"
#include "platform/preferences.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>
#include <memory>

namespace {
// Moment and day text must name the same date: the clock and the roster use the first, while the
// catch-up rows are stored and matched by the second.
const QDateTime kLessonStartMoment(QDate(2026, 3, 4), QTime(9, 15));
const QString kLessonStartDay = QStringLiteral("2026-03-04");
const QString kLessonWorkflowSection = QStringLiteral("catchup-workflow-v2");

// Builds the row of a catch-up at 08:00 whose key is "w1". Without an id the assignment entry is
// left out altogether instead of being stored as empty text.
QVariantMap lessonCatchupRow(const QString &assignmentId = {})
{
    QVariantMap row{{"slug", "kid-a"},           {"name", "Alice"},       {"catchup_target", "center"},
                    {"catchup_day", kLessonStartDay},       {"catchup_slot", "08:00"}, {"workflow_key", "w1"}};
    if (!assignmentId.isEmpty())
        row.insert(QStringLiteral("catchup_assignment_id"), assignmentId);
    return row;
}
} // namespace

class InstitutionLessonStartTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;
    // Not owned: it belongs to the page opened last and may be used only while that page exists.
    // Opening another dashboard means setting it again.
    InstitutionDashboardState *m_state = nullptr;

    InstitutionDashboardFixture &fixture() { return *m_fixture; }

    // The extra fields are merged last and replace the defaults. Thus {"online_level", "4"} is
    // added, while a "name" given there would take the place of the slug.
    void createLearner(const QString &slug, const QVariantMap &extra = {})
    {
        QVariantMap fields{{"slug", slug}, {"name", slug}, {"franchise_id", "C1"}, {"school_grade", "2"}, {"learning_language", "English"}};
        fields.insert(extra);
        awaitTask(LearnerRows::createStudent(fields));
    }

    // Shared with the running coroutine, which holds its own copy, so the flag stays valid even
    // when the next start replaces this member.
    std::shared_ptr<bool> m_lessonDone;

    // Takes its arguments by value because it is suspended while the player is open, long after
    // the references passed to startLesson() have ended.
    static QCoro::Task<> runLesson(InstitutionDashboardState *state, QString slug, QVariantMap row, bool fromCatchup,
                                   std::shared_ptr<bool> done)
    {
        // Resumes only when the whole of the state's work is over, including what follows the
        // closing of the player. The flag is therefore a late signal, not a sign that the player
        // has closed.
        co_await state->startLessonForStudent(slug, row, fromCatchup);
        *done = true;
    }

    // Also false when no lesson has been started, as the pointer is then null.
    bool lessonDone() const { return m_lessonDone && *m_lessonDone; }

    // Starts the lesson and returns the player once it is the top page.
    VaduZizovu *startLesson(const QString &slug, const QVariantMap &row, bool fromCatchup)
    {
        // A new flag for each start, so an earlier lesson that ended can't make this one look
        // finished.
        m_lessonDone = std::make_shared<bool>(false);
        ErrorZone::launch(runLesson(m_state, slug, row, fromCatchup, m_lessonDone));
        // The player opens after asynchronous steps, so the event loop must run until it is on
        // top. On a timeout the result is null, which the callers check before they use it.
        if (!QTest::qWaitFor([this] { return qobject_cast<VaduZizovu *>(fixture().navigator().topPage()); }, 10000))
            return nullptr;
        return qobject_cast<VaduZizovu *>(fixture().navigator().topPage());
    }

    // Reads the cache anew on each call, so a retrying check sees changes as soon as they are
    // written. The key names the centre, not a learner.
    QList<QVariantMap> workflow()
    {
        return awaitTask(ReportCardCache::forStudent(QStringLiteral("institution:C1"))).rows(kLessonWorkflowSection);
    }

    // Filters by entity type, so other changes waiting in the outbox don't affect the counts the
    // cases compare.
    QList<QVariantMap> queued()
    {
        return fixture().side().rows(QStringLiteral("SELECT entity_id, entity_type, op, payload_json, status "
                                                    "FROM sync_queue WHERE entity_type = 'catchup_assignment'"));
    }

private Q_SLOTS:
    void init()
    {
        // Clears what an earlier case may have left, such as the Guardian role, which would change
        // how learners are treated here.
        Preferences::instance().clear();
        // Set before the fixture is built, so the page works with the fixed moment from its first
        // step.
        Clock::setNow(kLessonStartMoment);
        // The player must find the silent audio when it opens, so the factory is replaced before
        // any lesson can start.
        VaduZizovu::setAudioFactoryForTesting([] { return silentAudioService(); });
        m_fixture = std::make_unique<InstitutionDashboardFixture>();
        fixture().backend().overrideRoute("GET", QStringLiteral("/v1/app/students"), FakeReply::json(QJsonArray{}));
        m_state = fixture().open(QVariantMap{{"franchiseId", "C1"}})->state();
        // Waits for the first load, so the roster day and the workflow set below aren't mixed up
        // with work that opening the page began.
        QTRY_VERIFY_WITH_TIMEOUT(m_state->initialDataLoaded(), 10000);
        m_state->roster().changeRosterDay(kLessonStartMoment);
        // Three entries tell the ways of matching apart: the first can match by its key "w1", the
        // second by its remote id "a1", and the third by neither, so it must stay "assigned"
        // throughout.
        awaitTask(ReportCardCache::forStudent(QStringLiteral("institution:C1")))
            .write(kLessonWorkflowSection, QJsonArray{QJsonObject{{"workflow_key", "w1"}, {"status", "assigned"}},
                                         QJsonObject{{"workflow_key", "w2"}, {"remote_id", "a1"}, {"status", "assigned"}},
                                         QJsonObject{{"workflow_key", "w3"}, {"status", "assigned"}}});
    }

    // The fixture is destroyed while the fixed clock and the silent audio are still in place, so
    // the closing page doesn't meet the real ones.
    void cleanup()
    {
        m_fixture.reset();
        VaduZizovu::setAudioFactoryForTesting({});
        Clock::reset();
    }

    void wholeNumbers_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        // An invalid QVariant stands for "no number", which is different from a number that is
        // zero.
        const QVariant none;
        QTest::newRow("whole") << QVariant(42) << QVariant(qint64(42));
        QTest::newRow("decimal up") << QVariant(350.6) << QVariant(qint64(351));
        // Halves round away from zero: -2.5 gives -3, where rounding up or to the even neighbour
        // would give -2.
        QTest::newRow("negative half") << QVariant(-2.5) << QVariant(qint64(-3));
        QTest::newRow("trimmed text") << QVariant(" 17 ") << QVariant(qint64(17));
        QTest::newRow("decimal text") << QVariant("7.5") << QVariant(qint64(8));
        // Text must be a number as a whole. The leading 12 isn't taken from "12abc".
        QTest::newRow("mixed text") << QVariant("12abc") << none;
        QTest::newRow("blank") << QVariant("  ") << none;
        QTest::newRow("not finite") << QVariant(std::nan("")) << none;
        // Qt reads "inf" as a valid double, so a successful conversion isn't enough: the value
        // must be finite as well.
        QTest::newRow("infinite text") << QVariant("inf") << none;
        QTest::newRow("null") << QVariant() << none;
    }

    void wholeNumbers()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        const std::optional<qint64> read = InstitutionDashboardState::asInt(value);
        // Presence is compared before the value, so a missing number can't pass as 0.
        QCOMPARE(read.has_value(), expected.isValid());
        if (read)
            QCOMPARE(*read, expected.toLongLong());
    }

    // Turns two learner rows into lesson settings. The sparse row shows the defaults and the
    // trimming; the second shows what becomes of values that are present but empty or can't be
    // read.
    void configurationTable()
    {
        const QVariantMap sparse = m_state->lessonConfigForStudent(
            {{"slug", "kid-a"}, {"online_spelling_speed", 350.6}, {"online_reading_method", " speed "},
             {"online_ticket_type", ""}, {"online_access", "y"}});
        // 350.6 goes through the rounding to a whole number and arrives as 351.
        QCOMPARE(sparse.value("spellingMs").toLongLong(), 351);
        QCOMPARE(sparse.value("language").toString(), QStringLiteral("English"));
        QCOMPARE(sparse.value("level").toString(), QStringLiteral("1"));
        // One setting is handed over under three names, each with the blanks around " speed "
        // removed.
        for (const char *key : {"mode", "readingMode", "reading_mode"})
            QCOMPARE(sparse.value(key).toString(), QStringLiteral("speed"));
        // A present empty text is passed; an absent one takes the default.
        QCOMPARE(sparse.value("ticketMode").toString(), QString());
        QCOMPARE(sparse.value("ticketGroup").toString(), QStringLiteral("1"));
        QCOMPARE(sparse.value("ticketSpeedMs").toLongLong(), 2000);
        QCOMPARE(sparse.value("perceptSpellingMs").toLongLong(), 250);
        QCOMPARE(sparse.value("perceptSpellingAdvMs").toLongLong(), 50);
        QCOMPARE(sparse.value("preferredWpm").toLongLong(), 120);
        // The reading story has no default: reading it gives an invalid value, unlike the numbers
        // above.
        QVERIFY(!sparse.value("perceptReadingStory").isValid());
        QVERIFY(!sparse.contains("lessonSections"));
        // Neither row contains a centre, so the id comes from the page, which was opened with
        // "C1".
        QCOMPARE(sparse.value("franchiseId").toString(), QStringLiteral("C1"));
        // "y" counts as yes. The second row has "maybe", which is not a yes, and there the key is
        // left out rather than set to false.
        QCOMPARE(sparse.value("isOnline"), QVariant(true));
        QCOMPARE(sparse.value("student").toMap().value("slug").toString(), QStringLiteral("kid-a"));

        const QVariantMap full = m_state->lessonConfigForStudent(
            {{"slug", "kid-b"}, {"online_spelling_speed", "12abc"}, {"online_lesson_sections", QVariantList{}},
             {"online_access", "maybe"}, {"online_reading_speed", "90"}, {"online_story", " s1 "},
             {"online_story_label", "  "}});
        // "12abc" isn't a number, so the default of 500 is used and not 12.
        QCOMPARE(full.value("spellingMs").toLongLong(), 500);
        // An empty list of sections is passed on because it was present in the row. The sparse row
        // had none, so there the key itself is missing.
        QVERIFY(full.contains("lessonSections"));
        QCOMPARE(full.value("lessonSections").toList(), QVariantList{});
        QVERIFY(!full.contains("isOnline"));
        QCOMPARE(full.value("perceptReadingWpm").toLongLong(), 90);
        // The label holds only blanks, so the story's own name takes its place: " s1 " trimmed to
        // "s1".
        QCOMPARE(full.value("storyLabel").toString(), QStringLiteral("s1"));
    }

    void guardianViewGivesOnlineOnlyToTheSelectedLearner()
    {
        // The role and the new learner list must be set before the reload, which is what switches
        // the state to the guardian view.
        Preferences::instance().setString(QStringLiteral("session_role"), QStringLiteral("Guardian"));
        fixture().backend().overrideRoute(
            "GET", QStringLiteral("/v1/app/students"),
            FakeReply::json(QJsonArray{QJsonObject{{"slug", "kid-1"}, {"online_selected", "yes"}},
                                       QJsonObject{{"slug", "kid-2"}}}));
        awaitTask(m_state->dashboardStudents().loadStudentsByFranchise());
        QVERIFY(m_state->dashboardStudents().guardianView());
        // "KID-1" must match the listed "kid-1", so the comparison ignores case.
        QVERIFY(m_state->lessonConfigForStudent({{"slug", "KID-1"}, {"online_access", true}}).contains("isOnline"));
        // This row allows online access too, but "kid-2" isn't marked as selected in the list, so
        // the guardian view leaves the key out.
        QVERIFY(!m_state->lessonConfigForStudent({{"slug", "kid-2"}, {"online_access", true}}).contains("isOnline"));
    }

    void storedProgrammeWins()
    {
        // The stored learner has level 4 and the tile's row level 3. The stored value has to win,
        // as the tile may be out of date.
        createLearner(QStringLiteral("kid-a"), {{"online_level", "4"}});
        const QVariantMap row{{"name", "Tile"}, {"online_level", "3"}};
        QCOMPARE(awaitTask(m_state->resolvePlayableStudent("kid-a", row)).value("online_level").toString(),
                 QStringLiteral("4"));
        // No learner is stored as "kid-z", so the row comes back as it was given, with just the
        // slug added.
        const QVariantMap missing = awaitTask(m_state->resolvePlayableStudent("kid-z", row));
        QCOMPARE(missing, QVariantMap({{"name", "Tile"}, {"online_level", "3"}, {"slug", "kid-z"}}));
    }

    void playerOpensWithTheConfiguration()
    {
        VaduZizovu *player = startLesson("kid-z", {{"name", "Zed"}, {"online_story_label", "Fox"}}, false);
        QVERIFY(player);
        QCOMPARE(player->learner(), QStringLiteral("kid-z"));
        // The session id is the current time in milliseconds as text. It can be compared exactly
        // because the clock stands still.
        QCOMPARE(player->sessionId(), std::optional<QString>(QString::number(Clock::nowMs())));
        QCOMPARE(player->franchiseId(), std::optional<QString>("C1"));
        QVERIFY(!player->atHome());
        // The lesson wasn't started from a catch-up, so the player must have neither day nor slot.
        QVERIFY(!player->assignmentDay() && !player->assignmentSlot());
        QCOMPARE(player->storyLabel(), std::optional<QString>("Fox"));
        // The slug is added here by hand, because the lesson's start adds it to the row before the
        // settings are built.
        const QVariantMap expected =
            m_state->lessonConfigForStudent({{"name", "Zed"}, {"online_story_label", "Fox"}, {"slug", "kid-z"}});
        QCOMPARE(player->lessonOverrides(), std::optional<QJsonObject>(QJsonObject::fromVariantMap(expected)));
        fixture().navigator().pop(true);
        // Waits for the coroutine, so none of its work is still running when cleanup() destroys
        // the fixture.
        QTRY_VERIFY_WITH_TIMEOUT(lessonDone(), 10000);
    }

    // A catch-up with no assignment id and no device row has nothing to send, so only the cached
    // entry with the key "w1" may change.
    void catchupWithoutIdChangesTheCacheByKeyOnly()
    {
        VaduZizovu *player = startLesson("kid-a", lessonCatchupRow(), true);
        QVERIFY(player);
        fixture().navigator().pop(true);
        // Retried, since the cache is written by work that goes on after the player has closed.
        QTRY_COMPARE(workflow().at(0).value("status").toString(), QStringLiteral("completed"));
        const QList<QVariantMap> entries = workflow();
        // The time is the fixed moment in ISO form with milliseconds: 2026-03-04T09:15:00.000.
        QCOMPARE(entries.at(0).value("completed_at").toString(), kLessonStartMoment.toString(Qt::ISODateWithMs));
        QCOMPARE(entries.at(1).value("status").toString(), QStringLiteral("assigned"));
        QCOMPARE(entries.at(2).value("status").toString(), QStringLiteral("assigned"));
        // The empty outbox is checked only after the lesson's work has ended, as a row written
        // late would otherwise be missed.
        QTRY_VERIFY_WITH_TIMEOUT(lessonDone(), 10000);
        QVERIFY(queued().isEmpty());
    }

    void catchupWithIdIsQueuedAndSent()
    {
        // Refused at first: the row waits in the outbox until a later drain sends it.
        int completions = 0;
        fixture().backend().overrideRoute("POST", QStringLiteral("/v1/app/catchup-assignments/a1/completed"),
                                          [&completions](const FakeRequest &) {
                                              // The first request gets 503 and later ones succeed,
                                              // so the row has to outlast one refusal.
                                              return ++completions == 1 ? FakeReply::empty(503)
                                                                        : FakeReply::json(QJsonObject{{"ok", true}});
                                          });
        VaduZizovu *player = startLesson("kid-a", lessonCatchupRow(QStringLiteral("a1")), true);
        QVERIFY(player);
        fixture().navigator().pop(true);
        QTRY_COMPARE(queued().size(), 1);
        const QVariantMap op = queued().first();
        QCOMPARE(op.value("entity_id").toString(), QStringLiteral("a1"));
        QCOMPARE(op.value("op").toString(), QStringLiteral("CATCHUP_COMPLETE"));
        QJsonObject payload = QJsonDocument::fromJson(op.value("payload_json").toByteArray()).object();
        // The scope entry is taken out so that the comparison covers exactly the fields of the
        // catch-up.
        payload.remove(QStringLiteral("_syncScope"));
        QCOMPARE(payload, (QJsonObject{{"assignmentId", "a1"},
                                       {"day", kLessonStartDay},
                                       {"slot", "08:00"},
                                       {"target", "center"},
                                       {"studentSlug", "kid-a"},
                                       {"result", QJsonObject{{"studentSlug", "kid-a"}}}}));
        // The entry matched by its remote id is completed as well as the one by its key.
        QTRY_COMPARE(workflow().at(1).value("status").toString(), QStringLiteral("completed"));
        // The third entry shares neither the key nor the remote id, so it shows that the
        // completion doesn't spread to the whole section.
        QCOMPARE(workflow().at(2).value("status").toString(), QStringLiteral("assigned"));
        QTRY_VERIFY_WITH_TIMEOUT(lessonDone(), 10000);

        // Drops what the store keeps between drains, so the next drain starts from the row in the
        // table.
        SyncQueueStore::resetForTesting();
        // The fixed clock doesn't move by itself, so it is moved on here to make the drain below a
        // later one.
        Clock::advance(120000);
        awaitTask(SyncQueueStore().drainPending());
        QTRY_COMPARE(queued().first().value("status").toString(), QStringLiteral("done"));
        QVERIFY(completions >= 1);
    }

    // Two requests differ only in their slot. The lesson's row says 08:00, so that one is
    // completed and the one at 09:00 stays "assigned".
    void matchingDeviceRowIsCompleted()
    {
        awaitTask(CatchupRows::addCatchupRequest("C1", kLessonStartDay, "08:00", "kid-a", "center", false, false));
        awaitTask(CatchupRows::addCatchupRequest("C1", kLessonStartDay, "09:00", "kid-a", "center", false, false));
        VaduZizovu *player = startLesson("kid-a", lessonCatchupRow(), true);
        QVERIFY(player);
        fixture().navigator().pop(true);
        QTRY_COMPARE(fixture().side().value("SELECT status FROM catchup_requests WHERE slot = '08:00'").toString(),
                     QStringLiteral("completed"));
        QVERIFY(!fixture().side().value("SELECT completed_at FROM catchup_requests WHERE slot = '08:00'").toString().isEmpty());
        QCOMPARE(fixture().side().value("SELECT status FROM catchup_requests WHERE slot = '09:00'").toString(),
                 QStringLiteral("assigned"));
        // A device row without an assignment id is queued under the learner, day and slot.
        QTRY_COMPARE(queued().size(), 1);
        QCOMPARE(queued().first().value("entity_id").toString(), QStringLiteral("kid-a|2026-03-04|08:00"));
        // The operation differs from the CATCHUP_COMPLETE used with an id, as this one names the
        // catch-up by learner, day and slot.
        QCOMPARE(queued().first().value("op").toString(), QStringLiteral("CATCHUP_COMPLETE_LOCAL"));
        QTRY_VERIFY_WITH_TIMEOUT(lessonDone(), 10000);
    }

    // Closing values that must not count as completion. The text matters most: Qt converts "done"
    // to true, so a plain toBool() would accept it, while only a real boolean may.
    void otherClosingValuesLeaveTheCatchup_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::newRow("no") << QVariant(false);
        QTest::newRow("nothing") << QVariant();
        QTest::newRow("text") << QVariant("done");
    }

    void otherClosingValuesLeaveTheCatchup()
    {
        QFETCH(QVariant, answer);
        // The device row, the cached entry "w1" and the id "a1" could each be completed by this
        // lesson, so all three places are checked below.
        awaitTask(CatchupRows::addCatchupRequest("C1", kLessonStartDay, "08:00", "kid-a", "center", false, false));
        VaduZizovu *player = startLesson("kid-a", lessonCatchupRow(QStringLiteral("a1")), true);
        QVERIFY(player);
        fixture().navigator().pop(answer);
        // The checks below expect no change, so they mean something only once the work after
        // closing has run to its end.
        QTRY_VERIFY_WITH_TIMEOUT(lessonDone(), 10000);
        QCOMPARE(fixture().side().value("SELECT status FROM catchup_requests").toString(), QStringLiteral("assigned"));
        QCOMPARE(workflow().at(0).value("status").toString(), QStringLiteral("assigned"));
        QVERIFY(queued().isEmpty());
    }

    // A tested speed may come as text or as a number, and both are stored alike. "fast" isn't a
    // number, so nothing is stored and the column reads as empty text.
    void testedSpeedIsSaved_data()
    {
        QTest::addColumn<QVariant>("tested");
        QTest::addColumn<QString>("stored");
        QTest::newRow("text 85") << QVariant("85") << QStringLiteral("85");
        QTest::newRow("whole 70") << QVariant(70) << QStringLiteral("70");
        QTest::newRow("fast") << QVariant("fast") << QString();
    }

    void testedSpeedIsSaved()
    {
        QFETCH(QVariant, tested);
        QFETCH(QString, stored);
        // The speed is saved on the learner's own record, so that record has to exist before the
        // lesson ends.
        createLearner(QStringLiteral("kid-a"));
        VaduZizovu *player = startLesson("kid-a", {{"name", "Alice"}}, false);
        QVERIFY(player);
        // The player answers with a map here and not with a boolean, and the speed is taken from
        // its "testedWpm" entry.
        fixture().navigator().pop(QVariantMap{{"testedWpm", tested}});
        QTRY_VERIFY_WITH_TIMEOUT(lessonDone(), 10000);
        QCOMPARE(fixture().side().value("SELECT tested_reading_speed FROM students WHERE slug = 'kid-a'").toString(),
                 stored);
    }

    // The state that started the lesson goes away while its coroutine waits for the player. The
    // completion must still reach the outbox and the cache without it.
    void completionRunsOnAfterTheDashboardCloses()
    {
        // A second dashboard, so that a page stays below the player once this one is gone.
        m_state = fixture().open(QVariantMap{{"franchiseId", "C1"}})->state();
        QTRY_VERIFY_WITH_TIMEOUT(m_state->initialDataLoaded(), 10000);
        VaduZizovu *player = startLesson("kid-a", lessonCatchupRow(QStringLiteral("a9")), true);
        QVERIFY(player);
        // The stack holds the first dashboard, the second and the player, so the depth is 3 and
        // index 1 is the dashboard that started the lesson.
        QWidget *dashboardPage = fixture().navigator().pages().at(fixture().navigator().depth() - 2);
        // From here on m_state must not be used. The checks below read through the fixture, the
        // cache and the shared flag instead.
        delete dashboardPage;
        QCOMPARE(fixture().navigator().topPage(), player);
        fixture().navigator().pop(true);
        QTRY_COMPARE(queued().size(), 1);
        QCOMPARE(queued().first().value("entity_id").toString(), QStringLiteral("a9"));
        // The cached workflow follows the commit of the rows and their outbox row.
        QTRY_COMPARE(workflow().at(0).value("status").toString(), QStringLiteral("completed"));
        // The flag is set even though the page is gone, so the coroutine ran to its end and wasn't
        // dropped with the page.
        QTRY_VERIFY_WITH_TIMEOUT(lessonDone(), 10000);
    }
};

KESTROVA_WIDGET_TEST_MAIN(InstitutionLessonStartTest)
#include "institution_lesson_start_test.moc"
