/*
 * Opens an institution dashboard through a fixture and checks its student list: which rows the
 * search text and filter mode let through, when a changed value is published, and how roster
 * reloads are queued, merged and dropped. The filter tests wait until the first load is over, set
 * rows, targets, query and mode through the state, then read the filtered list back from its
 * provider. Two counters shared between the test object and the reload hook show how often the
 * hook ran and let a test make it fail once. Slug cleaning is checked on its own and through a
 * hydrated session.
 */
#include "await_task.h"
#include "institution_dashboard_fixture.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "backend/session/root_scope.h"
#include "backend/session/session_notifier.h"
#include "data/database/learner_rows.h"
#include "features/centre/dashboard/services/clean_slug.h"
#include "platform/preferences.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"
#include "screens/institution_dashboard/institution_dashboard_students_providers.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
// Builds one shared row. Keys are read as Latin-1 and values as UTF-8, so names may hold non-ASCII
// text while keys stay plain.
StudentRow filterRow(std::initializer_list<std::pair<const char *, const char *>> fields)
{
    // Rows are held by shared pointer, so whoever holds the row sees the same map.
    auto row = std::make_shared<QVariantMap>();
    for (const auto &[key, value] : fields)
        row->insert(QString::fromLatin1(key), QString::fromUtf8(value));
    return row;
}

// Anna, " Ben" (a leading blank), Cara with an upper-case slug, and a learner known by number only.
StudentRows filterRows()
{
    return {
        filterRow({{"name", "Anna Smith"}, {"slug", "anna-1"}, {"studentNumber", "777"}}),
        filterRow({{"name", " Ben Jones"}, {"slug", "ben-2"}}),
        filterRow({{"name", "Cara"}, {"slug", "CARA-3"}}),
        filterRow({{"studentNumber", "N-42"}}),
    };
}

// Names each row by its slug, or by its student number if it has no slug key, so the fourth row of
// filterRows() reads as "N-42". Row order is kept, which makes the comparisons check order as well
// as content.
QStringList labelsOf(const StudentRows &rows)
{
    QStringList labels;
    for (const StudentRow &row : rows)
        labels.append(row->value(QStringLiteral("slug"), row->value(QStringLiteral("studentNumber"))).toString());
    return labels;
}

// Stands in for the roster reload. Both pointers are taken by value, so the coroutine frame keeps
// them alive even if the test object has moved on to new counters.
QCoro::Task<> countedRosterReload(std::shared_ptr<int> reloads, std::shared_ptr<bool> failNext)
{
    // Counted before the failure check, so a reload that throws is counted too.
    ++*reloads;
    // The flag is cleared before the throw, so one setting fails exactly one reload and the next
    // succeeds.
    if (*failNext) {
        *failNext = false;
        throw StateError(QStringLiteral("roster reload failed"));
    }
    co_return;
}
} // namespace

// Each test gets its own fixture and counters from init(), so reload counts start at 0 every time.
class InstitutionStudentsFilterTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;
    std::shared_ptr<int> m_reloads;
    std::shared_ptr<bool> m_failNextReload;

    InstitutionDashboardFixture &fixture() { return *m_fixture; }

    // Opens the dashboard for centre C1 and returns null if it has not settled within 60 seconds.
    // Callers must check the result with QVERIFY, which can only leave a void function and so is
    // not used in here.
    InstitutionDashboardState *openSettled()
    {
        InstitutionDashboardState *state = fixture().open(QVariantMap{{"franchiseId", "C1"}})->state();
        // The start's deferred reset and first load have run.
        if (!QTest::qWaitFor([state] { return state->initialDataLoaded(); }, 60000))
            return nullptr;
        return state;
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<InstitutionDashboardFixture>();
        m_reloads = std::make_shared<int>(0);
        m_failNextReload = std::make_shared<bool>(false);
        // A short but non-zero delay leaves time to queue a second reload, or to close the page,
        // before the first one runs.
        fixture().options().rosterRefreshDelay = std::chrono::milliseconds(5);
        // The hook captures copies of the shared pointers rather than the test object.
        fixture().options().rosterReloadAfterStudents = [reloads = m_reloads, fail = m_failNextReload] {
            return countedRosterReload(reloads, fail);
        };
    }

    void cleanup()
    {
        m_fixture.reset();
        // A handler set by one test must not stay installed for the next one.
        ErrorZone::resetHandler();
    }

    void filtersBySearchTextAndMode_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("withTargets");
        QTest::addColumn<QStringList>("shown");

        // Same order as filterRows(), since filtering is expected to keep the source order.
        const QStringList everyone{"anna-1", "ben-2", "CARA-3", "N-42"};
        QTest::newRow("empty query keeps all") << "" << "all" << true << everyone;
        QTest::newRow("leading blank in the name") << " ben" << "all" << true << QStringList{"ben-2"};
        // The name " Ben Jones" starts with one blank, so a query with two finds nothing.
        QTest::newRow("blanks nobody has") << "  ben" << "all" << true << QStringList{};
        // "Anna Smith" has no blank before "Anna", so this would match only if the query were
        // trimmed.
        QTest::newRow("a blank is not trimmed away") << " anna" << "all" << true << QStringList{};
        QTest::newRow("mixed case in the name") << "sMiTh" << "all" << true << QStringList{"anna-1"};
        QTest::newRow("mixed case in the slug") << "cara-3" << "all" << true << QStringList{"CARA-3"};
        // 777 is Anna's student number; only name and slug are searched.
        QTest::newRow("number never searched") << "777" << "all" << true << QStringList{};
        QTest::newRow("number-only row not found by number") << "n-42" << "all" << true << QStringList{};
        QTest::newRow("home with no targets") << "" << "catchup_home" << false << QStringList{};
        // The targets hold "home" for "cara-3" and "N-42". Cara's own slug is "CARA-3", which
        // misses the lower-case key, so only the row looked up by its number is left.
        QTest::newRow("home, number-only row by its number") << "" << "catchup_home" << true << QStringList{"N-42"};
        QTest::newRow("center") << "" << "catchup_center" << true << QStringList{"anna-1"};
        // "cara-3" is in the map in lower case; the row's slug is looked up as written.
        QTest::newRow("any target") << "" << "catchup_any" << true << QStringList{"anna-1", "ben-2", "N-42"};
        // "a" occurs in Anna's and Cara's rows, but Cara has no target under her slug as written,
        // so only Anna passes both conditions.
        QTest::newRow("query and mode together") << "a" << "catchup_any" << true << QStringList{"anna-1"};
    }

    void filtersBySearchTextAndMode()
    {
        QFETCH(QString, query);
        QFETCH(QString, mode);
        QFETCH(bool, withTargets);
        QFETCH(QStringList, shown);

        InstitutionDashboardState *state = openSettled();
        QVERIFY(state);
        InstitutionStudentsProviders &providers = state->studentsProviders();
        providers.institutionStudentsSourceProvider().setValue(filterRows());
        // Ben's "later" is neither home nor center, so he shows up under "catchup_any" alone.
        // Without this step the target map stays as the settled dashboard left it.
        if (withTargets)
            providers.institutionCatchupTargetsProvider().setValue(
                {{"anna-1", "center"}, {"ben-2", "later"}, {"cara-3", "home"}, {"N-42", "home"}});
        state->dashboardStudents().setInstitutionStudentFilterMode(mode);
        state->dashboardStudents().filterStudents(query);
        // Read straight after the query is set, with no wait: an immediate change must have
        // reached the filtered list by the time filterStudents() returns.
        QCOMPARE(labelsOf(providers.institutionFilteredStudentsProvider().value()), shown);
    }

    void unchangedValuesRecomputeNothing()
    {
        InstitutionDashboardState *state = openSettled();
        QVERIFY(state);
        InstitutionStudentsProviders &providers = state->studentsProviders();
        providers.institutionStudentsSourceProvider().setValue(filterRows());
        // The spies are attached after the rows are set, so that change is not counted.
        QSignalSpy queries(&providers.institutionStudentsSearchQueryProvider(), &InstitutionStudentsHolder::changed);
        QSignalSpy filtered(&providers.institutionFilteredStudentsProvider(), &InstitutionStudentsHolder::changed);

        state->dashboardStudents().filterStudents(QStringLiteral("an"));
        QCOMPARE(queries.count(), 1);
        QCOMPARE(filtered.count(), 1);
        // The same query, the mode already in force and the loading flag's present value: none of
        // the three may make the query or the filtered list signal again.
        state->dashboardStudents().filterStudents(QStringLiteral("an"));
        state->dashboardStudents().setInstitutionStudentFilterMode(QStringLiteral("all"));
        providers.institutionStudentsLoadingProvider().setValue(false);
        QCOMPARE(queries.count(), 1);
        QCOMPARE(filtered.count(), 1);
        QCOMPARE(labelsOf(providers.institutionFilteredStudentsProvider().value()), QStringList{"anna-1"});
    }

    void deferredChangesWaitForTheFrameAndDieWithTheDashboard()
    {
        InstitutionDashboardState *state = openSettled();
        QVERIFY(state);
        InstitutionStudentsProviders &providers = state->studentsProviders();
        // The second argument asks for a deferred change, so the next line must still see the old
        // mode.
        state->dashboardStudents().setInstitutionStudentFilterMode(QStringLiteral("catchup_home"), true);
        QCOMPARE(providers.institutionStudentFilterModeProvider().value(), QStringLiteral("all"));
        QTRY_COMPARE(providers.institutionStudentFilterModeProvider().value(), QStringLiteral("catchup_home"));

        // Closing the page may destroy the state; the guarded pointer tells whether it is still
        // there.
        QPointer<InstitutionDashboardState> alive(state);
        QSignalSpy queries(&providers.institutionStudentsSearchQueryProvider(), &InstitutionStudentsHolder::changed);
        state->dashboardStudents().setInstitutionStudentsSearchQuery(QStringLiteral("late"), true);
        fixture().navigator().replaceAll(new QWidget());
        // Gives the queued change its chance to run, so a count of 0 means it was dropped and not
        // merely late.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // The providers are reached through the state, so they are read only while it exists.
        if (alive) {
            QCOMPARE(queries.count(), 0);
            QCOMPARE(providers.institutionStudentsSearchQueryProvider().value(), QStringLiteral(""));
            // An immediate change is dropped as well once the page is closed.
            state->dashboardStudents().filterStudents(QStringLiteral("now"));
            QCOMPARE(queries.count(), 0);
        }
    }

    void storedRowsAreSharedWithThePublishedList()
    {
        // Stored before the dashboard opens, under the same centre C1, so that its first load
        // finds them.
        for (const char *slug : {"kid-b", "kid-a"})
            awaitTask(LearnerRows::createStudent(
                {{"slug", slug},
                 {"name", QString::fromLatin1(slug).toUpper()},
                 {"school_grade", "3"},
                 {"learning_language", "English"},
                 {"franchise_id", "C1"}}));
        InstitutionDashboardState *state = openSettled();
        QVERIFY(state);
        InstitutionStudentsProviders &providers = state->studentsProviders();
        QTRY_COMPARE(state->students().size(), 2);
        // Rows compare by pointer here, so equality means both lists hold the very same maps and
        // not equal copies.
        QVERIFY(providers.institutionStudentsSourceProvider().value() == state->students());
        QVERIFY(!providers.institutionStudentsLoadingProvider().value());

        // Written through the state's list only; the source and filtered lists must show it
        // without any new publication.
        state->students().first()->insert(QStringLiteral("scheduledSlot"), QStringLiteral("08:15"));
        QCOMPARE(providers.institutionStudentsSourceProvider().value().first()->value("scheduledSlot").toString(),
                 QStringLiteral("08:15"));
        QCOMPARE(providers.institutionFilteredStudentsProvider().value().first()->value("scheduledSlot").toString(),
                 QStringLiteral("08:15"));
        // The learners arriving queued a roster reload (the first timing of the grid, applied
        // while the first load runs, may queue one more).
        QTRY_VERIFY(*m_reloads >= 1);
        // Waits until nothing is queued, so no reload is left pending when the fixture goes.
        QTRY_VERIFY(!state->rosterRefreshQueued());
    }

    // Traces the counter from 0: two requests in a row give 1, a failing reload gives 2, and the
    // one after it gives 3, which shows that a failure does not block later reloads.
    void rosterReloadAfterStudentsIsSingleFlight()
    {
        int unhandled = 0;
        ErrorZone::setHandler([&unhandled](std::exception_ptr) { ++unhandled; });
        InstitutionDashboardState *state = openSettled();
        QVERIFY(state);
        QCOMPARE(*m_reloads, 0);

        state->queueRosterRefreshAfterStudents();
        state->queueRosterRefreshAfterStudents();
        QVERIFY(state->rosterRefreshQueued());
        QTRY_VERIFY(!state->rosterRefreshQueued());
        QCOMPARE(*m_reloads, 1);

        // A failing reload still clears the flag; its error goes on to the error zone.
        *m_failNextReload = true;
        state->queueRosterRefreshAfterStudents();
        QTRY_VERIFY(!state->rosterRefreshQueued());
        QCOMPARE(*m_reloads, 2);
        // Polled, because the error may reach the handler after the queued flag has been cleared.
        QTRY_COMPARE(unhandled, 1);
        state->queueRosterRefreshAfterStudents();
        QTRY_COMPARE(*m_reloads, 3);
        QTRY_VERIFY(!state->rosterRefreshQueued());
        QCOMPARE(unhandled, 1);
    }

    // The page is closed while the reload is still waiting out its delay. Whether the state is
    // destroyed or merely closed, the hook must not run.
    void rosterReloadIsDroppedOnceTheDashboardCloses()
    {
        InstitutionDashboardState *state = openSettled();
        QVERIFY(state);
        QPointer<InstitutionDashboardState> alive(state);
        state->queueRosterRefreshAfterStudents();
        fixture().navigator().replaceAll(new QWidget());
        QTest::qWait(0);
        QTRY_VERIFY(!alive || !alive->rosterRefreshQueued());
        QCOMPARE(*m_reloads, 0);
    }

    void cleanSlugRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clean");
        // Cleaned in steps: outer blanks go, then the prefix, then the pair of braces, which
        // leaves "abc".
        QTest::newRow("prefix, braces and blanks") << " zentaro:{abc} " << "abc";
        // Braces with nothing between them are kept as they are.
        QTest::newRow("bare braces") << "{}" << "{}";
        QTest::newRow("prefix alone") << "zentaro:" << "";
        QTest::newRow("blanks inside braces") << "{ abc }" << "abc";
        QTest::newRow("prefix is case-sensitive") << "Zentaro:abc" << "Zentaro:abc";
        // Braces are removed only as a pair.
        QTest::newRow("one brace") << "{abc" << "{abc";
    }

    void cleanSlugRules()
    {
        QFETCH(QString, text);
        QFETCH(QString, clean);
        QCOMPARE(cleanSlug(text), clean);
    }

    void currentUserSlugIsTheSessionsCleaned()
    {
        Preferences &prefs = Preferences::instance();
        // Written before the scope is created, so the session can find them when it hydrates; the
        // dashboard is opened only after that has finished.
        prefs.setString(QStringLiteral("session_role"), QStringLiteral("institution_admin"));
        prefs.setString(QStringLiteral("session_user_slug"), QStringLiteral(" zentaro:{staff-7} "));
        RootScope scope;
        SessionNotifier &session = scope.sessionNotifierProvider();
        QTRY_VERIFY(session.state().hydrated);
        InstitutionDashboardState *state = openSettled();
        QVERIFY(state);
        QCOMPARE(state->currentUserSlug(), QStringLiteral("staff-7"));
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its generated moc code has to be included
// after it.
KESTROVA_WIDGET_TEST_MAIN(InstitutionStudentsFilterTest)
#include "institution_students_filter_test.moc"
