/*
 * Drives the roster's catch-up actions on a dashboard opened over a fake backend and a local
 * database: by drops on the card, by direct calls on the roster state and by a selection of
 * learners. A test stores the learners it needs, then calls openWith, which books them, opens the
 * dashboard and waits until it is idle; m_dashboard and m_state are null before that. The results
 * are read back from the snack bar, the local tables and the POST bodies kept in m_homeTasks. The
 * fake POST route answers with what m_homeReply holds at the moment of the request, so a test may
 * change the answer before or after opening.
 */
#include "await_task.h"
#include "fake_institution_dashboard_dialogs.h"
#include "institution_dashboard_fixture.h"
#include "log_capture.h"
#include "test_environment.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "data/database/learner_rows.h"
#include "features/centre/dashboard/roster/roster_card.h"
#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "platform/preferences.h"
#include "features/services/repositories/gateway_parent_repository.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"
#include "kit/ui/map_drag_payload.h"
#include "kit/ui/round_drop_target.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QTest>

#include <memory>

namespace {
// A Monday, ten minutes after the 07:30 slot that openWith books. This date, the day text below
// and the 'Mon' in openWith's INSERT have to agree, or the booked rows would not belong to the day
// shown.
const QDateTime kRosterCatchupMonday(QDate(2026, 1, 5), QTime(7, 40));
const QString kRosterCatchupDay = QStringLiteral("2026-01-05");

// Ends at once without touching anything. init installs it as rosterReloadAfterStudents, so that
// hook cannot redraw the roster while a test holds one of its bins.
QCoro::Task<> noCatchupReloadAfterLearners()
{
    co_return;
}

// The guardians the gateway would know: g2 for kid-b and nobody for kid-a. A test that expects g1
// for kid-a therefore proves that the learner's own row was used.
QCoro::Task<QList<GatewayParent>> rosterCatchupGuardians()
{
    co_return QList<GatewayParent>{GatewayParent{QStringLiteral("g2"), {QStringLiteral("kid-b")}, false}};
}

// Plays a drag by sending the enter and drop events straight to the bin. sendEvent returns only
// after the event was handled, so the mime data, owned here, outlives both. The work a drop starts
// may still be running on return, so callers wait for the snack bar.
void dropOn(QWidget *bin, const QString &slug, int from)
{
    std::unique_ptr<QMimeData> mime(MapDragPayload::toMimeData({{"slug", slug}, {"from", from}}));
    // In the bin's own coordinates: the middle of its width, 60 pixels down. A bin 200 wide is hit
    // at (100, 60).
    const QPoint at(bin->width() / 2, 60);
    QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bin, &enter);
    QDropEvent drop(QPointF(at), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bin, &drop);
}
} // namespace

class RosterCatchupActionsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;
    // Borrowed from the fixture. openWith sets both and cleanup nulls them before the fixture is
    // destroyed.
    AcceptedInstitutionDashboard *m_dashboard = nullptr;
    InstitutionDashboardState *m_state = nullptr;
    // The JSON bodies posted to catchup-assignments, in order of arrival, refused ones included.
    QList<QJsonObject> m_homeTasks;
    // Qt Test runs the test functions on one object, so init sets this again; otherwise a 503 from
    // one test would leak into the next.
    FakeReply m_homeReply = FakeReply::json(QJsonObject{{"assignmentId", "r1"}});

    InstitutionDashboardFixture &fixture() { return *m_fixture; }

    // Stores a learner of centre c1 whose name is the slug. Without a guardian_slug in `extra` the
    // row has no guardian, which is what homeLessonFailures relies on for kid-b.
    void createLearner(const QString &slug, const QVariantMap &extra = {})
    {
        QVariantMap fields{{"slug", slug}, {"name", slug}, {"franchise_id", "c1"}, {"school_grade", "2"},
                           {"learning_language", "English"}};
        // Inserting a map overwrites equal keys, so `extra` wins: {"school_grade", "3"} would
        // replace the "2" above.
        fields.insert(extra);
        awaitTask(LearnerRows::createStudent(fields));
    }

    // Books the learners at 07:30, opens the dashboard and returns true once it can take actions.
    // The rows go in before the opening so that the first load finds them. A failed insert or a
    // wait that runs out gives false, so callers wrap the call in QVERIFY before they use the
    // pointers.
    bool openWith(const QStringList &booked)
    {
        for (const QString &learner : booked) {
            if (!fixture().side().exec(
                    QStringLiteral("INSERT INTO schedule (franchise_id, day, week_day, slot, student_slug, "
                                   "teaching_space_slug) VALUES ('c1', ?, 'Mon', '07:30', ?, '')"),
                    {kRosterCatchupDay, learner}))
                return false;
        }
        m_dashboard = fixture().open(QVariantMap{{"franchiseId", "c1"}});
        m_state = m_dashboard->state();
        if (!QTest::qWaitFor([this] { return m_state->initialDataLoaded() && !m_state->roster().rosterLoading(); },
                             60000))
            return false;
        awaitTask(m_state->roster().loadRoster(false));
        // Set after the opening but before any action, so the home lessons of the tests look up
        // guardians in the list above.
        m_state->facade().setGuardianSource(rosterCatchupGuardians);
        // The first catch-up load redraws the roster; drops go to the card drawn after it.
        return QTest::qWaitFor(
            [this] {
                return !m_state->catchups().loading() && !m_dashboard->rosterRebuildPending() && m_dashboard->rosterCard();
            },
            5000);
    }

    // Ordered by id, so first() is the oldest request.
    QList<QVariantMap> deviceRows()
    {
        return fixture().side().rows(QStringLiteral("SELECT * FROM catchup_requests ORDER BY id"));
    }

private Q_SLOTS:
    // Clock, preferences and options are settled before the fixture is built, because the fixture
    // takes the options in its constructor and the dashboard opens on the day the clock shows.
    void init()
    {
        Preferences::instance().clear();
        Clock::setNow(kRosterCatchupMonday);
        InstitutionDashboardOptions options = InstitutionDashboardFixture::shortOptions();
        options.rosterReloadAfterStudents = noCatchupReloadAfterLearners;
        options.dialogs = std::make_shared<FakeInstitutionDashboardDialogs>();
        m_fixture = std::make_unique<InstitutionDashboardFixture>(options);
        m_homeTasks.clear();
        m_homeReply = FakeReply::json(QJsonObject{{"assignmentId", "r1"}});
        // The gateway lists no learners, so it cannot supply one that a test left out on purpose,
        // such as kid-z.
        fixture().backend().overrideRoute("GET", QStringLiteral("/v1/app/students"), FakeReply::json(QJsonArray{}));
        fixture().backend().overrideRoute("POST", QStringLiteral("/v1/app/catchup-assignments"),
                                          [this](const FakeRequest &request) {
                                              // Kept before the answer is given, so a refused
                                              // request can be inspected too.
                                              m_homeTasks.append(request.json().toObject());
                                              return m_homeReply;
                                          });
    }

    void cleanup()
    {
        m_dashboard = nullptr;
        m_state = nullptr;
        m_fixture.reset();
        Clock::reset();
    }

    // A drop on the class bin has to be recorded on the device as a catchup_requests row and as a
    // ROSTER_CATCHUP entry in the queue, and to show in the state's targets.
    void classCatchupOffline()
    {
        m_homeReply = FakeReply::empty(503);
        QVERIFY(openWith({"kid-a"}));
        dropOn(m_dashboard->rosterCard()->catchupBin(), "kid-a", 0);
        // The drop returns before the action has finished, hence the wait. The tables below are
        // read without one, so the message must come only after the writes.
        QTRY_COMPARE(fixture().navigator().snackBarMessage(), QStringLiteral("Catch-up (center) assigned for kid-a (07:30)"));
        const QList<QVariantMap> rows = deviceRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value("target").toString(), QStringLiteral("center"));
        QCOMPARE(rows.first().value("day").toString(), kRosterCatchupDay);
        QCOMPARE(rows.first().value("slot").toString(), QStringLiteral("07:30"));
        const QList<QVariantMap> queued = fixture().side().rows(
            QStringLiteral("SELECT entity_id, entity_type, status, payload_json FROM sync_queue WHERE op = 'ROSTER_CATCHUP'"));
        QCOMPARE(queued.size(), 1);
        QCOMPARE(queued.first().value("entity_id").toString(), QStringLiteral("kid-a"));
        QCOMPARE(queued.first().value("entity_type").toString(), QStringLiteral("student"));
        // Any status but "done" will do: the point is that the change still waits to be sent.
        QVERIFY(queued.first().value("status").toString() != QStringLiteral("done"));
        const QJsonObject payload = QJsonDocument::fromJson(queued.first().value("payload_json").toByteArray()).object();
        QCOMPARE(payload.value("franchiseId").toString(), QStringLiteral("c1"));
        QCOMPARE(payload.value("target").toString(), QStringLiteral("center"));
        QCOMPARE(m_state->catchups().targets().value("kid-a"), QStringLiteral("center"));
    }

    void homeLessonWithItsGuardian()
    {
        // The guardian is stored with the learner, and before openWith, so the opened dashboard
        // already knows g1.
        createLearner("kid-a", {{"guardian_slug", "g1"}});
        QVERIFY(openWith({"kid-a"}));
        dropOn(m_dashboard->rosterCard()->homeBin(), "kid-a", 0);
        QTRY_COMPARE(fixture().navigator().snackBarMessage(), QStringLiteral("Lesson sent to home"));
        QCOMPARE(m_homeTasks.size(), 1);
        const QJsonObject body = m_homeTasks.first();
        QCOMPARE(body.value("taskType").toString(), QStringLiteral("reading"));
        QCOMPARE(body.value("title").toString(), QStringLiteral("Do at home lesson"));
        QCOMPARE(body.value("guardianId").toString(), QStringLiteral("g1"));
        // The body is searched as text, so it does not matter how deep the two values are nested.
        // The compact form has no space after a colon, which the pattern below depends on.
        const QString sent = QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
        QVERIFY2(sent.contains(QStringLiteral("\"source\":\"do_at_home\"")), qPrintable(sent));
        // The lesson is identified by day, slot and learner, here 2026-01-05:07:30:kid-a.
        QVERIFY2(sent.contains(kRosterCatchupDay + QStringLiteral(":07:30:kid-a")), qPrintable(sent));
        const QList<QVariantMap> rows = deviceRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value("target").toString(), QStringLiteral("home"));
        // The gateway's assignmentId from m_homeReply is kept with the local row.
        QCOMPARE(rows.first().value("remote_assignment_id").toString(), QStringLiteral("r1"));
    }

    // `message` is only the start of the expected snack bar text, since the last row's message
    // goes on with a detail that the test checks separately.
    void homeLessonFailures_data()
    {
        QTest::addColumn<QString>("learner");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("guardian from the gateway") << "kid-b" << 200 << "Lesson sent to home";
        QTest::newRow("refused") << "kid-b" << 503 << "This student does not have a linked parent/guardian yet.";
        QTest::newRow("not stored") << "kid-z" << 200 << "Failed to assign catch-up: ";
    }

    // Runs one home lesson per data row; the first one succeeds through the gateway's guardian.
    // kid-b is stored without a guardian, while kid-z is booked in the schedule but has no learner
    // row.
    void homeLessonFailures()
    {
        QFETCH(QString, learner);
        QFETCH(int, status);
        QFETCH(QString, message);
        createLearner("kid-b");
        if (status != 200)
            m_homeReply = FakeReply::json(
                QJsonObject{{"error", "No guardian linked to student for do-at-home assignment."}}, status);
        QVERIFY(openWith({learner}));
        LogCapture log;
        // Called directly and awaited, so the result can be checked at once without a drop or a
        // QTRY.
        awaitTask(m_state->roster().markCatchUpForStudent(0, learner, QStringLiteral("home")));
        QVERIFY2(fixture().navigator().snackBarMessage().startsWith(message),
                 qPrintable(fixture().navigator().snackBarMessage()));
        if (learner == QLatin1String("kid-z"))
            QVERIFY(fixture().navigator().snackBarMessage().contains(
                QStringLiteral("Save the student lesson before sending it home.")));
        if (status == 200 && learner == QLatin1String("kid-b")) {
            QCOMPARE(m_homeTasks.first().value("guardianId").toString(), QStringLiteral("g2"));
            QCOMPARE(deviceRows().size(), 1);
        } else {
            // A home lesson that did not go out must leave no local row, or the learner would look
            // assigned.
            QVERIFY(deviceRows().isEmpty());
        }
    }

    void permissionDenied()
    {
        createLearner("kid-a", {{"guardian_slug", "g1"}});
        QVERIFY(openWith({"kid-a"}));
        // Changed only after the opening; the POST handler reads the member when the request
        // comes. The message expected below is the fixed text for a 403, not the body's
        // "forbidden".
        m_homeReply = FakeReply::json(QJsonObject{{"error", "forbidden"}}, 403);
        awaitTask(m_state->roster().markCatchUpForStudent(0, "kid-a", QStringLiteral("home")));
        QVERIFY(deviceRows().isEmpty());
        QCOMPARE(fixture().navigator().snackBarMessage(), QStringLiteral("Permission denied (admin key missing)"));
    }

    // Two rounds over the selection: one learner sent home, then two to class. They cover the
    // singular and the plural message, and the end of the selection after success.
    void selectedLearners()
    {
        createLearner("kid-a", {{"guardian_slug", "g1"}});
        QVERIFY(openWith({"kid-a", "kid-b"}));
        m_state->roster().toggleRosterSelectionMode();
        m_state->roster().toggleRosterStudentSelection("kid-a");
        awaitTask(m_state->roster().assignSelectedRosterCatchup(QStringLiteral("Do At Home"), QStringLiteral("home")));
        QCOMPARE(fixture().navigator().snackBarMessage(), QStringLiteral("1 student sent to Do At Home"));
        QVERIFY(m_state->roster().rosterSelection().isEmpty());
        QVERIFY(!m_state->roster().rosterSelectionMode());

        // Counts the catch-up reloads. Two learners must cause one reload together, not one each.
        int loads = 0;
        m_state->catchups().setLoaderForTesting([&loads](QString, QString) -> QCoro::Task<CatchupSyncResult> {
            ++loads;
            co_return CatchupSyncResult{};
        });
        m_state->roster().toggleRosterSelectionMode();
        m_state->roster().toggleRosterStudentSelection("kid-a");
        m_state->roster().toggleRosterStudentSelection("kid-b");
        awaitTask(m_state->roster().assignSelectedRosterCatchup(QStringLiteral("Catch-Up"), QStringLiteral("center")));
        QCOMPARE(fixture().navigator().snackBarMessage(), QStringLiteral("2 students sent to Catch-Up"));
        QCOMPARE(loads, 1);
        QVERIFY(m_state->roster().rosterSelection().isEmpty());
        // The loader holds a reference to the local `loads`, so it is taken out before that
        // variable goes.
        m_state->catchups().setLoaderForTesting({});
    }
};

// The Q_OBJECT class lives in a .cpp file, so its moc output is included after it; without that
// the meta-object would be missing at link time.
KESTROVA_WIDGET_TEST_MAIN(RosterCatchupActionsTest)
#include "roster_catchup_actions_test.moc"
