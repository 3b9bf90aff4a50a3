/*
 * Drives the catch-up part of a loaded dashboard: how the day's requests become one target per
 * learner, how overlapping loads are merged, and how the Catch up tab draws its cards. Rows go
 * into the local catchup_requests table through addCatchup(), and the side connection then changes
 * their status where a test needs it. Tests either await a load and read the targets, or show the
 * tab and look at the board's widgets. The loader can be replaced to hold or fail a load at a
 * chosen moment.
 */
#include "await_task.h"
#include "institution_dashboard_fixture.h"
#include "log_capture.h"
#include "silent_audio.h"
#include "test_environment.h"

#include "features/players/pill/institution_student_action_pill.h"
#include "core/app_exception.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "data/database/catchup_rows.h"
#include "platform/preferences.h"
#include "features/centre/dashboard/views/institution_catchup_board.h"
#include "features/lessons/player/vadu_zizovu.h"
#include "features/centre/dashboard/views/institution_dashboard_header.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/centre_catchup_section.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
// The same day as kCatchupDay; the dashboard opens on it, so rows added for kCatchupDay belong to
// the roster day shown.
const QDateTime kCatchupMoment(QDate(2026, 3, 4), QTime(9, 15));
const QString kCatchupDay = QStringLiteral("2026-03-04");
} // namespace

class InstitutionCatchupLoadTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;
    // Not owned: the state belongs to the page the fixture opened, so it is valid from the end of
    // init() until the fixture is reset.
    InstitutionDashboardState *m_state = nullptr;

    InstitutionDashboardFixture &fixture() { return *m_fixture; }

    // Waits until the request has been added, so a load or a status update that follows finds the
    // row. The centre is the "C1" that init() opens.
    void addCatchup(const QString &day, const QString &slot, const QString &slug, const QString &target)
    {
        awaitTask(CatchupRows::addCatchupRequest("C1", day, slot, slug, target, false, false));
    }

private Q_SLOTS:
    void init()
    {
        Preferences::instance().clear();
        Clock::setNow(kCatchupMoment);
        m_fixture = std::make_unique<InstitutionDashboardFixture>();
        // Set before the page opens, as opening already asks for learners. With no learners from
        // the backend, rows on the board are recognised by their slugs.
        fixture().backend().overrideRoute("GET", QStringLiteral("/v1/app/students"), FakeReply::json(QJsonArray{}));
        m_state = fixture().open(QVariantMap{{"franchiseId", "C1"}})->state();
        QTRY_VERIFY_WITH_TIMEOUT(m_state->initialDataLoaded(), 10000);
        // The catch-up load is waited for on its own. One still running would absorb the first
        // load a test asks for and upset the counts.
        QTRY_VERIFY(!m_state->catchups().loading());
    }

    void cleanup()
    {
        m_fixture.reset();
        Clock::reset();
    }

    void targetsOfTheDay()
    {
        // Two learners are left out of five rows: kid-b is completed and kid-d is on another day.
        // For kid-a the 09:00 row overrides the 08:00 one, and " Home " becomes "home". The blank
        // target of kid-c falls back to "center".
        addCatchup(kCatchupDay, "08:00", "kid-a", "center");
        addCatchup(kCatchupDay, "09:00", "kid-a", " Home ");
        addCatchup(kCatchupDay, "08:00", "kid-b", "center");
        addCatchup(kCatchupDay, "08:00", "kid-c", "");
        addCatchup("2026-03-05", "08:00", "kid-d", "center");
        fixture().side().exec("UPDATE catchup_requests SET status = 'completed' WHERE student_slug = 'kid-b'");
        QSignalSpy published(&m_state->studentsProviders().institutionCatchupTargetsProvider(),
                             &InstitutionStudentsHolder::changed);
        // Read before the load, since opening the page may already have raised the counter; the
        // check below is for one step more.
        const int background = m_state->catchups().backgroundRefreshCounter();
        m_state->dashboardStudents().setInstitutionStudentsSearchQuery(QStringLiteral("ali"));

        awaitTask(m_state->catchups().load());
        const CatchupTargets expected{{"kid-a", "home"}, {"kid-c", "center"}};
        QCOMPARE(m_state->catchups().targets(), expected);
        QCOMPARE(m_state->studentsProviders().institutionCatchupTargetsProvider().value(), expected);
        // The map is published as a whole: two learners, one signal.
        QCOMPARE(published.size(), 1);
        QCOMPARE(m_state->catchups().backgroundRefreshCounter(), background + 1);
        // What was typed in the Students tab meanwhile stays.
        QCOMPARE(m_state->studentsProviders().institutionStudentsSearchQueryProvider().value(), QStringLiteral("ali"));
    }

    // Asks for three loads and a day change while the first load is held, and expects two loader
    // runs in total. The waiting requests melt into one follow-up, which loads the day shown by
    // then.
    void oneLoadAtATimeAndStaleResultsDropped()
    {
        QStringList days;
        QList<SharedResult<>> gates;
        // Each run notes its day and then waits at its own gate, so gates[n] releases the run
        // recorded in days[n]. The captured references are used before the wait; after it the
        // coroutine needs just day, which is a parameter and lives in its frame.
        m_state->catchups().setLoaderForTesting([&days, &gates](QString day, QString) -> QCoro::Task<CatchupSyncResult> {
            days.append(day);
            SharedResult<> gate;
            // The list holds a copy of the gate that shares its state with the one awaited below,
            // so completing the copy lets the run go on.
            gates.append(gate);
            co_await gate;
            co_return CatchupSyncResult{{{QStringLiteral("kid-") + day, QStringLiteral("center")}}};
        });
        ErrorZone::launch(m_state->catchups().load(), m_state);
        QTRY_COMPARE(days.size(), 1);
        ErrorZone::launch(m_state->catchups().load(), m_state);
        ErrorZone::launch(m_state->catchups().load(), m_state);
        // The day changes while the first load is held; the day change asks for a load as well.
        m_state->roster().changeRosterDay(kCatchupMoment.addDays(1));
        gates[0].complete();
        QTRY_COMPARE(days.size(), 2);
        QCOMPARE(days.at(1), QStringLiteral("2026-03-05"));
        // The first run returned kid-2026-03-04, but the roster has moved to 2026-03-05, so its
        // result was dropped. The second run is still held, which leaves the targets empty.
        QVERIFY(m_state->catchups().targets().isEmpty());
        gates[1].complete();
        QTRY_VERIFY(!m_state->catchups().loading());
        // Checked once loading has ended: had the requests been queued one by one, a third run
        // would have been recorded.
        QCOMPARE(days.size(), 2);
        QCOMPARE(m_state->catchups().targets(), (CatchupTargets{{"kid-2026-03-05", "center"}}));
        // The loader refers to the local lists, so it is taken out before they go.
        m_state->catchups().setLoaderForTesting({});
    }

    void failedLoadKeepsTheTargets()
    {
        addCatchup(kCatchupDay, "08:00", "kid-a", "center");
        // Loads kid-a with the real loader first, so that there is a target which the failing load
        // could wipe.
        awaitTask(m_state->catchups().load());
        m_state->catchups().setLoaderForTesting([](QString, QString) -> QCoro::Task<CatchupSyncResult> {
            throw StateError(QStringLiteral("disk gone"));
            // Not reached, but it makes the lambda a coroutine. The exception then travels in the
            // task and appears where the task is awaited, not at the call.
            co_return CatchupSyncResult{};
        });
        LogCapture log;
        awaitTask(m_state->catchups().load());
        QCOMPARE(m_state->catchups().targets(), (CatchupTargets{{"kid-a", "center"}}));
        QVERIFY(log.contains(QStringLiteral("[institution] _loadCatchups failed: ")));
        QVERIFY(!m_state->catchups().loading());
    }

    // Follows six requests onto the four cards: kid-a and kid-b to class to do, kid-h to home to
    // do, kid-c and kid-d to class done, and the overridden kid-o to none. It then starts the
    // lesson of the first class row and sees that row completed.
    void boardShowsRowsOnTheirCards()
    {
        addCatchup(kCatchupDay, "08:00", "kid-b", "center");
        addCatchup(kCatchupDay, "09:00", "kid-a", "center");
        addCatchup(kCatchupDay, "08:00", "kid-h", "home");
        addCatchup("2026-03-02", "08:00", "kid-c", "center");
        addCatchup("2026-03-02", "09:00", "kid-d", "center");
        addCatchup("2026-03-02", "10:00", "kid-o", "center");
        fixture().side().exec("UPDATE catchup_requests SET status = 'completed', completed_at = ? WHERE student_slug = 'kid-c'",
                              {"2026-03-02T10:00:00.000"});
        // Completed a day after kid-c, so kid-d has to come first on the done card although both
        // requests are for the same day.
        fixture().side().exec("UPDATE catchup_requests SET status = 'completed', completed_at = ? WHERE student_slug = 'kid-d'",
                              {"2026-03-03T08:00:00.000"});
        fixture().side().exec("UPDATE catchup_requests SET status = 'overridden' WHERE student_slug = 'kid-o'");

        AcceptedInstitutionDashboard *dashboard = fixture().dashboard();
        CentreCatchupSection *section = dashboard->catchupSection();
        QCOMPARE(section->readCount(), 0);
        // With the tab hidden, invalidating it must not read the table; the first read is left to
        // the click below.
        m_state->catchups().invalidateTab();
        QCOMPARE(section->readCount(), 0);
        QTest::mouseClick(dashboard->header()->tabButtons().at(InstitutionDashboardState::catchupTab), Qt::LeftButton);
        QTRY_VERIFY(section->board() && !section->board()->cardRows(InstitutionCatchupBoard::classDone).isEmpty());
        // Showing the tab also starts its live reload, whose end reads the rows once more: the
        // board is looked at once that has settled.
        QTRY_VERIFY(!m_state->roster().liveRosterSignalsRefreshing() && section->settled());
        // A lower bound, because the tab's own read and the one after the live reload both count.
        QVERIFY(section->readCount() >= 1);
        InstitutionCatchupBoard *board = section->board();

        QCOMPARE(board->cardRows(InstitutionCatchupBoard::classTodo).size(), 2);
        QCOMPARE(board->cardRows(InstitutionCatchupBoard::homeTodo).size(), 1);
        QCOMPARE(board->cardRows(InstitutionCatchupBoard::classDone).size(), 2);
        QVERIFY(board->cardRows(InstitutionCatchupBoard::homeDone).isEmpty());
        // To do by name, completed newest first; the overridden row is on no card.
        // The whole subtitle (the label elides it to the row's width).
        const auto subtitle = [board](InstitutionCatchupBoard::Card card, int index) {
            // The cast relies on the board building its card rows as action pills. A pill without
            // a subtitle gives an empty string, which fails the comparison instead of crashing.
            return static_cast<InstitutionStudentActionPill *>(board->cardRows(card).at(index))->options().subtitle.value_or(QString());
        };
        // Joins the texts of all labels in the row, so the check does not depend on which label
        // holds the name.
        const auto shownName = [board](InstitutionCatchupBoard::Card card, int index) {
            QStringList texts;
            for (QLabel *label : board->cardRows(card).at(index)->findChildren<QLabel *>())
                texts.append(label->text());
            return texts.join(QLatin1Char('|'));
        };
        QVERIFY(shownName(InstitutionCatchupBoard::classTodo, 0).contains(QStringLiteral("kid-a")));
        QVERIFY(shownName(InstitutionCatchupBoard::classTodo, 1).contains(QStringLiteral("kid-b")));
        QVERIFY(shownName(InstitutionCatchupBoard::classDone, 0).contains(QStringLiteral("kid-d")));
        // Just the date of completed_at is shown: "2026-03-03T08:00:00.000" becomes 2026-03-03.
        QCOMPARE(subtitle(InstitutionCatchupBoard::classDone, 0),
                 QStringLiteral("Class catch-up lesson \u2022 Completed: 2026-03-03"));
        QCOMPARE(subtitle(InstitutionCatchupBoard::homeTodo, 0),
                 QStringLiteral("Home lesson \u2022 Assigned: ") + kCatchupDay + QStringLiteral(" \u2022 Time: 08:00"));
        QCOMPARE(board->card(InstitutionCatchupBoard::homeDone)->findChild<QLabel *>(QStringLiteral("catchupCardEmpty"))->text(),
                 QStringLiteral("Completed lessons will appear here."));

        // The anchors.
        const DashboardTourTargets &targets = m_state->tourTargets();
        QCOMPARE(targets.catchupHomeTodo->widget(), board->card(InstitutionCatchupBoard::homeTodo));
        QCOMPARE(targets.catchupClassTodo->widget(), board->card(InstitutionCatchupBoard::classTodo));
        QCOMPARE(targets.catchupHomeDone->widget(), board->card(InstitutionCatchupBoard::homeDone));
        QCOMPARE(targets.catchupClassDone->widget(), board->card(InstitutionCatchupBoard::classDone));
        auto *start = qobject_cast<QPushButton *>(targets.catchupStartLessonButton->widget());
        QVERIFY(start && start->text() == QStringLiteral("Start class lesson") && start->isEnabled());
        // The start button's anchor has to sit in the first class row, because the click further
        // down expects kid-a's lesson.
        QVERIFY(board->cardRows(InstitutionCatchupBoard::classTodo).at(0)->isAncestorOf(start));
        auto *report = qobject_cast<QPushButton *>(targets.catchupViewReportButton->widget());
        QVERIFY(report && report->text() == QStringLiteral("View report"));
        QVERIFY(board->cardRows(InstitutionCatchupBoard::homeTodo).at(0)->isAncestorOf(report));

        // Every counter change reads again while the tab is shown.
        const int reads = section->readCount();
        m_state->catchups().invalidateTab(false);
        QTRY_COMPARE(section->readCount(), reads + 1);
        QTRY_VERIFY(section->settled());

        // Start class lesson opens the player for the row's learner; finishing completes that row.
        VaduZizovu::setAudioFactoryForTesting([] { return silentAudioService(); });
        // The read just above may have replaced the row widgets, so the button is fetched again
        // through its anchor.
        start = qobject_cast<QPushButton *>(targets.catchupStartLessonButton->widget());
        QTest::mouseClick(start, Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<VaduZizovu *>(fixture().navigator().topPage()));
        QCOMPARE(qobject_cast<VaduZizovu *>(fixture().navigator().topPage())->learner(), QStringLiteral("kid-a"));
        // The result true stands for a finished lesson and leads to the row being completed.
        fixture().navigator().pop(true);
        // The status is written after the page has closed, so it is polled for. The check of kid-b
        // then shows that just the started learner's request changed.
        QTRY_COMPARE(fixture().side().value("SELECT status FROM catchup_requests WHERE student_slug = 'kid-a'").toString(),
                     QStringLiteral("completed"));
        QCOMPARE(fixture().side().value("SELECT status FROM catchup_requests WHERE student_slug = 'kid-b'").toString(),
                 QStringLiteral("assigned"));
        QTRY_VERIFY(!section->board()->cardRows(InstitutionCatchupBoard::classTodo).isEmpty()
                    && section->board()->cardRows(InstitutionCatchupBoard::classTodo).size() == 1);
        // The factory is static and would otherwise stay silent for whatever runs next.
        VaduZizovu::setAudioFactoryForTesting({});
    }

    void emptyCardsAndUnreadableTable()
    {
        fixture().side().exec("DROP TABLE catchup_requests");
        // The table exists again but lacks the columns the board reads, so the read itself fails.
        // The board must then look as it does with no rows.
        fixture().side().exec("CREATE TABLE catchup_requests (broken TEXT)");
        LogCapture log;
        AcceptedInstitutionDashboard *dashboard = fixture().dashboard();
        QTest::mouseClick(dashboard->header()->tabButtons().at(InstitutionDashboardState::catchupTab), Qt::LeftButton);
        // A failed read is counted as well, so 1 means that it was tried once.
        QTRY_COMPARE(dashboard->catchupSection()->readCount(), 1);
        QTRY_VERIFY(log.contains(QStringLiteral("[institution] catch-up board read failed: ")));
        InstitutionCatchupBoard *board = dashboard->catchupSection()->board();
        // Goes through the cards by number, relying on the Card values running from 0 to
        // kCardCount - 1.
        for (int card = 0; card < InstitutionCatchupBoard::kCardCount; ++card)
            QVERIFY(board->card(InstitutionCatchupBoard::Card(card))->findChild<QLabel *>(QStringLiteral("catchupCardEmpty")));
        QCOMPARE(board->card(InstitutionCatchupBoard::classTodo)->findChild<QLabel *>(QStringLiteral("catchupCardEmpty"))->text(),
                 QStringLiteral("No lessons waiting here."));
    }
};

KESTROVA_WIDGET_TEST_MAIN(InstitutionCatchupLoadTest)
#include "institution_catchup_load_test.moc"
