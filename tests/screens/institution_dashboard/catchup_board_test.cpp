/*
 * Tests a centre's catch-up lessons from the served assignments to the words on screen, with a
 * fake backend, a fixed clock and a local database. The first three tests open the whole
 * dashboard: serve() sets what the backend answers, showCatchupTab() opens the tab and waits for
 * its first merge, and mergeAgain() forces a further one before the cards are read. The language
 * test builds a board by hand in its own window, and the dialog test feeds result maps straight to
 * the dialog. The dashboard tests share the state that init() opens, so routes have to be in place
 * before the page that reads them.
 */
#include "await_task.h"
#include "copy_table_english.h"
#include "institution_dashboard_fixture.h"
#include "test_environment.h"

#include "features/players/pill/institution_student_action_pill.h"
#include "features/players/revez/revez_wallet.h"
#include "core/clock.h"
#include "data/database/local_database.h"
#include "data/database/catchup_rows.h"
#include "features/centre/dashboard/services/catchup_workflow_provider.h"
#include "features/centre/dashboard/views/institution_catchup_board.h"
#include "features/centre/dashboard/views/institution_dashboard_header.h"
#include "features/notifications/inbox/lesson_activity_dialog.h"
#include "kit/ui/kestrova_language_scope.h"
#include "platform/preferences.h"
#include "platform/routing/navigator.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/centre_catchup_section.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {
// The moment lies on the same day as kBoardDay, so the assigned lessons belong to the current day
// of the code under test. Change the two together.
const QDateTime kBoardMoment(QDate(2026, 3, 4), QTime(9, 15));
const QString kBoardDay = QStringLiteral("2026-03-04");
// Used both to set the reply and to count requests; a path that differed between the two would
// make the request count in otherTabStopsUpdates() meaningless.
const QString kBoardAssignments = QStringLiteral("/v1/app/catchup-assignments");

// Builds a home lesson that is still to do, then lays `extra` over it. For example {{"target",
// "center"}} turns it into a class lesson and leaves the day, slot and status as they are.
QJsonObject boardAssignment(const QJsonValue &id, const QString &slug, const QJsonObject &extra = {})
{
    QJsonObject row{{"id", id}, {"studentSlug", slug}, {"day", kBoardDay}, {"slot", "08:00"}, {"target", "home"}, {"status", "assigned"}};
    // Inserting an existing key replaces its value, so `extra` wins over the defaults and can also
    // add keys such as "title" or "result".
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// The cast is unchecked, so the row has to be an InstitutionStudentActionPill, as the ones from
// cardRows() are taken to be. A pill without a subtitle gives an empty string, which fails a
// comparison instead of reading an empty optional.
QString subtitleOf(QWidget *row)
{
    return static_cast<InstitutionStudentActionPill *>(row)->options().subtitle.value_or(QString());
}

QString nameOf(QWidget *row)
{
    return static_cast<InstitutionStudentActionPill *>(row)->options().name;
}

// What the shown widgets under `root` say: texts, placeholders, tooltips and accessible names.
QStringList shownTexts(const QWidget *root)
{
    // The search goes through all descendants but leaves out `root` itself. A text can appear
    // several times, so callers ask whether it is contained and don't count it.
    QStringList texts;
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        // A widget counts as visible only when its ancestors are shown too, so this list stays
        // empty until the window has been shown.
        if (!widget->isVisible())
            continue;
        QStringList own{widget->toolTip(), widget->accessibleName()};
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            own.append(label->text());
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            own.append(button->text());
        if (const auto *field = qobject_cast<const QLineEdit *>(widget))
            own.append(field->placeholderText());
        // The const view keeps the range-for from detaching the implicitly shared list.
        for (const QString &text : std::as_const(own)) {
            if (!text.isEmpty())
                texts.append(text);
        }
    }
    return texts;
}
} // namespace

// Qt Test calls init() before and cleanup() after each test function, and for each data row as
// well, so every run starts with a new fixture.
class CatchupBoardTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;
    // Borrowed from the dashboard that the fixture opens, not owned here. It is null until init()
    // has opened that dashboard, and serve() depends on this.
    InstitutionDashboardState *m_state = nullptr;

    InstitutionDashboardFixture &fixture() { return *m_fixture; }

    // The node API's assignments from now on; the centre's reader forgets what it held.
    void serve(const QJsonArray &assignments)
    {
        // The reply is replaced before the reader is invalidated, so a read set off by the
        // invalidation already meets the new assignments.
        fixture().backend().overrideRoute("GET", kBoardAssignments, FakeReply::json(assignments));
        if (m_state)
            m_state->catchups().reader(m_state->franchiseId())->invalidate();
    }

    // Shows the Catch up tab and answers its section once the first merge is on the board.
    CentreCatchupSection *showCatchupTab()
    {
        AcceptedInstitutionDashboard *dashboard = fixture().dashboard();
        QTest::mouseClick(dashboard->header()->tabButtons().at(InstitutionDashboardState::catchupTab), Qt::LeftButton);
        CentreCatchupSection *section = dashboard->catchupSection();
        // A timeout only warns, because QVERIFY by default returns without a value and this
        // function has to return a pointer. The section comes back unsettled then, and the
        // caller's own checks have to fail the test.
        if (!QTest::qWaitFor([section] { return section->settled(); }, 60000))
            qWarning("the Catch up tab did not settle");
        return section;
    }

    void mergeAgain(CentreCatchupSection *section)
    {
        // The count is taken before the invalidation. The section is already settled from the
        // earlier merge, so settled() alone would pass at once; going from, say, 1 to 2 proves
        // that a new merge ran. A timeout here marks the test as failed but leaves only this
        // helper, and the calling test runs on.
        const int merges = section->readCount();
        m_state->catchups().invalidateTab(true);
        QTRY_VERIFY_WITH_TIMEOUT(section->readCount() > merges && section->settled(), 15000);
    }

private Q_SLOTS:
    void init()
    {
        // The preferences are one shared instance for the process, so values left by an earlier
        // test would otherwise carry over.
        Preferences::instance().clear();
        Clock::setNow(kBoardMoment);
        m_fixture = std::make_unique<InstitutionDashboardFixture>();
        // Only kid-h is known to the centre by name. Tests use other slugs to see which name a row
        // falls back to.
        fixture().backend().overrideRoute("GET", QStringLiteral("/v1/app/students"),
                                          FakeReply::json(QJsonArray{QJsonObject{{"slug", "kid-h"}, {"name", "Hanna"}}}));
        fixture().backend().overrideRoute("GET", QStringLiteral("/v1/app/institution/home-lesson-results"), FakeReply::json(QJsonArray{}));
        // m_state is still null here, so this only sets the route. It must come before open(),
        // which starts the loading of the page.
        serve({});
        m_state = fixture().open(QVariantMap{{"franchiseId", "C1"}})->state();
        QTRY_VERIFY_WITH_TIMEOUT(m_state->initialDataLoaded(), 10000);
    }

    void cleanup()
    {
        // Destroying the fixture takes the dashboard and its state along. Were m_state left as it
        // is, the serve() call in the next init() would reach into a destroyed object. The
        // workflow provider and the clock outlive the fixture, so they are reset separately.
        m_fixture.reset();
        m_state = nullptr;
        institutionCatchupWorkflowProvider().resetForTesting();
        Clock::reset();
    }

    void homeLessonRoad()
    {
        // The stored request and the served assignment agree on day, slot, student and target. The
        // single row on the home card shows that the two are merged and not listed side by side.
        awaitTask(CatchupRows::addCatchupRequest("C1", kBoardDay, "08:00", "kid-h", "home", true, true));
        serve({boardAssignment(7, "kid-h")});
        CentreCatchupSection *section = showCatchupTab();
        QCOMPARE(section->board()->cardRows(InstitutionCatchupBoard::homeTodo).size(), 1);
        QCOMPARE(nameOf(section->board()->cardRows(InstitutionCatchupBoard::homeTodo).first()), QStringLiteral("Hanna"));
        QCOMPARE(section->board()->note(),
                 QStringLiteral("Home lessons move to completed when the parent app submits them. Updates check automatically."));

        // The same assignment id comes back completed, so the row has to move from one card to the
        // other instead of appearing on both.
        serve({boardAssignment(7, "kid-h", {{"status", "completed"}, {"completedAt", "2026-03-04T18:30:00"},
                                       {"result", QJsonObject{{"xpAwarded", 30}, {"revezAwardedUnits", 1500}, {"score", 90}}}})});
        mergeAgain(section);
        InstitutionCatchupBoard *board = section->board();
        QVERIFY(board->cardRows(InstitutionCatchupBoard::homeTodo).isEmpty());
        QCOMPARE(board->cardRows(InstitutionCatchupBoard::homeDone).size(), 1);
        QWidget *row = board->cardRows(InstitutionCatchupBoard::homeDone).first();
        // The time of completedAt is dropped, leaving 2026-03-04. The score of 90 is not part of
        // the subtitle and turns up in the dialog below. The amount goes through formatUnits(), so
        // this check doesn't fix the wallet's number format.
        QCOMPARE(subtitleOf(row), QStringLiteral("Home lesson • Completed: 2026-03-04 • +30 XP • +") + RevezWallet::formatUnits(1500)
                                      + QStringLiteral(" Revez"));
        // The merge also writes back: the request stored at the start now carries the served
        // status.
        QCOMPARE(fixture().side().value("SELECT status FROM catchup_requests").toString(), QStringLiteral("completed"));

        QTest::mouseClick(row->findChild<QPushButton *>(QStringLiteral("catchupViewResults")), Qt::LeftButton);
        LessonActivityDialog *dialog = nullptr;
        // The assignment sits inside the retried condition, so the search is repeated until the
        // dialog exists and the pointer is then kept. The extra parentheses mark the assignment as
        // intended.
        QTRY_VERIFY((dialog = fixture().navigator().window()->findChild<LessonActivityDialog *>()));
        QCOMPARE(dialog->titleText(), QStringLiteral("Hanna finished a lesson"));
        QVERIFY(dialog->chipTexts().first().endsWith(QStringLiteral("90% accuracy")));
        dialog->close();
    }

    void rowsNamesAndTitles()
    {
        // Each row covers one case. Names come from the student list (Hanna), else from the
        // assignment (Nia), else from the slug (kid-s). Titles come from the assignment (Owl
        // story), else from a default that depends on the target. Rows 4 and 5 cover a removed
        // lesson and a completed one without a result.
        serve({boardAssignment(1, "kid-h", {{"title", "Owl story"}}), boardAssignment(2, "kid-n", {{"student_name", "Nia"}}),
               boardAssignment(3, "kid-s", {{"target", "center"}}), boardAssignment(4, "kid-r", {{"status", "removed"}}),
               boardAssignment(5, "kid-h", {{"status", "completed"}, {"target", "center"}})});
        CentreCatchupSection *section = showCatchupTab();
        InstitutionCatchupBoard *board = section->board();
        const QList<QWidget *> home = board->cardRows(InstitutionCatchupBoard::homeTodo);
        QCOMPARE(home.size(), 2);
        QCOMPARE(nameOf(home.at(0)), QStringLiteral("Hanna"));
        QVERIFY(subtitleOf(home.at(0)).startsWith(QStringLiteral("Owl story • Assigned: 2026-03-04 • Time: 08:00")));
        QCOMPARE(nameOf(home.at(1)), QStringLiteral("Nia"));
        QVERIFY(subtitleOf(home.at(1)).startsWith(QStringLiteral("Home lesson • ")));
        const QList<QWidget *> classRows = board->cardRows(InstitutionCatchupBoard::classTodo);
        QCOMPARE(classRows.size(), 1);
        QCOMPARE(nameOf(classRows.first()), QStringLiteral("kid-s"));
        QVERIFY(subtitleOf(classRows.first()).startsWith(QStringLiteral("Class catch-up lesson • ")));
        QCOMPARE(static_cast<InstitutionStudentActionPill *>(classRows.first())->options().statusLabel, QStringLiteral("Ready for class"));
        // The removed lesson is on no card.
        int shown = 0;
        // Walking the cards by number requires the Card values to run from 0 without gaps up to
        // kCardCount.
        for (int card = 0; card < InstitutionCatchupBoard::kCardCount; ++card)
            shown += int(board->cardRows(InstitutionCatchupBoard::Card(card)).size());
        // Two home lessons to do, one class lesson to do and one class lesson done make 4 of the 5
        // assignments.
        QCOMPARE(shown, 4);

        // A finished lesson without a result opens the report card.
        QWidget *done = board->cardRows(InstitutionCatchupBoard::classDone).first();
        const QWidget *dashboardPage = fixture().navigator().topPage();
        QTest::mouseClick(done->findChild<QPushButton *>(QStringLiteral("catchupViewResults")), Qt::LeftButton);
        QTRY_VERIFY(fixture().navigator().topPage() != dashboardPage);
        // Checked after the page has changed, when the click has surely been handled; any earlier,
        // a missing dialog would prove nothing.
        QVERIFY(!fixture().navigator().window()->findChild<LessonActivityDialog *>());
    }

    void otherTabStopsUpdates()
    {
        serve({boardAssignment(1, "kid-h")});
        CentreCatchupSection *section = showCatchupTab();
        QVERIFY(section->isWatching());
        AcceptedInstitutionDashboard *dashboard = fixture().dashboard();
        QTest::mouseClick(dashboard->header()->tabButtons().at(InstitutionDashboardState::rosterTab), Qt::LeftButton);
        QTRY_VERIFY(!section->isWatching());
        // Read once watching has stopped, so that no automatic update can raise the number between
        // here and the comparison below.
        const int reads = fixture().backend().requestCount("GET", kBoardAssignments);
        QTest::mouseClick(dashboard->header()->tabButtons().at(InstitutionDashboardState::catchupTab), Qt::LeftButton);
        QTRY_VERIFY(section->isWatching());
        QCOMPARE(section->board()->cardRows(InstitutionCatchupBoard::homeTodo).size(), 1);
        // Coming back to the tab draws the lessons already held and sends no request of its own
        // before this point.
        QCOMPARE(fixture().backend().requestCount("GET", kBoardAssignments), reads);

        // The app in the background lets the workflow go; back, the same instance draws its list.
        const CatchupWorkflow *workflow = institutionCatchupWorkflowProvider().peek(QStringLiteral("C1"));
        const int merges = section->readCount();
        // The checks after both lifecycle calls don't wait, so watching has to stop and start
        // within the call itself. The unchanged merge count then shows that the list was drawn
        // again without a new merge.
        m_state->didChangeAppLifecycleState(Qt::ApplicationInactive);
        QVERIFY(!section->isWatching());
        m_state->didChangeAppLifecycleState(Qt::ApplicationActive);
        QVERIFY(section->isWatching());
        QCOMPARE(institutionCatchupWorkflowProvider().peek(QStringLiteral("C1")), workflow);
        QCOMPARE(section->readCount(), merges);
        QCOMPARE(section->board()->cardRows(InstitutionCatchupBoard::homeTodo).size(), 1);
    }

    // The board is built before it is placed, as the tab builds it; it speaks the language of its
    // page, also after a change and back.
    void afrikaansAndBack()
    {
        // The language is kept in a file of its own, apart from the shared preferences. The order
        // of declaration matters: locals are destroyed in reverse, so the window with its scope
        // goes before the preferences the scope points to, and those go before the directory.
        QTemporaryDir dir;
        Preferences preferences(dir.filePath(QStringLiteral("language.ini")));
        QWidget window;
        auto *page = new QWidget;
        auto *pageColumn = new QVBoxLayout(page);
        auto *scope = new KestrovaLanguageScope(page, &window, &preferences);
        (new QVBoxLayout(&window))->addWidget(scope);
        KestrovaLanguageScope::select(page, QStringLiteral("en"));

        const QVariantMap result{{"xpAwarded", 30}, {"score", 90}, {"pendingSectionRewards", 1}};
        ReportCardSection<QList<QVariantMap>> section;
        // A home lesson to do, a class lesson under way and a finished home lesson with a result,
        // so that the words of all three situations are on the board at once.
        section.value = {
            {{"workflow_key", "k1"}, {"student_slug", "kid-h"}, {"target", "home"}, {"status", "assigned"}, {"day", kBoardDay}, {"slot", "08:00"}},
            {{"workflow_key", "k2"}, {"student_slug", "kid-s"}, {"target", "center"}, {"status", "in_progress"}, {"day", kBoardDay}},
            {{"workflow_key", "k3"}, {"student_slug", "kid-h"}, {"target", "home"}, {"status", "completed"},
             {"completed_at", "2026-03-04T18:30:00"}, {"result", result}}};
        const QHash<QString, QVariantMap> learners{{"kid-h", {{"name", "Hanna"}}}};
        auto *board = new InstitutionCatchupBoard(section, learners, DashboardTourTargets(), {});
        // The language changes while the board has no parent yet. A board that settled its texts
        // in the constructor would still be English once it is placed.
        KestrovaLanguageScope::select(page, QStringLiteral("af"));
        pageColumn->addWidget(board);
        window.resize(1100, 900);
        // Needed before any text is read, since shownTexts() skips widgets that are not visible.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        struct Language
        {
            QString code;
            // Texts that must be among those shown, each matched as a whole; others may be there
            // too.
            QStringList shown;
            QString detail;
            QString dialogTitle;
        };
        const QList<Language> languages{
            {"af", {"Elke les op die regte plek", "Om tuis te doen", "Bekyk verslag", "Begin klasles", "Sien resultate", "Kies Hanna",
                    "Kies alle treffers", "Leerderbesonderhede", "Aan die gang", "Verfris gestoorde inhoud"},
             "Tuisles • Toegeken: 2026-03-04 • Tyd: 08:00", "Hanna het ’n les klaargemaak"},
            {"en", {"Every lesson, in the right place", "To do at home", "View report", "Start class lesson", "View results", "Select Hanna",
                    "Select all matches", "Student details", "In progress", "Refresh saved content"},
             "Home lesson • Assigned: 2026-03-04 • Time: 08:00", "Hanna finished a lesson"}};
        for (const Language &language : languages) {
            KestrovaLanguageScope::select(page, language.code);
            // Gathers the texts anew on each call, so the retry below can wait for a board that
            // changes its language with a delay.
            const auto speaks = [&] {
                const QStringList texts = shownTexts(board);
                return std::all_of(language.shown.cbegin(), language.shown.cend(), [&texts](const QString &text) { return texts.contains(text); });
            };
            QTRY_VERIFY2(speaks(), qPrintable(shownTexts(board).join(QStringLiteral(" | "))));
            // Makes sense for Afrikaans only, where no English wording may be left over; on the
            // English round the same check would flag the expected texts.
            if (language.code == QLatin1String("af"))
                QCOMPARE(englishCopyTexts(shownTexts(board)), QStringList());
            QCOMPARE(subtitleOf(board->cardRows(InstitutionCatchupBoard::homeTodo).first()), language.detail);

            QTest::mouseClick(board->cardRows(InstitutionCatchupBoard::homeDone).first()->findChild<QPushButton *>(QStringLiteral("catchupViewResults")),
                              Qt::LeftButton);
            LessonActivityDialog *dialog = nullptr;
            QTRY_VERIFY((dialog = window.findChild<LessonActivityDialog *>()));
            QCOMPARE(dialog->titleText(), language.dialogTitle);
            if (language.code == QLatin1String("af"))
                QCOMPARE(englishCopyTexts(shownTexts(dialog) + dialog->chipTexts()), QStringList());
            // Deleted at once and not just closed, so that the search in the next round can't find
            // this dialog with its old language.
            delete dialog;
        }
    }

    // The column names and types have to match the QFETCH lines in lessonDialog(), and each row
    // streams its values in the order of the columns.
    void lessonDialog_data()
    {
        QTest::addColumn<QVariantMap>("result");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("pending");
        // With no separate accuracy given, the score takes its place and is rounded: 87.6 becomes
        // 88.
        QTest::newRow("score as accuracy") << QVariantMap{{"score", 87.6}} << QStringList{"✔ 88% accuracy"} << QStringList() << false;
        // A speed of 0 counts as not measured and gives no chip.
        QTest::newRow("speed zero") << QVariantMap{{"readingWpm", 0}} << QStringList() << QStringList() << false;
        // Pending rewards raise the pending flag and put their chip first. Points keep their
        // fraction, 12.5, unlike the rounded percentages.
        QTest::newRow("nothing measured") << QVariantMap{{"xpAwarded", 12.5}, {"pendingSectionRewards", 2}}
                                          << QStringList{"⏳ Some rewards await confirmation", "★ 12.5 XP earned"} << QStringList() << true;
        // Keys become titles: eye_kinetics turns into "Eye kinetics" and perceptSpelling into
        // "Percept Spelling". 64.4 is rounded to 64, and "note" is dropped because its value is no
        // number.
        QTest::newRow("sections as object")
            << QVariantMap{{"lessonAccuracyPercent", 70}, {"sectionScores", QVariantMap{{"eye_kinetics", 80}, {"perceptSpelling", 64.4}, {"note", "x"}}}}
            << QStringList{"✔ 70% accuracy"} << QStringList{"Eye kinetics: 80%", "Percept Spelling: 64%"} << false;
        // The plain string and the entry with the score "n/a" are left out, and an entry without
        // title or type is called "Activity". "Reading" occurs twice: the later score, 95,
        // replaces 90, but the line keeps its first place.
        QTest::newRow("sections as list")
            << QVariantMap{{"readingWpm", 120}, {"sectionScores", QVariantList{QVariantMap{{"title", "Reading"}, {"accuracyPercent", 90}},
                                                                               QVariant("skip"), QVariantMap{{"type", "quiz"}, {"score", "n/a"}},
                                                                               QVariantMap{{"score", 50}}, QVariantMap{{"title", "Reading"}, {"score", 95}}}}}
            << QStringList{"⏱ 120 words/min"} << QStringList{"Reading: 95%", "Activity: 50%"} << false;
    }

    // The dialog is never shown, so its texts have to be ready once the constructor is done.
    void lessonDialog()
    {
        QFETCH(QVariantMap, result);
        QFETCH(QStringList, chips);
        QFETCH(QStringList, lines);
        QFETCH(bool, pending);
        LessonActivityDialog dialog({{"studentName", "Hanna"}, {"result", result}, {"createdAt", "2026-03-04T18:30:00"}});
        QCOMPARE(dialog.chipTexts(), chips);
        QCOMPARE(dialog.activityLines(), lines);
        QCOMPARE(dialog.showsPendingScores(), pending);
        QCOMPARE(dialog.storyText(), QStringLiteral("Lesson completed"));
        // The expected date is formatted with the default locale, so the check doesn't depend on
        // the machine's language for the month name.
        QCOMPARE(dialog.dateText(), QLocale().toString(QDateTime(QDate(2026, 3, 4), QTime(18, 30)), QStringLiteral("d MMM yyyy · HH:mm")));
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its generated moc code has to be included here,
// after the definition.
KESTROVA_WIDGET_TEST_MAIN(CatchupBoardTest)
#include "catchup_board_test.moc"
