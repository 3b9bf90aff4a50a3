/*
 * Drives the roster's day load through a real dashboard while a second connection, side(), writes
 * rows into the same database or locks it. Apart from the two checks of static helpers, a case
 * opens a centre, waits for its first load, then reloads or changes the day and compares
 * assignments, selection and seed keys. Rows and shortened waits meant for the first load must be
 * in place before openCentre, as the opening itself starts that load. The lock cases hold BEGIN
 * EXCLUSIVE on the side connection and watch the log or a finished flag to see how far the load
 * has come.
 */
#include "await_task.h"
#include "fake_institution_dashboard_dialogs.h"
#include "institution_dashboard_fixture.h"
#include "log_capture.h"
#include "test_environment.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "platform/preferences.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

namespace {
// The UUID form matters: rows stored under an old id are moved to an id of this form, while for
// "c1" they are read but left where they are.
const QString kUuidCentre = QStringLiteral("11111111-2222-3333-4444-555555555555");
// Monday; the rows of the test are stored a week earlier.
const QDateTime kMonday(QDate(2025, 3, 10), QTime(9, 0));

// Stands in for the reload that follows the learners' arrival. It ends at once and loads nothing,
// so no extra load overtakes the one a case awaits or raises the generation a case counts.
QCoro::Task<> noReloadAfterLearners()
{
    // Needed to make the function a coroutine; with an empty body it would be a plain function
    // that returns no task.
    co_return;
}

// The text form of a booking as the zentaro_booking column holds it. Only the source varies,
// because the decoder accepts or refuses a booking by it.
QString bookingText(const QString &source)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"source", source}, {"classSessionName", "Reading"}})
                                 .toJson(QJsonDocument::Compact));
}

// Keeps the order and any duplicates of the slot's entries, so a comparison with a list checks
// both. An entry without a slug shows up as an empty string instead of being skipped.
QStringList entryKeys(const QList<QVariantMap> &entries)
{
    QStringList keys;
    for (const QVariantMap &entry : entries)
        keys.append(entry.value(QStringLiteral("slug")).toString());
    return keys;
}
} // namespace

// The roster day load on a real dashboard over a real database file: rows of an earlier week,
// old centre ids, overtaken loads, the seed of an empty day, the selection and day changes.
class RosterDayLoadTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;
    // The same object is handed to the dashboard through the options, so a case can queue answers
    // here and read back the requests made.
    std::shared_ptr<FakeInstitutionDashboardDialogs> m_dialogs;

    // Valid only between init and cleanup, as it dereferences the pointer unchecked.
    InstitutionDashboardFixture &fixture() { return *m_fixture; }

    // Returns null when the dashboard has not settled within a minute, so callers check the result
    // before using it. The learners' route is replaced before the opening, which is when the list
    // is fetched.
    InstitutionDashboardState *openCentre(const QString &centreId, const QStringList &learners = {})
    {
        QJsonArray list;
        for (const QString &slug : learners)
            list.append(QJsonObject{{"slug", slug}, {"name", QStringLiteral("Learner ") + slug}});
        fixture().backend().overrideRoute("GET", QStringLiteral("/v1/app/students"), FakeReply::json(list));
        InstitutionDashboardState *state = fixture().open(QVariantMap{{"franchiseId", centreId}})->state();
        // Both conditions are needed: the initial data may be there while a roster load still
        // runs, and a case that went on then would race with it.
        if (!QTest::qWaitFor([state] { return state->initialDataLoaded() && !state->roster().rosterLoading(); }, 60000))
            return nullptr;
        return state;
    }

    // The week day is fixed to 'Mon', so the day passed in has to be a Monday, as 2025-03-03 and
    // 2025-03-10 are. The empty teaching space puts the row on the roster that has no space
    // linked.
    bool addRow(const QString &centre, const QString &day, const QString &slot, const QString &learner,
                const QVariant &booking = QVariant(), const QString &session = QString())
    {
        // The bound values follow the column list, where the session comes before the booking; the
        // parameters have them the other way round.
        return fixture().side().exec(
            QStringLiteral("INSERT INTO schedule (franchise_id, day, week_day, slot, student_slug, teaching_space_slug, "
                           "class_session_slug, zentaro_booking) VALUES (?, ?, 'Mon', ?, ?, '', ?, ?)"),
            {centre, day, slot, learner, session, booking});
    }

    // Counts over all days, straight from the database, so it shows where the rows are stored and
    // not what the roster displays.
    int rowsUnder(const QString &centre)
    {
        return fixture().side().value(QStringLiteral("SELECT COUNT(*) FROM schedule WHERE franchise_id = ?"), {centre}).toInt();
    }

private Q_SLOTS:
    // The clock, the preferences and the options have to be set before the fixture is built from
    // them. A case may still shorten a wait through fixture().options() as long as it does so
    // before the load concerned.
    void init()
    {
        Preferences::instance().clear();
        // Pins today to Monday 2025-03-10, the day a dashboard opens on here, whatever the date of
        // the machine.
        Clock::setNow(kMonday);
        m_dialogs = std::make_shared<FakeInstitutionDashboardDialogs>();
        InstitutionDashboardOptions options = InstitutionDashboardFixture::shortOptions();
        // The tick's authoritative re-read would overtake the loads these cases await.
        options.clockPeriod = std::chrono::hours(1);
        options.rosterReloadAfterStudents = noReloadAfterLearners;
        // On a busy machine the lookup of the centre's old ids is only slow; the cases that hold
        // a lock over it set a short limit of their own.
        options.rosterCentreIdsWait = std::chrono::minutes(1);
        // Leaves a read that waits behind a lock enough time for the case to act and commit, so it
        // ends with a result instead of running into its limit.
        options.rosterDayReadWait = std::chrono::milliseconds(10000);
        options.dialogs = m_dialogs;
        m_fixture = std::make_unique<InstitutionDashboardFixture>(options);
    }

    // Qt Test runs this after a failed case too, so a replaced error handler or a pinned clock
    // does not reach the next case. The clock is reset last, once the dashboard is gone.
    void cleanup()
    {
        ErrorZone::resetHandler();
        m_fixture.reset();
        m_dialogs.reset();
        Clock::reset();
    }

    // Text with a colon is trimmed, padded and clamped part by part: "24:75" gives 23 and 59.
    // Three or four bare digits are only split, so "2561" becomes "25:61". Text of another form
    // comes back unchanged.
    void normalizesSlotTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("spaces and one digit") << " 8:5 " << "08:05";
        QTest::newRow("clamped") << "24:75" << "23:59";
        QTest::newRow("seconds dropped") << "8:05:30" << "08:05";
        QTest::newRow("four digits") << "0930" << "09:30";
        QTest::newRow("three digits") << "930" << "09:30";
        QTest::newRow("digits unclamped") << "2561" << "25:61";
        QTest::newRow("words kept") << "8am" << "8am";
        QTest::newRow("range kept") << "08:00 - 08:45" << "08:00 - 08:45";
        QTest::newRow("blank") << "  " << "";
    }

    // The second comparison tells a missing value from an empty one, which value_or alone would
    // hide: blank text must give no value at all.
    void normalizesSlotTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(InstitutionDashboardState::normalizeSlot(text).value_or(QString()), expected);
        QCOMPARE(InstitutionDashboardState::normalizeSlot(text).has_value(), !expected.isEmpty());
    }

    void dayKeysWeeksAndBookings()
    {
        const QDateTime saturday(QDate(2025, 3, 8), QTime(10, 0));
        // A Saturday has no schedule key, so no weekday's rows apply to it, yet its label for
        // display is still "Sat".
        QCOMPARE(InstitutionDashboardState::scheduleKeyForDay(saturday), QString());
        QCOMPARE(InstitutionDashboardState::actualWeekDayLabelForDay(saturday), QStringLiteral("Sat"));
        QCOMPARE(InstitutionDashboardState::scheduleKeyForDay(kMonday), QStringLiteral("Mon"));
        // Here the weekend falls back to Friday: 6 and 7 both give "Fri", unlike
        // scheduleKeyForDay, which gives an empty key.
        QCOMPARE(InstitutionDashboardState::weekdayKey(7), QStringLiteral("Fri"));
        QCOMPARE(InstitutionDashboardState::weekdayKey(6), QStringLiteral("Fri"));
        QCOMPARE(InstitutionDashboardState::isoDate(QDateTime(QDate(2025, 3, 5), QTime(23, 59))), QStringLiteral("2025-03-05"));

        // Weeks follow ISO 8601, where the week belongs to the year of its Thursday. 2026-01-01 is
        // itself a Thursday, so it is in week 1; Sunday 2021-01-03 still closes week 53 of 2020;
        // Monday 2024-12-30 already opens week 1 of 2025.
        QCOMPARE(InstitutionDashboardState::weekOfYear(QDateTime(QDate(2026, 1, 1), QTime(12, 0))), 1);
        QCOMPARE(InstitutionDashboardState::weekOfYear(QDateTime(QDate(2021, 1, 3), QTime(12, 0))), 53);
        QCOMPARE(InstitutionDashboardState::weekOfYear(QDateTime(QDate(2024, 12, 30), QTime(12, 0))), 1);

        // A booking arrives as JSON text or as a map, and both are accepted if the source is a
        // known one. Another source, broken JSON and a missing value all give no booking instead
        // of an error.
        const std::optional<QVariantMap> booking =
            InstitutionDashboardState::decodeZentaroBooking(bookingText(QStringLiteral("zentaro_student_schedules")));
        QVERIFY(booking);
        QCOMPARE(booking->value("classSessionName").toString(), QStringLiteral("Reading"));
        QVERIFY(InstitutionDashboardState::decodeZentaroBooking(
            QVariantMap{{"source", "kestrova_roster_override"}}));
        QVERIFY(!InstitutionDashboardState::decodeZentaroBooking(bookingText(QStringLiteral("other"))));
        QVERIFY(!InstitutionDashboardState::decodeZentaroBooking(QStringLiteral("{not json")));
        QVERIFY(!InstitutionDashboardState::decodeZentaroBooking(QVariant()));
    }

    // Nothing is stored for 10 March, so the rows of Monday 3 March stand in for it. "07:30" lands
    // in slot 0, " 8:15 " is read as 08:15 and lands in slot 1, and "8am" matches no slot.
    void earlierWeekRowsFillTheDay()
    {
        QVERIFY(addRow("c1", "2025-03-03", "07:30", "ghost", bookingText("zentaro_student_schedules"), "s1"));
        QVERIFY(addRow("c1", "2025-03-03", " 8:15 ", "kid-a", bookingText("other")));
        QVERIFY(addRow("c1", "2025-03-03", "8am", "kid-b"));
        InstitutionDashboardState *state = openCentre("c1", {"kid-a", "kid-c"});
        QVERIFY(state);

        QCOMPARE(state->selectedDay().date(), QDate(2025, 3, 10));
        const RosterSlotAssignments &assigned = state->slotAssignments();
        // The ghost is not among the centre's learners, but a stored row is enough for a place in
        // the slot; its slug then serves as the name.
        QCOMPARE(entryKeys(assigned.value(0)), QStringList{"ghost"});
        const QVariantMap ghost = assigned.value(0).first();
        QCOMPARE(ghost.value("name").toString(), QStringLiteral("ghost"));
        QCOMPARE(ghost.value("_rosterSessionSlug").toString(), QStringLiteral("s1"));
        QCOMPARE(ghost.value("_zentaroBooking").toMap().value("source").toString(),
                 QStringLiteral("zentaro_student_schedules"));
        const QVariantMap kid = assigned.value(1).first();
        QCOMPARE(kid.value("name").toString(), QStringLiteral("Learner kid-a"));
        // The row's booking has the source "other", which the decoder refuses, so the key is left
        // out of the entry altogether.
        QVERIFY(!kid.value("_zentaroBooking").isValid());
        // The unreadable slot text is kept as stored, so its row is counted as not placed.
        QCOMPARE(state->roster().unplacedRowCount(), 1);
        QCOMPARE(state->studentSlotIndex().value("kid-a"), 1);
        // Taken by slot order, so the ghost in slot 0 comes before kid-a in slot 1, although only
        // kid-a is a listed learner.
        QCOMPARE(state->firstRosterSlug(), std::optional<QString>("ghost"));

        QCOMPARE(state->students().size(), 2);
        // The learner's own record carries the normalized time, not the stored " 8:15 ".
        QCOMPARE(state->students().at(0)->value("scheduledSlot").toString(), QStringLiteral("08:15"));
        // Plants a stale time on kid-c, who has no row. A load must take such a time away, or a
        // learner removed from the day would still count as scheduled.
        state->students().at(1)->insert("scheduledSlot", "07:30");
        awaitTask(state->roster().loadRoster());
        QVERIFY(!state->students().at(1)->contains("scheduledSlot"));
    }

    // A load that is overtaken, by a save or by a newer load, must not apply what it read, yet
    // must still finish and let the loading flag fall.
    void overtakenLoadsKeepTheRoster()
    {
        // The lookup of the centre's ids stands behind the same lock. With init's minute it would
        // hold the load there, and the day read awaited below would not start within its 10
        // seconds.
        fixture().options().rosterCentreIdsWait = std::chrono::milliseconds(300);
        InstitutionDashboardState *state = openCentre("c1");
        QVERIFY(state);
        QVERIFY(state->slotAssignments().isEmpty());
        // Added after the first load, so the roster shown is empty and kid-a would give away a
        // load that applied its result.
        QVERIFY(addRow("c1", "2025-03-10", "07:30", "kid-a"));

        // A save starts while the day read waits behind another connection's lock.
        LogCapture log;
        // Keeps the dashboard's connection from reading until the COMMIT below.
        QVERIFY(fixture().side().exec("BEGIN EXCLUSIVE"));
        bool finished = false;
        // State and flag are passed as parameters because a coroutine copies its parameters into
        // its frame, while captures would stay in the lambda object.
        auto run = [](InstitutionDashboardState *target, bool *done) -> QCoro::Task<> {
            co_await target->roster().loadRoster();
            *done = true;
        };
        ErrorZone::launch(run(state, &finished), state);
        // The load runs inside launch up to its first suspension, so the flag is already up when
        // launch returns.
        QVERIFY(state->roster().rosterLoading());
        // The log line shows that the load has reached its day read. A save begun earlier would
        // overtake it at some other step.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("[roster] read day centre=c1 weekday=Mon date=2025-03-10"), 10000);
        state->roster().beginRosterSave();
        QVERIFY(fixture().side().exec("COMMIT"));
        QTRY_VERIFY_WITH_TIMEOUT(finished, 15000);
        QVERIFY(state->slotAssignments().isEmpty());
        // Checked apart from the assignments: a load that drops its result still has to clear the
        // flag, or the roster would look busy for good.
        QVERIFY(!state->roster().rosterLoading());
        // Pairs with beginRosterSave above, so the next two loads do not run during a save.
        state->roster().endRosterSave();

        // Two loads back to back: the first finds itself overtaken, the second applies.
        finished = false;
        ErrorZone::launch(run(state, &finished), state);
        // Read after launch, so it is the first load's number. The second load must raise it by
        // exactly one, which also shows that no further load slipped in.
        const int firstGeneration = state->roster().rosterLoadGeneration();
        awaitTask(state->roster().loadRoster());
        QCOMPARE(state->roster().rosterLoadGeneration(), firstGeneration + 1);
        // The first load has to end by itself, even though the second one took its place.
        QTRY_VERIFY(finished);
        QCOMPARE(entryKeys(state->slotAssignments().value(0)), QStringList{"kid-a"});
        QVERIFY(!state->roster().rosterLoading());
    }

    // A read that gives up is not the same as a day without rows: the first must leave the screen
    // alone, only the second may be filled from the cloud.
    void aDayReadPastItsLimitKeepsTheRosterShown()
    {
        QVERIFY(addRow("c1", "2025-03-10", "07:30", "kid-a"));
        fixture().options().rosterCentreIdsWait = std::chrono::milliseconds(300);
        // Cut together with the other two waits, so that a load under the lock ends after a few
        // short limits and well within the 15 seconds allowed below.
        fixture().options().rosterDayReadWait = std::chrono::milliseconds(300);
        fixture().options().rosterMigrationWait = std::chrono::milliseconds(300);
        InstitutionDashboardState *state = openCentre("c1");
        QVERIFY(state);
        // A load on a busy machine may pass the short limit; the next one reads the day.
        QVERIFY(QTest::qWaitFor(
            [state] {
                // Each poll runs a complete load, so one that passed its limit is simply followed
                // by another.
                awaitTask(state->roster().loadRoster());
                return entryKeys(state->slotAssignments().value(0)) == QStringList{"kid-a"};
            },
            20000));
        // Also covers the loads above that may have given up: none of them took the day for empty.
        QVERIFY(state->roster().rosterCloudSeedKeys().isEmpty());

        // The next read waits behind another connection's lock past its limit: the day on screen
        // stays, and the cloud is not asked to fill it.
        LogCapture log;
        QVERIFY(fixture().side().exec("BEGIN EXCLUSIVE"));
        bool finished = false;
        auto run = [](InstitutionDashboardState *target, bool *done) -> QCoro::Task<> {
            co_await target->roster().loadRoster();
            *done = true;
        };
        ErrorZone::launch(run(state, &finished), state);
        // The lock is released only after this, so the load must have ended through its own limit
        // and not because the database became free.
        QTRY_VERIFY_WITH_TIMEOUT(finished, 15000);
        QVERIFY(fixture().side().exec("COMMIT"));
        // Proves that the load got as far as the day read instead of giving up for good at an
        // earlier step.
        QVERIFY(log.contains("[roster] read day centre=c1 weekday=Mon date=2025-03-10"));
        QCOMPARE(entryKeys(state->slotAssignments().value(0)), QStringList{"kid-a"});
        QVERIFY(state->roster().rosterCloudSeedKeys().isEmpty());
        QVERIFY(!state->roster().rosterLoading());
    }

    // A seed is remembered as date, bar, teaching space. No space is linked here, so Monday's key
    // is "2025-03-10|", and each day visited empty adds one key.
    void emptyDaySeedsOncePerDayAndSpace()
    {
        InstitutionDashboardState *state = openCentre("c1");
        QVERIFY(state);
        QCOMPARE(state->roster().rosterCloudSeedKeys(), QSet<QString>{"2025-03-10|"});
        state->roster().changeRosterDay(QDateTime(QDate(2025, 3, 11), QTime(0, 0)));
        QTRY_VERIFY(state->roster().rosterCloudSeedKeys().contains("2025-03-11|"));
        state->roster().changeRosterDay(kMonday);
        // Lets a complete load of Monday run before counting: the day is still empty, but its key
        // is already there, so the count stays at two.
        awaitTask(state->roster().loadRoster());
        QCOMPARE(state->roster().rosterCloudSeedKeys().size(), 2);
    }

    // The centre's table ties the number 42 to the UUID. The first load moves the row stored under
    // "42" to the UUID, so the counts turn from 1 and 0 to 0 and 1.
    void oldCentreIdsMoveToTheCanonicalIdOnce()
    {
        QVERIFY(fixture().side().exec("INSERT INTO franchises (id, franchise_id, slug, name) VALUES (42, ?, 'north', 'North')",
                                      {kUuidCentre}));
        QVERIFY(addRow("42", "2025-03-10", "07:30", "kid-a"));
        InstitutionDashboardState *state = openCentre(kUuidCentre);
        QVERIFY(state);
        QCOMPARE(entryKeys(state->slotAssignments().value(0)), QStringList{"kid-a"});
        QCOMPARE(rowsUnder("42"), 0);
        QCOMPARE(rowsUnder(kUuidCentre), 1);

        // Once per dashboard: a row written later under the old id stays there, and is still read.
        QVERIFY(addRow("42", "2025-03-10", "08:15", "kid-b"));
        awaitTask(state->roster().loadRoster());
        QCOMPARE(rowsUnder("42"), 1);
        // 08:15 is slot 1 of the grid. The row appears because the day is read under the old ids
        // as well as the canonical one.
        QCOMPARE(entryKeys(state->slotAssignments().value(1)), QStringList{"kid-b"});
    }

    // The same table row as in the UUID case, but with "c1" as the canonical id: the learner still
    // shows, and the stored row keeps its old id.
    void aNonUuidCentreMovesNothing()
    {
        QVERIFY(fixture().side().exec("INSERT INTO franchises (id, franchise_id, slug, name) VALUES (42, 'c1', 'north', 'North')"));
        QVERIFY(addRow("42", "2025-03-10", "07:30", "kid-a"));
        InstitutionDashboardState *state = openCentre("c1");
        QVERIFY(state);
        QCOMPARE(entryKeys(state->slotAssignments().value(0)), QStringList{"kid-a"});
        QCOMPARE(rowsUnder("42"), 1);
    }

    void anIdsLookupPastItsLimitKeepsTheDayShown()
    {
        QVERIFY(fixture().side().exec("INSERT INTO franchises (id, franchise_id, slug, name) VALUES (42, 'c1', 'north', 'North')"));
        QVERIFY(addRow("42", "2025-03-10", "07:30", "kid-a"));
        // Only the lookup gets a short limit. The day read keeps init's ten seconds, so it
        // outlasts the lock and really does come back empty.
        fixture().options().rosterCentreIdsWait = std::chrono::milliseconds(300);
        InstitutionDashboardState *state = openCentre("c1");
        QVERIFY(state);
        // A load on a busy machine may pass the short limit; the next one reads the day.
        QVERIFY(QTest::qWaitFor(
            [state] {
                awaitTask(state->roster().loadRoster());
                return entryKeys(state->slotAssignments().value(0)) == QStringList{"kid-a"};
            },
            20000));
        QVERIFY(state->roster().rosterCloudSeedKeys().isEmpty());

        // The lookup waits behind another connection's lock past its limit: the day read under the
        // ids known without it finds nothing, which says nothing of the rows under the old id.
        LogCapture log;
        QVERIFY(fixture().side().exec("BEGIN EXCLUSIVE"));
        bool finished = false;
        auto run = [](InstitutionDashboardState *target, bool *done) -> QCoro::Task<> {
            co_await target->roster().loadRoster();
            *done = true;
        };
        ErrorZone::launch(run(state, &finished), state);
        // Appears only once the lookup has given up. Committing before that would let the lookup
        // succeed, and the row under "42" would be found.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("[roster] read day centre=c1 weekday=Mon date=2025-03-10"), 10000);
        QVERIFY(fixture().side().exec("COMMIT"));
        QTRY_VERIFY_WITH_TIMEOUT(finished, 15000);
        // kid-a stays because the empty result came from an incomplete set of ids; taken at face
        // value it would have cleared the roster and asked for a seed.
        QCOMPARE(entryKeys(state->slotAssignments().value(0)), QStringList{"kid-a"});
        QVERIFY(state->roster().rosterCloudSeedKeys().isEmpty());
        QVERIFY(!state->roster().rosterLoading());
    }

    // The row lies under "t1" and not under the id opened, so it can only show through an alias
    // that is known without the dropped table.
    void withoutTheCentreTableTheAliasesServe()
    {
        QVERIFY(fixture().side().exec("DROP TABLE franchises"));
        QVERIFY(addRow("t1", "2025-03-10", "07:30", "kid-a"));
        InstitutionDashboardState *state = openCentre("c1");
        QVERIFY(state);
        QCOMPARE(entryKeys(state->slotAssignments().value(0)), QStringList{"kid-a"});
    }

    void theLoadPrunesTheSelection()
    {
        QVERIFY(addRow("c1", "2025-03-10", "07:30", "kid-a"));
        InstitutionDashboardState *state = openCentre("c1");
        QVERIFY(state);
        state->roster().toggleRosterSelectionMode();
        state->roster().toggleRosterStudentSelection("kid-a");
        // "gone" has no row on this day, so the next load drops it from the selection. The mode
        // stays on as long as one selected learner is left.
        state->roster().toggleRosterStudentSelection("gone");
        awaitTask(state->roster().loadRoster());
        QCOMPARE(state->roster().rosterSelection(), QStringList{"kid-a"});
        QVERIFY(state->roster().rosterSelectionMode());

        QVERIFY(fixture().side().exec("DELETE FROM schedule"));
        // Marks the day as authored along with emptying it, so the load meets a day that was
        // planned and is now empty.
        QVERIFY(fixture().side().exec("INSERT INTO schedule_weekly_days (franchise_id, day, teaching_space_slug, authored) "
                                      "VALUES ('c1', '2025-03-10', '', 1)"));
        awaitTask(state->roster().loadRoster());
        QVERIFY(state->roster().rosterSelection().isEmpty());
        // With the last selected learner gone the mode ends too; otherwise the roster would stay
        // in selection with nothing selected.
        QVERIFY(!state->roster().rosterSelectionMode());
    }

    void changingBackShowsTheCachedDayAtOnce()
    {
        QVERIFY(addRow("c1", "2025-03-10", "07:30", "kid-a"));
        InstitutionDashboardState *state = openCentre("c1");
        QVERIFY(state);
        // Tuesday has not been visited, so there is no view to show: the old day's assignments go
        // at once, and the grid carries the new date before any load has ended.
        state->roster().changeRosterDay(QDateTime(QDate(2025, 3, 11), QTime(0, 0)));
        QVERIFY(state->slotAssignments().isEmpty());
        QCOMPARE(state->daySlots().first().date(), QDate(2025, 3, 11));
        // Finishes Tuesday's load first, so that the lock taken next holds back Monday's reload
        // only.
        awaitTask(state->roster().loadRoster(false));

        // The reload of the visited day is held back; its cached view shows meanwhile.
        QVERIFY(fixture().side().exec("BEGIN EXCLUSIVE"));
        state->roster().changeRosterDay(kMonday);
        // Under the lock nothing can be read, so kid-a can come only from the view kept of Monday.
        // The loading flag stays down, as there is something to show.
        QCOMPARE(entryKeys(state->slotAssignments().value(0)), QStringList{"kid-a"});
        QVERIFY(!state->roster().rosterLoading());
        QVERIFY(fixture().side().exec("COMMIT"));
        awaitTask(state->roster().loadRoster(false));
        QCOMPARE(entryKeys(state->slotAssignments().value(0)), QStringList{"kid-a"});
    }

    void pickDayOffersThreeYears()
    {
        // Replaces init's date before the opening, because the selected day is taken from the
        // clock then.
        Clock::setNow(QDateTime(QDate(2026, 6, 15), QTime(9, 0)));
        InstitutionDashboardState *state = openCentre("c1");
        QVERIFY(state);
        // The first answer is a cancelled dialog, which must leave the day as it is; the second
        // picks Wednesday.
        m_dialogs->dateAnswers = {std::nullopt, QDate(2026, 6, 17)};
        awaitTask(state->roster().pickDay());
        QCOMPARE(state->selectedDay().date(), QDate(2026, 6, 15));
        awaitTask(state->roster().pickDay());
        QCOMPARE(state->selectedDay().date(), QDate(2026, 6, 17));
        QCOMPARE(m_dialogs->dateRequests.size(), 2);
        QCOMPARE(m_dialogs->dateRequests.first().initial, QDate(2026, 6, 15));
        // The range runs from the start of the year before to the end of the year after: for 2026,
        // from 2025-01-01 to 2027-12-31.
        QCOMPARE(m_dialogs->dateRequests.first().first, QDate(2025, 1, 1));
        QCOMPARE(m_dialogs->dateRequests.first().last, QDate(2027, 12, 31));
    }
};

KESTROVA_WIDGET_TEST_MAIN(RosterDayLoadTest)

#include "roster_day_load_test.moc"
