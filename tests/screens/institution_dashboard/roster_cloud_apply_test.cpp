/*
 * Serves roster days from a fake gateway or a fake day watch and checks what the local schedule
 * table holds afterwards. Tests book rows and set the route first, because open() already triggers
 * the first cloud read; then they compare stored() for the rows and markers() for the per-space
 * day entries. The clock stands still on one Tuesday unless a test advances it, so dates and read
 * intervals are exact. Several tests remove the Firebase app to leave the explicit loads as the
 * only source of cloud data.
 */
#include "await_task.h"
#include "institution_dashboard_fixture.h"
#include "test_environment.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "data/database/sqlite_worker.h"
#include "features/centre/dashboard/roster/domain/roster_student_index.h"
#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "features/centre/dashboard/services/roster_day_watch.h"
#include "platform/firebase/firebase_app.h"
#include "platform/preferences.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QPointer>
#include <QTest>

#include <memory>

namespace {
// A Tuesday. The tests also use 2025-03-04, the Tuesday before it, to tell one date from the whole
// weekday.
const QDateTime kApplyTuesday(QDate(2025, 3, 11), QTime(7, 0));
const QString kApplyRosterDay = QStringLiteral("/app/roster/day");

QCoro::Task<> noApplyReloadAfterLearners()
{
    co_return;
}

// A complete answer for the clock's Tuesday. The day in it matters: an answer that names another
// day is refused, as the "another day, empty" row shows, while one without a day is accepted.
QJsonObject cloudDay(const QJsonArray &rows)
{
    return QJsonObject{{"day", "2025-03-11"}, {"week_day", "Tue"}, {"rows", rows}};
}

// Without `space` the row belongs to no teaching space, which stored() shows as a leading blank.
QJsonObject cloudRow(const QString &slot, const QString &student, const QString &space = {})
{
    return QJsonObject{{"slot", slot}, {"student_slug", student}, {"teaching_space_slug", space}};
}
} // namespace

// FakeReply is used as a test data column, and for that its type must be known to QVariant. The
// macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(FakeReply)

// The cloud's roster days applied on a real dashboard: the stored day replaced in every space,
// local changes that wait in the outbox kept, learner numbers mapped, and the due re-reads.
class RosterCloudApplyTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;

    InstitutionDashboardFixture &fixture() { return *m_fixture; }

    // Writes a schedule row of centre c1 directly, past the dashboard. The weekday is always
    // 'Tue', so `day` has to be a Tuesday.
    bool book(const QString &day, const QString &slot, const QString &learner, const QString &space)
    {
        return fixture().side().exec(QStringLiteral("INSERT INTO schedule (franchise_id, day, week_day, slot, student_slug, "
                                                     "teaching_space_slug) VALUES ('c1', ?, 'Tue', ?, ?, ?)"),
                                     {day, slot, learner, space});
    }

    // The day's rows as "space slot learner", sorted, so that a whole day compares with one list.
    // A row without a space starts with a blank, as in " 08:00 kid-local"; COALESCE makes a null
    // and an empty space look the same.
    QStringList stored(const QString &day)
    {
        QStringList found;
        for (const QVariantMap &row : fixture().side().rows(
                 QStringLiteral("SELECT COALESCE(teaching_space_slug, '') AS space, slot, student_slug FROM schedule "
                                "WHERE day = ? ORDER BY space, slot, student_slug"),
                 {day}))
            found.append(QStringList{row.value("space").toString(), row.value("slot").toString(),
                                     row.value("student_slug").toString()}
                             .join(QLatin1Char(' ')));
        return found;
    }

    // The day's entries as "space=authored", sorted by space: "A=1" is an authored day in space A,
    // "=0" an entry without a space that is not authored.
    QStringList markers(const QString &day)
    {
        QStringList found;
        for (const QVariantMap &row : fixture().side().rows(
                 QStringLiteral("SELECT teaching_space_slug AS space, authored FROM schedule_weekly_days WHERE day = ? "
                                "ORDER BY teaching_space_slug"),
                 {day}))
            found.append(row.value("space").toString() + QLatin1Char('=') + row.value("authored").toString());
        return found;
    }

    // Opens centre c1 and waits for the first data and roster load. Returns null when the wait
    // runs out, so callers check the pointer first. The state belongs to the dashboard in the
    // fixture.
    InstitutionDashboardState *open()
    {
        InstitutionDashboardState *state = fixture().open(QVariantMap{{"franchiseId", "c1"}})->state();
        return QTest::qWaitFor([state] { return state->initialDataLoaded() && !state->roster().rosterLoading(); },
                               15000)
            ? state
            : nullptr;
    }

    // Lets a test place markers before the dashboard is opened. The key allows one marker per
    // centre, day and space, with '' for no space.
    void createMarkers()
    {
        fixture().side().exec("CREATE TABLE IF NOT EXISTS schedule_weekly_days (franchise_id TEXT NOT NULL, "
                              "day TEXT NOT NULL, teaching_space_slug TEXT NOT NULL DEFAULT '', "
                              "authored INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (franchise_id, day, teaching_space_slug))");
    }

private Q_SLOTS:
    void init()
    {
        Preferences::instance().clear();
        Clock::setNow(kApplyTuesday);
        InstitutionDashboardOptions options = InstitutionDashboardFixture::shortOptions();
        options.rosterReloadAfterStudents = noApplyReloadAfterLearners;
        // Both periods are far longer than a test, so periodic work neither adds to the counted
        // reads nor sends the outbox halfway through.
        options.clockPeriod = std::chrono::hours(1);
        options.outboxPeriod = std::chrono::hours(1);
        m_fixture = std::make_unique<InstitutionDashboardFixture>(options);
        // The mirror's state is static and outlives a facade, so it is reset before and after each
        // test.
        InstitutionDashboardFacade::resetFirestoreMirrorForTesting();
    }

    void cleanup()
    {
        // A failed check leaves its test early, perhaps with a write failure still armed.
        // Disarming it here keeps it out of the next test.
        SqliteWorker::failWriteForTesting(0);
        ErrorZone::resetHandler();
        m_fixture.reset();
        InstitutionDashboardFacade::resetFirestoreMirrorForTesting();
        Clock::reset();
    }

    // Tests the lookup alone, without a dashboard. The number is read under both spellings,
    // studentNumber and student_number, and t and u share the number 7 on purpose.
    void studentIndex()
    {
        const RosterStudentIndex index({
            {{"slug", "s"}, {"studentNumber", "1234"}},
            {{"slug", "a"}, {"student_number", "55"}},
            {{"slug", "t"}, {"studentNumber", "7"}},
            {{"slug", "u"}, {"studentNumber", "7"}},
        });
        // The first argument may hold a slug or a number, and blanks around it do not count: "
        // 1234 " finds s by its number.
        QCOMPARE(index.match(" 1234 ", std::nullopt)->value("slug").toString(), QStringLiteral("s"));
        QCOMPARE(index.match("", QStringLiteral("55"))->value("slug").toString(), QStringLiteral("a"));
        // A shared key names nobody; a slug and a number of two learners name nobody.
        QVERIFY(!index.match("7", std::nullopt));
        // The slug alone would find s, but the number belongs to t and u, so the pair is refused
        // as a whole.
        QVERIFY(!index.match("s", QStringLiteral("7")));
        QVERIFY(!index.match("a", QStringLiteral("1234")));
        QVERIFY(!index.match("nobody", std::nullopt));
        QCOMPARE(index.localScheduleRow({{"student_slug", "1234"}, {"slot", "08:00"}}).value("student_slug").toString(),
                 QStringLiteral("s"));
        // A key that names nobody stays as it came, so the row keeps its learner text instead of
        // losing it.
        QCOMPARE(index.localScheduleRow({{"student_slug", "7"}}).value("student_slug").toString(), QStringLiteral("7"));
        // The unknown slug x is no contradiction, so the number decides and 55 gives a. Compare
        // "a" with 1234 above, where two known learners clash. The result is written under
        // student_slug although the input used studentSlug.
        QCOMPARE(index.localScheduleRow({{"studentSlug", "x"}, {"student_number", "55"}}).value("student_slug").toString(),
                 QStringLiteral("a"));
    }

    // The cloud's day covers the whole date, also the spaces it does not mention: B gets no rows
    // on the 11th although it had kid-b a week earlier.
    void aCloudDayReplacesEverySpace()
    {
        // Last Tuesday's rows in two spaces; this Tuesday authored in space A.
        QVERIFY(book("2025-03-04", "08:00", "kid-old", "A"));
        QVERIFY(book("2025-03-04", "08:00", "kid-b", "B"));
        createMarkers();
        QVERIFY(fixture().side().exec("INSERT INTO schedule_weekly_days (franchise_id, day, teaching_space_slug, authored) "
                                      "VALUES ('c1', '2025-03-04', 'B', 0), ('c1', '2025-03-11', 'A', 1)"));
        // The second row has a blank learner and must not be stored, so only kid-new is expected.
        fixture().backend().route("GET", kApplyRosterDay,
                                  FakeReply::json(cloudDay({cloudRow("08:00", "kid-new", "A"), cloudRow("08:45", " ", "A")})));
        QVERIFY(open());
        QTRY_COMPARE(stored("2025-03-11"), QStringList{"A 08:00 kid-new"});
        // A stays authored. B and the entry without a space have markers as well, although the
        // cloud sent rows for A only.
        QCOMPARE(markers("2025-03-11"), (QStringList{"=0", "A=1", "B=0"}));
        // The replacement is limited to its date; last Tuesday's rows remain.
        QCOMPARE(stored("2025-03-04"), (QStringList{"A 08:00 kid-old", "B 08:00 kid-b"}));
    }

    // The waiting change is for 2025-03-04, the cloud's day for 2025-03-11. Sharing the weekday is
    // enough to hold the cloud back, so kid-local stays and kid-cloud is not stored.
    void aWaitingLocalChangeOfTheWeekdayWins()
    {
        QVERIFY(book("2025-03-11", "08:00", "kid-local", ""));
        fixture().backend().route("POST", "/v1/app/schedule/sync-day", FakeReply::empty(503));
        // The 503 makes the save return false and leaves it in the outbox. This has to happen
        // before open(), whose first cloud read is the one that must be held back.
        QVERIFY(!awaitTask(InstitutionDashboardFacade().syncScheduleDay(
            "2025-03-04", "c1", {{{"slot", "08:00"}, {"studentSlug", "kid-x"}}}, "", "Tue")));
        fixture().backend().route("GET", kApplyRosterDay, FakeReply::json(cloudDay({cloudRow("08:00", "kid-cloud")})));
        InstitutionDashboardState *state = open();
        QVERIFY(state);
        QCOMPARE(stored("2025-03-11"), QStringList{" 08:00 kid-local"});
    }

    // Replacing a day is all or nothing. When a write fails on the way, the old rows and markers
    // must both remain, with no mixture of kid-one and the new day.
    void aFailedWriteKeepsTheStoredDay()
    {
        // With no Firebase app there are no change signals, so no extra read can meet the failure
        // armed below.
        FirebaseApp::resetForTesting();
        fixture().backend().route("GET", kApplyRosterDay, FakeReply::json(cloudDay({cloudRow("08:00", "kid-one")})));
        InstitutionDashboardState *state = open();
        QVERIFY(state);
        QTRY_COMPARE(stored("2025-03-11"), QStringList{" 08:00 kid-one"});
        const QStringList markersBefore = markers("2025-03-11");
        fixture().backend().overrideRoute("GET", kApplyRosterDay,
                                          FakeReply::json(cloudDay({cloudRow("08:00", "kid-two"), cloudRow("08:45", "kid-three", "B")})));
        // Armed only once kid-one is stored, and disarmed before the checks, so it can only hit
        // the second load.
        SqliteWorker::failWriteForTesting(3);
        awaitTask(state->roster().loadRoster(false, true));
        SqliteWorker::failWriteForTesting(0);
        QCOMPARE(stored("2025-03-11"), QStringList{" 08:00 kid-one"});
        QCOMPARE(markers("2025-03-11"), markersBefore);
    }

    // The test stands in for the day watch and sends events at three moments: during a save, while
    // the binding is current, and after the roster moved to another day. Only the second may write
    // kid-e to the 11th.
    void dayEventsApplyOnlyWhileCurrent()
    {
        // The gateway's day is empty, so whatever appears in the table came from a watch event.
        fixture().backend().route("GET", kApplyRosterDay, FakeReply::json(QJsonObject{{"rows", QJsonArray{}}}));
        InstitutionDashboardState *state = open();
        QVERIFY(state);
        // The dashboard side owns the watches and may delete them at any time; QPointer turns null
        // when that happens.
        QList<QPointer<RosterDayWatch>> watches;
        state->facade().setDayWatchSource([&watches](QString, QString) {
            auto watch = std::make_unique<RosterDayWatch>();
            watches.append(watch.get());
            return watch;
        });
        // The same day as before. The new source is asked only when a day is bound, so the day is
        // set again to get a watch from it.
        state->roster().changeRosterDay(QDateTime(QDate(2025, 3, 11), QTime(0, 0)));
        QTRY_COMPARE(watches.size(), 1);
        const QList<QVariantMap> rows{{{"slot", "08:00"}, {"student_slug", "kid-e"}, {"teaching_space_slug", ""}}};

        // A pending save keeps the cloud out.
        state->roster().beginRosterSave();
        // Sent between the begin and the end of a save. The event is dropped, not kept for later:
        // the day is still empty after endRosterSave, and the same rows have to be sent again.
        Q_EMIT watches.first()->rowsChanged(rows);
        state->roster().endRosterSave();
        QVERIFY(stored("2025-03-11").isEmpty());

        // The current binding writes; the roster reloads.
        Q_EMIT watches.first()->rowsChanged(rows);
        QTRY_COMPARE(stored("2025-03-11"), QStringList{" 08:00 kid-e"});

        // An event of an old binding is ignored.
        state->roster().changeRosterDay(QDateTime(QDate(2025, 3, 12), QTime(0, 0)));
        QTRY_COMPARE(watches.size(), 2);
        // The old watch may already be gone, and then it has nothing left to send.
        if (watches.first())
            Q_EMIT watches.first()->rowsChanged({{{"slot", "09:00"}, {"student_slug", "kid-late"}}});
        // An empty day from the new watch still writes a marker for the 12th. Waiting for that
        // marker shows that the new binding works, and the 11th is compared only after it.
        Q_EMIT watches.last()->rowsChanged({});
        QTRY_VERIFY(!markers("2025-03-12").isEmpty());
        QCOMPARE(stored("2025-03-11"), QStringList{" 08:00 kid-e"});
    }

    // Answers that arrive without a transport error but must not be taken as an empty day, since
    // that would wipe kid-local. They are a page instead of JSON, an object without a list, a list
    // for another day and an error beside an empty list. The last is a good day that is too large.
    void anUnreadableDayKeepsTheStoredDayAndSaysSo_data()
    {
        QTest::addColumn<FakeReply>("answer");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("a sign-in page") << FakeReply::raw("<!doctype html><html>Sign in</html>", "text/html") << "en_ZA"
                                        << "Roster could not refresh. Saved schedules are retained.";
        QTest::newRow("no list, in Afrikaans") << FakeReply::json(QJsonObject{}) << "af_ZA"
                                               << "Die rooster kon nie verfris word nie. Gestoorde skedules bly behou.";
        const QString refused = QStringLiteral("Roster could not refresh. Saved schedules are retained.");
        QTest::newRow("another day, empty") << FakeReply::json(QJsonObject{{"day", "2025-03-04"}, {"rows", QJsonArray{}}})
                                            << "en_ZA" << refused;
        QTest::newRow("an error with an empty list")
            << FakeReply::json(QJsonObject{{"error", "roster unavailable"}, {"items", QJsonArray{}}}) << "en_ZA" << refused;
        QJsonObject huge = cloudDay({cloudRow("08:00", "kid-cloud")});
        // 20 * 1024 * 1024 gives 20,971,520 characters. The rest of the answer is a valid day, so
        // only its size can be the reason for the refusal.
        huge.insert("padding", QString(20 * 1024 * 1024, QLatin1Char('x')));
        QTest::newRow("20 MB") << FakeReply::json(huge) << "en_ZA" << refused;
    }
    void anUnreadableDayKeepsTheStoredDayAndSaysSo()
    {
        QFETCH(FakeReply, answer);
        QFETCH(QString, language);
        QFETCH(QString, text);
        // Set before the opening, because the first load already produces the message in the
        // chosen language.
        fixture().navigator().setLocale(QLocale(language));
        FirebaseApp::resetForTesting();
        QVERIFY(book("2025-03-11", "08:00", "kid-local", ""));
        fixture().backend().route("GET", kApplyRosterDay, answer);
        InstitutionDashboardState *state = open();
        QVERIFY(state);
        QTRY_COMPARE(state->roster().rosterStatusText().value_or(QString()), text);
        QCOMPARE(fixture().navigator().snackBarMessage(), text);
        QCOMPARE(stored("2025-03-11"), QStringList{" 08:00 kid-local"});

        // "Refresh roster" ends with the same words, not with "loaded".
        fixture().navigator().clearSnackBars();
        awaitTask(state->roster().refreshKestrovaRoster());
        QCOMPARE(state->roster().rosterStatusText().value_or(QString()), text);
        QCOMPARE(fixture().navigator().snackBarMessage(), text);
        QCOMPARE(stored("2025-03-11"), QStringList{" 08:00 kid-local"});

        // A day that reads again replaces the stored one, and the line goes.
        fixture().backend().overrideRoute("GET", kApplyRosterDay, FakeReply::json(cloudDay({cloudRow("08:00", "kid-cloud")})));
        awaitTask(state->roster().loadRoster(false, true));
        QCOMPARE(stored("2025-03-11"), QStringList{" 08:00 kid-cloud"});
        QVERIFY(!state->roster().rosterStatusText());
    }

    // Pins the gap between authoritative reads at 12 seconds: a call after 11 seconds reads
    // nothing, one after 12 does. Counted from `before`, the reads go +1, +1, +2 and, on another
    // tab, still +2.
    void authoritativeReadsAreSpaced()
    {
        // Without the cloud's change signals, the day is read only by the loads.
        FirebaseApp::resetForTesting();
        fixture().backend().route("GET", kApplyRosterDay, FakeReply::json(QJsonObject{{"rows", QJsonArray{}}}));
        InstitutionDashboardState *state = open();
        QVERIFY(state);
        // The first load's cloud refresh and the empty day's one-time seed.
        QTRY_COMPARE(fixture().backend().requestCount("GET", kApplyRosterDay), 2);
        QTRY_VERIFY(!state->roster().rosterLoading());
        const int before = fixture().backend().requestCount("GET", kApplyRosterDay);
        // The clock has not moved since the opening, yet this call reads: the loads of the opening
        // do not start the gap.
        awaitTask(state->roster().refreshAuthoritativeRosterIfDue());
        QCOMPARE(fixture().backend().requestCount("GET", kApplyRosterDay), before + 1);
        Clock::advance(11 * 1000);
        awaitTask(state->roster().refreshAuthoritativeRosterIfDue());
        QCOMPARE(fixture().backend().requestCount("GET", kApplyRosterDay), before + 1);
        // One second more makes 11 + 1 = 12 since the last such read.
        Clock::advance(1000);
        awaitTask(state->roster().refreshAuthoritativeRosterIfDue());
        QCOMPARE(fixture().backend().requestCount("GET", kApplyRosterDay), before + 2);
        QVERIFY(!state->roster().authoritativeRosterRefreshing());

        // Not on another tab.
        state->selectTab(InstitutionDashboardState::studentsTab);
        // 13 seconds would be enough on the roster tab, so only the tab change can explain that no
        // read follows.
        Clock::advance(13 * 1000);
        awaitTask(state->roster().refreshAuthoritativeRosterIfDue());
        QCOMPARE(fixture().backend().requestCount("GET", kApplyRosterDay), before + 2);
    }
};

KESTROVA_WIDGET_TEST_MAIN(RosterCloudApplyTest)

#include "roster_cloud_apply_test.moc"
