/*
 * Drives the removal of catch-up lessons through the dashboard, either by handing rows straight to
 * the state's catch-up object or by clicking cards on the board. A fake backend supplies the
 * server lists, scripted dialogs answer the confirmation, and results are read in three places:
 * requests received, rows in sync_queue, and the status in catchup_requests. Every test starts
 * from init(), which pins the clock, empties the server lists and waits for the first load, so a
 * test that wants lessons must add them and make the reader fetch again.
 */
#include "await_task.h"
#include "fake_institution_dashboard_dialogs.h"
#include "institution_dashboard_fixture.h"
#include "silent_audio.h"
#include "test_environment.h"

#include "core/clock.h"
#include "data/database/local_database.h"
#include "data/database/catchup_rows.h"
#include "features/centre/dashboard/services/catchup_workflow_provider.h"
#include "features/centre/dashboard/views/institution_catchup_board.h"
#include "features/centre/dashboard/views/institution_dashboard_header.h"
#include "features/lessons/player/vadu_zizovu.h"
#include "features/reports/report_cards/services/report_card_cache.h"
#include "platform/preferences.h"
#include "platform/routing/navigator.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/centre_catchup_section.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {
// Falls on the same date as kRemovalDay, so the rows built below belong to the pinned current day.
// The two must be changed together.
const QDateTime kRemovalMoment(QDate(2026, 3, 4), QTime(9, 15));
const QString kRemovalDay = QStringLiteral("2026-03-04");
const QString kRemovalAssignments = QStringLiteral("/v1/app/catchup-assignments");

// Builds a workflow row that has no server id unless one is passed in. The workflow_key is the
// text of a JSON array: openRow("kid-a") gives ["kid-a","center","2026-03-04","08:00"]. Overriding
// remote_id does not alter that key, so a caller that wants the "remote:7" form has to pass it as
// well.
QVariantMap openRow(const QString &slug, const QVariantMap &extra = {})
{
    QVariantMap row{{"student_slug", slug}, {"day", kRemovalDay}, {"slot", "08:00"}, {"target", "center"}, {"status", "assigned"},
                    {"remote_id", ""}, {"workflow_key", QStringLiteral("[\"%1\",\"center\",\"%2\",\"08:00\"]").arg(slug, kRemovalDay)}};
    // insert() replaces a value already stored under the key, so an entry in extra wins over the
    // default above.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}
} // namespace

class CatchupRemovalTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;
    // Shared with the fixture's options, so a test can script the answers here and afterwards read
    // what the dashboard asked.
    std::shared_ptr<FakeInstitutionDashboardDialogs> m_dialogs;
    // Borrowed from the dashboard that init() opens, and set anew for each test.
    InstitutionDashboardState *m_state = nullptr;

    InstitutionDashboardFixture &fixture() { return *m_fixture; }

    // Reads the queue with SQL instead of through the code under test. An empty list means no
    // entry with this op was queued.
    QList<QVariantMap> queued(const QString &op)
    {
        return fixture().side().rows(QStringLiteral("SELECT entity_id, entity_type, op, payload_json FROM sync_queue WHERE op = ?"), {op});
    }

    // The id is joined into the path as it stands, so this suits plain ids such as "7". The test
    // with a slash in its id inspects raw paths instead.
    int removalPosts(const QString &id) const
    {
        return m_fixture->backend().requestCount("POST", kRemovalAssignments + QLatin1Char('/') + id + QStringLiteral("/removed"));
    }

    // Shows the Catch up tab and answers its section once the first merge is on the board.
    CentreCatchupSection *showCatchupTab()
    {
        AcceptedInstitutionDashboard *dashboard = fixture().dashboard();
        QTest::mouseClick(dashboard->header()->tabButtons().at(InstitutionDashboardState::catchupTab), Qt::LeftButton);
        CentreCatchupSection *section = dashboard->catchupSection();
        // A timeout gives a warning and the section is still returned, so the failure shows up in
        // the caller's own checks on the board.
        if (!QTest::qWaitFor([section] { return section->settled(); }, 60000))
            qWarning("the Catch up tab did not settle");
        return section;
    }

private Q_SLOTS:
    void init()
    {
        // Preferences are reached through a shared instance that outlives a fixture, so values
        // left by an earlier test have to go before the dashboard opens.
        Preferences::instance().clear();
        // Set before the fixture exists, so that whatever reads the time while it is built or
        // opened already sees the pinned moment.
        Clock::setNow(kRemovalMoment);
        m_fixture = std::make_unique<InstitutionDashboardFixture>();
        m_dialogs = std::make_shared<FakeInstitutionDashboardDialogs>();
        // Has to be in place before open() below, which creates the dashboard from these options.
        fixture().options().dialogs = m_dialogs;
        // Empty students, home results and assignments leave the board with nothing but what a
        // test adds.
        fixture().backend().overrideRoute("GET", QStringLiteral("/v1/app/students"), FakeReply::json(QJsonArray{}));
        fixture().backend().overrideRoute("GET", QStringLiteral("/v1/app/institution/home-lesson-results"), FakeReply::json(QJsonArray{}));
        fixture().backend().overrideRoute("GET", kRemovalAssignments, FakeReply::json(QJsonArray{}));
        m_state = fixture().open(QVariantMap{{"franchiseId", "C1"}})->state();
        QTRY_VERIFY_WITH_TIMEOUT(m_state->initialDataLoaded(), 10000);
    }

    void cleanup()
    {
        m_fixture.reset();
        // The provider is reached through a free function and is not owned by the fixture, so its
        // state would carry over into the next test without this reset.
        institutionCatchupWorkflowProvider().resetForTesting();
        Clock::reset();
    }

    // The question is written in the language of the page the dialogs open over.
    void confirmationTexts_data()
    {
        // withOpen decides whether an unfinished lesson joins the finished one. Together they make
        // two rows, hence "Remove 2"; the finished one alone gives "Clear 1". A single open row is
        // enough to switch the title, text and button to the removal wording.
        QTest::addColumn<bool>("withOpen");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QString>("ok");
        QTest::newRow("mixed") << true << "en" << "Remove assigned lessons?"
                               << "Remove 2 selected lesson(s)? Other lessons for these students are kept." << "Cancel" << "Remove";
        QTest::newRow("finished only") << false << "en" << "Clear completed lessons?"
                                       << "Clear 1 lesson(s) from this list? Student reports and results are kept."
                                       << "Cancel" << "Clear from list";
        QTest::newRow("mixed, Afrikaans") << true << "af" << "Verwyder toegekende lesse?"
                                          << "Verwyder 2 gekose les(se)? Ander lesse vir hierdie leerders word behou."
                                          << "Kanselleer" << "Verwyder";
        QTest::newRow("finished only, Afrikaans") << false << "af" << "Haal voltooide lesse af?"
                                                  << "Haal 1 les(se) van hierdie lys af? Leerderverslae en uitslae word behou."
                                                  << "Kanselleer" << "Haal van lys af";
    }

    void confirmationTexts()
    {
        QFETCH(bool, withOpen);
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, cancel);
        QFETCH(QString, ok);
        // The completed row is always present and the open one is optional, which gives the mixed
        // and the finished-only selections.
        QList<QVariantMap> rows{openRow("kid-a", {{"status", "completed"}, {"remote_id", "5"}})};
        if (withOpen)
            rows.append(openRow("kid-b", {{"remote_id", "6"}}));
        // Must be set before the removal starts, because the texts are chosen when the question is
        // put.
        m_dialogs->pageLanguage = language;
        m_dialogs->confirmAnswers = {false};
        awaitTask(m_state->catchups().removeWorkflowLessons(rows));
        // One question covers the whole selection, even when it holds two rows.
        QCOMPARE(m_dialogs->confirmationsShown.size(), 1);
        QCOMPARE(m_dialogs->confirmationsShown.first().title, title);
        QCOMPARE(m_dialogs->confirmationsShown.first().text, text);
        QCOMPARE(m_dialogs->confirmationsShown.first().cancelLabel, cancel);
        QCOMPARE(m_dialogs->confirmationsShown.first().okLabel, ok);
        // Cancelled: nothing was sent or queued.
        QCOMPARE(removalPosts("6"), 0);
        QVERIFY(queued("CATCHUP_REMOVE_LOCAL").isEmpty());
    }

    // Removes two open lessons in one go. The one with a server id is posted to the backend; the
    // one without has nothing to address there, so it becomes a queue entry instead.
    void openLessonsRemovedOrQueued()
    {
        fixture().backend().overrideRoute("POST", kRemovalAssignments + QStringLiteral("/7/removed"), FakeReply::json(QJsonObject{{"ok", true}}));
        const QVariantMap known = openRow("kid-a", {{"remote_id", "7"}, {"workflow_key", "remote:7"}});
        const QVariantMap unknown = openRow("kid-b");
        m_dialogs->confirmAnswers = {true};
        awaitTask(m_state->catchups().removeWorkflowLessons({known, unknown}));
        QCOMPARE(removalPosts("7"), 1);
        const QList<QVariantMap> local = queued("CATCHUP_REMOVE_LOCAL");
        QCOMPARE(local.size(), 1);
        // Without a server id the queue entry is identified by the row's workflow key, here
        // ["kid-b","center","2026-03-04","08:00"].
        QCOMPARE(local.first().value("entity_id").toString(), unknown.value("workflow_key").toString());
        QCOMPARE(local.first().value("entity_type").toString(), "catchup_assignment");
        // The payload repeats student, slot and target as separate fields, so the lesson can be
        // identified without taking the key apart.
        const QJsonObject payload = QJsonDocument::fromJson(local.first().value("payload_json").toByteArray()).object();
        QCOMPARE(payload.value("studentSlug").toString(), "kid-b");
        QCOMPARE(payload.value("slot").toString(), "08:00");
        QCOMPARE(payload.value("target").toString(), "center");
    }

    // A server id is data and must fill exactly one path segment. "a/b" has to travel as a%2Fb;
    // left as it is, the slash would split it and address another path.
    void unsafeRemoteIdStaysOneSegment()
    {
        // The wildcard answers whatever the id turns into, so a wrongly built path is caught by
        // the comparison below and not by a missing route.
        fixture().backend().overrideRoute("POST", kRemovalAssignments + QStringLiteral("/*"), FakeReply::json(QJsonObject{{"ok", true}}));
        m_dialogs->confirmAnswers = {true};
        awaitTask(m_state->catchups().removeWorkflowLessons({openRow("kid-a", {{"remote_id", "a/b"}})}));
        // The dashboard's own reads may come after it: the removal is the one request to its path.
        QList<QByteArray> removals;
        for (const FakeRequest &request : fixture().backend().requests()) {
            if (request.rawPath.startsWith("/v1/app/catchup-assignments/"))
                removals << request.rawPath;
        }
        // Comparing the whole list catches a second removal request as well as a badly encoded
        // one. rawPath is used because it keeps the percent encoding.
        QCOMPARE(removals, QList<QByteArray>{QByteArray("/v1/app/catchup-assignments/a%2Fb/removed")});

        // ".." never becomes a path: nothing is sent and the removal says it failed.
        const int requests = int(fixture().backend().requests().size());
        m_dialogs->confirmAnswers = {true};
        awaitTask(m_state->catchups().removeWorkflowLessons({openRow("kid-b", {{"remote_id", ".."}})}));
        QTRY_COMPARE(fixture().navigator().snackBarMessage(), QStringLiteral("Could not remove this lesson. Connect and try again."));
        // Starts at the count taken before the second removal, so the successful a/b request is
        // not looked at again.
        for (qsizetype i = requests; i < fixture().backend().requests().size(); ++i)
            QVERIFY(!fixture().backend().requests().at(i).path.contains(QStringLiteral("/removed")));
    }

    // Clears a finished lesson by its card. The merge that follows still receives the lesson from
    // the server as completed, so it is the local "removed" status that must keep it off the
    // board.
    void clearedLessonStaysOffTheBoard()
    {
        // Agrees with the server's assignment 9 in student, day, slot and target, so the two merge
        // into one card. The server's "completed" puts that card among the finished ones.
        awaitTask(CatchupRows::addCatchupRequest("C1", kRemovalDay, "08:00", "kid-a", "center", false, false));
        fixture().backend().overrideRoute("GET", kRemovalAssignments,
                                          FakeReply::json(QJsonArray{QJsonObject{{"id", 9}, {"studentSlug", "kid-a"}, {"day", kRemovalDay},
                                                                                 {"slot", "08:00"}, {"target", "center"},
                                                                                 {"status", "completed"}}}));
        // The load in init() already read an empty list; invalidating makes the reader fetch the
        // answer set above.
        m_state->catchups().reader(QStringLiteral("C1"))->invalidate();
        CentreCatchupSection *section = showCatchupTab();
        QTRY_COMPARE(section->board()->cardRows(InstitutionCatchupBoard::classDone).size(), 1);
        m_dialogs->confirmAnswers = {true};
        QPushButton *clear = section->board()->cardRows(InstitutionCatchupBoard::classDone).first()->findChild<QPushButton *>(
            QStringLiteral("catchupRemove"));
        QCOMPARE(clear->text(), QStringLiteral("Clear from list"));
        // Taken before the click because settled() is already true at this point. Waiting for
        // settled() alone would pass at once and check the old board.
        const int merges = section->readCount();
        QTest::mouseClick(clear, Qt::LeftButton);
        QTRY_VERIFY(section->readCount() > merges && section->settled());
        QVERIFY(section->board()->cardRows(InstitutionCatchupBoard::classDone).isEmpty());
        // The local row is kept and marked, not deleted, which leaves a record for later merges to
        // go by.
        QCOMPARE(fixture().side().value("SELECT status FROM catchup_requests WHERE student_slug = 'kid-a'").toString(),
                 QStringLiteral("removed"));
        // Clearing a finished lesson stays on this side: assignment 9 has a server id, yet no
        // removal is posted for it.
        QCOMPARE(removalPosts("9"), 0);
    }

    // Three rows in a fixed order: the first can be removed locally, the second loses its
    // connection, and the third must not be tried. It shows that work done before the failure
    // stands and that the loop ends there.
    void unreachableNodeApiStopsTheLoop()
    {
        awaitTask(CatchupRows::addCatchupRequest("C1", kRemovalDay, "08:00", "kid-a", "center", false, false));
        const qint64 localId = fixture().side().value("SELECT id FROM catchup_requests").toLongLong();
        // A dropped connection, unlike an error status, means the server gave no answer at all.
        fixture().backend().overrideRoute("POST", kRemovalAssignments + QStringLiteral("/8/removed"), FakeReply::dropped());
        m_dialogs->confirmAnswers = {true};
        awaitTask(m_state->catchups().removeWorkflowLessons({openRow("kid-a", {{"local_id", localId}}),
                                                  openRow("kid-b", {{"remote_id", "8"}, {"workflow_key", "remote:8"}}),
                                                  openRow("kid-c", {{"remote_id", "9"}})}));
        QTRY_COMPARE(fixture().navigator().snackBarMessage(), QStringLiteral("Could not remove this lesson. Connect and try again."));
        // The row handled before the failure keeps its result: marked as removed, with one queue
        // entry.
        QCOMPARE(fixture().side().value("SELECT status FROM catchup_requests").toString(), QStringLiteral("removed"));
        QCOMPARE(queued("CATCHUP_REMOVE_LOCAL").size(), 1);
        // "9" comes after the dropped request, so a single post for it would mean the loop had
        // carried on.
        QCOMPARE(removalPosts("9"), 0);
    }

    // Starts a class lesson from a card merged out of a local row and a server assignment. The two
    // ids differ on purpose: completion must update local row 3 and queue the server's "r9".
    void classLessonFromMergedRow()
    {
        // The player opens for real in this test, so its audio is replaced before the start button
        // is clicked.
        VaduZizovu::setAudioFactoryForTesting([] { return silentAudioService(); });
        awaitTask(CatchupRows::addCatchupRequest("C1", kRemovalDay, "08:00", "kid-a", "center", false, false));
        // Gives the local row a known id that cannot be mistaken for the server's "r9" in the
        // checks below.
        fixture().side().exec("UPDATE catchup_requests SET id = 3");
        fixture().backend().overrideRoute("GET", kRemovalAssignments,
                                          FakeReply::json(QJsonArray{QJsonObject{{"id", "r9"}, {"studentSlug", "kid-a"}, {"day", kRemovalDay},
                                                                                 {"slot", "08:00"}, {"target", "center"},
                                                                                 {"status", "assigned"}}}));
        m_state->catchups().reader(QStringLiteral("C1"))->invalidate();
        CentreCatchupSection *section = showCatchupTab();
        QTRY_COMPARE(section->board()->cardRows(InstitutionCatchupBoard::classTodo).size(), 1);
        QWidget *row = section->board()->cardRows(InstitutionCatchupBoard::classTodo).first();
        QTest::mouseClick(row->findChild<QPushButton *>(QStringLiteral("catchupStartLesson")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<VaduZizovu *>(fixture().navigator().topPage()));
        // true is the result the player page hands back to whoever opened it, and the completion
        // checked next follows from it.
        fixture().navigator().pop(true);
        QTRY_COMPARE(fixture().side().value("SELECT status FROM catchup_requests WHERE id = 3").toString(), QStringLiteral("completed"));
        QTRY_COMPARE(queued("CATCHUP_COMPLETE").size(), 1);
        // The queue entry carries the server's id because the merged row has one; a local "3" here
        // would mean the wrong half of the merge was used.
        QCOMPARE(queued("CATCHUP_COMPLETE").first().value("entity_id").toString(), QStringLiteral("r9"));
        // The factory is set through a static call and would stay in force for tests that run
        // later, so it is cleared here.
        VaduZizovu::setAudioFactoryForTesting({});
    }
};

KESTROVA_WIDGET_TEST_MAIN(CatchupRemovalTest)
#include "catchup_removal_test.moc"
