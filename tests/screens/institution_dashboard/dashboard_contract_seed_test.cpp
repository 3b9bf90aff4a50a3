/*
 * Feeds canned contract replies to a dashboard and checks what its first load leaves behind in the
 * schedule table and in the Students tab's providers. A test usually routes a snapshot on the fake
 * backend, opens the page, waits until loading has settled, then reads the table through the
 * fixture's side connection or listens to a provider. The route has to be set before the page
 * opens, because opening starts the load. Preferences, the clock and the root scope are set up
 * afresh around each test.
 */
#include "await_task.h"
#include "institution_dashboard_fixture.h"
#include "log_capture.h"
#include "test_environment.h"

#include "backend/app_contract/dashboard_models.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "backend/session/root_scope.h"
#include "platform/preferences.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
// Has to agree with the "2025-03-10" and "Mon" written into snapshot() and with the day in
// stored()'s query; whoever moves one has to move them all.
const QDateTime kSeedMonday(QDate(2025, 3, 10), QTime(7, 0));
const QString kDashboardRoute = QStringLiteral("/app/institution/dashboard");
const QString kSeedFailed = QStringLiteral("⚠️ Kestrova bootstrap seed failed: ");

// Stands in for the roster reload that follows the learners' load, so that step leaves the seeded
// rows alone. The co_return is what makes this a coroutine that yields a finished task.
QCoro::Task<> noSeedReloadAfterLearners()
{
    co_return;
}

// A name or space that is left out still appears in the row under its key, with an empty value.
QJsonObject seedRow(const QString &slot, const QString &student, const QString &name = {}, const QString &space = {})
{
    return QJsonObject{{"slot", slot}, {"student_slug", student}, {"display_name", name}, {"teaching_space_slug", space}};
}

// The day is fixed here; tests vary just the rows, learners and catch-ups. The two lists left out
// are sent as empty arrays, not as missing keys.
QJsonObject snapshot(const QJsonArray &rows, const QJsonArray &students = {}, const QJsonArray &catchups = {})
{
    return QJsonObject{{"roster_day", QJsonObject{{"day", "2025-03-10"}, {"week_day", "Mon"}, {"rows", rows}}},
                       {"students", students},
                       {"catchups", catchups}};
}
} // namespace

// The first data load's seed from the dashboard contract on a real dashboard: the day's roster,
// the learners and their catch-up targets.
class DashboardContractSeedTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;
    // Present while the seed is expected to work; aFailedContractOnlyLogs drops it before opening
    // to make the seed fail.
    std::unique_ptr<RootScope> m_scope;

    InstitutionDashboardFixture &fixture() { return *m_fixture; }

    // Waits for both the first load and the roster, for up to 15 seconds, and gives nullptr on a
    // timeout. QVERIFY cannot be used in a function that returns a value, so the callers check the
    // pointer.
    InstitutionDashboardState *open()
    {
        InstitutionDashboardState *state = fixture().open(QVariantMap{{"franchiseId", "c1"}})->state();
        return QTest::qWaitFor([state] { return state->initialDataLoaded() && !state->roster().rosterLoading(); },
                               15000)
            ? state
            : nullptr;
    }

    // One line per schedule row of the seeded day, for comparing as a whole. An empty room leaves
    // two spaces in a row, as in "c1 08:45 kid-c  -", and the last field is "-" when the booking
    // is NULL. The ORDER BY keeps the comparison independent of insertion order.
    QStringList stored()
    {
        QStringList found;
        for (const QVariantMap &row : fixture().side().rows(QStringLiteral(
                 "SELECT franchise_id, slot, student_slug, teaching_space_slug, zentaro_booking FROM schedule "
                 "WHERE day = '2025-03-10' ORDER BY slot, student_slug")))
            found.append(QStringList{row.value("franchise_id").toString(), row.value("slot").toString(),
                                     row.value("student_slug").toString(), row.value("teaching_space_slug").toString(),
                                     row.value("zentaro_booking").isNull() ? "-" : "booking"}
                             .join(QLatin1Char(' ')));
        return found;
    }

private Q_SLOTS:
    void init()
    {
        Preferences::instance().clear();
        Clock::setNow(kSeedMonday);
        InstitutionDashboardOptions options = InstitutionDashboardFixture::shortOptions();
        options.rosterReloadAfterStudents = noSeedReloadAfterLearners;
        // An hour is far longer than a test waits, so neither periodic job ticks in the middle of
        // one and changes what is being checked.
        options.clockPeriod = std::chrono::hours(1);
        options.outboxPeriod = std::chrono::hours(1);
        m_fixture = std::make_unique<InstitutionDashboardFixture>(options);
        m_scope = std::make_unique<RootScope>();
    }

    void cleanup()
    {
        ErrorZone::resetHandler();
        // The fixture goes first, so the dashboard is torn down while the scope and the fixed
        // clock are still there.
        m_fixture.reset();
        m_scope.reset();
        Clock::reset();
    }

    void anEmptyDayIsSeededOnce()
    {
        // Two of the four rows survive: the second has a blank learner and the third a blank slot.
        // The room " room-1 " is stored trimmed, and kid-c without a room gets an empty one.
        fixture().backend().route("GET", kDashboardRoute, FakeReply::json(snapshot(
            {seedRow("08:00", "kid-a", "Abby", " room-1 "), seedRow("08:45", " "), seedRow(" ", "kid-b"),
             seedRow("08:45", "kid-c")})));
        QVERIFY(open());
        QCOMPARE(stored(), (QStringList{"c1 08:00 kid-a room-1 -", "c1 08:45 kid-c  -"}));
        // Seeding rows must not leave a weekday marker behind, since such a marker keeps a later
        // day from being seeded.
        QCOMPARE(fixture().side().value("SELECT COUNT(*) FROM schedule_weekly_days").toInt(), 0);

        // A second start finds the rows and writes nothing more.
        fixture().side().exec("UPDATE schedule SET slot = '09:00' WHERE student_slug = 'kid-c'");
        // Takes the first dashboard away so that open() builds a new one. With kid-c moved to
        // 09:00, a second seed would show as an extra row at 08:45.
        fixture().navigator().replaceAll(new QWidget);
        QVERIFY(open());
        QCOMPARE(stored(), (QStringList{"c1 08:00 kid-a room-1 -", "c1 09:00 kid-c  -"}));
    }

    void anOlderMarkerOfTheWeekdayKeepsTheDevicesRoster()
    {
        QVERIFY(fixture().side().exec("CREATE TABLE IF NOT EXISTS schedule_weekly_days (franchise_id TEXT NOT NULL, "
                                      "day TEXT NOT NULL, teaching_space_slug TEXT NOT NULL DEFAULT '', "
                                      "authored INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (franchise_id, day, teaching_space_slug))"));
        // 2025-03-03 is the Monday seven days before the seeded one. Its marker names another room
        // and is not authored, yet it is enough to keep the contract's row out of a day that has
        // no rows.
        QVERIFY(fixture().side().exec("INSERT INTO schedule_weekly_days (franchise_id, day, teaching_space_slug, authored) "
                                      "VALUES ('c1', '2025-03-03', 'room-9', 0)"));
        fixture().backend().route("GET", kDashboardRoute, FakeReply::json(snapshot({seedRow("08:00", "kid-a")})));
        QVERIFY(open());
        QVERIFY(stored().isEmpty());
    }

    void placeholdersOfARosterDay()
    {
        auto row = [](const QString &slot, const QString &student, const QString &name, const QString &space) {
            RosterRow::Fields fields;
            fields.slot = slot;
            fields.studentSlug = student;
            fields.displayName = name;
            fields.teachingSpaceSlug = space;
            return RosterRow(fields);
        };
        RosterDay::Fields day;
        day.day = QStringLiteral("2025-03-10");
        // Four rows give two learners. The blank slug is skipped, and the second kid-a row is
        // ignored, so "Later" does not replace the first row's name. That first name is blank, so
        // the trimmed slug fills in for it.
        day.rows = {row("08:00", " kid-a ", "  ", " room-1 "), row("08:45", "kid-a", "Later", ""), row("09:00", " ", "X", ""),
                    row("09:30", "kid-b", "Bo", "")};
        const QList<QVariantMap> learners = DashboardRoster::placeholderStudentsFromRosterDay(RosterDay(day));
        QCOMPARE(learners.size(), 2);
        QCOMPARE(learners.first(), (QVariantMap{{"slug", "kid-a"}, {"studentNumber", "kid-a"}, {"name", "kid-a"},
                                                {"displayName", "kid-a"}, {"teaching_space_slug", "room-1"}}));
        QCOMPARE(learners.last().value("name").toString(), QStringLiteral("Bo"));
    }

    void theLearnersSourceIsSeeded()
    {
        fixture().backend().route("GET", kDashboardRoute, FakeReply::json(snapshot(
            {}, {QJsonObject{{"slug", "from-contract"}, {"display_name", "Contract kid"}}})));
        InstitutionDashboardState *state = open();
        QVERIFY(state);
        // A forced first load seeds the Students tab's source again, with the contract's learners.
        state->studentsProviders().institutionStudentsSourceProvider().setValue(StudentRows());
        QStringList seenSources;
        StudentRowsHolder &source = state->studentsProviders().institutionStudentsSourceProvider();
        // Records the first learner's slug at each change, or an empty string for an empty list. A
        // load that cleared the source before seeding it would therefore fail the check of the
        // first entry.
        connect(&source, &StudentRowsHolder::changed, this, [&seenSources, &source] {
            const StudentRows rows = source.value();
            seenSources.append(rows.isEmpty() ? QString() : rows.first()->value("slug").toString());
        });
        awaitTask(state->ensureInitialDashboardDataLoaded(true));
        QVERIFY(!seenSources.isEmpty());
        QCOMPARE(seenSources.first(), QStringLiteral("from-contract"));
    }

    void placeholdersAndCatchupTargets()
    {
        // kid-a has two catch-ups: the later one wins and " home " is trimmed, giving "home". The
        // target of kid-b is blank, so that learner gets no entry.
        fixture().backend().route("GET", kDashboardRoute, FakeReply::json(snapshot(
            {seedRow("08:00", " kid-a ", "  ", "room-1"), seedRow("08:45", "kid-a", "Later name"), seedRow("09:30", "kid-b", "Bo")},
            {},
            {QJsonObject{{"id", "c-1"}, {"student_slug", "kid-a"}, {"target", "center"}},
             QJsonObject{{"id", "c-2"}, {"student_slug", " kid-a "}, {"target", " home "}},
             QJsonObject{{"id", "c-3"}, {"student_slug", "kid-b"}, {"target", "  "}}})));
        InstitutionDashboardState *state = open();
        QVERIFY(state);
        // The day's catch-up load replaces the seeded targets with this device's (none here), so
        // the seed's targets are the first the Students tab is told of in a forced first load.
        CatchupTargetsHolder &published = state->studentsProviders().institutionCatchupTargetsProvider();
        // A value the seed cannot produce, so publishing the seed is a real change and the
        // listener hears of it.
        published.setValue(CatchupTargets{{"someone", "center"}});
        QList<CatchupTargets> seen;
        connect(&published, &CatchupTargetsHolder::changed, this, [&seen, &published] { seen.append(published.value()); });
        awaitTask(state->ensureInitialDashboardDataLoaded(true));
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.first().value("kid-a"), QStringLiteral("home"));
        QVERIFY(!seen.first().contains("kid-b"));
        // The device has no catch-up rows, so the day's own load ends by removing kid-a's seeded
        // target.
        QTRY_VERIFY(!state->catchups().targets().contains("kid-a"));
    }

    void aFailedContractOnlyLogs()
    {
        // Without the scope the seed fails, but open() still has to succeed: the failure costs one
        // log line and the page finishes loading.
        m_scope.reset();
        LogCapture log;
        QVERIFY(open());
        QCOMPARE(log.count(kSeedFailed), 1);
    }
};

KESTROVA_WIDGET_TEST_MAIN(DashboardContractSeedTest)

#include "dashboard_contract_seed_test.moc"
