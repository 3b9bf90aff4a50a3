/*
 * Checks what happens when a lesson is sent home from the dashboard, and which pages and dialog
 * the centre's tiles open. A send-home test seeds the learner row and the roster, opens the
 * dashboard through openForHome, then clicks through sendHome. The outcome is read in three
 * places: the snack bar of the navigator, the requests recorded by the fake backend, and the rows
 * seen by the side connection. Both helpers settle before they return, so these three can be
 * compared at once. The shared fixture is started and ended from this class's own init and
 * cleanup.
 */
#include "dashboard_screen_fixture.h"
#include "data/database/catchup_rows.h"
#include "data/database/local_database.h"
#include "test_environment.h"

#include "core/clock.h"
#include "features/records/schedule/parent_centre_schedule_repository.h"
#include "features/assessments/zentaro_student/centre_student_schedule.h"
#include "features/family/learning_plan/centre_learning_assignments_screen.h"
#include "features/family/insights/learning_hub_screen.h"
#include "features/family/school_records/school_progress_screen.h"
#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "features/records/student_sync/centre_roster_repository.h"
#include "features/services/repositories/gateway_parent_repository.h"

#include <QJsonArray>
#include <QToolButton>

namespace {

// The centre roster's cloud row of the learner, when the test gives one.
class SendHomeRoster : public CentreRosterRepository
{
public:
    // nullopt stands for a learner the centre's roster does not know. The slug asked for is
    // ignored, so a row set here answers for every learner.
    std::optional<QVariantMap> cloudRow;
    QCoro::Task<std::optional<QVariantMap>> loadStudent(QString) override { co_return cloudRow; }
};

// The centre's guardians as the gateway lists them.
struct SendHomeGuardians
{
    QList<GatewayParent> guardians;
    bool fail = false;
    // Raised before the answer is given, so a value of 0 shows that the guardians were never asked
    // for.
    int reads = 0;
};

// Takes the shared pointer by value: the coroutine frame then keeps the source alive even if the
// test has already let go of it.
QCoro::Task<QList<GatewayParent>> sendHomeGuardians(std::shared_ptr<SendHomeGuardians> source)
{
    ++source->reads;
    if (source->fail)
        throw StateError(QStringLiteral("gateway down"));
    co_return source->guardians;
}

} // namespace

class DashboardSendHomeTest : public QObject, public DashboardScreenFixture
{
    Q_OBJECT

    SendHomeRoster m_roster;
    std::shared_ptr<SendHomeGuardians> m_guardians;

    // The factory is set after open has settled, so it serves the facades made from then on, not
    // the first loads. Its lambda holds a copy of the shared pointer, so all facades of one test
    // add to the same read count.
    StudentDashboard *openForHome(const QJsonObject &record = ana())
    {
        auto *dashboard = open(record);
        const auto guardians = m_guardians;
        dashboard->setFacadeFactory([this, guardians] {
            auto facade = std::make_unique<InstitutionDashboardFacade>(StudentStore(m_roster, LocalDatabase::instance()));
            facade->setGuardianSource([guardians] { return sendHomeGuardians(guardians); });
            return facade;
        });
        return dashboard;
    }

    // Reveals the mission control first, since the tile has to be on show for the mouse click to
    // land on it.
    void sendHome(StudentDashboard *dashboard)
    {
        dashboard->missionControl()->reveal();
        auto *tile = dashboard->crewGrid()->findChild<ZoraluneCrewAction *>(QStringLiteral("crew-home"));
        QVERIFY(tile);
        // Messages left over from opening the dashboard are removed, so the one waited for below
        // comes from this click.
        m_navigator->clearSnackBars();
        clickIn(dashboard, tile);
        QTRY_VERIFY(!m_navigator->snackBarMessage().isEmpty());
        // A message on show does not mean that the work has ended. Settling lets the remaining
        // tasks finish before the caller compares rows and requests.
        settle();
    }

    // Gives the bodies in the order the requests came in. The method is compared as well as the
    // path, because the listing of assignments is read from the same path with GET. A body that is
    // no JSON object still counts, as an empty object.
    QList<QJsonObject> homeTasks() const
    {
        QList<QJsonObject> bodies;
        for (const FakeRequest &request : m_cloud.requests()) {
            if (request.method == "POST" && request.path.endsWith(QLatin1String("/catchup-assignments")))
                bodies.append(QJsonDocument::fromJson(request.body).object());
        }
        return bodies;
    }

    // Waits up to 5 seconds, since the page may be pushed some time after the click. Gives null
    // when the top page is of another type by then, so callers verify the pointer first.
    template<typename Page>
    Page *topPage()
    {
        Page *page = nullptr;
        detail::spinUntil([&] { return (page = qobject_cast<Page *>(m_navigator->topPage())) != nullptr; }, 5000);
        return page;
    }

    // Unlike sendHome it waits for nothing after the click; the caller waits for the page or
    // dialog it expects.
    void clickTile(StudentDashboard *dashboard, const char *name)
    {
        dashboard->missionControl()->reveal();
        auto *tile = dashboard->crewGrid()->findChild<ZoraluneCrewAction *>(QString::fromLatin1(name));
        QVERIFY(tile);
        clickIn(dashboard, tile);
    }

    // Pops as many pages as lie over the dashboard: two when the guidance page was opened from the
    // practice page. The depth check ends the loop at the root page if the dashboard itself is no
    // longer there.
    void backTo(StudentDashboard *dashboard)
    {
        while (m_navigator->topPage() != dashboard && m_navigator->depth() > 1)
            m_navigator->pop();
        settle();
    }

    // Ordered by id, so a request the test has seeded comes before the one that sending home adds.
    QList<QVariantMap> catchups()
    {
        return m_side->rows(QStringLiteral("SELECT * FROM catchup_requests WHERE student_slug = ? ORDER BY id"), {kScreenSlug});
    }

private Q_SLOTS:
    void initTestCase() { fixtureInitTestCase(); }
    void init()
    {
        fixtureInit();
        // The roster is a member and lives through all tests, so the row of the previous test is
        // taken out. The guardians are made anew, which also starts their read count at 0.
        m_roster.cloudRow.reset();
        m_guardians = std::make_shared<SendHomeGuardians>();
        m_cloud.route("POST", QStringLiteral("/v1/app/catchup-assignments"),
                      FakeReply::json(QJsonObject{{"assignmentId", "as-1"}}));
        // A fixed time lets the tests compare the day "2026-05-04" and the request's milliseconds
        // exactly.
        Clock::setNow(QDateTime(QDate(2026, 5, 4), QTime(10, 30)));
    }
    void cleanup()
    {
        // The clock is released last, so screens that close in fixtureCleanup still see the fixed
        // time.
        fixtureCleanup();
        Clock::reset();
    }

    // Follows one successful send from the click to the posted body and the local rows.
    void sendsTheLessonHome()
    {
        insertStudent({{"guardian_slug", "g-row"}});
        // An earlier home request for the same "Online" slot, dated three days before the fixed
        // clock. The send must not delete it but mark it as overridden.
        awaitTask(CatchupRows::addCatchupRequest("f1", "2026-05-01", "Online", kScreenSlug, "home", true, true));
        auto *dashboard = openForHome();
        sendHome(dashboard);
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("Lesson sent to home"));
        // The learner row already names the guardian "g-row", so the gateway's list is not needed.
        QCOMPARE(m_guardians->reads, 0);

        const QList<QJsonObject> tasks = homeTasks();
        QCOMPARE(tasks.size(), 1);
        const QJsonObject body = tasks.first();
        QCOMPARE(body.value("studentSlug").toString(), kScreenSlug);
        QCOMPARE(body.value("day").toString(), QStringLiteral("2026-05-04"));
        QCOMPARE(body.value("slot").toString(), QStringLiteral("Online"));
        QCOMPARE(body.value("target").toString(), QStringLiteral("home"));
        QCOMPARE(body.value("taskType").toString(), QStringLiteral("reading"));
        // Made of day, slot and learner slug joined by colons.
        QCOMPARE(body.value("lessonId").toString(), QStringLiteral("2026-05-04:Online:ana"));
        QCOMPARE(body.value("guardianId").toString(), QStringLiteral("g-row"));
        QCOMPARE(body.value("title").toString(), QStringLiteral("Online lesson"));
        QCOMPARE(body.value("franchiseId").toString(), QStringLiteral("f1"));
        const QJsonObject payload = body.value("payload").toObject();
        QCOMPARE(payload.value("source").toString(), QStringLiteral("online_lesson"));
        QCOMPARE(payload.value("lessonSnapshotVersion").toInt(), 1);
        QCOMPARE(payload.value("franchiseSlug").toString(), QStringLiteral("f1"));
        QVERIFY(payload.value("lessonSettingsSnapshot").isObject());
        QCOMPARE(payload.value("requestedAtMs").toInteger(), Clock::nowMs());

        const QList<QVariantMap> rows = catchups();
        // One seeded row and one new row: sending home adds a request of its own and does not
        // rewrite the old one.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).value("status").toString(), QStringLiteral("overridden"));
        QCOMPARE(rows.at(1).value("status").toString(), QStringLiteral("assigned"));
        QCOMPARE(rows.at(1).value("day").toString(), QStringLiteral("2026-05-04"));
        QCOMPARE(rows.at(1).value("target").toString(), QStringLiteral("home"));
        QCOMPARE(rows.at(1).value("is_do_at_home").toInt(), 1);
        QCOMPARE(rows.at(1).value("assigned_to_parent").toInt(), 1);
    }

    // `sent` is the guardian id expected in the posted body and `written` the one expected in the
    // learner row afterwards. They differ in the first case, where the id is used for the request
    // but not stored.
    void guardianLookup_data()
    {
        QTest::addColumn<QVariantMap>("cloudRow");
        QTest::addColumn<QString>("gatewayGuardian");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("written");
        // The list holds "" and " g2 ": the empty id is passed over and the next one is trimmed to
        // "g2".
        QTest::newRow("first non-empty guardian id")
            << QVariantMap{{"slug", "ana"}, {"guardianIds", QVariantList{"", " g2 "}}} << QString() << "g2" << QString();
        QTest::newRow("gateway guardian, matched by student number")
            << QVariantMap{{"slug", "ana"}, {"studentNumber", "S-9"}} << "S-9" << "gp" << "gp";
        // A missing guardian does not stop the send; the request then goes out without a
        // guardianId.
        QTest::newRow("no guardian anywhere") << QVariantMap{{"slug", "ana"}} << QString() << QString() << QString();
    }

    void guardianLookup()
    {
        QFETCH(QVariantMap, cloudRow);
        QFETCH(QString, gatewayGuardian);
        QFETCH(QString, sent);
        QFETCH(QString, written);
        // Inserted without a guardian_slug, so the lookup has to go beyond the learner row.
        insertStudent();
        m_roster.cloudRow = cloudRow;
        // Both entries list the learner's number, but the first has a blank id and must be passed
        // over. The second matches on the second number in its list, and its id " gp " is trimmed
        // to "gp".
        if (!gatewayGuardian.isEmpty())
            m_guardians->guardians = {GatewayParent{QStringLiteral(" "), {gatewayGuardian}, false},
                                      GatewayParent{QStringLiteral(" gp "), {QStringLiteral("other"), gatewayGuardian}, false}};
        auto *dashboard = openForHome();
        sendHome(dashboard);
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("Lesson sent to home"));
        const QJsonObject body = homeTasks().value(0);
        // An absent key and an empty string read the same through toString, so the presence of the
        // key is checked separately.
        QCOMPARE(body.contains("guardianId"), !sent.isEmpty());
        QCOMPARE(body.value("guardianId").toString(), sent);
        QCOMPARE(storedStudent().value("guardian_slug").toString(), written);
        if (!written.isEmpty())
            QCOMPARE(storedStudent().value("parent_slug").toString(), written);
    }

    // `message` is compared as the start of the snack bar text and `posts` is the number of
    // requests that reached the service. The counts fix the order of the steps: settings are saved
    // before the post (0 posts in the last case), and the local request is written after it (1
    // post with kind 4).
    void failures_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("posts");
        QTest::newRow("no franchise") << 0 << "Missing student or franchise id" << 0;
        QTest::newRow("learner not on this device")
            << 1 << "Failed to mark online: Save the student lesson before sending it home." << 0;
        // The empty text is not compared for this kind, which has its own check at the end of
        // failures.
        QTest::newRow("service refuses") << 2 << QString() << 1;
        QTest::newRow("answer without an id") << 3 << "Lesson sent to home" << 1;
        QTest::newRow("local request fails after the post") << 4 << "Failed to mark online: " << 1;
        QTest::newRow("settings save fails") << 5 << "Failed to save settings" << 0;
    }

    void failures()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(int, posts);
        QJsonObject record = ana();
        if (kind == 0) {
            insertStudent({{"franchise_id", ""}});
        } else if (kind == 1) {
            // The franchise id is given in the record and in the roster row, so the send gets past
            // the check that kind 0 fails and reaches the one for a learner missing from this
            // device.
            record.insert("franchise_id", "f1");
            m_roster.cloudRow = QVariantMap{{"slug", "ana"}, {"franchise_id", "f1"}};
        } else {
            insertStudent({{"guardian_slug", "g-row"}});
        }
        if (kind == 2)
            m_cloud.overrideRoute("POST", QStringLiteral("/v1/app/catchup-assignments"),
                                  FakeReply::json(QJsonObject{{"error", "no guardian for learner"}}, 500));
        // The answer is a success without an assignment id, and the send still has to be reported
        // as done.
        if (kind == 3)
            m_cloud.overrideRoute("POST", QStringLiteral("/v1/app/catchup-assignments"), FakeReply::json(QJsonObject()));
        auto *dashboard = openForHome(record);
        if (kind == 1) {
            // The screen puts an unknown learner on the device when it opens: take it away again.
            QTRY_VERIFY(!storedStudent().isEmpty());
            // The delete waits for running tasks, so that none of them can put the row back after
            // it.
            settle();
            QVERIFY(m_side->exec(QStringLiteral("DELETE FROM students WHERE slug = ?"), {kScreenSlug}));
            QVERIFY(dashboard->screenController()->controller());
        }
        // Both triggers are made after the dashboard has opened, so they refuse the writes of the
        // send and not those of the loading screen.
        if (kind == 4)
            QVERIFY(m_side->exec(QStringLiteral("CREATE TRIGGER refuse_catchup BEFORE INSERT ON catchup_requests "
                                                "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        if (kind == 5)
            refuseStudentUpdates(true);
        sendHome(dashboard);
        // The wording of this message is left open; it must be neither the success text nor the
        // text for a failed local step. sendHome has already made sure that it is not empty.
        if (kind == 2)
            QVERIFY2(m_navigator->snackBarMessage() != QLatin1String("Lesson sent to home")
                         && !m_navigator->snackBarMessage().startsWith(QLatin1String("Failed to mark online")),
                     qPrintable(m_navigator->snackBarMessage()));
        else
            QVERIFY2(m_navigator->snackBarMessage().startsWith(message), qPrintable(m_navigator->snackBarMessage()));
        QCOMPARE(homeTasks().size(), posts);
        refuseStudentUpdates(false);
    }

    // The slash in the slug must reach the service as %2F. Left as it is, "a/b" would split into
    // two path segments and name another resource.
    void centreTools()
    {
        const QString slug = QStringLiteral("a/b");
        insertStudent({{"slug", slug}});
        auto *dashboard = open(QJsonObject{{"slug", slug}, {"name", "Ana"}}, true);

        clickTile(dashboard, "crew-school-reports");
        auto *school = topPage<SchoolProgressScreen>();
        QVERIFY(school);
        QCOMPARE(school->childName(), QStringLiteral("Ana"));
        QCOMPARE(school->recordsPath(), QStringLiteral("/students/a%2Fb/school-records-v1"));
        QCOMPARE(school->childLanguage(), QStringLiteral("en"));
        QVERIFY(!school->parentMode());
        QCOMPARE(school->serviceBasePath(), QStringLiteral("/app/arcade"));
        backTo(dashboard);

        clickTile(dashboard, "crew-arcade-practice");
        auto *practice = topPage<CentreLearningAssignmentsScreen>();
        QVERIFY(practice);
        QCOMPARE(practice->learnerSlug(), slug);
        QCOMPARE(practice->learnerName(), QStringLiteral("Ana"));
        // Opens the guidance from within the practice page, so two pages lie over the dashboard
        // until backTo pops them both.
        practice->requestGuidance();
        auto *guidance = topPage<LearningHubScreen>();
        QVERIFY(guidance);
        QCOMPARE(guidance->title(), QStringLiteral("Learning guidance"));
        QCOMPARE(guidance->learnerPath(), QStringLiteral("/students/a%2Fb/learning"));
        QCOMPARE(guidance->view(), QStringLiteral("insights"));
        QCOMPARE(guidance->repository().basePath(), QStringLiteral("/app/arcade"));
        backTo(dashboard);

        clickTile(dashboard, "crew-learning-guidance");
        QVERIFY(topPage<LearningHubScreen>());
        backTo(dashboard);

        clickTile(dashboard, "crew-schedule");
        // The schedule is a dialog found below the dashboard and not a page of the navigator, so
        // topPage could not find it.
        QDialog *schedule = nullptr;
        QTRY_VERIFY((schedule = dashboard->findChild<QDialog *>(QStringLiteral("centre-student-schedule"))) && schedule->isVisible());
        QCOMPARE(schedule->findChild<QLabel *>(QStringLiteral("scheduleLearner"))->text(), QStringLiteral("Ana"));
        // The learner's week is read with the centre's access.
        auto *sheet = schedule->findChild<CentreStudentSchedule *>();
        QVERIFY(sheet);
        // Compares addresses: the sheet must use the shared provider object itself, not another
        // repository with equal settings.
        QCOMPARE(sheet->repository(), &centreStudentScheduleProvider());
        QVERIFY(sheet->repository()->centreAccess());
        QTest::mouseClick(schedule->findChild<QToolButton *>(QStringLiteral("schedule-close")), Qt::LeftButton);
        settle();
    }

    // Percent-encoding leaves dots as they are, so a slug of ".." would become a path segment that
    // means the parent folder. The three tiles that build a path from the slug must open nothing.
    void dotSlugOpensNoPage()
    {
        insertStudent({{"slug", ".."}});
        auto *dashboard = open(QJsonObject{{"slug", ".."}, {"name", "Ana"}}, true);
        for (const char *name : {"crew-school-reports", "crew-arcade-practice", "crew-learning-guidance"}) {
            clickTile(dashboard, name);
            // Settling first gives a page that opens late the time to show up, which the
            // comparison would otherwise miss.
            settle();
            QCOMPARE(m_navigator->topPage(), static_cast<QWidget *>(dashboard));
        }
    }
};

KESTROVA_WIDGET_TEST_MAIN(DashboardSendHomeTest)
#include "dashboard_send_home_test.moc"
